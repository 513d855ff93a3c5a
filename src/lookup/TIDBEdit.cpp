/*
 * Joins a code edit to two ways of finding a record. As the text changes, LookupByCode can run a
 * prepared statement and show the text found in a second edit; the button or its key runs
 * DoClickBtn, which opens the search window through Execute and writes the chosen value to the
 * bound field or the edit. Execute wires the datasets and the window to this object, with
 * SetupDialog handing over the settings. A modal search returns its result directly, the other
 * styles report later through DialogOK and DialogCancel. The ResultField methods read the row
 * copied from the window.
 */
#include "TIDBEdit.h"
#include "EstSearchDialogUtils.h"
#include "LookupErrors.h"

#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"

#include <QCoreApplication>
#include <QKeyEvent>

using zorv::lookup::SearchDataset;

TIDBEdit::TIDBEdit(QWidget* AOwner) : TISFdbEditBtn(AOwner)
{
    DialogCaption = EstSearchDialogIntl()->CaptionDialog;
    SetButtonHint(QStringLiteral("Procurar..."));
    SetLabelAlwaysEnabled(true);
    // No caption of its own until one is set: the windows place their own captions, and a
    // default one would be drawn over them.
    // The button runs the search, not the button edit's click notification.
    Button()->OnClick = [this](QObject*) { ClickFromUser(); };
}

TIDBEdit::~TIDBEdit()
{
    // The window's callbacks capture this edit, so a window still open must not outlive it.
    if (FFrmSearchDialog) delete FFrmSearchDialog.data();
}

void TIDBEdit::SetConnectionDialog(zorv::db::Connection* Value)
{
    if (Value == FConnectionDialog) return;
    FConnectionDialog = Value;
    // The prepared statement belongs to the previous connection; dropping it and its text makes
    // the next lookup prepare again on the new one.
    FQuery.reset();
    FQuerySql.clear();
}

void TIDBEdit::SetCriteriaCount(int Value)
{
    // Keeps 1 <= count <= maximum by raising the maximum: with a maximum of 3, a count of 5 makes
    // both 5.
    FCriteriaCount = std::max(1, Value);
    if (FCriteriaCount > FMaxCriteria) FMaxCriteria = FCriteriaCount;
}

void TIDBEdit::SetMaxCriteria(int Value)
{
    // Keeps the same rule from the other side by lowering the count: with a count of 5, a maximum
    // of 2 makes both 2.
    FMaxCriteria = std::max(1, Value);
    if (FCriteriaCount > FMaxCriteria) FCriteriaCount = FMaxCriteria;
}

void TIDBEdit::SetDefaults(TEstSearchDialogDefaults* Value)
{
    FDefaults = Value;
    // Applied at once, according to the DefaultSet of this moment; a null value leaves the current
    // settings as they are.
    if (Value) ApplyDefaults();
}

