/*
 * Keeps a user's cash register session in the database, from the opening row in CAIXA, through its
 * totals, to the closing, and posts PIX receipts to the bank account. Opening and closing each run
 * in one TransactionGuard that checks the state again inside the posting, writes, calls the
 * AntesDeConfirmar hook and then commits; the success log comes after the commit. The opening
 * balance moves from a safe or bank account into the drawer through TSaldosFinanceiros, which also
 * gives the drawer's count when closing. Closing first posts pending sale payments, then locks the
 * register's row before it reads anything it will store. The connection and the context (company,
 * user, terminal, log) are shared by the methods.
 */
#include "TCaixaSessao.h"
#include "TRegistraPgtPDV.h"

#include "domain/TErrosDominio.h"
#include "domain/TMovimentacaoBancaria.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TSituacaoVenda.h"

#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <QTime>

using zorv::Money;
using zorv::db::Query;
using zorv::db::TransactionGuard;

namespace {

const QString kModulo = QStringLiteral("FINANCEIRO");

// Local clock of this machine, to the second, as text. Opening and closing store it in the hour
// columns in this form, so a change of format changes what is stored.
QString horaAgora()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// Amounts in the messages as the dialogs print them ("%.2f" with the decimal comma).
QString valor2(Money v)
{
    return v.format(2, false);
}

// The log is optional: with no function in the context the entry is dropped and the operation goes
// on. User and module are filled in here, so callers give only form, action, details and level.
void logar(const TContextoCaixa& c, const QString& aFormulario, const QString& aAcao, const QString& aDetalhes, TNivelLog aNivel)
{
    if (c.Log) c.Log({c.UsuarioID, kModulo, aFormulario, aAcao, aDetalhes, aNivel});
}

// The query must already stand on a row. Columns are read by name, so a SELECT passed to LerCaixa
// has to return each of these six under exactly these names.
TCaixaAberto lerLinha(const Query& q)
{
    TCaixaAberto c;
    c.ID = q.value(QStringLiteral("ID")).toInt();
    c.UsuarioID = q.value(QStringLiteral("ID_USUARIO")).toInt();
    c.Terminal = q.value(QStringLiteral("NOME_TERMINAL")).toString();
    c.DataAbertura = q.value(QStringLiteral("DATA_ABRE_CAIXA")).toDate();
    c.HoraAbertura = q.value(QStringLiteral("HORA_ABRE_CAIXA")).toString();
    c.SaldoInicial = q.value(QStringLiteral("VLR_ABRE_CAIXA")).toMoney();
    return c;
}

} // namespace

TCaixaSessao::TCaixaSessao(zorv::db::Connection& aConexao, TContextoCaixa aContexto)
    : FConexao(aConexao), FContexto(std::move(aContexto))
{}

// Runs one of the two register lookups and keeps its first row, so the ORDER BY of the SQL decides
// which register wins when several match. aTerminal must agree with the SQL: true only when the
// text has the :NOME_TERMINAL parameter. No row gives nullopt, not an error.
std::optional<TCaixaAberto> TCaixaSessao::LerCaixa(const QString& aSql, bool aTerminal) const
{
    Query q(FConexao, aSql);
    q.bind(QStringLiteral("ID_EMPRESA"), FContexto.Empresa).bind(QStringLiteral("ID_USUARIO"), FContexto.UsuarioID);
    if (aTerminal) q.bind(QStringLiteral("NOME_TERMINAL"), FContexto.Terminal);
    q.open();
    if (!q.next()) return std::nullopt;
    TCaixaAberto c = lerLinha(q);
    q.close();
    return c;
}

// Narrows the general operation context to what the register needs. The company comes from a call
// and the rest from fields; the result is a snapshot, so a later change of user or terminal in
// aContexto does not reach it.
TContextoCaixa ContextoCaixa(const TContextoOperacao& aContexto)
{
    TContextoCaixa c;
    c.Empresa = aContexto.IDEmpresa();
    c.UsuarioID = aContexto.Usuario;
    c.NomeUsuario = aContexto.NomeUsuario;
    c.Terminal = aContexto.Terminal;
    c.Log = aContexto.Log;
    return c;
}

// The open register of this user at this terminal and company, the newest first. GravarAbertura
// uses it to refuse a second opening, so the terminal is part of the condition: a register the
// user left open at another terminal does not count here.
std::optional<TCaixaAberto> TCaixaSessao::CaixaAberto() const
{
    return LerCaixa(QStringLiteral("SELECT ID, ID_USUARIO, ID_VENDEDOR, DATA_ABRE_CAIXA, HORA_ABRE_CAIXA, VLR_ABRE_CAIXA, "
                                   "STATUS, EMPRESA, NOME_TERMINAL FROM CAIXA WHERE EMPRESA = :ID_EMPRESA AND "
                                   "ID_USUARIO = :ID_USUARIO AND STATUS = 'ABERTO' AND NOME_TERMINAL = :NOME_TERMINAL "
                                   "ORDER BY DATA_ABRE_CAIXA DESC, ID DESC"),
                    true);
}

