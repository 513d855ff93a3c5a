#pragma once
// The rows of money: cash register movements (CAIXA_MOVIMENTO), bank account movements
// (CONTA_CORRENTE_MOVIMENTO), safe movements (COFRE_MOVIMENTO), the complementary instalments
// of receivables and payables and the cancellation of a sale's instalments (the finance
// routines of TUtilitarios, which windows reach through it).
//
// Each writer takes one parameter record and joins the caller's posting when one is started. Amounts are exact. Failures raise the database's
// error; nothing is shown or logged here.
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// One CAIXA_MOVIMENTO row of a sale payment, dated today: DOCUMENTO = the sale as text,
// CONTACAIXA and ID_CAIXA = Caixa, PLN_CONTA = the chart account as text, MES/ANO of today;
// FORMA_PAGTO, ID_VENDA, ID_BANDCARTAO, NOTAFISCAL and ID_CLIENTE only when above 0.
struct TMovimentoCaixa {
    int Empresa = 0;
    int Venda = 0;
    int NotaFiscal = 0;
    int Cliente = 0;
    QString Terminal;
    int Operador = 0;
    zorv::Money Debito;
    zorv::Money Credito;
    QString Especie; // ESPECIE ("DINHEIRO", "C-DEBITO"...)
    QString Efetivado; // EFETIVADO ("SIM")
    int PlanoConta = 0;
    QString TipoMovimento; // TIPO_MOVIMENTO
    QString DC; // "D" or "C"
    QString Historico;
    int Bandeira = 0; // ID_BANDCARTAO
    int Caixa = 0; // the cash register
    int FormaPagamento = 0; // FORMA_PAGTO
    // ORIGEM and ID_ORIGEM (TOrigemLancamento); empty: the sale's ("VENDA") when Venda is above
    // 0, else an entry of its own ("LANCAMENTO").
    QString Origem;
    int IdOrigem = 0;
};

// One CONTA_CORRENTE_MOVIMENTO row: DATA, DATA_CRIACAO, DATA_ATUALIZACAO today,
// DATA_VENCIMENTO Vencimento (today when invalid).
struct TMovimentoBanco {
    int Empresa = 0;
    QDate Vencimento;
    zorv::Money Debito;
    zorv::Money Credito;
    QString Efetivado; // EFETIVADO
    int PlanoConta = 0; // PLN_CONTA, stored as text
    QString DC;
    QString Historico;
    QString Documento;
    QString Terminal;
    int Conta = 0; // CTA_CORRENTE
    int Operador = 0;
    int Venda = 0; // the sale the row is a payment of ("VENDA"); 0: an entry of its own ("LANCAMENTO")
};

// One COFRE_MOVIMENTO row of the safe Cofre, launched today and due Vencimento (today when
// invalid).
struct TMovimentoCofre {
    int Empresa = 0;
    QDate Vencimento;
    zorv::Money Debito;
    zorv::Money Credito;
    QString Conferido; // CONFERIDO
    int Caixa = 0; // ID_CAIXA (0: none)
    QString DC;
    QString Historico;
    QString Especie; // the kind of money
    QString Terminal;
    int Cofre = 0; // ID_COFRE
    int Operador = 0;
};

// A complementary instalment "<Documento>-(P)" of a partial receipt (receivables) or the
// payable twin (the document as given): the balance a partial settlement leaves of the title
// Origem. It belongs where that title belongs: it carries the title's sale (IDVENDA), or its
// purchase and the kind of payable (IDCOMPRA, ORIGEM), so whatever finds the titles of a sale
// or a purchase (its cancellation, its deletion) finds it with them.
struct TParcelaComplementar {
    int Empresa = 0;
    int Pessoa = 0; // the customer (receivables) or the supplier (payables); 0: none
    int Vendedor = 0; // receivables only; 0: none
    QDate Data;
    QDate Vencimento;
    QString NotaFiscal;
    QString Documento;
    zorv::Money Valor;
    QString PlanoConta;
    int FormaPagamento = 0;
    QString Historico; // payables only (receivables write "(PARCELA COMPLEMENTAR) <doc>")
    // ID_TITULO_ORIGEM: the settled title it carries the rest of. 0: the title found as the
    // balances written before they carried its key are (the company, date and person of the
    // title and its document, the one title that answers), or none.
    int Origem = 0;
    QString Especie; // receivables' ESPECIE; empty: "CREDITOLOJA"
    int IdPlanoConta = 0; // ID_PLANO_CONTA; 0: none
};

class TMovimentosFinanceiros {
public:
    TMovimentosFinanceiros() = delete;

