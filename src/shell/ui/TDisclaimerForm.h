// The disclaimer that a workstation accepts once.
#pragma once

#include <QDialog>

class QCheckBox;
class TADOModConnection;

class TDisclaimerForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDisclaimerForm(TADOModConnection &connection, QWidget *parent = nullptr);
    QCheckBox *chkAkzeptiert() const { return m_chkAkzeptiert; }
    void btnZustimmenClick();

private:
    TADOModConnection &m_connection;
    QCheckBox *m_chkAkzeptiert;
};

// The four lines of the disclaimer, shown here and in the information window.
QStringList DisclaimerLines();
