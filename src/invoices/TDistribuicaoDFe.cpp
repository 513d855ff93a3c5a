/*
 * Takes in the documents the tax authority distributes to a company: files them under ENTRADA,
 * imports complete notes as purchases and records summaries and cancellations. Distribuir drives a
 * run: it honours a stored wait, reads the last NSU, asks through the caller's function and hands
 * the answer to Processar until there is no more to fetch. Processar moves the NSU after its loop
 * over the documents, so a run broken off inside it asks for the same batch again. ProcessarChave
 * takes the same path for a query by key, which imports nothing and leaves the NSU alone. The NSU
 * and the wait live in CONFIG_EMPRESAS.
 */
#include "TDistribuicaoDFe.h"

#include "TCancelamentoCompra.h"
#include "TImportacaoNFeEntrada.h"

#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "platform/db/Query.h"
#include "platform/fiscal/ws/WsXml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::Value;
using zorv::fiscal::ws::DistributedDocument;
using zorv::fiscal::ws::DistributionResult;
namespace wsxml = zorv::fiscal::ws::xml;

namespace {

// One lote is one query. A run that reaches the limit just ends, and the next one resumes from the
// stored NSU.
constexpr int kMaximoLotes = 200; // a run never loops for ever on a service that keeps answering

// NSUs are compared as numbers, since the same one may come with or without leading zeros:
// 000000000000123 and 123 are equal. Text that is no number gives -1, below a real NSU, so it does
// not pass for progress.
qint64 numeroNSU(const QString& nsu)
{
    bool ok = false;
    const qint64 n = nsu.trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

// Guards what is stored as the last NSU or used in a file name. The limit of 15 digits also keeps
// the value well inside a qint64.
bool nsuValido(const QString& nsu)
{
    const QString t = nsu.trimmed();
    if (t.isEmpty() || t.size() > 15) return false;
    for (QChar c : t)
        if (!c.isDigit()) return false;
    return true;
}

// No trimming here: ArquivoDoDocumento cuts the key by position, so a blank in front would shift
// its parts.
bool chaveValida(const QString& chave)
{
    if (chave.size() != 44) return false;
    for (QChar c : chave)
        if (!c.isDigit()) return false;
    return true;
}

void gravarArquivo(const QString& caminho, const QByteArray& bytes)
{
    // The path was made from the answer's data: written only inside the ENTRADA folder.
    const QString pasta = zorv::DataRoot::path(QStringLiteral("ENTRADA"));
    // The slash is part of the test; without it a sibling folder such as ENTRADA2 would pass as
    // being inside ENTRADA.
    if (!caminho.startsWith(pasta + QLatin1Char('/')))
        throw zorv::InOutError(QStringLiteral("O arquivo %1 ficaria fora da pasta %2.").arg(caminho, pasta));
    // Called for its check of the relative part; the path it returns is not needed.
    zorv::pathInside(pasta, caminho.mid(pasta.size() + 1));
    // QSaveFile does not create folders, and the first note of an emitter or month needs new ones.
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    // The bytes go to a temporary file that takes the final name at commit, so a failed write
    // leaves an earlier copy of the document as it was.
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw zorv::InOutError(QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, f.errorString()));
}

// The summary's fields, read from its XML (already parsed once by the fiscal layer).
TResumoDFe lerResumo(const DistributedDocument& d)
{
    TResumoDFe r;
    r.Chave = d.key;
    r.NSU = d.nsu;
    QString erro;
    const wsxml::Doc doc = wsxml::parseUntrusted(d.xml, &erro);
    xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // XML that does not parse still gives a summary with its key and NSU, enough for the row to be
    // stored.
    if (!raiz) return r;
    r.CNPJEmitente = wsxml::childText(raiz, "CNPJ");
    // An issuer who is a natural person has a CPF in place of the CNPJ; both share the field.
    if (r.CNPJEmitente.isEmpty()) r.CNPJEmitente = wsxml::childText(raiz, "CPF");
    r.NomeEmitente = wsxml::childText(raiz, "xNome").left(120);
    r.Emissao = wsxml::childText(raiz, "dhEmi").left(30);
    // A missing or unreadable vNF becomes a default Money instead of failing the summary.
    r.Valor = Money::tryParse(wsxml::childText(raiz, "vNF"), true).value_or(Money());
    return r;
}

// MATCHING makes the company and key the identity of the row, so a summary delivered twice updates
// it. COMPRA and the CIENCIA columns are not in the list, so an update leaves them as they were
// and an imported note does not return to the pending ones.
void registrarResumo(Connection& c, int empresa, const TResumoDFe& r)
{
    c.execute(QStringLiteral("UPDATE OR INSERT INTO NFE_DFE_RESUMOS (EMPRESA, CHAVE, NSU, CNPJ_EMITENTE, NOME_EMITENTE, "
                             "EMISSAO, VALOR) VALUES (:EMPRESA, :CHAVE, :NSU, :CNPJ, :NOME, :EMISSAO, :VALOR) "
                             "MATCHING (EMPRESA, CHAVE)"),
              {{QStringLiteral("EMPRESA"), empresa},
               {QStringLiteral("CHAVE"), r.Chave},
               {QStringLiteral("NSU"), r.NSU.left(15)},
               {QStringLiteral("CNPJ"), r.CNPJEmitente.left(14)},
               {QStringLiteral("NOME"), r.NomeEmitente},
               {QStringLiteral("EMISSAO"), r.Emissao},
               {QStringLiteral("VALOR"), r.Valor}});
}

// Setting COMPRA takes the note out of what Resumos lists. A note that came complete without a
// summary has no row, and the update then changes nothing.
void marcarImportada(Connection& c, int empresa, const QString& chave, int compra)
{
    c.execute(QStringLiteral("UPDATE NFE_DFE_RESUMOS SET COMPRA = :COMPRA WHERE EMPRESA = :EMPRESA AND CHAVE = :CHAVE"),
              {{QStringLiteral("COMPRA"), compra}, {QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("CHAVE"), chave}});
}

} // namespace

