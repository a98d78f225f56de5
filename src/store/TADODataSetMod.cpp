/*
 * Holds the complete result of a query in memory and lets forms and grids browse, filter, edit and
 * write it back, record by record. Open prepares the query, builds TField objects for the result
 * columns and any calculated fields, and loads every row. It then decides which single table the
 * columns can be written to, and which columns identify a row there. m_view lists the indexes of
 * the visible rows of m_rows, m_cur is a position in m_view, and Edit/Insert work on the copy
 * m_buffer until Post writes it with INSERT or UPDATE or Cancel drops it. Event handlers run
 * through fire. Qt signals tell controls of resets, rows and state, and are held back while
 * DisableControls is in effect. Writes announced by the connection for a table the query uses
 * trigger a Requery.
 */
#include "store/TADODataSetMod.h"

#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/FilterExpression.h"
#include "store/Schema.h"
#include "store/SqlValue.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace {
// Parameter keys are trimmed and lower-cased, so ":Jahr" and "jahr" in calls and in the text reach
// the same entry.
QString lower(const QString &s)
{
    return s.trimmed().toLower();
}

bool isWriting(DataSetState s)
{
    return s == DataSetState::Edit || s == DataSetState::Insert;
}

// Stored values in the type of their field (dates as QDateTime, flags as bool).
QVariant typedValue(FieldType type, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    // Date columns read as text become QDateTime when they parse. Text that does not parse is kept
    // as it is.
    if (type == FieldType::DateTime && v.typeId() == QMetaType::QString) {
        const QDateTime dt = ParseSqlDate(v.toString());
        return dt.isValid() ? QVariant(dt) : v;
    }
    // Numeric flags turn into bool, with any non-zero value true. Text stored in a flag column is
    // left as text.
    if (type == FieldType::Boolean && v.typeId() != QMetaType::QString)
        return QVariant(v.toDouble() != 0);
    return v;
}
} // namespace

QVariant ConvertParam(ParamType type, const QVariant &value)
{
    // A null or invalid value stays null whatever the type. A DateTime built from a QDate is set
    // to midnight.
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (type) {
    case ParamType::Integer:
    case ParamType::SmallInt:
        return QVariant(value.toInt());
    case ParamType::Float:
        return QVariant(value.toDouble());
    case ParamType::String:
        return QVariant(value.toString());
    case ParamType::DateTime:
        return value.typeId() == QMetaType::QDate ? QVariant(QDateTime(value.toDate(), QTime(0, 0)))
                                                  : QVariant(value.toDateTime());
    case ParamType::Boolean:
        return QVariant(value.toBool());
    }
    return value;
}

TADODataSetMod::TADODataSetMod(TADOModConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

TADODataSetMod::~TADODataSetMod() = default;

void TADODataSetMod::collectParams(const QString &sql)
{
    std::map<QString, Param> found;
    // Each single quote toggles the in-string state, so a colon inside a literal such as '12:30'
    // is not taken as a parameter. A doubled quote toggles twice and leaves the state unchanged.
    bool inString = false;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            inString = !inString;
            continue;
        }
        if (inString || c != QLatin1Char(':'))
            continue;
        int j = i + 1;
        while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
            ++j;
        // A colon not followed by a letter, digit or underscore names nothing and is skipped.
        if (j > i + 1) {
            const QString name = sql.mid(i + 1, j - i - 1);
            auto old = m_params.find(lower(name));
            // A parameter that already existed keeps its type and value across a new text.
            // Parameters the new text no longer names are dropped when m_params is replaced.
            found[lower(name)] = old != m_params.end() ? old->second : Param{name, ParamType::String, QVariant()};
        }
        i = j - 1;
    }
    m_params = std::move(found);
}

void TADODataSetMod::setCommandText(const QString &sql)
{
    m_commandText = sql;
    collectParams(sql);
}

void TADODataSetMod::setCommandTextBasis(const QString &sql)
{
    // The cut is at the first lower-case " order by " with its spaces. For example, "select * from
    // T order by Name" keeps "select * from T". Other spellings stay in the basis.
    const qsizetype pos = sql.indexOf(QStringLiteral(" order by "));
    m_commandTextBasis = pos >= 0 ? sql.left(pos) : sql;
}

TField *TADODataSetMod::SortField() const
{
    return m_sortFieldName.isEmpty() ? nullptr : FindField(m_sortFieldName);
}

void TADODataSetMod::setSortField(TField *field)
{
    // The name is remembered even when no re-sort follows, which happens without a basis text or
    // for a calculated field that SQL cannot order by.
    m_sortFieldName = field ? field->FieldName() : QString();
    if (!field || m_commandTextBasis.isEmpty() || field->Calculated())
        return;
    PostIfEditing(*this);
    Close();
    // Text and memo fields are ordered with the DE collation. Any pending edit is posted before
    // the reopen.
    const bool text = field->DataType() == FieldType::String || field->DataType() == FieldType::Memo;
    setCommandText(m_commandTextBasis + QStringLiteral(" order by ") + field->FieldName() +
                   (text ? QStringLiteral(" collate DE") : QString()));
    Open();
}

void TADODataSetMod::setKeyFields(const QString &fields)
{
    // The list is split on semicolons and trimmed. For example, "BetriebNr; Jahr" gives two key
    // names, which keyFieldIndexes uses instead of the table's primary key.
    m_explicitKeys = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &k : m_explicitKeys)
        k = k.trimmed();
}

