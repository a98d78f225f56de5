// The drawing surface of every printed report: pages drawn in millimetres, shown in a preview
// from which the user prints them or saves them as PDF.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPen>
#include <QString>
#include <functional>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace ReportUnits {
// The program's size factor; 70 stands for 100 %.
constexpr int SizeFactor = 70;
// Device units of a length in mm (with the size factor) and of a line height in mm (without it).
int MmToUnits(double mm, int sizeFactor = SizeFactor);
int LineHeightToUnits(double mm);
// Millimetres of a length in device units.
double UnitsToMm(double units, int sizeFactor = SizeFactor);
// Device units per mm at the size factor 70.
double UnitsPerMm();
} // namespace ReportUnits

class TPDFDruckausgabe
{
public:
    enum Mode { Left = 1, LeftClipped = 2, PageCentred = 3, CentredOnX = 4, RightAligned = 5 };

    explicit TPDFDruckausgabe(int landscape);
    ~TPDFDruckausgabe();
    TPDFDruckausgabe(const TPDFDruckausgabe &) = delete;
    TPDFDruckausgabe &operator=(const TPDFDruckausgabe &) = delete;

    void SetOrientation(int landscape);
    void NewPage();
    // Ends the document and hands it to the installed finish handler (the tests install one). The
    // windows end their reports through PreviewReport (ReportPreview.h), which then shows the preview.
    void Finish();

    void SetFont(int size, int bold, const QColor &colour, const QString &name, int underline, int italic);
    void SetPen(const QColor &colour, Qt::PenStyle style, double widthMm);
    void SetBrush(const QColor &colour, Qt::BrushStyle style);

    void TextAt(const QString &text, double maxWidth, double lineHeight, double y, double x);
    void TextRightAt(const QString &text, double maxWidth, double lineHeight, double y, double x);
    void TextCenteredAt(const QString &text, double lineHeight, double y, double x);
    void TextCentered(const QString &text, double lineHeight, double y);
    void TextSameLine(const QString &text, double x);
    void TextSameLineRight(const QString &text, double x);
    void NextLine();
    void TextNextLine(const QString &text);
    void TextBox(const QString &text, int hyphenate, double indent, double height, double width, double y, double x);

    void Rectangle(double height, double width, double y, double x);
    void FillRect(double height, double width, double y, double x);
    void FilledRectangle(double height, double width, double y, double x);
    void HLine(double length, double y, double x);
    void VLine(double length, double y, double x);
    void Line(double dy, double dx, double y, double x);
    void DrawBitmapFile(const QString &fileName, double width, double y, double x);

    double TextWidthMm(const QString &text) const;
    // The longest beginning of the text (blanks at its ends removed) that is at most `widthMm` wide in the
    // current font; cells cut with it never run into their neighbours.
    QString FittedText(const QString &text, double widthMm) const;
    double CurrentX() const { return m_x; }
    double CurrentY() const { return m_y; }

    // Page geometry in mm.
    double PaperWidth() const { return m_paperWidth; }
    double PaperHeight() const { return m_paperHeight; }
    double UsableWidth() const { return m_paperWidth - m_left - m_right; }
    double UsableHeight() const { return m_paperHeight - m_top - m_bottom; }
    double LeftMargin() const { return m_left; }
    bool Landscape() const { return m_landscape; }
    int Mode() const { return m_mode; }
    int LineHeightUnits() const { return m_lineHeight; }
    // Outlines text boxes on screen when 1.
    int Rahmen = 0;

    // What was drawn: per page the texts with their position in mm (for checks and the command line).
    struct PlacedText
    {
        QString text;
        double x, y;
        double width = 0; // mm in the font it was drawn with
    };
    int PageCount() const { return int(m_pages.size()); }
    const std::vector<PlacedText> &Texts(int page) const { return m_pages.at(size_t(page)).texts; }

    // Draws the pages on a paged device (printer or PDF writer); screen-only outlines are left out.
    void Render(QPagedPaintDevice &device, bool screen = false) const;
    // Writes the document as a PDF file in place of an earlier one; false with the German reason in
    // *error when it could not be written (an earlier file then stays as it was).
    bool SavePdf(const QString &fileName, QString *error = nullptr) const;

    // What Finish does; the program shows the preview, tests save or inspect the document.
    static void setFinishHandler(std::function<void(TPDFDruckausgabe &)> handler);

private:
    struct Page
    {
        std::vector<std::function<void(QPainter &, bool screen)>> commands;
        std::vector<PlacedText> texts;
    };
    void computeGeometry();
    void beginPage();
    void record(std::function<void(QPainter &, bool)> command);
    void printCurrent(const QString &text);
    void drawTextAt(const QString &text, double xMm, double yMm);
    double textHeightMm() const;
    int defaultLineHeight() const;
    void setPosition(double maxWidth, double lineHeight, double y, double x);
    QString fitPrefix(const QString &text, double widthMm) const;

    bool m_landscape = false;
    double m_paperWidth = 210, m_paperHeight = 297;
    double m_left = 7, m_right = 7, m_top = 7, m_bottom = 7;
    int m_mode = Left;
    double m_x = 0, m_y = 0, m_maxWidth = 0;
    int m_lineHeight = 0;
    QFont m_font;
    // The metrics of m_font, kept with it: measuring is the most frequent call while pages are drawn.
    QFontMetricsF m_metrics{QFont()};
    QColor m_fontColour = Qt::black;
    QPen m_pen;
    QBrush m_brush;
    std::vector<Page> m_pages;
};

// A piece of a text box's text and its line number (0-based).
struct TextBoxPiece
{
    QString text;
    int line;
};
// Breaks a text into pieces no wider than the widths measured by `width` (mm); the first piece may be
// `firstWidth` wide, every later one `width`. Words are split with "-" (at syllable boundaries when
// hyphenating).
std::vector<TextBoxPiece> BreakTextBox(const QString &text, bool hyphenate, double firstWidth, double width,
                                       const std::function<double(const QString &)> &measure);