void TIDBEdit::ApplyDefaults()
{
    const TEstSearchDialogDefaults* d = FDefaults;
    if (!d) return;
    // Only members listed in DefaultSet are taken over; the others keep this edit's own value.
    // This is a one-time copy, so later changes to the defaults need another call.
    const auto has = [this](TEstSearchDialogDefault m) { return DefaultSet.Contains(m); };
    if (has(ddSearchStyle)) SearchStyle = d->SearchStyle;
    if (has(ddCriteriaCount)) SetCriteriaCount(d->CriteriaCount);
    // Comes after the count, so the maximum wins a conflict: defaults of count 4 and maximum 2
    // first give 4 and 4, then 2 and 2.
    if (has(ddMaxCriteria)) SetMaxCriteria(d->MaxCriteria);
    if (has(ddMax)) Max = d->Max;
    if (has(ddCaseFormatUpper)) SetCaseFormatUpper(d->CaseFormatUpper);
    if (has(ddCaseFormatLower)) SetCaseFormatLower(d->CaseFormatLower);
    if (has(ddRegistryPath)) RegistryPath = d->RegistryPath;
    if (has(ddDialogCaption)) DialogCaption = d->DialogCaption;
    if (has(ddDialogWidth)) DialogWidth = d->DialogWidth;
    if (has(ddDialogHeight)) DialogHeight = d->DialogHeight;
    if (has(ddStore)) Store = d->Store;
    if (has(ddCompareFormatDate)) CompareFormatDate = d->CompareFormatDate;
    if (has(ddCompareFormatTime)) CompareFormatTime = d->CompareFormatTime;
    if (has(ddCompareFormatDateTime)) CompareFormatDateTime = d->CompareFormatDateTime;
    if (has(ddQuotedDateTime)) QuotedDateTime = d->QuotedDateTime;
    if (has(ddQuoteChar)) QuoteChar = d->QuoteChar;
    if (has(ddDecimalChar)) DecimalChar = d->DecimalChar;
    if (has(ddTrueExpression)) TrueExpression = d->TrueExpression;
    if (has(ddStartOpen)) StartOpen = d->StartOpen;
    if (has(ddIgnoreEmptyValues)) IgnoreEmptyValues = d->IgnoreEmptyValues;
    if (has(ddShowPresets)) ShowPresets = d->ShowPresets;
    if (has(ddClearValueOnFieldChange)) ClearValueOnFieldChange = d->ClearValueOnFieldChange;
    if (has(ddShowPresetsCustomization)) ShowPresetsCustomization = d->ShowPresetsCustomization;
    if (has(ddShowHint)) ShowHint = d->ShowHint;
}

// ---- lookup by code -------------------------------------------------------------------------

void TIDBEdit::ShowFocusText(const QString& text)
{
    QLineEdit* target = SQLdbFocusControl;
    if (!target) return;
    // QLineEdit::setText is not virtual, so a TISFEdit has to be written through its own SetText.
    if (auto* edit = qobject_cast<TISFEdit*>(target))
        edit->SetText(text);
    else
        target->setText(text);
}

void TIDBEdit::LookupByCode()
{
    // Without a connection the focus edit keeps whatever it showed.
    if (!FConnectionDialog) return;
    const QString typed = Text().trimmed();
    if (typed.isEmpty()) {
        // An empty code never reaches the database: the old description is cleared, then replaced
        // by SQLdbRetornoVazio if that is set.
        ShowFocusText(QString());
        if (!SQLdbRetornoVazio.isEmpty()) ShowFocusText(SQLdbRetornoVazio.trimmed());
        return;
    }
    const QString sql = SQLdbSQL.join(QStringLiteral("\n"));
    if (sql.trimmed().isEmpty()) return;
    QString found;
    bool hasRow = false;
    try {
        // The statement stays prepared while its text does not change.
        if (!FQuery || FQuerySql != sql) {
            FQuery = std::make_unique<zorv::db::Query>(*FConnectionDialog, sql);
            FQuerySql = sql;
        }
        // The cursor is closed before binding, so a reused statement starts afresh with the new
        // code.
        FQuery->close();
        // The typed text is cut to SQLdbMaxLenght before it is bound; zero or a negative length
        // leaves an empty code. With a length of 3, "ab12" is searched as "AB1".
        QString code = typed.left(std::max(0, SQLdbMaxLenght));
        for (QChar& c : code)
            if (c >= u'a' && c <= u'z') c = c.toUpper();
        FQuery->bind(SQLdbCampoParametro.trimmed().toUpper(), code.trimmed());
        FQuery->open();
        // Only the first row is used, even if the statement returns several.
        if (FQuery->next()) {
            hasRow = true;
            found = SearchDataset::asText(FQuery->value(SQLdbCampoRetorno.trimmed().toUpper()));
        }
        // The row is read: the cursor does not stay open (no long read transaction).
        FQuery->close();
    } catch (const std::exception&) {
        // Prepared again next time (the connection may have been opened again meanwhile).
        FQuery.reset();
        FQuerySql.clear();
        // A failed lookup is shown as asterisks instead of being thrown, since this runs while the
        // user types.
        ShowFocusText(QStringLiteral("***"));
        return;
    }
    // Cleared first, so that no row together with an empty SQLdbRetornoVazio leaves the edit blank
    // and not with the previous description.
    ShowFocusText(QString());
    if (hasRow)
        ShowFocusText(found);
    else if (!SQLdbRetornoVazio.isEmpty())
        ShowFocusText(SQLdbRetornoVazio.trimmed());
}

