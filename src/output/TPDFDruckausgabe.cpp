/*
 * Records report drawing calls page by page as closures, then replays them on a printer or PDF
 * writer. Each text, line, rectangle or image call converts its millimetre position to device
 * units through ReportUnits. It then appends a painting command to the current page, which record
 * starts if there is none, and copies the current font, pen or brush so that later setting changes
 * leave earlier output alone. Text calls set a mode and a position, then printCurrent places the
 * trimmed text according to that mode, while TextBox first splits the text into lines with
 * BreakTextBox. Finish passes the document to one process-wide handler, Render replays it, and
 * SavePdf writes it through a replacing file.
 */
#include "output/TPDFDruckausgabe.h"

#include "output/Hyphenator.h"
#include "store/ReplacingFile.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace ReportUnits {

int MmToUnits(double mm, int sizeFactor)
{
    // Rounded to whole units: MmToUnits(10) = lround(10 * 86.1 * 70 / 254) = lround(237.28) = 237.
    return int(std::lround(mm * 86.1 * sizeFactor / 254.0));
}

int LineHeightToUnits(double mm)
{
    // The same conversion as MmToUnits at a fixed size factor of 70, so a line height ignores any
    // other size factor.
    return int(std::lround(mm * 86.1 * 70 / 254.0));
}

double UnitsToMm(double units, int sizeFactor)
{
    // The inverse of MmToUnits without rounding, so a unit count from it can come back as a
    // fraction of a millimetre.
    return units * 254.0 / (86.1 * sizeFactor);
}

double UnitsPerMm()
{
    // About 23.73 units per mm; SetFont and Render use it to turn point sizes and printer dots
    // into the same units.
    return 86.1 * 70 / 254.0;
}

} // namespace ReportUnits

using namespace ReportUnits;

