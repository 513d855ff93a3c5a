/*
 * Turns an NF-e cancellation event into a record and applies it to the company's purchase and
 * payables. An event's XML is first reduced to a TCancelamentoNFe, or to nothing when it is not a
 * cancellation that counts. Registrar then merges that record with the row already kept for the
 * key, and the merged record, not the incoming one, drives the rest. Its writes share one
 * transaction, in a fixed order: cancellation row, purchase lock, purchase mark, payables, link
 * back to the purchase. The only state shared between calls is in the database.
 */
#include "TCancelamentoCompra.h"

#include "TItensCompra.h"

#include "platform/core/Digits.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"
#include "platform/fiscal/ws/WsXml.h"

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using zorv::db::Value;
namespace wsxml = zorv::fiscal::ws::xml;

namespace {

const QString kTipoCancelamento = QStringLiteral("110111");

// The first parse takes the whole text; the second keeps the first 19 characters, as in
// "2024-05-10T14:30:00", dropping whatever follows the seconds. If both fail the result is an
// invalid QDateTime, which Registrar stores as null and Descricao leaves out.
QDateTime dataHora(const QString& texto)
{
    QDateTime d = QDateTime::fromString(texto.trimmed(), Qt::ISODate);
    if (!d.isValid()) d = QDateTime::fromString(texto.trimmed().left(19), Qt::ISODate);
    return d;
}

bool registrado(int cStat)
{
    return cStat == 135 || cStat == 136 || cStat == 155;
}

} // namespace

// The caller's kind and the actual root element must agree, otherwise nothing is returned. Each
// branch fills the same record, and the checks on key and reason after them apply to both.
std::optional<TCancelamentoNFe> TCancelamentoCompra::LerEvento(const QString& AKind, const QByteArray& AXml)
{
    QString erro;
    const wsxml::Doc doc = wsxml::parseUntrusted(AXml, &erro);
    // The nodes used below point into the tree doc owns, so doc has to outlive them. The parser's
    // error text is dropped: unreadable XML ends as "no cancellation".
    xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!raiz) return std::nullopt;
    TCancelamentoNFe c;
    if (AKind == u"resEvento" && wsxml::is(raiz, "resEvento")) {
        if (wsxml::childText(raiz, "tpEvento").trimmed() != kTipoCancelamento) return std::nullopt;
        c.Chave = wsxml::childText(raiz, "chNFe").trimmed();
        c.Protocolo = wsxml::childText(raiz, "nProt").trimmed();
        c.Data = dataHora(wsxml::childText(raiz, "dhEvento"));
        // The summary carries the event's name (xEvento), not its reason.
    } else if (AKind == u"procEventoNFe" && wsxml::is(raiz, "procEventoNFe")) {
        // The two infEvento nodes differ: the one under evento is the issuer's request and gives
        // type, key, date and reason; the one under retEvento is the authority's answer and gives
        // status and protocol.
        xmlNode* evento = wsxml::child(wsxml::child(raiz, "evento"), "infEvento");
        xmlNode* retorno = wsxml::child(wsxml::child(raiz, "retEvento"), "infEvento");
        if (!evento || !retorno) return std::nullopt;
        if (wsxml::childText(evento, "tpEvento").trimmed() != kTipoCancelamento) return std::nullopt;
        // Only an event the authority registered cancels the note.
        if (!registrado(wsxml::childInt(retorno, "cStat"))) return std::nullopt;
        c.Chave = wsxml::childText(evento, "chNFe").trimmed();
        // Both halves must name the same note, or one note's registration would cancel another.
        if (wsxml::childText(retorno, "chNFe").trimmed() != c.Chave) return std::nullopt;
        c.Protocolo = wsxml::childText(retorno, "nProt").trimmed();
        c.Data = dataHora(wsxml::childText(evento, "dhEvento"));
        c.Motivo = wsxml::childText(wsxml::child(evento, "detEvento"), "xJust").simplified();
    } else {
        return std::nullopt;
    }
    if (!zorv::isDigits(c.Chave, 44)) return std::nullopt;
    // A summary arrives here with an empty reason. The default text also serves as a marker:
    // Registrar compares against it to tell whether a real reason is already known.
    if (c.Motivo.isEmpty()) c.Motivo = MotivoPadrao();
    c.Motivo = c.Motivo.left(500);
    return c;
}

