/*
 * Gives every requirement page the same skeleton over one data set, `m_ds`. `buildBar` lays out an
 * optional search edit and the buttons, connecting each `BarAction` to a pure virtual hook, a
 * signal or a move in the list. `buildGrid` then adds the list below the bar. `Enter` requeries
 * and positions on a field, `Leave` saves edits and answers the field, and `noteField` tells the
 * host when the field changes. Subclasses call `buildBar` before `buildGrid`, because only
 * `buildBar` creates `m_such` and the grid links to it only if it already exists.
 */
#include "requirement/ui/TBedarfSeite.h"

#include "controls/Choices.h"
#include "controls/Edits.h"
#include "controls/FlowLayout.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "requirement/ui/PageEventAction.h"
#include "requirement/ui/RequirementExportActions.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

TBedarfSeite::TBedarfSeite(TADOModConnection &connection, int farm, int year, QWidget *parent)
    : QWidget(parent), m_c(connection), m_farm(farm), m_year(year), m_ds(&connection), m_layout(new QVBoxLayout(this))
{
}

void TBedarfSeite::buildBar(RequirementExports::List list, const QString &searchName, const QString &searchField,
                            std::initializer_list<BarButton> buttons)
{
    // The buttons continue on a second line when the window is too narrow for one.
    auto *bar = new FlowLayout;
    // Without a search name `m_such` stays null, and `buildGrid` then links no search edit to the
    // list.
    if (!searchName.isEmpty()) {
        bar->addWidget(new QLabel(QStringLiteral("Suchen"), this));
        m_such = new TSuchEdit(this);
        m_such->setObjectName(searchName);
        m_such->setDataset(&m_ds);
        m_such->SuchFeld = searchField;
        bar->addWidget(m_such);
        // A text beginning with a digit is a field number; any other text is sought in the search column.
        connect(m_such, &QLineEdit::textEdited, this, [this](const QString &text) {
            // For "12" the host is told first and then the page's own list is positioned on
            // SchlagNr 12. For "Weide" the text is handed to the search edit, and an empty text
            // does nothing.
            if (!text.isEmpty() && text.at(0).isDigit()) {
                const int number = text.toInt();
                emit fieldNumberSought(number);
                m_ds.Locate(QStringLiteral("SchlagNr"), {number});
            } else if (!text.isEmpty()) {
                m_such->search(text);
            }
        });
    }
    for (const BarButton &button : buttons) {
        auto *b = new THTBitBtn(button.caption, this);
        b->setObjectName(QString::fromLatin1(button.name));
        bar->addWidget(b);
        m_barButtons.append({button.action, b});
        // The `BarButton` list sets the order of the bar. The Setzen button is kept in
        // `m_btnSetzen` and starts disabled until a subclass's `remember` enables it.
        switch (button.action) {
        case BarAction::Berechnen:
            connect(b, &QPushButton::clicked, this, [this] { calculate(); });
            break;
        case BarAction::ExcelExport:
            connect(b, &QPushButton::clicked, this, &TBedarfSeite::exportExcel);
            break;
        case BarAction::CsvExport:
            connect(b, &QPushButton::clicked, this, &TBedarfSeite::exportCsv);
            break;
        case BarAction::Voriger:
        case BarAction::Naechster:
            // One lambda serves both directions, with the direction fixed per button. Pending
            // edits are posted before moving, so the row being left keeps them.
            connect(b, &QPushButton::clicked, this, [this, next = button.action == BarAction::Naechster] {
                PostIfEditing(m_ds);
                if (next)
                    m_ds.Next();
                else
                    m_ds.Prior();
            });
            break;
        case BarAction::Merken:
            connect(b, &QPushButton::clicked, this, [this] { remember(); });
            break;
        case BarAction::Setzen:
            m_btnSetzen = b;
            b->setEnabled(false);
            connect(b, &QPushButton::clicked, this, [this] { applyRemembered(); });
            break;
        case BarAction::Drucken:
            connect(b, &QPushButton::clicked, this, &TBedarfSeite::printResult);
            break;
        case BarAction::AlleDrucken:
            connect(b, &QPushButton::clicked, this, &TBedarfSeite::printAllCalculated);
            break;
        }
    }
    m_layout->addLayout(bar);
    // The export signals are connected here, so an export uses the list kind passed to this call
    // along with the current data set.
    connect(this, &TBedarfSeite::exportExcel, this,
            [this, list] { RequirementExportActions::ExcelExport(m_c, list, m_farm, m_year, m_ds); });
    connect(this, &TBedarfSeite::exportCsv, this,
            [this, list] { RequirementExportActions::CsvExport(m_c, list, m_farm, m_year, m_ds); });
}

THTBitBtn *TBedarfSeite::barButton(BarAction action) const
{
    // Answers the first bar button with that action, or null when the bar has none.
    for (const auto &[a, b] : m_barButtons)
        if (a == action)
            return b;
    return nullptr;
}

TDBGridMod *TBedarfSeite::buildGrid(const QString &name, const QList<DataSetModel::Column> &columns)
{
    // The grid's title clicks don't sort. It shows `m_ds` with the given columns and takes stretch
    // 2 in the page layout.
    m_grid = new TDBGridMod(this);
    m_grid->setObjectName(name);
    m_grid->setTitleClickSorts(false);
    m_grid->setDataSet(&m_ds, columns);
    if (m_such)
        m_grid->SuchEdit = m_such;
    m_layout->addWidget(m_grid, 2);
    return m_grid;
}

void TBedarfSeite::setTodayOnDoubleClick(QWidget *input, const QString &column)
{
    // Does nothing without a row. Otherwise the row is put into edit mode and the column gets
    // today at midnight.
    input->installEventFilter(new PageEventAction(input, QEvent::MouseButtonDblClick, [this, column] {
        if (!hasRow())
            return;
        EnsureEditing(m_ds);
        m_ds.FieldByName(column)->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    }));
}

void TBedarfSeite::noteField()
{
    const int parzelle = m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
    // `m_lastParzelle` starts at -1, so the first call always emits, even for field 0. Later calls
    // emit only on a change, e.g. 5, 5, 7 emits 5 and 7.
    if (parzelle != m_lastParzelle) {
        m_lastParzelle = parzelle;
        emit fieldSelected(parzelle);
    }
}

int TBedarfSeite::currentId() const
{
    // Answers 0 when the data set is closed or empty.
    return hasRow() ? m_ds.FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

void TBedarfSeite::reread(int id)
{
    // Controls are disabled while requerying and locating, so bound widgets refresh once at the
    // end. An id of 0 or less leaves the row where the requery put it.
    m_ds.DisableControls();
    m_ds.Requery();
    if (id > 0)
        m_ds.Locate(QStringLiteral("ID"), {id});
    m_ds.EnableControls();
    rowChanged();
}

void TBedarfSeite::Enter(int parzelle)
{
    // `reread` already runs `rowChanged`. It runs again here so the page sees the row after
    // locating the field, and a field of 0 keeps the first row.
    reread(0);
    if (parzelle != 0)
        m_ds.Locate(QStringLiteral("Parzelle"), {parzelle});
    rowChanged();
}

int TBedarfSeite::Leave()
{
    // Posting first makes sure the edits of the current row are saved before the page is left.
    PostIfEditing(m_ds);
    return hasRow() ? m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger() : 0;
}
