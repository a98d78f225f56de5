#include "output/WorkbookExportSheet.h"

#include "store/Dialogs.h"
#include "store/ReplacingFile.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString kSheet = QStringLiteral("Tabelle1");
}

bool WorkbookExportSheet::Open(const QString &templateFile, const QString &targetFile)
{
    // The earlier workbook stays as it is until the new one is complete; one that cannot be replaced
    // is reported before any work.
    const QFileInfo target(targetFile);
    if (target.exists() && (target.isDir() || ReplaceProblemOf(targetFile) == ReplaceProblem::FileLocked)) {
        ShowInfo(TargetLockedMessage(targetFile));
        return false;
    }
    const QString problem = WriteProblemText(targetFile);
    if (!problem.isEmpty()) {
        ShowInfo(problem);
        return false;
    }
    // A missing template is reported here; the first cell then fails as any other automation failure.
    m_excel.OpenWorkbookAs(templateFile, targetFile);
    return true;
}

void WorkbookExportSheet::Text(int col, int row, const QString &text)
{
    m_excel.SetCellText(kSheet, ColumnLetters(col), text, row);
}

void WorkbookExportSheet::Formula(int col, int row, const QString &formula)
{
    m_excel.SetCellFormula(kSheet, ColumnLetters(col), formula, row);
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
