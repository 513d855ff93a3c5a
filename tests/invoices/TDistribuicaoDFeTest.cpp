// Suppliers' notes from the distribution service, against the tax-authority stand-in: a run
// that keeps every document as a file, imports whole notes and skips what is broken or
// hostile, moving the company's NSU; 137 and 656 (and the hour of waiting kept across a
// restart); a summary acknowledged (210210) and then fetched whole; a query by key.
#include "ComprasTeste.h"
#include "SefazSettings.h"
#include <gtest/gtest.h>

#include "invoices/TBaixaCompra.h"
#include "invoices/TCancelamentoCompra.h"
#include "invoices/TDistribuicaoDFe.h"
#include "invoices/TImportacaoNFeEntrada.h"
#include "invoices/TItensCompra.h"
#include "platform/core/DataRoot.h"
#include "platform/fiscal/ws/SefazClient.h"

#include <QFileInfo>

using namespace zorv;
using namespace zorv::test;
using zorv::fiscal::ws::DistributionResult;
using zorv::fiscal::ws::SefazClient;
using Servico = SefazStandIn::Service;
using Motivo = ECompraRecusada::Motivo;

namespace {

class DistribuicaoDFeTest : public ComprasTest {
protected:
    void SetUp() override
    {
        ComprasTest::SetUp();
        cliente = std::make_unique<SefazClient>(standInSettings(sefaz, makeTempDir(QStringLiteral("dfe")), 55));
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFE_ULTNSU = NULL WHERE EMPRESA = 1"));
    }
    // The note of the acceptance scenario with its protocol, as the service distributes it.
    QByteArray notaCompleta(const QString& numero, QString* chave)
    {
        fiscal::NFe n = notaFornecedor(numero);
        const QByteArray xml = assinar(n);
        *chave = n.accessKey();
        return comProtocolo(xml, n.accessKey());
    }
    TPassoDFe distribuir(const QDateTime& agora = QDateTime::currentDateTime())
    {
        return TDistribuicaoDFe::Distribuir(
            conn, ctx(), [this](const QString& nsu) { return cliente->distributionByNsu(cnpj, nsu); }, agora);
    }
    int compras(const QString& chave)
    {
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS WHERE CHAVE_NFE = :C"), {{QStringLiteral("C"), chave}})
            .toInt();
    }
    static QString nsu(qint64 n) { return QStringLiteral("%1").arg(n, 15, 10, QLatin1Char('0')); }
    QString arquivo(const QString& chave, const QString& nome)
    {
        return QStringLiteral("%1/%2/20%3/%4/%5")
            .arg(DataRoot::path(QStringLiteral("ENTRADA")), chave.mid(6, 14), chave.mid(2, 2), chave.mid(4, 2), nome);
    }

    // The issuer's cancellation (110111) of the note of that key, as the service distributes it:
    // the whole event signed by the emitter with the authority's registration (135), or its
    // summary, which carries no reason.
    static QByteArray eventoCancelamento(const QString& chave, const QString& justificativa)
    {
        const QString id = QStringLiteral("ID110111") + chave + QStringLiteral("01");
        const QByteArray evento =
            "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"" + id.toLatin1()
            + "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + chave.toLatin1()
            + "</chNFe><dhEvento>2026-12-05T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
              "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>"
              "135260000012345</nProt><xJust>"
            + justificativa.toUtf8() + "</xJust></detEvento></infEvento></evento>";
        const QByteArray assinado = signWithTestCertificate(evento, id);
        QByteArray corpo = assinado;
        if (corpo.startsWith("<?xml")) corpo = corpo.mid(corpo.indexOf("?>") + 2).trimmed();
        return "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">" + corpo
               + "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35"
                 "</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>"
               + chave.toLatin1()
               + "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
                 "<dhRegEvento>2026-12-05T10:00:05-03:00</dhRegEvento><nProt>135260000099999</nProt></infEvento></retEvento>"
                 "</procEventoNFe>";
    }
    static QByteArray resumoCancelamento(const QString& chave)
    {
        return "<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cOrgao>35</cOrgao>"
               "<CNPJ>11222333000181</CNPJ><chNFe>"
               + chave.toLatin1()
               + "</chNFe><dhEvento>2026-12-05T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                 "<xEvento>Cancelamento</xEvento><dhRecbto>2026-12-05T10:00:05-03:00</dhRecbto><nProt>135260000099999</nProt>"
                 "</resEvento>";
    }
    QString coluna(const QString& col, const QString& chave)
    {
        return conn.scalar(QStringLiteral("SELECT %1 FROM COMPRAS WHERE CHAVE_NFE = :C").arg(col), {{QStringLiteral("C"), chave}})
            .toString()
            .trimmed();
    }
    int compraDe(const QString& chave)
    {
        return conn.scalar(QStringLiteral("SELECT CODIGO FROM COMPRAS WHERE CHAVE_NFE = :C"), {{QStringLiteral("C"), chave}})
            .toInt();
    }

