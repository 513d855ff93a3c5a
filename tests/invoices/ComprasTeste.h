#pragma once
// The purchase tests: a database at the program's schema version with the program's connection
// and the administrator's session, company 1 (CNPJ 99.888.777/0001-66, IE 987.654.321.098)
// with its session, and suppliers' notes made here: the test PKI's company
// (11.222.333/0001-81) sells to company 1 and signs with its certificate, issued by the test
// authority.
#include "../registers/BancoProdutos.h"
#include "FiscalTestSupport.h"
#include "SefazTestDocs.h"
#include "TestPki.h"
#include <gtest/gtest.h>

#include "foundation/TSessaoEmpresa.h"
#include "invoices/TImportacaoNFeEntrada.h"
#include "invoices/TItensCompra.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/Signer.h"

namespace zorv::test {

class ComprasTest : public ProdutosTest {
protected:
    void SetUp() override
    {
        ProdutosTest::SetUp();
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, INSC_ESTADUAL, END_UF, "
                                    "PLA_CONTAS_FORNECEDOR, CONF_ESTOQUENEGATIVO) VALUES (1, 'LOJA DO TESTE LTDA', "
                                    "'99.888.777/0001-66', '987.654.321.098', 'SP', 229, 'SIM')"));
        CriarSessaoEmpresa();
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        pasta = makeTempDir(QStringLiteral("compras"));
    }
    void TearDown() override
    {
        LiberarSessaoEmpresa();
        ProdutosTest::TearDown();
    }

    static Money m(const char* texto) { return Money::parse(QString::fromLatin1(texto), true); }
    static fiscal::Decimal d(const char* texto) { return fiscal::Decimal::parse(QString::fromLatin1(texto)); }

    // Company 1's context, the signatures checked against the test authority.
    TContextoCompra ctx() const
    {
        TContextoCompra c;
        c.Empresa = 1;
        c.CNPJ = QStringLiteral("99.888.777/0001-66");
        c.InscricaoEstadual = QStringLiteral("987.654.321.098");
        c.PlanoContasFornecedor = 229;
        c.UsuarioID = 1;
        c.Usuario = QStringLiteral("ADMINISTRADOR");
        c.Hoje = QDate(2026, 12, 10);
        c.Autoridades = TestPki::instance().caFile;
        return c;
    }

    // When the notes made here were issued, in the emitter's time (UTC-3), to the minute: an
    // hour ago, so that the test PKI's certificates, made a day ago, were valid then.
    static QDateTime emissao()
    {
        static const QDateTime e = [] {
            const QDateTime local = QDateTime::currentDateTimeUtc().addSecs(-4 * 3600);
            return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()));
        }();
        return e;
    }

    // The supplier's note of the acceptance scenario, number ANumero: 3 x 10.00 (discount
    // 1.00, CFOP 5405, ICMS-ST retained, a batch) and 1 x 5.00 (CFOP 6102, ICMS with ST, IPI,
    // fuel code, an NCM of chapter 01), freight 7.00 (6.00 and 1.00) by carrier
    // 12.345.678/0001-95 paid by the emitter (modFrete 0) and billed in the two instalments of
    // 20.93.
    static fiscal::NFe notaFornecedor(const QString& ANumero = QStringLiteral("1234"))
    {
        using namespace fiscal;
        NFe n = fiscal::test::sampleNFe(2, false);
        InfNFe& inf = n.infNFe;
        inf.ide.nNF = ANumero;
        inf.ide.cNF = QStringLiteral("10203040");
        inf.ide.dhEmi = inf.ide.dhSaiEnt = emissao().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");

        Prod& p1 = inf.det[0].prod;
        p1.cProd = QStringLiteral("FOR-001");
        p1.xProd = QStringLiteral("CAFE TORRADO 500G");
        p1.cEAN = p1.cEANTrib = QStringLiteral("7891000100103");
        p1.CFOP = QStringLiteral("5405");
        p1.qCom = p1.qTrib = d("3.0000");
        p1.vUnCom = p1.vUnTrib = d("10.0000000000");
        p1.vProd = d("30.00");
        p1.vDesc = d("1.00");
        p1.vFrete = d("6.00");
        Icms& i1 = inf.det[0].imposto.ICMS.emplace();
        i1.group = QStringLiteral("ICMS60");
        i1.orig = QStringLiteral("0");
        i1.CST = QStringLiteral("60");
        i1.vBCSTRet = d("25.00");
        i1.pST = d("18.00");
        i1.vICMSSubstituto = d("2.00");
        i1.vICMSSTRet = d("2.50");
        i1.pRedBCEfet = d("0.00");
        i1.vBCEfet = d("30.00");
        i1.pICMSEfet = d("18.00");
        i1.vICMSEfet = d("5.40");

        Prod& p2 = inf.det[1].prod;
        p2.cProd = QStringLiteral("FOR-002");
        p2.xProd = QStringLiteral("ACUCAR CRISTAL 1KG");
        p2.NCM = QStringLiteral("01012100");
        p2.CFOP = QStringLiteral("6102");
        p2.qCom = p2.qTrib = d("1.0000");
        p2.vUnCom = p2.vUnTrib = d("5.00");
        p2.vProd = d("5.00");
        p2.vFrete = d("1.00");
        Comb& comb = p2.comb.emplace();
        comb.cProdANP = QStringLiteral("210203001");
        comb.descANP = QStringLiteral("GLP");
        comb.UFCons = QStringLiteral("SP");
        Icms& i2 = inf.det[1].imposto.ICMS.emplace();
        i2.group = QStringLiteral("ICMS10");
        i2.orig = QStringLiteral("0");
        i2.CST = QStringLiteral("10");
        i2.modBC = QStringLiteral("3");
        i2.vBC = d("5.00");
        i2.pICMS = d("18.00");
        i2.vICMS = d("0.90");
        i2.modBCST = QStringLiteral("4");
        i2.pMVAST = d("40.00");
        i2.pRedBCST = d("10.00");
        i2.vBCST = d("7.00");
        i2.pICMSST = d("18.00");
        i2.vICMSST = d("0.36");
        Ipi& ipi = inf.det[1].imposto.IPI.emplace();
        ipi.cEnq = QStringLiteral("999");
        ipi.tax.group = QStringLiteral("IPITrib");
        ipi.tax.CST = QStringLiteral("50");
        ipi.tax.vBC = d("5.00");
        ipi.tax.pIPI = d("10.00");
        ipi.tax.vIPI = d("0.50");

        IcmsTot& t = inf.total.ICMSTot;
        t.vBC = d("5.00");
        t.vICMS = d("0.90");
        t.vBCST = d("7.00");
        t.vST = d("0.36");
        t.vProd = d("35.00");
        t.vFrete = d("7.00");
        t.vDesc = d("1.00");
        t.vIPI = d("0.50");
        t.vPIS = d("0.58");
        t.vCOFINS = d("2.66");
        t.vNF = d("41.86");

        Cobr& cobr = *inf.cobr;
        cobr.fat->vOrig = cobr.fat->vLiq = d("41.86");
        cobr.dup = {{QStringLiteral("001"), QStringLiteral("2027-01-05"), d("20.93"), {}},
                    {QStringLiteral("002"), QStringLiteral("2027-02-05"), d("20.93"), {}}};
        inf.pag.detPag[0].vPag = d("41.86");
        return n;
    }

    // The note's totals made from its items by the rule the import checks them with, and its
    // bill and payment for what the shop pays (vNFTot when the note carries it, else vNF) in
    // AParcelas instalments a month apart, the last taking what rounding leaves.
    static void fecharTotais(fiscal::NFe& ANota, int AParcelas = 1)
    {
        fiscal::InfNFe& inf = ANota.infNFe;
        fiscal::computeTotals(inf, fiscal::kSelectiveTaxInNF);
        const Money total = inf.total.vNFTot.isNull() ? inf.total.ICMSTot.vNF.toMoney() : inf.total.vNFTot.toMoney();
        fiscal::Cobr& cobr = inf.cobr ? *inf.cobr : inf.cobr.emplace();
        fiscal::Fat& fat = cobr.fat ? *cobr.fat : cobr.fat.emplace();
        fat.nFat = inf.ide.nNF;
        fat.vOrig = fat.vLiq = fiscal::Decimal(total, 2);
        cobr.dup.clear();
        const Money parcela = (total / AParcelas).rounded(2);
        for (int k = 1; k <= AParcelas; ++k)
            cobr.dup.push_back({QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')),
                                QDate(2027, 1, 5).addMonths(k - 1).toString(Qt::ISODate),
                                fiscal::Decimal(k < AParcelas ? parcela : total - parcela * (AParcelas - 1), 2),
                                {}});
        inf.pag.detPag.at(0).vPag = fiscal::Decimal(total, 2);
    }

    // An item of goods of a supplier's note: 1 unit at APreco (vProd APreco), CFOP 5102, ICMS
    // 00 at 18 % of the origin AOrigem, PIS and COFINS of the CST ACst (taxed ones at 1,65 % and
    // 7,60 %), NCM 09012100.
    static fiscal::Det itemNota(int ANumero, const QString& ACodigo, const QString& ADescricao, int AOrigem, int ACst,
                                const char* APreco = "10.00")
    {
        using namespace fiscal;
        Det det;
        det.nItem = QString::number(ANumero);
        Prod& p = det.prod;
        p.cProd = ACodigo;
        p.cEAN = p.cEANTrib = QStringLiteral("SEM GTIN");
        p.xProd = ADescricao;
        p.NCM = QStringLiteral("09012100");
        p.CFOP = QStringLiteral("5102");
        p.uCom = p.uTrib = QStringLiteral("UN");
        p.qCom = p.qTrib = d("1.0000");
        p.vUnCom = p.vUnTrib = d(APreco);
        p.vProd = Decimal(d(APreco).toMoney(), 2);
        p.indTot = QStringLiteral("1");
        const Money valor = p.vProd.toMoney();
        IcmsValues icms;
        icms.code = 0;
        icms.origin = AOrigem;
        icms.vBC = valor;
        icms.pICMS = Money(18);
        icms.vICMS = valor.percent(Money(18), 2);
        det.imposto.ICMS = icmsGroup(icms);
        const bool tributado = ACst == 1 || ACst == 2;
        const Money pPis = tributado ? m("1.65") : Money(), pCofins = tributado ? m("7.6") : Money();
        det.imposto.PIS = pisGroup({ACst, valor, pPis, valor.percent(pPis, 2), Money(1)});
        det.imposto.COFINS = cofinsGroup({ACst, valor, pCofins, valor.percent(pCofins, 2), Money(1)});
        return det;
    }

    // A supplier's note of four goods for resale, each with the origin and the PIS and COFINS
    // CST the supplier states of its own sale: 0 (national) with 01, 1 (imported by the
    // supplier itself) with 03, 6 (imported by the supplier, without a national equivalent)
    // with 04, 2 (bought in the country) with 06; the third an ST good (CFOP 5405, ICMS 60).
    // The supplier's codes are APrefixo + "-" + the origin.
    static fiscal::NFe notaOrigens(const QString& ANumero = QStringLiteral("3001"),
                                   const QString& APrefixo = QStringLiteral("ORI"))
    {
        fiscal::NFe n = notaFornecedor(ANumero);
        auto& det = n.infNFe.det;
        det.clear();
        const auto codigo = [&](int origem) { return APrefixo + QStringLiteral("-%1").arg(origem); };
        det.push_back(itemNota(1, codigo(0), QStringLiteral("PARAFUSO SEXTAVADO"), 0, 1));
        det.push_back(itemNota(2, codigo(1), QStringLiteral("FURADEIRA DE IMPACTO"), 1, 3, "250.00"));
        det.push_back(itemNota(3, codigo(6), QStringLiteral("LAMPADA LED 9W"), 6, 4, "12.50"));
        det.push_back(itemNota(4, codigo(2), QStringLiteral("TRENA 5M"), 2, 6, "30.00"));
        fiscal::Det& st = det[2];
        st.prod.CFOP = QStringLiteral("5405");
        fiscal::IcmsValues retido;
        retido.code = 60;
        retido.origin = 6;
        retido.retained = fiscal::IcmsValues::Retained{m("12.5"), m("18"), m("1.5"), m("0.75")};
        st.imposto.ICMS = fiscal::icmsGroup(retido);
        fecharTotais(n, 2);
        return n;
    }

    // The note signed by the supplier's certificate (the test PKI's company), or by the
    // certificate of another PFX of the test PKI (its password).
    static QByteArray assinar(fiscal::NFe& ANota, const QByteArray& APfx = {})
    {
        const TestPki& pki = TestPki::instance();
        const fiscal::Signer signer(fiscal::Certificate::fromPfx(APfx.isEmpty() ? pki.clientPfx : APfx, pki.pfxPassword));
        return fiscal::DocumentSigner::sign(ANota, signer).xml;
    }
    // The note with its key, not signed.
    static QByteArray semAssinatura(fiscal::NFe& ANota)
    {
        fiscal::AccessKey::apply(ANota);
        return fiscal::NFeXml::write(ANota);
    }
    // The DigestValue of a signed document's signature ("" when it has none).
    static QByteArray digestDe(const QByteArray& AXml)
    {
        const qsizetype i = AXml.indexOf("<DigestValue>");
        const qsizetype f = AXml.indexOf("</DigestValue>");
        return i < 0 || f < i ? QByteArray() : AXml.mid(i + 13, f - i - 13);
    }
    // When the authority received the notes made here: a minute after they were issued.
    static QString recebimento()
    {
        return emissao().addSecs(60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    }
    // The signed note wrapped with an authorisation protocol, as suppliers send it: the
    // authority's answer for that key and that content (digVal: the signature's digest), signed
    // by the authority (the test PKI's authority certificate), unless the caller gives another
    // key, digest or status.
    static QByteArray comProtocolo(const QByteArray& ANFe, const QString& AChave, const QByteArray& ADigest = {},
                                   const char* ACStat = "100", const char* AMotivo = "Autorizado o uso da NF-e")
    {
        return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + ANFe
               + authorityProtocol(QStringLiteral("2"), AChave, recebimento(), QStringLiteral("135260000012345"),
                                   QString::fromLatin1(ADigest.isEmpty() ? digestDe(ANFe) : ADigest), QByteArray(ACStat).toInt(),
                                   QString::fromUtf8(AMotivo))
               + "</nfeProc>";
    }
    // The note signed and wrapped with its authorisation protocol.
    static QByteArray autorizada(fiscal::NFe& ANota)
    {
        const QByteArray xml = assinar(ANota);
        return comProtocolo(xml, ANota.accessKey());
    }
    // One PEM file of the roots of several files, for a context that trusts them all.
    QString raizes(const QStringList& AArquivos)
    {
        QByteArray pem;
        for (const QString& a : AArquivos) {
            QFile f(a);
            f.open(QIODevice::ReadOnly);
            pem += f.readAll() + '\n';
        }
        static int n = 0;
        const QString caminho = pasta + QStringLiteral("/raizes-%1.pem").arg(++n);
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(pem);
        return caminho;
    }
    QString gravar(const QByteArray& AXml, const QString& ANome)
    {
        const QString caminho = pasta + QLatin1Char('/') + ANome;
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(fiscal::withXmlDeclaration(AXml));
        return caminho;
    }
    // The acceptance note signed, with its protocol, in a file; its key in AChave.
    QString arquivoNota(QString* AChave = nullptr, const QString& ANumero = QStringLiteral("1234"))
    {
        fiscal::NFe n = notaFornecedor(ANumero);
        const QByteArray xml = assinar(n);
        if (AChave) *AChave = n.accessKey();
        return gravar(comProtocolo(xml, n.accessKey()), QStringLiteral("nota-%1.xml").arg(ANumero));
    }
    int transportadora()
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_TRANSPORTADORA (NOME, CPF_CNPJ) VALUES ('TRANSPORTES TESTE LTDA', "
                                   "'12.345.678/0001-95') RETURNING CODIGO"))
            .toInt();
    }
    int fornecedor()
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_FORNECEDOR (NOME, CPF_CNPJ, TIPO) VALUES ('EMPRESA TESTE LTDA', "
                                   "'11222333000181', 'J') RETURNING CODIGO"))
            .toInt();
    }
    // A product of a company, with the supplier's code of a supplier.
    int produto(const QString& referencia, int fornecedor = 0, const QString& codigoFornecedor = {}, int empresa = 1,
                Money margem = Money(30), Money preco = Money(13), Money fracao = Money(6),
                const QString& ativo = QStringLiteral("SIM"))
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, UNIDADE, ATIVO, FORNECEDOR, "
                                   "CODIGO_FABRICANTE, MG_LUCRO, PRC_VENDA, QTD_FRACAO, CODIGO_BARRA) VALUES (:E, :R, :D, "
                                   "'UN', :A, :F, :C, :M, :P, :Q, :B) RETURNING CODIGO"),
                    {{QStringLiteral("E"), empresa},
                     {QStringLiteral("R"), referencia},
                     {QStringLiteral("D"), QStringLiteral("PRODUTO ") + referencia},
                     {QStringLiteral("A"), ativo},
                     {QStringLiteral("F"), fornecedor > 0 ? db::Value(fornecedor) : db::Value()},
                     {QStringLiteral("C"), codigoFornecedor.isEmpty() ? db::Value() : db::Value(codigoFornecedor)},
                     {QStringLiteral("M"), margem},
                     {QStringLiteral("P"), preco},
                     {QStringLiteral("Q"), fracao},
                     {QStringLiteral("B"), QStringLiteral("789") + referencia}})
            .toInt();
    }
    QString texto(const QString& sql, const db::Params& p = {}) { return conn.scalar(sql, p).toString().trimmed(); }
    Money valor(const QString& sql, const db::Params& p = {}) { return conn.scalar(sql, p).toMoney(); }

    // Imports the file for company 1 (confirming a signature that is not trustworthy).
    TResultadoImportacao importar(const QString& AArquivo, bool AConfirmar = true)
    {
        const TNotaEntrada nota = TImportacaoNFeEntrada::LerArquivo(AArquivo, ctx());
        return TImportacaoNFeEntrada::Importar(conn, ctx(), nota, AConfirmar);
    }

    QString pasta;
};

} // namespace zorv::test
