/*
 * Builds the shared dialog frame and turns its keys into calls of the virtual Enter and Confirmar,
 * which derived dialogs override. The button row is made by a static method, so other dialogs can
 * use it too.
 */
#include "pos/ui/TDialogoPDV.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDialogoPDV::TDialogoPDV(const QString& aTitulo, const QString& aRotulo, const char* aNomeEdit, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(aTitulo);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(aRotulo, this));
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QString::fromLatin1(aNomeEdit));
    QFont f = FEdit->font();
    f.setPointSize(16);
    FEdit->setFont(f);
    v->addWidget(FEdit);
    v->addLayout(Botoes(this, BtnConfirmar, BtnSair));
    // The lambda calls the virtual method at click time, so a derived dialog's Confirmar runs
    // although the connection is made in the base constructor.
    connect(BtnConfirmar, &QPushButton::clicked, this, [this] { Confirmar(); });
    FEdit->setFocus();
}

// The buttons belong to aDialogo, but the layout is returned without a parent: the caller must add
// it to its own and connect aConfirmar.
QHBoxLayout* TDialogoPDV::Botoes(QDialog* aDialogo, QPushButton*& aConfirmar, QPushButton*& aSair)
{
    auto* h = new QHBoxLayout();
    aConfirmar = new QPushButton(QStringLiteral("F5 - Confirmar"), aDialogo);
    aConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    aSair = new QPushButton(QStringLiteral("Sair (Esc)"), aDialogo);
    aSair->setObjectName(QStringLiteral("btnSair"));
    for (QPushButton* b : {aConfirmar, aSair}) {
        // Keeps QDialog from making either button the default one.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        h->addWidget(b);
    }
    QObject::connect(aSair, &QPushButton::clicked, aDialogo, &QDialog::reject);
    return h;
}

void TDialogoPDV::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Enter(); return;
    case Qt::Key_F5:
        if (FF5Confirma) Confirmar();
        // F5 ends here even when it does not confirm.
        return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(e);
    }
}