    SefazStandIn sefaz;
    std::unique_ptr<SefazClient> cliente;
    const QString cnpj = QStringLiteral("99888777000166");
};

TEST_F(DistribuicaoDFeTest, ARunKeepsEveryDocumentImportsWholeNotesAndSkipsBrokenOnes)
{
    fornecedor();
    QString chave;
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), notaCompleta(QStringLiteral("1234"), &chave));
    const qint64 corrompido = sefaz.addCorruptDistributionDocument(QStringLiteral("resNFe_v1.01.xsd"));
    const qint64 hostil = sefaz.addDistributionDocument(
        QStringLiteral("resNFe_v1.01.xsd"),
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><resNFe xmlns=\""
        "http://www.portalfiscal.inf.br/nfe\"><chNFe>&x;</chNFe></resNFe>");
    // A note for another company: kept as a file, refused by the import, the run goes on.
    fiscal::NFe outra = notaFornecedor(QStringLiteral("77"));
    outra.infNFe.dest->CNPJ = QStringLiteral("11444777000161");
    const QByteArray outraXml = assinar(outra);
    const qint64 ultimo =
        sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), comProtocolo(outraXml, outra.accessKey()));

    const TPassoDFe r = distribuir();
    EXPECT_EQ(r.cStat, 138);
    EXPECT_EQ(r.Importadas, 1);
    EXPECT_EQ(r.Ignorados, 3) << r.Log.join(u'\n').toStdString();
    EXPECT_EQ(compras(chave), 1);
    EXPECT_TRUE(QFileInfo(arquivo(chave, chave + QStringLiteral("-nfe.xml"))).isFile());
    EXPECT_TRUE(QFileInfo(arquivo(outra.accessKey(), outra.accessKey() + QStringLiteral("-nfe.xml"))).isFile());
    EXPECT_EQ(compras(outra.accessKey()), 0);
    const QString log = r.Log.join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral(" NSU: %1 ignorado").arg(nsu(corrompido)))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" NSU: %1 ignorado").arg(nsu(hostil)))) << log.toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("root:")));
    EXPECT_TRUE(log.contains(QStringLiteral("Atenção...: Este é o último lote de registros disponíveis para distribuição.")));
    // The NSU of the last document, stored after the documents.
    EXPECT_EQ(TDistribuicaoDFe::UltimoNSU(conn, 1), nsu(ultimo));
    ASSERT_EQ(sefaz.count(Servico::Distribution), 1);
    EXPECT_TRUE(sefaz.received().last().body.contains("<ultNSU>000000000000000</ultNSU>"));

    // The next run asks from there: nothing left (137), nothing imported twice.
    const TPassoDFe s = distribuir();
    EXPECT_EQ(s.cStat, 137);
    EXPECT_TRUE(s.Log.contains(QStringLiteral("Atenção...: Não existem mais registros disponíveis.")));
    EXPECT_TRUE(sefaz.received().last().body.contains(QStringLiteral("<ultNSU>%1</ultNSU>").arg(nsu(ultimo)).toUtf8()));
    EXPECT_EQ(compras(chave), 1);
    EXPECT_EQ(TDistribuicaoDFe::UltimoNSU(conn, 1), nsu(ultimo));
}

