/*
 * Asks for one quantity and keeps it in FValor. The keys press the buttons, and btnOkClick alone
 * reads the text, stores the value and accepts. Cancelling leaves FValor as it was, so Valor is to
 * be read only after the dialog was accepted.
 */
#include "TFrmQtdBalancoEstoque.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmQtdBalancoEstoque::TFrmQtdBalancoEstoque(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmQtdBalancoEstoque"));
    setWindowTitle(QStringLiteral("Quantidade"));
    setFixedSize(320, 130);
    auto* v = new QVBoxLayout(this);
    ValorQtd = new QLineEdit(this);
    ValorQtd->setObjectName(QStringLiteral("ValorQtd"));
    ValorQtd->setAlignment(Qt::AlignCenter);
    QFont f = ValorQtd->font();
    f.setPointSize(f.pointSize() * 2);
    ValorQtd->setFont(f);
    v->addWidget(ValorQtd);
    auto* h = new QHBoxLayout();
    btnOk = new QPushButton(QStringLiteral("Ok (Enter)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    for (QPushButton* b : {btnOk, btnSair}) {
        b->setAutoDefault(false);
        // The buttons take no focus, so it stays in ValorQtd after a click and the next digits
        // typed go there.
        b->setFocusPolicy(Qt::NoFocus);
        h->addWidget(b);
    }
    v->addLayout(h);
    connect(btnOk, &QPushButton::clicked, this, &TFrmQtdBalancoEstoque::btnOkClick);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
}

// Selecting the text lets the first digit replace what an earlier showing of the same dialog left
// in the edit.
void TFrmQtdBalancoEstoque::showEvent(QShowEvent* AEvento)
{
    QDialog::showEvent(AEvento);
    ValorQtd->setFocus();
    ValorQtd->selectAll();
}

void TFrmQtdBalancoEstoque::btnOkClick()
{
    try {
        const QString texto = ValorQtd->text().trimmed();
        // Empty text skips the parser and becomes zero, which the next step turns into 1. So ""
        // and "-3" both give 1, while "0,350" stays as typed.
        zorv::Money valor = texto.isEmpty() ? zorv::Money() : zorv::Money::parse(texto);
        // An entry always counts something.
        if (valor <= zorv::Money()) valor = zorv::Money(1);
        // Reached after a successful parse, so a text that fails leaves the earlier FValor in
        // place and the dialog open.
        FValor = valor;
        accept();
    } catch (const std::exception& e) {
        QString titulo = QCoreApplication::applicationName();
        // An application that has no name set still gets a titled message box.
        if (titulo.isEmpty()) titulo = QStringLiteral("Zorv");
        zorv::ui::messageBox(QMessageBox::NoIcon, titulo, QStringLiteral("Erro: ") + zorv::messageOf(e), QMessageBox::Ok,
                             QMessageBox::NoButton, this);
        ValorQtd->setFocus();
    }
}

void TFrmQtdBalancoEstoque::keyPressEvent(QKeyEvent* AEvento)
{
    switch (AEvento->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: btnOk->click(); return;
    case Qt::Key_Escape: btnSair->click(); return;
    default: QDialog::keyPressEvent(AEvento);
    }
}
