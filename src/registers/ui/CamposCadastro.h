#pragma once
// Small helpers the register windows share for their edit pages.
#include "platform/db/Value.h"

#include <QGroupBox>
#include <QString>

#include <initializer_list>
#include <utility>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace zorv::db {
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class FieldLink;
} // namespace zorv::ui

namespace registros {

// A choice list: each caption with the value stored for it.
QComboBox* Escolha(std::initializer_list<std::pair<const char*, const char*>> AOpcoes, QWidget* parent = nullptr);

// The field as trimmed text ("" for NULL).
QString TextoCampo(const zorv::db::Dataset& q, const QString& campo);

// Puts the focus in the edit and raises the message as the save's error.
[[noreturn]] void Recusar(QWidget* AFoco, const QString& AMensagem);

// A radio group bound to a field: each button stands for a value; choosing one puts the dataset
// into edit and writes its value; the field's value checks its button (none for another value).
// The buttons are enabled while the dataset is open.
class GrupoRadio : public QGroupBox {
    Q_OBJECT
public:
    GrupoRadio(const QString& ATitulo, std::initializer_list<std::pair<const char*, const char*>> AOpcoes,
               zorv::db::Dataset* ADataset, const QString& ACampo, QWidget* parent = nullptr);
    QRadioButton* Botao(int AIndice) const;

private:
    void Mostrar();
    QButtonGroup* FGrupo;
    zorv::ui::FieldLink* FLink;
    QStringList FValores;
    bool FMostrando = false;
};

} // namespace registros