void TADODataSetMod::SetParam(const QString &name, ParamType type, const QVariant &value)
{
    // Only names collected from the current command text can be set. Others throw.
    auto it = m_params.find(lower(name));
    if (it == m_params.end())
        throw EDatabaseError(QStringLiteral("Der Parameter \"%1\" wurde nicht gefunden.").arg(name.trimmed()));
    it->second.type = type;
    it->second.value = ConvertParam(type, value);
}

QVariant TADODataSetMod::ParamValue(const QString &name) const
{
    auto it = m_params.find(lower(name));
    return it == m_params.end() ? QVariant() : it->second.value;
}

QStringList TADODataSetMod::ParamNames() const
{
    QStringList names;
    for (const auto &[key, p] : m_params)
        names << p.name;
    return names;
}

SqlParams TADODataSetMod::boundParams() const
{
    SqlParams params;
    // Names are passed without a colon. SqlStatement::bind prefixes it when it binds them.
    for (const auto &[key, p] : m_params)
        params.push_back({p.name, p.value});
    return params;
}

namespace {
// The event handlers running now, innermost last, with their dataset. One user-interface thread runs
// them all.
std::vector<const TADODataSetMod::Event *> &runningHandlers()
{
    static std::vector<const TADODataSetMod::Event *> running;
    return running;
}
} // namespace

void TADODataSetMod::fire(const Event &event)
{
    if (!event)
        return;
    // No handler re-enters itself: an after-post or after-scroll handler that re-reads, locates or posts
    // this dataset again would otherwise run again from inside itself, without end. (The handler is a
    // member of its dataset, so its address names the dataset and the event.)
    std::vector<const Event *> &running = runningHandlers();
    // The handler's address is compared, so the same event of a different dataset may still run
    // while this one is active.
    if (std::find(running.begin(), running.end(), &event) != running.end())
        return;
    running.push_back(&event);
    // Done pops the entry in its destructor, so a handler that throws does not leave its event
    // blocked for good.
    struct Done
    {
        std::vector<const Event *> &running;
        ~Done() { running.pop_back(); }
    } done{running};
    event(*this);
}

void TADODataSetMod::notifyReset()
{
    // While controls are disabled, EnableControls sends the reset later instead.
    if (m_disableCount > 0)
        return;
    emit dataReset();
    emit currentChanged(m_cur);
}

void TADODataSetMod::setState(DataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (m_disableCount == 0)
        emit stateChanged(state);
}