// Each document is checked against its official schema before it is used, and read in bounded
// time: a summary off its schema and a note flooded with namespace declarations are logged and
// skipped; a whole note whose signer's chain cannot be completed is kept as a file and not
// imported without the user's confirmation.
TEST_F(DistribuicaoDFeTest, DocumentsOffTheirSchemaOrNotTrustedAreNotUsed)
{
    const qint64 semCampos = sefaz.addDistributionDocument(
        QStringLiteral("resNFe_v1.01.xsd"), "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>"
                                            "35261211222333000181550010000012341102030405</chNFe></resNFe>");
    fiscal::NFe inundada = notaFornecedor(QStringLiteral("31"));
    QByteArray xmlInundado = assinar(inundada);
    QByteArray inundacao;
    for (int k = 0; k < 250; ++k) {
        inundacao += "<x" + QByteArray::number(k);
        for (int j = 0; j < 100; ++j) inundacao += " xmlns:p" + QByteArray::number(j) + "=\"urn:" + QByteArray::number(j) + "\"";
        inundacao += ">";
    }
    for (int k = 249; k >= 0; --k) inundacao += "</x" + QByteArray::number(k) + ">";
    xmlInundado.insert(xmlInundado.indexOf("<infCpl>"), inundacao);
    const qint64 nsuInundada =
        sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), comProtocolo(xmlInundado, inundada.accessKey()));
    fiscal::NFe semCadeia = notaFornecedor(QStringLiteral("32"));
    const QByteArray xmlSemCadeia = assinar(semCadeia, TestPki::instance().foreignClientPfx);
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), comProtocolo(xmlSemCadeia, semCadeia.accessKey()));

    const TPassoDFe r = distribuir();
    const QString log = r.Log.join(u'\n');
    EXPECT_EQ(r.Importadas, 0) << log.toStdString();
    EXPECT_EQ(r.Ignorados, 3) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" NSU: %1 ignorado: Documento NSU %1 (resNFe) fora do schema oficial "
                                            "resNFe_v1.01.xsd: ")
                                 .arg(nsu(semCampos))))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" NSU: %1 ignorado: Documento NSU %1 inválido: O XML declara mais de 32 "
                                            "namespaces")
                                 .arg(nsu(nsuInundada))))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Chave: %1 não importada: A assinatura digital da NF-e não é confiável e a "
                                            "importação não foi confirmada.")
                                 .arg(semCadeia.accessKey())))
        << log.toStdString();
    EXPECT_TRUE(QFileInfo(arquivo(semCadeia.accessKey(), semCadeia.accessKey() + QStringLiteral("-nfe.xml"))).isFile());
    EXPECT_EQ(compras(semCadeia.accessKey()), 0);
    EXPECT_EQ(compras(inundada.accessKey()), 0);
}

TEST_F(DistribuicaoDFeTest, ManyBatchesAreFetchedUntilNothingIsLeft)
{
    for (int i = 0; i < 120; ++i)
        sefaz.addDistributionDocument(
            QStringLiteral("resEvento_v1.01.xsd"),
            "<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cOrgao>35</cOrgao>"
            "<CNPJ>11222333000181</CNPJ><chNFe>35261211222333000181550010000012341102030405</chNFe>"
            "<dhEvento>2026-12-05T10:00:00-03:00</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>"
                + QByteArray::number(i % 20 + 1)
                + "</nSeqEvento><xEvento>Carta de Correcao</xEvento><dhRecbto>2026-12-05T10:00:05-03:00</dhRecbto>"
                  "<nProt>135260000000001</nProt></resEvento>");
    const TPassoDFe r = distribuir();
    EXPECT_EQ(sefaz.count(Servico::Distribution), 3); // 50 + 50 + 20
    EXPECT_EQ(r.Ignorados, 0);
    EXPECT_EQ(TDistribuicaoDFe::UltimoNSU(conn, 1), nsu(120));
}

