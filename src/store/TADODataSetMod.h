// Query dataset: rows in memory with a current row, edit states and write-back to its table.
#pragma once

#include "store/SqlStatement.h"
#include "store/TField.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TADOModConnection;
class FilterExpression;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class ParamType { Integer, SmallInt, Float, String, DateTime, Boolean };

struct LocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false;
};

class TADODataSetMod : public QObject
{
    Q_OBJECT

public:
    using Event = std::function<void(TADODataSetMod &)>;

    explicit TADODataSetMod(TADOModConnection *connection = nullptr, QObject *parent = nullptr);
    ~TADODataSetMod() override;

    TADOModConnection *Connection() const { return m_connection; }
    void setConnection(TADOModConnection *connection) { m_connection = connection; }

    // The query. Parameters (":Name") found in it can be set with SetParam.
    QString CommandText() const { return m_commandText; }
    void setCommandText(const QString &sql);
    // The query without its ordering: the part before the first " order by ".
    QString CommandTextBasis() const { return m_commandTextBasis; }
    void setCommandTextBasis(const QString &sql);
    TField *SortField() const;
    // Re-sorts by reopening CommandTextBasis + " order by " + the field (data fields only).
    void setSortField(TField *field);

    // The table that Post and Delete write to; found from the query when not set.
    QString UpdateTable() const { return m_updateTable; }
    void setUpdateTable(const QString &table) { m_updateTable = table; }
    // Key columns that identify a row for writing ("A;B"); the table's primary key when empty.
    void setKeyFields(const QString &fields);

    void SetParam(const QString &name, ParamType type, const QVariant &value);
    QVariant ParamValue(const QString &name) const;
    QStringList ParamNames() const;

    void Open();
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool on) { on ? Open() : Close(); }
    // Posts a pending change (cancels it when that fails), closes, sets query and basis, opens.
    void OpenSQL(const QString &sql);
    // Reopens the query and returns to the row with the same key, if it is still there.
    void Requery();

    // Navigation
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_view.empty(); }
    int RecordCount() const { return int(m_view.size()); }
    int RecNo() const { return m_cur + 1; }
    void setRecNo(int recNo);
    // Moves to the first row whose fields ("A;B") equal the values.
    bool Locate(const QString &fields, const QVariantList &values, LocateOptions options = {});

    // Editing
    DataSetState State() const { return m_state; }
    bool Modified() const;
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Appends when empty, else edits the current row (when not already editing or inserting).
    void EditOrAppend();

    // Fields
    int FieldCount() const { return int(m_fields.size()); }
    TField *Fields(int index) const { return m_fields.at(size_t(index)).get(); }
    TField *FindField(const QString &name) const;
    TField *FieldByName(const QString &name) const; // throws EDatabaseError when missing
    QStringList FieldNames() const;
    // A calculated field filled by OnCalcFields; must be added before Open.
    TField *AddCalculatedField(const QString &name, FieldType type, int size = 0);

    // Filter
    QString Filter() const { return m_filterText; }
    void setFilter(const QString &expression);
    bool Filtered() const { return m_filtered; }
    void setFiltered(bool on);

    // Batch moves without notifying observers.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    // Called by a control during updateRecord when it refused its pending text (and has told the
    // user why): the post stops with EAbort and the row stays in its state.
    void AbortPost() { m_postAborted = true; }

    double MaxOf(const QString &table, const QString &column, const QString &condition);
    // The first text of the current row that the table's text columns cannot take as it is (control
    // characters, too long; see NameTextProblem); empty when every text fits.
    QString TextValuesProblem(const QString &table) const;

    // Values for observers (grid model): row is 0-based among the visible rows.
    QVariant valueAt(int row, int fieldIndex) const;
    int currentRow() const { return m_cur; }

    // Events
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforePost, AfterPost, BeforeInsert, AfterInsert, OnNewRecord;
    Event BeforeEdit, AfterEdit, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    Event BeforeScroll, AfterScroll, OnCalcFields;

signals:
    void aboutToReset();
    void dataReset();
    // Before a row is posted: data-aware controls write their pending text into the fields.
    void updateRecord();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged(DataSetState state);
    void fieldChanged(TField *field);

protected:
    // Builds the query text before opening (the table dataset overrides it).
    virtual QString queryText() const { return m_commandText; }