QString TDistribuicaoDFe::UltimoNSU(Connection& AConexao, int AEmpresa)
{
    const QString nsu = AConexao
                            .scalar(QStringLiteral("SELECT NFE_ULTNSU FROM CONFIG_EMPRESAS WHERE EMPRESA = :EMPRESA"),
                                    {{QStringLiteral("EMPRESA"), AEmpresa}})
                            .toString()
                            .trimmed();
    // The result must not be a null string: Processar takes a null NSU as the sign of a query by
    // key. A company without a stored NSU starts from 000.
    return nsu.isEmpty() ? QStringLiteral("000") : nsu;
}

// Writes what it is given, with no check of its own. Processar compares the numbers first so that
// the NSU does not go back.
void TDistribuicaoDFe::GravarUltimoNSU(Connection& AConexao, int AEmpresa, const QString& ANSU)
{
    AConexao.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFE_ULTNSU = :NSU WHERE EMPRESA = :EMPRESA"),
                     {{QStringLiteral("NSU"), ANSU.trimmed()}, {QStringLiteral("EMPRESA"), AEmpresa}});
}

// Gives an invalid date when there is no wait or it is over, which callers test with isValid. A
// wait that has passed may stay in the column, since it is compared with AAgora at each call.
QDateTime TDistribuicaoDFe::EsperaAte(Connection& AConexao, int AEmpresa, const QDateTime& AAgora)
{
    const Value v = AConexao.scalar(QStringLiteral("SELECT NFE_DFE_ESPERA FROM CONFIG_EMPRESAS WHERE EMPRESA = :EMPRESA"),
                                    {{QStringLiteral("EMPRESA"), AEmpresa}});
    if (v.isNull()) return {};
    const QDateTime ate = v.toDateTime();
    return ate > AAgora ? ate : QDateTime();
}

QString TDistribuicaoDFe::ArquivoDoDocumento(const QString& AChave, const QString& ANome)
{
    const QString pasta = zorv::DataRoot::path(QStringLiteral("ENTRADA"));
    // Without a valid key there is nothing to build the folders from, so the file goes straight
    // into ENTRADA.
    if (!chaveValida(AChave)) return zorv::pathInside(pasta, ANome);
    // The folders come from the key: the 14 digits from position 6, then the year and the month. A
    // key that begins with 352403 goes under 2024/03 of its emitter. The four values are put in by
    // one arg call, so a percent sign in ANome is not taken for a place marker.
    return zorv::pathInside(pasta,
                            QStringLiteral("%1/20%2/%3/%4").arg(AChave.mid(6, 14), AChave.mid(2, 2), AChave.mid(4, 2), ANome));
}

