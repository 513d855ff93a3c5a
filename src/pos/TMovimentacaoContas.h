#pragma once
// Money moved between a cash register, the safe and a bank account of the company, without a
// window ("Movimentação entre Contas"; the safe window and the back-office cash window call it).
//
// Rules kept here:
// - Every movement takes from one side and gives to the other: a "SANGRIA" takes from the
//   origin (a debit) and gives to the destination (a credit "SUPRIMENTO"); a "SUPRIMENTO"
//   gives to the origin (a credit) and takes from the destination (a debit "SANGRIA"). Money is
//   never created nor lost: both sides move their stored balances by the amount, whatever the
//   kind of money, and carry one posting number (ORIGEM "TRANSFERENCIA").
// - A side takes only the kinds of money its balance holds: a register's drawer and the safe
//   hold cash ("DINHEIRO") alone; a bank account takes every kind (a deposit, PIX, TED, DOC, a
//   cheque...). A kind one side cannot hold is refused before anything is written.
// - Both sides are one posting with the stored figures of both: bank and safe rows through
//   TSaldosFinanceiros (the one rule of stored balances), a register's counters and cash from
//   its rows (TCaixaSessao::AtualizarFigurasCaixa), the safe's counters from its rows.
// - A register takes part only while open, and never gives more cash than its drawer holds;
//   the safe and the bank may go negative (the amount is not compared with their balance).
// - The balances shown are the stored ones: a register's expected cash, the safe's
//   SALDO_FINAL, the account's SALDO.
#include "domain/TRegistroLog.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class TTipoOrigem { toNaoDefinido = 0, toCaixa = 1, toCofre = 2, toBanco = 3 };

struct TDestinoInfo {
    TTipoOrigem TipoDestino = TTipoOrigem::toNaoDefinido;
    int IdDestino = 0;
    QString NomeDestino; // the text shown
};

// The origin as the dialog shows it.
struct TOrigemInfo {
    QString Titulo; // "MOVIMENTAÇÃO DE CAIXA" ...
    QString Legenda; // "Caixa: CX01", "Cofre #3", "Banco: ..."
    zorv::Money Saldo;
};

struct TDadosMovimentacao {
    TTipoOrigem TipoOrigem = TTipoOrigem::toNaoDefinido;
    int IdOrigem = 0;
    bool Sangria = true; // "Sangria (Saída)"; false: "Suprimento (Entrada)"
    TDestinoInfo Destino;
    QString Valor; // as typed
    QString Especie;
    QDate Data;
    QString Documento;
};

// A check of the dialog that failed; the message is what the dialog shows after "Erro: ".
class TErroMovimentacao : public zorv::InvalidOperation {
public:
    using zorv::InvalidOperation::InvalidOperation;
    QString className() const override { return QStringLiteral("EMovimentacao"); }
};

class TMovimentacaoContas {
public:
    TMovimentacaoContas(zorv::db::Connection& aConexao, int aEmpresa, int aUsuario, TRegistrarLog aLog = {});

    // Raises TErroMovimentacao "Caixa não encontrado ou não está aberto!", "Cofre não
    // encontrado ou não está aberto!", "Conta corrente não encontrada ou inativa!" or "Tipo de
    // origem não foi definido!".
    TOrigemInfo CarregarOrigem(TTipoOrigem aTipo, int aId) const;
    // The destinations of another kind, in the dialog's order; raises "Nenhum destino
    // disponível para movimentação!" when there is none.
    QList<TDestinoInfo> CarregarDestinos(TTipoOrigem aTipo) const;
    static QStringList Especies();
    // Whether a side of that kind holds that kind of money (see the header).
    static bool LadoAceita(TTipoOrigem aTipo, const QString& aEspecie);
    // "SANGRIA DE COFRE #3 PARA Caixa: CX01".
    static QString GerarHistorico(bool aSangria, TTipoOrigem aTipo, int aId, const QString& aDestino);
    static QString NomeTipo(TTipoOrigem aTipo); // "CAIXA", "COFRE", "BANCO"
    // The amount of a valid movement; raises TErroMovimentacao with the dialog's messages, and
    // "O cofre guarda somente DINHEIRO: ..." / "O caixa guarda somente DINHEIRO: ..." for a
    // kind of money a side cannot hold.
    static zorv::Money ValidarMovimentacao(const TDadosMovimentacao& aDados);
    // Posts both sides in one posting. Raises the checks, TErroMovimentacao for a register
    // that is not open or would give more cash than it holds, and zorv::Exception "Erro ao
    // executar movimentação: <message>" when a write fails (nothing written).
    void ExecutarMovimentacao(const TDadosMovimentacao& aDados);

    // Runs inside the posting after its writes, before the commit (tests stop it there).
    std::function<void()> AntesDeConfirmar;

private:
    struct Lado {
        TTipoOrigem Tipo;
        int Id;
        bool Credito;
        QString TipoMovimento;
        QString Historico;
    };
    void Lancar(const Lado& aLado, zorv::Money aValor, const TDadosMovimentacao& aDados, int aPostagem);

    zorv::db::Connection& FConexao;
    int FIdEmpresa;
    int FIdUsuario;
    TRegistrarLog FLog;
};
