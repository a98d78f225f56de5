// The information window: product, version, working folder and the disclaimer.
#pragma once

#include <QDialog>

class QLabel;

class TInfoForm : public QDialog
{
    Q_OBJECT
public:
    TInfoForm(const QString &programFolder, QWidget *parent = nullptr);
    QLabel *imgVersteckt() const { return m_imgVersteckt; }

private:
    QLabel *m_imgVersteckt;
};
