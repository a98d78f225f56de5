// One column of a dataset with typed access to the current row's value.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class TADODataSetMod;

enum class FieldType { Unknown, AutoInc, Integer, SmallInt, Float, String, Memo, DateTime, Boolean };
enum class FieldKind { Data, Calculated };

class TField
{
public:
    TField(TADODataSetMod *dataSet, const QString &name, FieldType type, FieldKind kind, int size);

    QString FieldName() const { return m_name; }
    FieldType DataType() const { return m_type; }
    FieldKind Kind() const { return m_kind; }
    bool Calculated() const { return m_kind == FieldKind::Calculated; }
    int Size() const { return m_size; }
    int Index() const { return m_index; }
    TADODataSetMod *DataSet() const { return m_dataSet; }
    // true when posting writes this field into the dataset's table.
    bool Writable() const { return m_writable; }
    bool IsNumeric() const;

    // Presentation, used by grids and reports.
    QString DisplayLabel;
    int DisplayWidth = 0;
    bool Visible = true;
    bool ReadOnly = false;
    bool Required = false;
    // Number display format as the grids and reports show it: "0", "0.0", "0.00", "#,##0.00".
    QString DisplayFormat;
    // Entry mask of date fields ("!90/90/00;1;_": day, month, two-digit year).
    QString EditMask;

    QVariant Value() const;
    // Raw value; a text given here is a value from a file, statement or import and is read
    // dot-decimal ("0.103" is 0.103).
    void setValue(const QVariant &value);
    bool IsNull() const;
    void Clear();

    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    QString AsString() const;
    QDateTime AsDateTime() const;
    bool AsBoolean() const;
    void setAsInteger(qint64 v) { setValue(QVariant(v)); }
    void setAsFloat(double v) { setValue(QVariant(v)); }
    // Text as a user types it: numbers in German form ("1.234,5"), dates as "dd.MM.yyyy".
    void setAsString(const QString &v);
    void setAsDateTime(const QDateTime &v) { setValue(QVariant(v)); }
    void setAsBoolean(bool v) { setValue(QVariant(v)); }

    // Converts a value to the field's type; throws EDatabaseError when it cannot be converted.
    // Number texts are read in German form when germanText is set, dot-decimal otherwise.
    QVariant convert(const QVariant &value, bool germanText = false) const;
    // Text of a stored value in German formats (empty for NULL).
    QString textOf(const QVariant &value) const;
    // The text a grid shows for a stored value: textOf, numbers in DisplayFormat when one is set.
    QString displayTextOf(const QVariant &value) const;
    QString DisplayText() const { return displayTextOf(Value()); }

private:
    friend class TADODataSetMod;
    TADODataSetMod *m_dataSet;
    QString m_name;
    FieldType m_type;
    FieldKind m_kind;
    int m_size;
    int m_index = -1;
    bool m_writable = false;
};

// A number in a display format ("0.0" → one decimal, "#,##0" → thousands grouped), German separators.
QString FormatDisplayNumber(const QString &format, double value);

// Field type of a declared column type ("SMALLINT", "VARCHAR(80)", ...); size receives a length.
FieldType FieldTypeOfDeclared(const QString &declared, int *size = nullptr);