private:
    friend class TField;
    struct Record
    {
        std::vector<QVariant> values;
        std::vector<QVariant> key; // key values as last read from or written to the table
        bool isNew = false;
        bool deleted = false;
    };
    struct Param
    {
        QString name;
        ParamType type = ParamType::String;
        QVariant value;
    };

    QVariant fieldValue(int index) const;
    void setFieldValue(TField *field, const QVariant &value);
    void checkActive() const;
    void checkBrowseMode();
    void moveTo(int row);
    void rebuildView();
    void applyView();
    void calculate(Record &record);
    void resolveTable();
    std::vector<int> keyFieldIndexes() const;
    void writeInsert();
    void writeUpdate();
    void writeDelete(const Record &record);
    QString keyCondition(const Record &record, SqlParams &params) const;
    void rememberKey(Record &record) const;
    void beginInsertAt(int viewPos);
    void fire(const Event &event);
    void indexFieldNames();
    void notifyReset();
    void setState(DataSetState state);
    void collectParams(const QString &sql);
    SqlParams boundParams() const;
    Record &currentRecord();
    const Record &currentRecord() const;

    TADOModConnection *m_connection;
    QString m_commandText;
    QString m_commandTextBasis;
    QString m_sortFieldName;
    QString m_updateTable;
    QStringList m_explicitKeys;
    std::map<QString, Param> m_params; // by lower-case name

    std::vector<std::unique_ptr<TField>> m_fields;
    QHash<QString, int> m_fieldByName; // lower-case name → position in m_fields
    std::vector<std::pair<QString, std::pair<FieldType, int>>> m_calcDefs;
    int m_dataFieldCount = 0;
    QString m_table; // resolved update table
    QMetaObject::Connection m_changeLink;
    TADOModConnection *m_changeSource = nullptr;
    void tableChanged(const QString &table);
    std::vector<int> m_keys; // resolved key field indexes
    bool m_keyIsPrimary = false;

    std::vector<Record> m_rows;
    std::vector<int> m_view;
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;

    DataSetState m_state = DataSetState::Inactive;
    Record m_buffer;
    std::vector<bool> m_modified;
    int m_insertPrevCur = -1;
    Record *m_calcTarget = nullptr;

    QString m_filterText;
    bool m_filtered = false;
    bool m_postAborted = false;
    std::unique_ptr<FilterExpression> m_filter;

    int m_disableCount = 0;
};

// Table dataset: a table name and an optional number of rows to load.
class TADOModDataSet : public TADODataSetMod
{
    Q_OBJECT
public:
    enum class CommandType { Text, Table };
    using TADODataSetMod::TADODataSetMod;

    QString TabellenName() const { return m_tabellenName; }
    void setTabellenName(const QString &name);
    int Ladezahl() const { return m_ladezahl; }
    void setLadezahl(int rows);
    CommandType commandType() const { return m_commandType; }
    void setCommandType(CommandType type);

private:
    void rebuildQuery();
    QString m_tabellenName;
    int m_ladezahl = 0;
    CommandType m_commandType = CommandType::Text;
};

// A command with parameters for statements that return no rows.
class TADOCommandMod
{
public:
    explicit TADOCommandMod(TADOModConnection *connection = nullptr) : m_connection(connection) {}
    void setConnection(TADOModConnection *connection) { m_connection = connection; }
    QString CommandText() const { return m_commandText; }
    void setCommandText(const QString &sql);
    void SetParam(const QString &name, ParamType type, const QVariant &value);
    // Runs the statement; throws EDatabaseError. Answers the number of rows changed.
    int Execute();

private:
    TADOModConnection *m_connection;
    QString m_commandText;
    SqlParams m_params;
};

// Helpers usable on any dataset.
void PostIfEditing(TADODataSetMod &ds);
void CancelIfEditing(TADODataSetMod &ds);
void EnsureEditing(TADODataSetMod &ds);
// Puts a browsing dataset into editing; a row being inserted or edited stays as it is.
void EditIfBrowsing(TADODataSetMod &ds);
void EditOrInsert(TADODataSetMod &ds);
void PostQuiet(TADODataSetMod &ds);

// Converts a parameter value to its declared type.
QVariant ConvertParam(ParamType type, const QVariant &value);
