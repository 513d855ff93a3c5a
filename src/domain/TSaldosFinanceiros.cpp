// Bank and safe movements with the move of their stored balances, and the balance check.
#include "domain/TSaldosFinanceiros.h"
#include "domain/TConservacaoDinheiro.h"

#include "domain/TErrosDominio.h"

#include "platform/db/Error.h"
#include "platform/db/ExactSum.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <QDateTime>

#include <optional>
#include <vector>

using zorv::Money;
using zorv::MoneySum;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using zorv::db::Value;

namespace {

// The posting a bank or safe row belongs to, checked before its transaction commits (a card
// company's credit is known by its bank row).
void conferirAoConfirmar(Connection& c, const QString& origem, int idOrigem, int movimentoBanco)
{
    // A card posting is checked under the code of its bank row, other origins under idOrigem: with
    // idOrigem 7 and bank row 120, a card is checked as 120 and the rest as 7. LancarCofre passes
    // 0 for the bank row, so a card origin there returns without a check.
    const bool cartao = origem.trimmed() == TOrigemLancamento::Cartao;
    if (cartao && movimentoBanco <= 0) return;
    TConservacaoDinheiro::ConferirAoConfirmar(c, origem, cartao ? movimentoBanco : idOrigem);
}

constexpr long kExcecaoDoBanco = 335544517; // isc_except: an exception raised by a trigger or procedure

// A select WITH LOCK, run again while the lock wait ends in the other transaction's commit
// (read committed then sees the committed row). True when it found the row.
bool abrirComBloqueio(Query& q)
{
    // Each try opens the query again, so nothing read before a conflict is kept. On true the
    // cursor already stands on the first row, and callers read value(0) without calling next()
    // themselves.
    return zorv::db::retryOnUpdateConflict([&] {
        q.open();
        return q.next();
    });
}

// Optional text columns hold NULL rather than an empty string when the caller left the field
// blank.
Value textoOuNulo(const QString& s)
{
    return s.isEmpty() ? Value() : Value(s);
}

// A key written only when it is one.
Value idOuNulo(int id)
{
    return id > 0 ? Value(id) : Value();
}

// The DC text of bank and safe rows comes from here; register rows take the DC text their caller
// supplies.
QString dc(TSentido s)
{
    return s == TSentido::Credito ? QStringLiteral("CREDITO") : QStringLiteral("DEBITO");
}

// Signs an amount for adding to a balance: a debit of 30.00 becomes -30.00, a credit stays 30.00.
Money delta(TSentido s, Money v)
{
    return s == TSentido::Credito ? v : -v;
}

// The balance as read under the row lock, so it stays current until the transaction ends or the
// transaction itself moves it.
struct ContaBloqueada {
    Money saldo;
};

// Locks the account row until the transaction ends, so two postings to the same account run one
// after the other and the balance read here is the one the next update adds to. An account of
// another company counts as not found.
ContaBloqueada bloquearConta(Connection& c, int empresa, int conta)
{
    Query q(c, QStringLiteral("SELECT COALESCE(SALDO, 0) FROM CONTA_CORRENTE WHERE CODIGO = :CODIGO AND EMPRESA = :EMPRESA "
                              "WITH LOCK"));
    q.bind(QStringLiteral("CODIGO"), conta).bind(QStringLiteral("EMPRESA"), empresa);
    if (!abrirComBloqueio(q))
        throw TErroNaoEncontrado(QStringLiteral("Conta bancária %1 não encontrada nesta empresa.").arg(conta));
    // The balance is copied out before close(), because the row's values belong to the open
    // cursor.
    ContaBloqueada r{q.value(0).toMoney()};
    q.close();
    return r;
}

// The balance moves by a difference inside the database instead of being overwritten, and a NULL
// balance counts as zero. There is no company filter here: callers must first have locked the
// account with bloquearConta, which checks the company.
void moverConta(Connection& c, int conta, Money d)
{
    c.execute(
        QStringLiteral("UPDATE CONTA_CORRENTE SET SALDO = COALESCE(SALDO, 0) + :DELTA, DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                       "WHERE CODIGO = :CODIGO"),
        {{QStringLiteral("DELTA"), d}, {QStringLiteral("CODIGO"), conta}});
}

struct CofreBloqueado {
    QString status;
    Money saldo;
};

// Returns the status without judging it, since SaldoCofreBloqueado also reads safes that are not
// open; bloquearCofreAberto adds that demand for postings.
CofreBloqueado bloquearCofre(Connection& c, int empresa, int cofre)
{
    Query q(c,
            QStringLiteral("SELECT STATUS, COALESCE(SALDO_FINAL, 0) FROM COFRE WHERE CODIGO = :CODIGO AND ID_EMPRESA = :EMPRESA "
                           "WITH LOCK"));
    q.bind(QStringLiteral("CODIGO"), cofre).bind(QStringLiteral("EMPRESA"), empresa);
    if (!abrirComBloqueio(q)) throw TErroNaoEncontrado(QStringLiteral("Cofre %1 não encontrado nesta empresa.").arg(cofre));
    CofreBloqueado r{q.value(0).toString(), q.value(1).toMoney()};
    q.close();
    return r;
}

// A safe that takes movements: the company's, open.
void bloquearCofreAberto(Connection& c, int empresa, int cofre)
{
    // The lock outlives this check, so the status cannot be changed by another transaction before
    // the caller's movement commits.
    if (bloquearCofre(c, empresa, cofre).status != u"ABERTO")
        throw TErroValorInvalido(QStringLiteral("O cofre %1 está fechado: abra o cofre antes de movimentá-lo.").arg(cofre));
}

// The safe's cash figures moved by credits and debits of confirmed cash.
void moverCofre(Connection& c, int cofre, Money credito, Money debito)
{
    // With no cash to move, as when a confirmation holds just cards or cheques, the safe's row is
    // not updated.
    if (credito.isZero() && debito.isZero()) return;
    // Credits of 100.00 and debits of 30.00 add 70.00 to SALDO_FINAL and VALOR_DINHEIRO, 100.00 to
    // TOTAL_ENTRADAS and 30.00 to TOTAL_SAIDAS. Verificar recalculates these same four columns, so
    // they have to move together.
    c.execute(QStringLiteral("UPDATE COFRE SET SALDO_FINAL = COALESCE(SALDO_FINAL, 0) + :DELTA, "
                             "VALOR_DINHEIRO = COALESCE(VALOR_DINHEIRO, 0) + :DELTA, "
                             "TOTAL_ENTRADAS = COALESCE(TOTAL_ENTRADAS, 0) + :CREDITO, "
                             "TOTAL_SAIDAS = COALESCE(TOTAL_SAIDAS, 0) + :DEBITO WHERE CODIGO = :CODIGO"),
              {{QStringLiteral("DELTA"), credito - debito},
               {QStringLiteral("CREDITO"), credito},
               {QStringLiteral("DEBITO"), debito},
               {QStringLiteral("CODIGO"), cofre}});
}

// Must agree with the filter on COFRE_MOVIMENTO in Verificar (CONFERIDO 'SIM' and ESPECIE
// 'DINHEIRO'). If one changes alone, the check reports differences on safes that were posted
// normally.
bool contaNoCofre(const QString& especie, bool conferido)
{
    return conferido && especie == u"DINHEIRO";
}

} // namespace

// Gives one line per difference, and an empty string when the check found none.
QString TVerificacaoSaldos::Relatorio() const
{
    QStringList linhas;
    for (const TDiferencaSaldo& d : Diferencas)
        linhas << QStringLiteral("%1 %2 %3: gravado %4, calculado %5")
                      .arg(d.Tabela)
                      .arg(d.Codigo)
                      .arg(d.Coluna, d.Gravado.format(2), d.Calculado.format(2));
    return linhas.join(u'\n');
}

// Numbers come from a database sequence, which does not go back on rollback: an abandoned posting
// leaves a gap, and two terminals do not receive the same number. RDB$DATABASE holds a single row,
// so the select yields one value.
int TSaldosFinanceiros::NovaPostagem(Connection& aConexao)
{
    return aConexao.scalar(QStringLiteral("SELECT NEXT VALUE FOR GEN_POSTAGEM_FINANCEIRA FROM RDB$DATABASE")).toInt();
}

// Refuses instead of rounding: 10.50 comes back unchanged, while 10.505 differs from its two-place
// rounding and throws. Callers may ignore the result and use the call purely as a check.
Money TSaldosFinanceiros::EmCentavos(Money aValor)
{
    if (aValor.rounded(2) != aValor)
        throw TErroValorInvalido(
            QStringLiteral("O valor %1 tem fração de centavo: informe o valor em reais e centavos.").arg(aValor.format(4)));
    return aValor;
}

// An empty string means the amount is accepted. The size is compared without its sign, so a large
// negative amount is refused too, and an amount equal to the limit passes. DentroDoLimite turns
// the same text into an exception.
QString TSaldosFinanceiros::AcimaDoLimite(Money aValor)
{
    if (aValor.abs() <= ValorMaximoDigitado) return {};
    return QStringLiteral("O valor R$ %1 passa do limite de R$ %2 que o sistema aceita.")
        .arg(aValor.format(2), ValorMaximoDigitado.format(2));
}

Money TSaldosFinanceiros::DentroDoLimite(Money aValor)
{
    if (const QString acima = AcimaDoLimite(aValor); !acima.isEmpty()) throw TErroValorInvalido(acima);
    return aValor;
}

// Writes a bank row and, when it is effective, moves the account's balance in the same
// transaction, returning the new code and the balances around it. A pending row leaves the balance
// alone until EfetivarBanco is called for it.
TMovimentoGravado TSaldosFinanceiros::LancarBanco(Connection& aConexao, const TLancamentoBanco& l)
{
    // Direction comes from Sentido, so the amount itself must be positive; zero is refused as
    // well. These checks run before the transaction opens and the account is locked.
    if (l.Valor <= Money()) throw TErroValorInvalido(QStringLiteral("O valor deve ser maior que zero."));
    EmCentavos(l.Valor);
    // A missing or invalid date becomes today's; MES and ANO are then taken from this same date,
    // so the three columns agree.
    const QDate data = l.Data.isValid() ? l.Data : QDate::currentDate();
    // commit() is reached once the insert, the balance update and the conservation check have all
    // gone through; an exception in any of them skips it.
    TransactionGuard posting(aConexao);
    const ContaBloqueada conta = bloquearConta(aConexao, l.Empresa, l.Conta);
    TMovimentoGravado r;
    r.SaldoAnterior = conta.saldo;
    // From a balance of 1000.00, an effective debit of 250.00 gives 750.00; a pending one gives
    // 1000.00, the same as SaldoAnterior.
    r.SaldoAtual = l.Efetivado ? conta.saldo + delta(l.Sentido, l.Valor) : conta.saldo;
    const bool credito = l.Sentido == TSentido::Credito;
    Query ins(aConexao,
              QStringLiteral(
                  "INSERT INTO CONTA_CORRENTE_MOVIMENTO (EMPRESA, CTA_CORRENTE, DATA, DATA_VENCIMENTO, DC, VLR_CREDITO, "
                  "VLR_DEBITO, DOCUMENTO, HISTORICO, OBSERVACOES, EFETIVADO, MES, ANO, ID_USUARIO, NOME_TERMINAL, "
                  "PLN_CONTA, SALDO_ANTERIOR, SALDO_ATUAL, VALOR_MOVIMENTO, ORIGEM, ID_ORIGEM, DATA_CRIACAO, DATA_ATUALIZACAO) "
                  "VALUES (:EMPRESA, :CTA_CORRENTE, :DATA, :DATA_VENCIMENTO, :DC, :VLR_CREDITO, :VLR_DEBITO, :DOCUMENTO, "
                  ":HISTORICO, :OBSERVACOES, :EFETIVADO, :MES, :ANO, :ID_USUARIO, :NOME_TERMINAL, :PLN_CONTA, :SALDO_ANTERIOR, "
                  ":SALDO_ATUAL, :VALOR_MOVIMENTO, :ORIGEM, :ID_ORIGEM, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) RETURNING CODIGO"));
    // The amount goes into one of the two value columns and the other gets zero, so credit minus
    // debit gives the signed amount that EfetivarBanco and ExcluirBanco rely on. The balances go
    // into the row when GravarSaldos is set, but they are returned to the caller either way.
    ins.bind({{QStringLiteral("EMPRESA"), l.Empresa},
              {QStringLiteral("CTA_CORRENTE"), l.Conta},
              {QStringLiteral("DATA"), data},
              {QStringLiteral("DATA_VENCIMENTO"), l.Vencimento.isValid() ? Value(l.Vencimento) : Value()},
              {QStringLiteral("DC"), dc(l.Sentido)},
              {QStringLiteral("VLR_CREDITO"), credito ? l.Valor : Money()},
              {QStringLiteral("VLR_DEBITO"), credito ? Money() : l.Valor},
              {QStringLiteral("DOCUMENTO"), textoOuNulo(l.Documento)},
              {QStringLiteral("HISTORICO"), l.Historico},
              {QStringLiteral("OBSERVACOES"), textoOuNulo(l.Observacoes)},
              {QStringLiteral("EFETIVADO"), l.Efetivado ? QStringLiteral("SIM") : QStringLiteral("NAO")},
              {QStringLiteral("MES"), data.month()},
              {QStringLiteral("ANO"), data.year()},
              {QStringLiteral("ID_USUARIO"), l.Usuario},
              {QStringLiteral("NOME_TERMINAL"), textoOuNulo(l.Terminal)},
              {QStringLiteral("PLN_CONTA"), textoOuNulo(l.PlanoConta)},
              {QStringLiteral("SALDO_ANTERIOR"), l.GravarSaldos ? Value(r.SaldoAnterior) : Value()},
              {QStringLiteral("SALDO_ATUAL"), l.GravarSaldos ? Value(r.SaldoAtual) : Value()},
              {QStringLiteral("VALOR_MOVIMENTO"), l.GravarValorMovimento ? Value(l.Valor) : Value()},
              {QStringLiteral("ORIGEM"), textoOuNulo(l.Origem)},
              {QStringLiteral("ID_ORIGEM"), idOuNulo(l.IdOrigem)}});
    ins.exec();
    r.Codigo = ins.value(0).toInt();
    ins.close();
    // Must follow the same condition as the EFETIVADO text in the row: Verificar sums just the
    // 'SIM' rows, so moving the balance for a pending one would show up as a difference.
    if (l.Efetivado) moverConta(aConexao, l.Conta, delta(l.Sentido, l.Valor));
    // The new row's code is passed because a card posting is checked by it, which is why this
    // comes after the insert.
    conferirAoConfirmar(aConexao, l.Origem, l.IdOrigem, r.Codigo);
    posting.commit();
    return r;
}

// The lock lasts as long as the transaction, so a caller that decides something by this balance
// has to do so inside its own open transaction.
Money TSaldosFinanceiros::SaldoBancoBloqueado(Connection& aConexao, int aEmpresa, int aConta)
{
    return bloquearConta(aConexao, aEmpresa, aConta).saldo;
}

// Turns a pending row into an effective one and moves the balance that LancarBanco left alone. The
// row is read with a lock: a second confirmation waits for the first, then finds 'SIM' and is
// refused, so the amount enters the balance once.
void TSaldosFinanceiros::EfetivarBanco(Connection& aConexao, int aEmpresa, int aMovimento)
{
    TransactionGuard posting(aConexao);
    Query m(aConexao, QStringLiteral("SELECT CTA_CORRENTE, COALESCE(VLR_CREDITO, 0) - COALESCE(VLR_DEBITO, 0), EFETIVADO, "
                                     "ORIGEM, COALESCE(ID_ORIGEM, 0) FROM CONTA_CORRENTE_MOVIMENTO WHERE CODIGO = :CODIGO AND "
                                     "EMPRESA = :EMPRESA WITH LOCK"));
    m.bind(QStringLiteral("CODIGO"), aMovimento).bind(QStringLiteral("EMPRESA"), aEmpresa);
    if (!abrirComBloqueio(m)) throw TErroNaoEncontrado(QStringLiteral("Movimentação não encontrada."));
    const int conta = m.value(0).toInt();
    // Credit minus debit, already signed: a row with debit 80.00 gives -80.00 and can go to
    // moverConta as it is.
    const Money d = m.value(1).toMoney();
    const bool jaEfetivado = m.value(2).toString() == u"SIM";
    const QString origem = m.value(3).toString();
    const int idOrigem = m.value(4).toInt();
    m.close();
    if (jaEfetivado) throw TErroValorInvalido(QStringLiteral("Esta movimentação já está efetivada."));
    // Called for its effects, not its balance: it locks the account and confirms that it belongs
    // to the company, which moverConta does not check.
    bloquearConta(aConexao, aEmpresa, conta);
    aConexao.execute(QStringLiteral("UPDATE CONTA_CORRENTE_MOVIMENTO SET EFETIVADO = 'SIM', DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                                    "WHERE CODIGO = :CODIGO"),
                     {{QStringLiteral("CODIGO"), aMovimento}});
    moverConta(aConexao, conta, d);
    conferirAoConfirmar(aConexao, origem, idOrigem, aMovimento);
    posting.commit();
}

// Deletes a bank row and takes its amount back out of the account if it had entered. The result
// describes the row as it was before the delete, since it can no longer be read afterwards.
TMovimentoExcluido TSaldosFinanceiros::ExcluirBanco(Connection& aConexao, int aEmpresa, int aMovimento)
{
    TransactionGuard posting(aConexao);
    // The account first, as every posting takes it: the row's account is read, then locked.
    const int conta = aConexao
                          .scalar(QStringLiteral("SELECT CTA_CORRENTE FROM CONTA_CORRENTE_MOVIMENTO WHERE CODIGO = :CODIGO "
                                                 "AND EMPRESA = :EMPRESA"),
                                  {{QStringLiteral("CODIGO"), aMovimento}, {QStringLiteral("EMPRESA"), aEmpresa}})
                          .toInt();
    // A code of zero or less covers both a row that does not exist in this company and a row
    // without an account.
    if (conta <= 0) throw TErroNaoEncontrado(QStringLiteral("Movimento bancário não encontrado!"));
    bloquearConta(aConexao, aEmpresa, conta);
    // The row is read again under its own lock because another transaction may have confirmed or
    // deleted it since the first, unlocked read. Whether to undo the balance depends on EFETIVADO,
    // so it must come from this read.
    Query m(aConexao, QStringLiteral("SELECT COALESCE(VLR_CREDITO, 0), COALESCE(VLR_DEBITO, 0), EFETIVADO, ORIGEM, "
                                     "COALESCE(ID_ORIGEM, 0) FROM CONTA_CORRENTE_MOVIMENTO WHERE CODIGO = :CODIGO AND "
                                     "EMPRESA = :EMPRESA WITH LOCK"));
    m.bind(QStringLiteral("CODIGO"), aMovimento).bind(QStringLiteral("EMPRESA"), aEmpresa);
    if (!abrirComBloqueio(m)) throw TErroNaoEncontrado(QStringLiteral("Movimento bancário não encontrado!"));
    TMovimentoExcluido r;
    r.Conta = conta;
    const Money credito = m.value(0).toMoney();
    const Money debito = m.value(1).toMoney();
    r.Efetivado = m.value(2).toString() == u"SIM";
    const QString origem = m.value(3).toString();
    const int idOrigem = m.value(4).toInt();
    m.close();
    // A row with credit 0.00 and debit 80.00 is returned as a debit of 80.00. When both columns
    // are equal it is returned as a credit of zero.
    r.Sentido = credito >= debito ? TSentido::Credito : TSentido::Debito;
    r.Valor = (credito - debito).abs();
    aConexao.execute(QStringLiteral("DELETE FROM CONTA_CORRENTE_MOVIMENTO WHERE CODIGO = :CODIGO"),
                     {{QStringLiteral("CODIGO"), aMovimento}});
    // The opposite of the posting's sign: deleting that 80.00 debit adds 80.00 to the balance. A
    // pending row had not entered the balance, so there is nothing to undo.
    if (r.Efetivado && !(credito - debito).isZero()) moverConta(aConexao, conta, debito - credito);
    // Origin and code were saved before the delete, so the posting can still be checked now that
    // its row is gone.
    conferirAoConfirmar(aConexao, origem, idOrigem, aMovimento);
    posting.commit();
    return r;
}

// Inserts a register row and updates no stored balance: DinheiroCaixa works the register's cash
// out from the rows themselves. DC, the two amounts and the EFETIVADO text are stored as the
// caller gives them.
int TSaldosFinanceiros::LancarCaixa(Connection& aConexao, const TLancamentoCaixa& l)
{
    EmCentavos(l.Credito);
    EmCentavos(l.Debito);
    const QDate data = l.Data.isValid() ? l.Data : QDate::currentDate();
    // One statement: inside the caller's posting it needs no savepoint of its own (its check
    // runs when that posting commits); alone it is a posting of its own, checked before commit.
    std::optional<TransactionGuard> posting;
    // This has to come before the register is locked, since a row lock lasts until its transaction
    // ends and must still hold during the insert.
    if (!aConexao.inTransaction()) posting.emplace(aConexao);
    // A closed register's cash was counted and conferred into the safe: nothing enters or
    // leaves it afterwards. The register is taken first, so a closing never runs between this
    // check and the posting's commit (the database takes it again for the row, whoever writes).
    BloquearCaixaAberto(aConexao, l.Empresa, l.Caixa);
    Query ins(aConexao,
              QStringLiteral(
                  "INSERT INTO CAIXA_MOVIMENTO (EMPRESA, ID_CAIXA, CONTACAIXA, DATA, MES, ANO, HORA_MOVIMENTO, TIPO_MOVIMENTO, "
                  "DC, VLR_CREDITO, VLR_DEBITO, ESPECIE, HISTORICO, OBSERVACOES, EFETIVADO, STATUS_MOVIMENTO, ID_USUARIO, "
                  "NOME_TERMINAL, DOCUMENTO, PLN_CONTA, FORMA_PAGTO, ID_VENDA, NOTAFISCAL, ID_CLIENTE, ID_BANDCARTAO, ORIGEM, "
                  "ID_ORIGEM) VALUES (:EMPRESA, :ID_CAIXA, :CONTACAIXA, :DATA, :MES, :ANO, :HORA_MOVIMENTO, :TIPO_MOVIMENTO, "
                  ":DC, :VLR_CREDITO, :VLR_DEBITO, :ESPECIE, :HISTORICO, :OBSERVACOES, :EFETIVADO, :STATUS_MOVIMENTO, "
                  ":ID_USUARIO, :NOME_TERMINAL, :DOCUMENTO, :PLN_CONTA, :FORMA_PAGTO, :ID_VENDA, :NOTAFISCAL, :ID_CLIENTE, "
                  ":ID_BANDCARTAO, :ORIGEM, :ID_ORIGEM) RETURNING CODIGO"));
    // Optional keys of zero or less are written as NULL, so a movement without a sale does not
    // point to a sale numbered 0. The invoice number follows the same rule but is stored as text.
    ins.bind({{QStringLiteral("EMPRESA"), l.Empresa},
              {QStringLiteral("ID_CAIXA"), l.Caixa},
              {QStringLiteral("CONTACAIXA"), idOuNulo(l.ContaCaixa)},
              {QStringLiteral("DATA"), data},
              {QStringLiteral("MES"), data.month()},
              {QStringLiteral("ANO"), data.year()},
              {QStringLiteral("HORA_MOVIMENTO"), textoOuNulo(l.Hora)},
              {QStringLiteral("TIPO_MOVIMENTO"), l.TipoMovimento},
              {QStringLiteral("DC"), l.DC},
              {QStringLiteral("VLR_CREDITO"), l.Credito},
              {QStringLiteral("VLR_DEBITO"), l.Debito},
              {QStringLiteral("ESPECIE"), l.Especie},
              {QStringLiteral("HISTORICO"), l.Historico},
              {QStringLiteral("OBSERVACOES"), textoOuNulo(l.Observacoes)},
              {QStringLiteral("EFETIVADO"), l.Efetivado},
              {QStringLiteral("STATUS_MOVIMENTO"), l.StatusMovimento},
              {QStringLiteral("ID_USUARIO"), l.Usuario},
              {QStringLiteral("NOME_TERMINAL"), textoOuNulo(l.Terminal)},
              {QStringLiteral("DOCUMENTO"), textoOuNulo(l.Documento)},
              {QStringLiteral("PLN_CONTA"), textoOuNulo(l.PlanoConta)},
              {QStringLiteral("FORMA_PAGTO"), idOuNulo(l.FormaPagamento)},
              {QStringLiteral("ID_VENDA"), idOuNulo(l.Venda)},
              {QStringLiteral("NOTAFISCAL"), l.NotaFiscal > 0 ? Value(QString::number(l.NotaFiscal)) : Value()},
              {QStringLiteral("ID_CLIENTE"), idOuNulo(l.Cliente)},
              {QStringLiteral("ID_BANDCARTAO"), idOuNulo(l.Bandeira)},
              {QStringLiteral("ORIGEM"), textoOuNulo(l.Origem)},
              {QStringLiteral("ID_ORIGEM"), idOuNulo(l.IdOrigem)}});
    // The database can refuse the row as well. Its refusal over the register is turned into the
    // TErroCaixa that BloquearCaixaAberto also throws, so callers handle one type; any other
    // database error is rethrown unchanged.
    try {
        ins.exec();
    } catch (const zorv::db::Error& e) {
        if (auto recusa = RecusaDoCaixa(e)) throw *recusa;
        throw;
    }
    const int codigo = ins.value(0).toInt();
    ins.close();
    // Called directly, without conferirAoConfirmar: no bank row exists here, so a card origin is
    // checked by its own IdOrigem too.
    TConservacaoDinheiro::ConferirAoConfirmar(aConexao, l.Origem, l.IdOrigem);
    // When the caller already had a transaction open, committing is left to the caller.
    if (posting) posting->commit();
    return codigo;
}

// Passes for an open register of this company and keeps its row locked until the transaction ends.
// Call it inside the transaction that writes the movement, or the register could be closed between
// the check and the write.
void TSaldosFinanceiros::BloquearCaixaAberto(Connection& aConexao, int aEmpresa, int aCaixa)
{
    Query q(aConexao, QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :ID AND EMPRESA = :EMPRESA WITH LOCK"));
    q.bind(QStringLiteral("ID"), aCaixa).bind(QStringLiteral("EMPRESA"), aEmpresa);
    if (!abrirComBloqueio(q))
        throw TErroCaixa(QStringLiteral("O caixa %1 não foi encontrado nesta empresa.").arg(aCaixa), QStringLiteral("Caixa"));
    const bool aberto = q.value(0).toString().trimmed() == u"ABERTO";
    q.close();
    if (!aberto) throw TErroCaixa(MensagemCaixaFechado(aCaixa), QStringLiteral("Caixa fechado"));
}

QString TSaldosFinanceiros::MensagemCaixaFechado(int aCaixa)
{
    return QStringLiteral("O caixa %1 foi fechado: nenhum valor entra ou sai de um caixa fechado. Nada foi gravado.").arg(aCaixa);
}

// Gives the register error behind a database exception, or nullopt when the error is of another
// kind and the caller should rethrow it. The match depends on the exception's name in the
// database, so renaming it there means changing it here.
std::optional<TErroCaixa> TSaldosFinanceiros::RecusaDoCaixa(const std::exception& aErro)
{
    // The engine's text of a user exception: "exception <n>", "-<name>", "-<text>", then where
    // it was raised ("-At trigger ...").
    const auto* e = dynamic_cast<const zorv::db::Error*>(&aErro);
    if (!e || !e->hasCode(kExcecaoDoBanco)) return std::nullopt;
    const QStringList linhas = e->message().split(u'\n');
    const qsizetype nome = linhas.indexOf(QStringLiteral("-E_CAIXA_NAO_ABERTO"));
    // The readable text is the line after the name; without one there is nothing to show, and the
    // original error is kept.
    if (nome < 0 || nome + 1 >= linhas.size()) return std::nullopt;
    QString texto = linhas.at(nome + 1).trimmed();
    // The engine puts a dash before each line: "-O caixa 5 foi fechado" becomes "O caixa 5 foi
    // fechado".
    if (texto.startsWith(u'-')) texto.remove(0, 1);
    // The title is chosen by the wording of the database's message and matches the titles
    // BloquearCaixaAberto uses, so rewording that message can change the title.
    return TErroCaixa(texto,
                      texto.contains(QStringLiteral(" foi fechado")) ? QStringLiteral("Caixa fechado") : QStringLiteral("Caixa"));
}

// Cash in the register: the opening amount plus cash credits minus cash debits, over active rows
// not reversed. Nothing is locked, so the figure can change unless the caller holds the register.
// A register that does not exist gives zero.
Money TSaldosFinanceiros::DinheiroCaixa(Connection& aConexao, int aCaixa)
{
    // Opening credits are skipped because VLR_ABRE_CAIXA already carries them: opening 100.00,
    // sales 250.00 and a debit of 50.00 give 300.00, not 400.00. The COALESCE on TIPO_MOVIMENTO
    // keeps credits with no type, which a comparison with NULL would drop.
    Query q(aConexao,
            QStringLiteral("SELECT COALESCE(C.VLR_ABRE_CAIXA, 0), (SELECT COALESCE(SUM(CASE WHEN M.DC = 'CREDITO' AND "
                           "COALESCE(M.TIPO_MOVIMENTO, '') <> 'ABERTURA' THEN COALESCE(M.VLR_CREDITO, 0) WHEN M.DC = 'DEBITO' "
                           "THEN -COALESCE(M.VLR_DEBITO, 0) ELSE 0 END), 0) FROM CAIXA_MOVIMENTO M WHERE M.ID_CAIXA = C.ID "
                           "AND M.EMPRESA = C.EMPRESA AND M.ESPECIE = 'DINHEIRO' AND M.ESTORNADO = 'NAO' "
                           "AND M.STATUS_MOVIMENTO = 'ATIVO') FROM CAIXA C WHERE C.ID = :ID"));
    q.bind(QStringLiteral("ID"), aCaixa).open();
    if (!q.next()) return Money();
    return q.value(0).toMoney() + q.value(1).toMoney();
}

// Writes a safe row and moves the safe's figures at once if it is confirmed cash. Other rows are
// just recorded; those still unconfirmed and tied to a register wait for ConfirmarCofre.
int TSaldosFinanceiros::LancarCofre(Connection& aConexao, const TLancamentoCofre& l)
{
    // Zero is accepted here, unlike in LancarBanco; such a row is recorded and moverCofre leaves
    // the safe untouched.
    if (l.Valor.isNegative()) throw TErroValorInvalido(QStringLiteral("O valor não pode ser negativo."));
    EmCentavos(l.Valor);
    EmCentavos(l.ValorCaixa);
    const QDate data = l.Data.isValid() ? l.Data : QDate::currentDate();
    TransactionGuard posting(aConexao);
    bloquearCofreAberto(aConexao, l.Empresa, l.Cofre);
    const bool credito = l.Sentido == TSentido::Credito;
    Query ins(aConexao,
              QStringLiteral("INSERT INTO COFRE_MOVIMENTO (ID_COFRE, ID_EMPRESA, ID_CAIXA, ID_USUARIO, DATA_LANCAMENTO, "
                             "DATA_VENCIMENTO, HORA_MOVIMENTO, HISTORICO, DC, VL_CREDITO, VL_DEBITO, ESPECIE, CONFERIDO, "
                             "VALOR_CAIXA, DIFERENCA, NOME_TERMINAL, TIPO_MOVIMENTO, STATUS_MOVIMENTO, OBSERVACOES, "
                             "DOCUMENTO_ORIGEM, ORIGEM, ID_ORIGEM) VALUES (:ID_COFRE, :ID_EMPRESA, :ID_CAIXA, :ID_USUARIO, "
                             ":DATA_LANCAMENTO, :DATA_VENCIMENTO, :HORA_MOVIMENTO, :HISTORICO, :DC, :VL_CREDITO, :VL_DEBITO, "
                             ":ESPECIE, :CONFERIDO, :VALOR_CAIXA, 0, :NOME_TERMINAL, :TIPO_MOVIMENTO, :STATUS_MOVIMENTO, "
                             ":OBSERVACOES, :DOCUMENTO_ORIGEM, :ORIGEM, :ID_ORIGEM) RETURNING CODIGO"));
    // A missing due date takes the movement's date and a missing time takes the current one.
    // DIFERENCA starts at 0 in the statement itself and is worked out when ConfirmarCofre confirms
    // the row.
    ins.bind({{QStringLiteral("ID_COFRE"), l.Cofre},
              {QStringLiteral("ID_EMPRESA"), l.Empresa},
              {QStringLiteral("ID_CAIXA"), l.Caixa},
              {QStringLiteral("ID_USUARIO"), l.Usuario},
              {QStringLiteral("DATA_LANCAMENTO"), data},
              {QStringLiteral("DATA_VENCIMENTO"), l.Vencimento.isValid() ? l.Vencimento : data},
              {QStringLiteral("HORA_MOVIMENTO"),
               l.Hora.isEmpty() ? QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) : l.Hora},
              {QStringLiteral("HISTORICO"), l.Historico},
              {QStringLiteral("DC"), dc(l.Sentido)},
              {QStringLiteral("VL_CREDITO"), credito ? l.Valor : Money()},
              {QStringLiteral("VL_DEBITO"), credito ? Money() : l.Valor},
              {QStringLiteral("ESPECIE"), l.Especie},
              {QStringLiteral("CONFERIDO"), l.Conferido ? QStringLiteral("SIM") : QStringLiteral("NAO")},
              {QStringLiteral("VALOR_CAIXA"), l.ValorCaixa},
              {QStringLiteral("NOME_TERMINAL"), textoOuNulo(l.Terminal)},
              {QStringLiteral("TIPO_MOVIMENTO"), textoOuNulo(l.TipoMovimento)},
              {QStringLiteral("STATUS_MOVIMENTO"), textoOuNulo(l.StatusMovimento)},
              {QStringLiteral("OBSERVACOES"), textoOuNulo(l.Observacoes)},
              {QStringLiteral("DOCUMENTO_ORIGEM"), textoOuNulo(l.DocumentoOrigem)},
              {QStringLiteral("ORIGEM"), textoOuNulo(l.Origem)},
              {QStringLiteral("ID_ORIGEM"), idOuNulo(l.IdOrigem)}});
    ins.exec();
    const int codigo = ins.value(0).toInt();
    ins.close();
    if (contaNoCofre(l.Especie, l.Conferido))
        moverCofre(aConexao, l.Cofre, credito ? l.Valor : Money(), credito ? Money() : l.Valor);
    // No bank row is at hand, hence the 0: a card origin is not checked from this side.
    conferirAoConfirmar(aConexao, l.Origem, l.IdOrigem, 0);
    posting.commit();
    return codigo;
}

// Optional hook, empty unless something sets it, and shared by all callers because it is static.
// It runs inside ConfirmarCofre's transaction with the rows locked but not yet updated; an
// exception from it prevents the commit.
std::function<void()> TSaldosFinanceiros::AntesDeConfirmarLinhas;

// Confirms the rows one register left waiting in an open safe and moves the safe by their cash.
// Returns how many rows were confirmed, of whatever ESPECIE, so a second call with nothing new
// returns 0.
int TSaldosFinanceiros::ConfirmarCofre(Connection& aConexao, int aEmpresa, int aCofre, int aCaixa)
{
    TransactionGuard posting(aConexao);
    bloquearCofreAberto(aConexao, aEmpresa, aCofre);
    // The rows waiting are taken with a lock and the safe moves by what they hold as taken: a
    // counted amount typed at another terminal meanwhile waits for this confirmation (and then
    // finds the row confirmed), never changes a row after its sum was read.
    struct Linha {
        int codigo;
        bool dinheiro;
        Money credito, debito;
    };
    std::vector<Linha> linhas;
    zorv::db::retryOnUpdateConflict([&] {
        // A try that ends in a conflict may already have collected rows; without clearing, the
        // next try would add them twice to the safe.
        linhas.clear();
        Query q(aConexao, QStringLiteral("SELECT CODIGO, ESPECIE, COALESCE(VL_CREDITO, 0), COALESCE(VL_DEBITO, 0) FROM "
                                         "COFRE_MOVIMENTO WHERE ID_EMPRESA = :EMPRESA AND ID_COFRE = :COFRE AND "
                                         "ID_CAIXA = :CAIXA AND CONFERIDO = 'NAO' WITH LOCK"));
        q.bind({{QStringLiteral("EMPRESA"), aEmpresa}, {QStringLiteral("COFRE"), aCofre}, {QStringLiteral("CAIXA"), aCaixa}})
            .open();
        while (q.next())
            linhas.push_back(
                {q.value(0).toInt(), q.value(1).toString().trimmed() == u"DINHEIRO", q.value(2).toMoney(), q.value(3).toMoney()});
    });
    if (AntesDeConfirmarLinhas) AntesDeConfirmarLinhas();
    Money credito, debito;
    for (const Linha& l : linhas) {
        // DIFERENCA is the counted credit less what the register expected: 95.00 counted against a
        // VALOR_CAIXA of 100.00 gives -5.00.
        aConexao.execute(QStringLiteral("UPDATE COFRE_MOVIMENTO SET CONFERIDO = 'SIM', DIFERENCA = COALESCE(VL_CREDITO, 0) - "
                                        "COALESCE(VALOR_CAIXA, 0) WHERE CODIGO = :CODIGO"),
                         {{QStringLiteral("CODIGO"), l.codigo}});
        // Rows that are not cash are confirmed like the others, but their amounts stay out of the
        // safe's cash figures.
        if (!l.dinheiro) continue;
        credito += l.credito;
        debito += l.debito;
    }
    moverCofre(aConexao, aCofre, credito, debito);
    // The conference is checked under the register's id, not a row's code, and is skipped when no
    // row was confirmed.
    if (!linhas.empty()) TConservacaoDinheiro::ConferirAoConfirmar(aConexao, TOrigemLancamento::Conferencia, aCaixa);
    posting.commit();
    return int(linhas.size());
}

// Works for a closed safe too, as the status is not examined; the lock lasts until the caller's
// transaction ends.
Money TSaldosFinanceiros::SaldoCofreBloqueado(Connection& aConexao, int aEmpresa, int aCofre)
{
    return bloquearCofre(aConexao, aEmpresa, aCofre).saldo;
}

// Recounts from the rows instead of adding to the stored counters, so repeating the call gives the
// same figures. Rows count whether confirmed or not, and whatever their ESPECIE.
void TSaldosFinanceiros::AtualizarContadoresCofre(Connection& aConexao, int aCofre)
{
    // Adding both columns gives the row's amount whichever side it was posted on, since
    // LancarCofre writes zero in the other.
    const QString soma = QStringLiteral("(SELECT COALESCE(SUM(COALESCE(M.VL_CREDITO, 0) + COALESCE(M.VL_DEBITO, 0)), 0) "
                                        "FROM COFRE_MOVIMENTO M WHERE M.ID_COFRE = C.CODIGO AND M.TIPO_MOVIMENTO = '%1')");
    const QString conta = QStringLiteral("(SELECT COUNT(*) FROM COFRE_MOVIMENTO M WHERE M.ID_COFRE = C.CODIGO "
                                         "AND M.TIPO_MOVIMENTO = '%1')");
    // The inner arg() calls fill in the movement type first; the outer one then places the four
    // finished subqueries in a single pass.
    aConexao.execute(QStringLiteral("UPDATE COFRE C SET TOTAL_SANGRIAS = %1, QTD_SANGRIAS = %2, TOTAL_SUPRIMENTOS = %3, "
                                    "QTD_SUPRIMENTOS = %4 WHERE C.CODIGO = :CODIGO")
                         .arg(soma.arg(QStringLiteral("SANGRIA")), conta.arg(QStringLiteral("SANGRIA")),
                              soma.arg(QStringLiteral("SUPRIMENTO")), conta.arg(QStringLiteral("SUPRIMENTO"))),
                     {{QStringLiteral("CODIGO"), aCofre}});
}

// Recalculates the stored balances from the movements and lists those that disagree, correcting
// nothing. Company 0 means all companies. Contas and Cofres count what was examined, not what was
// wrong.
TVerificacaoSaldos TSaldosFinanceiros::Verificar(Connection& aConexao, int aEmpresa)
{
    TVerificacaoSaldos r;
    // Desvio adds up differences without their sign, so 5.00 too much in one account and 5.00 too
    // little in another give 10.00 rather than cancelling out.
    const auto anotar = [&r](const QString& tabela, int codigo, const QString& coluna, Money gravado, const MoneySum& calculado) {
        if (MoneySum(gravado) == calculado) return;
        r.Diferencas.append({tabela, codigo, coluna, gravado, calculado});
        r.Desvio += (MoneySum(gravado) - calculado).abs();
    };
    // The rows' credits and debits in exact sums (zorv::db::exactSum): any rows the tables hold
    // are added up, the largest amounts included.
    const auto somas = [](const char* credito, const char* debito) {
        // Each exact sum takes two result columns, which the queries below name C1, C2 for credits
        // and D1, D2 for debits; exactSumOf joins each pair again. The order here must match those
        // names.
        return zorv::db::exactSum(QStringLiteral("COALESCE(M.") + QLatin1String(credito) + QStringLiteral(", 0)"))
               + QStringLiteral(", ")
               + zorv::db::exactSum(QStringLiteral("COALESCE(M.") + QLatin1String(debito) + QStringLiteral(", 0)"));
    };
    // The LEFT JOIN keeps accounts without effective movements in the check, where a leftover
    // balance would otherwise go unnoticed.
    Query contas(aConexao,
                 QStringLiteral("SELECT C.CODIGO, COALESCE(C.SALDO, 0), COALESCE(C.SALDOINICIAL, 0), S.C1, S.C2, S.D1, S.D2 "
                                "FROM CONTA_CORRENTE C LEFT JOIN (SELECT M.CTA_CORRENTE, %1 FROM CONTA_CORRENTE_MOVIMENTO M "
                                "WHERE M.EFETIVADO = 'SIM' GROUP BY M.CTA_CORRENTE) S (CTA_CORRENTE, C1, C2, D1, D2) ON "
                                "S.CTA_CORRENTE = C.CODIGO WHERE (:EMPRESA = 0 OR C.EMPRESA = :EMPRESA) ORDER BY C.CODIGO")
                     .arg(somas("VLR_CREDITO", "VLR_DEBITO")));
    contas.bind(QStringLiteral("EMPRESA"), aEmpresa).open();
    while (contas.next()) {
        ++r.Contas;
        const MoneySum movimento =
            zorv::db::exactSumOf(contas.value(3), contas.value(4)) - zorv::db::exactSumOf(contas.value(5), contas.value(6));
        // An account starts from SALDOINICIAL: 500.00 with credits of 300.00 and debits of 120.00
        // should hold 680.00, so a stored 700.00 is listed and adds 20.00 to Desvio.
        anotar(QStringLiteral("CONTA_CORRENTE"), contas.value(0).toInt(), QStringLiteral("SALDO"), contas.value(1).toMoney(),
               MoneySum(contas.value(2).toMoney()) + movimento);
    }
    // A safe has no initial balance in this calculation: its figures must come entirely from
    // confirmed cash rows, the ones contaNoCofre accepts.
    Query cofres(aConexao,
                 QStringLiteral("SELECT C.CODIGO, COALESCE(C.SALDO_FINAL, 0), COALESCE(C.VALOR_DINHEIRO, 0), "
                                "COALESCE(C.TOTAL_ENTRADAS, 0), COALESCE(C.TOTAL_SAIDAS, 0), S.C1, S.C2, S.D1, S.D2 "
                                "FROM COFRE C LEFT JOIN (SELECT M.ID_COFRE, %1 FROM COFRE_MOVIMENTO M WHERE M.CONFERIDO = "
                                "'SIM' AND M.ESPECIE = 'DINHEIRO' GROUP BY M.ID_COFRE) S (ID_COFRE, C1, C2, D1, D2) ON "
                                "S.ID_COFRE = C.CODIGO WHERE (:EMPRESA = 0 OR C.ID_EMPRESA = :EMPRESA) ORDER BY C.CODIGO")
                     .arg(somas("VL_CREDITO", "VL_DEBITO")));
    cofres.bind(QStringLiteral("EMPRESA"), aEmpresa).open();
    while (cofres.next()) {
        ++r.Cofres;
        const int codigo = cofres.value(0).toInt();
        const MoneySum credito = zorv::db::exactSumOf(cofres.value(5), cofres.value(6));
        const MoneySum debito = zorv::db::exactSumOf(cofres.value(7), cofres.value(8));
        // One missed movement shows in several columns: a cash credit of 50.00 that did not reach
        // the safe is listed for SALDO_FINAL, VALOR_DINHEIRO and TOTAL_ENTRADAS, and adds 150.00
        // to Desvio.
        anotar(QStringLiteral("COFRE"), codigo, QStringLiteral("SALDO_FINAL"), cofres.value(1).toMoney(), credito - debito);
        anotar(QStringLiteral("COFRE"), codigo, QStringLiteral("VALOR_DINHEIRO"), cofres.value(2).toMoney(), credito - debito);
        anotar(QStringLiteral("COFRE"), codigo, QStringLiteral("TOTAL_ENTRADAS"), cofres.value(3).toMoney(), credito);
        anotar(QStringLiteral("COFRE"), codigo, QStringLiteral("TOTAL_SAIDAS"), cofres.value(4).toMoney(), debito);
    }
    return r;
}
