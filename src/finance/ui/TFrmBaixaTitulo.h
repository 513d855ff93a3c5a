#pragma once
// The settlement dialogs of receivable and payable titles: settle ("&Baixar (F4)"), reverse
// ("Estornar (F6)") or only show one title. The figures are computed again on every change
// of a rate or an amount; the settlement and the reversal are TBaixaTitulos's postings (one
// each, nothing written on a refusal or failure); the dialog asks about the rest before
// settling, so the balance instalment is part of the same posting.
#include "domain/TTitulosFinanceiros.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

enum class TModoBaixa { Baixar, Estornar, Visualizar };

class TFrmBaixaTitulo : public QDialog {
    Q_OBJECT
public:
    // Loads the company's title; a title that cannot be read leaves the dialog empty (Titulo()
    // Codigo 0) with the reason shown.
    TFrmBaixaTitulo(TLadoTitulo aLado, TContextoFinanceiro aContexto, int aCodigo, TModoBaixa aModo, int aCaixa,
                    const QString& aNomePessoa, QWidget* parent = nullptr);

    const TTitulo& Titulo() const { return FTitulo; }
    // The figures as the fields hold them now.
    TValoresBaixa Valores() const;
    void CalcularValorPago();
    void actBaixar();
    void actEstornar();
    void actCancelar();

    QLineEdit* edtDocumento;
    QLineEdit* edtNossoNumero;
    QLabel* lblData;
    QLabel* lblVencimento;
    QLabel* lblPessoa;
    QLineEdit* edtDesconto;
    QLineEdit* edtJuros;
    QLineEdit* edtMulta;
    QLineEdit* edtCartorio;
    QLineEdit* edtOutras;
    QLabel* lblDespesaTotal;
    QLabel* lblDescontoValor;
    QLabel* lblValorDocumento;
    QDateEdit* edtDataPagto;
    QLineEdit* edtValorPago;
    QLineEdit* edtPlanoConta;
    QComboBox* cbContaRecebimento;
    QGroupBox* grpDestino;
    QComboBox* cbContaCorrente;
    QPlainTextEdit* mmHistorico;
    QPlainTextEdit* mmObservacoes;
    QWidget* pnlCampos;
    QPushButton* btnBaixar;
    QPushButton* btnEstornar;
    QPushButton* btnCancelar;
    QPushButton* btnSair;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Mostrar();
    void AtualizarTitulo();
    void Focar(TCampoBaixa aCampo);
    QString Prefixo() const;

    TLadoTitulo FLado;
    TContextoFinanceiro FContexto;
    int FCodigo;
    TModoBaixa FModo;
    int FCaixa;
    QString FNomePessoa;
    TTitulo FTitulo;
    bool FCalculando = false;
};

// "Contas a Receber - Recebimento de Titulos".
class TFrmCtaReceberBaixas : public TFrmBaixaTitulo {
    Q_OBJECT
public:
    TFrmCtaReceberBaixas(TContextoFinanceiro aContexto, int aCodigo, TModoBaixa aModo, int aCaixa, const QString& aNomeCliente,
                         QWidget* parent = nullptr)
        : TFrmBaixaTitulo(TLadoTitulo::Receber, std::move(aContexto), aCodigo, aModo, aCaixa, aNomeCliente, parent)
    {}
};

// "Contas a Pagar - Pagamento de Titulos".
class TFrmCtaPagarBaixas : public TFrmBaixaTitulo {
    Q_OBJECT
public:
    TFrmCtaPagarBaixas(TContextoFinanceiro aContexto, int aCodigo, TModoBaixa aModo, int aCaixa, QWidget* parent = nullptr)
        : TFrmBaixaTitulo(TLadoTitulo::Pagar, std::move(aContexto), aCodigo, aModo, aCaixa, QString(), parent)
    {}
};
