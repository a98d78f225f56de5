/*
 * A modal dialog that decides how a farm's first year is created. The user picks one of three
 * options and confirms a question. The year is then appended through FarmYear::Append, and only
 * after that do the optional hooks run and the dialog accept. Because reject() does nothing, the
 * dialog ends only through accept after a successful append, and appendedYear() reports that year,
 * 0 until then. The hooks take effect only if they are set before the button is clicked.
 */
#include "shell/ui/TAktionsauswahlForm.h"

#include "controls/Choices.h"
#include "shell/FarmYear.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADOModConnection.h"

#include <QPushButton>
#include <QVBoxLayout>

TAktionsauswahlForm::TAktionsauswahlForm(TADOModConnection &connection, int farm, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_farm(farm)
{
    setWindowTitle(QStringLiteral("Aktionsauswahl"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_choice = new THRadioGroup(QStringLiteral("Bitte auswählen"), this);
    m_choice->setItems({QStringLiteral("a) Jahr 2025 anlegen mit InVeKoS-Antragsshape 2025."),
                        QStringLiteral("b) Jahr 2026 anlegen mit InVeKoS-Antragsshape 2025."),
                        QStringLiteral("c) Jahr anlegen ohne InVeKoS-Antragsshape.")});
    layout->addWidget(m_choice);
    auto *button = new QPushButton(QStringLiteral("Auswählen"), this);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, &TAktionsauswahlForm::btnAuswaehlenClick);
    // It closes only through a confirmed choice: no close button in the title bar, Escape does nothing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

// The empty body means QDialog::reject never runs, so Escape or a close request leave the dialog
// open instead of ending exec() with Rejected.
void TAktionsauswahlForm::reject()
{
    // Escape and the window manager's close (which comes here too): the farm would be left without a year.
}

// Shows the problem FarmYear reports and returns false. m_year is set only on success, so a failed
// attempt leaves appendedYear unchanged.
bool TAktionsauswahlForm::append(int year)
{
    const FarmYear::AppendResult result = FarmYear::Append(m_connection, m_farm, year);
    if (!result.ok) {
        ShowInfo(result.problem);
        return false;
    }
    m_year = year;
    return true;
}

void TAktionsauswahlForm::btnAuswaehlenClick()
{
    // Appended to each question. If AskYesNo is answered No, the case returns before anything is
    // appended and the dialog stays open.
    const QString more = QStringLiteral("\nWeitere Erläuterungen finden Sie im Handbuch.\nMit der Auswahl fortfahren?");
    // The index follows the order of the three items; any other index goes to default, which
    // returns without closing.
    switch (m_choice->ItemIndex()) {
    case 0:
        if (!AskYesNo(QStringLiteral(
                          "Mit dem Shape 2025 für das Jahr 2025 werden Schläge mit den Hauptkulturen für 2025 im "
                          "Programm angelegt. Dies ist zu empfehlen, weil\n  - im später anzuhängendem Jahr 2026 die "
                          "eingelesenen Hauptkulturen als Vorfrüchte zur Verfügung stehen und\n- die Düngemaßnahmen "
                          "2025, die für eine N-Berechnung 2026 benötigt werden, im richtigen Jahr erfasst werden "
                          "können.") +
                      more))
            return;
        if (!append(2025))
            return;
        // The import runs only once the year exists, with the flag false here and true for 2026 in
        // the next case.
        if (m_shapeImport)
            m_shapeImport(m_farm, 2025, false);
        break;
    case 1:
        if (!AskYesNo(
                QStringLiteral("Mit dem Shape 2025 für das Jahr 2026 werden nur Schläge ohne Kulturen angelegt.\nBitte "
                               "beachten Sie: wenn Sie die Meldepflichten an die KVZ bereits für das Jahr 2025 aus dem "
                               "Nivaro heraus erfüllen möchten, müssen Sie zwingend mit dem Jahr 2025 beginnen.") +
                more))
            return;
        if (!append(2026))
            return;
        // The pre-selection hook runs before the shape import hook. Either one is skipped when
        // unset, and the year stays appended in both cases.
        if (m_preSelection)
            m_preSelection(m_farm, 2026, QStringLiteral("Bitte wählen Sie jetzt die zu verwendenden Kulturen aus."));
        if (m_shapeImport)
            m_shapeImport(m_farm, 2026, true);
        break;
    case 2: {
        if (!AskYesNo(QStringLiteral(
                          "Das Programm legt nur ein Jahr an, Schläge und Kulturen müssen händisch eingegeben werden. "
                          "Es wird empfohlen, mit dem Jahr 2025 zu beginnen. Diese Daten werden für 2026 vom Programm "
                          "übernommen.") +
                      more))
            return;
        const int year = AskYear(QStringLiteral("Mit welchem Kalenderjahr wollen Sie beginnen? \n(-1 für Abbruch)"));
        // A closed dialog answers 0; like -1 (or any year before our era) it appends nothing.
        if (year <= 0)
            return;
        if (!append(year))
            return;
        break;
    }
    default:
        return;
    }
    // Reached only after append succeeded in one of the three cases, so appendedYear is nonzero
    // whenever the dialog is accepted.
    QDialog::accept();
}
