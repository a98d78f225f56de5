/*
 * Prints a snapshot of a window on one landscape page: the printer dialog runs first, then the
 * window's pixmap is scaled to fit the page.
 */
#include "controls/WindowPrint.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

bool PrintWindow(QWidget *window)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, window);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printer.setPageOrientation(QPageLayout::Landscape);
    const QPixmap shot = window->grab();
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    QSize size = shot.size();
    // The shot keeps its proportions; setWindow then maps its pixel coordinates onto this scaled
    // area of the page.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(shot.rect());
    painter.drawPixmap(0, 0, shot);
    return true;
}