// Unlike CaixaAberto, this leaves the terminal out, so a user can find a register opened at
// another machine in order to close it. With several open, the latest opening date wins, then the
// highest ID.
std::optional<TCaixaAberto> TCaixaSessao::CaixaParaFechar() const
{
    return LerCaixa(QStringLiteral("SELECT C.ID, C.ID_USUARIO, C.ID_VENDEDOR, C.DATA_ABRE_CAIXA, C.HORA_ABRE_CAIXA, "
                                   "C.VLR_ABRE_CAIXA, C.STATUS, C.EMPRESA, C.NOME_TERMINAL FROM CAIXA C "
                                   "WHERE C.EMPRESA = :ID_EMPRESA AND C.ID_USUARIO = :ID_USUARIO AND C.STATUS = 'ABERTO' "
                                   "ORDER BY C.DATA_ABRE_CAIXA DESC, C.ID DESC"),
                    false);
}

// Built from the register found, not from the context, so the user sees which terminal, date and
// time to look for. GravarAbertura throws this same text inside TCaixaJaAberto.
QString TCaixaSessao::MensagemCaixaAberto(const TCaixaAberto& aCaixa)
{
    const QString n = QStringLiteral("\n");
    return QStringLiteral("Você já possui um caixa aberto:") + n + n + n + QStringLiteral("Código: ") + QString::number(aCaixa.ID)
           + n + QStringLiteral("Terminal: ") + aCaixa.Terminal + n + QStringLiteral("Data: ")
           + aCaixa.DataAbertura.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" às ") + aCaixa.HoraAbertura + n
           + QStringLiteral("Saldo Inicial: R$ ") + valor2(aCaixa.SaldoInicial) + n + n
           + QStringLiteral("Feche o caixa antes de abrir outro!");
}

// ---------------------------------------------------------------------------------------------
// opening

Money TCaixaSessao::ObterSaldoInicial(const QString& aTexto)
{
    // Rounded to centavos as every amount typed (a fraction of a centavo is never stored).
    return TMovimentacaoBancaria::LerValor(aTexto).value_or(Money());
}

// The word is not only shown: it also goes into OBS_ABERTURA and into the history of the drawer's
// opening row, so changing it makes new rows differ from the stored ones.
QString TCaixaSessao::NomeOrigem(TOrigemSaldo aOrigem)
{
    return aOrigem == TOrigemSaldo::Cofre ? QStringLiteral("COFRE") : QStringLiteral("BANCO");
}

// The caller binds :ID_EMPRESA and gets the account's code as ID and a ready line of text as
// DADOS. The inner COALESCEs matter because in SQL one null joined with || makes the whole text
// null.
QString TCaixaSessao::SqlListaBancos()
{
    return QStringLiteral("SELECT EMPRESA, COALESCE(CODIGO, 1) AS ID, 'BANCO: '|| CODIGO_BANCO ||' - '||"
                          "TRIM(COALESCE(NOME_BANCO, '')) || ' / AGENCIA: ' || TRIM(COALESCE(AGENCIA,'')) || "
                          "' / CONTA CORRENTE: '|| TRIM(COALESCE(CTA_CORRENTE,''))||'-'||CTA_CORRENTE_DIG|| "
                          "' / CORRENTISTA: '||TRIM(COALESCE(NOME_CORRENTISTA,'')) AS DADOS FROM VIEW_CONTA_CORRENTE_DADOS "
                          "WHERE EMPRESA = :ID_EMPRESA");
}

// Only open safes of the company are listed. LPAD gives two digits, so day 5 of month 3 of 2024
// reads 05/03/2024; the outer COALESCE turns a missing date into empty text, which would otherwise
// make the whole DADOS null.
QString TCaixaSessao::SqlListaCofres()
{
    // The opening date as the program shows dates, dd/mm/yyyy.
    return QStringLiteral("SELECT ID_EMPRESA, COALESCE(CODIGO, 1) AS ID, 'COFRE Nº: '|| CODIGO || ' - DATA: ' || "
                          "COALESCE(LPAD(EXTRACT(DAY FROM DATA_ABRE), 2, '0') || '/' || LPAD(EXTRACT(MONTH FROM DATA_ABRE), 2, "
                          "'0') || '/' || EXTRACT(YEAR FROM DATA_ABRE), '') "
                          "AS DADOS FROM COFRE WHERE STATUS = 'ABERTO' AND ID_EMPRESA = :ID_EMPRESA");
}

// Reads the stored balance of the safe or account with no lock, so it can change before the
// opening is posted. GravarAbertura does not call it: the figure serves a caller that wants to
// warn the user beforehand.
Money TCaixaSessao::SaldoOrigem(TOrigemSaldo aOrigem, int aID) const
{
    // The two tables name the company column differently (ID_EMPRESA and EMPRESA), but both texts
    // use the same parameter names, so one set of bindings serves either.
    const QString sql = aOrigem == TOrigemSaldo::Cofre
                            ? QStringLiteral("SELECT COALESCE(SALDO_FINAL, 0) AS SALDO FROM COFRE WHERE CODIGO = :CODIGO AND "
                                             "ID_EMPRESA = :ID_EMPRESA")
                            : QStringLiteral("SELECT COALESCE(SALDO, 0) AS SALDO FROM CONTA_CORRENTE WHERE CODIGO = :CODIGO AND "
                                             "EMPRESA = :ID_EMPRESA");
    const auto v = FConexao.scalar(sql, {{QStringLiteral("CODIGO"), aID}, {QStringLiteral("ID_EMPRESA"), FContexto.Empresa}});
    // No row for this code and company comes back as null and is reported as a zero balance.
    return v.isNull() ? Money() : v.toMoney();
}

