/*
 * Asks for one amount in a small modal window and hands it back to the caller. InformarValor is
 * the way in: it opens the window only when something is left to receive, and Confirmar stores the
 * amount in FVRecebido before accepting, so the value is read only after an accepted close.
 */
#include "TFrmRecebimento.h"

#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/ui/Modal.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using zorv::Money;

TFrmRecebimento::TFrmRecebimento(const QString& aCaption, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmRecebimento"));
    setWindowTitle(QStringLiteral("Recebimento"));
    auto* titulo = new QLabel(QStringLiteral("Informe valor"), this);
    lblTipo = new QLabel(aCaption.trimmed(), this);
    lblTipo->setObjectName(QStringLiteral("lblTipo"));
    EditValor = new QLineEdit(QStringLiteral("0,00"), this);
    EditValor->setObjectName(QStringLiteral("EditValor"));
    EditValor->setAlignment(Qt::AlignRight);
    QFont f = EditValor->font();
    f.setPointSize(f.pointSize() * 2);
    EditValor->setFont(f);
    btnConfirmar = new QPushButton(QStringLiteral("F5 - Confirmar"), this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    // A button with autoDefault would take Enter when focused; without it, Enter reaches
    // keyPressEvent and confirms, even from the leave button.
    for (QPushButton* b : {btnConfirmar, btnSair}) b->setAutoDefault(false);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnSair);
    auto* l = new QVBoxLayout(this);
    l->addWidget(titulo);
    l->addWidget(lblTipo);
    l->addWidget(EditValor);
    l->addLayout(botoes);

    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Confirmar(); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    // With "0,00" selected, the first digit typed replaces it.
    EditValor->selectAll();
    setFocusProxy(EditValor);
    EditValor->setFocus();
}

void TFrmRecebimento::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
    case Qt::Key_Return:
    case Qt::Key_Enter: Confirmar(); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(e);
    }
}

void TFrmRecebimento::Confirmar()
{
    const Money v = TUtilitarios::StringParaFloat(EditValor->text().trimmed()).rounded(2);
    // Rounding comes before the test, so 0.004 becomes zero and is refused; the window stays open
    // with the text selected for retyping.
    if (v <= Money()) {
        TSistemaMensagens::Informar(QStringLiteral("Nenhum valor informado."));
        EditValor->setFocus();
        EditValor->selectAll();
        return;
    }
    FVRecebido = v;
    accept();
}

// Three results: nullopt when the window is closed without confirming, zero when there was nothing
// to receive and no window opened, otherwise the positive amount. aReceber only decides whether to
// ask and does not cap the answer: 50,00 typed against 30,00 returns 50,00.
std::optional<Money> TFrmRecebimento::InformarValor(const QString& aCaption, Money aReceber, QWidget* parent)
{
    if (aReceber <= Money()) {
        TSistemaMensagens::Informar(QStringLiteral("Não há valor a receber."));
        return Money();
    }
    TFrmRecebimento dlg(aCaption, parent);
    if (zorv::ui::execModal(dlg) != QDialog::Accepted) return std::nullopt;
    return dlg.FVRecebido;
}
