/*
 * Edits an xlsx workbook directly in its zip archive. OpenWorkbookAs reads the sheet names and
 * their part paths. Each sheet part is parsed into an XML document on first access and cached. The
 * Set… calls change cells in those documents and mark the part as changed. Save rebuilds the
 * archive in memory with the changed parts and a recalculation flag, then replaces the target
 * file. After the first save the target also becomes the source. Show saves once and passes the
 * file to a registered handler; the destructor calls Show.
 */
#include "output/TExcelZugriff.h"

#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/ReplacingFile.h"

#include <QFile>
#include <pugixml.hpp>
#include <vector>
#include <zip.h>

namespace {
std::function<void(const QString &)> &showHandler()
{
    // One handler shared by all instances; while it is empty, Show only saves.
    static std::function<void(const QString &)> handler;
    return handler;
}

struct ZipCloser
{
    // zip_discard drops the archive without writing, so the read-only handles never touch the file
    // on disk; Save releases its handle before closing it for real.
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

ZipHandle openZip(const QString &file, int flags)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(file).constData(), flags, &error);
    // The libzip error code in error is not reported; any failure gives the same message.
    if (!z)
        throw EDatabaseError(QStringLiteral("Die Arbeitsmappe \"%1\" kann nicht geöffnet werden.").arg(file));
    return ZipHandle(z);
}

// A missing entry or a short read gives an empty array, which parse turns into an empty document,
// so later child lookups find null nodes.
QByteArray readEntry(zip_t *z, const QString &name)
{
    const QByteArray path = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, path.constData(), 0, &st) != 0)
        return QByteArray();
    zip_file_t *f = zip_fopen(z, path.constData(), 0);
    if (!f)
        return QByteArray();
    QByteArray data(qsizetype(st.size), '\0');
    const zip_int64_t n = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    return n == zip_int64_t(st.size) ? data : QByteArray();
}

void parse(pugi::xml_document &doc, const QByteArray &data)
{
    // parse_ws_pcdata_single keeps a text that is only whitespace, such as a cell holding " ",
    // instead of dropping it.
    doc.load_buffer(data.constData(), size_t(data.size()), pugi::parse_default | pugi::parse_ws_pcdata_single);
}

// "A9" → column number and row.
std::pair<int, int> splitReference(const char *ref)
{
    // Letters up to the first non-letter form the column and the rest the row: "AB12" gives column
    // 28 and row 12.
    QString r = QString::fromUtf8(ref);
    qsizetype i = 0;
    while (i < r.size() && r.at(i).isLetter())
        ++i;
    return {ColumnNumber(r.left(i)), r.mid(i).toInt()};
}

QString numberText(double v)
{
    // 17 significant digits let the stored text be read back as the same double.
    return QString::number(v, 'g', 17);
}
} // namespace

// Base 26 without a zero digit: "A" is 1, "Z" is 26, "AA" is 27 and "XFD" is 16384. More than
// three letters, or any character outside A–Z, gives 0.
int ColumnNumber(const QString &letters)
{
    const QString l = letters.trimmed().toUpper();
    if (l.isEmpty() || l.size() > 3)
        return 0;
    int n = 0;
    for (QChar c : l) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return 0;
        n = n * 26 + (c.unicode() - 'A' + 1);
    }
    return n;
}

TExcelZugriff::TExcelZugriff() = default;

TExcelZugriff::~TExcelZugriff()
{
    // Show may save and throw; an EDatabaseError is caught and shown as a message so it does not
    // leave the destructor.
    try {
        Show();
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    }
}

void TExcelZugriff::setShowHandler(std::function<void(const QString &)> handler)
{
    showHandler() = std::move(handler);
}

bool TExcelZugriff::OpenWorkbook(const QString &fileName)
{
    return OpenWorkbookAs(fileName, fileName);
}

