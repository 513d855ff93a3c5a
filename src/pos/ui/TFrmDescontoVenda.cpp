/*
 * Edits one discount as a percentage or as a value and keeps the two edits consistent through
 * TDescontoItemPDV. Typing sets the flag of that edit and clears the other's; leaving the edit or
 * confirming runs SairPercentual or SairValor, which checks the number, rewrites the other edit
 * and clears the flag. The percentage in EditDesconto is the result: Percentual reads it for the
 * caller and for the total shown.
 */
#include "pos/ui/TFrmDescontoVenda.h"

#include "foundation/ui/TSistemaMensagens.h"
#include "pos/ui/TDialogoPDV.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using zorv::Money;

namespace {

// Empty text, or text that does not parse, counts as zero, so an emptied edit means no discount.
Money numero(const QLineEdit* e)
{
    return Money::tryParse(e->text().trimmed()).value_or(Money());
}

} // namespace

TFrmDescontoVenda::TFrmDescontoVenda(const TDescontoItemPDV& aDesconto, Money aPercentual, QWidget* parent)
    : QDialog(parent), FReceber(aDesconto.Base()), FDesconto(aDesconto)
{
    setObjectName(QStringLiteral("FrmDescontoVenda"));
    setWindowTitle(QStringLiteral("Desconto do Item"));
    auto* v = new QVBoxLayout(this);
    lblReceber = new QLabel(this);
    lblReceber->setObjectName(QStringLiteral("lblReceber"));
    QFont f = lblReceber->font();
    f.setPointSize(16);
    f.setBold(true);
    lblReceber->setFont(f);
    v->addWidget(lblReceber);
    auto* form = new QFormLayout();
    EditDesconto = new QLineEdit(this);
    EditDesconto->setObjectName(QStringLiteral("EditDesconto"));
    // The pattern limits only the shape: 150,00 can be typed and is left for RecusaPercentual to
    // judge.
    EditDesconto->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}(,[0-9]{0,2})?")), EditDesconto));
    EditDescontoValor = new QLineEdit(this);
    EditDescontoValor->setObjectName(QStringLiteral("EditDescontoValor"));
    EditDescontoValor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}(,[0-9]{0,2})?")), EditDescontoValor));
    for (QLineEdit* e : {EditDesconto, EditDescontoValor}) {
        e->setFont(f);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(this);
    }
    form->addRow(QStringLiteral("Desconto %"), EditDesconto);
    form->addRow(QStringLiteral("Valor"), EditDescontoValor);
    v->addLayout(form);
    v->addLayout(TDialogoPDV::Botoes(this, BtnConfirmar, BtnSair));
    connect(BtnConfirmar, &QPushButton::clicked, this, [this] { Confirmar(); });
    // textEdited fires for the operator's typing but not for setText, so bringing one edit in step
    // does not put it in charge.
    connect(EditDesconto, &QLineEdit::textEdited, this, [this] {
        FEditPercent = true;
        FEditValor = false;
    });
    connect(EditDescontoValor, &QLineEdit::textEdited, this, [this] {
        FEditValor = true;
        FEditPercent = false;
    });

    // Both edits start from the same rounded percentage with the flags false, so confirming
    // untouched changes nothing.
    const Money p = TDescontoItemPDV::Percentual(aPercentual);
    EditDesconto->setText(p.format(2, false));
    EditDescontoValor->setText(FDesconto.ValorDoPercentual(p).format(2, false));
    MostrarReceber();
    EditDesconto->setFocus();
    EditDesconto->selectAll();
}

Money TFrmDescontoVenda::Percentual() const
{
    return TDescontoItemPDV::Percentual(numero(EditDesconto));
}

void TFrmDescontoVenda::MostrarReceber()
{
    // The total comes from the text of EditDesconto, so that edit must be updated before this is
    // called.
    lblReceber->setText(QStringLiteral("A Receber: R$ ") + FDesconto.Total(Percentual()).format(2));
}

// Returns true at once when the percentage was not the last thing typed, which lets Confirmar call
// both checks in turn.
bool TFrmDescontoVenda::SairPercentual()
{
    if (!FEditPercent) return true;
    const Money p = numero(EditDesconto);
    const QString recusa = TDescontoItemPDV::RecusaPercentual(p);
    if (!recusa.isEmpty()) {
        // The message box takes the focus away from the edit; the flag keeps eventFilter from
        // running the same check again meanwhile.
        FAvisando = true;
        TSistemaMensagens::Informar(recusa);
        FAvisando = false;
        // clear() leaves FEditPercent set, so the emptied edit is checked again as zero on the
        // next leave and the value follows it.
        EditDesconto->clear();
        EditDesconto->setFocus();
        return false;
    }
    EditDescontoValor->setText(FDesconto.ValorDoPercentual(p).format(2, false));
    FEditPercent = false; // both in step
    MostrarReceber();
    return true;
}

bool TFrmDescontoVenda::SairValor()
{
    if (!FEditValor) return true;
    const Money valor = numero(EditDescontoValor);
    const QString recusa = FDesconto.RecusaValor(valor);
    if (!recusa.isEmpty()) {
        FAvisando = true;
        TSistemaMensagens::Informar(recusa);
        FAvisando = false;
        EditDescontoValor->clear();
        EditDescontoValor->setFocus();
        return false;
    }
    const Money p = FDesconto.PercentualDoValor(valor);
    EditDesconto->setText(p.format(2, false));
    // The value the posting will store for that percentage (a centavo may differ from the
    // value typed).
    EditDescontoValor->setText(FDesconto.ValorDoPercentual(p).format(2, false));
    FEditValor = false; // both in step
    MostrarReceber();
    return true;
}

void TFrmDescontoVenda::Confirmar()
{
    // At most one flag is set, so at most one of the two does any work; a refusal stops here with
    // the dialog open.
    if (!SairPercentual() || !SairValor()) return;
    accept();
}

bool TFrmDescontoVenda::eventFilter(QObject* o, QEvent* e)
{
    // Leaving an edit for another control (Enter, Tab, a click); not a box over the dialog, nor
    // the dialog closing.
    const auto saindo = [e] {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason;
    };
    // The setFocus calls after a refusal carry another focus reason, so they do not start a check
    // on the edit being left.
    if (e->type() == QEvent::FocusOut && !FAvisando && isVisible() && saindo()) {
        if (o == EditDesconto)
            SairPercentual();
        else if (o == EditDescontoValor)
            SairValor();
    }
    return QDialog::eventFilter(o, e);
}

void TFrmDescontoVenda::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5: Confirmar(); return;
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_Return:
    // focusNextChild moves with the Tab reason, so Enter passes through the same check in
    // eventFilter as Tab.
    case Qt::Key_Enter: focusNextChild(); return;
    default: QDialog::keyPressEvent(e);
    }
}
