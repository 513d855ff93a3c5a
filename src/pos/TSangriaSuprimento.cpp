/*
 * Moves cash between an open register and a counterpart, which is a safe or a bank account: a
 * bleed (SANGRIA) takes it out, a supply (SUPRIMENTO) brings it in. Both public postings go
 * through Registrar, which writes the register's movement and the opposite entry in one
 * transaction. The other methods serve the step before: they list the counterparts, read the typed
 * amount and the balances, and build the warning texts. Registrar itself compares a balance only
 * for a bleed, so a supply that overdraws its source has to be confirmed by the caller beforehand.
 */
#include "TSangriaSuprimento.h"

#include "domain/TConservacaoDinheiro.h"
#include "domain/TErrosDominio.h"
#include "domain/TMovimentacaoBancaria.h"
#include "domain/TSaldosFinanceiros.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QTime>

using zorv::Money;
using zorv::db::Query;
using zorv::db::TransactionGuard;

namespace {

const QString kModulo = QStringLiteral("FINANCEIRO");

// Amounts in histories and log lines: "%.2f" with the decimal comma.
QString valor2(Money v)
{
    return v.format(2, false);
}

} // namespace

// The context is owned by this object, while the connection is only referenced and must outlive
// it.
TSangriaSuprimento::TSangriaSuprimento(zorv::db::Connection& aConexao, TContextoCaixa aContexto)
    : FConexao(aConexao), FContexto(std::move(aContexto))
{}

// No value means the user of the context does not exist. A user without an open register still
// gets a result, with IDCaixa left at its default.
std::optional<TOperadorCaixa> TSangriaSuprimento::Operador() const
{
    Query u(FConexao, QStringLiteral("SELECT COALESCE(SENHA, '') FROM CAD_USUARIO WHERE CODIGO = :ID"));
    u.bind(QStringLiteral("ID"), FContexto.UsuarioID).open();
    if (!u.next()) return std::nullopt;
    TOperadorCaixa o;
    o.Senha = u.value(0).toString();
    u.close();
    if (auto caixa = TCaixaSessao(FConexao, FContexto).CaixaAberto()) o.IDCaixa = caixa->ID;
    return o;
}

// Offers only open safes or active accounts of the context's company; an account whose ATIVO is
// null counts as active. Both texts name the parameter :ID_EMPRESA, so one bind serves either. In
// SQL, joining a null makes the whole label null, hence the COALESCE around the optional columns.
// The label matters beyond the list: Registrar copies it into histories and log lines.
QList<TContaContrapartida> TSangriaSuprimento::Contas(TOrigemSaldo aTipo) const
{
    const bool cofre = aTipo == TOrigemSaldo::Cofre;
    Query q(
        FConexao,
        cofre ? QStringLiteral("SELECT CODIGO, CODIGO || ' - COFRE ABERTO EM ' || COALESCE(LPAD(EXTRACT(DAY FROM DATA_ABRE), 2, "
                               "'0') || '/' || LPAD(EXTRACT(MONTH FROM DATA_ABRE), 2, '0') || '/' || EXTRACT(YEAR FROM "
                               "DATA_ABRE), '') FROM COFRE WHERE ID_EMPRESA = :ID_EMPRESA AND STATUS = 'ABERTO' ORDER BY CODIGO")
              : QStringLiteral("SELECT CODIGO, CODIGO || ' - ' || TRIM(COALESCE(NOME_BANCO, '')) || ' AG ' || "
                               "TRIM(COALESCE(AGENCIA, '')) || ' CC ' || TRIM(COALESCE(CTA_CORRENTE, '')) || "
                               "IIF(TRIM(COALESCE(CTA_CORRENTE_DIG, '')) = '', '', '-' || TRIM(CTA_CORRENTE_DIG)) || "
                               "IIF(TRIM(COALESCE(NOME_CORRENTISTA, '')) = '', '', ' - ' || TRIM(NOME_CORRENTISTA)) "
                               "FROM VIEW_CONTA_CORRENTE_DADOS WHERE EMPRESA = :ID_EMPRESA AND COALESCE(ATIVO, 'SIM') = 'SIM' "
                               "ORDER BY CODIGO"));
    q.bind(QStringLiteral("ID_EMPRESA"), FContexto.Empresa).open();
    QList<TContaContrapartida> r;
    while (q.next()) r.append({aTipo, q.value(0).toInt(), q.value(1).toString()});
    return r;
}

