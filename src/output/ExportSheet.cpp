/*
 * Reads a farm's address for the head of an export list and writes it into fixed cells of any
 * ExportSheet, whether workbook or CSV. Also finds the template workbook for a target file and the
 * program folder of a connection. The remaining helper builds the message shown when a target file
 * cannot be replaced.
 */
#include "output/ExportSheet.h"

#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

FarmBlock FarmBlock::Read(TADOModConnection &connection, int farm)
{
    FarmBlock b;
    SqlStatement stmt(connection.handle(),
                      QStringLiteral("SELECT Betriebsname, SitzStrasse, SitzPLZ, SitzOrt, SitzOrtsTeil "
                                     "FROM Betriebe WHERE ID = :f"));
    stmt.bind({{QStringLiteral(":f"), farm}});
    // Only the first matching row is read; with no row, the block keeps all five texts empty.
    if (stmt.step()) {
        b.name = stmt.value(0).toString();
        b.street = stmt.value(1).toString();
        b.postcode = stmt.value(2).toString();
        b.place = stmt.value(3).toString();
        b.district = stmt.value(4).toString();
    }
    return b;
}

// Rows 4 and 5 are left untouched. The date is written day first, e.g. 3 March 2025 gives
// "03.03.2025". The third row is joined even when parts are empty.
void WriteFarmBlock(ExportSheet &sheet, const FarmBlock &farm, int lastCol, int year, const QDate &today)
{
    sheet.Text(1, 1, farm.name);
    sheet.Text(lastCol, 1, QStringLiteral("Datum"));
    sheet.Text(1, 2, farm.street);
    sheet.Text(lastCol, 2, today.toString(QStringLiteral("dd.MM.yyyy")));
    sheet.Text(1, 3, farm.postcode + QLatin1Char(' ') + farm.place + QStringLiteral(" Ortsteil ") + farm.district);
    sheet.Text(1, 6, QStringLiteral("Jahr ") + QString::number(year));
}

QString TemplateWorkbook(const QString &programFolder, const QString &baseName, const QString &targetFile)
{
    // The extension test ignores case: "Liste.XLS" selects "<base>.src", while "Liste.xlsx" or a
    // name without an extension selects "<base>.srcx".
    const bool xls = QFileInfo(targetFile).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
    const QString name = baseName + (xls ? QStringLiteral(".src") : QStringLiteral(".srcx"));
    const QString own = QDir(programFolder).filePath(QStringLiteral("src/") + name);
    QStringList places{own};
    // applicationDirPath needs an application object, so without one only the program folder and
    // the build folder are searched.
    if (QCoreApplication::instance())
        places << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("src/") + name);
#ifdef NIVARO_TEMPLATE_DIR
    // The build's template folder holds the names directly, without the "src/" subfolder used in
    // the other two places.
    places << QDir(QStringLiteral(NIVARO_TEMPLATE_DIR)).filePath(name);
#endif
    for (const QString &p : places)
        if (QFileInfo::exists(p))
            return p;
    // The first existing path wins; when none exists, the program folder's path is still returned
    // so that the later open names a concrete file.
    return own;
}

QString ProgramFolderOf(const TADOModConnection &connection)
{
    // The folder of the database file, e.g. "/x/y/data.db" gives "/x/y".
    return QFileInfo(connection.DatenbankName()).absolutePath();
}

QString TargetLockedMessage(const QString &file)
{
    return QStringLiteral("Datei \"%1\" lässt sich nicht überschreiben/löschen. Eventuell ist sie noch geöffnet.")
        .arg(file);
}