// Open does nothing when the dataset is already active. BeforeOpen runs before preparing.
// aboutToReset is emitted only once the statement was prepared, so a text that does not compile
// leaves controls untouched.
void TADODataSetMod::Open()
{
    if (Active())
        return;
    if (!m_connection || !m_connection->Connected())
        throw EDatabaseError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
    const QString sql = queryText();
    if (sql.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Für die Datenmenge ist keine Abfrage angegeben."));
    fire(BeforeOpen);

    SqlStatement stmt(m_connection->handle(), sql);
    if (m_disableCount == 0)
        emit aboutToReset();
    stmt.bind(boundParams());

    // Fields: kept across reopening when the names stay, so that pointers held by controls stay valid.
    std::vector<std::unique_ptr<TField>> old = std::move(m_fields);
    m_fields.clear();
    auto take = [&](const QString &name) -> std::unique_ptr<TField> {
        for (auto &f : old)
            if (f && f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                return std::move(f);
        return nullptr;
    };
    QStringList seen;
    for (int i = 0; i < stmt.columnCount(); ++i) {
        QString name = stmt.columnName(i);
        QString unique = name;
        // Repeated column names are numbered. For example, two columns "Name" become "Name" and
        // "Name_1".
        for (int n = 1; seen.contains(unique, Qt::CaseInsensitive); ++n)
            unique = name + QLatin1Char('_') + QString::number(n);
        seen << unique;
        int size = 0;
        const FieldType type = FieldTypeOfDeclared(stmt.declaredType(i), &size);
        std::unique_ptr<TField> f = take(unique);
        // A calculated field whose name is now a result column is replaced by a data field.
        if (!f || f->Calculated())
            f = std::make_unique<TField>(this, unique, type, FieldKind::Data, size);
        f->m_type = type;
        f->m_size = size;
        f->m_index = i;
        f->m_writable = false;
        m_fields.push_back(std::move(f));
    }
    // Data fields come first and calculated ones follow, so a field's index is also its position
    // in every Record's values.
    m_dataFieldCount = int(m_fields.size());
    for (const auto &[name, def] : m_calcDefs) {
        std::unique_ptr<TField> f = take(name);
        if (!f)
            f = std::make_unique<TField>(this, name, def.first, FieldKind::Calculated, def.second);
        f->m_index = int(m_fields.size());
        m_fields.push_back(std::move(f));
    }
    indexFieldNames();
    // Which result columns come from which table decides what can be written back.
    std::vector<QString> origins(static_cast<size_t>(m_dataFieldCount));
    for (int i = 0; i < m_dataFieldCount; ++i)
        origins[size_t(i)] = stmt.tableName(i);

    m_rows.clear();
    // The state is set directly here. stateChanged is emitted once loading has succeeded.
    m_state = DataSetState::Browse;
    try {
        while (stmt.step()) {
            Record r;
            r.values.resize(m_fields.size());
            for (int i = 0; i < m_dataFieldCount; ++i)
                r.values[size_t(i)] = typedValue(m_fields[size_t(i)]->DataType(), stmt.value(i));
            m_rows.push_back(std::move(r));
        }
    } catch (...) {
        m_rows.clear();
        m_state = DataSetState::Inactive;
        if (m_disableCount == 0)
            emit dataReset();
        throw;
    }
    m_table.clear();
    resolveTable();
    // The change notifier is connected once per connection, so reopening does not stack duplicate
    // connections.
    if (m_changeSource != m_connection) {
        disconnect(m_changeLink);
        m_changeLink =
            connect(&m_connection->Changes(), &TableChangeNotifier::tableChanged, this, &TADODataSetMod::tableChanged);
        m_changeSource = m_connection;
    }
    for (int i = 0; i < m_dataFieldCount; ++i) {
        TField *f = m_fields[size_t(i)].get();
        // A column is writable only if it comes from the resolved table and is not its rowid.
        // Columns of joined tables, expressions and views stay read-only.
        f->m_writable = !m_table.isEmpty() && origins[size_t(i)].compare(m_table, Qt::CaseInsensitive) == 0 &&
                        f->FieldName().compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0;
    }
    // Keys are chosen after writability is known, because they may only use writable columns.
    m_keys = keyFieldIndexes();
    for (Record &r : m_rows) {
        rememberKey(r);
        calculate(r);
    }
    rebuildView();
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    if (m_disableCount == 0) {
        emit stateChanged(m_state);
    }
    notifyReset();
    fire(AfterOpen);
    if (!m_view.empty())
        fire(AfterScroll);
}

void TADODataSetMod::tableChanged(const QString &table)
{
    // A pending edit or insert is the user's; it is neither posted nor thrown away by someone else's write.
    if (!Active() || m_state != DataSetState::Browse)
        return;
    // The table name must appear as a whole word in the query. For example, a write to "Betrieb"
    // does not reload a query on "Betriebe".
    const QRegularExpression named(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(table)),
                                   QRegularExpression::CaseInsensitiveOption);
    if (m_table.compare(table, Qt::CaseInsensitive) != 0 && !named.match(queryText()).hasMatch())
        return;
    try {
        Requery();
    } catch (const EDatabaseError &e) {
        // The error is shown rather than thrown, because this runs from the connection's
        // notification and not from the caller's code.
        ShowInfo(e.message());
    }
}

void TADODataSetMod::resolveTable()
{
    // An update table set explicitly, as TADOModDataSet does, takes the place of parsing the text.
    if (!m_updateTable.isEmpty()) {
        m_table = m_updateTable;
        return;
    }
    // The first table named after "from"; a view is not written through.
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(queryText());
    if (!m.hasMatch())
        return;
    const QString name = m.captured(1);
    try {
        const QVariant type =
            m_connection->ScalarValue(QStringLiteral("SELECT type FROM sqlite_master WHERE name = :n COLLATE NOCASE"),
                                      {{QStringLiteral(":n"), name}});
        // Only a real table is accepted. A view, an unknown name or a lookup error leaves m_table
        // empty, so no field becomes writable and Post refuses to write.
        if (type.toString() == QLatin1String("table"))
            m_table = name;
    } catch (const EDatabaseError &) {
    }
}

std::vector<int> TADODataSetMod::keyFieldIndexes() const
{
    std::vector<int> keys;
    auto writableIndex = [&](const QString &name) {
        for (int i = 0; i < m_dataFieldCount; ++i)
            if (m_fields[size_t(i)]->Writable() &&
                m_fields[size_t(i)]->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // m_keyIsPrimary is reset on each call through const_cast. It records whether the keys below
    // identify a row on their own.
    const_cast<TADODataSetMod *>(this)->m_keyIsPrimary = false;
    if (m_table.isEmpty())
        return keys;
    QStringList names = m_explicitKeys;
    if (names.isEmpty()) {
        try {
            SqlStatement info(m_connection->handle(), QStringLiteral("PRAGMA table_info(%1)").arg(m_table));
            std::map<int, QString> pk;
            // In table_info, column 5 is the column's position in the primary key (0 when it is
            // not part of it) and column 1 is its name. The map orders the names by that position.
            while (info.step())
                if (info.value(5).toInt() > 0)
                    pk[info.value(5).toInt()] = info.value(1).toString();
            for (const auto &[order, name] : pk)
                names << name;
        } catch (const EDatabaseError &) {
        }
    }
    for (const QString &n : names) {
        const int i = writableIndex(n);
        // If one key column is not a writable result column, the whole key is dropped. For
        // example, a query that reads Name but not Id of a table keyed by Id falls back to every
        // writable column.
        if (i < 0) {
            names.clear();
            break;
        }
        keys.push_back(i);
    }
    if (!names.isEmpty()) {
        const_cast<TADODataSetMod *>(this)->m_keyIsPrimary = true;
        return keys;
    }
    // No usable key: a row is found by all of its written columns.
    keys.clear();
    for (int i = 0; i < m_dataFieldCount; ++i)
        if (m_fields[size_t(i)]->Writable())
            keys.push_back(i);
    return keys;
}

void TADODataSetMod::rememberKey(Record &record) const
{
    // The key is a snapshot of the values at load or post time, so an update finds the row by the
    // values it had before the edit.
    record.key.clear();
    record.key.reserve(m_keys.size());
    for (int i : m_keys)
        record.key.push_back(record.values[size_t(i)]);
}

void TADODataSetMod::calculate(Record &record)
{
    if (!OnCalcFields || m_calcDefs.empty())
        return;
    // While m_calcTarget points at the record, fieldValue and setFieldValue work on it instead of
    // the current row. The previous target is restored so that nested calculations and exceptions
    // leave it as it was.
    Record *previous = m_calcTarget;
    m_calcTarget = &record;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_calcTarget = previous;
        throw;
    }
    m_calcTarget = previous;
}

void TADODataSetMod::rebuildView()
{
    m_view.clear();
    m_filter.reset();
    // The filter is parsed again on each rebuild, and field names are resolved to value indexes.
    if (m_filtered && !m_filterText.trimmed().isEmpty())
        m_filter = FilterExpression::parse(m_filterText, [this](const QString &name) {
            const TField *f = FindField(name);
            return f ? f->Index() : -1;
        });
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Record &r = m_rows[size_t(i)];
        // Deleted rows stay in m_rows so that the indexes held in m_view remain valid. They are
        // only left out of the view.
        if (r.deleted)
            continue;
        if (m_filter && !m_filter->matches([&r](int c) { return r.values[size_t(c)]; }))
            continue;
        m_view.push_back(i);
    }
}

void TADODataSetMod::Close()
{
    if (!Active())
        return;
    // Fields and calculated definitions survive Close, so controls keep their TField pointers.
    // Only rows, cursor, state and change flags are cleared.
    fire(BeforeClose);
    if (m_disableCount == 0)
        emit aboutToReset();
    m_rows.clear();
    m_view.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    m_state = DataSetState::Inactive;
    m_modified.clear();
    if (m_disableCount == 0) {
        emit stateChanged(m_state);
        emit dataReset();
    }
    fire(AfterClose);
}

void TADODataSetMod::OpenSQL(const QString &sql)
{
    // A pending edit is posted before the new query. If the post fails, the edit is thrown away so
    // that the reopen can go ahead.
    if (isWriting(m_state)) {
        try {
            Post();
        } catch (...) {
            Cancel();
        }
    }
    Close();
    setCommandText(sql);
    setCommandTextBasis(sql);
    Open();
}

void TADODataSetMod::Requery()
{
    checkBrowseMode();
    // The current row's key and position are saved before the reopen.
    std::vector<QVariant> key;
    const int recNo = RecNo();
    if (m_cur >= 0)
        key = currentRecord().key;
    Close();
    Open();
    // The reload returns to the row with the same key. Otherwise it keeps the position, clamped to
    // the new count. For example, the 5th row with only 3 rows left gives the 3rd.
    if (!key.empty()) {
        for (int i = 0; i < int(m_view.size()); ++i) {
            const Record &r = m_rows[size_t(m_view[size_t(i)])];
            if (r.key == key) {
                moveTo(i);
                return;
            }
        }
    }
    if (recNo > 0 && !m_view.empty())
        moveTo(std::min(recNo, RecordCount()) - 1);
}

void TADODataSetMod::checkActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Die Datenmenge ist nicht geöffnet."));
}

