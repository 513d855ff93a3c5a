#pragma once
// Money at rest: the one place that writes a register's, a bank's or a safe's movement and moves
// the stored balance it belongs to, and the check that recomputes every stored balance from its
// rows.
//
// Rules kept here:
// - A movement row and the move of its balance are one posting: the balance row is taken with
//   a lock first (waiting for another terminal's posting on it), the row is inserted, and the
//   stored figure moves by a relative update ("SALDO = SALDO + :DELTA") on the locked row. In
//   the caller's transaction when it started one (behind a savepoint), else in one of its own:
//   a failure leaves neither the row nor the balance moved.
// - Bank account (CONTA_CORRENTE.SALDO): its opening balance (SALDOINICIAL) plus the credits
//   minus the debits of its effective rows (EFETIVADO "SIM"). A pending row ("NAO") moves
//   nothing until it is made effective (EfetivarBanco), which moves it then, once.
// - Safe (COFRE): SALDO_FINAL and VALOR_DINHEIRO are the cash credits minus the cash debits
//   of its confirmed rows (ESPECIE "DINHEIRO", CONFERIDO "SIM"); TOTAL_ENTRADAS and
//   TOTAL_SAIDAS their credits and their debits. Card, cheque and credit rows and rows waiting
//   in a conference ("NAO") are listed but move nothing; confirming them (ConfirmarCofre)
//   moves the cash ones. A closed safe takes no movement.
// - Amounts are positive whole centavos (a fraction of a centavo is refused before anything is
//   written); the direction is the row's DC and the column it fills.
// - Every row names its posting: ORIGEM, the kind (TOrigemLancamento), and ID_ORIGEM, the key of
//   what it came from. The sides of one movement between holders share a number of
//   NovaPostagem; the money check (TConservacaoDinheiro) adds them up.
#include "domain/TErrosDominio.h"

#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

enum class TSentido { Credito, Debito };

// The kinds of posting a money row belongs to (ORIGEM of CAIXA_MOVIMENTO, COFRE_MOVIMENTO and
// CONTA_CORRENTE_MOVIMENTO), with what ID_ORIGEM holds for each.
namespace TOrigemLancamento {
// Money that entered or left the shop.
inline const QString Venda = QStringLiteral("VENDA"); // a sale's payment or its reversal; the sale
inline const QString TituloReceber = QStringLiteral("TITULO_RECEBER"); // a receivable settled or reversed; the title
inline const QString TituloPagar = QStringLiteral("TITULO_PAGAR"); // a payable paid or reversed; the title
inline const QString Cartao = QStringLiteral("CARTAO"); // a card company's credit; none (the card rows keep its key)
inline const QString Lancamento = QStringLiteral("LANCAMENTO"); // an entry typed in the bank ledger; none
inline const QString AberturaCofre = QStringLiteral("ABERTURA_COFRE"); // the cash a new safe opens with; the safe
// Money taken over from a holder that keeps its own figures: one row, on the side that takes it
// (TConservacaoDinheiro compares it with what the other side held).
inline const QString TransporteCofre = QStringLiteral("TRANSPORTE_COFRE"); // a closed safe's balance; the closed safe
inline const QString Conferencia = QStringLiteral("CONFERENCIA"); // a closed register's cash counted; the register
// Money moved between holders: the sides add up to nothing.
inline const QString AberturaCaixa = QStringLiteral("ABERTURA_CAIXA"); // a register's opening cash; the register
inline const QString Sangria = QStringLiteral("SANGRIA"); // a bleed; a posting number
inline const QString Suprimento = QStringLiteral("SUPRIMENTO"); // a supply; a posting number
inline const QString Transferencia = QStringLiteral("TRANSFERENCIA"); // between accounts, safe, registers; a posting number
// Rows written before rows named their posting.
inline const QString Anterior = QStringLiteral("ANTERIOR");
} // namespace TOrigemLancamento