namespace {
std::function<void(TPDFDruckausgabe &)> &finishHandler()
{
    // A single function-local static, so one handler is shared by every TPDFDruckausgabe in the
    // process.
    static std::function<void(TPDFDruckausgabe &)> handler;
    return handler;
}

// Leading and trailing blanks and control characters are not printed.
QString cleaned(const QString &text)
{
    qsizetype b = 0, e = text.size();
    // Both scans stop when they meet, so a text made only of blanks and control characters gives
    // an empty string.
    while (b < e && (text.at(b).isSpace() || text.at(b).category() == QChar::Other_Control))
        ++b;
    while (e > b && (text.at(e - 1).isSpace() || text.at(e - 1).category() == QChar::Other_Control))
        --e;
    return text.mid(b, e - b);
}

bool isLetter(QChar c)
{
    // Only ASCII letters and the German umlauts and ß count. Digits and other accented letters end
    // a word, so the hyphenation branch of BreakTextBox does not apply to them.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           QStringLiteral("äöüÄÖÜß").contains(c);
}

// Longest prefix length (binary search) whose measured width stays within `width`.
qsizetype fittingLength(const QString &text, double width, const std::function<double(const QString &)> &measure)
{
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        // Rounding the middle up keeps lo moving when hi = lo + 1. The result is 0 when even the
        // first character is too wide.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (measure(text.left(mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}
} // namespace

std::vector<TextBoxPiece> BreakTextBox(const QString &text, bool hyphenate, double firstWidth, double width,
                                       const std::function<double(const QString &)> &measure)
{
    std::vector<TextBoxPiece> pieces;
    QString normalised = text;
    // Every line ending becomes "\n". A lone "\r" also becomes a line break, so "a\rb" gives two
    // source lines.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int line = 0;
    bool first = true;
    for (const QString &sourceLine : normalised.split(QLatin1Char('\n'))) {
        QString rest = sourceLine;
        // Blank source lines produce no piece and no line number, so empty paragraphs do not leave
        // gaps in the box.
        if (cleaned(rest).isEmpty())
            continue;
        while (!cleaned(rest).isEmpty()) {
            // Only the very first piece of the whole text gets firstWidth, which is the indented
            // first line in TextBox. Later paragraphs use width.
            const double room = first ? firstWidth : width;
            qsizetype cut = fittingLength(rest, room, measure);
            QString piece;
            if (cut >= rest.size()) {
                piece = rest;
                rest.clear();
            } else {
                if (cut == 0)
                    cut = 1; // at least one character per piece, or the box would never end
                // A cut between two letters lands inside a word, which then needs hyphenation or a
                // forced split.
                const bool insideWord = cut > 0 && isLetter(rest.at(cut - 1)) && isLetter(rest.at(cut));
                if (!insideWord) {
                    // The character at the cut belongs to this piece (a blank is trimmed away), unless it
                    // begins the next word: that word starts the next line rather than sticking out of the box.
                    const qsizetype take = rest.at(cut).isLetterOrNumber() ? cut : cut + 1;
                    piece = rest.left(take);
                    rest = rest.mid(take);
                } else {
                    qsizetype wordStart = cut;
                    while (wordStart > 0 && isLetter(rest.at(wordStart - 1)))
                        --wordStart;
                    qsizetype wordEnd = cut;
                    while (wordEnd < rest.size() && isLetter(rest.at(wordEnd)))
                        ++wordEnd;
                    qsizetype at = -1;
                    if (hyphenate) {
                        // The latest syllable boundary whose piece, with its "-", still fits.
                        const QList<int> points = Hyphenator::BreakPoints(rest.mid(wordStart, wordEnd - wordStart));
                        for (auto it = points.crbegin(); it != points.crend(); ++it) {
                            const qsizetype candidate = wordStart + *it;
                            // Boundaries are tried from the last one backwards, so the longest
                            // fitting syllable prefix wins. A boundary past the cut is never
                            // taken.
                            if (candidate <= cut && measure(rest.left(candidate) + QLatin1Char('-')) <= room) {
                                at = candidate;
                                break;
                            }
                        }
                        // When hyphenating and no syllable fits, the words before this one fill
                        // the line. If the word already starts the line, it falls through to the
                        // forced split below.
                        if (at < 0 && wordStart > 0) {
                            // No boundary fits: the word starts on the next line.
                            piece = rest.left(wordStart);
                            rest = rest.mid(wordStart);
                        }
                    }
                    if (piece.isEmpty()) {
                        if (at < 0) {
                            at = cut;
                            // Forced split: the cut shrinks until the prefix plus "-" fits. It
                            // stops at one character, so a very narrow box still moves forward by
                            // one letter per piece.
                            while (at > 1 && measure(rest.left(at) + QLatin1Char('-')) > room)
                                --at;
                        }
                        piece = rest.left(at) + QLatin1Char('-');
                        rest = rest.mid(at);
                    }
                }
            }
            // Each piece is trimmed again, so a blank taken at a cut never shows. Line numbers
            // count only emitted pieces.
            pieces.push_back({cleaned(piece), line});
            ++line;
            first = false;
        }
    }
    return pieces;
}

TPDFDruckausgabe::TPDFDruckausgabe(int landscape) : m_landscape(landscape != 0)
{
    // The reports are laid out for "Tahoma"; where it is missing, a narrow face keeps the texts in their columns.
    static const bool substituted = [] {
        if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
            QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
        return true;
    }();
    Q_UNUSED(substituted);
    m_font.setFamily(QStringLiteral("Arial"));
    // Starts at 12 pt Arial, which gives a pixel size of 100 units (see SetFont).
    SetFont(12, 0, Qt::black, QStringLiteral("Arial"), 0, 0);
    m_pen = QPen(Qt::black, 1);
    computeGeometry();
}

TPDFDruckausgabe::~TPDFDruckausgabe() = default;

void TPDFDruckausgabe::setFinishHandler(std::function<void(TPDFDruckausgabe &)> handler)
{
    finishHandler() = std::move(handler);
}

void TPDFDruckausgabe::computeGeometry()
{
    // A4; in landscape the longer side is the width.
    m_paperWidth = m_landscape ? 297 : 210;
    m_paperHeight = m_landscape ? 210 : 297;
    // Every margin is 7 mm, so the usable width is 196 mm in portrait and 283 mm in landscape.
    m_left = m_right = m_top = m_bottom = 7;
}

void TPDFDruckausgabe::SetOrientation(int landscape)
{
    m_landscape = landscape != 0;
    computeGeometry();
    // Changing orientation throws away everything drawn so far and starts a fresh first page.
    m_pages.clear();
    beginPage();
}

void TPDFDruckausgabe::beginPage()
{
    m_pages.emplace_back();
    // Each page starts 2 mm from the top, whatever the margins are.
    m_y = 2;
    // A small white bitmap opens every page (it makes empty pages printable).
    record([](QPainter &p, bool) {
        p.fillRect(QRectF(MmToUnits(2), MmToUnits(2), MmToUnits(5), MmToUnits(5)), Qt::white);
    });
}

void TPDFDruckausgabe::NewPage()
{
    beginPage();
}

void TPDFDruckausgabe::record(std::function<void(QPainter &, bool)> command)
{
    // A drawing call before any page, or after SetOrientation, opens the first page here.
    if (m_pages.empty())
        beginPage();
    m_pages.back().commands.push_back(std::move(command));
}

void TPDFDruckausgabe::Finish()
{
    // Guarantees at least one page, even for a report that drew nothing.
    if (m_pages.empty())
        beginPage();
    // The preview is a window and follows in the window's own call (PreviewReport); the tests look at
    // the finished document here.
    if (finishHandler())
        finishHandler()(*this);
}

void TPDFDruckausgabe::Render(QPagedPaintDevice &device, bool screen) const
{
    device.setPageOrientation(m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter(&device);
    if (!painter.isActive())
        return;
    // Device units → dots of the target device.
    const double scale = device.logicalDpiX() / 25.4 / UnitsPerMm();
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        // Saving and restoring around each page keeps the scale from adding up from one page to
        // the next.
        painter.save();
        painter.scale(scale, scale);
        for (const auto &command : m_pages[i].commands)
            command(painter, screen);
        painter.restore();
    }
}

bool TPDFDruckausgabe::SavePdf(const QString &fileName, QString *error) const
{
    // The earlier file stays until the new document is complete.
    ReplacingFile file(fileName);
    if (file.open()) {
        {
            // The writer lives in its own block, so it is destroyed before the device's error,
            // size and commit are checked.
            QPdfWriter writer(&file.device());
            writer.setResolution(600);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setCreator(QStringLiteral("Nivaro"));
            Render(writer);
        }
        // An empty file counts as a failure, as does a device error. The file is committed only
        // when both checks pass.
        if (file.device().error() == QFileDevice::NoError && file.device().size() > 0 && file.commit())
            return true;
    }
    if (error)
        *error = file.errorText().isEmpty()
                     ? QStringLiteral("Die Datei \"%1\" konnte nicht vollständig geschrieben werden.").arg(fileName)
                     : file.errorText();
    return false;
}

void TPDFDruckausgabe::SetFont(int size, int bold, const QColor &colour, const QString &name, int underline, int italic)
{
    m_font = QFont(name);
    // Point sizes become device units: 1 pt = 25.4 / 72 mm.
    m_font.setPixelSize(std::max(1, int(std::lround(size * 25.4 / 72 * UnitsPerMm()))));
    m_font.setBold(bold != 0);
    m_font.setUnderline(underline != 0);
    m_font.setItalic(italic != 0);
    // The metrics are refreshed together with the font, so TextWidthMm always measures in the font
    // set last.
    m_metrics = QFontMetricsF(m_font);
    m_fontColour = colour;
}

void TPDFDruckausgabe::SetPen(const QColor &colour, Qt::PenStyle style, double widthMm)
{
    // Widths are at least one unit, so a 0 mm pen still draws a visible line.
    m_pen = QPen(colour, std::max(1, MmToUnits(widthMm)), style);
}

void TPDFDruckausgabe::SetBrush(const QColor &colour, Qt::BrushStyle style)
{
    m_brush = QBrush(colour, style);
}

double TPDFDruckausgabe::TextWidthMm(const QString &text) const
{
    return m_metrics.horizontalAdvance(text) / 23.65;
}

double TPDFDruckausgabe::textHeightMm() const
{
    return UnitsToMm(m_metrics.height());
}

int TPDFDruckausgabe::defaultLineHeight() const
{
    // 1.2 times the font's height.
    return int(std::lround(m_font.pixelSize() * 1.2));
}

void TPDFDruckausgabe::setPosition(double maxWidth, double lineHeight, double y, double x)
{
    m_x = x;
    m_y = y;
    m_maxWidth = maxWidth;
    // A lineHeight of 0 or less falls back to 1.2 times the current font size.
    m_lineHeight = lineHeight > 0 ? LineHeightToUnits(lineHeight) : defaultLineHeight();
}

void TPDFDruckausgabe::drawTextAt(const QString &text, double xMm, double yMm)
{
    // The text is listed for Texts() along with its measured width. The closure below captures
    // copies of the font and colour, so later SetFont calls do not change it.
    m_pages.back().texts.push_back({text, xMm, yMm, TextWidthMm(text)});
    const QFont font = m_font;
    const QColor colour = m_fontColour;
    // Texts are positioned by their top edge: the ascent moves the baseline down by the font's
    // height above it.
    const double x = MmToUnits(xMm), y = MmToUnits(yMm) + m_metrics.ascent();
    record([=](QPainter &p, bool) {
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QPointF(x, y), text);
    });
}