void TADODataSetMod::checkBrowseMode()
{
    checkActive();
    if (isWriting(m_state))
        Post();
}

TADODataSetMod::Record &TADODataSetMod::currentRecord()
{
    // The precondition is that m_cur is a valid position in m_view. It maps the view position to
    // the stored row.
    return m_rows[size_t(m_view[size_t(m_cur)])];
}

const TADODataSetMod::Record &TADODataSetMod::currentRecord() const
{
    return m_rows[size_t(m_view[size_t(m_cur)])];
}

void TADODataSetMod::moveTo(int row)
{
    // Staying on the same row or giving a position outside the view changes nothing and fires no
    // scroll events.
    if (row == m_cur || row < 0 || row >= int(m_view.size()))
        return;
    fire(BeforeScroll);
    m_cur = row;
    if (m_disableCount == 0)
        emit currentChanged(m_cur);
    fire(AfterScroll);
}

void TADODataSetMod::First()
{
    checkBrowseMode();
    if (m_cur != 0)
        moveTo(0);
    // bof is set even when the cursor was already on the first row.
    m_bof = true;
    m_eof = m_view.empty();
}

void TADODataSetMod::Last()
{
    checkBrowseMode();
    // On an empty view, moveTo(-1) does nothing, and both flags end up true.
    moveTo(int(m_view.size()) - 1);
    m_eof = true;
    m_bof = m_view.empty();
}

void TADODataSetMod::Next()
{
    checkBrowseMode();
    if (m_cur + 1 < int(m_view.size())) {
        moveTo(m_cur + 1);
        m_bof = m_eof = false;
    } else {
        // At the last row, Next only raises eof and does not move.
        m_eof = true;
    }
}

