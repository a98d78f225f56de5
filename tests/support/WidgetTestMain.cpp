#include "controls/ControlHooks.h"
#include "store/RegionalSettings.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    InstallGermanFormats();
    // Every grid model a window creates is checked; a broken model contract ends the run at once.
    ControlHooks::ModelCreatedHook() = [](QAbstractItemModel *model) {
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
    };
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
