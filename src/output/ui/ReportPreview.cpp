#include "ReportPreview.h"

#include "TPDFDruckausgabe.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>

void ShowReportPreview(TPDFDruckausgabe &report)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageOrientation(report.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintPreviewDialog preview(&printer, report.Owner());
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter *target) { report.Render(*target, true); });
    preview.exec();
}

void InstallReportPreview()
{
    TPDFDruckausgabe::setFinishHandler(&ShowReportPreview);
}