void TADODataSetMod::Prior()
{
    checkBrowseMode();
    if (m_cur > 0) {
        moveTo(m_cur - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

void TADODataSetMod::MoveBy(int distance)
{
    checkBrowseMode();
    if (m_view.empty())
        return;
    // The target is clamped to the view, and the flags record an overshoot. For example, cursor 2
    // with distance -5 moves to 0 and sets bof.
    const int target = std::clamp(m_cur + distance, 0, int(m_view.size()) - 1);
    m_bof = distance < 0 && m_cur + distance < 0;
    m_eof = distance > 0 && m_cur + distance >= int(m_view.size());
    moveTo(target);
}

void TADODataSetMod::setRecNo(int recNo)
{
    checkBrowseMode();
    if (recNo >= 1 && recNo <= int(m_view.size())) {
        moveTo(recNo - 1);
        m_bof = m_eof = false;
    }
}

bool TADODataSetMod::Locate(const QString &fields, const QVariantList &values, LocateOptions options)
{
    checkBrowseMode();
    QList<TField *> list;
    for (const QString &name : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list << FieldByName(name.trimmed());
    if (list.size() != values.size())
        throw EDatabaseError(QStringLiteral("Locate: Anzahl der Felder und Werte passt nicht zusammen."));
    for (int row = 0; row < int(m_view.size()); ++row) {
        const Record &r = m_rows[size_t(m_view[size_t(row)])];
        bool all = true;
        for (int k = 0; k < list.size() && all; ++k) {
            const QVariant &have = r.values[size_t(list[k]->Index())];
            const QVariant want = values[k];
            const bool wantNull = !want.isValid() || want.isNull();
            const bool haveNull = !have.isValid() || have.isNull();
            // A null only matches a null.
            if (wantNull || haveNull) {
                all = wantNull == haveNull;
            } else if (options.partialKey && want.typeId() == QMetaType::QString) {
                all = list[k]->textOf(have).startsWith(want.toString(), options.caseInsensitive ? Qt::CaseInsensitive
                                                                                                : Qt::CaseSensitive);
            } else if (want.typeId() == QMetaType::QString && !list[k]->IsNumeric()) {
                all = QString::compare(list[k]->textOf(have), want.toString(),
                                       options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
            } else {
                // Numbers, dates and non-text searches use CompareValues, where 0 means equal.
                all = CompareValues(have, want, options.caseInsensitive) == 0;
            }
        }
        // The first match in view order becomes current. When nothing matches, the cursor stays
        // where it was.
        if (all) {
            moveTo(row);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

bool TADODataSetMod::Modified() const
{
    for (bool m : m_modified)
        if (m)
            return true;
    return false;
}

void TADODataSetMod::Edit()
{
    checkActive();
    if (isWriting(m_state))
        return;
    // Editing an empty dataset starts an insert instead.
    if (m_view.empty()) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    // The edit works on a copy. The stored row changes only when Post succeeds.
    m_buffer = currentRecord();
    m_modified.assign(m_fields.size(), false);
    setState(DataSetState::Edit);
    fire(AfterEdit);
}

void TADODataSetMod::beginInsertAt(int viewPos)
{
    checkBrowseMode();
    fire(BeforeInsert);
    fire(BeforeScroll);
    // The position before the insert is kept so that Cancel can return to it.
    m_insertPrevCur = m_cur;
    Record r;
    r.values.resize(m_fields.size());
    r.isNew = true;
    // The new record is appended at the end of m_rows, which Cancel relies on to remove it, but it
    // is placed at viewPos in the view.
    m_rows.push_back(r);
    if (m_disableCount == 0)
        emit aboutToInsertRow(viewPos);
    m_view.insert(m_view.begin() + viewPos, int(m_rows.size()) - 1);
    m_cur = viewPos;
    m_buffer = r;
    m_modified.assign(m_fields.size(), false);
    m_eof = m_bof = false;
    if (m_disableCount == 0) {
        emit rowInserted(viewPos);
        emit currentChanged(m_cur);
    }
    setState(DataSetState::Insert);
    // Values set in OnNewRecord are defaults: they do not count as changes of the user.
    fire(OnNewRecord);
    // Values set in OnNewRecord still reach the database when they are not null, because
    // writeInsert skips only unmodified nulls.
    m_modified.assign(m_fields.size(), false);
    calculate(m_buffer);
    fire(AfterInsert);
    fire(AfterScroll);
}

void TADODataSetMod::Insert()
{
    checkActive();
    // The new row goes at the current position, or at 0 when there is no current row.
    beginInsertAt(m_cur < 0 ? 0 : m_cur);
}

void TADODataSetMod::Append()
{
    checkActive();
    checkBrowseMode();
    beginInsertAt(int(m_view.size()));
}

void TADODataSetMod::EditOrAppend()
{
    if (isWriting(m_state))
        return;
    if (IsEmpty())
        Append();
    else
        Edit();
}

QVariant TADODataSetMod::fieldValue(int index) const
{
    if (index < 0)
        return QVariant();
    // The lookup order is: the record being calculated, then the edit buffer, then the current
    // row. With no current row the result is null.
    if (m_calcTarget)
        return m_calcTarget->values[size_t(index)];
    if (isWriting(m_state))
        return m_buffer.values[size_t(index)];
    if (m_cur < 0)
        return QVariant();
    return currentRecord().values[size_t(index)];
}

QVariant TADODataSetMod::valueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= int(m_view.size()) || fieldIndex < 0 || fieldIndex >= int(m_fields.size()))
        return QVariant();
    // The row is a view position. The row being edited shows the buffer, so a grid displays
    // unposted input.
    if (row == m_cur && isWriting(m_state))
        return m_buffer.values[size_t(fieldIndex)];
    return m_rows[size_t(m_view[size_t(row)])].values[size_t(fieldIndex)];
}

void TADODataSetMod::setFieldValue(TField *field, const QVariant &value)
{
    const auto index = size_t(field->Index());
    if (m_calcTarget) {
        // During a calculation only calculated fields may be set, and the change is neither
        // flagged as modified nor signalled.
        if (!field->Calculated())
            throw EDatabaseError(QStringLiteral("In der Berechnung dürfen nur berechnete Felder gesetzt werden."));
        m_calcTarget->values[index] = value;
        return;
    }
    if (!isWriting(m_state))
        throw EDatabaseError(QStringLiteral("Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus."));
    m_buffer.values[index] = value;
    m_modified[index] = true;
    // Every change recalculates the buffer, so calculated fields follow the input at once.
    calculate(m_buffer);
    if (m_disableCount == 0) {
        emit fieldChanged(field);
        emit rowChanged(m_cur);
    }
}

QString TADODataSetMod::keyCondition(const Record &record, SqlParams &params) const
{
    if (m_keys.empty())
        throw EDatabaseError(
            QStringLiteral("Die Datenmenge kann nicht gespeichert werden: keine Tabelle oder kein Schlüssel bekannt."));
    QStringList parts;
    for (size_t k = 0; k < m_keys.size(); ++k) {
        const QString name = m_fields[size_t(m_keys[k])]->FieldName();
        const QString p = QStringLiteral(":k%1").arg(k);
        // With a real key, "=" is used. Otherwise "IS" also matches NULLs, and the rowid subquery
        // with LIMIT 1 touches only one of several identical rows. For example, keys Name and Ort
        // give "rowid = (SELECT rowid FROM T WHERE Name IS :k0 AND Ort IS :k1 LIMIT 1)".
        parts << (m_keyIsPrimary ? name + QStringLiteral(" = ") + p : name + QStringLiteral(" IS ") + p);
        params.push_back({p, record.key[k]});
    }
    const QString where = parts.join(QStringLiteral(" AND "));
    if (m_keyIsPrimary)
        return where;
    return QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)").arg(m_table, where);
}

void TADODataSetMod::writeInsert()
{
    QStringList cols, marks;
    SqlParams params;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const TField *f = m_fields[i].get();
        const QVariant &v = m_buffer.values[i];
        // Unmodified null fields are left out, so the database supplies its defaults and counters
        // for them.
        if (!f->Writable() || (!m_modified[i] && (!v.isValid() || v.isNull())))
            continue;
        cols << f->FieldName();
        // Parameter names carry the field index, so they cannot collide with the :k names of key
        // conditions.
        marks << QStringLiteral(":v%1").arg(i);
        params.push_back({marks.back(), m_buffer.values[i]});
    }
    const QString sql = cols.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(m_table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    m_connection->Execute(sql, params);
    // The rowid of the new row is taken right after the insert, before any other statement on the
    // connection.
    const qint64 rowid = m_connection->lastInsertRowId();
    // Read the row back: defaults and the counter come from the database.
    QStringList all;
    std::vector<size_t> idx;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->Writable()) {
            all << m_fields[i]->FieldName();
            idx.push_back(i);
        }
    if (all.isEmpty())
        return;
    // All writable columns are read back, so the buffer gets the defaults and counter values the
    // database assigned.
    SqlStatement stmt(
        m_connection->handle(),
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = :r").arg(all.join(QStringLiteral(", ")), m_table));
    stmt.bind({{QStringLiteral(":r"), rowid}});
    if (stmt.step())
        for (size_t k = 0; k < idx.size(); ++k)
            m_buffer.values[idx[k]] = typedValue(m_fields[idx[k]]->DataType(), stmt.value(int(k)));
}

void TADODataSetMod::writeUpdate()
{
    QStringList sets;
    SqlParams params;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const TField *f = m_fields[i].get();
        if (!f->Writable() || !m_modified[i])
            continue;
        const QString p = QStringLiteral(":v%1").arg(i);
        sets << f->FieldName() + QStringLiteral(" = ") + p;
        params.push_back({p, m_buffer.values[i]});
    }
    // An edit that changed no writable field sends nothing and still counts as a successful post.
    if (sets.isEmpty())
        return;
    const QString where = keyCondition(m_buffer, params);
    const int changed = m_connection->Execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table, sets.join(QStringLiteral(", ")), where), params);
    // Zero changed rows means the key no longer matches. Post then throws while the state is still
    // Edit, so the input is kept.
    if (changed == 0)
        throw EDatabaseError(QStringLiteral("Der Datensatz wurde nicht gefunden; er wurde inzwischen geändert "
                                            "oder gelöscht."));
}

void TADODataSetMod::writeDelete(const Record &record)
{
    SqlParams params;
    const QString where = keyCondition(record, params);
    m_connection->Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, where), params);
}