void TIDBEdit::DoChange()
{
    // The lookup precedes the base class's change handling, so code reached from there finds the
    // focus edit already updated.
    if (SQLdbFazBusca) LookupByCode();
    TISFdbEditBtn::DoChange();
}

// ---- keys -----------------------------------------------------------------------------------

bool TIDBEdit::IsClickKey(const QKeyEvent* e) const
{
    if (ButtonKeyClickBtn == 0 || !ButtonKeyActive) return false;
    // The keypad and group-switch flags are dropped because they describe where a key came from,
    // not which shortcut was meant; Shift, Ctrl, Alt and Meta still have to match exactly.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return QKeyCombination(mods, Qt::Key(e->key())).toCombined() == ButtonKeyClickBtn;
}

bool TIDBEdit::event(QEvent* e)
{
    // The focused edit's key comes before a window action with the same shortcut.
    if (e->type() == QEvent::ShortcutOverride && IsClickKey(static_cast<QKeyEvent*>(e))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which
        // keyPressEvent then turns into the click.
        e->accept();
        return true;
    }
    return TISFdbEditBtn::event(e);
}

void TIDBEdit::keyPressEvent(QKeyEvent* e)
{
    if (IsClickKey(e)) {
        e->accept();
        ClickFromUser();
        return;
    }
    TISFdbEditBtn::keyPressEvent(e);
}

void TIDBEdit::ClickFromUser()
{
    zorv::lookup::guarded(this, [this] { DoClickBtn(); });
    // The search window may have taken the focus; it is returned unless the edit was hidden or
    // disabled meanwhile.
    if (isVisible() && isEnabled() && !hasFocus()) setFocus(Qt::OtherFocusReason);
}

// ---- button and search ----------------------------------------------------------------------

void TIDBEdit::DoClickBtn()
{
    // A field name without a data source is a set-up mistake in the form: the programmer is told,
    // and neither the search nor OnClickBtn runs.
    if (!DataSource() && !DataField().isEmpty()) {
        QString title = QCoreApplication::applicationName();
        if (title.isEmpty()) title = QStringLiteral("Zorv");
        zorv::ui::messageBox(QMessageBox::NoIcon, title,
                             QStringLiteral("Programador(a), não foi definido um DataSource para o componente ") + objectName(),
                             QMessageBox::Ok, QMessageBox::NoButton, this);
        return;
    }
    // Execute returns true only for an accepted modal search, so the other styles write nothing
    // here and deliver their row through OnSelect.
    if (ButtonSearchDialog && Execute()) {
        // The value is taken from the result field named like the statement's parameter; a result
        // without that field raises an exception before anything is written.
        const QString value = ResultFieldAsString(SQLdbCampoParametro.trimmed().toUpper());
        if (!DataField().isEmpty()) {
            zorv::db::Dataset* ds = DataSource();
            // The dataset must be in edit state before setValue; one already being edited is left
            // so, keeping its pending changes.
            if (!ds->isEditing()) ds->edit();
            zorv::db::Value v(value);
            const int fi = ds->fieldIndex(DataField());
            if (fi >= 0) {
                try {
                    // Converts the text to a value suited to the field. Text that cannot be
                    // converted is passed on unchanged as a string.
                    v = zorv::ui::parseEditText(value, ds->field(fi));
                } catch (const zorv::ConvertError&) {
                    v = zorv::db::Value(value);
                }
            }
            ds->setValue(DataField(), v);
            // The edit shows the field as written (a value typed before the search is gone).
            DataLink()->reset();
        } else {
            SetText(value);
        }
    }
    // Runs after the search part even when the user cancelled it or ButtonSearchDialog is off.
    if (OnClickBtn) OnClickBtn(this);
}