TPassoDFe TDistribuicaoDFe::ProcessarChave(Connection& AConexao, const TContextoCompra& AContexto,
                                           const DistributionResult& AResposta, const QDateTime& AAgora,
                                           const std::function<bool(const TNotaEntrada&)>& AConfirmar)
{
    // The null string, not an empty one, selects the query by key.
    return Processar(AConexao, AContexto, AResposta, QString(), AAgora, AConfirmar);
}

// Handles one answer in a fixed order: no answer, the refusal 656, other statuses, the documents,
// and last the NSU. The early returns leave before a document is touched. ANSUEnviado must be the
// NSU the query was made with, because progress is measured against it.
TPassoDFe TDistribuicaoDFe::Processar(Connection& AConexao, const TContextoCompra& AContexto, const DistributionResult& AResposta,
                                      const QString& ANSUEnviado, const QDateTime& AAgora,
                                      const std::function<bool(const TNotaEntrada&)>& AConfirmar)
{
    const bool porNSU = !ANSUEnviado.isNull();
    TPassoDFe p;
    const int empresa = AContexto.Empresa;
    if (!AResposta.answered()) {
        p.Log << QStringLiteral("Erro na consulta: ") + AResposta.error;
        return p;
    }
    p.cStat = AResposta.cStat;
    p.xMotivo = AResposta.xMotivo;
    p.MaxNSU = AResposta.maxNSU;
    // Starts from the stored NSU, so the step reports a true value even when it returns early.
    p.UltNSU = UltimoNSU(AConexao, empresa);

    if (p.cStat == 656) {
        p.Log << QStringLiteral("Atenção...: Consumo indevido.");
        if (numeroNSU(ANSUEnviado) != numeroNSU(AResposta.ultNSU))
            p.Log << QStringLiteral("            ultNSU utilizado nesta consulta [") + ANSUEnviado
                         + QStringLiteral("] é diferente ") + QStringLiteral("do ultNSU consultado na Sefaz [") + AResposta.ultNSU
                         + QStringLiteral("].");
        p.Log << QStringLiteral("Atenção...: Aguarde 1 hora para a próxima consulta.") << QStringLiteral(" ");
        p.EmEspera = true;
        // Refused at 14:00, the company may ask again from 15:00. The time is stored, so the wait
        // also holds after the program is restarted.
        p.EsperaAte = AAgora.addSecs(3600);
        AConexao.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFE_DFE_ESPERA = :ATE WHERE EMPRESA = :EMPRESA"),
                         {{QStringLiteral("ATE"), p.EsperaAte}, {QStringLiteral("EMPRESA"), empresa}});
        // The NSU the service names is kept when it is a number beyond ours: its documents
        // before it were delivered already.
        if (porNSU && nsuValido(AResposta.ultNSU) && numeroNSU(AResposta.ultNSU) > numeroNSU(p.UltNSU)) {
            p.UltNSU = AResposta.ultNSU.trimmed();
            GravarUltimoNSU(AConexao, empresa, p.UltNSU);
        }
        return p;
    }
    // 137 and 138 are the statuses that go on to the documents; others are logged and change
    // neither the NSU nor the wait.
    if (p.cStat != 137 && p.cStat != 138) {
        p.Log << QStringLiteral("Status....: ") + QString::number(p.cStat) << QStringLiteral("Motivo....: ") + p.xMotivo;
        return p;
    }

    p.Log << QStringLiteral("Qtde Documentos Retornados: ") + QString::number(AResposta.documents.size())
          << QStringLiteral("Status....: ") + QString::number(p.cStat) << QStringLiteral("Motivo....: ") + p.xMotivo
          << QStringLiteral("Último NSU: ") + AResposta.ultNSU << QStringLiteral("Máximo NSU: ") + AResposta.maxNSU
          << QStringLiteral(" ") << QStringLiteral("Documentos Retornados:");

    int n = 0;
    for (const DistributedDocument& d : AResposta.documents) {
        const QString ordem = QString::number(++n);
        if (!d.error.isEmpty() || d.xml.isEmpty()) {
            const QString motivo = d.error.isEmpty() ? QStringLiteral("documento vazio") : d.error;
            p.Log << ordem + QStringLiteral(" NSU: ") + d.nsu + QStringLiteral(" ignorado: ") + motivo;
            p.Erros << QStringLiteral("Documento NSU %1: %2").arg(d.nsu, motivo);
            ++p.Ignorados;
            continue;
        }
        // The try stands inside the loop so that a failure ends the work on one document and not
        // on the batch.
        try {
            if (d.kind == QLatin1String("nfeProc") && chaveValida(d.key)) {
                const QString nome = d.key + QStringLiteral("-nfe.xml");
                const QString arquivo = ArquivoDoDocumento(d.key, nome);
                // Must come before the import, which reads the note from this file. The file stays
                // there when the note is then refused.
                gravarArquivo(arquivo, d.xml);
                p.Arquivos << arquivo;
                if (!porNSU) {
                    // Asked by its key: the user decides, then the window imports it.
                    p.NotasCompletas.push_back({d.key, d.nsu, nome, arquivo, qsizetype(QString::fromUtf8(d.xml).size())});
                    p.Log << QStringLiteral("Documento encontrado - NSU: ") + d.nsu
                          << QStringLiteral("Tamanho XML: %1 chars").arg(QString::fromUtf8(d.xml).size())
                          << QStringLiteral("XML completo (nfeProc) encontrado!");
                    continue;
                }
                // Catches refusals by the purchase rules alone; other failures, such as a file
                // that cannot be read, go to the outer handler and are also listed in Erros.
                try {
                    // Read back as the key import reads it; the service that delivered it is
                    // the authority's word on its protocol.
                    TNotaEntrada nota = TImportacaoNFeEntrada::LerXMLChave(nome, AContexto);
                    TImportacaoNFeEntrada::ConferirDistribuicao(nota);
                    // The caller is asked just when the note needs confirming. With no function
                    // given, or a no from it, Importar receives false and decides on the refusal.
                    const bool confirmado = !nota.PrecisaConfirmacao() || (AConfirmar && AConfirmar(nota));
                    const TResultadoImportacao r = TImportacaoNFeEntrada::Importar(AConexao, AContexto, nota, confirmado);
                    // Done after Importar has returned, since the purchase code does not exist
                    // before.
                    marcarImportada(AConexao, empresa, d.key, r.Compra);
                    ++p.Importadas;
                    p.Log << ordem + QStringLiteral(" NSU: ") + d.nsu + QStringLiteral(" (Nota Completa) Chave: ") + d.key
                                 + QStringLiteral(" importada: compra ") + QString::number(r.Compra);
                    for (const QString& aviso : r.Avisos) p.Log << QStringLiteral("            ") + aviso;
                    // Picks the notices by their wording, so a change of that phrase where the
                    // import writes it would leave this list empty with no error.
                    if (r.Cancelada) p.Cancelamentos << r.Avisos.filter(QStringLiteral("cancelada pelo emitente"));
                } catch (const ECompraRecusada& e) {
                    // Counted apart from Ignorados, because a note that is already a purchase is a
                    // normal outcome when it is delivered again.
                    if (e.motivo() == ECompraRecusada::Motivo::JaImportada)
                        ++p.JaImportadas;
                    else
                        ++p.Ignorados;
                    p.Log << ordem + QStringLiteral(" NSU: ") + d.nsu + QStringLiteral(" (Nota Completa) Chave: ") + d.key
                                 + QStringLiteral(" não importada: ") + e.message();
                }
            } else if (d.kind == QLatin1String("resNFe") && chaveValida(d.key)) {
                if (!porNSU) p.Log << QStringLiteral("Apenas resumo (resNFe) encontrado - não será importado");
                const QString arquivo = ArquivoDoDocumento(d.key, d.key + QStringLiteral("-resNFe.xml"));
                gravarArquivo(arquivo, d.xml);
                p.Arquivos << arquivo;
                // The summary becomes a pending row for Resumos; no purchase is made from it.
                registrarResumo(AConexao, empresa, lerResumo(d));
                ++p.Resumos;
                p.Log << ordem + QStringLiteral(" NSU: ") + d.nsu + QStringLiteral(" (Resumo Nota) Chave: ") + d.key;
            } else if ((d.kind == QLatin1String("resEvento") || d.kind == QLatin1String("procEventoNFe")) && chaveValida(d.key)) {
                const bool completo = d.kind == QLatin1String("procEventoNFe");
                QString id = d.eventId;
                // The id comes from the answer and becomes part of a file name, so separators,
                // dots and the like are removed. It may be empty afterwards.
                id.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
                // Named by its id, else by its NSU when that is one (digits), else plainly.
                const QString nome = !id.isEmpty() ? id : nsuValido(d.nsu) ? d.nsu.trimmed() : QStringLiteral("evento");
                // The kind is part of the name, so the summary and the complete form of one event
                // do not overwrite each other.
                const QString arquivo = ArquivoDoDocumento(d.key, nome + QLatin1Char('-') + d.kind + QStringLiteral(".xml"));
                gravarArquivo(arquivo, d.xml);
                p.Arquivos << arquivo;
                p.Log << (completo
                              ? ordem + QStringLiteral(" NSU: ") + d.nsu + QStringLiteral(" (Evento Completo) ID: ") + d.eventId
                              : ordem + QStringLiteral(" NSU: ") + d.nsu + QStringLiteral(" (Resumo Evento) Chave: ") + d.key);
                // The issuer's cancellation of a note: kept by key, its purchase marked.
                if (std::optional<TCancelamentoNFe> c = TCancelamentoCompra::LerEvento(d.kind, d.xml); c && c->Chave == d.key) {
                    c->NSU = d.nsu.trimmed();
                    // r.Compra is 0 when the note has no purchase yet.
                    const TResultadoCancelamento r = TCancelamentoCompra::Registrar(AConexao, empresa, *c);
                    ++p.CancelamentosRecebidos;
                    p.Log << QStringLiteral("            Cancelamento da NF-e pelo emitente: ") + c->Motivo
                                 + (r.Compra > 0 ? QStringLiteral(" (compra %1)").arg(r.Compra)
                                                 : QStringLiteral(" (nota ainda não importada)"));
                    if (!r.Mensagem.isEmpty()) p.Cancelamentos << r.Mensagem;
                }
            } else {
                // An unknown kind, or a known one with a bad key, is not written to disk. For a
                // query by key the first 100 characters are kept so that the user can see what
                // came.
                ++p.Ignorados;
                p.Log << ordem + QStringLiteral(" NSU: ") + d.nsu + QStringLiteral(" Tipo de documento desconhecido: ")
                             + (d.kind.isEmpty() ? d.schema : d.kind);
                if (!porNSU) {
                    p.Log << QStringLiteral("Tipo de documento desconhecido")
                          << QStringLiteral("Início do XML: ") + QString::fromUtf8(d.xml).left(100);
                    p.Desconhecidos << QString::fromUtf8(d.xml).left(100);
                }
            }
        } catch (const std::exception& e) {
            // A document that cannot be kept is logged; the run goes on.
            ++p.Ignorados;
            p.Log << ordem + QStringLiteral(" NSU: ") + d.nsu + QStringLiteral(" ignorado: ") + zorv::messageOf(e);
            p.Erros << QStringLiteral("Documento NSU %1: %2").arg(d.nsu, zorv::messageOf(e));
        }
    }

    if (!porNSU) return p;
    // Every document of the answer is stored: the NSU may move.
    if (nsuValido(AResposta.ultNSU) && numeroNSU(AResposta.ultNSU) >= numeroNSU(p.UltNSU)) {
        p.UltNSU = AResposta.ultNSU.trimmed();
        GravarUltimoNSU(AConexao, empresa, p.UltNSU);
    }
    if (p.cStat == 137) {
        // 137 ends the run whatever the NSUs say.
        p.Log << QStringLiteral("Atenção...: Não existem mais registros disponíveis.");
    } else if (numeroNSU(AResposta.ultNSU) >= numeroNSU(AResposta.maxNSU)) {
        p.Log << QStringLiteral("Atenção...: Este é o último lote de registros disponíveis para distribuição.");
    } else {
        // Asks for another batch only if this one moved forward. Sent 100, received 150 with a
        // maximum of 400: go on. Received 100 again: stop, since the next query would be the same.
        // A maximum that is no number counts as -1 and has already ended the run above.
        p.Continuar = numeroNSU(AResposta.ultNSU) > numeroNSU(ANSUEnviado);
    }
    return p;
}