bool TExcelZugriff::OpenWorkbookAs(const QString &source, const QString &fileName)
{
    // A missing source is reported and answered false, whereas an existing file that is not a
    // readable archive throws from openZip.
    if (!QFile::exists(source)) {
        ShowFileLocation(QStringLiteral("Datei \"%1\" ist nicht vorhanden.").arg(source));
        return false;
    }
    ZipHandle z = openZip(source, ZIP_RDONLY);
    pugi::xml_document workbook, rels;
    parse(workbook, readEntry(z.get(), QStringLiteral("xl/workbook.xml")));
    parse(rels, readEntry(z.get(), QStringLiteral("xl/_rels/workbook.xml.rels")));
    std::map<QString, QString> targets;
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
        QString target = QString::fromUtf8(r.attribute("Target").value());
        // Targets are relative to "xl/" unless they start with "/", which marks a path from the
        // archive root: "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        targets[QString::fromUtf8(r.attribute("Id").value())] = target;
    }
    m_sheetPaths.clear();
    for (pugi::xml_node s : workbook.child("workbook").child("sheets").children("sheet"))
        m_sheetPaths[QString::fromUtf8(s.attribute("name").value())] =
            targets[QString::fromUtf8(s.attribute("r:id").value())];
    if (m_sheetPaths.empty())
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" ist keine Arbeitsmappe.").arg(source));
    m_source = source;
    m_file = fileName;
    // Cached sheet documents, change marks and shared strings belong to the previous workbook, so
    // they are dropped here.
    m_documents.clear();
    m_changed.clear();
    m_sharedStrings.reset();
    m_shown = false;
    return true;
}

pugi::xml_document &TExcelZugriff::sheetDocument(const QString &sheet) const
{
    // Sheet names are matched after trimming. Each part is parsed at most once, and the cached
    // document is filled even from const readers.
    auto path = m_sheetPaths.find(sheet.trimmed());
    if (m_file.isEmpty() || path == m_sheetPaths.end())
        throw EDatabaseError(
            QStringLiteral("Das Tabellenblatt \"%1\" ist in der Arbeitsmappe nicht vorhanden.").arg(sheet.trimmed()));
    auto &doc = m_documents[path->second];
    if (!doc) {
        doc = std::make_unique<pugi::xml_document>();
        // The archive is reopened for each first access, so no handle is kept open between calls.
        ZipHandle z = openZip(m_source, ZIP_RDONLY);
        parse(*doc, readEntry(z.get(), path->second));
    }
    return *doc;
}

void TExcelZugriff::setCell(const QString &sheet, const QString &column, int row,
                            const std::function<void(pugi::xml_node &)> &fill)
{
    const int col = ColumnNumber(column);
    // An empty column or a row below 1 is ignored silently, while letters that are no column
    // throw.
    if (column.trimmed().isEmpty() || row <= 0)
        return;
    if (col == 0)
        throw EDatabaseError(QStringLiteral("\"%1\" ist keine Spalte.").arg(column));
    pugi::xml_document &doc = sheetDocument(sheet);
    pugi::xml_node data = doc.child("worksheet").child("sheetData");
    if (!data)
        data = doc.child("worksheet").append_child("sheetData");
    // Rows and cells stay in ascending order. Lists are written row after row and cell after cell, so
    // the last row and cell are looked at first and a new one goes to the end without a walk.
    pugi::xml_node rowNode;
    const pugi::xml_node lastRow = data.last_child();
    // Example: rows 1, 2 and 5 exist and row 3 is written. The last row, 5, is at least 3 but not
    // equal to it, so the scan starts at row 1 and inserts the new row before row 5.
    if (lastRow && lastRow.attribute("r").as_int() >= row) {
        for (pugi::xml_node r = lastRow.attribute("r").as_int() == row ? lastRow : data.first_child(); r;
             r = r.next_sibling()) {
            const int n = r.attribute("r").as_int();
            if (n == row) {
                rowNode = r;
                break;
            }
            if (n > row) {
                rowNode = data.insert_child_before("row", r);
                rowNode.append_attribute("r") = row;
                break;
            }
        }
    }
    if (!rowNode) {
        rowNode = data.append_child("row");
        rowNode.append_attribute("r") = row;
    }
    // m_lastCell holds the reference just written in upper case, e.g. column "b" and row 7 give
    // "B7".
    m_lastCell = column.trimmed().toUpper() + QString::number(row);
    const QByteArray ref = m_lastCell.toUtf8();
    pugi::xml_node cell;
    const pugi::xml_node lastCell = rowNode.last_child();
    // Cells are kept in the same column order as rows. Only when the last cell lies at or right of
    // the target column is the row walked; otherwise the new cell is appended.
    if (lastCell && splitReference(lastCell.attribute("r").value()).first >= col) {
        for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
            const int cCol = splitReference(c.attribute("r").value()).first;
            if (cCol == col) {
                cell = c;
                break;
            }
            if (cCol > col) {
                cell = rowNode.insert_child_before("c", c);
                cell.append_attribute("r") = ref.constData();
                break;
            }
        }
    }
    if (!cell) {
        cell = rowNode.append_child("c");
        cell.append_attribute("r") = ref.constData();
    }
    // The cell keeps its style; value, type and formula are replaced.
    while (pugi::xml_node child = cell.first_child())
        cell.remove_child(child);
    // The old type must go because each fill sets its own; a leftover "s" would make CellValue
    // read a number as a shared-string index.
    cell.remove_attribute("t");
    fill(cell);
    // at() is given the trimmed name that sheetDocument has already found. Resetting m_shown makes
    // a later Show save these edits.
    m_changed[m_sheetPaths.at(sheet.trimmed())] = true;
    m_shown = false;
}

