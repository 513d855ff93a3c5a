/*
 * Lists issued sale documents, decides what may be done with each, and carries out cancellations
 * and the voiding of number ranges. The listing methods share one column list and one row reader.
 * Cancelar first asks RecusaCancelamento; a fiscal document then goes to the tax authority through
 * TNFCeService, and RegistrarCancelamento writes the result and the reversals in one transaction.
 * Inutilizar follows the same order: checks, the authority's answer, then the local record. The
 * authority comes before the database, so a failed write is put right by repeating the operation.
 */
#include "pos/TManutencaoNFCe.h"

#include "domain/TEstornoVenda.h"
#include "domain/TSituacaoVenda.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "pos/TNFCeService.h"

#include <QFileInfo>

#include <vector>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Query;
using zorv::db::TransactionGuard;

namespace {

const QString kCancelado = QStringLiteral("CANCELADO");

// lerLinhas reads these columns by position, 0 to 17, so a new one belongs at the end, after
// V.ID_CAIXA. The trailing blank lets callers append their WHERE directly, and the LEFT JOIN keeps
// sales without a customer.
const QString kColunasLista = QStringLiteral(
    "SELECT V.CODIGO, V.NUMERO_NOTAFISCAL, V.SERIE, V.EMISSAO, C.NOME, V.NFE_CHAVEACESSO, V.NFE_PROTOCOLOUSO, V.TOTAL_NF, "
    "V.TIPO_NF, V.STATUS, V.OPERACAO, V.NFE_SITUACAOCODIGO, V.NFE_SITUACAOSEFAZ, V.NFE_TRANSMITIDO, V.NFE_ARQUIVO, "
    "V.QTDE_PRODUTOS, V.MODELO, V.ID_CAIXA FROM VENDAS V LEFT JOIN CAD_CLIENTES C ON C.CODIGO = V.ID_CLIENTE ");

// Texts are trimmed because later checks compare them exactly: PodeRecuperar counts the characters
// of the key, and RecusaReenvio and RecusaEmail compare whole words.
QList<TLinhaNFCe> lerLinhas(Query& q)
{
    QList<TLinhaNFCe> linhas;
    while (q.next()) {
        TLinhaNFCe l;
        l.Codigo = q.value(0).toInt();
        l.Numero = q.value(1).toInt();
        l.Serie = q.value(2).toString().trimmed();
        l.Emissao = q.value(3).toDate();
        l.Cliente = q.value(4).toString().trimmed();
        l.Chave = q.value(5).toString().trimmed();
        l.Protocolo = q.value(6).toString().trimmed();
        l.Total = q.value(7).toMoney();
        l.TipoNF = q.value(8).toString().trimmed();
        l.Status = q.value(9).toString().trimmed();
        l.Operacao = q.value(10).toString().trimmed();
        l.SituacaoCodigo = q.value(11).toString().trimmed();
        l.SituacaoSefaz = q.value(12).toString().trimmed();
        l.Transmitido = q.value(13).toString().trimmed();
        l.Arquivo = q.value(14).toString().trimmed();
        l.QtdeProdutos = q.value(15).toInt();
        l.Modelo = q.value(16).toString().trimmed();
        l.IdCaixa = q.value(17).toInt();
        linhas.append(l);
    }
    return linhas;
}

} // namespace

TManutencaoNFCe::TManutencaoNFCe(zorv::db::Connection& aConexao, TContextoOperacao aContexto)
    : m_conexao(aConexao), m_contexto(std::move(aContexto))
{}

// These codes are matched against NFE_SITUACAOCODIGO, so they must agree with what other methods
// write and count: RegistrarCancelamento stores '3' for a cancelled fiscal document, and
// ContarContingencias looks for '0'. Non-fiscal sales have no code, since SqlLista picks them by
// TIPO_NF.
QString TManutencaoNFCe::CodigoDaAba(TAbaNFCe aAba)
{
    switch (aAba) {
    case TAbaNFCe::Transmitidos: return QStringLiteral("100");
    case TAbaNFCe::Duplicidade: return QStringLiteral("D");
    case TAbaNFCe::Inutilizados: return QStringLiteral("I");
    case TAbaNFCe::Gravados: return QStringLiteral("G");
    case TAbaNFCe::OffLine: return QStringLiteral("0");
    case TAbaNFCe::Cancelados: return QStringLiteral("3");
    case TAbaNFCe::Denegado: return QStringLiteral("301");
    case TAbaNFCe::NaoFiscais: return {};
    }
    return {};
}