bool TIDBEdit::Execute()
{
    if (!ConnectionAssigned()) throw EEstSearchDialogException(QStringLiteral("Conexão Inválida"));
    // One window per edit: a second call brings the open one to the front and reports no choice.
    if (FFrmSearchDialog) {
        FFrmSearchDialog->raise();
        FFrmSearchDialog->activateWindow();
        return false;
    }
    bool searchable = false;
    // At least one field must be marked for searching, otherwise no criteria line could be built.
    for (const TEstSearchDialogField& f : FSearchDialogFieldList) searchable = searchable || f.Search;
    if (!searchable) throw EEstSearchDialogException(QStringLiteral("No search fields are defined for the search dialog"));
    if (SearchQuery.join(QString()).trimmed().isEmpty())
        throw EEstSearchDialogException(QStringLiteral("No search query is defined for the search dialog"));
    // The count statement is needed only when a row limit is set.
    if (Max > 0 && CountQuery.join(QString()).trimmed().isEmpty())
        throw EEstSearchDialogException(QStringLiteral("No count query is defined for the search dialog"));

    SearchDataset* search = GetSearchDataSet();
    SearchDataset* count = GetCountDataSet();
    search->filterRecord = OnFilterRecord;
    search->filtered = true;
    // The hooks read the remembered statement when the dataset opens, not now, so SetSearchSql has
    // to have run before the opening.
    search->beforeOpen = [this](SearchDataset&) {
        if (OnBeforeExecuteSearchQuery) OnBeforeExecuteSearchQuery(this, FLastSearchSql);
    };
    search->afterOpen = [this](SearchDataset& ds) {
        if (OnAfterExecuteSearchQuery) OnAfterExecuteSearchQuery(this, FLastSearchSql, &ds);
    };
    count->beforeOpen = [this](SearchDataset&) {
        if (OnBeforeExecuteCountQuery) OnBeforeExecuteCountQuery(this, FLastCountSql);
    };
    count->afterOpen = [this](SearchDataset& ds) {
        if (OnAfterExecuteCountQuery) OnAfterExecuteCountQuery(this, FLastCountSql, &ds);
    };

    // Cleared before the window appears, so a cancelled search leaves no row from an earlier one.
    FResultRecord.clear();
    FResultQuery.clear();

    // An edit that is itself the top-level window gives no owner.
    QWidget* owner = window() != this ? window() : nullptr;
    const bool mdi = SearchStyle == ssMDIChild;
    // The settings callback is passed to the creation because the window needs them while it is
    // being built.
    TFrmEstSearchDialog* dialog = FrmEstSearchDialogClass(owner, mdi, [this](TFrmEstSearchDialog* d) { SetupDialog(d); });
    FFrmSearchDialog = dialog;
    dialog->FrmEstSearchDialogPresetCustomizeClass = ::FrmEstSearchDialogPresetCustomizeClass;
    dialog->OnInitControls = [this](QObject* sender, const TEstSearchDialogField* field, QComboBox* fieldControl, int comparison,
                                    QComboBox* comparisonControl, QLineEdit* valueControl, bool usingOperator,
                                    QComboBox* operatorControl) {
        DoInitControls(sender, field, fieldControl, comparison, comparisonControl, valueControl, usingOperator, operatorControl);
    };

    if (SearchStyle == ssModal) {
        // Owned by this scope, so the window is destroyed on return and also when an exception
        // leaves the block.
        std::unique_ptr<TFrmEstSearchDialog> owned(dialog);
        bool chosen = false;
        try {
            if (zorv::ui::execModal(*dialog) == QDialog::Accepted) {
                // Copied while the window and its datasets are still open; DoClose closes the
                // datasets just below.
                FResultRecord = dialog->GetResultRecord();
                FResultQuery = dialog->GetResultQuery();
                chosen = true;
            }
            DoClose();
        } catch (...) {
            // The window is about to be destroyed during unwinding; the pointer must not make the
            // next Execute believe it is still open.
            FFrmSearchDialog = nullptr;
            throw;
        }
        FFrmSearchDialog = nullptr;
        return chosen;
    }
    // The other styles return at once, and these two callbacks take over the work done after a
    // modal run.
    dialog->OnOK = [this](QObject*) { DialogOK(); };
    dialog->OnCancel = [this](QObject*) { DialogCancel(); };
    dialog->show();
    return false;
}