// A question and not a refusal: the user may go on with a negative balance. With 100,00 at the
// origin and 150,00 to transfer, the final balance shown is -50,00. The word NEGATIVO is fixed
// text, so call this only when aValor is greater than aSaldoOrigem.
QString TCaixaSessao::MensagemSaldoNegativo(TOrigemSaldo aOrigem, Money aSaldoOrigem, Money aValor)
{
    const QString n = QStringLiteral("\n");
    return QStringLiteral("ATENÇÃO: Saldo insuficiente no %1 selecionado!").arg(NomeOrigem(aOrigem)) + n + n
           + QStringLiteral("Saldo Atual: R$ ") + valor2(aSaldoOrigem) + n + QStringLiteral("Valor a Transferir: R$ ")
           + valor2(aValor) + n + QStringLiteral("Saldo Final: R$ ") + valor2(aSaldoOrigem - aValor)
           + QStringLiteral(" (NEGATIVO)") + n + n + QStringLiteral("Deseja continuar mesmo assim?");
}

// Writes the CAIXA row and the movements of its opening balance in one posting, and returns the
// new register's ID. Arguments are checked before the transaction starts; an open register is
// looked for inside it, and the unique index settles the case of two openings at the same moment.
// Either all the rows stay or none does.
int TCaixaSessao::GravarAbertura(const TDadosAbertura& aDados)
{
    // Zero is allowed: a register may open with an empty drawer.
    if (aDados.SaldoInicial < Money()) throw zorv::ArgumentError(QStringLiteral("Saldo inicial inválido!"));
    // AcimaDoLimite answers with the message to show, and an empty text means the amount is within
    // the limit.
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(aDados.SaldoInicial); !acima.isEmpty())
        throw zorv::ArgumentError(acima);
    // An origin is asked for only when money moves. With a zero balance RegistrarContrapartida
    // posts nothing, so no safe or account is needed.
    if (aDados.SaldoInicial > Money() && aDados.IDOrigem <= 0)
        throw zorv::ArgumentError(QStringLiteral("Selecione a origem do saldo (Banco ou Cofre)!"));

    // Taken once, so the CAIXA row and the movements of the opening carry the same time even if
    // the second turns while they are written.
    const QString hora = horaAgora();
    int id = 0;
    try {
        TransactionGuard posting(FConexao);
        // Read again inside the posting: the list the dialog read when shown may be old.
        if (auto aberto = CaixaAberto()) throw TCaixaJaAberto(MensagemCaixaAberto(*aberto));
        // RETURNING gives the generated ID back from the same statement; the movements written
        // next need it to point at this register.
        Query ins(FConexao,
                  QStringLiteral("INSERT INTO CAIXA (ID_USUARIO, ID_VENDEDOR, DATA_ABRE_CAIXA, HORA_ABRE_CAIXA, VLR_ABRE_CAIXA, "
                                 "STATUS, EMPRESA, NOME_TERMINAL, OBS_ABERTURA) VALUES (:ID_USUARIO, :ID_VENDEDOR, "
                                 ":DATA_ABRE_CAIXA, :HORA_ABRE_CAIXA, :VLR_ABRE_CAIXA, 'ABERTO', :EMPRESA, :NOME_TERMINAL, "
                                 ":OBS_ABERTURA) RETURNING ID"));
        // The seller is recorded as the same user who opens. OBS_ABERTURA starts with the origin,
        // for example "ORIGEM: COFRE (ID: 3)", and the user's notes follow on the next line. The
        // notes must stay the last arg: put in earlier, a "%2" typed by the user would be taken
        // for a placeholder.
        ins.bind({{QStringLiteral("ID_USUARIO"), FContexto.UsuarioID},
                  {QStringLiteral("ID_VENDEDOR"), FContexto.UsuarioID},
                  {QStringLiteral("DATA_ABRE_CAIXA"), aDados.Data},
                  {QStringLiteral("HORA_ABRE_CAIXA"), hora},
                  {QStringLiteral("VLR_ABRE_CAIXA"), aDados.SaldoInicial},
                  {QStringLiteral("EMPRESA"), FContexto.Empresa},
                  {QStringLiteral("NOME_TERMINAL"), FContexto.Terminal},
                  {QStringLiteral("OBS_ABERTURA"), QStringLiteral("ORIGEM: %1 (ID: %2)\n%3")
                                                       .arg(NomeOrigem(aDados.Origem))
                                                       .arg(aDados.IDOrigem > 0 ? aDados.IDOrigem : 0)
                                                       .arg(aDados.Observacoes)}});
        ins.exec();
        id = ins.value(0).toInt();
        // Inside the same transaction on purpose: a failure here must also undo the CAIXA row, or
        // a register would exist whose opening money never left its origin.
        RegistrarContrapartida(id, aDados, hora);
        // Runs when everything is written but not yet committed; an exception from the hook skips
        // the commit.
        if (AntesDeConfirmar) AntesDeConfirmar();
        posting.commit();
    } catch (const zorv::db::Error& e) {
        // Another program (or press) opened this user's register here a moment before: the
        // index refused ours once theirs committed. Nothing of this posting stays.
        if (!e.isUniqueViolation() || !e.message().contains(QLatin1String("UNQ_CAIXA_ABERTO"))) throw;
        // Reads the winner's register to name it in the message. The failed posting has already
        // ended with the try block, so this read is not part of it.
        if (auto aberto = CaixaAberto()) throw TCaixaJaAberto(MensagemCaixaAberto(*aberto));
        // Reached when the second read finds nothing, for instance because the other register was
        // closed in between. The user still gets the same kind of exception, only without the
        // details.
        throw TCaixaJaAberto(
            QStringLiteral("Você já possui um caixa aberto neste terminal. Feche o caixa antes de abrir outro!"));
    }
    // Logged only after the commit, so an ABERTURA_SUCESSO entry stands for a register that was
    // really stored.
    logar(FContexto, QStringLiteral("CAIXA"), QStringLiteral("ABERTURA_SUCESSO"),
          QStringLiteral("Caixa aberto - ID: %1, Saldo Inicial: R$ %2").arg(id).arg(valor2(aDados.SaldoInicial)),
          TNivelLog::nlInfo);
    return id;
}