// The text and p are built side by side: each condition that adds a marker adds its value too, and
// p is cleared first so that one list can be reused. The CODIGO parameter exists only on the
// fiscal tabs, because the non-fiscal condition has no such marker.
QString TManutencaoNFCe::SqlLista(const TFiltroNFCe& f, Params& p) const
{
    QString sql = kColunasLista + QStringLiteral("WHERE V.EMPRESA = :EMPRESA ");
    p.clear();
    p.emplace_back(QStringLiteral("EMPRESA"), m_contexto.IDEmpresa());
    if (f.Aba == TAbaNFCe::NaoFiscais) {
        sql += QStringLiteral("AND V.TIPO_NF = 'PDV' AND V.STATUS <> 'ABERTO' ");
    } else {
        sql += QStringLiteral("AND V.TIPO_NF = 'NFCE' AND V.NFE_SITUACAOCODIGO = :CODIGO ");
        p.emplace_back(QStringLiteral("CODIGO"), CodigoDaAba(f.Aba));
    }
    AcrescentarFiltroDocumentos(sql, p, f, TTotalInvalido::NadaListado);
    return sql;
}

QList<TLinhaNFCe> TManutencaoNFCe::Listar(const TFiltroNFCe& aFiltro) const
{
    Params p;
    // SqlLista fills p while the query is being constructed, so bind has to come after it.
    Query q(m_conexao, SqlLista(aFiltro, p));
    q.bind(p).open();
    return lerLinhas(q);
}

// The register and the user select the rows here, and aFiscal chooses between fiscal documents and
// 'PDV' sales. A sale with a blank NFE_TRANSMITIDO is left out in both cases.
QList<TLinhaNFCe> TManutencaoNFCe::ListarEmitidas(int aCaixa, int aUsuario, bool aFiscal) const
{
    Query q(m_conexao,
            kColunasLista + QStringLiteral("WHERE ")
                + (aFiscal ? QStringLiteral("V.TIPO_NF IN ('NFCE', 'SAT') ") : QStringLiteral("V.TIPO_NF = 'PDV' "))
                + QStringLiteral("AND COALESCE(V.NFE_TRANSMITIDO, '') <> '' AND V.STATUS <> 'ABERTO' "
                                 // A sale discarded with its NFC-e number kept for voiding was never issued.
                                 "AND NOT (V.TIPO_NF <> 'PDV' AND V.STATUS = 'CANCELADO' AND V.NFE_TRANSMITIDO = 'NAO') "
                                 "AND V.ID_CAIXA = :CAIXA AND V.ID_USUARIO = :USUARIO "
                                 "ORDER BY V.CODIGO DESC, V.EMISSAO DESC, V.NUMERO_NOTAFISCAL DESC"));
    q.bind(QStringLiteral("CAIXA"), aCaixa).bind(QStringLiteral("USUARIO"), aUsuario).open();
    return lerLinhas(q);
}

QList<TManutencaoNFCe::TItem> TManutencaoNFCe::Itens(int aVenda) const
{
    return ItensDoDocumento(m_conexao, aVenda);
}

QList<std::pair<int, QString>> TManutencaoNFCe::Clientes() const
{
    return ClientesDoFiltro(m_conexao, QStringLiteral("SEM CPF/CNPJ"), false);
}

// Both ends of the period are included: on 31 March it runs from 1 March to 31 March. The
// situation code and the sale's state must both say contingency, so a document that has changed
// just one of them is not counted.
int TManutencaoNFCe::ContarContingencias() const
{
    return m_conexao
        .scalar(
            QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE EMPRESA = :E AND NFE_SITUACAOCODIGO = '0' "
                           "AND STATUS = :S AND EMISSAO >= CURRENT_DATE - 30 AND EMISSAO <= CURRENT_DATE"),
            {{QStringLiteral("E"), m_contexto.IDEmpresa()}, {QStringLiteral("S"), TextoSituacao(TSituacaoVenda::Contingencia)}})
        .toInt();
}

