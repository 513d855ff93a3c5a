/*
 * Moves money between a cash register, a safe and a bank account of one company. A screen first
 * gets the origin's caption and balance and the list of possible destinations, then hands back one
 * filled request. That request is validated without touching the database, turned into two
 * mirrored sides, and both sides are posted in a single transaction under one posting number. The
 * register's row is locked and its cash counted again inside that transaction, because the figures
 * read earlier may have gone stale. Refusals keep their own text, while other failures are logged
 * and raised again under a common prefix.
 */
#include "TMovimentacaoContas.h"

#include "TCaixaSessao.h"

#include "domain/TErrosDominio.h"
#include "domain/TSaldosFinanceiros.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QTime>

using zorv::Money;
using zorv::db::Query;
using zorv::db::TransactionGuard;

namespace {

// The literals carry accented Portuguese text, so they are decoded as UTF-8 here; every fixed
// refusal of this unit goes through this function.
TErroMovimentacao erro(const char* texto)
{
    return TErroMovimentacao(QString::fromUtf8(texto));
}

} // namespace

// aLog may be empty: each use tests FLog first, and movements then run without a log.
TMovimentacaoContas::TMovimentacaoContas(zorv::db::Connection& aConexao, int aEmpresa, int aUsuario, TRegistrarLog aLog)
    : FConexao(aConexao), FIdEmpresa(aEmpresa), FIdUsuario(aUsuario), FLog(std::move(aLog))
{}

// These words become part of the stored histories, through GerarHistorico and the destination side
// built in ExecutarMovimentacao. An undefined type gives an empty string rather than raising.
QString TMovimentacaoContas::NomeTipo(TTipoOrigem aTipo)
{
    switch (aTipo) {
    case TTipoOrigem::toCaixa: return QStringLiteral("CAIXA");
    case TTipoOrigem::toCofre: return QStringLiteral("COFRE");
    case TTipoOrigem::toBanco: return QStringLiteral("BANCO");
    default: return QString();
    }
}

// The comparison with this list is exact: ValidarMovimentacao trims only to detect a blank kind,
// so "pix" or "PIX " is refused as unknown.
QStringList TMovimentacaoContas::Especies()
{
    return {QStringLiteral("DINHEIRO"), QStringLiteral("PIX"),           QStringLiteral("TED"),  QStringLiteral("DOC"),
            QStringLiteral("CHEQUE"),   QStringLiteral("TRANSFERENCIA"), QStringLiteral("VALE"), QStringLiteral("OUTROS")};
}

// An undefined type accepts nothing, so a caller that allows a side still unchosen must skip it
// before asking, as ValidarMovimentacao does.
bool TMovimentacaoContas::LadoAceita(TTipoOrigem aTipo, const QString& aEspecie)
{
    // The drawer's expected cash and the safe's balance count cash only: any other kind would
    // leave them unmoved while the other side moved.
    if (aTipo == TTipoOrigem::toCaixa || aTipo == TTipoOrigem::toCofre) return aEspecie == u"DINHEIRO";
    return aTipo == TTipoOrigem::toBanco && Especies().contains(aEspecie);
}