// Zero stands for every text that cannot be read, and Registrar refuses zero as a missing amount.
// A caller cannot tell a typed 0 from a bad text by the result.
Money TSangriaSuprimento::LerValor(const QString& aTexto)
{
    const QString t = aTexto.trimmed();
    // Any dot is refused rather than interpreted: "1.234,56" gives zero, as does "12.50".
    if (t.contains(u'.')) return Money();
    // Rounded to centavos as every amount typed (a fraction of a centavo is never stored).
    return TMovimentacaoBancaria::LerValor(t).value_or(Money());
}

// Read without the register's lock, so it may change before a posting. Registrar works out its own
// figure once the lock is held.
Money TSangriaSuprimento::SaldoDinheiro(int aIDCaixa) const
{
    return TSaldosFinanceiros::DinheiroCaixa(FConexao, aIDCaixa);
}

// Type and code must come from the same entry: a safe and an account may have the same number.
Money TSangriaSuprimento::SaldoConta(const TContaContrapartida& aConta) const
{
    return TCaixaSessao(FConexao, FContexto).SaldoOrigem(aConta.Tipo, aConta.ID);
}

QString TSangriaSuprimento::MensagemSaldoInsuficiente(Money aSaldo, Money aValor)
{
    return QStringLiteral(
               "❌ SALDO INSUFICIENTE!\r\n\r\n💰 Saldo Atual: R$ %1\r\n💸 Valor da Sangria: R$ %2\r\n"
               "⚠️  Saldo Final: R$ %3 (NEGATIVO)\r\n\r\n🚫 Não é possível realizar sangria com saldo negativo.")
        .arg(aSaldo.format(2), aValor.format(2), (aSaldo - aValor).format(2));
}

// Ends in a question and decides nothing. The caller has to ask it before RegistrarSuprimento,
// which does not ask.
QString TSangriaSuprimento::MensagemSaldoNegativo(TOrigemSaldo aTipo, Money aSaldo, Money aValor)
{
    return QStringLiteral("⚠️ ATENÇÃO: Saldo do %1 ficará NEGATIVO!\r\n\r\n💰 Saldo Atual: R$ %2\r\n"
                          "💸 Valor do Suprimento: R$ %3\r\n📉 Saldo Final: R$ %4\r\n\r\n❓ Deseja continuar mesmo assim?")
        .arg(TCaixaSessao::NomeOrigem(aTipo), aSaldo.format(2), aValor.format(2), (aSaldo - aValor).format(2));
}

// The amount is positive for a bleed as for a supply; the direction comes only from the method
// called.
TOperacaoCaixa TSangriaSuprimento::RegistrarSangria(int aIDCaixa, const TContaContrapartida& aDestino, Money aValor)
{
    return Registrar(true, aIDCaixa, aDestino, aValor);
}

TOperacaoCaixa TSangriaSuprimento::RegistrarSuprimento(int aIDCaixa, const TContaContrapartida& aOrigem, Money aValor)
{
    return Registrar(false, aIDCaixa, aOrigem, aValor);
}