TEST_F(DistribuicaoDFeTest, ExcessiveUseWaitsAnHourAlsoAfterARestart)
{
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFE_ULTNSU = '000000000000123' WHERE EMPRESA = 1"));
    sefaz.pushMode(Servico::Distribution, SefazStandIn::Mode::ExcessiveUse);
    const QDateTime agora = QDateTime::currentDateTime();
    const TPassoDFe r = distribuir(agora);
    EXPECT_EQ(r.cStat, 656);
    EXPECT_TRUE(r.EmEspera);
    EXPECT_TRUE(r.Log.contains(QStringLiteral("Atenção...: Consumo indevido.")));
    EXPECT_TRUE(r.Log.contains(QStringLiteral("Atenção...: Aguarde 1 hora para a próxima consulta.")));
    EXPECT_EQ(TDistribuicaoDFe::UltimoNSU(conn, 1), QStringLiteral("000000000000123"));
    EXPECT_EQ(sefaz.count(Servico::Distribution), 1);

    // The program starts again (a new attachment): still no request within the hour.
    conn.close();
    conn.open(params);
    const TPassoDFe depois = distribuir(agora.addSecs(59 * 60));
    EXPECT_TRUE(depois.EmEspera);
    EXPECT_EQ(sefaz.count(Servico::Distribution), 1);
    // An hour later it asks again.
    const TPassoDFe hora = distribuir(agora.addSecs(61 * 60));
    EXPECT_FALSE(hora.EmEspera);
    EXPECT_EQ(hora.cStat, 137);
    EXPECT_EQ(sefaz.count(Servico::Distribution), 2);
}

TEST_F(DistribuicaoDFeTest, ASummaryAcknowledgedIsThenFetchedWhole)
{
    fornecedor();
    QString chave;
    sefaz.addAddresseeNote(notaCompleta(QStringLiteral("555"), &chave));
    const TPassoDFe r = distribuir();
    EXPECT_EQ(r.Resumos, 1);
    EXPECT_EQ(r.Importadas, 0);
    EXPECT_TRUE(QFileInfo(arquivo(chave, chave + QStringLiteral("-resNFe.xml"))).isFile());
    auto resumos = TDistribuicaoDFe::Resumos(conn, 1);
    ASSERT_EQ(resumos.size(), 1u);
    EXPECT_EQ(resumos[0].Chave, chave);
    EXPECT_EQ(resumos[0].CNPJEmitente, QStringLiteral("11222333000181"));
    EXPECT_EQ(resumos[0].Valor, m("41.86"));
    EXPECT_FALSE(resumos[0].CienciaEm.isValid());

    // The acknowledgement at the Ambiente Nacional, then the next run brings the whole note.
    const auto ciencia = cliente->sendEvent(TDistribuicaoDFe::Ciencia(chave, cnpj));
    ASSERT_TRUE(ciencia.registered()) << ciencia.error.toStdString() << ciencia.cStat;
    EXPECT_TRUE(sefaz.requestSchemaErrors().isEmpty()) << sefaz.requestSchemaErrors().join(u'\n').toStdString();
    EXPECT_TRUE(sefaz.received().last().body.contains("<cOrgao>91</cOrgao>"));
    EXPECT_TRUE(TDistribuicaoDFe::RegistrarCiencia(conn, 1, ciencia));
    EXPECT_TRUE(TDistribuicaoDFe::Resumos(conn, 1).at(0).CienciaEm.isValid());
    const TPassoDFe s = distribuir();
    EXPECT_EQ(s.Importadas, 1) << s.Log.join(u'\n').toStdString();
    EXPECT_EQ(compras(chave), 1);
    EXPECT_TRUE(TDistribuicaoDFe::Resumos(conn, 1).empty());
}

