/*
 * Binds one control to one named field of a dataset. setDataSet replaces any earlier connections
 * and forwards reset, row moves, state changes and changes to the current row to onRecordChanged.
 * It forwards the dataset's updateRecord to onUpdateRecord, so a control shows and writes its
 * field through these two callbacks. field() resolves the name on every call, so the other members
 * give null, false or an empty state while the dataset is inactive or no name is set. edit and
 * setValue put the dataset into editing and show database errors in a dialog instead of passing
 * them on.
 */
#include "controls/FieldDataLink.h"

#include "store/DatabaseError.h"
#include "store/Dialogs.h"

FieldClass FieldClassOf(const TField *field)
{
    if (!field)
        return FieldClass::Other;
    switch (field->DataType()) {
    case FieldType::String:
    case FieldType::Memo:
        return FieldClass::Text;
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
        return FieldClass::Whole;
    case FieldType::Float:
        return FieldClass::Real;
    case FieldType::DateTime:
        return FieldClass::DateTime;
    default:
        return FieldClass::Other;
    }
}

FieldDataLink::FieldDataLink(QObject *parent) : QObject(parent)
{
}

void FieldDataLink::setDataSet(TADODataSetMod *dataSet)
{
    // Disconnecting the stored connections keeps a previously bound dataset from calling the
    // callbacks after a rebind.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    auto refresh = [this] {
        if (onRecordChanged)
            onRecordChanged();
    };
    m_connections << connect(dataSet, &TADODataSetMod::dataReset, this, refresh);
    m_connections << connect(dataSet, &TADODataSetMod::currentChanged, this, refresh);
    m_connections << connect(dataSet, &TADODataSetMod::stateChanged, this, refresh);
    m_connections << connect(dataSet, &TADODataSetMod::rowChanged, this, [this, refresh](int row) {
        // Changes to rows other than the current one are ignored.
        if (m_dataSet && row == m_dataSet->currentRow())
            refresh();
    });
    m_connections << connect(dataSet, &TADODataSetMod::updateRecord, this, [this] {
        if (onUpdateRecord)
            onUpdateRecord();
    });
}

void FieldDataLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    // The control refreshes at once so it shows the newly named field.
    if (onRecordChanged)
        onRecordChanged();
}

TField *FieldDataLink::field() const
{
    if (!m_dataSet || !m_dataSet->Active() || m_fieldName.isEmpty())
        return nullptr;
    return m_dataSet->FindField(m_fieldName);
}

bool FieldDataLink::canModify() const
{
    const TField *f = field();
    return f && !f->ReadOnly && f->Writable();
}

bool FieldDataLink::editing() const
{
    return m_dataSet && (m_dataSet->State() == DataSetState::Edit || m_dataSet->State() == DataSetState::Insert);
}

bool FieldDataLink::edit()
{
    if (!field())
        return false;
    // In Edit or Insert state, Edit is not called again.
    if (editing())
        return true;
    try {
        m_dataSet->Edit();
        return true;
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    } catch (const EAbort &) {
    }
    // Reached after either error; an EAbort is swallowed silently.
    return false;
}

FieldState FieldDataLink::state() const
{
    FieldState s;
    const TField *f = field();
    if (!f)
        return s;
    s.kind = FieldClassOf(f);
    s.isNull = f->IsNull();
    // For null fields, number and text keep their FieldState defaults. The number is filled only
    // for whole and real fields; the text is filled for every non-null field.
    if (!s.isNull) {
        if (s.kind == FieldClass::Whole || s.kind == FieldClass::Real)
            s.number = f->AsFloat();
        s.text = f->AsString();
    }
    return s;
}

QVariant FieldDataLink::value() const
{
    const TField *f = field();
    return f ? f->Value() : QVariant();
}

bool FieldDataLink::setValue(const QVariant &value)
{
    TField *f = field();
    if (!f)
        return false;
    try {
        if (!editing())
            m_dataSet->Edit();
        // The field is written only when the value or its nullness differs; for example, an
        // invalid QVariant sent to a null field changes nothing. The dataset is still put into
        // editing.
        if (f->Value() != value || f->IsNull() != (!value.isValid() || value.isNull())) {
            // Text reaching a field through a control is what the user typed: German number form.
            if (value.typeId() == QMetaType::QString)
                f->setAsString(value.toString());
            else
                f->setValue(value);
        }
        return true;
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    } catch (const EAbort &) {
    }
    return false;
}