QString TPDFDruckausgabe::fitPrefix(const QString &text, double widthMm) const
{
    return text.left(fittingLength(text, widthMm, [this](const QString &t) { return TextWidthMm(t); }));
}

QString TPDFDruckausgabe::FittedText(const QString &text, double widthMm) const
{
    // The text is trimmed before fitting so leading blanks take no width. It is trimmed after
    // fitting so a cut at a blank leaves no trailing space.
    return cleaned(fitPrefix(cleaned(text), widthMm));
}

void TPDFDruckausgabe::printCurrent(const QString &raw)
{
    const QString text = cleaned(raw);
    // Texts that are empty after trimming draw nothing, and they do not start a page.
    if (text.isEmpty())
        return;
    if (m_pages.empty())
        beginPage();
    const double s = SizeFactor;
    const double width = TextWidthMm(text);
    switch (m_mode) {
    case LeftClipped:
        // Only a text wider than the usable page is cut to the maximum width.
        if (width > UsableWidth())
            drawTextAt(fitPrefix(text, m_maxWidth), m_x, m_y);
        else
            drawTextAt(text, m_x, m_y);
        break;
    case PageCentred: {
        // At size factor 70, portrait: centre = 7 + 196 / 2 = 105. A 40 mm text then starts at x =
        // 85, and that position is kept in m_x.
        const double centre = s / 70 * m_left + UsableWidth() / 2;
        m_x = std::max(0.0, centre * s / 70 - width / 2 * s / 70);
        drawTextAt(text, m_x, m_y);
        break;
    }
    case CentredOnX:
        drawTextAt(text, std::max(0.0, m_x - width / 2), m_y);
        break;
    case RightAligned:
        // The x position is the right edge. At size factor 70, a 30 mm text ending at x = 190
        // starts at 160. Texts that would cross the left edge are pinned to 0.
        drawTextAt(text, std::max(0.0, m_x - width * 70 / s), m_y);
        break;
    default:
        drawTextAt(text, m_x, m_y);
        break;
    }
}