TEST_F(DistribuicaoDFeTest, AQueryByKeyKeepsTheNoteForTheUserToImportAndLeavesTheNsu)
{
    fornecedor();
    QString chave;
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), notaCompleta(QStringLiteral("900"), &chave));
    const DistributionResult resposta = cliente->distributionByKey(cnpj, chave);
    const TPassoDFe r = TDistribuicaoDFe::ProcessarChave(conn, ctx(), resposta, QDateTime::currentDateTime());
    // Kept as a file and listed; the user is asked before it is imported.
    EXPECT_EQ(r.Importadas, 0);
    EXPECT_EQ(compras(chave), 0);
    ASSERT_EQ(r.NotasCompletas.size(), 1u);
    EXPECT_EQ(r.NotasCompletas[0].Chave, chave);
    EXPECT_EQ(r.NotasCompletas[0].NomeArquivo, chave + QStringLiteral("-nfe.xml"));
    EXPECT_EQ(r.NotasCompletas[0].Arquivo, arquivo(chave, chave + QStringLiteral("-nfe.xml")));
    EXPECT_GT(r.NotasCompletas[0].Tamanho, 1000);
    EXPECT_TRUE(r.Log.contains(QStringLiteral("XML completo (nfeProc) encontrado!"))) << r.Log.join(u'\n').toStdString();
    EXPECT_EQ(TDistribuicaoDFe::UltimoNSU(conn, 1), QStringLiteral("000"));
    const TResultadoImportacao i = TImportacaoNFeEntrada::ImportarXMLChave(conn, ctx(), r.NotasCompletas[0].NomeArquivo, {});
    EXPECT_GT(i.Compra, 0);
    EXPECT_EQ(compras(chave), 1);
    // Asked again: listed again, and its import says it was imported.
    const TPassoDFe de_novo =
        TDistribuicaoDFe::ProcessarChave(conn, ctx(), cliente->distributionByKey(cnpj, chave), QDateTime::currentDateTime());
    ASSERT_EQ(de_novo.NotasCompletas.size(), 1u);
    try {
        TImportacaoNFeEntrada::ImportarXMLChave(conn, ctx(), de_novo.NotasCompletas[0].NomeArquivo, {});
        ADD_FAILURE() << "imported twice";
    } catch (const ECompraRecusada& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nota Fiscal ja foi importada."));
    }
    EXPECT_EQ(compras(chave), 1);
}

} // namespace

// Every name made from an answer is checked: an event without an id is named by its NSU only
// when that is digits, and nothing is written outside the ENTRADA folder.
TEST_F(DistribuicaoDFeTest, NamesFromAnAnswerStayInTheEntradaFolder)
{
    const QString chave = QStringLiteral("35261211222333000181550010000012341102030405");
    DistributionResult resposta;
    resposta.outcome = fiscal::ws::Outcome::Answered;
    resposta.cStat = 138;
    resposta.ultNSU = resposta.maxNSU = QStringLiteral("000000000000009");
    for (const char* nsu : {"../../../../fora", "/tmp/fora-dfe", "000000000000009"}) {
        fiscal::ws::DistributedDocument d;
        d.nsu = QString::fromLatin1(nsu);
        d.kind = QStringLiteral("resEvento");
        d.key = chave;
        d.xml = "<resEvento/>";
        resposta.documents.append(d);
    }
    const TPassoDFe p = TDistribuicaoDFe::Processar(conn, ctx(), resposta, QStringLiteral("000"), QDateTime::currentDateTime());
    const QString entrada = QFileInfo(DataRoot::path(QStringLiteral("ENTRADA"))).absoluteFilePath();
    ASSERT_EQ(p.Arquivos.size(), 3) << p.Log.join(u'\n').toStdString();
    for (const QString& arquivo : p.Arquivos) {
        SCOPED_TRACE(arquivo.toStdString());
        EXPECT_TRUE(QFileInfo(arquivo).absoluteFilePath().startsWith(entrada + QLatin1Char('/')));
        EXPECT_FALSE(arquivo.contains(QStringLiteral("..")));
    }
    EXPECT_TRUE(p.Arquivos.last().endsWith(QStringLiteral("/000000000000009-resEvento.xml")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(entrada + QStringLiteral("/../fora-resEvento.xml")).absoluteFilePath()));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/fora-dfe-resEvento.xml")));

    // A name that is not a key, or not one plain name, is never looked for nor written.
    EXPECT_THROW(TDistribuicaoDFe::ArquivoDoDocumento(QStringLiteral("123"), QStringLiteral("../../fora.xml")), InOutError);
    EXPECT_TRUE(
        TImportacaoNFeEntrada::ArquivoDaChave(QStringLiteral("../../../../../../../../../../../etc/passwd/aaaaaaaaa")).isEmpty());
}

