/*
 * Stacks two pages built by one local lambda, so both get the same footer and exit wiring, and
 * starts on the print queue page. Both buttons run the exit action inherited from TfrmUniversal.
 */
#include "TFrmEtiquetas.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TFrmEtiquetas::TFrmEtiquetas(QWidget* parent) : TfrmUniversal(parent)
{
    setWindowTitle(QStringLiteral("Impressão de Etiquetas"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // Takes the button pointer by reference so that it fills the member passed in. Both members
    // are therefore set only after their call, which is why the buttons get their object names
    // below.
    auto pagina = [this](const QString& nome, QPushButton*& sair) {
        auto* p = new QWidget(PageControl1);
        p->setObjectName(nome);
        auto* l = new QVBoxLayout(p);
        l->addStretch();
        auto* rodape = new QHBoxLayout();
        rodape->addStretch();
        sair = new QPushButton(QStringLiteral("Sair | Esc."), p);
        connect(sair, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
        rodape->addWidget(sair);
        l->addLayout(rodape);
        PageControl1->addWidget(p);
        return p;
    };
    TabImpressao = pagina(QStringLiteral("TabImpressao"), btnSairImpressao);
    TabProdutos = pagina(QStringLiteral("TabProdutos"), btnSairProdutos);
    btnSairImpressao->setObjectName(QStringLiteral("btnSairImpressao"));
    btnSairProdutos->setObjectName(QStringLiteral("btnSairProdutos"));
    PageControl1->setCurrentWidget(TabImpressao);
}