// One CONTA_CORRENTE_MOVIMENTO row.
struct TLancamentoBanco {
    int Empresa = 0;
    int Conta = 0; // CTA_CORRENTE (CONTA_CORRENTE.CODIGO)
    QDate Data; // DATA; today when invalid
    QDate Vencimento; // DATA_VENCIMENTO; none when invalid
    TSentido Sentido = TSentido::Credito;
    zorv::Money Valor; // above 0
    QString Documento;
    QString Historico;
    QString Observacoes;
    bool Efetivado = true; // EFETIVADO "SIM" (moves SALDO) or "NAO" (pending)
    int Usuario = 0; // ID_USUARIO
    QString Terminal; // NOME_TERMINAL; empty: none
    QString PlanoConta; // PLN_CONTA; empty: none
    bool GravarSaldos = false; // SALDO_ANTERIOR / SALDO_ATUAL of the row (the cash dialogs)
    QString Origem; // ORIGEM (TOrigemLancamento)
    int IdOrigem = 0; // ID_ORIGEM; 0: none
    bool GravarValorMovimento = false; // VALOR_MOVIMENTO = Valor (the card settlements)
};

// One CAIXA_MOVIMENTO row: money in a register. The register keeps no balance column of its own
// (its figures are sums of its rows), so the row is all a posting writes there.
struct TLancamentoCaixa {
    int Empresa = 0;
    int Caixa = 0; // ID_CAIXA
    int ContaCaixa = 0; // CONTACAIXA (sale rows repeat the register); 0: none
    QDate Data; // DATA, MES and ANO; today when invalid
    QString Hora; // HORA_MOVIMENTO "hh:mm:ss"; empty: none (sale rows)
    QString TipoMovimento; // TIPO_MOVIMENTO ("ABERTURA", "SANGRIA", "A VISTA"...)
    QString DC; // "CREDITO" or "DEBITO"
    zorv::Money Credito; // VLR_CREDITO, whole centavos
    zorv::Money Debito; // VLR_DEBITO, whole centavos
    QString Especie; // ESPECIE ("DINHEIRO", "C-DEBITO"...)
    QString Historico;
    QString Observacoes; // empty: none
    QString Efetivado = QStringLiteral("SIM"); // EFETIVADO
    QString StatusMovimento = QStringLiteral("ATIVO"); // STATUS_MOVIMENTO
    int Usuario = 0; // ID_USUARIO
    QString Terminal; // NOME_TERMINAL; empty: none
    QString Documento; // DOCUMENTO; empty: none
    QString PlanoConta; // PLN_CONTA; empty: none
    int FormaPagamento = 0; // FORMA_PAGTO; 0: none
    int Venda = 0; // ID_VENDA; 0: none
    int NotaFiscal = 0; // NOTAFISCAL; 0: none
    int Cliente = 0; // ID_CLIENTE; 0: none
    int Bandeira = 0; // ID_BANDCARTAO; 0: none
    QString Origem; // ORIGEM (TOrigemLancamento)
    int IdOrigem = 0; // ID_ORIGEM; 0: none
};

// One COFRE_MOVIMENTO row.
struct TLancamentoCofre {
    int Empresa = 0; // ID_EMPRESA
    int Cofre = 0; // ID_COFRE
    int Caixa = 0; // ID_CAIXA; 0: no register
    int Usuario = 0;
    QDate Data; // DATA_LANCAMENTO; today when invalid
    QDate Vencimento; // DATA_VENCIMENTO; the date when invalid
    QString Hora; // HORA_MOVIMENTO "hh:nn:ss"; now when empty
    TSentido Sentido = TSentido::Credito;
    zorv::Money Valor; // 0 or more (a staged conference row is 0)
    QString Especie = QStringLiteral("DINHEIRO");
    bool Conferido = true; // CONFERIDO, always written
    QString Historico;
    QString Terminal;
    QString TipoMovimento; // empty: none
    QString StatusMovimento; // empty: none
    QString Observacoes;
    QString DocumentoOrigem;
    zorv::Money ValorCaixa; // VALOR_CAIXA (conference rows)
    QString Origem; // ORIGEM (TOrigemLancamento)
    int IdOrigem = 0; // ID_ORIGEM; 0: none
};