TPassoDFe TDistribuicaoDFe::Distribuir(Connection& AConexao, const TContextoCompra& AContexto,
                                       const std::function<DistributionResult(const QString&)>& AConsultar,
                                       const QDateTime& AAgora, const std::function<bool(const TNotaEntrada&)>& AConfirmar)
{
    TPassoDFe total;
    // Looked up before the service is called: while a wait is stored, the run makes no query.
    const QDateTime espera = EsperaAte(AConexao, AContexto.Empresa, AAgora);
    if (espera.isValid()) {
        total.EmEspera = true;
        total.EsperaAte = espera;
        total.UltNSU = UltimoNSU(AConexao, AContexto.Empresa);
        total.Log << QStringLiteral("Atenção...: Aguarde até %1 para a próxima consulta (consumo indevido).")
                         .arg(espera.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        return total;
    }
    for (int lote = 0; lote < kMaximoLotes; ++lote) {
        // Read again in each round, because Processar has just stored the NSU the next query must
        // start from.
        const QString nsu = UltimoNSU(AConexao, AContexto.Empresa);
        const TPassoDFe p = Processar(AConexao, AContexto, AConsultar(nsu), nsu, AAgora, AConfirmar);
        // Status, NSUs and wait are those of the latest batch, while the counters and lists below
        // add up over the run.
        total.cStat = p.cStat;
        total.xMotivo = p.xMotivo;
        total.UltNSU = p.UltNSU;
        total.MaxNSU = p.MaxNSU;
        total.EmEspera = p.EmEspera;
        total.EsperaAte = p.EsperaAte;
        total.Importadas += p.Importadas;
        total.JaImportadas += p.JaImportadas;
        total.Resumos += p.Resumos;
        total.Ignorados += p.Ignorados;
        total.Log << p.Log;
        total.Arquivos << p.Arquivos;
        total.Cancelamentos << p.Cancelamentos;
        total.CancelamentosRecebidos += p.CancelamentosRecebidos;
        // Stops on a wait, an error, the last batch or a batch without progress.
        if (!p.Continuar) break;
    }
    return total;
}

// Lists the summaries whose complete note has not been imported (COMPRA still null), in order of
// arrival, with the key settling ties so that the order is stable.
std::vector<TResumoDFe> TDistribuicaoDFe::Resumos(Connection& AConexao, int AEmpresa)
{
    Query q(AConexao,
            QStringLiteral("SELECT CHAVE, NSU, CNPJ_EMITENTE, NOME_EMITENTE, EMISSAO, VALOR, CIENCIA_EM, COMPRA "
                           "FROM NFE_DFE_RESUMOS WHERE EMPRESA = :EMPRESA AND COMPRA IS NULL ORDER BY RECEBIDO_EM, CHAVE"));
    q.bind(QStringLiteral("EMPRESA"), AEmpresa).open();
    std::vector<TResumoDFe> r;
    while (q.next()) {
        TResumoDFe s;
        s.Chave = q.value(0).toString().trimmed();
        s.NSU = q.value(1).toString().trimmed();
        s.CNPJEmitente = q.value(2).toString().trimmed();
        s.NomeEmitente = q.value(3).toString().trimmed();
        s.Emissao = q.value(4).toString().trimmed();
        s.Valor = q.value(5).toMoney();
        // Left unset when the event has not been registered, which tells such notes from those
        // already acknowledged.
        if (!q.value(6).isNull()) s.CienciaEm = q.value(6).toDateTime();
        r.push_back(s);
    }
    return r;
}

// Builds the request and neither sends nor stores it. The caller sends it and passes the result to
// RegistrarCiencia.
zorv::fiscal::ws::EventRequest TDistribuicaoDFe::Ciencia(const QString& AChave, const QString& ACNPJ)
{
    zorv::fiscal::ws::EventRequest e;
    e.key = AChave.trimmed();
    e.authorDocument = ACNPJ;
    e.tpEvento = 210210;
    e.nSeqEvento = 1;
    e.cOrgao = 91;
    return e;
}

bool TDistribuicaoDFe::RegistrarCiencia(Connection& AConexao, int AEmpresa, const zorv::fiscal::ws::EventResult& AResultado)
{
    // cStat 573 is accepted as registered even when registered() says no. An unanswered request
    // fails the first test whatever its other fields hold.
    const bool registrado = AResultado.answered() && (AResultado.registered() || AResultado.cStat == 573);
    if (!registrado) return false;
    // The row is found by the key in the result, not the one in the request, and the time is the
    // database server's. A note with no summary row changes nothing, yet the method still returns
    // true.
    AConexao.execute(QStringLiteral("UPDATE NFE_DFE_RESUMOS SET CIENCIA_EM = CURRENT_TIMESTAMP, CIENCIA_PROTOCOLO = :PROT "
                                    "WHERE EMPRESA = :EMPRESA AND CHAVE = :CHAVE"),
                     {{QStringLiteral("PROT"), AResultado.nProt.left(20)},
                      {QStringLiteral("EMPRESA"), AEmpresa},
                      {QStringLiteral("CHAVE"), AResultado.key}});
    return true;
}
