// Window "Aktionsauswahl": how the first year of a farm is created.
#pragma once

#include <QDialog>
#include <functional>

class THRadioGroup;
class TADOModConnection;

class TAktionsauswahlForm : public QDialog
{
    Q_OBJECT
public:
    TAktionsauswahlForm(TADOModConnection &connection, int farm, QWidget *parent = nullptr);
    THRadioGroup *choice() const { return m_choice; }
    // "Auswählen": runs the chosen action after its question; the window closes when it ran.
    void btnAuswaehlenClick();
    // The year appended, 0 while none.
    int appendedYear() const { return m_year; }
    // Opens the pre-selection window for (farm, year) with the given caption.
    void setPreSelectionHook(std::function<void(int, int, const QString &)> hook) { m_preSelection = std::move(hook); }
    // Opens the shape import for (farm, year, "aktuelleFrüchte nicht einlesen").
    void setShapeImportHook(std::function<void(int, int, bool)> hook) { m_shapeImport = std::move(hook); }
    // Leaves nothing: the window closes only through a confirmed choice.
    void reject() override;

private:
    bool append(int year);
    TADOModConnection &m_connection;
    int m_farm;
    int m_year = 0;
    THRadioGroup *m_choice;
    std::function<void(int, int, const QString &)> m_preSelection;
    std::function<void(int, int, bool)> m_shapeImport;
};