void TADODataSetMod::Post()
{
    checkActive();
    if (!isWriting(m_state))
        return;
    m_postAborted = false;
    // Controls receive updateRecord to store pending input first. If m_postAborted is set during
    // that signal, the post stops quietly with EAbort.
    if (m_disableCount == 0)
        emit updateRecord();
    if (m_postAborted) {
        m_postAborted = false;
        throw EAbort();
    }
    // A control may have cancelled during the signal, which leaves nothing to post.
    if (!isWriting(m_state))
        return;
    fire(BeforePost);
    if (m_table.isEmpty())
        throw EDatabaseError(QStringLiteral("Diese Datenmenge kann nicht gespeichert werden."));
    for (const auto &f : m_fields)
        if (f->Required && !f->Calculated() && f->IsNull())
            throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben.")
                                     .arg(f->DisplayLabel.isEmpty() ? f->FieldName() : f->DisplayLabel));
    if (m_state == DataSetState::Insert)
        writeInsert();
    else
        writeUpdate();
    // The write has succeeded at this point. A throw above leaves the dataset in Edit or Insert
    // with the buffer unchanged.
    Record &target = currentRecord();
    target.values = m_buffer.values;
    target.isNew = false;
    // The stored row gets the buffer, including read-back values, and a new key snapshot for later
    // updates and deletes.
    rememberKey(target);
    calculate(target);
    m_modified.assign(m_fields.size(), false);
    setState(DataSetState::Browse);
    if (m_disableCount == 0)
        emit rowChanged(m_cur);
    fire(AfterPost);
}

