// Program entry of the desktop program.
#include "AppOptions.h"
#include "QtDialogHandler.h"
#include "RegionalSettings.h"
#include "ReportPreview.h"
#include "TCalkForm.h"
#include "Hyphenator.h"
#include "TMainForm.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nivaro"));
    InstallQtDialogs();
    InstallControlHooks();
    InstallReportPreview();
    InstallGermanFormats();
    const AppOptions options = ParseAppOptions(app, false);
    if (!options.ok)
        return 2;
    if (CheckRegionalSettings())
        return 1;

    Hyphenator::Preload();
    TMainForm form(options.folder);
    if (QScreen *screen = QApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    if (!form.StartUp())
        return 1;
    return app.exec();
}