void TExcelZugriff::SetCellText(const QString &sheet, const QString &column, const QString &text, int row)
{
    setCell(sheet, column, row, [&](pugi::xml_node &cell) {
        // An inline string keeps the text inside the cell, so the shared-string part never needs
        // changing.
        cell.append_attribute("t") = "inlineStr";
        pugi::xml_node t = cell.append_child("is").append_child("t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(text.toUtf8().constData());
    });
}

void TExcelZugriff::SetCellFormula(const QString &sheet, const QString &column, const QString &formula, int row)
{
    // The file stores formulas without the leading "=", so it is removed here and CellFormula adds
    // it back.
    QString f = formula.trimmed();
    if (f.startsWith(QLatin1Char('=')))
        f = f.mid(1).trimmed();
    // No cached result: the spreadsheet program computes it on opening.
    setCell(sheet, column, row,
            [&](pugi::xml_node &cell) { cell.append_child("f").text().set(f.toUtf8().constData()); });
}

void TExcelZugriff::SetCellNumber(const QString &sheet, const QString &column, double value, int row)
{
    setCell(sheet, column, row,
            [&](pugi::xml_node &cell) { cell.append_child("v").text().set(numberText(value).toUtf8().constData()); });
}

void TExcelZugriff::SetCellInteger(const QString &sheet, const QString &column, qint64 value, int row)
{
    setCell(sheet, column, row,
            [&](pugi::xml_node &cell) { cell.append_child("v").text().set(QByteArray::number(value).constData()); });
}

pugi::xml_node TExcelZugriff::findCell(const QString &sheet, const QString &column, int row) const
{
    // The reference is compared as text within the row whose number matches; with no such row or
    // cell a null node is answered.
    const QByteArray ref = (column.trimmed().toUpper() + QString::number(row)).toUtf8();
    pugi::xml_document &doc = sheetDocument(sheet);
    for (pugi::xml_node r : doc.child("worksheet").child("sheetData").children("row")) {
        if (r.attribute("r").as_int() != row)
            continue;
        for (pugi::xml_node c : r.children("c"))
            if (qstrcmp(c.attribute("r").value(), ref.constData()) == 0)
                return c;
    }
    return pugi::xml_node();
}

QString TExcelZugriff::sharedString(int index) const
{
    // Shared strings are read once per opened workbook, on the first cell of type "s";
    // OpenWorkbookAs resets them.
    if (!m_sharedStrings) {
        m_sharedStrings = std::make_unique<QStringList>();
        ZipHandle z = openZip(m_source, ZIP_RDONLY);
        pugi::xml_document doc;
        parse(doc, readEntry(z.get(), QStringLiteral("xl/sharedStrings.xml")));
        for (pugi::xml_node si : doc.child("sst").children("si")) {
            // A plain entry holds one text, a formatted one a run of texts.
            QString text = QString::fromUtf8(si.child("t").text().get());
            for (pugi::xml_node run : si.children("r"))
                text += QString::fromUtf8(run.child("t").text().get());
            *m_sharedStrings << text;
        }
    }
    // value() answers an empty string for an index outside the list.
    return m_sharedStrings->value(index);
}

QVariant TExcelZugriff::CellValue(const QString &sheet, const QString &column, int row) const
{
    const pugi::xml_node c = findCell(sheet, column, row);
    if (!c)
        return QVariant();
    // Inline strings are tested first because they hold their text in "is" and have no "v" child.
    if (qstrcmp(c.attribute("t").value(), "inlineStr") == 0)
        return QString::fromUtf8(c.child("is").child("t").text().get());
    if (!c.child("v"))
        return QVariant();
    if (qstrcmp(c.attribute("t").value(), "s") == 0)
        return sharedString(c.child("v").text().as_int());
    if (qstrcmp(c.attribute("t").value(), "str") == 0)
        return QString::fromUtf8(c.child("v").text().get());
    // Any other type, including an untyped cell, is read as a number from its "v" text.
    return c.child("v").text().as_double();
}

QString TExcelZugriff::CellFormula(const QString &sheet, const QString &column, int row) const
{
    const pugi::xml_node c = findCell(sheet, column, row);
    return c && c.child("f") ? QLatin1Char('=') + QString::fromUtf8(c.child("f").text().get()) : QString();
}

void TExcelZugriff::Save()
{
    // Nothing is written when no workbook is open, or when the target already is the source and
    // nothing changed. A fresh copy of a template is therefore written even without edits.
    if (m_file.isEmpty() || (m_changed.empty() && m_source == m_file))
        return;
    // Cached results of formulas would show the template's values until the program recalculates;
    // without them every spreadsheet program computes the formulas on opening.
    for (const auto &[name, path] : m_sheetPaths) {
        // Every sheet is parsed here, not only the edited ones, so formulas on untouched template
        // sheets lose their cached values too and get their parts written.
        pugi::xml_document &doc = sheetDocument(name);
        for (pugi::xml_node r : doc.child("worksheet").child("sheetData").children("row"))
            for (pugi::xml_node c : r.children("c"))
                if (c.child("f") && c.child("v")) {
                    c.remove_child("v");
                    c.remove_attribute("t");
                    m_changed[path] = true;
                }
    }
    // The used range and the row spans of the template no longer fit the rows written; both are
    // optional hints, so they go.
    for (const auto &[path, changed] : m_changed) {
        if (!changed)
            continue;
        // Every changed path has a cached document, because change marks are set only after
        // sheetDocument has loaded the part.
        pugi::xml_node sheet = m_documents.at(path)->child("worksheet");
        sheet.remove_child("dimension");
        for (pugi::xml_node r : sheet.child("sheetData").children("row"))
            r.remove_attribute("spans");
    }
    // The archive is rebuilt in memory and replaces the file only when it is complete, so the earlier
    // workbook under this name stays as it was should anything fail.
    const QString failed = QStringLiteral("Die Arbeitsmappe \"%1\" kann nicht geschrieben werden.").arg(m_file);
    QFile in(m_source);
    if (!in.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Die Arbeitsmappe \"%1\" kann nicht geöffnet werden.").arg(m_source));
    const QByteArray original = in.readAll();
    in.close();
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The source is read into memory and the archive opened on that buffer, so closing the archive
    // writes the result into the buffer and never onto the source file.
    zip_source_t *memory = zip_source_buffer_create(original.constData(), zip_uint64_t(original.size()), 0, &zipError);
    zip_t *opened = memory ? zip_open_from_source(memory, 0, &zipError) : nullptr;
    zip_error_fini(&zipError);
    if (!opened) {
        if (memory)
            zip_source_free(memory);
        throw EDatabaseError(QStringLiteral("Die Arbeitsmappe \"%1\" kann nicht geöffnet werden.").arg(m_source));
    }
    zip_source_keep(memory); // the written archive is read back from it after closing
    // keptMemory releases the buffer source when Save ends, on success and on every throw.
    std::unique_ptr<zip_source_t, void (*)(zip_source_t *)> keptMemory(memory, zip_source_free);
    ZipHandle z(opened);
    std::vector<std::string> buffers; // must live until the archive is written
    auto put = [&](const QString &path, const pugi::xml_document &doc) {
        struct Writer : pugi::xml_writer
        {
            std::string out;
            void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
        } writer;
        doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
        buffers.push_back(std::move(writer.out));
        zip_source_t *src = zip_source_buffer(z.get(), buffers.back().data(), buffers.back().size(), 0);
        if (!src || zip_file_add(z.get(), path.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (src)
                zip_source_free(src);
            throw EDatabaseError(failed);
        }
    };
    // The capacity covers every changed part plus workbook.xml, so push_back never reallocates.
    // Without this, moved short strings would leave the earlier data() pointers given to
    // zip_source_buffer dangling.
    buffers.reserve(m_changed.size() + 1);
    for (const auto &[path, changed] : m_changed)
        if (changed)
            put(path, *m_documents.at(path));
    // Formulas of the template are recalculated when the workbook is opened.
    pugi::xml_document workbook;
    // workbook.xml is read from the archive as it was opened, since put has not yet replaced it.
    parse(workbook, readEntry(z.get(), QStringLiteral("xl/workbook.xml")));
    pugi::xml_node book = workbook.child("workbook");
    pugi::xml_node calc = book.child("calcPr");
    if (!calc) {
        // Spreadsheet programs insist on the element order: calcPr follows the sheets and names.
        pugi::xml_node after;
        // The last of these elements that exists wins: with both "sheets" and "definedNames",
        // calcPr goes after "definedNames".
        for (const char *name : {"sheets", "functionGroups", "externalReferences", "definedNames"})
            if (book.child(name))
                after = book.child(name);
        calc = after ? book.insert_child_after("calcPr", after) : book.append_child("calcPr");
    }
    (calc.attribute("fullCalcOnLoad") ? calc.attribute("fullCalcOnLoad") : calc.append_attribute("fullCalcOnLoad")) =
        "1";
    put(QStringLiteral("xl/workbook.xml"), workbook);
    // release() keeps the handle from being discarded; zip_close now writes all added parts into
    // the memory source, and on failure the archive is discarded explicitly.
    zip_t *archive = z.release();
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw EDatabaseError(failed);
    }
    QByteArray written;
    zip_stat_t st;
    zip_stat_init(&st);
    // After closing, the buffer source holds the complete new archive, which is read back in full
    // before any file is touched.
    if (zip_source_stat(memory, &st) != 0 || zip_source_open(memory) != 0)
        throw EDatabaseError(failed);
    written.resize(qsizetype(st.size));
    const zip_int64_t got = zip_source_read(memory, written.data(), st.size);
    zip_source_close(memory);
    if (got != zip_int64_t(st.size))
        throw EDatabaseError(failed);
    QString problem;
    // The problem text from ReplacingFile becomes the message of the thrown error.
    if (!ReplacingFile::write(m_file, written, &problem))
        throw EDatabaseError(problem);
    // From now on, parts are read from the written file, and a second Save without edits returns
    // early.
    m_source = m_file;
    m_changed.clear();
}

void TExcelZugriff::SaveOnly()
{
    Save();
    // Marking the file as shown keeps Show and the destructor from passing it to the handler.
    m_shown = true;
}

void TExcelZugriff::Show()
{
    // Show runs once per set of changes; each setCell and each OpenWorkbookAs clears m_shown
    // again.
    if (m_file.isEmpty() || m_shown)
        return;
    Save();
    m_shown = true;
    if (showHandler())
        showHandler()(m_file);
}
