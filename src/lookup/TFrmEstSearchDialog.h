#pragma once
// The generic search window behind every lookup edit. The user builds criteria lines (field,
// comparison, value and, between lines, an operator), searches, sees the rows in a grid and
// picks one. The window knows no table: its host hands it a field list, a search and a count
// statement holding "%WHERE%", two datasets, and two callbacks that load a statement (with
// its parameter values) into those datasets.
//
// The last criteria and the user's presets are kept with his settings (SearchDialogStore.h).
#include "EstSearchDialogTypes.h"
#include "SearchDataset.h"
#include "SearchWhere.h"
#include "TEstSearchDialogField.h"
#include "TEstSearchPresetItem.h"
#include "TFrmEstSearchDialogPresetCustomize.h"
#include "platform/db/TextSearch.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;

class TFrmEstSearchDialog : public QDialog {
    Q_OBJECT
public:
    // The host's setup callback: writes the settings while the window is being created.
    using TSetupCallback = std::function<void(TFrmEstSearchDialog* Dialog)>;

    TFrmEstSearchDialog(QWidget* AOwner, bool Mdi, TSetupCallback OnSetup);
    ~TFrmEstSearchDialog() override;

    // ---- settings (the host writes them in its setup callback) ----
    TSearchStyle SearchStyle = ssModal;
    int CriteriaCount = 1;
    int MaxCriteria = 1;
    QString SearchQuery;
    QString CountQuery;
    int Max = 0;
    QString RegistryPath;
    bool ShowPresets = true;
    bool ShowPresetsCustomization = false;
    bool ShowHint = false;
    QString CaseFormatUpper;
    QString CaseFormatLower;
    TEstSearchDialogStore Store = dsNone;
    int StoreVersion = 0;
    zorv::lookup::SearchDataset* SearchDataSet = nullptr;
    zorv::lookup::SearchDataset* CountDataSet = nullptr;
    TEstSearchDialogSetSqlEvent OnSetSearchQuery;
    TEstSearchDialogSetSqlEvent OnSetCountQuery;
    TEstSearchDialogInitControlsEvent OnInitControls;
    TNotifyEvent OnOK;
    TNotifyEvent OnCancel;
    QString CompareFormatDate;
    QString CompareFormatTime;
    QString CompareFormatDateTime;
    QChar QuoteChar = u'\'';
    bool QuotedDateTime = true;
    QChar DecimalChar = u'.';
    bool IgnoreEmptyValues = true;
    // The collation text columns are compared in: the one every search of the program uses,
    // which ignores case and accents ("sao paulo" finds "São Paulo"; zorv::db::searchCollation).
    // Empty compares each column in its collation.
    QString TextCollation = zorv::db::searchCollation();
    bool ClearValueOnFieldChange = true;
    QString AdditionalWhere;
    QString TrueExpression = QStringLiteral("1=1");
    bool StartOpen = false;
    int StartPreset = -1;
    int HelpContext = 0;
    QString HelpKeyword;
    int HelpType = 0;
    TFrmEstSearchDialogPresetCustomizeClass FrmEstSearchDialogPresetCustomizeClass;

    TEstSearchDialogFieldList& SearchDialogFieldList() { return FSearchDialogFieldList; }
    void SetSearchDialogFieldList(const TEstSearchDialogFieldList& Value);
    TEstSearchPresetList& SearchPresetList() { return FSearchPresetList; }
    // Copies the host's presets and registers each.
    void SetSearchPresetList(const TEstSearchPresetList& Value);

    // ---- results ----
    TEstSearchDialogResultRecord GetResultRecord() const;
    QString GetResultQuery() const { return FResultQuery; }
    zorv::db::Params GetResultParams() const { return FResultParams; }
    QString GetResultList() const;

