#pragma once
// Card receivables (FIN_CARTAO) settled into a bank account: one row at a time with its own fee
// and bank credit, or many at once with one bank credit for the batch; and the reversal of both.
//
// Rules kept here:
// - Every posting is one: the card rows, the bank row and the account's balance change together
//   (the bank row and the balance through TSaldosFinanceiros) or not at all.
// - The rows are taken under lock and checked as they are now. A batch settles and credits only
//   the rows still open when it runs: a row settled meanwhile by another terminal is neither
//   settled again nor counted in the credit (the credit is the bank value less the net of the
//   rows skipped). Rows are locked in the order of their codes, so two batches wait instead of
//   deadlocking.
// - A row's net is its value less the operator's fee (DESPESAS_CARTAO_VALOR); a settlement, single
//   or batch, writes it as VALOR_LIQUIDO and VALOR_PAGO.
// - Each card row keeps the key of the bank credit that settled it (ID_MOVIMENTO_BANCO): a
//   reversal deletes exactly that row, in the company, and moves the balance by what it removed.
// - Batch numbers are "LOTE-" + the moment (yyyyMMddhhmmss) + "-" + a sequence number of the
//   database: unique even for two batches of the same second.
#include "domain/TMovimentacaoBancaria.h"

#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One card instalment as the card window lists it (VIEW_FIN_CARTAO).
struct TCartaoReceber {
    int Codigo = 0;
    QString Documento;
    QString Especie; // "CARTAO DEBITO" / "CARTAO CREDITO"
    QString NotaFiscal;
    QString Historico;
    QString NSU;
    QString Tipo; // CARTAO_TIPO: the payment form's TIPO_PAGAMENTO
    QString Bandeira;
    QString Lote; // LOTE_DOCUMENTO; empty for single settlements
    QString Quitado;
    zorv::Money Valor; // VALOR_ORIGINAL
    zorv::Money Tarifa; // DESPESAS_CARTAO_VALOR
    zorv::Money ValorPago;
    QDate Emissao;
    QDate Vencimento;
    QDate Pagamento;
    int Conta = 0; // CONTACAIXA
    zorv::Money Liquido() const { return Valor - Tarifa; }
};

// The sums of the marked rows.
struct TSomaCartoes {
    int Quantidade = 0;
    zorv::Money Bruto;
    zorv::Money Taxas;
    zorv::Money Liquido;
};

// A bank account as the settlement dialogs list it.
struct TContaCartao {
    int Codigo = 0;
    QString Texto; // "BANCO: ... / AGENCIA: ... / CONTA CORRENTE: ... / CORRENTISTA: ..."
};

// One card row as the single dialog edits it (FIN_CARTAO).
struct TCartaoBaixa {
    int Codigo = 0;
    QString Documento;
    QString Quitado;
    QString Lote;
    QDate Data;
    QDate Vencimento;
    QDate Pagamento;
    zorv::Money Valor;
    zorv::Money Tarifa;
    zorv::Money ValorPago;
    zorv::Money ValorLiquido;
    int Conta = 0;
    QString PlanoConta;
    QString Historico;
    int Movimento = 0; // ID_MOVIMENTO_BANCO
};

// The field a refused settlement points at.
enum class TCampoCartao { Nenhum, DataPagamento, ValorPago, Conta };

struct TRecusaCartao {
    QString Mensagem;
    TCampoCartao Campo = TCampoCartao::Nenhum;
};

struct TDadosBaixaCartao {
    int Codigo = 0;
    QDate DataPagamento;
    zorv::Money Tarifa; // "Tarifa"
    int Conta = 0;
    QString PlanoConta; // empty keeps the row's
    QString Historico; // a null text keeps the row's
};

struct TResultadoBaixaCartao {
    QString Documento;
    zorv::Money Liquido;
    int Movimento = 0;
};

struct TResultadoEstornoCartao {
    QString Documento;
    zorv::Money Removido; // what the bank row removed had credited
};

struct TDadosLoteCartao {
    QList<int> Codigos;
    QDate DataPagamento;
    int Conta = 0;
    zorv::Money ValorBanco; // "Valor Recebido no Banco:"
    zorv::Money LiquidoSelecionado; // the net of the marked rows the user saw
};

struct TResultadoLoteCartao {
    QString Lote;
    int Quantidade = 0; // rows settled
    int Ignorados = 0; // marked rows found settled already
    zorv::Money Bruto;
    zorv::Money Taxas;
    zorv::Money Liquido;
    zorv::Money ValorBanco; // the bank credit written
    int Movimento = 0;
};

