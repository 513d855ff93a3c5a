#pragma once
// The lookup edit. Two jobs:
//   1. lookup by code: while the user types a code, a one-row statement (SQLdbSQL, one
//      parameter) runs and a describing column of the row found shows in a neighbouring edit
//      (SQLdbFocusControl), or SQLdbRetornoVazio ("***") when there is none;
//   2. search: the button, or the shortcut key (F8 on the program's windows), opens the search
//      dialog set up from the edit's own settings; the row chosen becomes the result record
//      and its SQLdbCampoParametro column is written into the bound field (or the text).
//
// The edit's shortcut key comes before the window's actions of the same key: F8 in a lookup
// edit of a docked window opens the search, not the main window's F8 action.
//
// TIDBEdit leaves the datasets abstract; TIDBEditDialog supplies them on a connection.
#include "SearchDataset.h"
#include "TEstSearchDialogDefaults.h"
#include "TEstSearchDialogField.h"
#include "TEstSearchPresetItem.h"
#include "TFrmEstSearchDialog.h"
#include "TISFdbEditBtn.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace zorv::db {
class Query;
} // namespace zorv::db

class TIDBEdit : public TISFdbEditBtn {
    Q_OBJECT
public:
    explicit TIDBEdit(QWidget* AOwner = nullptr);
    ~TIDBEdit() override;

    // Fired at the end of every button click (after the search, if any). F4 fires the button
    // edit's own OnClickBtn (TISFEditBtn::OnClickBtn), which the lookup edit leaves unassigned.
    TNotifyEvent OnClickBtn;
    bool ButtonSearchDialog = true;
    bool ButtonKeyActive = true;
    // The key that clicks the button while the edit has the focus (Qt::Key_F8 on the windows).
    TShortCut ButtonKeyClickBtn = 0;

    // ---- lookup by code ----
    bool SQLdbFazBusca = false;
    QPointer<QLineEdit> SQLdbFocusControl;
    QString SQLdbCampoRetorno;
    QString SQLdbRetornoVazio = QStringLiteral(" *** ");
    QString SQLdbCampoParametro;
    QStringList SQLdbSQL;
    int SQLdbMaxLenght = 10;
    QString ButtonClickForm;
    zorv::db::Connection* ConnectionDialog() const { return FConnectionDialog; }
    void SetConnectionDialog(zorv::db::Connection* Value);

    // ---- search ----
    TSearchStyle SearchStyle = ssModal;
    int CriteriaCount() const { return FCriteriaCount; }
    void SetCriteriaCount(int Value);
    int MaxCriteria() const { return FMaxCriteria; }
    void SetMaxCriteria(int Value);
    QStringList SearchQuery;
    QStringList CountQuery;
    int Max = 0;
    TEstSearchDialogFieldList& SearchDialogFieldList() { return FSearchDialogFieldList; }
    const TEstSearchDialogFieldList& SearchDialogFieldList() const { return FSearchDialogFieldList; }
    TEstSearchPresetList& SearchPresetList() { return FSearchPresetList; }
    bool ShowPresets = true;
    bool ShowPresetsCustomization = false;
    bool ShowHint = false;
    QString CaseFormatUpper() const { return FCaseFormatUpper; }
    void SetCaseFormatUpper(const QString& Value) { FCaseFormatUpper = Value; }
    QString CaseFormatLower() const { return FCaseFormatLower; }
    void SetCaseFormatLower(const QString& Value) { FCaseFormatLower = Value; }
    QString RegistryPath;
    QString DialogCaption;
    int DialogWidth = 0;
    int DialogHeight = 0;
    TEstSearchDialogStore Store = dsFields;
    int StoreVersion = 0;
    QString CompareFormatDate = QStringLiteral("DDMMYYYY");
    QString CompareFormatTime = QStringLiteral("HHMMSS");
    QString CompareFormatDateTime = QStringLiteral("DDMMYYYY");
    bool QuotedDateTime = true;
    QChar QuoteChar = u'\'';
    QChar DecimalChar = u'.';
    bool IgnoreEmptyValues = true;
    bool ClearValueOnFieldChange = true;
    QString TrueExpression = QStringLiteral("1=1");
    QString AdditionalWhere;
    bool StartOpen = false;
    int StartPreset = -1;
    TEstSearchDialogDefaults* Defaults() const { return FDefaults; }
    void SetDefaults(TEstSearchDialogDefaults* Value);
    TEstSearchDialogDefaultSet DefaultSet = TEstSearchDialogDefaultSet::All();
    int HelpContext = 0;
    QString HelpKeyword;
    int HelpType = 0;