// Posts the two sides of the opening transfer: a debit at the safe or bank account and a credit of
// the same amount in the drawer. Opening with 200,00 takes 200,00 from the origin and puts 200,00
// of DINHEIRO into the register. It starts no transaction of its own and relies on the one of
// GravarAbertura, so both sides stay or go together.
void TCaixaSessao::RegistrarContrapartida(int aIDCaixa, const TDadosAbertura& aDados, const QString& aHora)
{
    // Nothing was transferred, so neither side gets a row.
    if (aDados.SaldoInicial.isZero()) return;
    try {
        const QString historico = QStringLiteral("TRANSFERÊNCIA PARA ABERTURA DE CAIXA ID: %1").arg(aIDCaixa);
        // The origin's row and its balance go through the one rule of stored balances.
        if (aDados.Origem == TOrigemSaldo::Cofre) {
            // Debito because the money leaves the safe. Origem and IdOrigem tie the row to the
            // register that caused it; the bank row and the drawer's row below carry the same
            // pair.
            TLancamentoCofre l;
            l.Empresa = FContexto.Empresa;
            l.Cofre = aDados.IDOrigem;
            l.Usuario = FContexto.UsuarioID;
            l.Data = aDados.Data;
            l.Hora = aHora;
            l.Sentido = TSentido::Debito;
            l.Valor = aDados.SaldoInicial;
            l.Historico = historico;
            l.TipoMovimento = QStringLiteral("TRANSFERENCIA");
            l.StatusMovimento = QStringLiteral("ATIVO");
            l.Origem = TOrigemLancamento::AberturaCaixa;
            l.IdOrigem = aIDCaixa;
            TSaldosFinanceiros::LancarCofre(FConexao, l);
        } else {
            // The same debit for a bank account. This record is given no time, and GravarSaldos is
            // switched on explicitly.
            TLancamentoBanco l;
            l.Empresa = FContexto.Empresa;
            l.Conta = aDados.IDOrigem;
            l.Data = aDados.Data;
            l.Sentido = TSentido::Debito;
            l.Valor = aDados.SaldoInicial;
            l.Historico = historico;
            l.Usuario = FContexto.UsuarioID;
            l.GravarSaldos = true;
            l.Origem = TOrigemLancamento::AberturaCaixa;
            l.IdOrigem = aIDCaixa;
            TSaldosFinanceiros::LancarBanco(FConexao, l);
        }
        // The drawer's side. The type ABERTURA matters: CalcularTotais leaves credits of this type
        // out of the sums by kind, so the opening balance is not counted as cash received.
        TLancamentoCaixa c;
        c.Empresa = FContexto.Empresa;
        c.Caixa = aIDCaixa;
        c.Data = aDados.Data;
        c.Hora = aHora;
        c.TipoMovimento = QStringLiteral("ABERTURA");
        c.DC = QStringLiteral("CREDITO");
        c.Credito = aDados.SaldoInicial;
        c.Especie = QStringLiteral("DINHEIRO");
        c.Historico = QStringLiteral("SALDO INICIAL - ORIGEM: %1 (%2)").arg(NomeOrigem(aDados.Origem), aDados.DescricaoOrigem);
        c.Usuario = FContexto.UsuarioID;
        c.Origem = TOrigemLancamento::AberturaCaixa;
        c.IdOrigem = aIDCaixa;
        TSaldosFinanceiros::LancarCaixa(FConexao, c);
    } catch (const zorv::db::Error& e) {
        // These two must leave unchanged: GravarAbertura recognises a lost race by the unique
        // violation, and a lock conflict should still be recognisable to the caller. Wrapped in
        // the general exception below, both would be reduced to text.
        if (e.isUniqueViolation() || e.isLockConflict()) throw;
        logar(FContexto, QStringLiteral("CAIXA"), QStringLiteral("ERRO_REGISTRAR_CONTRAPARTIDA"), e.message(),
              TNivelLog::nlCritico);
        throw zorv::Exception(QStringLiteral("Erro ao registrar contrapartida: ") + e.message());
    }
}

// ---------------------------------------------------------------------------------------------
// totals and closing