void TPDFDruckausgabe::TextAt(const QString &text, double maxWidth, double lineHeight, double y, double x)
{
    // A maxWidth of 0 means the text is never clipped.
    m_mode = maxWidth != 0 ? LeftClipped : Left;
    setPosition(maxWidth, lineHeight, y, x);
    printCurrent(text);
}

void TPDFDruckausgabe::TextRightAt(const QString &text, double maxWidth, double lineHeight, double y, double x)
{
    setPosition(maxWidth, lineHeight, y, x);
    m_mode = RightAligned;
    printCurrent(text);
}

void TPDFDruckausgabe::TextCenteredAt(const QString &text, double lineHeight, double y, double x)
{
    setPosition(0, lineHeight, y, x);
    m_mode = CentredOnX;
    printCurrent(text);
}

void TPDFDruckausgabe::TextCentered(const QString &text, double lineHeight, double y)
{
    // Only the line height and y change here. x comes from the page centre when printCurrent
    // places the text.
    setPosition(0, lineHeight, y, m_x);
    m_mode = PageCentred;
    printCurrent(text);
}

void TPDFDruckausgabe::TextSameLine(const QString &text, double x)
{
    m_mode = Left;
    m_x = x;
    printCurrent(text);
}

void TPDFDruckausgabe::TextSameLineRight(const QString &text, double x)
{
    m_mode = RightAligned;
    m_x = x;
    printCurrent(text);
}

