#pragma once
// The invoice tests: a database at the program's schema version, the program's connection
// module, company 1 (normal regime, São Paulo, homologation, the fiscal tests' A1 certificate)
// in the session, the NF-e data module, and helpers that register products, customers and
// invoices whose items and totals the invoice's tax engine computes (TNotaNFe).
//
// conferir() checks a signed NF-e as the authority would before anything else: the official
// schema (xmllint, apart from our own validation), the signature (xmlsec1 and our verifier),
// the access key against the document and the totals rules. Under ZORV_FISCAL_OUT every NF-e
// checked is written there as nfe-<key>.xml.
#include "../registers/BancoProdutos.h"
#include "FiscalTestSupport.h"
#include "domain/TCriptografia.h"
#include "foundation/TSessaoEmpresa.h"
#include "invoices/TImpostoNFe.h"
#include "invoices/TdmNFe.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/Signer.h"
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace zorv::test {

using db::Value;

inline Money m(const char* texto)
{
    return Money::parse(QString::fromUtf8(texto), true);
}

// The independent recomputation of a document's arithmetic and totals from its XML alone
// (tests/invoices/conferir_nfe.py, Python's decimal module): "OK", or "exit <code>: " and its
// findings.
inline QString recalcularNFe(const QString& arquivo, const QStringList& extras = {})
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) return QStringLiteral("python3 not found");
    QProcess p;
    p.start(python,
            QStringList{qEnvironmentVariable("ZORV_SOURCE_DIR") + QStringLiteral("/tests/invoices/conferir_nfe.py"), arquivo}
                + extras);
    if (!p.waitForFinished(60000)) return QStringLiteral("conferir_nfe.py did not finish");
    const QString saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
               ? saida
               : QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(saida);
}