TTotaisCaixa TCaixaSessao::CalcularTotais(int aIDCaixa) const
{
    // Reads the register's figures from its movements each time and stores nothing. FecharCaixa
    // calls it under the row lock, where the result is final; called without that lock, it shows
    // only the moment of the reading.
    TTotaisCaixa t;
    Query c(FConexao, QStringLiteral("SELECT VLR_ABRE_CAIXA, EMPRESA FROM CAIXA WHERE ID = :ID_CAIXA"));
    c.bind(QStringLiteral("ID_CAIXA"), aIDCaixa).open();
    // An unknown register gives the default totals, not an error.
    if (!c.next()) return t;
    t.SaldoInicial = c.value(0).toMoney();
    // The company is the register's own, not the context's, so the queries below stay on the rows
    // that belong to this register.
    const int empresa = c.value(1).toInt();
    c.close();

    // Credits by kind leave the opening row out; the drawer's figures count cash only. A
    // cancelled sale's credits are reversed by debits "ESTORNO" of their kind, which come off
    // that kind (not off the bleeds).
    const QString vendido = QStringLiteral("(CASE WHEN DC = 'CREDITO' AND COALESCE(TIPO_MOVIMENTO, '') <> 'ABERTURA' "
                                           "THEN VLR_CREDITO WHEN DC = 'DEBITO' AND TIPO_MOVIMENTO = 'ESTORNO' "
                                           "THEN -VLR_DEBITO ELSE 0 END)");
    // The %1 in each sum becomes the signed amount above. A cash sale of 50,00 later cancelled
    // gives +50,00 and -50,00, so TOTAL_DINHEIRO is back at zero and SAIDAS is untouched, while a
    // bleed of 30,00 counts only in SAIDAS. PRAZO is not among the kinds excluded from
    // TOTAL_OUTROS, so TOTAL_PRAZO is a part of that figure and not an addition to it. PIX rows
    // enter none of these sums.
    Query q(
        FConexao,
        QStringLiteral(
            "SELECT "
            "COALESCE(SUM(CASE WHEN ESPECIE = 'DINHEIRO' THEN %1 ELSE 0 END), 0) AS TOTAL_DINHEIRO, "
            "COALESCE(SUM(CASE WHEN DC = 'DEBITO' AND ESPECIE = 'DINHEIRO' AND COALESCE(TIPO_MOVIMENTO, '') <> 'ESTORNO' THEN VLR_DEBITO ELSE 0 END), 0) AS SAIDAS, "
            "COALESCE(SUM(CASE WHEN ESPECIE = 'CHEQUE' THEN %1 ELSE 0 END), 0) AS TOTAL_CHEQUES, "
            "COALESCE(SUM(CASE WHEN ESPECIE = 'C-DEBITO' THEN %1 ELSE 0 END), 0) AS TOTAL_DEBITO, "
            "COALESCE(SUM(CASE WHEN ESPECIE = 'C-CREDITO' THEN %1 ELSE 0 END), 0) AS TOTAL_CREDITO, "
            "COALESCE(SUM(CASE WHEN (ESPECIE IS NULL OR ESPECIE "
            "NOT IN ('DINHEIRO', 'CHEQUE', 'C-DEBITO', 'C-CREDITO', 'PIX')) THEN %1 ELSE 0 END), 0) AS TOTAL_OUTROS, "
            "COALESCE(SUM(CASE WHEN ESPECIE = 'PRAZO' THEN %1 ELSE 0 END), 0) AS TOTAL_PRAZO "
            "FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :ID_CAIXA AND EMPRESA = :ID_EMPRESA AND ESTORNADO = 'NAO' "
            "AND STATUS_MOVIMENTO = 'ATIVO'")
            .arg(vendido));
    q.bind(QStringLiteral("ID_CAIXA"), aIDCaixa).bind(QStringLiteral("ID_EMPRESA"), empresa).open();
    if (q.next()) {
        t.Dinheiro = q.value(QStringLiteral("TOTAL_DINHEIRO")).toMoney();
        t.Saidas = q.value(QStringLiteral("SAIDAS")).toMoney();
        t.Cheques = q.value(QStringLiteral("TOTAL_CHEQUES")).toMoney();
        t.Debito = q.value(QStringLiteral("TOTAL_DEBITO")).toMoney();
        t.Credito = q.value(QStringLiteral("TOTAL_CREDITO")).toMoney();
        t.Outros = q.value(QStringLiteral("TOTAL_OUTROS")).toMoney();
        t.Prazo = q.value(QStringLiteral("TOTAL_PRAZO")).toMoney();
        q.close();
    }
    // Cash only, already net of reversals: cheques and cards do not enter the count of the
    // drawer's money.
    t.Entradas = t.Dinheiro;
    // The one count of the drawer the closing stores and every payment out of it checks
    // against (SaldoInicial + Entradas - Saidas).
    t.SaldoCalculado = TSaldosFinanceiros::DinheiroCaixa(FConexao, aIDCaixa);
    // PIX went to the bank; the session's concluded sales say how much of it was theirs.
    t.PIX = FConexao
                .scalar(QStringLiteral("SELECT COALESCE(SUM(VLR_PIX), 0) FROM VENDAS WHERE ID_CAIXA = :ID_CAIXA AND "
                                       "EMPRESA = :ID_EMPRESA AND COALESCE(STATUS, '') NOT IN (%1)")
                            .arg(SituacoesSql({TSituacaoVenda::Aberto, TSituacaoVenda::Cancelado})),
                        {{QStringLiteral("ID_CAIXA"), aIDCaixa}, {QStringLiteral("ID_EMPRESA"), empresa}})
                .toMoney();
    return t;
}

