// Program entry of the desktop program.
#include "AppOptions.h"
#include "controls/QtDialogHandler.h"
#include "controls/TCalkForm.h"
#include "output/ui/ReportPreview.h"
#include "shell/ui/TMainForm.h"
#include "store/RegionalSettings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nivaro"));
    // The menu entry of the installed program (window icon and grouping of the desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("nivaro"));
    InstallQtDialogs();
    InstallControlHooks();
    InstallReportPreview();
    InstallWorkbookViewer();
    InstallGermanFormats();
    // Qt's own dialogs (print preview, printer and file dialogs) in German; without the translation
    // files they stay as they are.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtGerman);
    const AppOptions options = ParseAppOptions(app, false);
    if (!options.ok)
        return 2;
    if (options.helpRequested) {
        std::printf("Aufruf: nivaro [Optionen]\n\n%s", OptionsHelp(false).toUtf8().constData());
        return 0;
    }
    if (options.versionRequested) {
        std::printf("%s\n", VersionLine(QStringLiteral("nivaro")).toUtf8().constData());
        return 0;
    }
    if (CheckRegionalSettings())
        return 1;

    TMainForm form(options.folder);
    if (QScreen *screen = QApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    if (!form.StartUp())
        return 1;
    // The lists are filled now; the window keeps its place in the middle of the screen.
    if (QScreen *screen = QApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    return app.exec();
}
