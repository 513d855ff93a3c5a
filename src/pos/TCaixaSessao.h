#pragma once
// A cash register session without a window: which session a user has open on a terminal, the
// opening with its counter-entry in the bank or the safe, the totals of a session by kind of
// money, and the closing. The opening and closing dialogs (TfrmAberturaCaixa,
// TFrmFechamentoCaixa), the sale window and the back-office cash window all go through it.
//
// Rules kept here:
// - One open session per user and terminal in a company. The opening re-reads it inside its
//   own posting, and the database keeps it with a unique index (db/135_cash_session.sql), so
//   two terminal programs or two quick presses cannot open two: the loser gets the open
//   session's warning and nothing of its posting stays.
// - The opening writes the CAIXA row, the counter-entry (safe or bank movement with the
//   origin's balance moved, through TSaldosFinanceiros) and the "ABERTURA" movement in one
//   posting, all or nothing.
// - The expected balance of the drawer counts cash only: the opening balance plus the cash
//   credits ("DINHEIRO", the "ABERTURA" row aside) minus the cash debits (bleeds). Cards,
//   store credit and cheques are totals by kind, never part of what the operator counts.
// - PIX is never a movement of the register: it is a credit of the company's PIX bank account
//   with the account's balance moved (RegistrarRecebimentoPIX). The closing shows the PIX the
//   session's concluded sales received (VENDAS.VLR_PIX) as its own kind.
// - The closing computes every total itself, inside its posting, after taking the session's
//   row: what it stores never depends on what a window showed or did not load. It holds the row
//   until it commits, and every row of a register takes it too (the database refuses a row of a
//   register that is not open, whoever writes it): a posting that comes during the closing waits
//   and is refused, one under way is waited for and counted, so what is stored is the rows. It stores the
//   day of the closing, the cash the drawer should hold (VLR_CAIXA_DINHEIRO, which the safe
//   confers), the cards together (VLR_CAIXA_CARTAO) and the store credit (VLR_CAIXA_PRAZO)
//   besides the six kinds. A session with an open sale is not closed; a session already
//   closed is not closed again. A closing that fails or dies leaves the session open.
#include "domain/TContextoOperacao.h"
#include "domain/TRegistroLog.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// Who works and where: the company, the operator and the terminal, and where the log lines
// go (the windows take them from the program's session: pos/ui/TSessaoPDV.h).
struct TContextoCaixa {
    int Empresa = 0;
    int UsuarioID = 0;
    QString NomeUsuario;
    QString Terminal;
    TRegistrarLog Log;
};

// The register's context of an operation's: its company, operator, terminal and log.
TContextoCaixa ContextoCaixa(const TContextoOperacao& aContexto);

// An open session as the dialogs show it.
struct TCaixaAberto {
    int ID = 0;
    int UsuarioID = 0;
    QString Terminal;
    QDate DataAbertura;
    QString HoraAbertura; // "hh:nn:ss"
    zorv::Money SaldoInicial;
};

enum class TOrigemSaldo { Banco, Cofre };

// What the opening dialog collects.
struct TDadosAbertura {
    QDate Data; // the picker's date
    zorv::Money SaldoInicial;
    TOrigemSaldo Origem = TOrigemSaldo::Banco;
    int IDOrigem = 0; // CONTA_CORRENTE.CODIGO or COFRE.CODIGO; 0 when none is chosen
    QString DescricaoOrigem; // the chosen entry's text in its list (DADOS)
    QString Observacoes;
};

// The totals of a session, from its active, unreversed movements.
struct TTotaisCaixa {
    zorv::Money SaldoInicial; // VLR_ABRE_CAIXA
    zorv::Money Entradas; // cash credits other than the opening row
    zorv::Money Saidas; // cash debits (bleeds)
    zorv::Money SaldoCalculado; // the cash the drawer should hold
    zorv::Money Dinheiro; // credits by kind, the opening row aside
    zorv::Money Cheques;
    zorv::Money Debito;
    zorv::Money Credito;
    zorv::Money PIX; // VLR_PIX of the session's concluded sales (bank, not drawer)
    zorv::Money Outros; // every other kind, store credit ("PRAZO") included
    zorv::Money Prazo; // the store credit alone, for the safe
    zorv::Money TotalRecebido() const { return Dinheiro + Cheques + Debito + Credito + PIX + Outros; }
    zorv::Money Cartao() const { return Debito + Credito; }
};

// What the closing dialog collects.
struct TDadosFechamento {
    int IDCaixa = 0;
    zorv::Money SaldoInformado; // the cash the operator counted
    QString Observacoes;
    QString Justificativa;
};

// The closing's outcome: the totals it stored and the difference.
struct TResultadoFechamento {
    TTotaisCaixa Totais;
    zorv::Money Diferenca; // counted minus expected; negative when money is missing
    QDate DataFechamento;
    QString HoraFechamento;
};

class TCaixaSessao {
public:
    TCaixaSessao(zorv::db::Connection& aConexao, TContextoCaixa aContexto);

    const TContextoCaixa& Contexto() const { return FContexto; }

    // ---- the open session ----
    // The user's open session on this terminal in the company (the newest), if any. The sale
    // window asks this before a sale.
    std::optional<TCaixaAberto> CaixaAberto() const;
    bool ExisteCaixaAberto() const { return CaixaAberto().has_value(); }
    // The warning the opening shows when the user already has a session open here.
    static QString MensagemCaixaAberto(const TCaixaAberto& aCaixa);

