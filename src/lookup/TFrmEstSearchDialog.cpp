/*
 * Runs a search window: lines of field, comparison, value and operator are turned into a WHERE
 * clause, the host is handed the finished SQL through callbacks, and the rows found are shown in a
 * grid to pick from. The constructor builds the widgets and calls the host's setup; the first show
 * event then fills the boxes, presets and stored criteria. A search runs from SearchClick through
 * ExecuteSearch and ReplaceWhere to BuildWhere. Widgets of a line are found by object name with a
 * two-digit line number, and FLineCount says how many lines exist. Closing saves the criteria and
 * presets once, whichever way the window ends.
 */
#include "TFrmEstSearchDialog.h"
#include "EstSearchDialogUtils.h"
#include "LookupErrors.h"
#include "SearchDialogStore.h"
#include "TEstSearchDialogIntl.h"
#include "platform/db/Error.h"
#include "platform/ui/Modal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace zorv::lookup;

// Replaceable factory for the dialog: assigning another function here lets a program supply a
// derived form. The setup callback goes on to the constructor, which runs it.
TFrmEstSearchDialogClass FrmEstSearchDialogClass = [](QWidget* owner, bool mdi, TFrmEstSearchDialog::TSetupCallback setup) {
    return new TFrmEstSearchDialog(owner, mdi, std::move(setup));
};
TFrmEstSearchDialogPresetCustomizeClass FrmEstSearchDialogPresetCustomizeClass = DefaultPresetCustomizeClass();