// Works on the Dialog parameter and not on FFrmSearchDialog, which Execute assigns only after the
// creation has returned.
void TIDBEdit::SetupDialog(TFrmEstSearchDialog* Dialog)
{
    Dialog->SearchStyle = SearchStyle;
    Dialog->setWindowTitle(DialogCaption);
    // Width and height are set separately, so a 0 in either keeps the window's own size in that
    // direction.
    if (DialogWidth != 0) Dialog->resize(DialogWidth, Dialog->height());
    if (DialogHeight != 0) Dialog->resize(Dialog->width(), DialogHeight);
    Dialog->SearchDataSet = GetSearchDataSet();
    Dialog->CountDataSet = GetCountDataSet();
    Dialog->SearchQuery = SearchQuery.join(QStringLiteral("\r\n"));
    Dialog->CountQuery = CountQuery.join(QStringLiteral("\r\n"));
    Dialog->MaxCriteria = FMaxCriteria;
    Dialog->CriteriaCount = FCriteriaCount;
    Dialog->Max = Max;
    Dialog->CaseFormatUpper = FCaseFormatUpper;
    Dialog->CaseFormatLower = FCaseFormatLower;
    Dialog->RegistryPath = FullRegistryPath();
    Dialog->Store = Store;
    Dialog->StoreVersion = StoreVersion;
    Dialog->CompareFormatDate = CompareFormatDate;
    Dialog->CompareFormatTime = CompareFormatTime;
    Dialog->CompareFormatDateTime = CompareFormatDateTime;
    Dialog->QuotedDateTime = QuotedDateTime;
    Dialog->QuoteChar = QuoteChar;
    Dialog->DecimalChar = DecimalChar;
    Dialog->IgnoreEmptyValues = IgnoreEmptyValues;
    Dialog->ClearValueOnFieldChange = ClearValueOnFieldChange;
    Dialog->HelpContext = HelpContext;
    Dialog->HelpKeyword = HelpKeyword;
    Dialog->HelpType = HelpType;
    Dialog->SetSearchDialogFieldList(FSearchDialogFieldList);
    Dialog->ShowPresets = ShowPresets;
    Dialog->ShowPresetsCustomization = ShowPresetsCustomization;
    Dialog->ShowHint = ShowHint;
    Dialog->SetSearchPresetList(FSearchPresetList);
    Dialog->AdditionalWhere = AdditionalWhere;
    Dialog->StartOpen = StartOpen;
    Dialog->StartPreset = StartPreset;
    // Goes through SetSearchSql so that the statement is remembered for the before and after
    // hooks.
    Dialog->OnSetSearchQuery = [this](QObject*, const QString& sql, const zorv::db::Params& params) {
        SetSearchSql(sql, params);
    };
    Dialog->OnSetCountQuery = [this](QObject*, const QString& sql, const zorv::db::Params& params) { SetCountSql(sql, params); };
}

void TIDBEdit::SetSearchSql(const QString& SQL, const zorv::db::Params&)
{
    // Keeps just the text for the hooks; the parameter values are not used here.
    FLastSearchSql = SQL;
}

void TIDBEdit::SetCountSql(const QString& SQL, const zorv::db::Params&)
{
    FLastCountSql = SQL;
}

void TIDBEdit::DialogOK()
{
    // The window can already be gone when the callback arrives; then the earlier result stays and
    // OnSelect is not raised.
    if (!FFrmSearchDialog) return;
    FResultRecord = FFrmSearchDialog->GetResultRecord();
    FResultQuery = FFrmSearchDialog->GetResultQuery();
    DoSelect();
}

void TIDBEdit::DialogCancel()
{
    DoClose();
}

void TIDBEdit::DoClose()
{
    // The handler runs first, while the datasets are still open and the window is still known.
    if (OnClose) OnClose(this);
    // For a modal search Execute clears the pointer itself, once this method has returned.
    if (SearchStyle != ssModal) FFrmSearchDialog = nullptr;
    if (SearchDataset* s = GetSearchDataSet()) s->close();
    if (SearchDataset* c = GetCountDataSet()) c->close();
}