// Rewrites the bleed, supply and cash figures on the CAIXA row from the movements themselves.
// Nothing is added to the old values, so calling it again without new movements gives the same
// result. Call it after the movement has been written, or that movement is missed.
void TCaixaSessao::AtualizarFigurasCaixa(int aIDCaixa)
{
    const Money dinheiro = CalcularTotais(aIDCaixa).SaldoCalculado;
    // A template with the amount column as %1 and the movement type as %2. C.ID refers to the row
    // being updated, so each subquery sums that register alone; reversed or inactive movements are
    // left out.
    const QString soma = QStringLiteral("(SELECT COALESCE(SUM(M.%1), 0) FROM CAIXA_MOVIMENTO M WHERE M.ID_CAIXA = C.ID "
                                        "AND M.TIPO_MOVIMENTO = '%2' AND M.STATUS_MOVIMENTO = 'ATIVO' AND M.ESTORNADO = 'NAO')");
    // The matching count, with the same conditions as the sum, so that quantity and amount
    // describe the same rows.
    const QString conta = QStringLiteral("(SELECT COUNT(*) FROM CAIXA_MOVIMENTO M WHERE M.ID_CAIXA = C.ID "
                                         "AND M.TIPO_MOVIMENTO = '%1' AND M.STATUS_MOVIMENTO = 'ATIVO' AND M.ESTORNADO = 'NAO')");
    FConexao.execute(
        QStringLiteral("UPDATE CAIXA C SET VLR_SANGRIA = %1, QTD_SANGRIAS = %2, VLR_SUPRIMENTO = %3, "
                       "QTD_SUPRIMENTOS = %4, VLR_CAIXA_DINHEIRO = :DINHEIRO WHERE C.ID = :ID_CAIXA")
            .arg(soma.arg(QStringLiteral("VLR_DEBITO"), QStringLiteral("SANGRIA")), conta.arg(QStringLiteral("SANGRIA")),
                 soma.arg(QStringLiteral("VLR_CREDITO"), QStringLiteral("SUPRIMENTO")), conta.arg(QStringLiteral("SUPRIMENTO"))),
        {{QStringLiteral("DINHEIRO"), dinheiro}, {QStringLiteral("ID_CAIXA"), aIDCaixa}});
}

// Returns the lowest code of an open sale that belongs to the register, or 0 when there is none. A
// sale not yet tied to a register is matched by terminal and user instead. NFE documents do not
// hold the closing back; the COALESCE keeps sales with no TIPO_NF in the search, since a null
// compared with <> would drop them.
int TCaixaSessao::VendaAberta(int aIDCaixa) const
{
    return FConexao
        .scalar(QStringLiteral("SELECT FIRST 1 V.CODIGO FROM VENDAS V JOIN CAIXA C ON C.ID = :ID_CAIXA "
                               "WHERE V.EMPRESA = C.EMPRESA AND V.STATUS = :ABERTO AND COALESCE(V.TIPO_NF, '') <> 'NFE' "
                               "AND (V.ID_CAIXA = C.ID OR (V.ID_CAIXA IS NULL AND V.NOME_TERMINAL = C.NOME_TERMINAL "
                               "AND V.ID_USUARIO = C.ID_USUARIO)) ORDER BY V.CODIGO"),
                {{QStringLiteral("ID_CAIXA"), aIDCaixa}, {QStringLiteral("ABERTO"), TextoSituacao(TSituacaoVenda::Aberto)}})
        .toInt();
}

// Tries to post the payments still missing in this register and returns an empty text when all
// went well. Otherwise only the first failure is told, as "Venda 120: " and its error; FecharCaixa
// adds it to its refusal message.
QString TCaixaSessao::RegistrarPagamentosPendentes(int aIDCaixa)
{
    const int empresa =
        FConexao.scalar(QStringLiteral("SELECT EMPRESA FROM CAIXA WHERE ID = :ID"), {{QStringLiteral("ID"), aIDCaixa}}).toInt();
    const QList<TPagamentoPendente> falhas = TRegistraPgtPDV::RegistrarPendentes(FConexao, empresa, {}, aIDCaixa);
    return falhas.isEmpty() ? QString() : QStringLiteral("Venda %1: %2").arg(falhas.first().Venda).arg(falhas.first().Erro);
}