// The authority's distribution service is the authority's word on the protocol of a note it
// delivers, which seldom carries the authority's signature: such a note is imported as
// authorised. The same file read from disk is not: its protocol is not verified and the import
// asks. A protocol of other content stays invalid whoever delivers it, and a delivered note is
// judged by its figures as a file is.
TEST_F(DistribuicaoDFeTest, TheServiceVouchesForTheProtocolOfANoteItDelivers)
{
    fornecedor();
    const auto semAssinaturaDaSefaz = [](const QByteArray& nfe, const QString& chave, const QByteArray& digest) {
        return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nfe
               + "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>"
               + chave.toLatin1() + "</chNFe><dhRecbto>" + recebimento().toLatin1()
               + "</dhRecbto><nProt>135260000012345</nProt><digVal>" + digest
               + "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
    };
    fiscal::NFe n = notaFornecedor(QStringLiteral("81"));
    const QByteArray xml = assinar(n);
    const QString chave = n.accessKey();
    const QByteArray entregue = semAssinaturaDaSefaz(xml, chave, digestDe(xml));
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), entregue);
    fiscal::NFe outra = notaFornecedor(QStringLiteral("82"));
    const QByteArray outraXml = assinar(outra);
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"),
                                  semAssinaturaDaSefaz(outraXml, outra.accessKey(), "bm90IHRoZSBkaWdlc3Q="));
    // Vouched for, but its figures do not add up: refused as a file would be, saying why.
    fiscal::NFe inflada = notaFornecedor(QStringLiteral("83"));
    inflada.infNFe.total.ICMSTot.vNF = d("1000000.00");
    const QByteArray infladaXml = assinar(inflada);
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"),
                                  semAssinaturaDaSefaz(infladaXml, inflada.accessKey(), digestDe(infladaXml)));

    const TPassoDFe r = distribuir();
    const QString log = r.Log.join(u'\n');
    EXPECT_EQ(r.Importadas, 1) << log.toStdString();
    EXPECT_EQ(compras(inflada.accessKey()), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Chave: %1 não importada: ").arg(inflada.accessKey()))
                && log.contains(QStringLiteral("Valor total da NF-e (vNF) 1.000.000,00 difere")))
        << log.toStdString();
    EXPECT_EQ(compras(chave), 1);
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT NFE_AUTORIZADA FROM COMPRAS WHERE CHAVE_NFE = :C"), {{QStringLiteral("C"), chave}})
            .toString(),
        QStringLiteral("SIM"));
    EXPECT_TRUE(
        conn.scalar(QStringLiteral("SELECT NFE_AUTORIZACAO FROM COMPRAS WHERE CHAVE_NFE = :C"), {{QStringLiteral("C"), chave}})
            .toString()
            .contains(QStringLiteral("entregue pela distribuição DF-e da SEFAZ")));
    EXPECT_EQ(compras(outra.accessKey()), 0);

    const TNotaEntrada doDisco = TImportacaoNFeEntrada::LerXml(entregue, ctx());
    EXPECT_EQ(doDisco.Autorizacao.Situacao, TSituacaoAutorizacao::NaoVerificada);
    EXPECT_TRUE(doDisco.PrecisaConfirmacao());
}