class NFeTest : public ProdutosTest {
protected:
    void SetUp() override
    {
        ProdutosTest::SetUp();
        const fiscal::test::TestPfx& pfx = fiscal::test::testPfx();
        conn.execute(
            QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, INSC_ESTADUAL, TELEFONE, "
                           "REGIME_TRIB, END_ENDERECO, END_NUMERO, END_BAIRRO, END_IDCIDADE, END_CIDADE, END_UF, END_CEP, "
                           "NFE_MODELO, NFE_SERIE, NFE_AMBIENTE, NFE_SSL_TIPO, NFE_TSL_TIPO, NFE_CERTIFICADO_LOCAL, "
                           "NFE_CERTIFICADO_SENHA, GERA_REFORMA_TRIBUTARIA, CONF_ESTOQUENEGATIVO) "
                           "VALUES (1, 'EMPRESA TESTE LTDA', 'LOJA TESTE', '11.222.333/0001-81', '111.111.111.111', "
                           "'(11) 3333-4444', 3, 'RUA DAS FLORES', '100', 'CENTRO', 3550308, 'SAO PAULO', 'SP', '01001-000', "
                           "55, 1, '1', 'OPENSSL', 'LT_TLSV1_2', :PFX, :SENHA, 'NAO', 'SIM')"),
            {{QStringLiteral("PFX"), pfx.aes},
             {QStringLiteral("SENHA"), TCriptografia::Criptografar(QString::fromUtf8(pfx.password))}});
        CriarSessaoEmpresa();
        recarregar();
        nfe = std::make_unique<TdmNFe>();
    }
    void TearDown() override
    {
        nfe.reset();
        LiberarSessaoEmpresa();
        ProdutosTest::TearDown();
    }
    void recarregar() { ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1)); }
    void empresa(const QString& colunas, const db::Params& p = {})
    {
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET ") + colunas + QStringLiteral(" WHERE EMPRESA = 1"), p);
        recarregar();
    }

    // A row of `tabela` with these columns; returns its CODIGO.
    int inserir(const QString& tabela, const db::Params& colunas)
    {
        QStringList nomes, marcas;
        for (const auto& [n, v] : colunas) {
            nomes << n;
            marcas << QLatin1Char(':') + n;
        }
        return conn
            .scalar(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING CODIGO")
                        .arg(tabela, nomes.join(u','), marcas.join(u',')),
                    colunas)
            .toInt();
    }
    static db::Params com(db::Params base, const db::Params& extras)
    {
        for (const auto& [n, v] : extras) {
            auto it = std::find_if(base.begin(), base.end(), [&](const auto& p) { return p.first == n; });
            if (it != base.end())
                it->second = v;
            else
                base.push_back({n, v});
        }
        return base;
    }

    // A product of company 1 with reference `referencia`: 10,00, NCM 22021000, CFOP 5102/6102,
    // ICMS CST 00 at 18 %, PIS 1,65 and COFINS 7,6 on CST 01; extra columns override.
    int produto(const QString& referencia, const db::Params& extras = {})
    {
        return inserir(QStringLiteral("CAD_PRODUTOS"),
                       com({{QStringLiteral("EMPRESA"), 1},
                            {QStringLiteral("REFERENCIA"), referencia},
                            {QStringLiteral("DESCRICAO"), QStringLiteral("PRODUTO ") + referencia},
                            {QStringLiteral("UNIDADE"), QStringLiteral("UN")},
                            {QStringLiteral("PRC_VENDA"), Money(10)},
                            {QStringLiteral("PRC_CUSTO"), Money(6)},
                            {QStringLiteral("ID_NCM"), QStringLiteral("22021000")},
                            {QStringLiteral("CFOP_DENTRO_ESTADO"), 5102},
                            {QStringLiteral("CFOP_FORA_ESTADO"), 6102},
                            {QStringLiteral("ID_CST_ORIGEM"), 0},
                            {QStringLiteral("ID_CST_ICMS"), 0},
                            {QStringLiteral("ID_CSOSN_ICMS"), 102},
                            {QStringLiteral("ALIQ_ICMS"), Money(18)},
                            {QStringLiteral("ID_CST_PIS"), 1},
                            {QStringLiteral("ALIQ_PIS"), m("1.65")},
                            {QStringLiteral("ID_CST_COFINS"), 1},
                            {QStringLiteral("ALIQ_COFINS"), m("7.6")},
                            {QStringLiteral("ATIVO"), QStringLiteral("SIM")}},
                           extras));
    }

    // A company customer in São Paulo, contributor with its registration; extras override.
    int cliente(const db::Params& extras = {})
    {
        return inserir(QStringLiteral("CAD_CLIENTES"), com({{QStringLiteral("NOME"), QStringLiteral("CLIENTE CONTRIBUINTE LTDA")},
                                                            {QStringLiteral("TIPO"), QStringLiteral("JURIDICA")},
                                                            {QStringLiteral("CPF_CNPJ"), QStringLiteral("12.345.678/0001-95")},
                                                            {QStringLiteral("INSC_ESTADUAL"), QStringLiteral("110.042.490.114")},
                                                            {QStringLiteral("CONTRIBUINTE_ICMS"), QStringLiteral("1")},
                                                            {QStringLiteral("END_ENDERECO"), QStringLiteral("AVENIDA PAULISTA")},
                                                            {QStringLiteral("END_NUMERO"), QStringLiteral("1000")},
                                                            {QStringLiteral("END_BAIRRO"), QStringLiteral("BELA VISTA")},
                                                            {QStringLiteral("END_IDCIDADE"), 3550308},
                                                            {QStringLiteral("END_CIDADE"), QStringLiteral("SAO PAULO")},
                                                            {QStringLiteral("END_UF"), QStringLiteral("SP")},
                                                            {QStringLiteral("END_CEP"), QStringLiteral("01310-100")},
                                                            {QStringLiteral("FONE"), QStringLiteral("(11) 98888-7777")}},
                                                           extras));
    }

    // An invoice of company 1 to `idCliente`, number `numero`, CFOP 5102, paid by payment form
    // `forma` (1 cash, 2 debit card, 3 credit card, 4 store credit, 5 cheque, 6 PIX), no freight.
    int nota(int idCliente, int forma, int numero, const db::Params& extras = {})
    {
        return inserir(QStringLiteral("VENDAS"), com({{QStringLiteral("EMPRESA"), 1},
                                                      {QStringLiteral("TIPO_NF"), QStringLiteral("NFE")},
                                                      {QStringLiteral("MODELO"), QStringLiteral("55")},
                                                      {QStringLiteral("SERIE"), QStringLiteral("1")},
                                                      {QStringLiteral("NUMERO_NOTAFISCAL"), numero},
                                                      {QStringLiteral("EMISSAO"), QDate::currentDate()},
                                                      {QStringLiteral("OPERACAO"), QStringLiteral("SAIDA")},
                                                      {QStringLiteral("FINALIDADE"), QStringLiteral("0")},
                                                      {QStringLiteral("STATUS"), QStringLiteral("ABERTO")},
                                                      {QStringLiteral("ID_CLIENTE"), idCliente},
                                                      {QStringLiteral("CFOP"), 5102},
                                                      {QStringLiteral("ID_FORMAPAGTO"), forma},
                                                      {QStringLiteral("FRETE"), 9}},
                                                     extras));
    }
    // Items appended as the invoice entry posts them: the engine computes them and the totals.
    QString itens(int venda, const std::vector<TNovoItemNFe>& novos)
    {
        TNotaNFe n(conn, venda);
        n.InserirItens(novos);
        return n.Aviso();
    }
    Value coluna(const QString& tabela, int codigo, const char* nome, const QString& chave = QStringLiteral("CODIGO"))
    {
        return conn.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :C").arg(QLatin1String(nome), tabela, chave),
                           {{QStringLiteral("C"), codigo}});
    }

    // The invoice built and signed through the data module.
    fiscal::SignedDocument emitir(int venda, const QString& operacao = QStringLiteral("SAIDA"))
    {
        nfe->GerarNFe(dm->DBConexao, ContextoDaSessao(), venda, operacao);
        return nfe->AssinarNota();
    }

    // The same, for a table of cases: a failure is added (the schema's alerts, or the reason)
    // and none is returned, so the loop goes on to the next case.
    std::optional<fiscal::SignedDocument> emitido(int venda)
    {
        try {
            return emitir(venda);
        } catch (const fiscal::SchemaValidationError& e) {
            ADD_FAILURE() << e.alerts().join(u'\n').toStdString();
        } catch (const std::exception& e) {
            ADD_FAILURE() << messageOf(e).toStdString();
        }
        return std::nullopt;
    }

    // Every check the authority makes first; ADD_FAILUREs name what failed. The document is
    // kept under ZORV_FISCAL_OUT.
    void conferir(const fiscal::SignedDocument& doc)
    {
        const QByteArray xml = doc.xml;
        if (fiscal::test::requireTool(QStringLiteral("xmllint"))) {
            const fiscal::test::ToolResult r = fiscal::test::xmllintSchema(xml);
            EXPECT_TRUE(r.ok()) << r.output.toStdString();
        }
        if (fiscal::test::requireTool(QStringLiteral("xmlsec1"))) {
            const fiscal::test::ToolResult r = fiscal::test::xmlsecVerify(xml);
            EXPECT_TRUE(r.ok()) << r.output.toStdString();
        }
        const fiscal::SignatureCheck assinatura = fiscal::verifySignatures(xml, fiscal::test::testCaBundle());
        EXPECT_TRUE(assinatura.valid) << assinatura.findings.join(u'\n').toStdString();
        const fiscal::NFe lido = fiscal::NFeXml::readNFe(xml);
        EXPECT_EQ(lido.accessKey(), doc.accessKey);
        EXPECT_TRUE(fiscal::AccessKey::isValid(doc.accessKey));
        EXPECT_TRUE(fiscal::AccessKey::mismatches(lido).isEmpty())
            << fiscal::AccessKey::mismatches(lido).join(u'\n').toStdString();
        EXPECT_TRUE(fiscal::totalsFindings(lido, fiscal::kSelectiveTaxInNF).isEmpty())
            << fiscal::totalsFindings(lido, fiscal::kSelectiveTaxInNF).join(u'\n').toStdString();
        fiscal::test::keepDocument(QStringLiteral("nfe-%1.xml").arg(doc.accessKey), xml);
    }

    std::unique_ptr<TdmNFe> nfe;
};

} // namespace zorv::test