// An empty text means the resend is allowed. Transmission is tested first, so a document sent and
// later cancelled gets the first message.
QString TManutencaoNFCe::RecusaReenvio(const TLinhaNFCe& aLinha)
{
    if (aLinha.Transmitido == u"SIM") return QStringLiteral("Documento já foi enviado para a SEFAZ.");
    if (aLinha.Operacao == u"CANCELADO") return QStringLiteral("Documento fiscal já foi cancelado e não pode ser reenviado.");
    return {};
}

bool TManutencaoNFCe::PodeRecuperar(const TLinhaNFCe& aLinha)
{
    // 44 is the length of an NFC-e access key; a blank or partial key cannot identify the
    // document.
    return aLinha.TipoNF == u"NFCE" && aLinha.Chave.size() == 44;
}

QString TManutencaoNFCe::RecusaEmail(const TLinhaNFCe& aLinha)
{
    // A non-fiscal sale is refused here too, with the same text, whatever its transmission mark
    // says.
    if (aLinha.TipoNF != u"NFCE" || aLinha.Transmitido != u"SIM")
        return QStringLiteral("Documento fiscal ainda não foi transmitido .");
    return {};
}

// Reads the sale again from the database instead of relying on a listed row, which may be out of
// date. An empty text means the cancellation may go on; aTitulo may be null, and when given it is
// set in that case as well. The order of the tests decides which message appears when several
// apply.
QString TManutencaoNFCe::RecusaCancelamento(int aVenda, QString* aTitulo, TOrigemCancelamento aOrigem) const
{
    auto recusa = [&](const QString& titulo, const QString& texto) {
        if (aTitulo) *aTitulo = titulo;
        return texto;
    };
    const QString cancelamento = QStringLiteral("Cancelamento");
    if (aVenda <= 0) return recusa(cancelamento, QStringLiteral("Selecione uma venda válida"));
    Query q(m_conexao, QStringLiteral("SELECT TIPO_NF, NFE_TRANSMITIDO, OPERACAO, STATUS, NFE_ARQUIVO FROM VENDAS "
                                      "WHERE CODIGO = :V AND EMPRESA = :E"));
    // The company is part of the condition, so a sale of another company is reported as not found.
    q.bind(QStringLiteral("V"), aVenda).bind(QStringLiteral("E"), m_contexto.IDEmpresa()).open();
    if (!q.next()) return recusa(cancelamento, QStringLiteral("Venda não encontrada para cancelamento"));
    const QString tipo = q.value(0).toString().trimmed().toUpper();
    const QString transmitido = q.value(1).toString().trimmed().toUpper();
    const QString operacao = q.value(2).toString().trimmed().toUpper();
    const QString status = q.value(3).toString().trimmed().toUpper();
    const QString arquivo = q.value(4).toString().trimmed();
    if (tipo == QLatin1String("NFCE")) {
        // The file comes before the other tests: a fiscal document whose XML is missing on this
        // machine gets this message even if it is already cancelled.
        if (arquivo.isEmpty() || !QFileInfo::exists(arquivo))
            return recusa(QStringLiteral("Documento Fiscal"),
                          QStringLiteral("Arquivo XML não foi encontrado.\r\nArquivo: \r\n")
                              + (arquivo.isEmpty() ? QStringLiteral("<não encontrado>") : arquivo));
        if (operacao == kCancelado) return recusa(cancelamento, QStringLiteral("Documento fiscal já foi cancelado."));
        if (transmitido != QLatin1String("SIM"))
            return recusa(QStringLiteral("Documento Fiscal"),
                          aOrigem == TOrigemCancelamento::PDV ? QStringLiteral("Documento fiscal ainda não foi transmitido.")
                                                              : QStringLiteral("Documento fiscal ainda não foi transmitido ."));
        if (status == QLatin1String("ABERTO")) return recusa(cancelamento, QStringLiteral("Venda ainda não foi concluída."));
        // The last word belongs to the cash reversal check; its text, empty or not, is what the
        // caller receives.
        return recusa(cancelamento, TEstornoVenda::RecusaEstornoCaixa(m_conexao, m_contexto, m_contexto.IDEmpresa(), aVenda));
    }
    if (tipo == QLatin1String("PDV")) {
        if (operacao == kCancelado) return recusa(cancelamento, QStringLiteral("Venda já foi cancelada."));
        if (status == QLatin1String("ABERTO")) return recusa(cancelamento, QStringLiteral("Venda ainda não foi concluída."));
        return recusa(cancelamento, TEstornoVenda::RecusaEstornoCaixa(m_conexao, m_contexto, m_contexto.IDEmpresa(), aVenda));
    }
    return recusa(cancelamento, QStringLiteral("Tipo de documento não suportado para cancelamento"));
}