// What a bank posting did: the row and the account's balance around it.
struct TMovimentoGravado {
    int Codigo = 0;
    zorv::Money SaldoAnterior;
    zorv::Money SaldoAtual;
};

// A bank row a reversal deleted: its account, amount and whether it had moved the balance.
struct TMovimentoExcluido {
    int Conta = 0;
    TSentido Sentido = TSentido::Credito;
    zorv::Money Valor;
    bool Efetivado = false;
};

// A stored figure that differs from what its rows sum to.
struct TDiferencaSaldo {
    QString Tabela; // "CONTA_CORRENTE" or "COFRE"
    int Codigo = 0;
    QString Coluna; // "SALDO", "SALDO_FINAL", ...
    zorv::Money Gravado;
    zorv::MoneySum Calculado; // exact over any rows the tables hold
};

struct TVerificacaoSaldos {
    QList<TDiferencaSaldo> Diferencas;
    zorv::MoneySum Desvio; // the sum of the absolute differences
    int Contas = 0; // accounts checked
    int Cofres = 0; // safes checked
    bool Conferem() const { return Diferencas.isEmpty(); }
    // One line per difference ("CONTA_CORRENTE 3 SALDO: gravado 10,00, calculado 12,00").
    QString Relatorio() const;
};

class TSaldosFinanceiros {
public:
    TSaldosFinanceiros() = delete;

    // A new number for the sides of one movement between holders (ID_ORIGEM).
    static int NovaPostagem(zorv::db::Connection& aConexao);
    // The amount as a row stores it, or TErroValorInvalido when it holds a fraction of a centavo.
    static zorv::Money EmCentavos(zorv::Money aValor);

    // The largest amount a money window takes typed, either way: R$ 999.999.999,99, far above
    // what a shop moves at once (and far below what the stored columns and the checks' sums
    // hold). Every rule that takes a typed amount refuses one beyond it before anything is
    // written.
    static constexpr zorv::Money ValorMaximoDigitado = zorv::Money::fromScaled(9'999'999'999'900);
    // Empty when the typed amount is within ValorMaximoDigitado; else the refusal's text:
    // "O valor R$ <amount> passa do limite de R$ 999.999.999,99 que o sistema aceita.".
    static QString AcimaDoLimite(zorv::Money aValor);
    // The amount itself, or TErroValorInvalido with that text.
    static zorv::Money DentroDoLimite(zorv::Money aValor);

    // Writes the bank row and, when effective, moves the account's SALDO (and DATA_ATUALIZACAO)
    // by it. Raises TErroValorInvalido for an amount not above 0 or with a fraction of a
    // centavo, TErroNaoEncontrado for an account that is not the company's; nothing is written
    // then.
    static TMovimentoGravado LancarBanco(zorv::db::Connection& aConexao, const TLancamentoBanco& aLancamento);
    // The account's SALDO read under lock inside the caller's posting (for checks that must see
    // the balance as it is, not as a window loaded it). Raises TErroNaoEncontrado.
    static zorv::Money SaldoBancoBloqueado(zorv::db::Connection& aConexao, int aEmpresa, int aConta);
    // Makes a pending row of the company effective and moves its account's SALDO. Raises
    // TErroNaoEncontrado when there is no such row, TErroValorInvalido when it is effective
    // already (nothing moves twice).
    static void EfetivarBanco(zorv::db::Connection& aConexao, int aEmpresa, int aMovimento);

    // Deletes the company's bank row and moves its account's SALDO back by what the row had
    // moved (nothing for a pending row), in one posting. Returns the row as it was. Raises
    // TErroNaoEncontrado when the company has no such row.
    static TMovimentoExcluido ExcluirBanco(zorv::db::Connection& aConexao, int aEmpresa, int aMovimento);