// Reads the origin without locking it, so Saldo is a snapshot to show and not a guarantee. The
// register's balance is calculated by TCaixaSessao, while those of the safe and the account come
// from a stored column. An origin of another company, closed or inactive raises the same refusal
// as one that does not exist.
TOrigemInfo TMovimentacaoContas::CarregarOrigem(TTipoOrigem aTipo, int aId) const
{
    TOrigemInfo r;
    const zorv::db::Params p{{QStringLiteral("ID"), aId}, {QStringLiteral("EMPRESA"), FIdEmpresa}};
    switch (aTipo) {
    case TTipoOrigem::toCaixa: {
        Query q(FConexao,
                QStringLiteral("SELECT NOME_TERMINAL FROM CAIXA WHERE ID = :ID AND EMPRESA = :EMPRESA AND STATUS = 'ABERTO'"));
        q.bind(p).open();
        if (!q.next()) throw erro("Caixa não encontrado ou não está aberto!");
        r.Titulo = QStringLiteral("MOVIMENTAÇÃO DE CAIXA");
        r.Legenda = QStringLiteral("Caixa: ") + q.value(0).toString();
        q.close();
        r.Saldo = TCaixaSessao(FConexao, {FIdEmpresa, FIdUsuario, {}, {}, {}}).CalcularTotais(aId).SaldoCalculado;
        return r;
    }
    case TTipoOrigem::toCofre: {
        Query q(FConexao,
                QStringLiteral("SELECT COALESCE(SALDO_FINAL, 0) FROM COFRE WHERE CODIGO = :ID AND ID_EMPRESA = :EMPRESA "
                               "AND STATUS = 'ABERTO'"));
        q.bind(p).open();
        if (!q.next()) throw erro("Cofre não encontrado ou não está aberto!");
        r.Titulo = QStringLiteral("MOVIMENTAÇÃO DE COFRE");
        r.Legenda = QStringLiteral("Cofre #%1").arg(aId);
        r.Saldo = q.value(0).toMoney();
        return r;
    }
    case TTipoOrigem::toBanco: {
        // An account whose ATIVO is null counts as active and a null SALDO as zero;
        // CarregarDestinos applies the same rule to ATIVO.
        Query q(FConexao, QStringLiteral("SELECT NOME_CORRENTISTA, AGENCIA, CTA_CORRENTE, COALESCE(SALDO, 0) FROM CONTA_CORRENTE "
                                         "WHERE CODIGO = :ID AND EMPRESA = :EMPRESA AND COALESCE(ATIVO, 'SIM') = 'SIM'"));
        q.bind(p).open();
        if (!q.next()) throw erro("Conta corrente não encontrada ou inativa!");
        r.Titulo = QStringLiteral("MOVIMENTAÇÃO BANCÁRIA");
        r.Legenda =
            QStringLiteral("Banco: %1 - Ag: %2 Cc: %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        r.Saldo = q.value(3).toMoney();
        return r;
    }
    default: throw erro("Tipo de origem não foi definido!");
    }
}

// Lists only the two kinds that differ from the origin's, matching the refusal of equal kinds in
// ExecutarMovimentacao. Each destination carries its type beside its id, since a register and a
// safe can share the same number.
QList<TDestinoInfo> TMovimentacaoContas::CarregarDestinos(TTipoOrigem aTipo) const
{
    QList<TDestinoInfo> r;
    // Each statement passed in must return the id first and the caption second, and take :EMPRESA
    // as its only parameter.
    const auto ler = [&](TTipoOrigem tipo, const QString& sql) {
        Query q(FConexao, sql);
        q.bind(QStringLiteral("EMPRESA"), FIdEmpresa).open();
        while (q.next()) r.append({tipo, q.value(0).toInt(), q.value(1).toString()});
    };
    const auto caixas = [&] {
        // In SQL, joining text with a null gives null, so the COALESCE keeps the caption's prefix
        // when a register has no terminal name.
        ler(TTipoOrigem::toCaixa, QStringLiteral("SELECT ID, 'Caixa: ' || COALESCE(NOME_TERMINAL, '') FROM CAIXA WHERE "
                                                 "STATUS = 'ABERTO' AND EMPRESA = :EMPRESA ORDER BY NOME_TERMINAL, ID"));
    };
    const auto cofres = [&] {
        ler(TTipoOrigem::toCofre, QStringLiteral("SELECT CODIGO, 'Cofre #' || CODIGO FROM COFRE WHERE STATUS = 'ABERTO' AND "
                                                 "ID_EMPRESA = :EMPRESA ORDER BY CODIGO"));
    };
    const auto bancos = [&] {
        ler(TTipoOrigem::toBanco,
            QStringLiteral("SELECT CODIGO, COALESCE(NOME_CORRENTISTA, '') || ' - Ag: ' || COALESCE(AGENCIA, '') "
                           "|| ' Cc: ' || COALESCE(CTA_CORRENTE, '') FROM CONTA_CORRENTE WHERE "
                           "COALESCE(ATIVO, 'SIM') = 'SIM' AND EMPRESA = :EMPRESA ORDER BY NOME_CORRENTISTA, CODIGO"));
    };
    switch (aTipo) {
    case TTipoOrigem::toCaixa:
        cofres();
        bancos();
        break;
    case TTipoOrigem::toCofre:
        caixas();
        bancos();
        break;
    case TTipoOrigem::toBanco:
        caixas();
        cofres();
        break;
    default: throw erro("Tipo de origem não foi definido!");
    }
    // An empty list is raised as a refusal, so a caller that gets a result has at least one
    // destination to offer.
    if (r.isEmpty()) throw erro("Nenhum destino disponível para movimentação!");
    return r;
}

// A bleed of register 3 towards "Cofre #1" gives "SANGRIA DE CAIXA #3 PARA Cofre #1".
QString TMovimentacaoContas::GerarHistorico(bool aSangria, TTipoOrigem aTipo, int aId, const QString& aDestino)
{
    // The destination's name is free text and goes in last: a "%1" inside it would otherwise be
    // taken as a place to fill by a later arg().
    return QStringLiteral("%1 DE %2 #%3 PARA %4")
        .arg(aSangria ? QStringLiteral("SANGRIA") : QStringLiteral("SUPRIMENTO"), NomeTipo(aTipo))
        .arg(aId)
        .arg(aDestino);
}

// The checks run in a fixed order and the first that fails decides the message. The parsed amount
// is returned so that the posting uses exactly the value checked. An origin still undefined passes
// here and is refused by ExecutarMovimentacao.
Money TMovimentacaoContas::ValidarMovimentacao(const TDadosMovimentacao& d)
{
    const QString texto = d.Valor.trimmed();
    if (texto.isEmpty()) throw erro("Informe o valor da movimentação!");
    const auto valor = Money::tryParse(texto);
    // More than two decimals are refused, not rounded: 10.50 equals its rounding and passes,
    // 10.505 differs from it and is invalid.
    if (!valor || valor->rounded(2) != *valor) throw erro("Valor inválido!");
    if (*valor <= Money()) throw erro("O valor deve ser maior que zero!");
    // AcimaDoLimite answers with the text to show, empty when the amount is within the limit.
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(*valor); !acima.isEmpty()) throw TErroMovimentacao(acima);
    if (d.Especie.trimmed().isEmpty()) throw erro("Selecione a espécie da movimentação!");
    if (d.Destino.TipoDestino == TTipoOrigem::toNaoDefinido || d.Destino.IdDestino <= 0)
        throw erro("Selecione o destino da movimentação!");
    if (!Especies().contains(d.Especie))
        throw TErroMovimentacao(QStringLiteral("Espécie de movimentação desconhecida: %1.").arg(d.Especie));
    // Both ends must accept the kind: PIX from an account to a register passes for the bank side
    // and is refused for the register.
    for (const TTipoOrigem lado : {d.TipoOrigem, d.Destino.TipoDestino}) {
        if (lado == TTipoOrigem::toNaoDefinido || LadoAceita(lado, d.Especie)) continue;
        const bool cofre = lado == TTipoOrigem::toCofre;
        throw TErroMovimentacao(QStringLiteral("%1 guarda somente DINHEIRO: %2 não pode sair %3 nem entrar %4. "
                                               "Escolha DINHEIRO como espécie.")
                                    .arg(cofre ? QStringLiteral("O cofre") : QStringLiteral("O caixa"), d.Especie,
                                         cofre ? QStringLiteral("do cofre") : QStringLiteral("do caixa"),
                                         cofre ? QStringLiteral("no cofre") : QStringLiteral("no caixa")));
    }
    if (d.Documento.trimmed().isEmpty()) throw erro("Informe o número do documento!");
    return *valor;
}

