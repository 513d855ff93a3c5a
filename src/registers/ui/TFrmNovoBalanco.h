#pragma once
// The new count dialog: borderless, shows the company and the opening date and time of the
// count being inserted, and its type ("Tipo de Balanço": "Balanço por Contagem" = BASICO,
// "Balanço Completo" = COMPLETO) bound to the count's TIPO. "F5 | Confirmar" closes with OK,
// "F4 | Cancelar" with Cancel; Enter presses Confirmar and Esc Cancelar (F4 and F5 do nothing
// here).
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
namespace zorv::db {
class Dataset;
} // namespace zorv::db
namespace zorv::ui {
class RadioGroup;
} // namespace zorv::ui

class TFrmNovoBalanco : public QDialog {
    Q_OBJECT
public:
    // aBalanco: the count dataset, inserting. aEmpresas: the count window's company chooser,
    // whose list and choice are shown.
    TFrmNovoBalanco(zorv::db::Dataset* aBalanco, const QComboBox* aEmpresas, QWidget* parent = nullptr);

    QComboBox* cbxEmpresa;
    QLineEdit* edtData;
    QLineEdit* edtHora;
    zorv::ui::RadioGroup* rgTipo;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;

protected:
    void keyPressEvent(QKeyEvent* AEvento) override;
};
