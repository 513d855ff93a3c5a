#include "pos/ui/TDialogoPDV.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDialogoPDV::TDialogoPDV(const QString& aTitulo, const QString& aRotulo, const char* aNomeEdit, QWidget* parent)
    : QDialog(parent)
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
    auto* h = new QHBoxLayout();
    BtnConfirmar = new QPushButton(QStringLiteral("F5 - Confirmar"), this);
    BtnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    BtnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    BtnSair->setObjectName(QStringLiteral("btnSair"));
    for (QPushButton* b : {BtnConfirmar, BtnSair}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        h->addWidget(b);
    }
    v->addLayout(h);
    connect(BtnConfirmar, &QPushButton::clicked, this, [this] { Confirmar(); });
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    FEdit->setFocus();
}

void TDialogoPDV::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Confirmar();
        return;
    case Qt::Key_F5:
        if (FF5Confirma) Confirmar();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}
