// Window "Vorauswahl": the farm chooses crops, fertilizers, substances and animals, enters yields and own entries.
#pragma once

#include "masterdata/PreSelection.h"
#include "store/TADODataSetMod.h"

#include <QDialog>
#include <functional>
#include <map>

class QPushButton;
class QLabel;
class THPageControl;
class TDBGridMod;
class TADOPanel;
class THRadioGroup;
class TIntEdit;

class TVorauswahlForm : public QDialog
{
    Q_OBJECT
public:
    TVorauswahlForm(TADOModConnection &connection, int farm, int year, QWidget *parent = nullptr);
    ~TVorauswahlForm() override;

    // The start of a farm's first year keeps this caption; any other becomes "Vorauswahl:  <Betrieb> / <Jahr>".
    void setCaption(const QString &caption);

    TADODataSetMod &dataSet(PreSelection::Page page);
    TDBGridMod *grid(PreSelection::Page page) const;
    THPageControl *pages() const { return m_pages; }
    QPushButton *filterButton(PreSelection::Page page, const QString &caption) const;
    QPushButton *button(const QString &caption) const;
    QWidget *edit(const QString &name) const;
    // The note above the organic-fertilizer list (hidden while empty).
    QLabel *organicNote() const { return m_organicNote; }

    // Operations of the buttons and grids.
    void setFilter(PreSelection::Page page, const QString &caption, const QString &filter);
    void toggleCurrent(PreSelection::Page page);
    void selectAll(PreSelection::Page page, bool chosen);
    void chooseUsed(PreSelection::Page page);
    void createOwnMineral();
    void createOwnOrganic();
    void createSubstance(int kind);
    void deleteOwn(PreSelection::Page page);
    void setManagement(int index);
    // The group and origin controls of an own organic fertilizer.
    bool leaveGroup();
    bool enterOrigin();
    void leaveOrigin();
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Detail;
    QWidget *buildPage(PreSelection::Page page, const QList<std::pair<QString, QString>> &columns,
                       const QList<std::pair<QString, int>> &filters, const QString &searchField);
    QWidget *buildCropDetail();
    QWidget *buildMineralDetail();
    QWidget *buildOrganicDetail();
    QWidget *buildOtherDetail();
    QWidget *buildAnimalDetail();
    void resetFilters();
    void addOwnButtons(Detail &d, PreSelection::Page page, const std::function<void()> &create);
    void insertThrough(const std::function<void()> &append);
    void reopenOrganic();
    void updateOrganicNote();
    bool canInsert() const { return m_inserting; }

    TADOModConnection &m_connection;
    int m_farm;
    int m_year;
    int m_bundesland = 12;
    bool m_organicYear = false;
    int m_management = 0;
    bool m_inserting = false;
    bool m_swallowOriginClick = false;
    std::map<PreSelection::Page, TADODataSetMod *> m_sets;
    TADODataSetMod m_crops, m_mineral, m_organic, m_other, m_animals, m_origins;
    std::map<PreSelection::Page, TDBGridMod *> m_grids;
    std::map<PreSelection::Page, QString> m_filters;
    std::map<std::pair<int, QString>, QPushButton *> m_filterButtons;
    std::map<QString, QPushButton *> m_buttons;
    std::map<QString, QWidget *> m_edits;
    THPageControl *m_pages = nullptr;
    THRadioGroup *m_managementGroup = nullptr;
    QLabel *m_organicNote = nullptr;
};

// The pre-selection of the farm year as a window over parent, until it is closed; `replacement`, when
// set, runs in its place (tests).
void ShowPreSelection(TADOModConnection &connection, int farm, int year, QWidget *parent,
                      const std::function<void()> &replacement = {});