// Closes the register in a fixed order: pending payments, row lock, checks for open and unposted
// sales, totals, difference, update. The pending payments come before the transaction, so those
// that were posted stay posted even when the closing is then refused. The result carries the
// totals, difference, date and time that were stored.
TResultadoFechamento TCaixaSessao::FecharCaixa(const TDadosFechamento& aDados)
{
    // One message for each way of finding the register not open: at the lock, when the update
    // changes no row, and after a lock conflict.
    const auto naoAberto = [&] {
        return TCaixaNaoAberto(QStringLiteral("O caixa %1 não está aberto: já foi fechado ou não existe.").arg(aDados.IDCaixa));
    };
    if (aDados.IDCaixa <= 0) throw TCaixaNaoAberto(QStringLiteral("Nenhum caixa carregado!"));
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(aDados.SaldoInformado); !acima.isEmpty())
        throw zorv::ArgumentError(acima);
    // The payments of the register's concluded sales that were never posted (a kill between
    // the document and the posting) are posted first, each in its own posting; one that still
    // fails keeps the register open below.
    const QString falhaPendente = RegistrarPagamentosPendentes(aDados.IDCaixa);
    TResultadoFechamento r;
    try {
        TransactionGuard posting(FConexao);
        // The session's row first, held until the commit: every posting of a row of this
        // register takes it too (the database sees to it, whoever writes), so one that began
        // before is waited for and counted below, and one that comes later waits for this commit
        // and then finds the register closed. The totals below are the rows at the commit.
        // A wait that ended in the other posting's commit: read committed sees it on the next try.
        zorv::db::retryOnUpdateConflict([&] {
            // A register that does not exist and one already closed are refused alike.
            Query trava(FConexao, QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :ID_CAIXA WITH LOCK"));
            trava.bind(QStringLiteral("ID_CAIXA"), aDados.IDCaixa).open();
            if (!trava.next() || trava.value(0).toString() != u"ABERTO") throw naoAberto();
            trava.close();
        });
        // The lookup returns 0 when no sale is open, which skips the throw; any other value is the
        // sale named in the message.
        if (const int venda = VendaAberta(aDados.IDCaixa))
            throw TCaixaComVendaAberta(QStringLiteral("Há uma venda em aberto neste caixa (venda %1). Conclua ou cancele a venda "
                                                      "antes de fechar o caixa.")
                                           .arg(venda));
        // Under the register's lock no posting of it can run: what is unposted now stays so.
        if (const int venda = TRegistraPgtPDV::VendaNaoRegistrada(FConexao, aDados.IDCaixa))
            throw TCaixaComVendaNaoRegistrada(
                QStringLiteral("A venda %1 deste caixa foi concluída, mas seus pagamentos não foram registrados no caixa.%2\r"
                               "O caixa não foi fechado.")
                    .arg(venda)
                    .arg(falhaPendente.isEmpty() ? QString() : QStringLiteral("\r") + falhaPendente));
        // Must come after the lock and the two sale checks; computed earlier, the totals could
        // miss a payment posted in the meantime.
        r.Totais = CalcularTotais(aDados.IDCaixa);
        // Counted minus calculated: 480,00 in the drawer against 500,00 expected gives -20,00, a
        // shortage, and a surplus is positive.
        r.Diferenca = aDados.SaldoInformado - r.Totais.SaldoCalculado;
        // There is no tolerance: a difference of one centavo already asks for a reason, and a
        // reason made only of spaces counts as none.
        if (!r.Diferenca.isZero() && aDados.Justificativa.trimmed().isEmpty())
            throw TDiferencaSemJustificativa(QStringLiteral("Há diferença no caixa! Informe a justificativa."));
        // Date and time are kept in the result so the caller can show or print exactly what was
        // stored.
        r.DataFechamento = QDate::currentDate();
        r.HoraFechamento = horaAgora();
        const TTotaisCaixa& t = r.Totais;
        // The row is updated only while its status is still ABERTO, and the number of rows changed
        // tells whether this call did the closing.
        const qint64 linhas = FConexao.execute(
            QStringLiteral("UPDATE CAIXA SET STATUS = 'FECHADO', DATA_FECHA_CAIXA = :DATA_FECHA, HORA_FECHA_CAIXA = :HORA_FECHA, "
                           "VLR_CAIXA_DINHEIRO = :VLR_DINHEIRO, VLR_CAIXA_CHEQUE = :VLR_CHEQUE, VLR_CAIXA_DEBITO = :VLR_DEBITO, "
                           "VLR_CAIXA_CREDITO = :VLR_CREDITO, VLR_CAIXA_PIX = :VLR_PIX, VLR_CAIXA_OUTROS = :VLR_OUTROS, "
                           "VLR_CAIXA_CARTAO = :VLR_CARTAO, VLR_CAIXA_PRAZO = :VLR_PRAZO, "
                           "VLR_TOTAL_RECEBIDO = :VLR_TOTAL_RECEBIDO, VLR_DIFERENCA = :VLR_DIFERENCA, "
                           "OBS_FECHAMENTO = :OBS_FECHAMENTO, MOTIVO_DIFERENCA = :MOTIVO_DIFERENCA, "
                           "DATA_ALTERACAO = CURRENT_DATE, USUARIO_ALTERACAO = :USUARIO_ALTERACAO "
                           "WHERE ID = :ID_CAIXA AND STATUS = 'ABERTO'"),
            {{QStringLiteral("DATA_FECHA"), r.DataFechamento},
             {QStringLiteral("HORA_FECHA"), r.HoraFechamento},
             // The cash the drawer holds, which the safe confers: opening, cash in, cash out.
             {QStringLiteral("VLR_DINHEIRO"), t.SaldoCalculado},
             {QStringLiteral("VLR_CHEQUE"), t.Cheques},
             {QStringLiteral("VLR_DEBITO"), t.Debito},
             {QStringLiteral("VLR_CREDITO"), t.Credito},
             {QStringLiteral("VLR_PIX"), t.PIX},
             {QStringLiteral("VLR_OUTROS"), t.Outros},
             {QStringLiteral("VLR_CARTAO"), t.Cartao()},
             {QStringLiteral("VLR_PRAZO"), t.Prazo},
             {QStringLiteral("VLR_TOTAL_RECEBIDO"), t.TotalRecebido()},
             {QStringLiteral("VLR_DIFERENCA"), r.Diferenca},
             {QStringLiteral("OBS_FECHAMENTO"), aDados.Observacoes},
             {QStringLiteral("MOTIVO_DIFERENCA"), aDados.Justificativa},
             {QStringLiteral("USUARIO_ALTERACAO"), FContexto.NomeUsuario},
             {QStringLiteral("ID_CAIXA"), aDados.IDCaixa}});
        if (linhas != 1) throw naoAberto();
        // As in the opening, the hook runs after the last write, and an exception from it leaves
        // the register open.
        if (AntesDeConfirmar) AntesDeConfirmar();
        posting.commit();
    } catch (const zorv::db::Error& e) {
        // Closed by another program while this one waited for the row.
        if (e.isLockConflict()) {
            // The posting has ended by now, so this reads the status anew. If another program
            // closed the register, the user is told so; if it is still open, the conflict is a
            // real failure and goes on to be logged and thrown again.
            const auto status = FConexao.scalar(QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :ID_CAIXA"),
                                                {{QStringLiteral("ID_CAIXA"), aDados.IDCaixa}});
            if (status.toString() != u"ABERTO") throw naoAberto();
        }
        logar(FContexto, QStringLiteral("FECHAMENTO_CAIXA"), QStringLiteral("ERRO_FECHAR"),
              QStringLiteral("Erro ao fechar caixa: ") + e.message(), TNivelLog::nlError);
        throw;
    }
    // The amount logged is the one the user counted, not the calculated balance; the two may
    // differ when a reason was given.
    logar(FContexto, QStringLiteral("FECHAMENTO_CAIXA"), QStringLiteral("CAIXA_FECHADO"),
          QStringLiteral("Caixa %1 fechado com saldo R$ %2").arg(aDados.IDCaixa).arg(aDados.SaldoInformado.format(2)),
          TNivelLog::nlInfo);
    return r;
}

