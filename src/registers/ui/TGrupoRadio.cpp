/*
 * Keeps buttons and values in step through one number: a button's id in FGrupo is the position of
 * its value in FValores. Valor and DefinirValor translate through that id, and FMostrando silences
 * valorAlterado while DefinirValor changes the buttons.
 */
#include "TGrupoRadio.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TGrupoRadio::TGrupoRadio(const QString& ATitulo, const QList<std::pair<QString, QString>>& AItens, int AColunas, QWidget* parent)
    : QGroupBox(ATitulo, parent), FGrupo(new QButtonGroup(this))
{
    auto* g = new QGridLayout(this);
    g->setContentsMargins(6, 2, 6, 2);
    // No column count puts all items in one row. With 2 columns, item 3 lands in row 1, column 1.
    const int colunas = AColunas > 0 ? AColunas : int(AItens.size());
    int i = 0;
    for (const auto& [rotulo, valor] : AItens) {
        auto* rb = new QRadioButton(rotulo, this);
        g->addWidget(rb, i / colunas, i % colunas);
        FGrupo->addButton(rb, i);
        FValores << valor;
        ++i;
    }
    connect(FGrupo, &QButtonGroup::idToggled, this, [this](int, bool ligado) {
        if (ligado && !FMostrando) Q_EMIT valorAlterado();
    });
}

QString TGrupoRadio::Valor() const
{
    const int id = FGrupo->checkedId();
    return id < 0 ? QString() : FValores.value(id);
}

void TGrupoRadio::DefinirValor(const QString& AValor)
{
    FMostrando = true;
    const int id = FValores.indexOf(AValor.trimmed());
    if (id >= 0) {
        FGrupo->button(id)->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while all are cleared.
        FGrupo->setExclusive(false);
        for (QAbstractButton* b : FGrupo->buttons()) b->setChecked(false);
        FGrupo->setExclusive(true);
    }
    FMostrando = false;
}

QRadioButton* TGrupoRadio::Botao(const QString& AValor) const
{
    // An unknown value gives index -1, for which the group has no button, so the result is null.
    return qobject_cast<QRadioButton*>(FGrupo->button(int(FValores.indexOf(AValor))));
}

QList<QRadioButton*> TGrupoRadio::Botoes() const
{
    QList<QRadioButton*> out;
    for (QAbstractButton* b : FGrupo->buttons()) out << static_cast<QRadioButton*>(b);
    return out;
}
