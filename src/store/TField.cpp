/*
 * Maps declared column types to field types and converts values going into and out of a dataset's
 * fields. A TField holds no value itself: it reads its dataset's value at its index and writes
 * through the dataset, passing each written value through convert so that the stored variant fits
 * the field type. The As... readers and textOf/displayTextOf turn the stored value back into
 * numbers, dates, booleans or German-style text. setAsString reads numbers in German form (decimal
 * comma).
 */
#include "store/TField.h"

#include "store/DatabaseError.h"
#include "store/SqlValue.h"
#include "store/TADODataSetMod.h"
#include "store/TextHelpers.h"

#include <QLocale>
#include <cmath>

// The order of the checks matters: "SMALLINT" contains "INT" and would become Integer if the
// contains test came first. An unrecognised type gives Unknown, and *size stays 0 unless a CHAR
// type has a length.
FieldType FieldTypeOfDeclared(const QString &declared, int *size)
{
    const QString t = declared.trimmed().toUpper();
    if (size)
        *size = 0;
    if (t.isEmpty())
        return FieldType::Unknown;
    if (t.startsWith(QLatin1String("COUNTER")) || t.startsWith(QLatin1String("AUTOINC")))
        return FieldType::AutoInc;
    if (t.startsWith(QLatin1String("SMALLINT")))
        return FieldType::SmallInt;
    if (t.startsWith(QLatin1String("BIT")) || t.startsWith(QLatin1String("BOOL")))
        return FieldType::Boolean;
    if (t.startsWith(QLatin1String("DATE")) || t.startsWith(QLatin1String("TIME")))
        return FieldType::DateTime;
    if (t.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (t.startsWith(QLatin1String("FLOAT")) || t.startsWith(QLatin1String("REAL")) ||
        t.startsWith(QLatin1String("DOUBLE")) || t.startsWith(QLatin1String("NUMERIC")) ||
        t.startsWith(QLatin1String("DECIMAL")))
        return FieldType::Float;
    if (t.startsWith(QLatin1String("VARCHAR")) || t.startsWith(QLatin1String("CHAR"))) {
        const qsizetype open = t.indexOf(QLatin1Char('('));
        // "VARCHAR(40)" gives String with size 40; "CHAR" without parentheses keeps size 0.
        if (size && open > 0)
            *size = t.mid(open + 1, t.indexOf(QLatin1Char(')')) - open - 1).toInt();
        return FieldType::String;
    }
    if (t.startsWith(QLatin1String("TEXT")) || t.startsWith(QLatin1String("MEMO")) || t.contains(QLatin1String("CLOB")))
        return FieldType::Memo;
    return FieldType::Unknown;
}

TField::TField(TADODataSetMod *dataSet, const QString &name, FieldType type, FieldKind kind, int size)
    : DisplayLabel(name), m_dataSet(dataSet), m_name(name), m_type(type), m_kind(kind), m_size(size)
{
}

bool TField::IsNumeric() const
{
    return m_type == FieldType::AutoInc || m_type == FieldType::Integer || m_type == FieldType::SmallInt ||
           m_type == FieldType::Float;
}

QVariant TField::Value() const
{
    return m_dataSet->fieldValue(m_index);
}

void TField::setValue(const QVariant &value)
{
    m_dataSet->setFieldValue(this, convert(value));
}

bool TField::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

void TField::Clear()
{
    m_dataSet->setFieldValue(this, QVariant());
}

// Blank text becomes null for numeric, boolean and date fields, so clearing an edit box empties
// the field. A value that cannot be read throws EDatabaseError naming the value and the field. The
// lambda is typed as returning QVariant so that it can stand in ternaries and return statements.
QVariant TField::convert(const QVariant &value, bool germanText) const
{
    const auto parseNumber = germanText ? ParseGermanNumber : ParseDotNumber;
    if (!value.isValid() || value.isNull())
        return QVariant();
    auto invalid = [&]() -> QVariant {
        throw EDatabaseError(
            QStringLiteral("\"%1\" ist kein gültiger Wert für das Feld \"%2\".").arg(value.toString(), m_name));
    };
    const bool isText = value.typeId() == QMetaType::QString;
    switch (m_type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt: {
        double d = 0;
        if (isText) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            // Text must name a whole number: "3,5" parses to 3.5 and is refused rather than
            // rounded, whereas a non-text number such as 3.5 is rounded by nearbyint.
            if (!parseNumber(value.toString(), &d) || d != std::floor(d))
                return invalid();
        } else if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
            return invalid();
        } else {
            d = std::nearbyint(value.toDouble());
        }
        if (m_type == FieldType::SmallInt && (d < -32768 || d > 32767))
            return invalid();
        // A whole number beyond the 32-bit range is kept as qint64 rather than being cut down to
        // int.
        if (d < INT32_MIN || d > INT32_MAX)
            return QVariant(qint64(d));
        return QVariant(int(d));
    }
    case FieldType::Float: {
        if (isText) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            double d = 0;
            if (!parseNumber(value.toString(), &d))
                return invalid();
            return QVariant(d);
        }
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? QVariant(d) : invalid();
    }
    case FieldType::Boolean: {
        if (isText) {
            const QString t = value.toString().trimmed().toLower();
            // "-1" counts as true, as well as "1", "true", "wahr" and "ja".
            if (t == QLatin1String("true") || t == QLatin1String("wahr") || t == QLatin1String("ja") ||
                t == QLatin1String("1") || t == QLatin1String("-1"))
                return QVariant(true);
            if (t == QLatin1String("false") || t == QLatin1String("falsch") || t == QLatin1String("nein") ||
                t == QLatin1String("0"))
                return QVariant(false);
            if (t.isEmpty())
                return QVariant();
            return invalid();
        }
        // A non-text value is true when it is a nonzero number or converts to true.
        return QVariant(value.toDouble() != 0 || value.toBool());
    }
    case FieldType::DateTime: {
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
        if (isText) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            // The SQL date form is tried first; then each German format in turn, until one gives a
            // valid date.
            QDateTime dt = ParseSqlDate(t);
            for (const char *format : {"dd.MM.yyyy HH:mm:ss", "d.M.yyyy H:mm:ss", "dd.MM.yyyy", "d.M.yyyy", "d.M.yy"}) {
                if (dt.isValid())
                    break;
                dt = QDateTime::fromString(t, QString::fromLatin1(format));
                // Qt reads a two-digit "yy" year as 19xx; years before 1950 move up a century, so
                // "3.4.25" gives 3 April 2025 and "3.4.75" gives 1975.
                if (dt.isValid() && QString::fromLatin1(format).endsWith(QLatin1String("yy")) &&
                    !QString::fromLatin1(format).endsWith(QLatin1String("yyyy")) && dt.date().year() < 1950)
                    dt = dt.addYears(100);
            }
            return dt.isValid() ? QVariant(dt) : invalid();
        }
        return invalid();
    }
    case FieldType::String:
    case FieldType::Memo:
        // Doubles go through textOf so that they get the decimal comma and no exponent.
        if (value.typeId() == QMetaType::Double)
            return QVariant(textOf(value));
        return QVariant(value.toString());
    case FieldType::Unknown:
        return value;
    }
    return value;
}

