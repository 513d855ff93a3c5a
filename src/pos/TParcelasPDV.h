#pragma once
// The receivables a sale's payment writes at the counter, before the sale is concluded: card
// instalments (FIN_CARTAO), store-credit instalments and cheques (FIN_CTARECEBER), and the
// instalment generator the card and store-credit payments share.
//
// Rules:
//  - the generator splits a total exactly to the centavo: the payment form's surcharge then
//    its discount applied to the total (4 decimals), one instalment per term rounded to 2
//    decimals, the difference on the last; the instalments always add up to the total;
//  - a payment form's surcharge or discount is what the customer owes (VALOR), never part of
//    what the sale received: each row also keeps the part of the sale's total it pays
//    (VALOR_VENDA), split the same way, and only that part counts as paid (the payment
//    window's totals, the NFC-e's payment groups, the cash register);
//  - a due date is the sale's date plus the term's days, moved to the form's day of the month
//    (the month's last day when it has fewer days); a date moved before the sale goes to that
//    day of the next month;
//  - a generation is one posting: every instalment or none; a refusal writes nothing;
//  - rows are written only for a sale still open ("ABERTO"), whose receivables the finance
//    window does not settle; a row received all the same (a database of an earlier version) is
//    never deleted here.
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct TContextoVenda;

// A payment form and its terms (CAD_FORMAPAGTO with its CAD_FORMAPAGTODIAS rows).
struct TFormaParcelamento {
    int Codigo = 0;
    QString Nome, TipoPagamento;
    zorv::Money Acrescimo, Desconto; // percentages
    zorv::Money ParcelaMinima;
    zorv::Money TaxaCartao; // the card operator's fee, percent of each instalment
    int VencimentoDia = 0; // 0: the due date stays
    std::vector<int> Dias; // one term per instalment, in order

    // The form aCodigo with its terms, when it is one of the given kinds (TIPO_PAGAMENTO);
    // none when there is no such form.
    static std::optional<TFormaParcelamento> Carregar(zorv::db::Connection& aConexao, int aCodigo, const QStringList& aTipos);
};

struct TParcela {
    int Numero = 0;
    QDate Vencimento;
    zorv::Money Valor; // what the customer owes on it
    zorv::Money ValorVenda; // the part of the sale's total it pays
    bool operator==(const TParcela&) const = default;
};

struct TParcelamento {
    QString Erro; // the refusal ("" generated)
    std::vector<TParcela> Parcelas;
    zorv::Money Total; // sum of Valor
    zorv::Money TotalVenda; // sum of ValorVenda (= the amount asked)
    bool Gerado() const { return Erro.isEmpty(); }
};

// The due date of a term: aEmissao + aDias, moved to day aVencimentoDia of its month (the last
// day when the month is shorter); a day moved before aEmissao goes to the next month.
QDate VencimentoParcela(const QDate& aEmissao, int aDias, int aVencimentoDia);

// Splits aValor over the form's terms (no database). Refusals: no term ("Quantidades de
// parcelas abaixo de 1..."), an instalment below PARCELAMINIMA ("Não atingiu parcela minima
// exigida pelo sistema...").
TParcelamento GerarParcelas(zorv::Money aValor, const TFormaParcelamento& aForma, const QDate& aEmissao);

// The amounts a sale's receivable rows pay of its total, per kind (unsettled card rows; every
// store-credit and cheque row of the sale).
struct TTotaisRecebiveis {
    zorv::Money Debito, Credito, Crediario, Cheque;
    bool operator==(const TTotaisRecebiveis&) const = default;
};

// A cheque as the cashier types it.
struct TCheque {
    int Codigo = 0; // FIN_CTARECEBER.CODIGO once written
    QString Documento;
    QDate Vencimento;
    zorv::Money Valor;
    QString Observacao; // bank, branch, account, issuer
};

// An entry of a choice list (a payment form by CODIGO, a card brand by IDACBR).
struct TOpcaoRecebivel {
    int Codigo = 0;
    QString Nome;
};

// A receivable row of the sale as the dialogs list it.
// The two tables whose instalments the dialogs show.
enum class TTabelaRecebivel { Cartao, Crediario };

struct TLinhaRecebivel {
    int Codigo = 0;
    QString Especie, Documento, NSU, Bandeira, Forma;
    QDate Vencimento;
    zorv::Money Valor, ValorVenda;
};

class TRecebiveisPDV {
public:
    TRecebiveisPDV(zorv::db::Connection& aConexao, const TContextoVenda& aContexto);

