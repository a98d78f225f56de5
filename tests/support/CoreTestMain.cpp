/*
 * Runs every test under a Qt core application with German formats installed.
 */
#include "store/RegionalSettings.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InstallGermanFormats();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