void TIDBEdit::DoSelect()
{
    if (OnSelect) OnSelect(this);
}

void TIDBEdit::DoInitControls(QObject*, const TEstSearchDialogField* Field, QComboBox* FieldControl, int Comparison,
                              QComboBox* ComparisonControl, QLineEdit* ValueControl, bool UsingOperator,
                              QComboBox* OperatorControl)
{
    if (OnInitControls)
        OnInitControls(this, Field, FieldControl, Comparison, ComparisonControl, ValueControl, UsingOperator, OperatorControl);
}

void TIDBEdit::Close()
{
    if (!FFrmSearchDialog) return;
    // A modal window is cancelled, which ends the loop Execute is waiting in; the others are
    // simply closed.
    if (SearchStyle == ssModal)
        FFrmSearchDialog->DoCancel();
    else
        FFrmSearchDialog->close();
}

QString TIDBEdit::FullRegistryPath() const
{
    // The form the edit is on, not the main window it is docked in nor the dialog showing it.
    const QWidget* owner = zorv::ui::formOf(this);
    // Without a form around the edit, the application object's class name takes its place in the
    // path.
    const QString className = owner && owner != this
                                  ? QString::fromLatin1(owner->metaObject()->className())
                                  : QString::fromLatin1(QCoreApplication::instance()->metaObject()->className());
    // The path ends in the form's class and the edit's name: a RegistryPath of A\B, a form class
    // TForm1 and an edit edtCode give A\B\TForm1\edtCode. Edits with equal names on forms of one
    // class therefore share a path, and renaming either part leads to a new one.
    if (!RegistryPath.isEmpty()) return QStringLiteral("%1\\%2\\%3").arg(RegistryPath, className, objectName());
    return QStringLiteral("%1\\%2\\LastSearch\\%3\\%4")
        .arg(QStringLiteral("Software\\Vureruze"), ExecutableBaseName(), className, objectName());
}

void TIDBEdit::Assign(const TIDBEdit& Source)
{
    // Going through the setter also drops a statement prepared on another connection.
    SetConnectionDialog(Source.FConnectionDialog);
    FCriteriaCount = Source.FCriteriaCount;
    FMaxCriteria = Source.FMaxCriteria;
    SearchQuery = Source.SearchQuery;
    CountQuery = Source.CountQuery;
    Max = Source.Max;
    RegistryPath = Source.RegistryPath;
    DialogCaption = Source.DialogCaption;
    DialogWidth = Source.DialogWidth;
    DialogHeight = Source.DialogHeight;
    Store = Source.Store;
    CompareFormatDate = Source.CompareFormatDate;
    CompareFormatTime = Source.CompareFormatTime;
    CompareFormatDateTime = Source.CompareFormatDateTime;
    QuotedDateTime = Source.QuotedDateTime;
    QuoteChar = Source.QuoteChar;
    DecimalChar = Source.DecimalChar;
    FCaseFormatUpper = Source.FCaseFormatUpper;
    FCaseFormatLower = Source.FCaseFormatLower;
    SearchStyle = Source.SearchStyle;
    TrueExpression = Source.TrueExpression;
    AdditionalWhere = Source.AdditionalWhere;
    StartOpen = Source.StartOpen;
    StartPreset = Source.StartPreset;
    // Must be copied before SetDefaults, which applies the defaults at once by this set. Settings
    // assigned above may be overwritten by it, while those assigned below take the source's value
    // in any case.
    DefaultSet = Source.DefaultSet;
    SetDefaults(Source.FDefaults);
    IgnoreEmptyValues = Source.IgnoreEmptyValues;
    ClearValueOnFieldChange = Source.ClearValueOnFieldChange;
    HelpContext = Source.HelpContext;
    HelpKeyword = Source.HelpKeyword;
    HelpType = Source.HelpType;
    FSearchDialogFieldList.Assign(Source.FSearchDialogFieldList);
    FSearchPresetList.Assign(Source.FSearchPresetList);
    ShowPresets = Source.ShowPresets;
    ShowPresetsCustomization = Source.ShowPresetsCustomization;
    OnFilterRecord = Source.OnFilterRecord;
    OnBeforeExecuteSearchQuery = Source.OnBeforeExecuteSearchQuery;
    OnAfterExecuteSearchQuery = Source.OnAfterExecuteSearchQuery;
    OnBeforeExecuteCountQuery = Source.OnBeforeExecuteCountQuery;
    OnAfterExecuteCountQuery = Source.OnAfterExecuteCountQuery;
    OnInitControls = Source.OnInitControls;
    OnSelect = Source.OnSelect;
    OnClose = Source.OnClose;
}