void TPDFDruckausgabe::NextLine()
{
    if (m_lineHeight <= 0)
        m_lineHeight = defaultLineHeight();
    // This moves down by the height from the last position call, or by the default line height
    // when none has been set yet.
    m_y += UnitsToMm(m_lineHeight * 70.0 / SizeFactor);
}

void TPDFDruckausgabe::TextNextLine(const QString &text)
{
    NextLine();
    printCurrent(text);
}

void TPDFDruckausgabe::TextBox(const QString &text, int hyphenate, double indent, double height, double width, double y,
                               double x)
{
    if (Rahmen == 1) {
        // The outline is recorded before any text, even for boxes too narrow to hold text.
        const QRectF box(MmToUnits(x), MmToUnits(y), MmToUnits(width), MmToUnits(height));
        record([box](QPainter &p, bool screen) {
            if (!screen)
                return;
            p.setPen(QPen(Qt::blue, 3));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
        });
    }
    // Boxes 10 units wide or less, about 0.42 mm, get no text.
    if (MmToUnits(width) <= 10)
        return;
    m_mode = LeftClipped;
    m_x = x;
    m_y = y;
    m_maxWidth = width;
    m_lineHeight = defaultLineHeight();
    const double step = UnitsToMm(m_lineHeight);
    const double textHeight = textHeightMm();
    const auto pieces =
        BreakTextBox(text, hyphenate != 0, width - indent, width, [this](const QString &t) { return TextWidthMm(t); });
    double lineY = y;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            lineY += step;
        // Lines stop at the first one whose text height would pass the box bottom. Any text after
        // that is dropped.
        if (lineY + textHeight > y + height)
            break;
        if (!pieces[i].text.isEmpty())
            drawTextAt(pieces[i].text, i == 0 ? x + indent : x, lineY);
    }
    // m_y is left at the last line's y, or at the line that no longer fitted when the box
    // overflowed.
    m_y = lineY;
}

void TPDFDruckausgabe::Rectangle(double height, double width, double y, double x)
{
    const QPen pen = m_pen;
    const QRectF r(MmToUnits(x), MmToUnits(y), MmToUnits(width), MmToUnits(height));
    record([=](QPainter &p, bool) {
        p.setPen(pen);
        p.drawPolyline(QPolygonF{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()});
    });
}

void TPDFDruckausgabe::FillRect(double height, double width, double y, double x)
{
    const QBrush brush = m_brush;
    const QRectF r(MmToUnits(x), MmToUnits(y), MmToUnits(width), MmToUnits(height));
    record([=](QPainter &p, bool) { p.fillRect(r, brush); });
}

void TPDFDruckausgabe::FilledRectangle(double height, double width, double y, double x)
{
    FillRect(height, width, y, x);
    // The fill goes first so the outline drawn with the current pen stays visible on top of it.
    Rectangle(height, width, y, x);
}

void TPDFDruckausgabe::Line(double dy, double dx, double y, double x)
{
    const QPen pen = m_pen;
    const QLineF line(MmToUnits(x), MmToUnits(y), MmToUnits(x + dx), MmToUnits(y + dy));
    record([=](QPainter &p, bool) {
        p.setPen(pen);
        p.drawLine(line);
    });
}

void TPDFDruckausgabe::HLine(double length, double y, double x)
{
    Line(0, length, y, x);
}

void TPDFDruckausgabe::VLine(double length, double y, double x)
{
    Line(length, 0, y, x);
}

void TPDFDruckausgabe::DrawBitmapFile(const QString &fileName, double width, double y, double x)
{
    // A missing or unreadable image draws nothing and leaves m_y unchanged.
    if (!QFile::exists(fileName))
        return;
    const QImage image(fileName);
    if (image.isNull())
        return;
    m_y = y;
    const double w = MmToUnits(width);
    // The height follows the image's aspect ratio: a 400 × 200 pixel image at 40 mm width becomes
    // 20 mm tall.
    const double h = image.width() > 0 ? w * image.height() / image.width() : 0;
    const QRectF target(MmToUnits(x - m_left), MmToUnits(y), w, h);
    record([=](QPainter &p, bool) { p.drawImage(target, image); });
}
