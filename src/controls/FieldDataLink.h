// Connection of a data-aware control to one field of a dataset.
#pragma once

#include "controls/ControlLogic.h"
#include "store/TADODataSetMod.h"

#include <QObject>
#include <QPointer>
#include <functional>

class FieldDataLink : public QObject
{
    Q_OBJECT
public:
    explicit FieldDataLink(QObject *parent = nullptr);
    void setDataSet(TADODataSetMod *dataSet);
    TADODataSetMod *dataSet() const { return m_dataSet; }
    void setFieldName(const QString &name);
    QString fieldName() const { return m_fieldName; }
    // The bound field, or nullptr when the dataset is closed or lacks the field.
    TField *field() const;
    // The field can be written: open dataset, writable field.
    bool canModify() const;
    bool editing() const;
    // Puts the dataset into edit state (insert when empty); errors are shown.
    bool edit();
    FieldState state() const;
    QVariant value() const;
    // Writes a value; a refused value is shown and false is returned.
    bool setValue(const QVariant &value);

    // Called when the control has to show the field again.
    std::function<void()> onRecordChanged;
    // Called before the row is posted: the control writes its pending text.
    std::function<void()> onUpdateRecord;

private:
    QPointer<TADODataSetMod> m_dataSet;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
};

FieldClass FieldClassOf(const TField *field);