// Validates, builds both sides, posts them together and logs the outcome. Returning normally means
// the posting was committed.
void TMovimentacaoContas::ExecutarMovimentacao(const TDadosMovimentacao& d)
{
    // Runs before the transaction opens, so a refusal here locks nothing and is not logged as an
    // error.
    const Money valor = ValidarMovimentacao(d);
    if (d.TipoOrigem == TTipoOrigem::toNaoDefinido) throw erro("Tipo de origem não foi definido!");
    // With equal kinds refused, one side is always a register or a safe, and those take cash only.
    // Whatever gets past this line is therefore DINHEIRO, even when the other side is a bank
    // account.
    if (d.Destino.TipoDestino == d.TipoOrigem) throw erro("Selecione o destino da movimentação!");
    const QString historico = GerarHistorico(d.Sangria, d.TipoOrigem, d.IdOrigem, d.Destino.NomeDestino);
    // A bleed takes from the origin and gives to the destination; a supply the reverse.
    const Lado origem{d.TipoOrigem, d.IdOrigem, !d.Sangria, d.Sangria ? QStringLiteral("SANGRIA") : QStringLiteral("SUPRIMENTO"),
                      historico};
    // The other half of the same movement, with the opposite direction and word. For a bleed of
    // register 3 it is a credit, SUPRIMENTO, "TRANSFERENCIA DE CAIXA #3"; for a supply it is a
    // debit, SANGRIA, "TRANSFERENCIA PARA CAIXA #3".
    const Lado destino{d.Destino.TipoDestino, d.Destino.IdDestino, d.Sangria,
                       d.Sangria ? QStringLiteral("SUPRIMENTO") : QStringLiteral("SANGRIA"),
                       QStringLiteral("TRANSFERENCIA %1 %2 #%3")
                           .arg(d.Sangria ? QStringLiteral("DE") : QStringLiteral("PARA"), NomeTipo(d.TipoOrigem))
                           .arg(d.IdOrigem)};
    // A failed write: logged, and raised with the dialog's text (nothing was written).
    const auto erroPostagem = [&](const std::exception& e) {
        const QString mensagem = QStringLiteral("Erro ao executar movimentação: ") + zorv::messageOf(e);
        if (FLog)
            FLog({FIdUsuario, QStringLiteral("FINANCEIRO"), QStringLiteral("CAIXA"), QStringLiteral("ERRO_MOVIMENTACAO"),
                  mensagem, TNivelLog::nlError});
        // The exception is returned, not thrown, so each handler must throw it itself. By then the
        // guard has already left its scope, so the log call comes after the transaction has ended.
        return zorv::Exception(mensagem);
    };
    try {
        TransactionGuard posting(FConexao);
        // One number for both entries, stored as their IdOrigem, is what ties the two sides
        // together.
        const int postagem = TSaldosFinanceiros::NovaPostagem(FConexao);
        // The registers first, locked: their closing waits, and one that gives cash must hold it.
        for (const Lado* l : {&origem, &destino}) {
            if (l->Tipo != TTipoOrigem::toCaixa) continue;
            // The status is read again under the lock because the register may have closed since
            // the screen listed it. The row stays locked until the transaction ends.
            Query trava(FConexao, QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :ID AND EMPRESA = :EMPRESA WITH LOCK"));
            trava.bind(QStringLiteral("ID"), l->Id).bind(QStringLiteral("EMPRESA"), FIdEmpresa).open();
            if (!trava.next() || trava.value(0).toString() != u"ABERTO") throw erro("Caixa não encontrado ou não está aberto!");
            trava.close();
            // The giving side is the origin in a bleed and the destination in a supply. With 80.00
            // in the drawer, 100.00 is refused and 80.00 passes, leaving it at zero.
            if (!l->Credito && d.Especie == u"DINHEIRO") {
                const Money saldo =
                    TCaixaSessao(FConexao, {FIdEmpresa, FIdUsuario, {}, {}, {}}).CalcularTotais(l->Id).SaldoCalculado;
                if (saldo < valor)
                    throw TErroMovimentacao(QStringLiteral("O caixa %1 tem R$ %2 em dinheiro: não pode entregar R$ %3.")
                                                .arg(l->Id)
                                                .arg(saldo.format(2), valor.format(2)));
            }
        }
        // Both entries belong to the same transaction: if the second raises, the first goes with
        // it.
        Lancar(origem, valor, d, postagem);
        Lancar(destino, valor, d, postagem);
        // An optional hook, called with both entries written but not yet committed; raising from
        // it abandons the posting.
        if (AntesDeConfirmar) AntesDeConfirmar();
        posting.commit();
    } catch (const zorv::InvalidOperation&) {
        // Handlers are tried in order, so refusals must be caught ahead of the general one, which
        // would log them and prefix their text.
        throw;
    } catch (const TErroValorInvalido&) {
        throw; // the safe closed meanwhile on another terminal: a refusal, not a failed write
    } catch (const zorv::db::Error& e) {
        // Another terminal held a row of this posting: nothing of it stays, it may be posted again.
        if (e.isLockConflict()) throw;
        throw erroPostagem(e);
    } catch (const std::exception& e) {
        throw erroPostagem(e);
    }
    // Logged only after the commit, so the log does not report as done a movement that was undone.
    if (FLog)
        FLog({FIdUsuario, QStringLiteral("FINANCEIRO"), QStringLiteral("CAIXA"), QStringLiteral("MOVIMENTACAO_REALIZADA"),
              QStringLiteral("%1 de R$ %2: %3").arg(origem.TipoMovimento, valor.format(2), historico), TNivelLog::nlInfo});
}

// Writes one side of the movement. It opens no transaction of its own and must be called inside
// the caller's posting. The amount comes in positive; the direction is carried by l.Credito.
void TMovimentacaoContas::Lancar(const Lado& l, Money aValor, const TDadosMovimentacao& d, int aPostagem)
{
    // Without a valid date the entry takes today's; the time is the current one even when the date
    // given is another day.
    const QDate data = d.Data.isValid() ? d.Data : QDate::currentDate();
    const QString hora = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    const TSentido sentido = l.Credito ? TSentido::Credito : TSentido::Debito;
    switch (l.Tipo) {
    case TTipoOrigem::toCaixa: {
        TLancamentoCaixa c;
        c.Empresa = FIdEmpresa;
        c.Caixa = l.Id;
        c.Data = data;
        c.Hora = hora;
        c.TipoMovimento = l.TipoMovimento;
        c.DC = l.Credito ? QStringLiteral("CREDITO") : QStringLiteral("DEBITO");
        // The register's entry keeps the amount in one of two columns, the other being zero: a
        // credit of 50.00 is Credito 50.00 and Debito 0.
        c.Credito = l.Credito ? aValor : Money();
        c.Debito = l.Credito ? Money() : aValor;
        c.Especie = d.Especie;
        c.Historico = l.Historico;
        c.Documento = d.Documento.trimmed();
        c.Usuario = FIdUsuario;
        c.Origem = TOrigemLancamento::Transferencia;
        c.IdOrigem = aPostagem;
        TSaldosFinanceiros::LancarCaixa(FConexao, c);
        // Comes after the entry is written, so that the register's figures are updated with it
        // already in place.
        TCaixaSessao(FConexao, {FIdEmpresa, FIdUsuario, {}, {}, {}}).AtualizarFigurasCaixa(l.Id);
        return;
    }
    case TTipoOrigem::toCofre: {
        TLancamentoCofre c;
        c.Empresa = FIdEmpresa;
        c.Cofre = l.Id;
        c.Usuario = FIdUsuario;
        c.Data = data;
        c.Hora = hora;
        c.Sentido = sentido;
        c.Valor = aValor;
        c.Especie = d.Especie;
        c.Conferido = true;
        c.Historico = l.Historico;
        c.TipoMovimento = l.TipoMovimento;
        c.StatusMovimento = QStringLiteral("ATIVO");
        c.DocumentoOrigem = d.Documento.trimmed();
        c.Origem = TOrigemLancamento::Transferencia;
        c.IdOrigem = aPostagem;
        TSaldosFinanceiros::LancarCofre(FConexao, c);
        TSaldosFinanceiros::AtualizarContadoresCofre(FConexao, l.Id);
        return;
    }
    case TTipoOrigem::toBanco: {
        // The bank entry is given neither the kind nor the movement type; its direction is in
        // Sentido and the rest is told by the history.
        TLancamentoBanco b;
        b.Empresa = FIdEmpresa;
        b.Conta = l.Id;
        b.Data = data;
        b.Sentido = sentido;
        b.Valor = aValor;
        b.Documento = d.Documento.trimmed();
        b.Historico = l.Historico;
        b.Usuario = FIdUsuario;
        b.GravarSaldos = true;
        b.Origem = TOrigemLancamento::Transferencia;
        b.IdOrigem = aPostagem;
        TSaldosFinanceiros::LancarBanco(FConexao, b);
        return;
    }
    // Raising here, rather than returning, keeps a movement with only one side written from being
    // committed.
    default: throw erro("Selecione o destino da movimentação!");
    }
}