// A non-fiscal sale is just recorded as cancelled. A fiscal one needs the authority's registration
// first, and without it the database is left alone.
TResultadoNFCe TManutencaoNFCe::Cancelar(int aVenda, const QString& aJustificativa, TNFCeService* aServico,
                                         TOrigemCancelamento aOrigem)
{
    TResultadoNFCe r;
    r.Titulo = QStringLiteral("Cancelamento");
    QString titulo;
    const QString recusa = RecusaCancelamento(aVenda, &titulo, aOrigem);
    if (!recusa.isEmpty()) {
        r.Titulo = titulo;
        r.Mensagem = recusa;
        return r;
    }
    // RecusaCancelamento lets through no types but NFCE and PDV, so whatever is not NFCE here is a
    // PDV sale.
    const bool fiscal =
        m_conexao.scalar(QStringLiteral("SELECT TIPO_NF FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), aVenda}})
            .toString()
            .trimmed()
            .toUpper()
        == QLatin1String("NFCE");
    if (!fiscal) {
        try {
            // False means the sale was cancelled between the check above and the lock taken
            // inside.
            if (!RegistrarCancelamento(aVenda, nullptr)) {
                r.Mensagem = QStringLiteral("Venda já foi cancelada.");
                return r;
            }
        } catch (const std::exception& e) {
            r.Mensagem = QStringLiteral("Erro ao cancelar venda: ") + zorv::messageOf(e);
            return r;
        }
        r.Ok = true;
        r.Mensagem = QStringLiteral("Venda cancelada com sucesso.");
        return r;
    }
    // Tested after the non-fiscal branch, so a terminal without the service can still cancel
    // non-fiscal sales.
    if (!aServico) {
        r.Mensagem = QStringLiteral("O serviço de NFC-e não está configurado neste terminal.");
        return r;
    }
    const TCancelamentoNFCe evento = aServico->CancelarNFCe(aVenda, aJustificativa);
    // Three failures are told apart: no answer, a failure that carries no code (0), and a refusal
    // with the authority's code and reason.
    if (!evento.Registrado) {
        if (evento.SemResposta)
            r.Mensagem =
                QStringLiteral("A SEFAZ não respondeu ao cancelamento da NFC-e: %1\r\nNada foi alterado; tente novamente.")
                    .arg(evento.Motivo);
        else if (evento.Codigo == 0)
            r.Mensagem = QStringLiteral("Não foi possível cancelar a NFC-e: %1").arg(evento.Motivo);
        else
            r.Mensagem = QStringLiteral("Ocorreu o seguinte erro ao cancelar NFC-e:\r\nCódigo:%1\r\nMotivo: %2")
                             .arg(evento.Codigo)
                             .arg(evento.Motivo);
        return r;
    }
    try {
        if (!RegistrarCancelamento(aVenda, &evento)) {
            // Another terminal cancelled it at the same moment and recorded it first.
            r.Mensagem = QStringLiteral("Documento fiscal já foi cancelado.");
            return r;
        }
    } catch (const std::exception& e) {
        // OPERACAO has not been changed in the database at this point, so RecusaCancelamento will
        // not call the sale cancelled on the next attempt. The protocol is put in the message
        // because it has not been stored.
        r.Mensagem = QStringLiteral("Ocorreram erros ao gravar o evento no banco de dados")
                     + (aOrigem == TOrigemCancelamento::PDV ? QStringLiteral("\r\r\n") : QStringLiteral("\r\n"))
                     + zorv::messageOf(e)
                     + QStringLiteral("\r\nA SEFAZ registrou o cancelamento (protocolo %1): cancele a venda novamente para "
                                      "gravá-lo, sem novo envio.")
                           .arg(evento.Protocolo);
        return r;
    }
    r.Ok = true;
    r.Mensagem = QStringLiteral("Venda cancelada com sucesso.");
    return r;
}

// Marks the sale cancelled and reverses its effects in one transaction. aEvento is the authority's
// registration, or null for a non-fiscal sale. Returns false, with nothing changed, when the sale
// was already cancelled; throws when it does not exist or a step fails, and Cancelar turns that
// into a message.
bool TManutencaoNFCe::RegistrarCancelamento(int aVenda, const TCancelamentoNFCe* aEvento)
{
    TransactionGuard posting(m_conexao);
    // The lock holds the sale's row until the transaction ends, so of two terminals cancelling
    // together the second waits and then finds OPERACAO already set. Without it both could run the
    // reversals, and the stock would come back twice.
    Query trava(m_conexao, QStringLiteral("SELECT EMPRESA, OPERACAO FROM VENDAS WHERE CODIGO = :V WITH LOCK"));
    trava.bind(QStringLiteral("V"), aVenda).open();
    if (!trava.next()) throw zorv::InvalidOperation(QStringLiteral("Venda não encontrada para cancelamento"));
    const int empresa = trava.value(0).toInt();
    const bool jaCancelada = trava.value(1).toString().trimmed().toUpper() == kCancelado;
    trava.close();
    if (jaCancelada) {
        // Nothing was written; the commit ends the transaction and releases the row.
        posting.commit();
        return false;
    }
    const int plano = m_conexao
                          .scalar(QStringLiteral("SELECT PLA_CONTAS_VENDACANCELADA FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"),
                                  {{QStringLiteral("E"), empresa}})
                          .toInt();
    // Without a configured account the value is NULL, and COALESCE(:PL, ID_PLANO_CONTAS) keeps the
    // sale's own: 0 leaves it as it is, 12 replaces it with 12.
    const zorv::db::Value planoValor = plano > 0 ? zorv::db::Value(plano) : zorv::db::Value();
    const QString usuario = m_contexto.NomeUsuario.left(100);
    // With an event, the date, reason, code and protocol stored are the authority's, and the
    // situation code '3' moves the document to the Cancelados tab.
    if (aEvento) {
        m_conexao.execute(
            QStringLiteral("UPDATE VENDAS SET OPERACAO = 'CANCELADO', STATUS = 'CANCELADO', NFE_SITUACAOSEFAZ = 'CANCELADO', "
                           "CANCELAMENTO_DATA = :D, CANCELAMENTO_MOTIVO = :M, CANCELAMENTO_CODIGORETORNO = :C, "
                           "CANCELAMENTO_PROTOCOLO = :P, CANCELAMENTO_USUARIO = :U, NFE_SITUACAOCODIGO = '3', "
                           "ID_PLANO_CONTAS = COALESCE(:PL, ID_PLANO_CONTAS) WHERE CODIGO = :V"),
            {{QStringLiteral("D"), aEvento->Data},
             {QStringLiteral("M"), aEvento->Motivo.left(255)},
             {QStringLiteral("C"), aEvento->Codigo},
             {QStringLiteral("P"), aEvento->Protocolo.left(20)},
             {QStringLiteral("U"), usuario},
             {QStringLiteral("PL"), planoValor},
             {QStringLiteral("V"), aVenda}});
    } else {
        // A non-fiscal sale keeps its document code; its state says it is cancelled, so no
        // summary counts it.
        m_conexao.execute(
            QStringLiteral("UPDATE VENDAS SET OPERACAO = 'CANCELADO', STATUS = 'CANCELADO', NFE_SITUACAOSEFAZ = 'CANCELADO', "
                           "CANCELAMENTO_DATA = CURRENT_TIMESTAMP, CANCELAMENTO_USUARIO = :U, "
                           "ID_PLANO_CONTAS = COALESCE(:PL, ID_PLANO_CONTAS) WHERE CODIGO = :V"),
            {{QStringLiteral("U"), usuario}, {QStringLiteral("PL"), planoValor}, {QStringLiteral("V"), aVenda}});
    }

    // What every cancelled sale reverses: the stock back, the instalments still owed cancelled
    // and the card receivables not settled gone (what was paid stays recorded as paid), the
    // sale's cash movements reversed in their register and its PIX taken back from the bank.
    TEstornoVenda::EstornarVenda(m_conexao, m_contexto, empresa, aVenda);

    // Called, when set, with every write done and none committed yet: an exception thrown here
    // skips the commit and reaches Cancelar as a failed recording.
    if (AntesDeConfirmar) AntesDeConfirmar();
    posting.commit();
    return true;
}

TResultadoNFCe TManutencaoNFCe::Inutilizar(TNFCeService& aServico, int aSerie, int aInicial, int aFinal,
                                           const QString& aJustificativa)
{
    TResultadoNFCe r;
    r.Titulo = QStringLiteral("Inutilizar NFC-e");
    if (aJustificativa.size() < 15) {
        r.Mensagem = QStringLiteral("Justificativa de Inutilização deve ter mais de 15 caracteres!");
        return r;
    }
    // Both ends belong to the range, so 10 to 10 is valid and voids a single number, while 10 to 9
    // is refused.
    if (aInicial <= 0 || aFinal < aInicial) {
        r.Mensagem = QStringLiteral("Faixa de numeração inválida: %1 a %2.").arg(aInicial).arg(aFinal);
        return r;
    }
    const TInutilizacaoNFCe i = aServico.InutilizarNFCe(aSerie, aInicial, aFinal, aJustificativa);
    // SemResposta is tested first, then the failure without a code, so the last text is used for a
    // real refusal with its number.
    if (!i.Aceita) {
        r.Mensagem =
            i.SemResposta ? QStringLiteral("A SEFAZ não respondeu à inutilização: %1\r\nNada foi registrado.").arg(i.Motivo)
            : i.Codigo == 0
                ? QStringLiteral("Não foi possível inutilizar a numeração: %1").arg(i.Motivo)
                : QStringLiteral("A SEFAZ recusou a inutilização:\r\nCódigo: %1\r\nMotivo: %2").arg(i.Codigo).arg(i.Motivo);
        return r;
    }
    try {
        // From here on the authority has voided the range, and a failure concerns the local record
        // alone. That is why the message asks for the same range again.
        RegistrarNumerosInutilizados(aSerie, aInicial, aFinal);
    } catch (const std::exception& e) {
        r.Mensagem = QStringLiteral("A SEFAZ inutilizou a numeração, mas ocorreu erro ao registrá-la: %1\r\n"
                                    "Inutilize a mesma faixa novamente para registrá-la.")
                         .arg(zorv::messageOf(e));
        return r;
    }
    r.Ok = true;
    // Code 563 arrives here as accepted, which is what lets a repeated range be recorded after an
    // earlier failure; just the wording differs.
    r.Mensagem = i.Codigo == 563 ? QStringLiteral("Numeração já estava inutilizada na SEFAZ; registrada no sistema.")
                                 : QStringLiteral("Inutilizado com sucesso!");
    return r;
}

// Fixes the kind of document for the shared routine: model 65, which is the NFC-e, and "I", the
// code by which the Inutilizados tab finds these numbers.
void TManutencaoNFCe::RegistrarNumerosInutilizados(int aSerie, int aInicial, int aFinal)
{
    TEstornoVenda::RegistrarNumerosInutilizados(m_conexao, m_contexto.IDEmpresa(),
                                                {QStringLiteral("65"), QStringLiteral("NFCE"), QStringLiteral("I"), {}}, aSerie,
                                                aInicial, aFinal);
}