    // ---- opening ----
    // The opening balance as typed: thousands points dropped, the comma as decimal separator,
    // rounded to centavos; text that does not convert reads as 0.
    static zorv::Money ObterSaldoInicial(const QString& aTexto);
    // The balance of the origin in the company (safe's SALDO_FINAL, account's SALDO); 0 when
    // there is no such row.
    zorv::Money SaldoOrigem(TOrigemSaldo aOrigem, int aID) const;
    static QString NomeOrigem(TOrigemSaldo aOrigem); // "BANCO" / "COFRE"
    // The origin-balance question of an opening that drives the origin negative.
    static QString MensagemSaldoNegativo(TOrigemSaldo aOrigem, zorv::Money aSaldoOrigem, zorv::Money aValor);
    // The statements of the origin lists (parameter :ID_EMPRESA; columns ID and DADOS).
    static QString SqlListaBancos();
    static QString SqlListaCofres();

    // Opens the session in one posting and returns its id. Raises, with nothing written:
    // TCaixaJaAberto when the user has a session open here (also when another program opened
    // one a moment before); zorv::ArgumentError for a negative balance or a positive one
    // without origin; "Erro ao registrar contrapartida: <message>" when the counter-entry fails.
    int GravarAbertura(const TDadosAbertura& aDados);

    // ---- totals and closing ----
    // The session the closing dialog closes: the user's newest open session in the company,
    // on any terminal, so the back office can close a session opened at a counter.
    std::optional<TCaixaAberto> CaixaParaFechar() const;
    // The session's totals as they are now.
    TTotaisCaixa CalcularTotais(int aIDCaixa) const;
    // Writes the register's stored figures from its rows, inside the caller's posting: the
    // bleeds and supplies (VLR_SANGRIA, QTD_SANGRIAS, VLR_SUPRIMENTO, QTD_SUPRIMENTOS) and the
    // cash the drawer should hold (VLR_CAIXA_DINHEIRO = CalcularTotais' SaldoCalculado). The
    // bleeds, the supplies and the movements between accounts call it (the opening and the
    // sales' rows leave it to the next of those, or to the closing, which stores it again); the
    // dialogs' checks always compute it from the rows. Nothing moves these figures by hand.
    void AtualizarFigurasCaixa(int aIDCaixa);
    // The payments of the session's concluded sales that were never posted (a kill between the
    // document and the posting), posted now, each in its own posting (TRegistraPgtPDV). Returns
    // why the first one that still fails failed ("" when none did). The closing dialog runs it
    // before showing the totals; FecharCaixa runs it again.
    QString RegistrarPagamentosPendentes(int aIDCaixa);
    // The open sale (VENDAS.CODIGO) of the session, or of its terminal and user not yet tied
    // to a session; 0 when none. A session with an open sale cannot be closed.
    int VendaAberta(int aIDCaixa) const;
    // Closes the session in one posting (see the header) and returns what it stored. Raises,
    // with the session left open: TCaixaNaoAberto when it is not open (closed by someone
    // else meanwhile); TCaixaComVendaAberta; TCaixaComVendaNaoRegistrada when a concluded sale of
    // the register is still unposted after a retry of its posting; TDiferencaSemJustificativa when the counted cash
    // differs from the expected one and no justification was given.
    TResultadoFechamento FecharCaixa(const TDadosFechamento& aDados);

    // ---- PIX ----
    // A PIX received: one credit on the company's bank account aConta with the account's SALDO
    // moved by it (TSaldosFinanceiros::LancarBanco), in the caller's posting when one is started
    // (else in one of its own). Never a movement of the register. aVenda: the sale it is a
    // payment of (0: none).
    void RegistrarRecebimentoPIX(int aConta, zorv::Money aValor, const QString& aDocumento, const QString& aHistorico,
                                 int aPlanoConta, int aVenda = 0);

    // The reversal of a PIX received (a cancelled sale): one debit on the same account
    // through the same writer, and the account's SALDO moved back by it, in the caller's
    // posting when one is started.
    void EstornarRecebimentoPIX(int aConta, zorv::Money aValor, const QString& aDocumento, const QString& aHistorico,
                                int aPlanoConta, int aVenda = 0);

    // Runs inside the opening's and the closing's posting, after their writes and before the
    // commit (tests stop or fail a posting there).
    std::function<void()> AntesDeConfirmar;

private:
    std::optional<TCaixaAberto> LerCaixa(const QString& aSql, bool aTerminal) const;
    void RegistrarContrapartida(int aIDCaixa, const TDadosAbertura& aDados, const QString& aHora);
    // The PIX account's movement and balance: a credit, or the debit of a reversal.
    void MovimentarPIX(int aConta, zorv::Money aValor, const QString& aDocumento, const QString& aHistorico, int aPlanoConta,
                       bool aEstorno, int aVenda);

    zorv::db::Connection& FConexao;
    TContextoCaixa FContexto;
};

// The refusals of the opening and the closing; their message is the text the dialogs show.
#define ZORV_CAIXA_RECUSA(Name, ClassText)                                                                                       \
    class Name : public zorv::InvalidOperation {                                                                                 \
    public:                                                                                                                      \
        using zorv::InvalidOperation::InvalidOperation;                                                                          \
        QString className() const override { return QStringLiteral(ClassText); }                                                 \
    };
ZORV_CAIXA_RECUSA(TCaixaJaAberto, "ECaixaJaAberto")
ZORV_CAIXA_RECUSA(TCaixaNaoAberto, "ECaixaNaoAberto")
ZORV_CAIXA_RECUSA(TCaixaComVendaAberta, "ECaixaComVendaAberta")
// A concluded sale of the register whose payments could not be posted (named in the message).
ZORV_CAIXA_RECUSA(TCaixaComVendaNaoRegistrada, "ECaixaComVendaNaoRegistrada")
ZORV_CAIXA_RECUSA(TDiferencaSemJustificativa, "EDiferencaSemJustificativa")
#undef ZORV_CAIXA_RECUSA
