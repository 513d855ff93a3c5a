#pragma once
// The payments of one sale while the payment window is open: what each kind of payment has
// taken, what is received, what remains and the change, the detail text, the checks each
// kind makes before taking an amount, and the rows and columns the sale keeps of them.
// The payment window (TFrmPgtoPDV) is a thin screen over it.
//
// The amounts are those the operator applied to the sale. Change comes only from cash: a
// total of another kind above what it was asked for (a payment form's surcharge) or above
// the remainder is never handed out as change, so the cash kept (cash - change) is never
// negative. Cards, store credit and cheques take an amount no larger than the remainder; cash
// may exceed it (the surplus is the change). PIX amounts add up, one confirmed code at a time.
//
// Cash and PIX are the amounts the sale row holds (what an earlier pass of the window handed
// back, written by the sale window). Cards, store credit and cheques are always what the sale's
// receivable rows (FIN_CARTAO, FIN_CTARECEBER) pay of its total, read again after every dialog
// that writes them: the window's totals and the rows agree, a row is counted once, and a
// payment form's surcharge (owed on the rows, not paid for the sale) never becomes change.
// Clearing deletes the sale's receivable rows and zeroes every payment column in one
// posting: it either does all of it or raises, leaving everything as it was.
#include "platform/core/Money.h"

#include <QString>
#include <QStringList>

namespace zorv::db {
class Connection;
} // namespace zorv::db

enum class TEspeciePagamento { Dinheiro, Debito, Credito, Parcelado, Cheque, PIX };

// What the payment window hands back to the sale window.
struct TValoresPagamento {
    zorv::Money Recebido, Dinheiro, Troco, Debito, Credito, Parcelas, Cheque, PIX;
    bool operator==(const TValoresPagamento&) const = default;
};

class TPagamentoPDV {
public:
    int FIDVenda = 0;
    int NumeroNotaFiscal = 0;
    bool Fiscal = true; // the sale issues an NFC-e (not a non-fiscal receipt's, TIPO_NF "PDV")
    zorv::Money FValorProdutos; // shown only
    zorv::Money FValorVenda; // due
    zorv::Money FValDesconto; // shown only
    zorv::Money FDinheiro, FDebito, FCredito, FParcelas, FCheque, FPIX;
    zorv::Money FRecebido, mReceber, FTroco;
    QString FFormaPagtoParcela;

    // Received, remaining and change from the amounts of the six kinds.
    void AtualizarValores();
    // The amounts of the six kinds, received, remaining, change and the store-credit form
    // name back to zero; the sale's due, products and discount stay.
    void LimparValores();

    // The text of the detail box, one string per line (labels 23 wide, amounts "#,##0.00"
    // padded to 8 on the left).
    QStringList Detalhamento() const;
    // The additional information of the sale's PIX code: the company's name and " - NFCe: " with
    // the fiscal number, or " - Venda: " with the sale's code on a terminal that issues no
    // fiscal document.
    QString InformacaoPIX(const QString& aRazaoSocial) const;
    // "R$ " and the amount as the boxes show it ("#,##0.00").
    static QString TextoValor(zorv::Money aValor);

    // The message that refuses a payment of the kind now (nothing left to receive; PIX also
    // without the company's default bank account), with its title; empty text when the kind
    // may take an amount.
    struct TRecusa {
        QString Mensagem, Titulo;
        bool Recusado() const { return !Mensagem.isEmpty(); }
    };
    TRecusa PodeReceber(TEspeciePagamento aEspecie, int aIdBancoPIX = 1) const;
    // The same check for an amount typed: cards, cheques and PIX refuse more than the
    // remainder; cash takes any amount above zero.
    TRecusa PodeReceberValor(TEspeciePagamento aEspecie, zorv::Money aValor) const;
    // Adds the amount to the kind (after the checks above) and recalculates.
    void Receber(TEspeciePagamento aEspecie, zorv::Money aValor);
    // True when what was received covers the sale.
    bool Quitado() const { return FRecebido >= FValorVenda; }

    TValoresPagamento Valores() const;

    // ---- the sale row --------------------------------------------------------------------

    // Loads the sale (VENDAS.CODIGO aIDVenda): due TOTAL_NF, products, discount, the fiscal
    // number, the cash and PIX an earlier pass left (cash = VALORDINHEIRO + TROCO) and the
    // receivable rows, each rounded to 2 decimals, then recalculates. Raises "Venda <n> não encontrada." when there is none.
    void CarregarVenda(zorv::db::Connection& aConexao, int aIDVenda);
    // Cards, store credit and cheques again from the sale's receivable rows, then recalculates.
    void LerRecebiveis(zorv::db::Connection& aConexao);
    // The NFC-e number the sale's PIX code names: a sale that issues an NFC-e (TIPO_NF other
    // than "PDV", as Fiscal reads it) and holds no number yet draws it now
    // (TConsultas::GetNumeroNFCe) and stores it in NUMERO_NOTAFISCAL, in one posting, where its
    // NFC-e finds it; NumeroNotaFiscal takes the sale's number. Any other sale keeps what it
    // has. Raises what the draw raises (nothing is stored then).
    void ReservarNumeroNFCe(zorv::db::Connection& aConexao, int aEmpresa);
    // Writes the amounts into the sale row as the conclusion stores them: VALORRECEBIDO,
    // VALORDINHEIRO = cash - change, TROCO, the two cards, VALORPRAZO, VALORCHEQUE, VLR_PIX.
    void GravarNaVenda(zorv::db::Connection& aConexao) const;
    // One posting: deletes the sale's FIN_CARTAO and FIN_CTARECEBER rows and
    // zeroes VALORRECEBIDO, VALORDINHEIRO, TROCO, VALORCARTAODEBITO, VALORCARTAOCREDITO,
    // VLR_PIX, VALORPRAZO, VALORCHEQUE and CARTAO_NUMERO_AUTORIZACAO. All or nothing; raises
    // on failure: a sale no longer open, or a receivable of it that was received
    // (TErroValorInvalido with the reason). Nothing for a sale not above 0 or not found.
    static void LimparPagamentosVenda(zorv::db::Connection& aConexao, int aIDVenda);
};
