#pragma once
// "Configuração de Entrega": where and how an order's goods are delivered. The caller (the
// order entry) creates it, sets the order and its customer, calls NovoRegistro and
// CarregarDadosCliente and shows it modally (zorv::ui::ModalHost); on OK it reads the route
// and the fee. Confirming stores one delivery of the order (TEntregaDados::Gravar); Esc or
// "Esc (Cancelar)" leaves without storing anything.
//
// The address comes from the customer and can be changed; the route is found by CEP and
// neighbourhood ("btnBuscarRota", or leaving the CEP box with eight characters besides "-")
// or chosen in its box; the fee is the route's, and can be typed over until the next
// computation; the delivery is immediate or scheduled for a date and time. The dialog's
// messages are plain boxes with an OK button.
#include "orders/TEntregaDados.h"

#include "foundation/ui/TfrmUniversal.h"

#include <QDate>
#include <QTime>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
namespace zorv::db {
class Connection;
} // namespace zorv::db

class TfrmEntregaConfig : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TfrmEntregaConfig(QWidget* parent = nullptr);
    ~TfrmEntregaConfig() override;

    // Read and written by the caller.
    int FCodigoPedido = 0; // the order the delivery belongs to
    int FCodigoCliente = 0; // the customer whose address fills the delivery
    int FRotaSelecionada = 0; // the chosen route, set on confirmation
    zorv::Money FValorEntrega; // the route's fee; on confirmation the stored fee
    QString FTipoEntrega; // "IMEDIATA" or "AGENDADA"
    QDate FDataAgendada; // today (immediate) or the chosen date (scheduled)
    QTime FHoraAgendada; // the current time (immediate) or the chosen time (scheduled)
    int FCodigoEntrega = 0; // the stored delivery's CODIGO, set on confirmation

    // False when the route or delivery-person lists could not be read at creation (the error
    // was shown): the caller does not show the dialog.
    bool Pronto() const { return FPronto; }

    // A new, empty delivery.
    void NovoRegistro();
    // The customer's address, contact and phone into the delivery (nothing for an unknown
    // customer).
    void CarregarDadosCliente();
    // The route for the CEP and neighbourhood typed, and its fee.
    void BuscarRota();
    // The chosen route's fee into "Valor Entrega" (0 without a route).
    void CalcularValorEntrega();
    // The delivery type from the two options; the date and time only for a scheduled one.
    void AtualizarTipoEntrega();
    // Leaving the CEP box: searches when it holds eight characters besides "-".
    void SairCEP();
    // "F2 (Confirmar)": true when the delivery was stored (the dialog then returns OK).
    bool Confirmar();
    // "Esc (Cancelar)", Esc.
    void Cancelar();

    // The chosen route's CODIGO (0 when none).
    int RotaAtual() const;
    // The delivery as the dialog holds it now.
    TEntrega Entrega() const;

    QGroupBox* GrpEndereco;
    QLineEdit* edtCEP;
    QLineEdit* edtEndereco;
    QLineEdit* edtBairro;
    QLineEdit* edtUF;
    QLineEdit* edtReferencia;
    QLineEdit* edtCidade;
    QGroupBox* GrpContato;
    QLineEdit* edtContato;
    QLineEdit* edtTelefone;
    QGroupBox* GrpRota;
    QPushButton* btnBuscarRota;
    QLineEdit* edtValorEntrega;
    QPlainTextEdit* memObservacao;
    QComboBox* cbRota;
    QGroupBox* GrpTipo;
    QRadioButton* rbImediata;
    QRadioButton* rbAgendada;
    QLabel* lblData;
    QDateEdit* dtpData;
    QLabel* lblHora;
    QTimeEdit* dtpHora;
    QComboBox* cbEntregador;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;

protected:
    void FormCreate() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    zorv::db::Connection* Conexao() const;
    TContextoPedido Contexto() const;
    void CarregarListas();
    void MostrarValor(zorv::Money AValor);
    void Aviso(const QString& ATexto);

    bool FPronto = false;
    bool FFechando = false;
};
