// Program entry of the desktop program.
#include "DatabaseSettings.h"
#include "QtDialogHandler.h"
#include "RegionalSettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nivaro"));
    InstallGermanFormats();
    InstallQtDialogs();

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption dataDir(QStringLiteral("datadir"), QStringLiteral("Programmordner mit der Datenbank"),
                               QStringLiteral("ordner"), QCoreApplication::applicationDirPath());
    QCommandLineOption passwordFile(QStringLiteral("db-password-file"),
                                    QStringLiteral("Datei, deren erste Zeile das Datenbankkennwort ist"),
                                    QStringLiteral("datei"));
    parser.addOption(dataDir);
    parser.addOption(passwordFile);
    parser.process(app);
    if (parser.isSet(passwordFile))
        LoadDatabasePasswordFile(parser.value(passwordFile));
    QDir().mkpath(parser.value(dataDir));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Exportmodul webKALMO"));
    window.setCentralWidget(new QLabel(QStringLiteral("Programmordner: ") + parser.value(dataDir)));
    window.resize(1008, 768);
    window.show();
    return app.exec();
}
