// Window "Schnellaufzeichnung": many applications of a farm and year typed row by row into a sheet
// and stored as application records in one step.
#pragma once

#include "store/TADODataSetMod.h"

#include <QDialog>
#include <QMap>
#include <QSet>
#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class TADOModConnection;
class TDBGridMod;
class THF1Book;
class TSuchEdit;

class TSchnellaufzeichnungForm : public QDialog
{
    Q_OBJECT
public:
    TSchnellaufzeichnungForm(TADOModConnection &connection, int farm, int year, QWidget *parent = nullptr);

    // Replaces the pre-selection window (tests).
    void setPreSelectionHook(std::function<void()> hook) { m_preSelectionHook = std::move(hook); }

    THF1Book *sheet() const { return m_book; }
    QPushButton *button(const QString &caption) const { return m_buttons.value(caption); }
    QLabel *hintLabel() const { return m_lblHint; }
    QLabel *fieldNameLabel() const { return m_lblSchlagName; }
    QWidget *selectionPanel() const { return m_selection; }
    // The list shown on the right for the current column (nullptr when none).
    TDBGridMod *currentList() const;
    TSuchEdit *searchEdit() const { return m_search; }
    // Rows refused or left incomplete by the last "Übernehmen und Schließen".
    const QSet<int> &markedRows() const { return m_marked; }

    // The operations behind the buttons and the lists.
    void takeOver();
    void discard();
    void rememberFertilizer();
    void setFertilizer();
    // Takes the current row of the list shown (Enter or double click).
    void takeListRow();
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class ListKind { None, Fields, Mineral, Organic, Animals, Substances, Crops };

    QWidget *buildSelectionPanel();
    void openMasterLists();
    void closeMasterLists();
    void openFieldList();
    void openCropList(int parzelle);
    void cellSelected(int col, int row);
    void showList(ListKind kind);
    TDBGridMod *gridOf(ListKind kind) const;
    TADODataSetMod *dataSetOf(ListKind kind);
    ListKind categoryList(int row) const;
    void keyPress(QChar &key);
    void keyDown(int &key, Qt::KeyboardModifiers modifiers);
    void enter(int col, int row);
    void startSearch(ListKind kind, QChar first);
    bool commitEditor();
    bool editorOpen() const;
    void go(int col, int row);
    void copyFieldFromAbove(int row);
    void copyCells(int fromRow, int toRow, const QList<int> &cols);
    void copyRest(int fromRow, int toRow, int col);
    void writeCategory(int row, int kategorie);
    bool lookUpField(const char *column, const QString &value);
    void writeField(int row);
    void writeHidden(int col, int row, const QVariant &value);
    int lastDataRow() const;
    bool hasRows() const;

    TADOModConnection &m_connection;
    int m_farm;
    int m_year;
    TADODataSetMod m_dsSchlag, m_dsKultur, m_dsMinDung, m_dsOrgDung, m_dsTiere, m_dsStoffe;
    THF1Book *m_book = nullptr;
    QLabel *m_lblSchlagName = nullptr;
    QLabel *m_lblHint = nullptr;
    QWidget *m_selection = nullptr;
    QStackedWidget *m_lists = nullptr;
    QMap<ListKind, TDBGridMod *> m_grids;
    TSuchEdit *m_search = nullptr;
    QMap<QString, QPushButton *> m_buttons;
    ListKind m_shown = ListKind::None;
    // Field list: by name, then crop (true) or by crop, then name.
    bool m_sortByName = true;
    int m_rememberedRow = 0;
    QSet<int> m_marked;
    QSet<qint64> m_markedCells;
    std::function<void()> m_preSelectionHook;
};