// A note its issuer cancelled after the company imported it: the whole event, in a later batch,
// marks the purchase cancelled with the event's reason (no longer authorised), cancels its open
// payables (a paid one is kept, never deleted) and tells the user, naming the note. The purchase
// is not posted to stock afterwards; the user may delete it.
TEST_F(DistribuicaoDFeTest, ACancellationAfterTheNoteMarksThePurchaseAndCancelsItsOpenPayables)
{
    fornecedor();
    QString chave;
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), notaCompleta(QStringLiteral("1234"), &chave));
    ASSERT_EQ(distribuir().Importadas, 1);
    const int compra = compraDe(chave);
    ASSERT_GT(compra, 0);
    EXPECT_EQ(coluna(QStringLiteral("NFE_AUTORIZADA"), chave), QStringLiteral("SIM"));
    // The first instalment was paid meanwhile.
    conn.execute(QStringLiteral("UPDATE FIN_CTAPAGAR SET QUITADO = 'SIM', VALOR_PAGO = VALOR, VALOR_SALDO = 0, DATA_PAGTO = "
                                "CURRENT_DATE WHERE IDCOMPRA = :C AND DOCUMENTO = '001'"),
                 {{QStringLiteral("C"), compra}});

    sefaz.addDistributionDocument(QStringLiteral("procEventoNFe_v1.00.xsd"),
                                  eventoCancelamento(chave, QStringLiteral("Nota emitida com valor errado")));
    const TPassoDFe r = distribuir();
    const QString log = r.Log.join(u'\n');
    EXPECT_EQ(r.CancelamentosRecebidos, 1) << log.toStdString();
    EXPECT_EQ(coluna(QStringLiteral("NFE_CANCELADA"), chave), QStringLiteral("SIM"));
    EXPECT_EQ(coluna(QStringLiteral("NFE_CANCELAMENTO"), chave), QStringLiteral("Nota emitida com valor errado"));
    EXPECT_EQ(coluna(QStringLiteral("NFE_AUTORIZADA"), chave), QStringLiteral("NAO"));
    EXPECT_TRUE(coluna(QStringLiteral("NFE_AUTORIZACAO"), chave).startsWith(QStringLiteral("NF-e cancelada pelo emitente")));
    const TCompra c = TItensCompra::LerCompra(conn, 1, compra);
    EXPECT_TRUE(c.Cancelada);
    EXPECT_EQ(c.Cancelamento, QStringLiteral("Nota emitida com valor errado"));
    // The open instalment cancelled, the paid one kept; none deleted.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C"), {{QStringLiteral("C"), compra}}),
              2);
    EXPECT_EQ(texto(QStringLiteral("SELECT QUITADO FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C AND DOCUMENTO = '002'"),
                    {{QStringLiteral("C"), compra}}),
              QStringLiteral("CENCELADO"));
    EXPECT_EQ(valor(QStringLiteral("SELECT VALOR_SALDO FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C AND DOCUMENTO = '002'"),
                    {{QStringLiteral("C"), compra}}),
              Money());
    EXPECT_EQ(texto(QStringLiteral("SELECT QUITADO FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C AND DOCUMENTO = '001'"),
                    {{QStringLiteral("C"), compra}}),
              QStringLiteral("SIM"));
    ASSERT_EQ(r.Cancelamentos.size(), 1) << log.toStdString();
    EXPECT_TRUE(r.Cancelamentos[0].startsWith(QStringLiteral("A NF-e 1234 (série 1) de EMPRESA TESTE LTDA (compra %1) foi "
                                                             "cancelada pelo emitente: Nota emitida com valor errado.")
                                                  .arg(compra)))
        << r.Cancelamentos[0].toStdString();
    EXPECT_TRUE(r.Cancelamentos[0].contains(QStringLiteral("Contas a pagar em aberto canceladas: 1.")));
    EXPECT_TRUE(r.Cancelamentos[0].contains(QStringLiteral("Contas a pagar já pagas, mantidas: 1.")));

    // Not posted to stock; told again, nothing changes.
    Motivo motivo{};
    try {
        TBaixaCompra::ConfirmarCompra(conn, ctx(), compra);
    } catch (const ECompraRecusada& e) {
        motivo = e.motivo();
        EXPECT_TRUE(e.message().contains(QStringLiteral("cancelada pelo emitente: Nota emitida com valor errado")));
    }
    EXPECT_EQ(motivo, Motivo::NotaCancelada);
    const TResultadoCancelamento de_novo = TCancelamentoCompra::Registrar(
        conn, 1, *TCancelamentoCompra::LerEvento(QStringLiteral("resEvento"), resumoCancelamento(chave)));
    EXPECT_TRUE(de_novo.JaCancelada);
    EXPECT_TRUE(de_novo.Mensagem.isEmpty());
    EXPECT_EQ(coluna(QStringLiteral("NFE_CANCELAMENTO"), chave), QStringLiteral("Nota emitida com valor errado"));
}

