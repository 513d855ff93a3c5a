#pragma once
// "NFCe Emitidas": the sales the operator concluded in the register that is open, from the sale
// window (Shift+I): NFC-e on a fiscal terminal, non-fiscal sales otherwise. "Reimprimir
// Venda..." prints the DANFCe (or the text receipt), "Situação NFC-e" asks the authority,
// "Cancelar Venda" cancels through the same rule as the back office (TManutencaoNFCe: the
// authority's event, then one posting of the row, stock, receivables, cash and PIX),
// "Reenviar NFCe" sends the selected contingency document again. The authority is asked off
// the screen's thread through the runner the sale window gives. A fiscal terminal issuing
// NFC-e (aNatureza "NFCE") reprints and resends; one issuing SAT documents does neither.
#include "pos/TManutencaoNFCe.h"
#include "pos/TNFCeService.h"
#include "pos/ui/TFrmNFCeCancelar.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class TFrmNFCeCancelar;
class TFrmInformacaoNFCe;

class TFrmManutencaoNFCePDV : public QDialog {
    Q_OBJECT
public:
    using TExecutor = TExecutorForaDaTela;
    TFrmManutencaoNFCePDV(zorv::db::Connection& aConexao, TContextoOperacao aContexto, int aCaixa, bool aFiscal,
                          const QString& aNatureza, TConfigNFCe aConfig, TExecutor aForaDaTela, QWidget* parent = nullptr);

    void Abrir();
    void Reimprimir();
    void Situacao();
    void Cancelar();
    void Reenviar();

    const QList<TLinhaNFCe>& Linhas() const { return FLinhas; }
    int VendaAtual() const;

    QLabel* lblTitulo;
    QTableWidget* Grid;
    QPushButton* btnReimprimir;
    QPushButton* btnSituacao;
    QPushButton* btnCancelar;
    QPushButton* btnReenviar;
    QPushButton* btnSair;

private:
    const TLinhaNFCe* Linha() const;
    // The row's XML file exists; otherwise "Arquivo XML não foi encontrado." is told.
    bool VerificarXML(const TLinhaNFCe& aLinha);

    zorv::db::Connection& FConexao;
    TContextoOperacao FContexto;
    int FIDTerminal;
    bool FFiscal;
    bool FNFCe; // a fiscal terminal whose company issues NFC-e
    TConfigNFCe FConfig;
    TExecutor FForaDaTela;
    QList<TLinhaNFCe> FLinhas;
};
