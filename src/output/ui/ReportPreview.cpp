/*
 * Shows finished reports in a print preview, but only after InstallReportPreview has set a
 * process-wide flag; until then PreviewReport just ends the report. The preview asks for pages
 * through paintRequested, and the report renders them straight into the printer that
 * QPrintPreviewDialog supplies. InstallWorkbookViewer sends shown workbooks to the desktop's
 * default program for the file.
 */
#include "output/ui/ReportPreview.h"

#include "output/TExcelZugriff.h"
#include "output/TPDFDruckausgabe.h"

#include <QDesktopServices>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

namespace {
// A function-local static, so the flag exists on first use and lives for the whole process;
// nothing ever resets it.
bool &previewInstalled()
{
    static bool installed = false;
    return installed;
}
} // namespace

void ShowReportPreview(TPDFDruckausgabe &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageOrientation(report.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintPreviewDialog preview(&printer, parent);
    // The lambda captures the report by reference, which is sound because exec() below returns
    // before this function does.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter *target) { report.Render(*target, true); });
    preview.exec();
}

void PreviewReport(TPDFDruckausgabe &report, QWidget *parent)
{
    report.Finish();
    if (previewInstalled())
        ShowReportPreview(report, parent);
}

void InstallReportPreview()
{
    previewInstalled() = true;
}

void InstallWorkbookViewer()
{
    TExcelZugriff::setShowHandler([](const QString &file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); });
}