    // Card instalments of aValor for sale aVenda: form aForma (a debit or credit form, by
    // aCredito), brand aBandeira (CAD_BANDEIRACARTAO.IDACBR, none when negative), NSU as typed.
    // Each row carries the form's fee (DESPESAS_CARTAO percent, DESPESAS_CARTAO_VALOR amount)
    // and its net (VALOR_LIQUIDO = VALOR_PAGO = VALOR - fee), what the operator will pay into
    // the bank. Each card payment of a sale has documents of its own: the first "<sale>/001",
    // "<sale>/002"..., a second card of the same sale "<sale>-2/001"..., so each settles apart.
    // One posting. Throws TErroValorInvalido with the refusal (no amount, no form, no terms,
    // the minimum instalment, the sale not open).
    TParcelamento GerarCartao(int aVenda, zorv::Money aValor, bool aCredito, int aForma, int aBandeira, const QString& aNSU);
    // Deletes the sale's unsettled card rows, debit and credit alike. Returns how many.
    int ExcluirCartao(int aVenda);
    // The card dialog left without instalments: the sale's CARTAO_TPBANDEIRA and
    // CARTAO_NUMERO_AUTORIZACAO cleared, and its ID_FORMAPAGTO when that holds a card form (a
    // store-credit or an imported order's form stays).
    void LimparCartaoVenda(int aVenda);

    // Store-credit instalments of aValor for the sale's customer on the sale's payment form
    // (ID_FORMAPAGTO). Throws TErroValorInvalido: no form or terms ("É necessário informar a
    // forma de pagamento"), nothing to split ("Não há saldo disponivel para gerar faturas."),
    // rows already there ("Fatura já existe"), a customer who may not buy on credit (none, a
    // default consumer, inactive or blocked: TClienteRecord::Credito, its text), the minimum
    // instalment, the sale not open.
    TParcelamento GerarCrediario(int aVenda, zorv::Money aValor);
    // Deletes the sale's store-credit rows (cheques stay), in one posting that locks them:
    // refused (TErroValorInvalido, nothing deleted) when one was received in the finance
    // window. Returns how many.
    int ExcluirCrediario(int aVenda);
    // Sets the sale's customer (with its CPF/CNPJ) and store-credit form; 0 clears. The
    // customer of a sale with store-credit instalments is never cleared nor made the default
    // consumer (TErroValorInvalido: the instalments would be owed by nobody); changing it moves
    // them, and the cheques, to the new one, unless one was received (the rule of every writer
    // of the sale's customer, TItensVenda::ParcelasDoCliente).
    void DefinirClienteForma(int aVenda, int aCliente, int aForma);

    // Moves the due date (a card's credit date) of one unsettled card or store-credit row of the
    // sale. Refused with TErroValorInvalido: an invalid date, a date before the sale, a row that is
    // not the sale's or is settled, the sale not open. Values are never edited: they are what the
    // payment window counts as paid.
    void AlterarVencimento(int aVenda, TTabelaRecebivel aTabela, int aCodigo, const QDate& aData);

    // Cheques: written one at a time for the sale's customer (a cheque with its Codigo: that
    // row of the sale changed); refused when the value is not above 0, the due date is missing,
    // the sale's customer may not buy on credit (TClienteRecord::Credito: none, a default
    // consumer, inactive or blocked, with its text), or the cheques would exceed aLimite.
    int GravarCheque(int aVenda, const TCheque& aCheque, zorv::Money aLimite);
    // Deletes one cheque of the sale, refused as ExcluirCrediario when it was received.
    void ExcluirCheque(int aVenda, int aCodigo);
    std::vector<TCheque> Cheques(int aVenda);

    static TTotaisRecebiveis Totais(zorv::db::Connection& aConexao, int aVenda);

    // The lists the dialogs offer: active payment forms of the given kinds by name; card
    // brands by IDACBR.
    static std::vector<TOpcaoRecebivel> Formas(zorv::db::Connection& aConexao, const QStringList& aTipos);
    static std::vector<TOpcaoRecebivel> Bandeiras(zorv::db::Connection& aConexao);
    // The sale's unsettled card rows ("CARTAO DEBITO"/"CARTAO CREDITO"), by NSU and instalment,
    // with the brand's and the form's names; or its store-credit rows by instalment.
    static std::vector<TLinhaRecebivel> ParcelasCartao(zorv::db::Connection& aConexao, int aVenda);
    static std::vector<TLinhaRecebivel> ParcelasCrediario(zorv::db::Connection& aConexao, int aVenda);
    // The sale's customer and payment form (0 when none).
    static std::pair<int, int> ClienteForma(zorv::db::Connection& aConexao, int aVenda);

private:
    struct Venda;
    Venda LerVenda(int aVenda);
    // aBaseDocumento: the documents' part before "/<instalment>" (empty: the sale's code);
    // aPorParcela: the columns of each instalment's own values.
    void InserirParcelas(const QString& aTabela, const Venda& aVenda, int aForma, const TParcelamento& aParcelas,
                         const zorv::db::Params& aExtras, const QString& aBaseDocumento = {},
                         const std::function<zorv::db::Params(const TParcela&)>& aPorParcela = {});
    zorv::db::Connection& m_conexao;
    const TContextoVenda& m_contexto;
};