// ---- results --------------------------------------------------------------------------------

const TEstSearchDialogResultField* TIDBEdit::ResultField(const QString& FieldName) const
{
    // Names compare without case and the first match wins. The pointer leads into FResultRecord,
    // so it must not be kept across another search, which clears the record.
    for (const auto& f : FResultRecord)
        if (f.FieldName.compare(FieldName, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

const TEstSearchDialogResultField& TIDBEdit::RequiredResultField(const QString& FieldName) const
{
    const TEstSearchDialogResultField* f = ResultField(FieldName);
    // The getters without a default come through here, so a misspelled name raises an exception
    // and does not pass for an empty value.
    if (!f) throw EEstSearchDialogException(QStringLiteral("Field %1 is not a searchdialog result field").arg(FieldName));
    return *f;
}

bool TIDBEdit::ResultFieldExists(const QString& FieldName) const
{
    return ResultField(FieldName) != nullptr;
}

bool TIDBEdit::ResultFieldIsNull(const QString& FieldName) const
{
    const TEstSearchDialogResultField* f = ResultField(FieldName);
    // A field missing from the result counts as null, so the getters with a default return that
    // default for it and do not throw.
    return !f || f->IsNull;
}

QString TIDBEdit::ResultFieldAsString(const QString& FieldName) const
{
    return RequiredResultField(FieldName).FieldValue;
}

QString TIDBEdit::ResultFieldAsString(const QString& FieldName, const QString& Default) const
{
    return ResultFieldIsNull(FieldName) ? Default : ResultFieldAsString(FieldName);
}

int TIDBEdit::ResultFieldAsInteger(const QString& FieldName) const
{
    const QString text = RequiredResultField(FieldName).FieldValue;
    bool ok = false;
    // Surrounding blanks are ignored and the base is fixed at 10, so " 010 " gives 10. Empty text,
    // "4,5" or a number beyond the int range raises ConvertError.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok) throw zorv::ConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return v;
}

int TIDBEdit::ResultFieldAsInteger(const QString& FieldName, int Default) const
{
    // The default covers null and missing fields only; text that is present but not a number still
    // throws.
    return ResultFieldIsNull(FieldName) ? Default : ResultFieldAsInteger(FieldName);
}

zorv::Money TIDBEdit::ResultFieldAsFloat(const QString& FieldName) const
{
    return zorv::Money::parse(RequiredResultField(FieldName).FieldValue);
}

zorv::Money TIDBEdit::ResultFieldAsFloat(const QString& FieldName, zorv::Money Default) const
{
    return ResultFieldIsNull(FieldName) ? Default : ResultFieldAsFloat(FieldName);
}

QDateTime TIDBEdit::ResultFieldAsDateTime(const QString& FieldName) const
{
    const QString text = RequiredResultField(FieldName).FieldValue.trimmed();
    QDateTime v = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // A date alone counts as midnight: "05/03/2024" fails the first format and becomes 05/03/2024
    // 00:00:00. A time without seconds, such as "05/03/2024 14:30", fits neither format and ends
    // in the exception.
    if (!v.isValid()) v = QDateTime(QDate::fromString(text, QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
    if (!v.isValid()) throw zorv::ConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(text));
    return v;
}

QDateTime TIDBEdit::ResultFieldAsDateTime(const QString& FieldName, const QDateTime& Default) const
{
    return ResultFieldIsNull(FieldName) ? Default : ResultFieldAsDateTime(FieldName);
}