void TADODataSetMod::Cancel()
{
    if (!isWriting(m_state))
        return;
    fire(BeforeCancel);
    const bool wasInsert = m_state == DataSetState::Insert;
    m_modified.assign(m_fields.size(), false);
    if (wasInsert) {
        const int row = m_cur;
        if (m_disableCount == 0)
            emit aboutToRemoveRow(row);
        // The inserted record is the last in m_rows, which pop_back removes. The cursor returns to
        // the position it had before the insert, clamped to the view. For example, a saved -1 on a
        // non-empty view becomes 0.
        m_view.erase(m_view.begin() + row);
        m_rows.pop_back();
        m_cur = m_view.empty() ? -1 : std::clamp(m_insertPrevCur, 0, int(m_view.size()) - 1);
        m_state = DataSetState::Browse;
        if (m_disableCount == 0) {
            emit rowRemoved(row);
            emit stateChanged(m_state);
            emit currentChanged(m_cur);
        }
    } else {
        // Cancelling an edit just drops the buffer, since the stored row never changed.
        setState(DataSetState::Browse);
        if (m_disableCount == 0)
            emit rowChanged(m_cur);
    }
    m_eof = m_bof = m_view.empty();
    fire(AfterCancel);
    if (wasInsert && !m_view.empty())
        fire(AfterScroll);
}

void TADODataSetMod::Delete()
{
    checkActive();
    // Deleting an unposted new row only cancels it and does not touch the database.
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_view.empty())
        throw EDatabaseError(QStringLiteral("Es ist kein Datensatz zum Löschen vorhanden."));
    if (m_state == DataSetState::Edit)
        Cancel();
    fire(BeforeDelete);
    fire(BeforeScroll);
    // The database delete runs first. If it throws, the row stays in the view and the cursor does
    // not move.
    writeDelete(currentRecord());
    const int row = m_cur;
    if (m_disableCount == 0)
        emit aboutToRemoveRow(row);
    currentRecord().deleted = true;
    m_view.erase(m_view.begin() + row);
    // The cursor keeps its position, or moves to the new last row. For example, deleting position
    // 2 of 3 rows leaves the cursor on 1.
    m_cur = m_view.empty() ? -1 : std::min(row, int(m_view.size()) - 1);
    m_eof = m_bof = m_view.empty();
    if (m_disableCount == 0) {
        emit rowRemoved(row);
        emit currentChanged(m_cur);
    }
    fire(AfterDelete);
    fire(AfterScroll);
}

void TADODataSetMod::indexFieldNames()
{
    m_fieldByName.clear();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QString key = m_fields[i]->FieldName().toLower();
        // The first field of a name wins, the same one the linear scan in FindField would find.
        if (!m_fieldByName.contains(key))
            m_fieldByName.insert(key, int(i));
    }
}

TField *TADODataSetMod::FindField(const QString &name) const
{
    const QString n = name.trimmed();
    // Grids and controls ask for fields by name on every cell; wide tables have hundreds of columns.
    const auto hit = m_fieldByName.constFind(n.toLower());
    // The fast hit is checked against the current field list and falls back to a scan, so a stale
    // index cannot return the wrong field.
    if (hit != m_fieldByName.constEnd() && size_t(*hit) < m_fields.size() &&
        m_fields[size_t(*hit)]->FieldName().compare(n, Qt::CaseInsensitive) == 0)
        return m_fields[size_t(*hit)].get();
    for (const auto &f : m_fields)
        if (f->FieldName().compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField *TADODataSetMod::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Das Feld \"%1\" wurde nicht gefunden.").arg(name.trimmed()));
    return f;
}

QStringList TADODataSetMod::FieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->FieldName();
    return names;
}

TField *TADODataSetMod::AddCalculatedField(const QString &name, FieldType type, int size)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Berechnete Felder müssen vor dem Öffnen angelegt werden."));
    // The definition is kept for every later Open. The field is added now so it can be found and
    // wired before opening.
    m_calcDefs.push_back({name, {type, size}});
    auto f = std::make_unique<TField>(this, name, type, FieldKind::Calculated, size);
    TField *raw = f.get();
    m_fields.push_back(std::move(f));
    indexFieldNames();
    return raw;
}

