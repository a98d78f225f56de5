// Conversion window: proposes one table field per used sheet column, lets the user rename fields,
// change types and sizes, drop trailing fields and name the table, then writes the sheet into it.
#pragma once

#include "controls/sheet/SheetTableExport.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TE4StringGrid;
class TADOModConnection;
class THRadioGroup;
class TIntEdit;
class TSheetModel;

class TConvertMDBForm : public QDialog
{
    Q_OBJECT

public:
    TConvertMDBForm(TSheetModel *sheet, TADOModConnection &target, const QStringList &existingTables,
                    const QString &fileName, QWidget *parent = nullptr);

    const std::vector<TExportField> &Fields() const { return m_fields; }
    int SelectedField() const { return m_selected; }
    int FirstDataRow() const { return m_namesInFirstRow ? 2 : 1; }
    bool Exported() const { return m_exported; }

    // The operations behind the controls (also used by the tests).
    void SelectField(int index);
    void SetNamesInFirstRow(bool on);
    void ApplyFieldName(const QString &name);
    // Tests every data cell; false (with the message and the failing cell selected) when one fails.
    bool ChooseType(int type);
    void ApplySize(int size);
    void DropLastField();
    void DropAfterSelected();
    void ExportAllFields();
    // The name rule applied; false with a message when it is empty or already exists.
    bool CheckTableName();
    bool DatenExportieren();

    TE4StringGrid *grdSheet;
    QLineEdit *edtTabellenname;
    QListWidget *lstTabellen;
    QListWidget *lstFelder;
    THRadioGroup *rgFeldnamen;
    QLineEdit *edtFeldname;
    QPushButton *btnLetztesWeglassen, *btnAbAusgewaehltem, *btnAlleFelder;
    THRadioGroup *rgFeldtyp;
    QLabel *lblGroesse;
    TIntEdit *edtGroesse;
    QPushButton *btnExportieren;

private:
    void rebuildList();
    void showField();
    void keepSelectionInRange();

    TSheetModel *m_sheet;
    TADOModConnection &m_target;
    QStringList m_existing;
    std::vector<TExportField> m_fields;
    int m_selected = -1;
    bool m_namesInFirstRow = true;
    bool m_updating = false;
    bool m_checkingName = false;
    bool m_exported = false;
};