// Bad arguments are refused before the transaction starts. Then come the register's lock, the
// balance test of a bleed, the posting number, both entries, the refreshed figures and the commit.
// Refusals leave with their own type; other failures are logged and leave as zorv::Exception. The
// lambdas below share r by reference, and the order in which they run matters.
TOperacaoCaixa TSangriaSuprimento::Registrar(bool aSangria, int aIDCaixa, const TContaContrapartida& aConta, Money aValor)
{
    if (aValor <= Money()) throw zorv::ArgumentError(QStringLiteral("Informe o campo Valor"));
    // The limit test gives back the text of the refusal, empty when the amount is accepted. These
    // three tests stand outside the try block, so their errors are neither logged nor reworded as
    // a failed posting.
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(aValor); !acima.isEmpty()) throw zorv::ArgumentError(acima);
    if (aConta.ID <= 0) throw zorv::ArgumentError(QStringLiteral("Selecione o BANCO ou COFRE."));
    const QString tela = aSangria ? QStringLiteral("SANGRIA") : QStringLiteral("SUPRIMENTO");
    // Logging is optional: without a callback in the context the posting runs the same.
    const auto logar = [&](const QString& acao, const QString& detalhes, TNivelLog nivel) {
        if (FContexto.Log) FContexto.Log({FContexto.UsuarioID, kModulo, tela, acao, detalhes, nivel});
    };
    TOperacaoCaixa r;
    r.Caixa = aIDCaixa;
    r.Valor = aValor;
    r.Conta = aConta;
    // The clock is read once. The register's row, the safe's entry and the result share it, so a
    // posting made around midnight cannot pair the date of one day with the hour of another.
    r.DataHora = QDateTime::currentDateTime();
    const QString hora = r.DataHora.time().toString(QStringLiteral("hh:mm:ss"));
    TCaixaSessao sessao(FConexao, FContexto);
    // A failed write: logged, and raised with its text (nothing was written).
    const auto erroPostagem = [&](const std::exception& e) {
        // Returns the exception instead of throwing it, so that each handler shows its own throw.
        const QString mensagem =
            (aSangria ? QStringLiteral("Erro ao registrar sangria: ") : QStringLiteral("Erro ao registrar suprimento: "))
            + zorv::messageOf(e);
        logar(aSangria ? QStringLiteral("ERRO_SANGRIA") : QStringLiteral("ERRO_SUPRIMENTO"), mensagem, TNivelLog::nlError);
        return zorv::Exception(mensagem);
    };
    try {
        // Declared inside the try block: C++ destroys it before a handler runs, so the error is
        // logged once the posting has been undone.
        TransactionGuard posting(FConexao);
        // The register's row first: its closing, bleeds and supplies wait for this posting.
        {
            Query trava(FConexao,
                        QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :ID_CAIXA AND EMPRESA = :EMPRESA WITH LOCK"));
            // The company is part of the condition: a register of another company is refused just
            // like a closed or missing one.
            trava.bind(QStringLiteral("ID_CAIXA"), aIDCaixa).bind(QStringLiteral("EMPRESA"), FContexto.Empresa).open();
            if (!trava.next() || trava.value(0).toString() != u"ABERTO")
                throw TCaixaNaoAberto(QStringLiteral("Não há caixa aberto para este operador."));
            trava.close();
        }
        if (aSangria) {
            // Worked out only with the lock held, so another posting that takes the same lock
            // cannot change the balance between this test and the write. A bleed of the whole
            // balance passes: with 100.00 in the register, 100.00 is accepted and 100.01 is
            // refused.
            const Money saldo = sessao.CalcularTotais(aIDCaixa).SaldoCalculado;
            if (saldo < aValor) throw TSaldoInsuficiente(MensagemSaldoInsuficiente(saldo, aValor));
        }
        // Both sides carry one number: the money check adds them up to nothing.
        const QString origem = aSangria ? TOrigemLancamento::Sangria : TOrigemLancamento::Suprimento;
        const int postagem = TSaldosFinanceiros::NovaPostagem(FConexao);
        // The register's row (the bleed names its code in the counter-entry's history).
        const auto movimentoCaixa = [&] {
            TLancamentoCaixa c;
            c.Empresa = FContexto.Empresa;
            c.Caixa = aIDCaixa;
            c.Data = r.DataHora.date();
            c.Hora = hora;
            c.TipoMovimento = tela;
            c.DC = aSangria ? QStringLiteral("DEBITO") : QStringLiteral("CREDITO");
            // Just one side is filled: a bleed of 50.00 has Debito 50.00 and Credito zero, a
            // supply of 50.00 the reverse.
            c.Credito = aSangria ? Money() : aValor;
            c.Debito = aSangria ? aValor : Money();
            c.Especie = QStringLiteral("DINHEIRO");
            c.Historico =
                aSangria ? QStringLiteral("SANGRIA - Retirada de R$ %1 para %2").arg(valor2(aValor), aConta.Descricao)
                         : QStringLiteral("SUPRIMENTO RECEBIDO - Entrada de R$ %1 de %2").arg(valor2(aValor), aConta.Descricao);
            c.Observacoes = aSangria ? QStringLiteral("Sangria de caixa - Excesso de numerário")
                                     : QStringLiteral("Recebimento de suprimento - Reforço de numerário");
            c.Usuario = FContexto.UsuarioID;
            c.Terminal = FContexto.Terminal;
            c.Origem = origem;
            c.IdOrigem = postagem;
            // Also kept for the counter-entry: the history of a bleed quotes this code.
            r.Movimento = TSaldosFinanceiros::LancarCaixa(FConexao, c);
        };
        // The counter-entry, with the safe's or the account's balance moved by the one rule.
        const auto contrapartida = [&] {
            // The text of a supply names no movement because the register's row is not written yet
            // at that point.
            const QString historico =
                aSangria ? QStringLiteral("SANGRIA RECEBIDA - Caixa ID %1 - Mov %2").arg(aIDCaixa).arg(r.Movimento)
                         : QStringLiteral("SUPRIMENTO - Retirada de R$ %1 para Caixa ID %2").arg(valor2(aValor)).arg(aIDCaixa);
            const QString observacoes = aSangria ? QStringLiteral("Recebimento de sangria de caixa")
                                                 : QStringLiteral("Suprimento de caixa - Reforço de numerário");
            // The reverse of the register's side: what a bleed debits there is credited here, and
            // a supply does the opposite.
            const TSentido sentido = aSangria ? TSentido::Credito : TSentido::Debito;
            // Whatever is not a safe is posted as a bank account.
            if (aConta.Tipo == TOrigemSaldo::Cofre) {
                TLancamentoCofre l;
                l.Empresa = FContexto.Empresa;
                l.Cofre = aConta.ID;
                l.Caixa = aIDCaixa;
                l.Usuario = FContexto.UsuarioID;
                l.Hora = hora;
                l.Sentido = sentido;
                l.Valor = aValor;
                l.Historico = historico;
                l.Terminal = FContexto.Terminal;
                l.TipoMovimento = tela;
                l.StatusMovimento = QStringLiteral("ATIVO");
                l.Observacoes = observacoes;
                l.Origem = origem;
                l.IdOrigem = postagem;
                TSaldosFinanceiros::LancarCofre(FConexao, l);
                // Runs after the entry, so that the entry is already there when the safe's
                // counters are updated.
                TSaldosFinanceiros::AtualizarContadoresCofre(FConexao, aConta.ID);
            } else {
                TLancamentoBanco l;
                l.Empresa = FContexto.Empresa;
                l.Conta = aConta.ID;
                l.Sentido = sentido;
                l.Valor = aValor;
                l.Historico = historico;
                l.Observacoes = observacoes;
                l.Usuario = FContexto.UsuarioID;
                l.Terminal = FContexto.Terminal;
                l.GravarSaldos = true;
                l.Origem = origem;
                l.IdOrigem = postagem;
                TSaldosFinanceiros::LancarBanco(FConexao, l);
            }
        };
        // For a bleed the register's row must come first, since the counter-entry needs its code;
        // swapped, the history would carry a number not yet assigned. A supply is taken from its
        // source before it enters the register, so a source that refuses stops the posting before
        // the register's row.
        if (aSangria) {
            movimentoCaixa();
            contrapartida();
        } else {
            contrapartida();
            movimentoCaixa();
        }
        // Called after both entries and before the commit, so the register's figures and the
        // movement behind them become visible together.
        sessao.AtualizarFigurasCaixa(aIDCaixa);
        if (AntesDeConfirmar) AntesDeConfirmar();
        posting.commit();
    } catch (const zorv::InvalidOperation&) {
        // Rethrown as it is, so the caller can still tell the refusals apart by type, and no error
        // is logged. This handler and the next two must stay ahead of the one for std::exception,
        // which would otherwise catch and reword them.
        throw; // a refusal: nothing was written
    } catch (const TErroValorInvalido&) {
        throw; // the safe closed meanwhile on another terminal: a refusal too, not a failed write
    } catch (const TErroLancamentoDesequilibrado&) {
        throw; // sides that would not add up: refused, nothing written
    } catch (const zorv::db::Error& e) {
        // Another terminal held a row of this posting: nothing of it stays, it may be posted again.
        if (e.isLockConflict()) throw;
        // Here the database error loses its type; the lock conflict above keeps it, so the caller
        // can still recognise it with isLockConflict.
        throw erroPostagem(e);
    } catch (const std::exception& e) {
        // Anything else is treated as a failed write, with the original message kept after the
        // prefix.
        throw erroPostagem(e);
    }
    // Logged after the commit and outside the try block: an exception from the callback would
    // reach the caller without undoing the posting or being reported as a failed one.
    if (aSangria)
        logar(QStringLiteral("SANGRIA_REALIZADA"),
              QStringLiteral("Sangria de R$ %1 do caixa %2 para %3").arg(valor2(aValor)).arg(aIDCaixa).arg(aConta.Descricao),
              TNivelLog::nlInfo);
    else
        logar(QStringLiteral("SUPRIMENTO_REALIZADO"),
              QStringLiteral("Suprimento de R$ %1 de %2 para caixa %3").arg(valor2(aValor), aConta.Descricao).arg(aIDCaixa),
              TNivelLog::nlInfo);
    // Carries the register movement's code, the amount, the counterpart and the moment used in the
    // rows.
    return r;
}