    // ---- operations ----
    virtual void UpdateValueEdit(int Line);
    virtual void SetSearchDefault();
    virtual void SetOKDefault();
    virtual void UpdateMoreLess();
    virtual void SetupResultFields();
    virtual QString ApplyCaseFormat(const QString& Text, TSearchCase SearchCase);
    // The statement with its WHERE text in place, and the values of that text.
    virtual std::pair<QString, zorv::db::Params> ReplaceWhere(const QString& Statement);
    virtual zorv::lookup::WhereClause BuildWhere();
    virtual void InitLineControls(int Line);
    virtual void DoInitControls(const TEstSearchDialogField* Field, QComboBox* FieldControl, int Comparison,
                                QComboBox* ComparisonControl, QLineEdit* ValueControl, bool UsingOperator,
                                QComboBox* OperatorControl);
    virtual void AddCriteriaLine(int FieldIndex = -1);
    virtual void RemoveCriteriaLine();
    virtual void ExecuteSearch();
    virtual void InitializeDialog();
    virtual void RegisterPreset(int Index);
    virtual void DoSetSearchQuery(const QString& SQL, const zorv::db::Params& Params);
    virtual void DoSetCountQuery(const QString& SQL, const zorv::db::Params& Params);
    virtual void LoadLastSearch(bool WithValues);
    virtual void SaveLastSearch(bool WithValues);
    virtual void LoadPresets();
    virtual void SavePresets();
    virtual void DoOK();
    virtual void DoCancel();

    // The user's actions, as the buttons and keys run them (errors end in the error box).
    void SearchClick();
    void MoreClick();
    void LessClick();
    void CustomizeClick();
    // Applies the preset of the preset box's entry (nothing for -1).
    void ApplyPreset(int PresetBoxIndex);
    // The field (comparison) change of a line, as a choice in its box runs it.
    void FieldChanged(int Line);
    void ComparisonChanged(int Line);

    // ---- lines (1-based) ----
    int LineCount() const { return FLineCount; }
    QComboBox* FieldBox(int Line) const;
    QComboBox* ComparisonBox(int Line) const;
    QLineEdit* ValueEdit(int Line) const;
    QComboBox* OperatorBox(int Line) const;
    QWidget* OperatorPanel(int Line) const;
    const TEstSearchDialogField* SelectedField(int Line) const;
    int SelectedComparison(int Line) const; // -1 none
    int SelectedOperator(int Line) const; // -1 none
    bool Initializing() const { return FInitializing; }
    bool TooManyRecordsShown() const { return FMaxMessageSet; }
    QString StatusText() const;

    // ---- the window ----
    QLabel* lblTitle;
    QWidget* pnlCriteria;
    QWidget* pnlInput;
    QLabel* lblField;
    QLabel* lblComparison;
    QLabel* lblValue;
    QLabel* lblOperator;
    QComboBox* cbxField01;
    QComboBox* cbxComparison01;
    QLineEdit* edtValue01;
    QWidget* pnlOperator01;
    QComboBox* cbxOperator01;
    QComboBox* cbxPreset;
    QPushButton* btnCustomize;
    QPushButton* btnMore;
    QPushButton* btnLess;
    QPushButton* btnSearch;
    QTableView* grdResult;
    QStatusBar* StatusBar;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QAction* actMore;
    QAction* actLess;
    QAction* actSearch;
    QAction* actOK;
    QAction* actCancel;
    QAction* actCustomize;

    void done(int r) override;
    void reject() override;
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void BuildWindow();
    void BuildLine(int Line);
    void UpdateOperatorVisibility();
    void ValueChanged();
    // Moves the grid's current row by `delta` rows (clamped).
    void MoveGrid(int delta);
    int CurrentRow() const;
    void ClosingWork();
    int LineOf(const QObject* control) const;
    void CycleBox(QComboBox* box, int delta);
    zorv::lookup::WhereSettings Settings() const;
    std::vector<QAction*> FPresetActions;

    TSetupCallback FOnSetup;
    bool FMdi;
    bool FInitializing = false;
    bool FInitialized = false;
    bool FMaxMessageSet = false;
    bool FClosed = false;
    int FLineCount = 1;
    QString FResultQuery;
    zorv::db::Params FResultParams;
    TEstSearchDialogFieldList FSearchDialogFieldList;
    TEstSearchPresetList FSearchPresetList;
};

// The class reference from which lookup edits create their search window.
using TFrmEstSearchDialogClass =
    std::function<TFrmEstSearchDialog*(QWidget* AOwner, bool Mdi, TFrmEstSearchDialog::TSetupCallback OnSetup)>;
// Set once at start-up; by default creates a TFrmEstSearchDialog.
extern TFrmEstSearchDialogClass FrmEstSearchDialogClass;
// The preset customisation class reference handed to every dialog.
extern TFrmEstSearchDialogPresetCustomizeClass FrmEstSearchDialogPresetCustomizeClass;
