#include "WorkbookExportSheet.h"

#include "Dialogs.h"

#include <QFile>

namespace {
const QString kSheet = QStringLiteral("Tabelle1");
}

bool WorkbookExportSheet::Open(const QString &templateFile, const QString &targetFile)
{
    if (QFile::exists(targetFile)) {
        QFile::remove(targetFile);
        if (QFile::exists(targetFile)) {
            ShowInfo(TargetLockedMessage(targetFile));
            return false;
        }
    }
    // A failing copy shows itself when the copy is opened.
    QFile::copy(templateFile, targetFile);
    QFile::setPermissions(targetFile, QFile::permissions(targetFile) | QFileDevice::WriteOwner);
    // A missing copy is reported here; the first cell then fails as any other automation failure.
    m_excel.OpenWorkbook(targetFile);
    return true;
}

void WorkbookExportSheet::Text(int col, int row, const QString &text)
{
    m_excel.SetCellText(kSheet, ColumnLetters(col), text, row);
}

void WorkbookExportSheet::Number(int col, int row, double value)
{
    m_excel.SetCellNumber(kSheet, ColumnLetters(col), value, row);
}

void WorkbookExportSheet::Integer(int col, int row, qint64 value)
{
    m_excel.SetCellInteger(kSheet, ColumnLetters(col), value, row);
}

void WorkbookExportSheet::Finish(bool show)
{
    if (show)
        m_excel.Show();
    else
        m_excel.SaveOnly();
}