// Protocol and date appear only when known. With neither, and the reason "ERRO DE PRECO", the text
// is "NF-e cancelada pelo emitente: ERRO DE PRECO."
QString TCancelamentoCompra::Descricao(const TCancelamentoNFe& ACancelamento)
{
    QString texto = QStringLiteral("NF-e cancelada pelo emitente");
    if (!ACancelamento.Protocolo.isEmpty()) texto += QStringLiteral(", protocolo %1").arg(ACancelamento.Protocolo);
    if (ACancelamento.Data.isValid())
        texto += QStringLiteral(" de %1").arg(ACancelamento.Data.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    return texto + QStringLiteral(": ") + ACancelamento.Motivo + QStringLiteral(".");
}

std::optional<TCancelamentoNFe> TCancelamentoCompra::Cancelamento(Connection& AConexao, int AEmpresa, const QString& AChave)
{
    Query q(AConexao, QStringLiteral("SELECT PROTOCOLO, DATA_EVENTO, MOTIVO, NSU FROM NFE_DFE_CANCELAMENTOS "
                                     "WHERE EMPRESA = :EMPRESA AND CHAVE = :CHAVE"));
    q.bind(QStringLiteral("EMPRESA"), AEmpresa).bind(QStringLiteral("CHAVE"), AChave.trimmed()).exec();
    if (!q.hasRow()) return std::nullopt;
    TCancelamentoNFe c;
    c.Chave = AChave.trimmed();
    c.Protocolo = q.value(0).toString().trimmed();
    if (!q.value(1).isNull()) c.Data = q.value(1).toDateTime();
    c.Motivo = q.value(2).toString().trimmed();
    // A blank stored reason is read as the default, so a later event with a real reason can still
    // replace it.
    if (c.Motivo.isEmpty()) c.Motivo = MotivoPadrao();
    c.NSU = q.value(3).toString().trimmed();
    return c;
}

// Only updates: the cancellation's row must already exist, and a key without one changes nothing.
// The key is matched as passed, without the trimming Cancelamento does.
void TCancelamentoCompra::VincularCompra(Connection& AConexao, int AEmpresa, const QString& AChave, int ACompra)
{
    AConexao.execute(
        QStringLiteral("UPDATE NFE_DFE_CANCELAMENTOS SET COMPRA = :COMPRA WHERE EMPRESA = :EMPRESA AND CHAVE = :CHAVE"),
        {{QStringLiteral("COMPRA"), ACompra}, {QStringLiteral("EMPRESA"), AEmpresa}, {QStringLiteral("CHAVE"), AChave}});
}

TResultadoCancelamento TCancelamentoCompra::Registrar(Connection& AConexao, int AEmpresa, const TCancelamentoNFe& ACancelamento)
{
    TResultadoCancelamento r;
    TransactionGuard lancamento(AConexao);
    // The cancellation, kept by key; the reason of the whole event replaces the summary's.
    std::optional<TCancelamentoNFe> c = Cancelamento(AConexao, AEmpresa, ACancelamento.Chave);
    if (!c) {
        c = ACancelamento;
        AConexao.execute(QStringLiteral("INSERT INTO NFE_DFE_CANCELAMENTOS (EMPRESA, CHAVE, NSU, PROTOCOLO, DATA_EVENTO, MOTIVO) "
                                        "VALUES (:EMPRESA, :CHAVE, :NSU, :PROTOCOLO, :DATA, :MOTIVO)"),
                         {{QStringLiteral("EMPRESA"), AEmpresa},
                          {QStringLiteral("CHAVE"), c->Chave},
                          {QStringLiteral("NSU"), c->NSU.left(15)},
                          {QStringLiteral("PROTOCOLO"), c->Protocolo.left(20)},
                          {QStringLiteral("DATA"), c->Data.isValid() ? Value(c->Data) : Value()},
                          {QStringLiteral("MOTIVO"), c->Motivo.left(500)}});
    } else if (c->Motivo == MotivoPadrao() && ACancelamento.Motivo != MotivoPadrao()) {
        // Reached only when the kept reason is the default and the new one is not, so a summary
        // arriving after the whole event changes nothing. Protocol and date are only filled in
        // where missing, and the NSU stays that of the first document.
        c->Motivo = ACancelamento.Motivo;
        if (c->Protocolo.isEmpty()) c->Protocolo = ACancelamento.Protocolo;
        if (!c->Data.isValid()) c->Data = ACancelamento.Data;
        AConexao.execute(QStringLiteral("UPDATE NFE_DFE_CANCELAMENTOS SET MOTIVO = :MOTIVO, PROTOCOLO = :PROTOCOLO, "
                                        "DATA_EVENTO = :DATA WHERE EMPRESA = :EMPRESA AND CHAVE = :CHAVE"),
                         {{QStringLiteral("MOTIVO"), c->Motivo.left(500)},
                          {QStringLiteral("PROTOCOLO"), c->Protocolo.left(20)},
                          {QStringLiteral("DATA"), c->Data.isValid() ? Value(c->Data) : Value()},
                          {QStringLiteral("EMPRESA"), AEmpresa},
                          {QStringLiteral("CHAVE"), c->Chave}});
    }

    // The note's purchase, when the company has it.
    r.Compra = AConexao
                   .scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM COMPRAS WHERE COALESCE(EMPRESA, 1) = :EMPRESA "
                                          "AND NULLIF(TRIM(CHAVE_NFE), '') = :CHAVE ORDER BY CODIGO"),
                           {{QStringLiteral("EMPRESA"), AEmpresa}, {QStringLiteral("CHAVE"), c->Chave}})
                   .toInt();
    // The commit is needed here too: it keeps the cancellation's row, so that an import of the
    // note later on can find it by key.
    if (r.Compra <= 0) {
        lancamento.commit();
        return r;
    }
    // Locked before the purchase and its payables are read, so the values below already include
    // what another terminal committed while this one waited.
    const TItensCompra::TCompraBloqueada b = TItensCompra::BloquearCompra(AConexao, AEmpresa, r.Compra);
    r.Baixada = b.Baixada;
    Query q(AConexao, QStringLiteral("SELECT C.NOTAFISCAL, C.SERIE, F.NOME, C.NFE_CANCELADA, C.NFE_CANCELAMENTO FROM COMPRAS C "
                                     "LEFT JOIN CAD_FORNECEDOR F ON F.CODIGO = C.FORNECEDOR WHERE C.CODIGO = :COMPRA"));
    q.bind(QStringLiteral("COMPRA"), r.Compra).exec();
    r.Nota = QStringLiteral("%1 (série %2) de %3")
                 .arg(q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed());
    // Has to be read before the UPDATE overwrites both columns. A default reason replaced by the
    // real one makes this false, so the user is told again, now with the reason.
    const bool jaMarcada = q.value(3).toString().trimmed() == compra::Sim && q.value(4).toString().trimmed() == c->Motivo;
    AConexao.execute(
        QStringLiteral("UPDATE COMPRAS SET NFE_CANCELADA = 'SIM', NFE_CANCELAMENTO = :MOTIVO, NFE_AUTORIZADA = 'NAO', "
                       "NFE_AUTORIZACAO = :DESCRICAO WHERE CODIGO = :COMPRA"),
        {{QStringLiteral("MOTIVO"), c->Motivo.left(500)},
         {QStringLiteral("DESCRICAO"), Descricao(*c).left(1000)},
         {QStringLiteral("COMPRA"), r.Compra}});

    // Its payables, under lock: the open ones cancelled, the paid ones kept.
    zorv::db::retryOnUpdateConflict([&] {
        // A retry runs the whole block again, so the counts restart. Otherwise a conflict after
        // two of three rows would end with five.
        r.ContasCanceladas = r.ContasPagas = 0;
        // WITH LOCK locks rows as they are fetched, so the loop must read to the end: the rows
        // then stay as counted until the UPDATE below.
        Query p(AConexao, QStringLiteral("SELECT COALESCE(VALOR_PAGO, 0), TRIM(COALESCE(QUITADO, 'NAO')), DATA_PAGTO FROM "
                                         "FIN_CTAPAGAR WHERE IDCOMPRA = :COMPRA WITH LOCK"));
        p.bind(QStringLiteral("COMPRA"), r.Compra).open();
        while (p.next()) {
            const QString quitado = p.value(1).toString();
            // Rows cancelled by an earlier run count as neither open nor paid, which lets a
            // repeated event reach zero and be reported as already told.
            if (quitado == u"CENCELADO") continue;
            // One sign of payment is enough: a row with 30.00 paid and QUITADO still "NAO" is
            // kept. The UPDATE below filters on the same three columns, so the two tests must
            // change together.
            if (p.value(0).toMoney() > Money() || quitado != u"NAO" || !p.value(2).isNull())
                ++r.ContasPagas;
            else
                ++r.ContasCanceladas;
        }
    });
    // COALESCE around OBSERVACAO matters because in SQL null joined to text gives null, which
    // would lose the note being added.
    if (r.ContasCanceladas > 0)
        AConexao.execute(
            QStringLiteral(
                "UPDATE FIN_CTAPAGAR SET QUITADO = 'CENCELADO', VALOR_SALDO = 0, OBSERVACAO = COALESCE(OBSERVACAO, '') || "
                ":OBS WHERE IDCOMPRA = :COMPRA AND TRIM(COALESCE(QUITADO, 'NAO')) = 'NAO' AND COALESCE(VALOR_PAGO, 0) = 0 "
                "AND DATA_PAGTO IS NULL"),
            {{QStringLiteral("OBS"), QStringLiteral(" - NF-E CANCELADA PELO EMITENTE EM %1")
                                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")))},
             {QStringLiteral("COMPRA"), r.Compra}});
    VincularCompra(AConexao, AEmpresa, c->Chave, r.Compra);
    lancamento.commit();

    // The same reason alone is not enough: if an open payable was found and cancelled this time,
    // the user still gets the message. On the early return Mensagem stays empty while the other
    // results are filled.
    r.JaCancelada = jaMarcada && r.ContasCanceladas == 0;
    if (r.JaCancelada) return r;
    QStringList m;
    m << QStringLiteral("A NF-e %1 (compra %2) foi cancelada pelo emitente: %3.").arg(r.Nota).arg(r.Compra).arg(c->Motivo);
    if (r.ContasCanceladas > 0) m << QStringLiteral("Contas a pagar em aberto canceladas: %1.").arg(r.ContasCanceladas);
    if (r.ContasPagas > 0)
        m << QStringLiteral("Contas a pagar já pagas, mantidas: %1. Trate a devolução do valor com o fornecedor.")
                 .arg(r.ContasPagas);
    if (r.Baixada)
        m << QStringLiteral("A compra já foi lançada no estoque: decida o seu estorno (\"Estornar\").");
    else
        m << QStringLiteral("A compra não poderá ser lançada no estoque.");
    r.Mensagem = m.join(QStringLiteral("\r\n"));
    return r;
}
