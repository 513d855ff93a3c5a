/*
 * Builds the data and service configuration an NFC-e test needs, then reads back what the sale
 * left behind. SetUp fills the company row and creates the folder that configuracao puts its paths
 * under, so configuracao has to run after it. A test then inserts a sale with vendaCom and
 * describes it with info, both tied together by the sale's code. Results are read through coluna,
 * sequencia and ler, which guardarSaida combines to export the documents.
 */
#pragma once
// Sales concluded against the tax authority's stand-in: the company of the test certificate
// (CNPJ 11.222.333/0001-81, SP, series 1), products whose taxes are stored as the counter
// stores them, the service's settings (documents saved in a folder of the test, the receipt
// printer a file, the DANFCe PDFs in another) and, when ZORV_FISCAL_OUT names a folder, the
// NFC-e each test concludes kept there as venda-<key>-nfe.xml / venda-<key>-procNFe.xml.
#include "ModuloPDVTeste.h"
#include <gtest/gtest.h>

#include "SefazSettings.h"
#include "TestPki.h"
#include "platform/fiscal/XmlDoc.h"
#include "pos/TNFCeService.h"

#include <QFile>

namespace zorv::test {

class VendaNFCeTest : public ModuloPDVTest {
protected:
    void SetUp() override
    {
        ModuloPDVTest::SetUp();
        // The argument is a list of SQL assignments, so text values carry their own single quotes.
        // NFCE_SEQUENCIA gives the counter read by sequencia() a known start.
        empresa(QStringLiteral("CNPJ = '11.222.333/0001-81', INSC_ESTADUAL = '123456789012', NFCE_SERIE = '1', "
                               "RAZAO_SOCIAL = 'MERCADO CENTRAL LTDA', NOME_FANTASIA = 'MERCADO CENTRAL', "
                               "END_ENDERECO = 'RUA DAS FLORES', END_NUMERO = '100', END_BAIRRO = 'CENTRO', "
                               "END_CIDADE = 'SAO PAULO', END_IDCIDADE = 3550308, END_CEP = '01001-000', "
                               "TELEFONE = '(11) 3333-4444', NFCE_SEQUENCIA = 500"));
        pasta = makeTempDir(QStringLiteral("nfce"));
    }

    // The service's settings against the stand-in.
    TConfigNFCe configuracao(const QString& danfe = QStringLiteral("PDV"))
    {
        TConfigNFCe c;
        c.Empresa = 1;
        c.WebServices = standInSettings(sefaz, pasta + QStringLiteral("/xml"));
        c.NFCe.cscId = QStringLiteral("000001");
        c.NFCe.csc = QStringLiteral("CSC-DE-TESTE-DA-EMPRESA-0000000000000");
        c.TipoDANFE = danfe;
        c.Impressora = devices::ReceiptPrinterSettings::forModel(devices::ReceiptPrinterModel::EscPosEpson,
                                                                 pasta + QStringLiteral("/impressora.bin"));
        c.DanfceEscPos.a4 = false;
        c.PastaPDF = pasta + QStringLiteral("/pdf");
        // Captures the fixture, not the flag's value: changing internet later alters the answer
        // even for a configuration already handed over. The configuration must therefore not be
        // used after the fixture is gone.
        c.VerificarInternet = [this] { return internet; };
        return c;
    }