// A batch as its reversal shows it before asking.
struct TLoteCartao {
    QString Lote;
    int Quantidade = 0;
    zorv::Money Valor; // the bank credit's amount
};

struct TResultadoEstornoLote {
    int Quantidade = 0;
    zorv::Money Removido;
};

class TControleCartao {
public:
    TControleCartao() = delete;

    // The company's open (or settled) card rows by due date, latest first.
    static QList<TCartaoReceber> Listar(zorv::db::Connection& aConexao, int aEmpresa, bool aQuitados);
    static TSomaCartoes Somar(const QList<TCartaoReceber>& aLinhas);
    // The company's bank accounts with their text (a missing part left empty).
    static QList<TContaCartao> Contas(zorv::db::Connection& aConexao, int aEmpresa);
    // The company as its picker shows it: "(<id>) <name> (<city>)".
    static QString TextoEmpresa(zorv::db::Connection& aConexao, int aEmpresa);
    // The company's row for the single dialog; none when there is no such row.
    static std::optional<TCartaoBaixa> Ler(zorv::db::Connection& aConexao, int aEmpresa, int aCodigo);
    // The net of a value and its fee (VALOR_LIQUIDO = VALOR_PAGO).
    static zorv::Money CalcularValorLiquido(zorv::Money aValor, zorv::Money aTarifa);

    // The single settlement's checks, in the dialog's order, on the row as given.
    static std::optional<TRecusaCartao> Conferir(const TCartaoBaixa& aLinha, const TDadosBaixaCartao& aDados);
    // Settles the row (re-read under lock and checked again): the row closed, its bank credit
    // of the net with the row's document, the balance moved. Raises TErroValorInvalido with the
    // refusal or "Já existe lançamento bancário para este documento!" (nothing written).
    static TResultadoBaixaCartao Baixar(zorv::db::Connection& aConexao, const TContextoFinanceiro& aContexto,
                                        const TDadosBaixaCartao& aDados);
    // Reverses a single settlement: the row reopened ("NAO", "PENDENTE", no date, account or
    // received value), its bank credit deleted by key and the balance moved back by it. Raises
    // "Conta corrente não encontrada!" / "Saldo insuficiente na conta corrente!" (nothing
    // written), and refuses a row that is not settled or belongs to a batch.
    static TResultadoEstornoCartao Estornar(zorv::db::Connection& aConexao, const TContextoFinanceiro& aContexto, int aCodigo);

    // "LOTE-yyyyMMddhhmmss-<n>".
    static QString NumeroLote(const QDateTime& aMomento, qint64 aSequencia);
    // The batch dialog's checks (date, account, bank value); the difference is asked about apart.
    static std::optional<TRecusaCartao> ConferirLote(const TDadosLoteCartao& aDados);
    // True when the bank value differs from the net by more than 0,01.
    static bool TemDiferenca(zorv::Money aValorBanco, zorv::Money aLiquido);
    // Settles the rows still open among the codes in one posting with one bank credit.
    // Raises TErroValorInvalido when none is open any more, or when the credit left for them
    // would not be above 0.
    static TResultadoLoteCartao BaixarLote(zorv::db::Connection& aConexao, const TContextoFinanceiro& aContexto,
                                           const TDadosLoteCartao& aDados);
    // The company's batch: its rows and its bank credit. Raises TErroNaoEncontrado "Movimento
    // bancário não encontrado!" when the credit is gone.
    static TLoteCartao InfoLote(zorv::db::Connection& aConexao, int aEmpresa, const QString& aLote);
    // Reopens every row of the company's batch, deletes its bank credit by key and moves the
    // balance back by it (even below zero).
    static TResultadoEstornoLote EstornarLote(zorv::db::Connection& aConexao, const TContextoFinanceiro& aContexto,
                                              const QString& aLote);

    // The window's texts.
    static QString MensagemBaixa(const TResultadoBaixaCartao& aResultado);
    static QString MensagemEstorno(const QString& aDocumento);
    static QString MensagemLote(const TResultadoLoteCartao& aResultado);
    static QString PerguntaDiferenca(zorv::Money aValorBanco, zorv::Money aLiquido);
    static QString PerguntaEstornoLote(const TLoteCartao& aLote);
    static QString MensagemEstornoLote(const TResultadoEstornoLote& aResultado);
    static QString HistoricoBaixa(const QString& aDocumento);
    static QString HistoricoLote(int aQuantidade);
};
