/*
 * Adjusts stock Qt widgets for the windows: typed case, widths, colours, tooltips and focus.
 * Finding a form rests on one dynamic property, which markAsForm sets and formOf looks for while
 * climbing the parents. CaptionButton leaves the stored caption alone and converts its breaks only
 * to measure and to paint; both must use shown(), or the text would not fit the button.
 */
#include "platform/ui/Widgets.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QValidator>

namespace zorv::ui {

namespace {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place, which the edit then takes over, and refuses nothing.
    State validate(QString& text, int&) const override
    {
        text = text.toUpper();
        return Acceptable;
    }
};

} // namespace

namespace {
constexpr const char* kFormProperty = "zorvForm";
} // namespace

void markAsForm(QWidget* form)
{
    form->setProperty(kFormProperty, true);
}

// The climb starts at the widget itself and stops at its window, so a marked form inside a window
// is found first. Null comes back for a null widget.
QWidget* formOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->isWindow() || w->property(kFormProperty).toBool()) return const_cast<QWidget*>(w);
    return nullptr;
}

void upperCase(QLineEdit* edit)
{
    // An edit holds one validator, so this replaces any set before; the edit owns it.
    edit->setValidator(new UpperCaseValidator(edit));
}

void compactCombo(QComboBox* combo, int chars)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(chars);
    const auto dicas = [combo](int first, int last) {
        for (int i = first; i <= last && i < combo->count(); ++i)
            if (!combo->itemText(i).isEmpty()) combo->setItemData(i, combo->itemText(i), Qt::ToolTipRole);
    };
    // An empty combo gives last = -1 and the loop does not run.
    dicas(0, combo->count() - 1);
    // Watches the model the combo has now, so set a model of your own before calling compactCombo.
    QObject::connect(combo->model(), &QAbstractItemModel::rowsInserted, combo,
                     [dicas](const QModelIndex&, int first, int last) { dicas(first, last); });
    const auto atual = [combo] { combo->setToolTip(combo->currentText()); };
    atual();
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, atual);
}

void widthForText(QLineEdit* edit, const QString& widest)
{
    // Applies the style's font first, since the measures below depend on it.
    edit->ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(edit);
    // The 1000 is only a trial width: if the style leaves 994 for the contents, the frame takes 6.
    // A text of 90 px then needs 90 + 5 + 6 = 101, plus margins.
    option.rect = QRect(0, 0, 1000, edit->sizeHint().height());
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const int frame = option.rect.width() - edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width();
    const QMargins text = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    // The edit keeps 2 px on each side of its text, and 1 more for the cursor after it.
    const int width = edit->fontMetrics().horizontalAdvance(widest) + 5 + frame + text.left() + text.right() + contents.left()
                      + contents.right();
    // Only ever widens: a larger minimum set earlier stays.
    edit->setMinimumWidth(std::max(edit->minimumWidth(), width));
}

void readOnlyLook(QWidget* box, bool readOnly)
{
    const QPalette around = box->parentWidget() ? box->parentWidget()->palette() : QApplication::palette(box);
    QPalette p = box->palette();
    // All three groups are set so that the colour holds when the window loses focus or the box is
    // disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, around.color(group, readOnly ? QPalette::Button : QPalette::Base));
    box->setPalette(p);
}

QString CaptionButton::shown(const QString& caption)
{
    QString s = caption;
    // The pair goes first; otherwise "a\r\nb" would show two breaks instead of one.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return s;
}

QSize CaptionButton::sizeHint() const
{
    if (!text().contains(u'\r')) return QPushButton::sizeHint();
    // As the button measures itself, with the caption as it is shown.
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown(text());
    int w = 0, h = 0;
    if (!icon().isNull()) {
        w = iconSize().width() + 4;
        h = iconSize().height();
    }
    const QSize texto = fontMetrics().size(Qt::TextShowMnemonic, option.text);
    w += texto.width();
    h = std::max(h, texto.height());
    option.rect.setSize(QSize(w, h));
    // The style adds its own borders and padding around the measured content.
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(w, h), this);
}

QSize CaptionButton::minimumSizeHint() const
{
    // Keeps a layout from squeezing a caption of several lines below its full size.
    return text().contains(u'\r') ? sizeHint() : QPushButton::minimumSizeHint();
}

void CaptionButton::paintEvent(QPaintEvent* event)
{
    if (!text().contains(u'\r')) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown(text());
    p.drawControl(QStyle::CE_PushButton, option);
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text, QBoxLayout* row, bool takesFocus)
{
    auto* b = new CaptionButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons inside a QDialog are auto-default unless told otherwise, and Enter would press one.
    b->setAutoDefault(false);
    if (!takesFocus) b->setFocusPolicy(Qt::NoFocus);
    if (row) row->addWidget(b);
    return b;
}

void releaseBeforeDelete(QWidget* window)
{
    if (!window) return;
    window->hide();
    // Read after hiding, which can itself move the focus; focus held outside the window is left
    // alone.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == window || window->isAncestorOf(focus))) focus->clearFocus();
}

} // namespace zorv::ui
