/*
 * Builds the choice lists and the field-bound radio groups of the register pages, and gives their
 * save code a trimmed field reader and a way to refuse a value. In a radio group a button's id is
 * also its index in FValores, so a click turns the id into a value and Mostrar turns the field's
 * value back into an id.
 */
#include "CamposCadastro.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"

#include "platform/ui/DataBinding.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QValidator>

namespace registros {

QComboBox* Escolha(std::initializer_list<std::pair<const char*, const char*>> AOpcoes, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    for (const auto& [legenda, valor] : AOpcoes) c->addItem(QString::fromUtf8(legenda), QString::fromUtf8(valor));
    return c;
}

QString TextoCampo(const zorv::db::Dataset& q, const QString& campo)
{
    const zorv::db::Value& v = q.value(campo);
    return v.isNull() ? QString() : v.toString().trimmed();
}

void Recusar(QWidget* AFoco, const QString& AMensagem)
{
    // A disabled edit cannot take the focus, so the focus then stays where it was; the exception
    // is raised either way.
    if (AFoco && AFoco->isEnabled()) AFoco->setFocus();
    throw zorv::Exception(AMensagem);
}

GrupoRadio::GrupoRadio(const QString& ATitulo, std::initializer_list<std::pair<const char*, const char*>> AOpcoes,
                       zorv::db::Dataset* ADataset, const QString& ACampo, QWidget* parent)
    : QGroupBox(ATitulo, parent)
{
    auto* l = new QHBoxLayout(this);
    FGrupo = new QButtonGroup(this);
    int id = 0;
    for (const auto& [legenda, valor] : AOpcoes) {
        auto* rb = new QRadioButton(QString::fromUtf8(legenda), this);
        l->addWidget(rb);
        FGrupo->addButton(rb, id++);
        FValores << QString::fromUtf8(valor);
    }
    l->addStretch();
    FLink = new zorv::ui::FieldLink(ADataset, ACampo, this);
    connect(FLink, &zorv::ui::FieldLink::dataChanged, this, &GrupoRadio::Mostrar);
    connect(FLink, &zorv::ui::FieldLink::activeChanged, this, &GrupoRadio::Mostrar);
    connect(FLink, &zorv::ui::FieldLink::editingChanged, this, &GrupoRadio::Mostrar);
    // idClicked comes from the user's clicks, not from setChecked. Mostrar runs again after the
    // write because edit() may refuse, and the button just clicked must then give way to the
    // field's value.
    connect(FGrupo, &QButtonGroup::idClicked, this, [this](int i) {
        if (FMostrando) return;
        if (FLink->edit()) FLink->setValue(FValores.value(i));
        Mostrar();
    });
    Mostrar();
}

QRadioButton* GrupoRadio::Botao(int AIndice) const
{
    return static_cast<QRadioButton*>(FGrupo->button(AIndice));
}

void GrupoRadio::Mostrar()
{
    FMostrando = true;
    const zorv::db::Value v = FLink->value();
    QAbstractButton* b = v.isNull() ? nullptr : FGrupo->button(int(FValores.indexOf(v.toString())));
    if (b) {
        b->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while the buttons are cleared. This serves NULL and a value not in FValores,
        // whose index -1 matches no button id.
        FGrupo->setExclusive(false);
        for (QAbstractButton* rb : FGrupo->buttons()) rb->setChecked(false);
        FGrupo->setExclusive(true);
    }
    for (QAbstractButton* rb : FGrupo->buttons()) rb->setEnabled(FLink->isActive());
    FMostrando = false;
}

} // namespace registros