QString TField::textOf(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double: {
        // Shortest exact text with the German decimal comma.
        QString s = QString::number(v.toDouble(), 'g', 15);
        if (s.contains(QLatin1Char('e')))
            s = QString::number(v.toDouble(), 'f', 6);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date at midnight shows only the date.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    default:
        // A Boolean field can hold a number (0 or 1, for instance), and that number is shown as
        // "True" or "False".
        if (m_type == FieldType::Boolean)
            return v.toDouble() != 0 ? QStringLiteral("True") : QStringLiteral("False");
        return v.toString();
    }
}

QString FormatDisplayNumber(const QString &format, double value)
{
    // Each '0' or '#' after the first '.' adds a decimal. Group separators appear only when a ','
    // stands before the point: "#,##0.00" with 1234.5 gives "1.234,50", and "0.0" with -0.04 gives
    // "-0,0", which the last line turns into "0,0".
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    int decimals = 0;
    for (qsizetype i = point + 1; point >= 0 && i < format.size(); ++i)
        if (format.at(i) == QLatin1Char('0') || format.at(i) == QLatin1Char('#'))
            ++decimals;
    QLocale german(QLocale::German, QLocale::Germany);
    if (!format.left(point < 0 ? format.size() : point).contains(QLatin1Char(',')))
        german.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString text = german.toString(value, 'f', decimals);
    // "-0,0" reads as a negative amount; a value that rounds to zero shows without sign.
    return text.startsWith(QLatin1Char('-')) && german.toDouble(text) == 0 ? text.mid(1) : text;
}

QString TField::displayTextOf(const QVariant &v) const
{
    if (DisplayFormat.isEmpty() || !IsNumeric() || !v.isValid() || v.isNull())
        return textOf(v);
    bool ok = false;
    // A text value leaves ok false, so it is shown unformatted through textOf.
    const double d = v.typeId() == QMetaType::QString ? 0 : v.toDouble(&ok);
    return ok ? FormatDisplayNumber(DisplayFormat, d) : textOf(v);
}

int TField::AsInteger() const
{
    // The 64-bit value is narrowed to int, so values beyond the int range do not survive.
    return int(AsLargeInt());
}

namespace {
// A field value as a number: 0 when it is empty, a text read with "." as its decimal point; a text
// that is no number is refused with `refusal` ("\"%1\" ist keine gültige Zahl.").
double numberOf(const QVariant &v, const QString &refusal)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!ParseDotNumber(v.toString(), &d))
            throw EDatabaseError(refusal.arg(v.toString()));
        return d;
    }
    return v.toDouble();
}
} // namespace

qint64 TField::AsLargeInt() const
{
    // Under the default rounding mode, halves round to even: 2.5 gives 2 and 3.5 gives 4. An empty
    // value gives 0, and text that is not a dot number throws.
    return qint64(std::nearbyint(numberOf(Value(), QStringLiteral("\"%1\" ist keine gültige Ganzzahl."))));
}

double TField::AsFloat() const
{
    return numberOf(Value(), QStringLiteral("\"%1\" ist keine gültige Zahl."));
}

QString TField::AsString() const
{
    return textOf(Value());
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Other values are read through convert, which throws when they are not a readable date.
    return convert(v).toDateTime();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return false;
    // Text such as "ja" or "0" is read through convert; any other non-blank text throws.
    if (v.typeId() == QMetaType::QString)
        return convert(v).toBool();
    return v.toDouble() != 0 || v.toBool();
}

void TField::setAsString(const QString &v)
{
    // The second argument makes convert read numbers with the German decimal comma, as a user
    // types them.
    m_dataSet->setFieldValue(this, convert(QVariant(v), true));
}
