#pragma once
// The bank ledger without a window: the company's active accounts, the movements of a period
// with the ledger's filters and totals, the manual entry, the transfer between accounts, making
// a pending entry effective, and one movement's details.
//
// Rules kept here:
// - Every posting goes through TSaldosFinanceiros: the row and the account's balance are one
//   posting; a failure shows its error and leaves nothing written.
// - A transfer checks the origin's balance read under the account's lock inside its posting
//   (not the one a dialog loaded), then writes the debit and the credit; the two accounts are
//   locked in the order of their codes, so two opposite transfers wait instead of deadlocking.
// - Filters reach the statement as parameters; the "Tipo Operação" filter finds the rows the
//   "Operação" column names so: "ENTRADA" a credit amount, "SAÍDA" a debit amount,
//   "TRANSFERÊNCIA" a row with neither (a transfer's two rows are a "SAÍDA" and an "ENTRADA").
#include "domain/TErrosDominio.h"
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Who posts: the company, the operator and the terminal.
struct TContextoFinanceiro {
    int Empresa = 0;
    int Usuario = 0;
    QString NomeUsuario;
    QString Terminal;
};

// An active account of the company as the pickers list it.
struct TContaBancaria {
    int Codigo = 0; // ID_CAIXA_BANCO
    QString Nome; // NOME_CORRENTISTA (the dialogs' text)
    QString Descricao; // "<name> - Ag: <branch> Cc: <account>" (the browser's text)
    QString Banco;
    QString Agencia;
    QString Conta;
    zorv::Money Saldo;
};

struct TFiltroMovimentacoes {
    QDate Inicial;
    QDate Final;
    int Conta = 0; // 0: every account
    int TipoMovimentacao = 0; // 0 "TODOS", 1 "CREDITO", 2 "DEBITO"
    int TipoOperacao = 0; // 0 "TODOS", 1 "ENTRADA", 2 "SAÍDA", 3 "TRANSFERÊNCIA"
    bool ApenasConciliados = false;
    bool ApenasEstornados = false;
};

// One row of the ledger's grid.
struct TLinhaMovimentacao {
    int ID = 0; // ID_MOVIMENTACAO
    QDate Data;
    QString TipoMovimentacao; // DC
    QString TipoOperacao; // "ENTRADA", "SAÍDA", "TRANSFERÊNCIA"
    QString Conta;
    QString ContaDestino; // CONTA_DESTINO, "Conta Destino": empty (a row names one account)
    zorv::Money Valor;
    QString Pessoa; // NOME_PESSOA, "Pessoa": empty (a bank row names no person)
    QString Documento;
    QString FormaPagamento; // DESCRICAO_MEIO_PAGAMENTO, "Forma Pagto": empty
    QString Conciliado; // EFETIVADO
    QString Estornado; // "SIM" when the notes hold "ESTORNADO"
    QString Historico;
};

struct TTotaisMovimentacao {
    zorv::Money Entradas;
    zorv::Money Saidas;
    zorv::Money SaldoPeriodo() const { return Entradas - Saidas; }
};

// The field a refused entry or transfer points at.
enum class TCampoLancamento { Nenhum, Data, Conta, Destino, Valor, Historico };

struct TRecusaLancamento {
    QString Mensagem;
    TCampoLancamento Campo = TCampoLancamento::Nenhum;
};

// An entry or a transfer refused by its rules, with the field the refusal points at.
class ERecusaLancamento : public TErroValorInvalido {
public:
    explicit ERecusaLancamento(TRecusaLancamento aRecusa) : TErroValorInvalido(aRecusa.Mensagem), Recusa(std::move(aRecusa)) {}
    TRecusaLancamento Recusa;
};

struct TDadosLancamento {
    QDate Data;
    int Conta = 0;
    bool Credito = true;
    QString Valor; // as typed
    QString Documento;
    QString Historico;
    QString Observacoes;
    bool Efetivar = true;
};

struct TDadosTransferencia {
    QDate Data;
    int Origem = 0;
    int Destino = 0;
    QString Valor; // as typed
    QString Historico;
    QString Observacoes;
};

struct TDetalheMovimentacao {
    int Codigo = 0;
    QDate Data;
    QString DC;
    zorv::Money Credito;
    zorv::Money Debito;
    QString Documento;
    QString Historico;
    QString Observacoes;
    QString Efetivado;
    int Usuario = 0;
    QString Terminal;
    QDateTime Criacao;
    QDateTime Atualizacao;
    QString Conta;
    QString Banco;
    QString Agencia;
    QString ContaCorrente;
};

class TMovimentacaoBancaria {
public:
    TMovimentacaoBancaria() = delete;

    // The company's active accounts by holder's name; a missing part of the description is
    // left empty instead of blanking it.
    static QList<TContaBancaria> Contas(zorv::db::Connection& aConexao, int aEmpresa);
    static QList<TLinhaMovimentacao> Carregar(zorv::db::Connection& aConexao, int aEmpresa, const TFiltroMovimentacoes& aFiltro);
    // Credits ("CREDITO") add to the entries, debits ("DEBITO") to the exits, others nothing.
    static TTotaisMovimentacao Totais(const QList<TLinhaMovimentacao>& aLinhas);
    // "Data inicial não pode ser maior que a data final." for a period that ends before it
    // starts; empty when the period is fine.
    static QString ValidarPeriodo(const TFiltroMovimentacoes& aFiltro);
    // The proposed document: "DOC" + (the highest movement code + 1), "DOC1" on an empty table.
    static QString ProximoDocumento(zorv::db::Connection& aConexao);
    // The typed amount: thousands points dropped, decimal comma, rounded to centavos by ABNT NBR
    // 5891 on the value as typed ("10,0049" is 10,00); empty when it does not convert.
    static std::optional<zorv::Money> LerValor(const QString& aTexto);

    static std::optional<TRecusaLancamento> ValidarLancamento(const TDadosLancamento& aDados, const QDate& aHoje);
    // Validates and posts the entry; returns the movement's code. Raises ERecusaLancamento
    // with the refusal (nothing written) or the database's error.
    static int Lancar(zorv::db::Connection& aConexao, const TContextoFinanceiro& aContexto, const TDadosLancamento& aDados);

    // The checks that need no balance (date, accounts, value, history).
    static std::optional<TRecusaLancamento> ValidarTransferencia(const TDadosTransferencia& aDados, const QDate& aHoje);
    // "TRANSF" + the time as yyyyMMddhhmmss.
    static QString DocumentoTransferencia(const QDateTime& aAgora);
    // Validates and posts the transfer in one posting: the debit on the origin, the credit on
    // the destination, both balances moved. Raises ERecusaLancamento with a check's refusal,
    // and "Saldo insuficiente na conta de origem." (on the amount) when the origin's balance
    // under lock is below the amount (equal passes); nothing is written then.
    static void Transferir(zorv::db::Connection& aConexao, const TContextoFinanceiro& aContexto,
                           const TDadosTransferencia& aDados);

    // Makes a pending movement of the company effective (TSaldosFinanceiros::EfetivarBanco).
    static void Efetivar(zorv::db::Connection& aConexao, int aEmpresa, int aMovimento);

    static std::optional<TDetalheMovimentacao> Detalhe(zorv::db::Connection& aConexao, int aEmpresa, int aMovimento);
};