// The cancellation may come before the note, in the same batch or an earlier one: the note is
// then imported cancelled, without payables, and is never shown authorised. The summary carries
// no reason: "cancelada pelo emitente".
TEST_F(DistribuicaoDFeTest, ACancellationBeforeTheNoteImportsItCancelledWithoutPayables)
{
    fornecedor();
    transportadora();
    QString chave;
    const QByteArray nota = notaCompleta(QStringLiteral("2345"), &chave);
    QString outraChave;
    const QByteArray outra = notaCompleta(QStringLiteral("2346"), &outraChave);
    // The same batch: the summary of the cancellation first, then the note.
    sefaz.addDistributionDocument(QStringLiteral("resEvento_v1.01.xsd"), resumoCancelamento(chave));
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), nota);
    // A batch before: the whole event, then the note in the next run.
    sefaz.addDistributionDocument(QStringLiteral("procEventoNFe_v1.00.xsd"),
                                  eventoCancelamento(outraChave, QStringLiteral("Pedido cancelado pelo cliente")));
    const TPassoDFe r = distribuir();
    EXPECT_EQ(r.CancelamentosRecebidos, 2) << r.Log.join(u'\n').toStdString();
    EXPECT_EQ(r.Importadas, 1);
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), outra);
    const TPassoDFe s = distribuir();
    EXPECT_EQ(s.Importadas, 1) << s.Log.join(u'\n').toStdString();

    const struct {
        const QString& chave;
        const char* motivo;
    } casos[] = {{chave, "cancelada pelo emitente"}, {outraChave, "Pedido cancelado pelo cliente"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.motivo);
        const int compra = compraDe(caso.chave);
        ASSERT_GT(compra, 0);
        EXPECT_EQ(coluna(QStringLiteral("NFE_CANCELADA"), caso.chave), QStringLiteral("SIM"));
        EXPECT_EQ(coluna(QStringLiteral("NFE_CANCELAMENTO"), caso.chave), QString::fromUtf8(caso.motivo));
        EXPECT_EQ(coluna(QStringLiteral("NFE_AUTORIZADA"), caso.chave), QStringLiteral("NAO"));
        EXPECT_EQ(
            contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C"), {{QStringLiteral("C"), compra}}), 0);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NFE_DFE_CANCELAMENTOS WHERE CHAVE = :K AND COMPRA = :C"),
                         {{QStringLiteral("K"), caso.chave}, {QStringLiteral("C"), compra}}),
                  1);
    }
    const QStringList avisos = r.Cancelamentos + s.Cancelamentos;
    ASSERT_EQ(avisos.size(), 2) << avisos.join(u'\n').toStdString();
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("A NF-e 2345 (série 1) foi cancelada pelo emitente: cancelada pelo "
                                                    "emitente.")))
        << avisos[0].toStdString();
}

// A purchase posted to stock before its note was cancelled stays posted, shown cancelled with
// its reason; the user reverses it and then deletes it (its cancelled payables are no payments).
TEST_F(DistribuicaoDFeTest, APostedPurchaseWhoseNoteIsCancelledIsReversedByTheUser)
{
    const int f = fornecedor();
    for (const char* codigo : {"FOR-001", "FOR-002"}) produto(QString::fromLatin1(codigo).mid(4), f, QString::fromLatin1(codigo));
    QString chave;
    sefaz.addDistributionDocument(QStringLiteral("procNFe_v4.00.xsd"), notaCompleta(QStringLiteral("3456"), &chave));
    ASSERT_EQ(distribuir().Importadas, 1);
    const int compra = compraDe(chave);
    TBaixaCompra::Gravar(conn, ctx(), compra);
    EXPECT_EQ(TBaixaCompra::ConfirmarCompra(conn, ctx(), compra).Itens, 2);

    sefaz.addDistributionDocument(QStringLiteral("procEventoNFe_v1.00.xsd"),
                                  eventoCancelamento(chave, QStringLiteral("Mercadoria devolvida na entrega")));
    const TPassoDFe r = distribuir();
    ASSERT_EQ(r.Cancelamentos.size(), 1) << r.Log.join(u'\n').toStdString();
    EXPECT_TRUE(r.Cancelamentos[0].contains(QStringLiteral("A compra já foi lançada no estoque: decida o seu estorno")));
    const TCompra c = TItensCompra::LerCompra(conn, 1, compra);
    EXPECT_TRUE(c.Atualizado);
    EXPECT_TRUE(c.Cancelada);
    EXPECT_EQ(c.Cancelamento, QStringLiteral("Mercadoria devolvida na entrega"));
    // The list shows it.
    const auto lista = TItensCompra::ConsultaLista(1, QDate(2026, 12, 1), QDate(2026, 12, 31));
    db::Query l(conn, lista.Sql);
    l.bind(lista.Parametros).open();
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.value(QStringLiteral("CANCELADA")).toString(), QStringLiteral("SIM"));

    EXPECT_EQ(TBaixaCompra::Estornar(conn, ctx(), compra).Itens, 2);
    TBaixaCompra::Excluir(conn, ctx(), compra);
    EXPECT_EQ(compraDe(chave), 0);
}