void TADODataSetMod::applyView()
{
    if (m_disableCount == 0)
        emit aboutToReset();
    rebuildView();
    // After a filter change, the cursor goes to the first visible row.
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notifyReset();
    if (!m_view.empty())
        fire(AfterScroll);
}

void TADODataSetMod::setFilter(const QString &expression)
{
    // A pending edit is posted before the view changes. The text is stored even while inactive or
    // unfiltered, and takes effect once Filtered is on.
    if (Active() && m_filtered)
        checkBrowseMode();
    m_filterText = expression;
    if (Active() && m_filtered)
        applyView();
}

void TADODataSetMod::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    if (Active())
        checkBrowseMode();
    m_filtered = on;
    if (Active())
        applyView();
}

void TADODataSetMod::DisableControls()
{
    // Calls nest. Only the first Disable emits aboutToReset, and only the matching last Enable
    // sends reset, state and cursor. Extra Enable calls are ignored.
    if (m_disableCount++ == 0)
        emit aboutToReset();
}

void TADODataSetMod::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        emit dataReset();
        emit stateChanged(m_state);
        emit currentChanged(m_cur);
    }
}

double TADODataSetMod::MaxOf(const QString &table, const QString &column, const QString &condition)
{
    return m_connection ? m_connection->MaxOf(table, column, condition) : 0.0;
}

// --- table dataset ---

void TADOModDataSet::setTabellenName(const QString &name)
{
    m_tabellenName = name;
    rebuildQuery();
}

void TADOModDataSet::setLadezahl(int rows)
{
    m_ladezahl = rows;
    rebuildQuery();
}

void TADOModDataSet::setCommandType(CommandType type)
{
    m_commandType = type;
    rebuildQuery();
}

void TADOModDataSet::rebuildQuery()
{
    const bool wasActive = Active();
    if (wasActive)
        Close();
    // For example, table "Schlag" with Ladezahl 100 and a non-table command type gives "select *
    // from Schlag limit 100;". The update table set next spares resolveTable its parsing.
    if (m_commandType == CommandType::Table || m_ladezahl <= 0)
        setCommandText(QStringLiteral("select * from ") + m_tabellenName + QStringLiteral(";"));
    else
        setCommandText(QStringLiteral("select * from ") + m_tabellenName + QStringLiteral(" limit ") +
                       QString::number(m_ladezahl) + QStringLiteral(";"));
    setUpdateTable(m_tabellenName);
    if (wasActive)
        Open();
}

// --- command ---

void TADOCommandMod::setCommandText(const QString &sql)
{
    m_commandText = sql;
    // A new text forgets all values set before.
    m_params.clear();
}

void TADOCommandMod::SetParam(const QString &name, ParamType type, const QVariant &value)
{
    const QString n = name.trimmed();
    // The check is a substring test without case, so "Jahr" is also accepted when only ":JahrBis"
    // occurs.
    if (!m_commandText.contains(QLatin1Char(':') + n, Qt::CaseInsensitive))
        throw EDatabaseError(QStringLiteral("Der Parameter \"%1\" wurde nicht gefunden.").arg(n));
    for (SqlParam &p : m_params)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0) {
            p.value = ConvertParam(type, value);
            return;
        }
    m_params.push_back({n, ConvertParam(type, value)});
}

int TADOCommandMod::Execute()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
    // This returns the connection's count, which writeUpdate treats as the number of changed rows.
    return m_connection->Execute(m_commandText, m_params);
}

// --- helpers ---

void PostIfEditing(TADODataSetMod &ds)
{
    if (isWriting(ds.State()))
        ds.Post();
}

void CancelIfEditing(TADODataSetMod &ds)
{
    if (isWriting(ds.State()))
        ds.Cancel();
}

void EditIfBrowsing(TADODataSetMod &ds)
{
    if (ds.State() == DataSetState::Browse)
        ds.Edit();
}

void EnsureEditing(TADODataSetMod &ds)
{
    // A pending insert is posted first, then the posted row is opened for editing.
    if (ds.State() == DataSetState::Insert)
        ds.Post();
    if (ds.State() != DataSetState::Edit)
        ds.Edit();
}

void EditOrInsert(TADODataSetMod &ds)
{
    if (isWriting(ds.State()))
        return;
    // Failures are swallowed, so the caller must check State() to know whether editing started.
    try {
        if (ds.IsEmpty())
            ds.Insert();
        else
            ds.Edit();
    } catch (...) {
    }
}

void PostQuiet(TADODataSetMod &ds)
{
    if (!ds.Active() || !isWriting(ds.State()))
        return;
    try {
        ds.Post();
    } catch (...) {
    }
}

// Only VarChar columns of the schema table that the dataset has and that are not null are checked,
// against their declared length. The first problem found is returned, and an unknown table or no
// problem gives an empty text.
QString TADODataSetMod::TextValuesProblem(const QString &table) const
{
    const TableDef *def = Schema::FindTable(table);
    if (!def)
        return QString();
    for (const ColumnDef &c : def->columns) {
        if (c.type != ColType::VarChar)
            continue;
        const TField *field = FindField(c.name);
        if (!field || field->IsNull())
            continue;
        const QString problem = NameTextProblem(c.name, field->AsString(), c.length);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}