// ---------------------------------------------------------------------------------------------
// PIX

void TCaixaSessao::RegistrarRecebimentoPIX(int aConta, Money aValor, const QString& aDocumento, const QString& aHistorico,
                                           int aPlanoConta, int aVenda)
{
    // A default account is required only when there is an amount. With zero the call goes on and
    // MovimentarPIX returns without posting, so sales without PIX need no account set up.
    if (aConta <= 0 && aValor > Money())
        throw zorv::ArgumentError(QStringLiteral("Devera selecionar uma conta corrente padrão\rnas configurações da empresa."));
    MovimentarPIX(aConta, aValor, aDocumento, aHistorico, aPlanoConta, false, aVenda);
}

// Takes the same arguments as the receipt and posts the opposite movement, a debit, leaving the
// original credit row as it is.
void TCaixaSessao::EstornarRecebimentoPIX(int aConta, Money aValor, const QString& aDocumento, const QString& aHistorico,
                                          int aPlanoConta, int aVenda)
{
    MovimentarPIX(aConta, aValor, aDocumento, aHistorico, aPlanoConta, true, aVenda);
}

// The PIX credit of a sale, or its reversal, through the one rule that writes a bank movement
// and moves the account's balance in the same posting.
void TCaixaSessao::MovimentarPIX(int aConta, Money aValor, const QString& aDocumento, const QString& aHistorico, int aPlanoConta,
                                 bool aEstorno, int aVenda)
{
    // No amount, no movement. A negative value is ignored too and does not turn into a reversal:
    // only aEstorno sets the direction.
    if (aValor <= Money()) return;
    TLancamentoBanco l;
    l.Empresa = FContexto.Empresa;
    l.Conta = aConta;
    l.Vencimento = QDate::currentDate();
    l.Sentido = aEstorno ? TSentido::Debito : TSentido::Credito;
    l.Valor = aValor;
    l.PlanoConta = QString::number(aPlanoConta);
    l.Historico = aHistorico;
    l.Documento = aDocumento;
    l.Terminal = FContexto.Terminal;
    l.Usuario = FContexto.UsuarioID;
    // With a sale the bank row points back to it; without one (aVenda zero or less) it is marked
    // as a plain entry.
    l.Origem = aVenda > 0 ? TOrigemLancamento::Venda : TOrigemLancamento::Lancamento;
    l.IdOrigem = aVenda;
    try {
        TSaldosFinanceiros::LancarBanco(FConexao, l);
    } catch (const TErroNaoEncontrado&) {
        // Turns the missing account into a message that names its number and says whether a
        // receipt or a reversal failed. Other errors pass through unchanged.
        throw zorv::ArgumentError(QStringLiteral("Conta corrente %1 não encontrada para o %2 PIX.")
                                      .arg(aConta)
                                      .arg(aEstorno ? QStringLiteral("estorno do") : QStringLiteral("recebimento")));
    }
}