    // Writes the register's row and joins its posting's money check (run when the caller's
    // posting commits, or at once when the row is a posting of its own). Returns its CODIGO.
    // The register is taken first (BloquearCaixaAberto). Raises TErroValorInvalido for an amount
    // with a fraction of a centavo, TErroCaixa for a register that is not the company's or is
    // closed (a closed register is never written: its cash was counted and conferred), also when
    // it was closed while this posting waited for it, and TErroLancamentoDesequilibrado for a
    // posting of its own that would not add up; nothing is written then.
    static int LancarCaixa(zorv::db::Connection& aConexao, const TLancamentoCaixa& aLancamento);
    // The register's row taken with a lock inside the caller's posting: its closing, its bleeds
    // and the other postings that take it wait for this one (or this one for them, and then sees
    // what they did). Raises TErroCaixa when it is not the company's or not open
    // (MensagemCaixaFechado). The database takes the same lock for every row of a register
    // (CAIXA_MOVIMENTO's trigger), whoever writes it; the rules take it first to ask their own
    // questions under it (the cash a payment takes out) and to refuse before writing anything.
    static void BloquearCaixaAberto(zorv::db::Connection& aConexao, int aEmpresa, int aCaixa);
    // "O caixa <n> foi fechado: nenhum valor entra ou sai de um caixa fechado. Nada foi
    // gravado.": what a posting into a closed register is told, by the rules and the database
    // alike, also when the register was closed while the posting waited for it.
    static QString MensagemCaixaFechado(int aCaixa);
    // The database's refusal of a register's row (exception E_CAIXA_NAO_ABERTO: the register was
    // closed, or is not the company's) as the TErroCaixa a window shows, with the database's
    // text; nullopt for any other failure. The writers of a register's rows raise it in place of
    // the engine's error.
    static std::optional<TErroCaixa> RecusaDoCaixa(const std::exception& aErro);
    // The cash the register's drawer should hold, as its closing counts it: the opening balance
    // plus the cash credits other than the opening row, less the cash debits, of its active rows
    // not marked reversed. A closed register stored it as VLR_CAIXA_DINHEIRO.
    static zorv::Money DinheiroCaixa(zorv::db::Connection& aConexao, int aCaixa);
    // Writes the safe row and, when confirmed cash, moves the safe's figures. Raises
    // TErroNaoEncontrado for a safe that is not the company's, TErroValorInvalido for a closed
    // safe or a negative amount or one with a fraction of a centavo.
    static int LancarCofre(zorv::db::Connection& aConexao, const TLancamentoCofre& aLancamento);
    // Confirms the rows of the register waiting in the company's safe (CONFERIDO "NAO" becomes
    // "SIM", DIFERENCA = counted minus the register's total) and moves the safe by their cash.
    // Returns how many rows were confirmed.
    static int ConfirmarCofre(zorv::db::Connection& aConexao, int aEmpresa, int aCofre, int aCaixa);
    // Runs inside ConfirmarCofre once the rows waiting are taken, before they are confirmed
    // (tests run another terminal there).
    static std::function<void()> AntesDeConfirmarLinhas;
    // The safe's figures (SALDO_FINAL) read under lock. Raises TErroNaoEncontrado.
    static zorv::Money SaldoCofreBloqueado(zorv::db::Connection& aConexao, int aEmpresa, int aCofre);

    // The safe's bleed and supply counters written from its rows (TOTAL_SANGRIAS and
    // QTD_SANGRIAS: the amount and count of its "SANGRIA" rows, credits or debits; likewise
    // TOTAL_SUPRIMENTOS and QTD_SUPRIMENTOS), in the caller's posting. Counters only: the
    // balance moves with each row (LancarCofre).
    static void AtualizarContadoresCofre(zorv::db::Connection& aConexao, int aCofre);

    // Recomputes every bank account's and every safe's stored figures (of the company; 0: all)
    // from their rows and reports each difference.
    static TVerificacaoSaldos Verificar(zorv::db::Connection& aConexao, int aEmpresa = 0);
};