namespace {

// The header labels and the boxes below them share these widths, which keeps the columns aligned;
// the value column takes the space left over.
constexpr int kFieldWidth = 161;
constexpr int kComparisonWidth = 145;
constexpr int kOperatorWidth = 130;

QString nn(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// Shows the wait cursor for the length of a scope. Qt stacks override cursors, so each set needs
// its restore, and the destructor gives it even when an exception leaves the scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The order matters here: the widgets must exist before the host's callback runs, since it may
// touch them, and the captions come after it because they depend on the settings it makes, such as
// SearchStyle and ShowHint.
TFrmEstSearchDialog::TFrmEstSearchDialog(QWidget* AOwner, bool Mdi, TSetupCallback OnSetup)
    : QDialog(AOwner), FOnSetup(std::move(OnSetup)), FMdi(Mdi)
{
    setObjectName(QStringLiteral("FrmEstSearchDialog"));
    // The member hides the global of the same name, hence the leading ::. It is copied before the
    // setup callback, so a host can choose another customize form for this dialog alone.
    FrmEstSearchDialogPresetCustomizeClass = ::FrmEstSearchDialogPresetCustomizeClass;
    BuildWindow();
    setWindowTitle(EstSearchDialogIntl()->CaptionDialog);
    // The host's settings overwrite the defaults.
    if (FOnSetup) FOnSetup(this);

    const TEstSearchDialogIntl* t = EstSearchDialogIntl();
    const bool modal = SearchStyle == ssModal;
    actMore->setText(t->ButtonMore);
    actLess->setText(t->ButtonLess);
    actSearch->setText(t->ButtonSearch);
    actOK->setText(modal ? t->ButtonOK : t->ButtonSelect);
    actCancel->setText(modal ? t->ButtonCancel : t->ButtonClose);
    actCustomize->setText(t->ButtonCustomize);
    btnMore->setText(t->ButtonMore);
    btnLess->setText(t->ButtonLess);
    btnSearch->setText(t->ButtonSearch);
    btnCustomize->setText(t->ButtonCustomize);
    if (ShowHint) {
        cbxField01->setToolTip(t->HintField);
        cbxComparison01->setToolTip(t->HintComparison);
        edtValue01->setToolTip(t->HintValue);
        cbxOperator01->setToolTip(t->HintOperator);
        btnMore->setToolTip(t->HintMore);
        btnLess->setToolTip(t->HintLess);
        btnSearch->setToolTip(t->HintSearch);
        btnCustomize->setToolTip(t->HintCustomize);
        cbxPreset->setToolTip(t->HintPreset);
    }
    lblTitle->setText(windowTitle());
    // A non-modal window deletes itself on closing, so a host must not use its pointer afterwards.
    // A modal one stays alive for the caller to read the result.
    if (SearchStyle != ssModal) setAttribute(Qt::WA_DeleteOnClose);
}

TFrmEstSearchDialog::~TFrmEstSearchDialog()
{
    // The dataset is not deleted here. The grid merely lets go of it, and only if it still shows
    // this dataset.
    if (SearchDataSet && grdResult->model() == SearchDataSet) grdResult->setModel(nullptr);
}

// Creates the widgets with this dialog, or a child of it, as parent, so Qt deletes them with it.
// Boxes stay empty here; InitializeDialog fills them once the settings are known.
void TFrmEstSearchDialog::BuildWindow()
{
    resize(674, 422);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // Centres the window by its initial size: the top left corner lies 337 pixels left of and
        // 211 above the middle of the free screen area.
        move(r.center() - QPoint(674 / 2, 422 / 2));
    }

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFixedHeight(40);
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblTitle->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f3b5c, stop:1 #3d6d9e); }"));
    main->addWidget(lblTitle);

    pnlCriteria = new QWidget(this);
    pnlCriteria->setObjectName(QStringLiteral("pnlCriteria"));
    auto* criteria = new QVBoxLayout(pnlCriteria);
    criteria->setContentsMargins(8, 6, 8, 4);
    criteria->setSpacing(3);

    const TEstSearchDialogIntl* t = EstSearchDialogIntl();
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    QFont bold = font();
    bold.setBold(true);
    lblField = new QLabel(t->LabelField, pnlCriteria);
    lblComparison = new QLabel(t->LabelComparison, pnlCriteria);
    lblValue = new QLabel(t->LabelValue, pnlCriteria);
    lblOperator = new QLabel(t->LabelOperator, pnlCriteria);
    for (QLabel* l : {lblField, lblComparison, lblValue, lblOperator}) l->setFont(bold);
    lblField->setFixedWidth(kFieldWidth);
    lblComparison->setFixedWidth(kComparisonWidth);
    lblOperator->setFixedWidth(kOperatorWidth);
    header->addWidget(lblField);
    header->addWidget(lblComparison);
    header->addWidget(lblValue, 1);
    header->addWidget(lblOperator);
    criteria->addLayout(header);

    pnlInput = new QWidget(pnlCriteria);
    pnlInput->setObjectName(QStringLiteral("pnlInput"));
    auto* input = new QVBoxLayout(pnlInput);
    input->setContentsMargins(0, 0, 0, 0);
    input->setSpacing(3);
    criteria->addWidget(pnlInput);
    BuildLine(1);
    cbxField01 = FieldBox(1);
    cbxComparison01 = ComparisonBox(1);
    edtValue01 = ValueEdit(1);
    pnlOperator01 = OperatorPanel(1);
    cbxOperator01 = OperatorBox(1);
    lblComparison->setBuddy(cbxComparison01);
    lblOperator->setBuddy(cbxOperator01);

    auto* actions = new QHBoxLayout;
    cbxPreset = new QComboBox(pnlCriteria);
    cbxPreset->setObjectName(QStringLiteral("cbxPreset"));
    cbxPreset->setFixedWidth(kFieldWidth);
    cbxPreset->setVisible(false);
    btnCustomize = new QPushButton(pnlCriteria);
    btnCustomize->setObjectName(QStringLiteral("btnCustomize"));
    btnCustomize->setVisible(false);
    btnMore = new QPushButton(pnlCriteria);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnLess = new QPushButton(pnlCriteria);
    btnLess->setObjectName(QStringLiteral("btnLess"));
    btnSearch = new QPushButton(pnlCriteria);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    actions->addWidget(cbxPreset);
    actions->addWidget(btnCustomize);
    actions->addStretch(1);
    actions->addWidget(btnMore);
    actions->addWidget(btnLess);
    actions->addWidget(btnSearch);
    criteria->addLayout(actions);
    main->addWidget(pnlCriteria);

    grdResult = new QTableView(this);
    grdResult->setObjectName(QStringLiteral("grdResult"));
    grdResult->setMinimumSize(600, 200);
    grdResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdResult->setSelectionMode(QAbstractItemView::SingleSelection);
    grdResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control instead of walking through its cells.
    grdResult->setTabKeyNavigation(false);
    QFont gridFont(QStringLiteral("Calibri"));
    gridFont.setPixelSize(11);
    grdResult->setFont(gridFont);
    QFont titles(QStringLiteral("Calibri"));
    titles.setPixelSize(12);
    titles.setBold(true);
    grdResult->horizontalHeader()->setFont(titles);
    // The row height set here also gives eventFilter the number of rows in a page for Page Up and
    // Page Down.
    grdResult->verticalHeader()->setDefaultSectionSize(QFontMetrics(gridFont).height() + 6);
    // Both are needed: key presses arrive at the grid itself, wheel events at its viewport.
    grdResult->installEventFilter(this);
    grdResult->viewport()->installEventFilter(this);
    main->addWidget(grdResult, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    main->addWidget(StatusBar);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 8);
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("(F2) - &Selecionar"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);

    // With auto-default on, a button that gets the focus would take over the Enter key. Here the
    // default moves only between Search and OK, through SetSearchDefault and SetOKDefault.
    for (QPushButton* b : {btnCustomize, btnMore, btnLess, btnSearch, btnOK, btnCancel}) b->setAutoDefault(false);
    btnSearch->setDefault(true);
    btnOK->setEnabled(false);

    // The action is added to the dialog itself and its shortcut reaches the child widgets too, so
    // the key works wherever the focus is in the window. An empty key leaves the action without a
    // shortcut.
    const auto makeAction = [this](const char* name, const QKeySequence& key) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    actMore = makeAction("actMore", QKeySequence(Qt::CTRL | Qt::Key_Equal));
    actLess = makeAction("actLess", QKeySequence(Qt::CTRL | Qt::Key_Minus));
    actSearch = makeAction("actSearch", {});
    actOK = makeAction("actOK", QKeySequence(Qt::Key_F2));
    actCancel = makeAction("actCancel", {});
    actCustomize = makeAction("actCustomize", QKeySequence(Qt::Key_F5));
    actOK->setEnabled(false);
    actCustomize->setEnabled(false);

    connect(actMore, &QAction::triggered, this, &TFrmEstSearchDialog::MoreClick);
    connect(actLess, &QAction::triggered, this, &TFrmEstSearchDialog::LessClick);
    connect(actSearch, &QAction::triggered, this, &TFrmEstSearchDialog::SearchClick);
    // F2 follows the state of the button, so it picks nothing while there is no result row.
    connect(actOK, &QAction::triggered, this, [this] {
        if (btnOK->isEnabled()) DoOK();
    });
    connect(actCancel, &QAction::triggered, this, [this] { DoCancel(); });
    // F5 does nothing while the button is hidden, that is, when the host has not switched preset
    // customization on.
    connect(actCustomize, &QAction::triggered, this, [this] {
        if (btnCustomize->isVisible()) CustomizeClick();
    });
    connect(btnMore, &QPushButton::clicked, this, &TFrmEstSearchDialog::MoreClick);
    connect(btnLess, &QPushButton::clicked, this, &TFrmEstSearchDialog::LessClick);
    connect(btnSearch, &QPushButton::clicked, this, &TFrmEstSearchDialog::SearchClick);
    connect(btnCustomize, &QPushButton::clicked, this, &TFrmEstSearchDialog::CustomizeClick);
    connect(btnOK, &QPushButton::clicked, this, [this] { DoOK(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { DoCancel(); });
    // activated comes only from a choice by the user. Code that calls setCurrentIndex must call
    // ApplyPreset itself, as the shortcut action and InitializeDialog do.
    connect(cbxPreset, &QComboBox::activated, this, [this](int i) { ApplyPreset(i); });
    connect(grdResult, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        if (btnOK->isEnabled()) DoOK();
    });
}

// Makes the widgets of one line at the bottom of pnlInput and wires their signals. The object
// names are a contract: the lookup methods, LineOf, AddCriteriaLine, SearchClick and eventFilter
// depend on the prefix and the two digits. The boxes are left empty for the caller to fill.
void TFrmEstSearchDialog::BuildLine(int Line)
{
    const QString n = nn(Line);
    auto* line = new QWidget(pnlInput);
    line->setObjectName(QStringLiteral("pnlCriteriaLine") + n);
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(4);

    auto* criterium = new QWidget(line);
    criterium->setObjectName(QStringLiteral("pnlCriterium") + n);
    auto* cl = new QHBoxLayout(criterium);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(4);
    auto* field = new QComboBox(criterium);
    field->setObjectName(QStringLiteral("cbxField") + n);
    field->setFixedWidth(kFieldWidth);
    field->setMaxVisibleItems(16);
    auto* comparison = new QComboBox(criterium);
    comparison->setObjectName(QStringLiteral("cbxComparison") + n);
    comparison->setFixedWidth(kComparisonWidth);
    auto* value = new QLineEdit(criterium);
    value->setObjectName(QStringLiteral("edtValue") + n);
    // No more than a criterion holds can be typed or pasted.
    value->setMaxLength(zorv::lookup::MaxValueLength);
    cl->addWidget(field);
    cl->addWidget(comparison);
    cl->addWidget(value, 1);

    auto* opPanel = new QWidget(line);
    opPanel->setObjectName(QStringLiteral("pnlOperator") + n);
    opPanel->setFixedWidth(kOperatorWidth);
    auto* ol = new QHBoxLayout(opPanel);
    ol->setContentsMargins(0, 0, 0, 0);
    auto* op = new QComboBox(opPanel);
    op->setObjectName(QStringLiteral("cbxOperator") + n);
    ol->addWidget(op);

    lineLayout->addWidget(criterium, 1);
    lineLayout->addWidget(opPanel);
    pnlInput->layout()->addWidget(line);

    // Through the filter the arrow, page and wheel events in a value box move the grid or turn the
    // boxes of the line.
    value->installEventFilter(this);
    // textChanged also fires for setText, so filling in a preset or stored values makes Search the
    // default button again.
    connect(value, &QLineEdit::textChanged, this, &TFrmEstSearchDialog::ValueChanged);
    // The line number is read from the box's name when the signal arrives. As activated ignores
    // changes made by code, such code has to call FieldChanged or ComparisonChanged itself.
    connect(field, &QComboBox::activated, this,
            [this, field](int) { zorv::lookup::guarded(this, [&] { FieldChanged(LineOf(field)); }); });
    connect(comparison, &QComboBox::activated, this,
            [this, comparison](int) { zorv::lookup::guarded(this, [&] { ComparisonChanged(LineOf(comparison)); }); });
    if (Line == 1) {
        lblField->setBuddy(field);
        lblValue->setBuddy(value);
    }
}

// ---- lines ------------------------------------------------------------------------------

QComboBox* TFrmEstSearchDialog::FieldBox(int Line) const
{
    // Returns null when the line does not exist; the same holds for the other lookups by name
    // below.
    return findChild<QComboBox*>(QStringLiteral("cbxField") + nn(Line));
}
QComboBox* TFrmEstSearchDialog::ComparisonBox(int Line) const
{
    return findChild<QComboBox*>(QStringLiteral("cbxComparison") + nn(Line));
}
QLineEdit* TFrmEstSearchDialog::ValueEdit(int Line) const
{
    return findChild<QLineEdit*>(QStringLiteral("edtValue") + nn(Line));
}
QComboBox* TFrmEstSearchDialog::OperatorBox(int Line) const
{
    return findChild<QComboBox*>(QStringLiteral("cbxOperator") + nn(Line));
}
QWidget* TFrmEstSearchDialog::OperatorPanel(int Line) const
{
    return findChild<QWidget*>(QStringLiteral("pnlOperator") + nn(Line));
}

// "edtValue07" gives 7. A null control, or a name that does not end in digits, gives 0, which is
// no line.
int TFrmEstSearchDialog::LineOf(const QObject* control) const
{
    return control ? control->objectName().right(2).toInt() : 0;
}

// The box is sorted by label, so its position says nothing about the field list; the list index is
// kept as item data. Returns null when nothing is chosen or the index is out of range. The pointer
// leads into FSearchDialogFieldList and must not outlive a change of that list.
const TEstSearchDialogField* TFrmEstSearchDialog::SelectedField(int Line) const
{
    const QComboBox* box = FieldBox(Line);
    if (!box) throw EEstSearchDialogException(QStringLiteral("Cannot find field combobox for line %1").arg(nn(Line)));
    if (box->currentIndex() < 0) return nullptr;
    const int i = box->currentData().toInt();
    return i >= 0 && i < FSearchDialogFieldList.Count() ? &FSearchDialogFieldList[i] : nullptr;
}

// Returns the TSearchComparison value from the item data, or -1 when nothing is chosen. Which
// position holds which comparison depends on the field type.
int TFrmEstSearchDialog::SelectedComparison(int Line) const
{
    const QComboBox* box = ComparisonBox(Line);
    if (!box) throw EEstSearchDialogException(QStringLiteral("Cannot find comparison combobox for line %1").arg(nn(Line)));
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

int TFrmEstSearchDialog::SelectedOperator(int Line) const
{
    const QComboBox* box = OperatorBox(Line);
    if (!box) throw EEstSearchDialogException(QStringLiteral("Cannot find operator combobox for line %1").arg(nn(Line)));
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

// Rebuilds what depends on the field: the comparisons offered, the selected one and, if so set,
// the value. Code that fills a line must therefore set the field first, call this, and only then
// set comparison and value.
void TFrmEstSearchDialog::FieldChanged(int Line)
{
    QComboBox* comparisons = ComparisonBox(Line);
    QLineEdit* value = ValueEdit(Line);
    if (!comparisons)
        throw EEstSearchDialogException(QStringLiteral("Cannot find comparison combobox for line %1").arg(nn(Line)));
    if (!value) throw EEstSearchDialogException(QStringLiteral("Cannot find value edit for line %1").arg(nn(Line)));
    comparisons->clear();
    const TEstSearchDialogField* field = SelectedField(Line);
    // Without a field the comparison box stays empty and SelectedComparison gives -1.
    if (field) {
        for (TSearchComparison c : ComparisonsForFieldType(field->FieldType)) comparisons->addItem(ComparisonName(c), int(c));
        int at = comparisons->findData(int(field->DefaultComparison));
        // A default the field type does not offer is replaced by the default of the type. If that
        // is not offered either, findData gives -1 and nothing is selected.
        if (at < 0) at = comparisons->findData(int(DefaultComparisonForFieldType(field->FieldType)));
        comparisons->setCurrentIndex(at);
    }
    if (ClearValueOnFieldChange) value->clear();
    UpdateValueEdit(Line);
    InitLineControls(Line);
    edtValue01->setFocus();
}

void TFrmEstSearchDialog::ComparisonChanged(int Line)
{
    UpdateValueEdit(Line);
    InitLineControls(Line);
}

// Once a value changes, Enter means search again rather than accept the current row.
void TFrmEstSearchDialog::ValueChanged()
{
    SetSearchDefault();
}

// Greys the text when the comparison is scEmpty or scNotEmpty. Only the colour changes: the box
// stays editable and keeps its text, so it is back in normal colour after another comparison is
// chosen.
void TFrmEstSearchDialog::UpdateValueEdit(int Line)
{
    QLineEdit* value = ValueEdit(Line);
    if (!value) return;
    const int c = SelectedComparison(Line);
    QPalette p = value->palette();
    p.setColor(QPalette::Text, (c == scEmpty || c == scNotEmpty) ? palette().color(QPalette::Disabled, QPalette::Text)
                                                                 : palette().color(QPalette::Active, QPalette::Text));
    value->setPalette(p);
}

void TFrmEstSearchDialog::InitLineControls(int Line)
{
    QComboBox* op = OperatorBox(Line);
    // isVisibleTo asks whether the operator box would show if the dialog did, so the answer does
    // not depend on the dialog being on screen already.
    DoInitControls(SelectedField(Line), FieldBox(Line), SelectedComparison(Line), ComparisonBox(Line), ValueEdit(Line),
                   op && op->isVisibleTo(this), op);
}

void TFrmEstSearchDialog::DoInitControls(const TEstSearchDialogField* Field, QComboBox* FieldControl, int Comparison,
                                         QComboBox* ComparisonControl, QLineEdit* ValueControl, bool UsingOperator,
                                         QComboBox* OperatorControl)
{
    // The host's hook for adapting the controls of a line. Field may be null and Comparison -1
    // when nothing is chosen.
    if (OnInitControls)
        OnInitControls(this, Field, FieldControl, Comparison, ComparisonControl, ValueControl, UsingOperator, OperatorControl);
}

void TFrmEstSearchDialog::UpdateOperatorVisibility()
{
    if (MaxCriteria < 2) return;
    lblOperator->setVisible(FLineCount > 1);
    for (int i = 1; i <= FLineCount; ++i) {
        if (QWidget* panel = OperatorPanel(i)) panel->setVisible(true);
        if (QComboBox* box = OperatorBox(i)) box->setVisible(i < FLineCount);
    }
}

// Keeps the buttons and their shortcut actions in step, so that the line count stays between 1 and
// MaxCriteria.
void TFrmEstSearchDialog::UpdateMoreLess()
{
    btnLess->setEnabled(FLineCount > 1);
    actLess->setEnabled(FLineCount > 1);
    btnMore->setEnabled(FLineCount < MaxCriteria);
    actMore->setEnabled(FLineCount < MaxCriteria);
}

// Appends a line modelled on the existing ones, or does nothing at MaxCriteria. FieldIndex is an
// index into the field list; a value outside it, such as -1, repeats the field of the line above.
// An index whose field is not in the box leaves the field unselected.
void TFrmEstSearchDialog::AddCriteriaLine(int FieldIndex)
{
    if (FLineCount >= MaxCriteria) return;
    setUpdatesEnabled(false);
    QWidget* focused = QApplication::focusWidget();
    // The name without its two digits tells the kind of control: "edtValue01" gives "edtValue",
    // and the focus then moves to the same kind of box in the new line. Any other focused control,
    // such as a button, matches no kind and keeps the focus.
    const QString focusKind = focused ? focused->objectName().left(focused->objectName().size() - 2) : QString();
    const int above = FLineCount;
    const int n = FLineCount + 1;
    BuildLine(n);
    // The count must rise before UpdateOperatorVisibility and UpdateMoreLess run, since both work
    // from it. CriteriaCount is kept equal to it.
    FLineCount = n;
    CriteriaCount = n;

    QComboBox* field = FieldBox(n);
    // The item data is copied along with the text; SelectedField depends on it.
    for (int i = 0; i < cbxField01->count(); ++i) field->addItem(cbxField01->itemText(i), cbxField01->itemData(i));
    field->setToolTip(cbxField01->toolTip());
    int at = -1;
    if (FieldIndex >= 0 && FieldIndex < FSearchDialogFieldList.Count())
        at = field->findData(FieldIndex);
    else
        at = FieldBox(above)->currentIndex();
    field->setCurrentIndex(at);

    QComboBox* comparison = ComparisonBox(n);
    QComboBox* comparisonAbove = ComparisonBox(above);
    for (int i = 0; i < comparisonAbove->count(); ++i)
        comparison->addItem(comparisonAbove->itemText(i), comparisonAbove->itemData(i));
    comparison->setCurrentIndex(comparison->count() > 2 ? 2 : -1);
    comparison->setToolTip(cbxComparison01->toolTip());
    ValueEdit(n)->setToolTip(edtValue01->toolTip());

    QComboBox* op = OperatorBox(n);
    for (int i = 0; i < cbxOperator01->count(); ++i) op->addItem(cbxOperator01->itemText(i), cbxOperator01->itemData(i));
    // With three or more entries the third is preselected, otherwise none. The box stays hidden
    // until a further line follows this one.
    op->setCurrentIndex(op->count() > 2 ? 2 : -1);
    op->setToolTip(cbxOperator01->toolTip());
    setUpdatesEnabled(true);

    if (focusKind == QLatin1String("cbxField"))
        field->setFocus();
    else if (focusKind == QLatin1String("cbxComparison"))
        comparison->setFocus();
    else if (focusKind == QLatin1String("edtValue"))
        ValueEdit(n)->setFocus();
    else if (focusKind == QLatin1String("cbxOperator"))
        op->setFocus();

    UpdateOperatorVisibility();
    UpdateMoreLess();
    UpdateValueEdit(n);
    InitLineControls(n);
}

// Removes the last line and does nothing when only one is left.
void TFrmEstSearchDialog::RemoveCriteriaLine()
{
    if (FLineCount <= 1) return;
    QWidget* line = findChild<QWidget*>(QStringLiteral("pnlCriteriaLine") + nn(FLineCount));
    if (!line) throw EEstSearchDialogException(QStringLiteral("Cannot decrease nr of criteria"));
    // Must be asked before the delete, after which the focused widget may be gone. The focus then
    // passes to the value box of the new last line.
    const bool hadFocus = line->isAncestorOf(QApplication::focusWidget());
    // Deleted at once, not later: a line added right afterwards gets the same names, and findChild
    // must not come upon the old widgets.
    delete line;
    --FLineCount;
    CriteriaCount = FLineCount;
    if (hadFocus) ValueEdit(FLineCount)->setFocus();
    UpdateOperatorVisibility();
    UpdateMoreLess();
}

void TFrmEstSearchDialog::MoreClick()
{
    zorv::lookup::guarded(this, [this] { AddCriteriaLine(-1); });
}

void TFrmEstSearchDialog::LessClick()
{
    zorv::lookup::guarded(this, [this] { RemoveCriteriaLine(); });
}

// ---- defaults and results -------------------------------------------------------------------

void TFrmEstSearchDialog::SetSearchDefault()
{
    // OK needs an open result with at least one row. It may stay enabled here while Enter goes to
    // Search, so an earlier result can still be picked.
    const bool ok = SearchDataSet && SearchDataSet->isOpen() && !SearchDataSet->isEmpty();
    btnOK->setDefault(false);
    btnSearch->setDefault(true);
    btnOK->setEnabled(ok);
    actOK->setEnabled(ok);
}

// Makes Enter pick the current row. Without rows OK is disabled and the default button is left as
// it was.
void TFrmEstSearchDialog::SetOKDefault()
{
    const bool ok = SearchDataSet && SearchDataSet->isOpen() && !SearchDataSet->isEmpty();
    btnOK->setEnabled(ok);
    actOK->setEnabled(ok);
    if (ok) {
        btnSearch->setDefault(false);
        btnOK->setDefault(true);
    }
}

// Returns -1 when there is no row to take. With rows but no current cell, the first row counts as
// current.
int TFrmEstSearchDialog::CurrentRow() const
{
    if (!SearchDataSet || !SearchDataSet->isOpen() || SearchDataSet->isEmpty()) return -1;
    const QModelIndex i = grdResult->currentIndex();
    return i.isValid() ? i.row() : 0;
}

// Gives the current row field by field in the dataset's order, or an empty record when there is
// none. IsNull is kept apart because the text alone need not tell a null from an empty value.
TEstSearchDialogResultRecord TFrmEstSearchDialog::GetResultRecord() const
{
    TEstSearchDialogResultRecord out;
    const int row = CurrentRow();
    if (row < 0) return out;
    for (int i = 0; i < SearchDataSet->fieldCount(); ++i) {
        TEstSearchDialogResultField f;
        f.FieldName = SearchDataSet->field(i).name;
        f.Value = SearchDataSet->value(row, i);
        f.IsNull = f.Value.isNull();
        f.FieldValue = SearchDataset::asText(f.Value);
        out.push_back(f);
    }
    return out;
}

QString TFrmEstSearchDialog::GetResultList() const
{
    QStringList lines;
    // The two-argument arg() fills both places in one pass, so a value that contains "%1" comes
    // through unchanged.
    for (const auto& f : GetResultRecord()) lines << QStringLiteral("%1=%2").arg(f.FieldName, f.FieldValue);
    return lines.join(QStringLiteral("\r\n"));
}

QString TFrmEstSearchDialog::StatusText() const
{
    return StatusBar->currentMessage();
}

// Moves the current row by delta and stops at either end. The dataset loads rows in portions, so
// more are fetched until the target is there or none are left. With 12 rows in total, row 8 and
// delta 10 aim at 18 and end on 11, the last one.
void TFrmEstSearchDialog::MoveGrid(int delta)
{
    if (!SearchDataSet || !SearchDataSet->isOpen() || SearchDataSet->isEmpty()) return;
    int row = CurrentRow();
    if ((delta < 0 && row <= 0)) return;
    int target = row + delta;
    while (target >= SearchDataSet->recordCount() && SearchDataSet->canFetchMore({})) SearchDataSet->fetchMore({});
    target = std::clamp(target, 0, SearchDataSet->recordCount() - 1);
    if (target == row) return;
    // Keeps the current column; without a current cell the column is -1 and becomes 0.
    grdResult->setCurrentIndex(SearchDataSet->index(target, std::max(0, grdResult->currentIndex().column())));
}

// ---- the search ------------------------------------------------------------------------------

zorv::lookup::WhereSettings TFrmEstSearchDialog::Settings() const
{
    // Taken afresh on each call, so a setting the host changes while the dialog is open counts
    // from the next search.
    WhereSettings s;
    s.QuoteChar = QuoteChar;
    s.QuotedDateTime = QuotedDateTime;
    s.DecimalChar = DecimalChar;
    s.CompareFormatDate = CompareFormatDate;
    s.CompareFormatTime = CompareFormatTime;
    s.CompareFormatDateTime = CompareFormatDateTime;
    s.CaseFormatUpper = CaseFormatUpper;
    s.CaseFormatLower = CaseFormatLower;
    s.IgnoreEmptyValues = IgnoreEmptyValues;
    s.TextCollation = TextCollation;
    s.AdditionalWhere = AdditionalWhere;
    s.TrueExpression = TrueExpression;
    return s;
}

QString TFrmEstSearchDialog::ApplyCaseFormat(const QString& Text, TSearchCase SearchCase)
{
    return zorv::lookup::ApplyCaseFormat(Text, SearchCase, Settings());
}

// Collects the lines as shown, with a null field or a -1 comparison or operator where nothing is
// chosen, and leaves their meaning to the library function of the same name.
zorv::lookup::WhereClause TFrmEstSearchDialog::BuildWhere()
{
    std::vector<WhereLine> lines;
    for (int n = 1; n <= FLineCount; ++n) {
        WhereLine l;
        l.Field = SelectedField(n);
        l.Comparison = SelectedComparison(n);
        QLineEdit* value = ValueEdit(n);
        if (!value) throw EEstSearchDialogException(QStringLiteral("Cannot find value edit for line %1").arg(nn(n)));
        l.Value = value->text();
        l.Operator = SelectedOperator(n);
        lines.push_back(l);
    }
    try {
        return zorv::lookup::BuildWhere(lines, Settings());
    } catch (const WhereValueError& e) {
        if (QLineEdit* v = ValueEdit(e.Line + 1)) v->setFocus();
        throw EEstSearchDialogException(e.message());
    }
}

// Returns the statement with its WHERE part filled in, together with the parameters that belong to
// it; the two must be passed on together.
std::pair<QString, zorv::db::Params> TFrmEstSearchDialog::ReplaceWhere(const QString& Statement)
{
    WhereClause where;
    // While the dialog opens with no preset chosen, the lines are left out: only AdditionalWhere
    // limits the rows and there are no parameters.
    if (FInitializing && cbxPreset->currentIndex() < 0)
        where.Text = AdditionalWhere;
    else
        where = BuildWhere();
    return {zorv::lookup::ReplaceWhere(Statement, where.Text, TrueExpression), where.Params};
}

// The dialog does not put SQL into the dataset itself: the host's callback does, and ExecuteSearch
// opens the dataset right after it.
void TFrmEstSearchDialog::DoSetSearchQuery(const QString& SQL, const zorv::db::Params& Params)
{
    if (OnSetSearchQuery) OnSetSearchQuery(this, SQL, Params);
}

void TFrmEstSearchDialog::DoSetCountQuery(const QString& SQL, const zorv::db::Params& Params)
{
    if (OnSetCountQuery) OnSetCountQuery(this, SQL, Params);
}

namespace {

// A value typed that the database's character set cannot hold (an emoji) is the user's to
// fix: said so plainly, not as an invalid search.
void rethrowTextTheDatabaseCannotHold(const std::exception& e)
{
    // For any other error this simply returns, and the caller goes on to throw its own message. It
    // must therefore be called first in the handler.
    if (const auto* banco = dynamic_cast<const zorv::db::Error*>(&e); banco && banco->isTransliterationFailure())
        throw EEstSearchDialogException(banco->message());
}

} // namespace

// Counts first when a limit is set, then runs the search itself. Errors leave as
// EEstSearchDialogException with the SQL in the text; SearchClick shows them, while during opening
// they reach showEvent.
void TFrmEstSearchDialog::ExecuteSearch()
{
    // The flag marks a message left by the previous search, either too many records or none found.
    if (FMaxMessageSet) {
        StatusBar->clearMessage();
        FMaxMessageSet = false;
    }
    // With Max at 0 or below there is no limit, and the count query is not run.
    if (Max > 0) {
        const auto [countSql, countParams] = ReplaceWhere(CountQuery);
        qint64 count = 0;
        try {
            DoSetCountQuery(countSql, countParams);
            CountDataSet->open();
        } catch (const std::exception& e) {
            rethrowTextTheDatabaseCannotHold(e);
            throw EEstSearchDialogException(QStringLiteral("Não foi determinado um contador, invalid count query (%1)\r\n%2")
                                                .arg(zorv::messageOf(e), countSql));
        }
        if (CountDataSet->fieldCount() == 0)
            throw EEstSearchDialogException(QStringLiteral("Cannot find count field, search count query has an invalid format"));
        try {
            // The count is the first column of the first row; a result without rows counts as 0.
            count = CountDataSet->isEmpty() ? 0 : CountDataSet->value(0, 0).toInt64();
        } catch (const std::exception& e) {
            CountDataSet->close();
            throw EEstSearchDialogException(
                QStringLiteral("Cannot determine count, invalid count fieldtype (%1)").arg(zorv::messageOf(e)));
        }
        // Max itself is still allowed: with a limit of 500, 500 rows are fetched and 501 are not.
        // In that case the search stops before the result dataset is touched, so an earlier result
        // stays in the grid.
        if (count > Max) {
            StatusBar->showMessage(
                FormatIndexed(EstSearchDialogIntl()->MessageTooManyRecords, {QString::number(count), QString::number(Max)}));
            FMaxMessageSet = true;
            CountDataSet->close();
            return;
        }
        CountDataSet->close();
    }

    const auto [sql, params] = ReplaceWhere(SearchQuery);
    grdResult->setUpdatesEnabled(false);
    try {
        // The old result is closed before the host sets the new statement and its parameters.
        SearchDataSet->close();
        DoSetSearchQuery(sql, params);
        SearchDataSet->open();
        // Has to follow open(), because it looks the fields up in the result.
        SetupResultFields();
        // The query and its parameters are recorded only after the search has succeeded.
        FResultQuery = sql;
        FResultParams = params;
    } catch (const std::exception& e) {
        // Painting must be switched on again on this path too, or the grid would stay frozen after
        // a failed search.
        grdResult->setUpdatesEnabled(true);
        SetSearchDefault();
        rethrowTextTheDatabaseCannotHold(e);
        throw EEstSearchDialogException(
            QStringLiteral("Cannot determine result, invalid search query (%1)\r\n%2").arg(zorv::messageOf(e), sql));
    }
    grdResult->setUpdatesEnabled(true);
    if (!SearchDataSet->isEmpty()) {
        // Selecting the first row lets Enter accept it at once.
        grdResult->setCurrentIndex(SearchDataSet->index(0, 0));
        SetOKDefault();
    } else {
        // A search that found nothing says so, until the next search.
        StatusBar->showMessage(EstSearchDialogIntl()->MessageNoRecords);
        // Set here as well so that the next search clears this message.
        FMaxMessageSet = true;
        SetSearchDefault();
    }
}

void TFrmEstSearchDialog::SetupResultFields()
{
    // A format is applied only where the result really has the field; a listed field the query
    // does not return is passed over.
    for (const TEstSearchDialogField& f : FSearchDialogFieldList)
        if (SearchDataSet->fieldIndex(f.FieldName) >= 0 && !f.DisplayFormat.isEmpty())
            SetFieldDisplayFormat(*SearchDataSet, f.FieldName, f.DisplayFormat);
}

void TFrmEstSearchDialog::SearchClick()
{
    // The error is held until the wait cursor's scope has ended, so the message box appears with
    // the normal cursor and after the focus has been settled.
    std::exception_ptr error;
    {
        WaitCursor wait;
        try {
            ExecuteSearch();
        } catch (...) {
            error = std::current_exception();
        }
    }
    // A value that could not be read keeps the focus in its own box.
    const QWidget* focus = QApplication::focusWidget();
    if (!error || !focus || !focus->objectName().startsWith(QLatin1String("edtValue"))) edtValue01->setFocus();
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            showError(e, this);
        }
    }
}

// ---- initialisation ---------------------------------------------------------------------------

void TFrmEstSearchDialog::SetSearchDialogFieldList(const TEstSearchDialogFieldList& Value)
{
    // Set the list before the dialog is first shown: InitializeDialog fills the field box and the
    // grid columns from it, and the box items hold indexes into it.
    FSearchDialogFieldList.Assign(Value);
}

void TFrmEstSearchDialog::SetSearchPresetList(const TEstSearchPresetList& Value)
{
    // Copies first, then registers, because the preset box and the shortcut actions keep pointers
    // to the dialog's own presets, not to the host's.
    FSearchPresetList.Assign(Value);
    for (int i = 0; i < FSearchPresetList.Count(); ++i) RegisterPreset(i);
}

// Makes a preset selectable in the box and, if it has a shortcut, by key. The item data is the
// preset's address, which stays good when others are added or removed because the list holds each
// preset through its own pointer. Presets without criteria are not listed, so box positions and
// list indexes can differ.
void TFrmEstSearchDialog::RegisterPreset(int Index)
{
    TEstSearchPresetItem& p = FSearchPresetList.PresetItems(Index);
    if (p.Criteria.Count() < 1) return;
    QString text = p.Name;
    if (p.ShortCut != 0)
        text = QStringLiteral("%1 (%2)").arg(
            p.Name, QKeySequence(QKeyCombination::fromCombined(p.ShortCut)).toString(QKeySequence::NativeText));
    cbxPreset->addItem(text, QVariant::fromValue(reinterpret_cast<quintptr>(&p)));
    if (p.ShortCut != 0) {
        auto* a = new QAction(this);
        a->setShortcut(QKeySequence(QKeyCombination::fromCombined(p.ShortCut)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        // The action remembers the preset, not its position, since positions shift when a preset
        // is removed. It looks the position up each time the key is pressed.
        TEstSearchPresetItem* item = &p;
        connect(a, &QAction::triggered, this, [this, item] {
            for (int i = 0; i < cbxPreset->count(); ++i)
                if (reinterpret_cast<TEstSearchPresetItem*>(cbxPreset->itemData(i).value<quintptr>()) == item) {
                    cbxPreset->setCurrentIndex(i);
                    ApplyPreset(i);
                    return;
                }
        });
        // Kept so that CustomizeClick can delete the action along with the preset.
        p.Action = a;
    }
    // The limit grows to fit the largest preset: with MaxCriteria 3 and a preset of five criteria
    // it becomes 5.
    if (p.Criteria.Count() > MaxCriteria) MaxCriteria = p.Criteria.Count();
}

// Brings the number of lines to that of the preset, then fills them from top to bottom. The index
// is a position in the preset box, not in the preset list.
void TFrmEstSearchDialog::ApplyPreset(int PresetBoxIndex)
{
    zorv::lookup::guarded(this, [&] {
        if (PresetBoxIndex < 0 || PresetBoxIndex >= cbxPreset->count()) return;
        const auto* p = reinterpret_cast<TEstSearchPresetItem*>(cbxPreset->itemData(PresetBoxIndex).value<quintptr>());
        if (!p) return;
        const int count = p->Criteria.Count();
        while (FLineCount > count && FLineCount > 1) RemoveCriteriaLine();
        while (FLineCount < count && FLineCount < MaxCriteria) AddCriteriaLine(-1);
        for (int i = 1; i <= std::min(count, FLineCount); ++i) {
            const TEstSearchDialogCriterium& c = p->Criteria.CriteriaItems(i - 1);
            QComboBox* field = FieldBox(i);
            int at = -1;
            for (int k = 0; k < field->count(); ++k) {
                const int fi = field->itemData(k).toInt();
                // k is the position in the box and fi the index in the field list. A field that is
                // not in the box leaves at on -1, so nothing is selected in that line.
                if (FSearchDialogFieldList[fi].FieldName.compare(c.FieldName, Qt::CaseInsensitive) == 0) {
                    at = k;
                    break;
                }
            }
            field->setCurrentIndex(at);
            // Must precede the comparison and the value: it rebuilds the comparison list and may
            // clear the value box.
            if (at >= 0) FieldChanged(i);
            QComboBox* comparison = ComparisonBox(i);
            int ci = comparison->findData(int(c.Comparison));
            // A comparison that the field type does not offer is replaced by the first one it
            // does.
            if (ci < 0 && comparison->count() > 0) ci = 0;
            comparison->setCurrentIndex(ci);
            ComparisonChanged(i);
            ValueEdit(i)->setText(c.Value);
            UpdateValueEdit(i);
            // The operator of the last criterion joins nothing and is not applied.
            if (i < count) {
                QComboBox* op = OperatorBox(i);
                op->setCurrentIndex(op->findData(int(c.Operator)));
            }
        }
        if (cbxPreset->hasFocus()) {
            cbxPreset->hidePopup();
        } else {
            int line = p->Criteria.InitialFocusItemIndex + 1;
            if (line < 1 || line > FLineCount) line = 1;
            ValueEdit(line)->setFocus();
        }
    });
}

void TFrmEstSearchDialog::InitializeDialog()
{
    FInitializing = true;
    // Clears the flag on every way out, including an exception, since ReplaceWhere treats searches
    // differently while it is set.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FInitializing};

    if (!SearchDataSet) throw EEstSearchDialogException(QStringLiteral("Search dataset not set"));
    if (!CountDataSet) throw EEstSearchDialogException(QStringLiteral("Count dataset not set"));
    if (!OnSetSearchQuery) throw EEstSearchDialogException(QStringLiteral("Search query set event not set"));
    if (!OnSetCountQuery) throw EEstSearchDialogException(QStringLiteral("Count query set event not set"));

    // The checks above come first so that the grid is never given a null dataset here and the
    // callbacks are known to exist before a search can start.
    grdResult->setModel(SearchDataSet);
    FMaxMessageSet = false;

    // Field box (sorted by label, as people read it) and the grid's columns (list order).
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    cbxField01->clear();
    int firstSearchable = -1;
    QList<SearchDataset::Column> columns;
    for (int i = 0; i < FSearchDialogFieldList.Count(); ++i) {
        const TEstSearchDialogField& f = FSearchDialogFieldList[i];
        if (f.Search) {
            // Finds the place that keeps the box sorted. Comparing with <= puts a label after
            // those equal to it, so equal labels keep their list order.
            int at = 0;
            while (at < cbxField01->count() && collator.compare(cbxField01->itemText(at), f.DisplayLabel) <= 0) ++at;
            cbxField01->insertItem(at, f.DisplayLabel, i);
            if (firstSearchable < 0) firstSearchable = i;
        }
        // Fields that cannot be searched still get a column, so column i is always field i of the
        // list. The width loop below relies on that.
        columns.append(SearchDataset::Column{f.FieldName, f.DisplayLabel});
    }
    SearchDataSet->setColumns(columns);
    const QFontMetrics fm(grdResult->font());
    for (int i = 0; i < FSearchDialogFieldList.Count(); ++i) {
        const TEstSearchDialogField& f = FSearchDialogFieldList[i];
        // A width in pixels goes before one in characters. Ten characters with a "0" six pixels
        // wide give 10 * 6 + 4 = 64 pixels; with neither set, the column keeps its width.
        if (f.DisplayColumnWidth > 0)
            grdResult->setColumnWidth(i, f.DisplayColumnWidth);
        else if (f.DisplayWidth > 0)
            grdResult->setColumnWidth(i, fm.horizontalAdvance(u'0') * f.DisplayWidth + 4);
    }

    if (cbxField01->count() > 0 && firstSearchable >= 0) {
        // The starting field is the first searchable one in list order, not the first in the box.
        // With "Nome" listed before "Código", the box shows "Código" first but "Nome" is selected,
        // at position 1.
        cbxField01->setCurrentIndex(cbxField01->findData(firstSearchable));
        FieldChanged(1);
    }
    edtValue01->clear();

    cbxOperator01->clear();
    // Relies on the operators having consecutive values from soAnd to soOrAll. The value is stored
    // as item data, and SelectedOperator reads it back.
    for (int o = soAnd; o <= soOrAll; ++o) cbxOperator01->addItem(OperatorName(o), o);
    cbxOperator01->setCurrentIndex(0);

    if (CriteriaCount > 1) {
        const int target = std::min(CriteriaCount, std::max(MaxCriteria, 1));
        CriteriaCount = 1;
        for (int k = 1; FLineCount < target; ++k) AddCriteriaLine(k);
    }

    if (MaxCriteria < 2) {
        lblOperator->setVisible(false);
        pnlOperator01->setVisible(false);
    } else {
        lblOperator->setVisible(true);
        UpdateOperatorVisibility();
    }
    const bool many = MaxCriteria > 1;
    btnMore->setVisible(many);
    btnLess->setVisible(many);
    actMore->setEnabled(many);
    actLess->setEnabled(many);
    btnOK->setEnabled(false);
    actOK->setEnabled(false);
    if (many) UpdateMoreLess();

    bool presetApplied = false;
    // Qt selects the first item added to an empty combo box. Without this reset ReplaceWhere would
    // take that for a chosen preset.
    cbxPreset->setCurrentIndex(-1);
    if (StartPreset >= 0 && StartPreset < FSearchPresetList.Count()) {
        // StartPreset is an index into the preset list, so the box entry is found by address. A
        // preset that was not listed for lack of criteria is not applied.
        const TEstSearchPresetItem* want = &FSearchPresetList.PresetItems(StartPreset);
        for (int i = 0; i < cbxPreset->count(); ++i)
            if (reinterpret_cast<TEstSearchPresetItem*>(cbxPreset->itemData(i).value<quintptr>()) == want) {
                cbxPreset->setCurrentIndex(i);
                ApplyPreset(i);
                presetApplied = true;
                break;
            }
    }

    cbxPreset->setVisible(cbxPreset->count() > 0 && ShowPresets);
    const bool customise = ShowPresets && ShowPresetsCustomization;
    btnCustomize->setVisible(customise);
    btnCustomize->setEnabled(customise);
    actCustomize->setEnabled(customise);

    // Comes after the start preset, so stored criteria, where there are any, replace what the
    // preset put in the lines.
    if (Store != dsNone) LoadLastSearch(Store == dsFieldsAndValues);
    LoadPresets();
    // Listing presets selects none of them.
    if (!presetApplied) cbxPreset->setCurrentIndex(-1);

    edtValue01->setFocus();
    InitLineControls(1);

    // Called directly rather than through SearchClick, so a failing first search counts as a
    // failed opening.
    if (StartOpen)
        ExecuteSearch();
    else if (IgnoreEmptyValues)
        SetSearchDefault();
}

// ---- stored criteria and presets --------------------------------------------------------------

void TFrmEstSearchDialog::LoadLastSearch(bool WithValues)
{
    // Fields, comparisons and operators are stored as positions in their boxes. Positions that no
    // longer exist select nothing, so a shorter field list does no harm to the reading.
    const auto stored = readLastSearch(RegistryPath, StoreVersion);
    if (!stored) return;
    const int count = std::min(stored->CriteriaCount, std::max(MaxCriteria, 1));
    while (FLineCount < count) {
        // Ends the loop if no line was added, which would otherwise repeat for ever.
        const int before = FLineCount;
        AddCriteriaLine(-1);
        if (FLineCount == before) break;
    }
    while (FLineCount > std::max(count, 1)) RemoveCriteriaLine();
    for (int i = 1; i <= FLineCount && i <= int(stored->Lines.size()); ++i) {
        const auto& l = stored->Lines[size_t(i - 1)];
        QComboBox* field = FieldBox(i);
        field->setCurrentIndex(l.Field >= 0 && l.Field < field->count() ? l.Field : -1);
        // The comparison position refers to the list of this field's type, so that list has to be
        // rebuilt before the position is used.
        if (field->currentIndex() >= 0) FieldChanged(i);
        QComboBox* comparison = ComparisonBox(i);
        comparison->setCurrentIndex(l.Comparison >= 0 && l.Comparison < comparison->count() ? l.Comparison : -1);
        if (comparison->currentIndex() >= 0) ComparisonChanged(i);
        // A line stored without a value gets an empty one.
        if (WithValues) ValueEdit(i)->setText(l.Value.value_or(QString()));
        if (i < FLineCount) {
            QComboBox* op = OperatorBox(i);
            op->setCurrentIndex(l.Operator >= 0 && l.Operator < op->count() ? l.Operator : -1);
        }
    }
}

// Writes the positions that LoadLastSearch reads back. The values are always gathered; WithValues
// is passed on to the writer.
void TFrmEstSearchDialog::SaveLastSearch(bool WithValues)
{
    StoredLastSearch s;
    s.CriteriaCount = FLineCount;
    for (int i = 1; i <= FLineCount; ++i) {
        StoredLastSearch::Line l;
        l.Field = FieldBox(i)->currentIndex();
        l.Comparison = ComparisonBox(i)->currentIndex();
        l.Value = ValueEdit(i)->text();
        l.Operator = OperatorBox(i)->currentIndex();
        s.Lines.push_back(l);
    }
    writeLastSearch(RegistryPath, StoreVersion, s, WithValues);
}

void TFrmEstSearchDialog::LoadPresets()
{
    for (const TEstSearchPresetItem& stored : readPresets(RegistryPath, StoreVersion)) {
        TEstSearchPresetItem& item = FSearchPresetList.Add(stored.Name, stored.ShortCut, stored.Criteria);
        // Add does not take this mark as an argument. Without it the preset would not be offered
        // for removal in CustomizeClick, nor count as one to be stored.
        item.Custom = true;
        RegisterPreset(FSearchPresetList.Count() - 1);
    }
}

void TFrmEstSearchDialog::SavePresets()
{
    writePresets(RegistryPath, StoreVersion, FSearchPresetList);
}

// Lets the user either save the current lines as a new preset or remove one of his own. The change
// is made to the list in memory; ClosingWork stores it when the dialog closes.
void TFrmEstSearchDialog::CustomizeClick()
{
    zorv::lookup::guarded(this, [this] {
        const auto factory =
            FrmEstSearchDialogPresetCustomizeClass ? FrmEstSearchDialogPresetCustomizeClass : DefaultPresetCustomizeClass();
        // The form has this dialog as parent but is owned here, so it goes at the end of the call
        // instead of piling up until the dialog closes.
        std::unique_ptr<TFrmEstSearchDialogPresetCustomize> frm(factory(this));
        for (int i = 0; i < FSearchPresetList.Count(); ++i)
            if (FSearchPresetList.PresetItems(i).Custom) frm->AddCustomPreset(&FSearchPresetList.PresetItems(i));
        if (zorv::ui::execModal(*frm) != QDialog::Accepted) return;
        if (frm->AddSelected()) {
            TEstSearchPresetCriteria criteria;
            for (int i = 1; i <= FLineCount; ++i) {
                const TEstSearchDialogField* f = SelectedField(i);
                // A line without a field is left out of the preset. A missing comparison is saved
                // as scEqual and a missing operator as soAnd.
                if (!f) continue;
                const int c = SelectedComparison(i);
                const int o = SelectedOperator(i);
                criteria.Add(f->FieldName, c < 0 ? scEqual : TSearchComparison(c), ValueEdit(i)->text(),
                             o < 0 ? soAnd : TSearchOperator(o));
            }
            TEstSearchPresetItem& item = FSearchPresetList.Add(frm->NewName(), frm->NewShortCut(), criteria);
            item.Custom = true;
            RegisterPreset(FSearchPresetList.Count() - 1);
            cbxPreset->setVisible(cbxPreset->count() > 0 && ShowPresets);
        } else if (TEstSearchPresetItem* gone = frm->ItemToRemove()) {
            // The box entry and the shortcut action both hold the preset's address, so they are
            // removed before the preset itself is deleted.
            for (int i = 0; i < cbxPreset->count(); ++i)
                if (reinterpret_cast<TEstSearchPresetItem*>(cbxPreset->itemData(i).value<quintptr>()) == gone) {
                    cbxPreset->removeItem(i);
                    break;
                }
            // The pointer is null for a preset without a shortcut.
            if (gone->Action) delete gone->Action.data();
            const int at = FSearchPresetList.IndexOf(gone);
            if (at >= 0) FSearchPresetList.Delete(at);
        }
    });
}

// ---- OK, cancel, closing ----------------------------------------------------------------------

void TFrmEstSearchDialog::DoOK()
{
    // A modal dialog ends with Accepted. A non-modal one only tells the host, who may take the
    // row, and stays open for further searches.
    if (SearchStyle == ssModal) {
        done(QDialog::Accepted);
        return;
    }
    if (OnOK) OnOK(this);
}

// A modal dialog ends through done(); a non-modal one goes through closeEvent, which tells the
// host.
void TFrmEstSearchDialog::DoCancel()
{
    if (SearchStyle == ssModal)
        done(QDialog::Rejected);
    else
        close();
}

// Qt's own accept would close the dialog in either style; going through DoOK keeps a non-modal
// window open.
void TFrmEstSearchDialog::accept()
{
    DoOK();
}

// Esc arrives here, so it takes the same path as the Cancel button.
void TFrmEstSearchDialog::reject()
{
    DoCancel();
}

// Saves the criteria and presets. Both done and closeEvent call it, and the flag makes the second
// call do nothing. It is set before the work, so a failed save is reported once and does not keep
// the window from closing.
void TFrmEstSearchDialog::ClosingWork()
{
    if (FClosed) return;
    FClosed = true;
    try {
        if (Store != dsNone) SaveLastSearch(Store == dsFieldsAndValues);
        SavePresets();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

// Saves while the controls are still as the user left them, before Qt hides the dialog and ends a
// modal loop.
void TFrmEstSearchDialog::done(int r)
{
    ClosingWork();
    QDialog::done(r);
}

void TFrmEstSearchDialog::closeEvent(QCloseEvent* e)
{
    if (SearchStyle == ssModal) {
        // For a visible dialog Qt's handler calls reject(), which leads through DoCancel to
        // done(), so the title bar's close button saves like Cancel does.
        QDialog::closeEvent(e);
        return;
    }
    // The host is told before anything is saved, and not again if the closing work has already
    // been done. Qt's handler is passed by here, since its reject() would lead back to close().
    if (!FClosed && OnCancel) OnCancel(this);
    ClosingWork();
    e->accept();
}

// Qt sends this event each time the window is shown; the flag limits the initialization to the
// first time. It is set beforehand, so a failed attempt is not repeated.
void TFrmEstSearchDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (FInitialized) return;
    FInitialized = true;
    // The cancel is queued because the window is still being shown at this point; it closes once
    // control is back in the event loop.
    if (!zorv::lookup::guarded(this, [this] { InitializeDialog(); }))
        QMetaObject::invokeMethod(
            this, [this] { DoCancel(); }, Qt::QueuedConnection);
}

// Steps through a box and wraps at the ends: in a box of five, 4 plus 1 gives 0 and 0 minus 1
// gives 4. With nothing selected, down goes to the first entry and up to the last. No activated
// signal follows, so the caller must update the line itself.
void TFrmEstSearchDialog::CycleBox(QComboBox* box, int delta)
{
    if (!box || box->count() == 0) return;
    int i = box->currentIndex() + delta;
    if (i < 0) i = box->count() - 1;
    if (i >= box->count()) i = 0;
    box->setCurrentIndex(i);
}

// Lets the user move through the result without leaving the value box. Returning true uses the
// event up, so the widget does not see it.
bool TFrmEstSearchDialog::eventFilter(QObject* o, QEvent* e)
{
    const bool isValue = o->objectName().startsWith(QLatin1String("edtValue"));
    if (e->type() == QEvent::Wheel && (isValue || o == grdResult->viewport())) {
        const auto* w = static_cast<QWheelEvent*>(e);
        // One row per wheel event, whatever its size. The current row moves, not just the view.
        MoveGrid(w->angleDelta().y() > 0 ? -1 : 1);
        return true;
    }
    if (e->type() == QEvent::KeyPress && o == grdResult) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (btnOK->isEnabled()) DoOK();
            // Used up even when OK is disabled, so Enter in the grid does not go on to press the
            // default Search button.
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress && isValue) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const int key = k->key();
        if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp && key != Qt::Key_PageDown)
            return QDialog::eventFilter(o, e);
        const int line = LineOf(o);
        const Qt::KeyboardModifiers m = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        // Rows that fit in the grid: 300 pixels with rows of 20 give 15. The inner max prevents a
        // division by zero, the outer one makes a page at least one row.
        const int visible =
            std::max(1, grdResult->viewport()->height() / std::max(1, grdResult->verticalHeader()->defaultSectionSize()));
        zorv::lookup::guarded(this, [&] {
            if (key == Qt::Key_PageUp)
                MoveGrid(-visible);
            else if (key == Qt::Key_PageDown)
                MoveGrid(visible);
            else {
                const int delta = key == Qt::Key_Up ? -1 : 1;
                // The modifiers must match exactly: Ctrl turns the field, Shift the comparison,
                // both together the operator, and neither moves the grid. The page keys are
                // handled before this and ignore modifiers.
                if (m == Qt::ControlModifier) {
                    CycleBox(FieldBox(line), delta);
                    FieldChanged(line);
                } else if (m == Qt::ShiftModifier) {
                    CycleBox(ComparisonBox(line), delta);
                    ComparisonChanged(line);
                } else if (m == (Qt::ControlModifier | Qt::ShiftModifier)) {
                    // The last line's operator is hidden, so it is not changed unseen.
                    if (line < FLineCount) CycleBox(OperatorBox(line), delta);
                } else {
                    MoveGrid(delta);
                }
            }
        });
        return true;
    }
    return QDialog::eventFilter(o, e);
}