    static void SQLInserirControleCaixa(zorv::db::Connection& aConexao, const TMovimentoCaixa& aMovimento);
    // The bank and safe rows go through TSaldosFinanceiros: the account's SALDO moves with an
    // effective row, the safe's figures with a confirmed cash row, in the same posting; an
    // account or safe that is not the company's (or a closed safe) is refused.
    static void SQLInserirValorBanco(zorv::db::Connection& aConexao, const TMovimentoBanco& aMovimento);
    static void SQLInserirValorCofre(zorv::db::Connection& aConexao, const TMovimentoCofre& aMovimento);
    // Deletes the company's safe rows of the register still waiting in a conference (CONFERIDO
    // "NAO"); bleeds, supplies and confirmed rows stay. Nothing when aCaixa is not above 0.
    static void SQLExcluirCaixaCofre(zorv::db::Connection& aConexao, int aCaixa, int aEmpresa);
    // Confirms ("SIM") the safe rows of the register waiting in a conference, with the safe's
    // balance moved by their cash (TSaldosFinanceiros::ConfirmarCofre); nothing for 0. Any
    // other status is refused: a confirmed row never returns to pending.
    static void SQLUpdateCofreConferido(zorv::db::Connection& aConexao, int aIDCaixa, const QString& aStatus);
    // Inserts the complementary receivable (VALOR and VALOR_SALDO Valor, HISTORICO "(PARCELA
    // COMPLEMENTAR) <Documento>", COMPLEMENTAR "SIM", open, of its kind; customer and seller
    // only when above 0; the sale of its title of origin) and returns its CODIGO, or with
    // aExcluir deletes the company's one of that date, customer and seller (an absent customer
    // or seller matches an absent one) and returns 0.
    static int ContasReceberBaixaParcial(zorv::db::Connection& aConexao, const TParcelaComplementar& aParcela, bool aExcluir);
    // The payable twin: the document as given, the history given, the supplier always, the
    // purchase and kind (ORIGEM) of its title of origin; aExcluir deletes it within the company.
    static int ContasPagarBaixaParcial(zorv::db::Connection& aConexao, const TParcelaComplementar& aParcela, bool aExcluir);
    // The condition a title of its document's own meets, for a statement: not a balance
    // instalment a partial settlement left (COMPLEMENTAR "SIM"). The instalments a sale or a
    // purchase was made with, as its document lists them and adds them up, are those; the
    // balances belong to it too, for what it does to its titles (cancellation, deletion).
    // aAlias: the table's alias ("" none).
    static QString SqlParcelaPropria(const QString& aAlias = {});
    // Cancels the sale's instalments still owed: QUITADO "CENCELADO", MOTIVO_BAIXA 999,
    // VALOR_PAGO and VALOR_SALDO 0, today as DATA_PAGTO and a note " - CANCELADO VENDA
    // ID:<sale> EM <now>". A settled instalment keeps its settlement (its money stays where it
    // went; nothing here takes it back), so no report counts its money twice or loses it. A
    // second call changes nothing.
    static void CencelaParcela(zorv::db::Connection& aConexao, int AIdVenda);
    // Cancels, as CencelaParcela does, only the company's instalments of the sale nothing was
    // paid of (open, VALOR_PAGO 0), the balances of its partial settlements among them; a paid
    // one stays as it is.
    static void CancelarParcelasAbertas(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda);
    // The first of the company's receivables of the sale that was paid, in part or whole
    // (settled, or VALOR_PAGO above 0); none when nothing was paid. Inside a posting, with
    // aBloquear, every receivable of the sale is taken with a lock first: a settlement running
    // at another terminal is waited for and then seen paid. aEspecies, when given, and aCodigo,
    // when above 0, narrow the receivables looked at (and locked) to those kinds, to that row.
    struct TParcelaPaga {
        int Codigo = 0;
        QString Documento;
        zorv::Money ValorPago;
    };
    static std::optional<TParcelaPaga> ParcelaPaga(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda, bool aBloquear,
                                                   const QStringList& aEspecies = {}, int aCodigo = 0);
    // Deletes the company's receivables of the sale (only those of aEspecies when given, only the
    // row aCodigo when above 0), in one posting, their locks taken first; returns how many.
    // A paid title is never deleted, nor one a settlement is writing (its lock is waited for):
    // when one of them was paid, nothing is and TErroValorInvalido says which. Nothing for a
    // sale not above 0. Every deletion of a sale's receivables goes through here.
    static int ExcluirParcelasVenda(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda, const QStringList& aEspecies = {},
                                    int aCodigo = 0);
    // ExcluirParcelasVenda of every receivable of the sale.
    static void SQLExcluirCtaReceber(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda);
    // Deletes the company's card receivables of the sale, the settled ones aside (as
    // ExcluirCartoesAbertos); nothing for 0.
    static void SQLExcluirCtaCartao(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda);
    // Deletes the company's card receivables of the sale not settled yet; a settled one stays
    // as the record of what the card company paid into the bank.
    static void ExcluirCartoesAbertos(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda);
    // Marks the settled card receivables of a cancelled sale (their history gets
    // MarcaCartaoVendaCancelada once): they stay as the source of the bank credit.
    static void MarcarCartoesVendaCancelada(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda);
    static QString MarcaCartaoVendaCancelada();
    // The sum of the company's instalments of the sale of that ESPECIE (its own, the balances
    // of partial settlements aside); 0 for a sale not above 0 or without such instalments.
    static zorv::Money SQLGetValorParcelas(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda, const QString& aTipo);
    // NOME of the payment form; empty when there is none.
    static QString GetFormaPagamento(zorv::db::Connection& aConexao, int aID);
};