    TFilterRecordEvent OnFilterRecord;
    TEstSearchDialogBeforeExecuteQueryEvent OnBeforeExecuteSearchQuery;
    TEstSearchDialogAfterExecuteQueryEvent OnAfterExecuteSearchQuery;
    TEstSearchDialogBeforeExecuteQueryEvent OnBeforeExecuteCountQuery;
    TEstSearchDialogAfterExecuteQueryEvent OnAfterExecuteCountQuery;
    TEstSearchDialogInitControlsEvent OnInitControls;
    TNotifyEvent OnSelect;
    TNotifyEvent OnClose;

    // ---- results ----
    QString ResultQuery() const { return FResultQuery; }
    const TEstSearchDialogResultRecord& ResultRecord() const { return FResultRecord; }
    // Throws "Field %s is not a searchdialog result field".
    QString ResultFieldAsString(const QString& FieldName) const;
    QString ResultFieldAsString(const QString& FieldName, const QString& Default) const;
    // Throws zorv::ConvertError when the text is no integer.
    int ResultFieldAsInteger(const QString& FieldName) const;
    int ResultFieldAsInteger(const QString& FieldName, int Default) const;
    // The text read with the decimal comma, exactly.
    zorv::Money ResultFieldAsFloat(const QString& FieldName) const;
    zorv::Money ResultFieldAsFloat(const QString& FieldName, zorv::Money Default) const;
    QDateTime ResultFieldAsDateTime(const QString& FieldName) const;
    QDateTime ResultFieldAsDateTime(const QString& FieldName, const QDateTime& Default) const;
    bool ResultFieldExists(const QString& FieldName) const;
    bool ResultFieldIsNull(const QString& FieldName) const;

    // Opens the search dialog; true only when a modal dialog ended with a chosen row. Throws
    // EEstSearchDialogException ("Conexão Inválida", no search fields, no search query, no
    // count query with Max set).
    virtual bool Execute();
    // Closes the open dialog, if any.
    virtual void Close();
    virtual QString FullRegistryPath() const;
    // Copies the search settings of another lookup edit (not the SQLdb... or button settings).
    virtual void Assign(const TIDBEdit& Source);
    TFrmEstSearchDialog* SearchDialog() const { return FFrmSearchDialog; }

    // The button click: the search, the write-back of the chosen code, OnClickBtn. Errors
    // propagate (the button and the shortcut show them in the standard error box).
    virtual void DoClickBtn();
    // Runs the lookup by code now (the change of the text runs it).
    void LookupByCode();

protected:
    virtual void SetupDialog(TFrmEstSearchDialog* Dialog);
    virtual zorv::lookup::SearchDataset* GetSearchDataSet() = 0;
    virtual zorv::lookup::SearchDataset* GetCountDataSet() = 0;
    virtual void SetSearchSql(const QString& SQL, const zorv::db::Params& Params);
    virtual void SetCountSql(const QString& SQL, const zorv::db::Params& Params);
    virtual bool ConnectionAssigned() const = 0;
    virtual void DialogOK();
    virtual void DialogCancel();
    virtual void DoClose();
    virtual void DoSelect();
    virtual void DoInitControls(QObject* Sender, const TEstSearchDialogField* Field, QComboBox* FieldControl, int Comparison,
                                QComboBox* ComparisonControl, QLineEdit* ValueControl, bool UsingOperator,
                                QComboBox* OperatorControl);
    virtual void ApplyDefaults();

    void DoChange() override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

    QString FLastSearchSql;
    QString FLastCountSql;

private:
    bool IsClickKey(const QKeyEvent* e) const;
    void ClickFromUser();
    void ShowFocusText(const QString& text);
    const TEstSearchDialogResultField* ResultField(const QString& FieldName) const;
    const TEstSearchDialogResultField& RequiredResultField(const QString& FieldName) const;

    zorv::db::Connection* FConnectionDialog = nullptr;
    std::unique_ptr<zorv::db::Query> FQuery;
    QString FQuerySql;
    QPointer<TFrmEstSearchDialog> FFrmSearchDialog;
    TEstSearchDialogResultRecord FResultRecord;
    QString FResultQuery;
    int FCriteriaCount = 1;
    int FMaxCriteria = 1;
    QString FCaseFormatUpper;
    QString FCaseFormatLower;
    QPointer<TEstSearchDialogDefaults> FDefaults;
    TEstSearchDialogFieldList FSearchDialogFieldList;
    TEstSearchPresetList FSearchPresetList;
};