    // A sale of n items of CST 00 (ICMS 18 %, PIS 1.65 %, COFINS 7.6 %), each 1 x preco, paid
    // in cash with the change given.
    int vendaCom(int n, Money preco, Money troco = {})
    {
        const int v = venda();
        Money total;
        for (int i = 1; i <= n; ++i) {
            // Sale and item number make the reference distinct across calls: item 2 of sale 7 gets
            // "R7-2".
            const int p = produto(QStringLiteral("R%1-%2").arg(v).arg(i),
                                  {{QStringLiteral("ID_CST_ICMS"), 0}, {QStringLiteral("ID_CSOSN_ICMS"), 102}});
            const Money base = preco;
            // With one unit and no discount, :T can serve as unit price, gross, net and every tax
            // base. Another quantity or a discount would need separate parameters. At a price of
            // 100 the taxes are 18.00, 1.65 and 7.60.
            conn.execute(QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, EMPRESA, ID_PRODUTO, DESCRICAO, NCM, UND, CFOP, "
                                        "QUANTIDADE, VLR_UNIT, VLR_BRUTO, VLR_DESCONTO, VLR_TOTAL, ICMS, BASE_ICMS, VLR_ICMS, "
                                        "PPIS, BASE_PIS_ICMS, VPIS, PCOFINS, BASE_COFINS_ICMS, VCOFINS, IDCSTPIS, IDCSTCOFINS, "
                                        "IN_VL_FEDERAL, IN_VL_ESTADUAL) "
                                        "VALUES (:V, :N, 1, :P, :D, '09012100', 'UN', 5102, 1, :T, :T, 0, :T, 18, :T, :ICMS, "
                                        "1.65, :T, :PIS, 7.6, :T, :COF, 1, 1, 0.50, 0.25)"),
                         {{QStringLiteral("V"), v},
                          {QStringLiteral("N"), i},
                          {QStringLiteral("P"), p},
                          {QStringLiteral("D"), QStringLiteral("CAFE TORRADO %1").arg(i)},
                          {QStringLiteral("T"), base},
                          {QStringLiteral("ICMS"), base.percent(Money(18), 2)},
                          {QStringLiteral("PIS"), base.percent(Money::parse(QStringLiteral("1.65"), true), 2)},
                          {QStringLiteral("COF"), base.percent(Money::parse(QStringLiteral("7.6"), true), 2)}});
            total += base;
        }
        // The cash recorded is what stays after the change. Two items at 100 with change of 10
        // give a total of 200, 210 received and 200 in cash.
        conn.execute(QStringLiteral("UPDATE VENDAS SET VALOR_PRODUTOS = :T, TOTAL_NF = :T, VALORRECEBIDO = :R, "
                                    "VALORDINHEIRO = :T, TROCO = :TR WHERE CODIGO = :V"),
                     {{QStringLiteral("T"), total},
                      {QStringLiteral("R"), total + troco},
                      {QStringLiteral("TR"), troco},
                      {QStringLiteral("V"), v}});
        return v;
    }

    // Holds the document number stored at the time of the call; a later change to the row needs a
    // new info.
    TVendaFiscalInfo info(int v)
    {
        TVendaFiscalInfo i;
        i.IDVenda = v;
        i.NumeroNotaFiscal =
            conn.scalar(QStringLiteral("SELECT NUMERO_NOTAFISCAL FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}})
                .toInt();
        i.TipoVendaFiscal = true;
        i.NaturezaFiscal = QStringLiteral("NFCE");
        return i;
    }

    // The column name is spliced into the SQL because a parameter can only stand for a value, so
    // pass only literal names.
    QString coluna(int v, const char* c)
    {
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO = :V").arg(QLatin1String(c)), {{QStringLiteral("V"), v}})
            .toString()
            .trimmed();
    }
    int sequencia() { return contar(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")); }

    // A file that cannot be opened reads as empty, which guardarSaida takes as nothing to export.
    static QByteArray ler(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Under ZORV_FISCAL_OUT: the sale's document as signed (with infNFeSupl) and, when
    // authorised, its nfeProc.
    void guardarSaida(int v)
    {
        const QString saida = QFile::decodeName(qgetenv("ZORV_FISCAL_OUT"));
        if (saida.isEmpty()) return;
        const QString chave = coluna(v, "NFE_CHAVEACESSO");
        const QByteArray doc = ler(coluna(v, "NFE_ARQUIVO"));
        if (chave.isEmpty() || doc.isEmpty()) return;
        QDir().mkpath(saida);
        auto gravar = [&](const QString& nome, const QByteArray& xml) {
            QFile f(saida + QLatin1Char('/') + nome);
            // A failed assertion leaves only this lambda; guardarSaida itself carries on.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(fiscal::withXmlDeclaration(xml));
        };
        const qsizetype i = doc.indexOf("<NFe "), f = doc.indexOf("</NFe>");
        ASSERT_GE(i, 0);
        // Copies the NFe element byte for byte, without any nfeProc around it, since reformatting
        // could break its signature. The 6 is the length of the closing tag: from 40 to 1000 it
        // takes 966 bytes.
        gravar(QStringLiteral("venda-%1-nfe.xml").arg(chave), doc.mid(i, f + 6 - i));
        if (doc.contains("<nfeProc")) gravar(QStringLiteral("venda-%1-procNFe.xml").arg(chave), doc);
    }

    SefazStandIn sefaz{SefazStandIn::Options{.delayMs = 1500}};
    QString pasta;
    bool internet = true;
};

} // namespace zorv::test
