// A product typed in the product register with its GTIN ("GTIN (Código de Barras)") carries it
// wherever the product row's main GTIN is read: the NF-e's cEAN and cEANTrib, the label queue's
// "Cód. Barra" and the label printer's barcode. (The NFC-e of such a product, authorised end to
// end, is the first sale of tests/app/PrimeiraVendaTest.)
#include "LabelChecks.h"
#include "NFeTeste.h"
#include <gtest/gtest.h>

#include "foundation/ui/TfrmUniversal.h"
#include "orders/TEtiquetasDados.h"
#include "platform/devices/LabelPrinter.h"
#include "registers/ui/TFrmCadProdutos.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace zorv;
using namespace zorv::test;

namespace {

const QString kGtin = QStringLiteral("7891000100103");

class ProdutoDigitadoTest : public NFeTest {
protected:
    void TearDown() override
    {
        delete janela.data();
        NFeTest::TearDown();
    }

    // "F2 | Novo" in the register, what a user fills (the GTIN typed in its box), "F5 | Salvar".
    int digitarProduto(const QString& descricao, const QString& gtin)
    {
        if (!contar(QStringLiteral("SELECT COUNT(*) FROM CAD_NCM WHERE CODIGO = '22021000'")))
            conn.execute(QStringLiteral("INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('22021000', 'AGUAS')"));
        if (!janela) {
            janela = TfrmUniversal::Criar<TFrmCadProdutos>();
            janela->show();
        }
        TFrmCadProdutos* w = janela;
        w->ExecutarNovo();
        db::Dataset& q = *w->QryCadastro;
        q.setValue(QStringLiteral("DESCRICAO"), descricao);
        q.setValue(QStringLiteral("ID_NCM"), QStringLiteral("22021000"));
        q.setValue(QStringLiteral("PRC_VENDA"), Money(10));
        q.setValue(QStringLiteral("CFOP_DENTRO_ESTADO"), 5102);
        q.setValue(QStringLiteral("CFOP_FORA_ESTADO"), 6102);
        q.setValue(QStringLiteral("ALIQ_ICMS"), Money(18));
        q.setValue(QStringLiteral("ALIQ_PIS"), m("1.65"));
        q.setValue(QStringLiteral("ALIQ_COFINS"), m("7.6"));
        w->edtGTIN->setFocus();
        QTest::keyClicks(w->edtGTIN, gtin);
        w->ExecutarSalvar();
        EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro incluído com sucesso!")));
        return conn
            .scalar(QStringLiteral("SELECT CODIGO FROM CAD_PRODUTOS WHERE DESCRICAO = :D"), {{QStringLiteral("D"), descricao}})
            .toInt();
    }

    QPointer<TFrmCadProdutos> janela;
};

} // namespace

TEST_F(ProdutoDigitadoTest, TheTypedGtinReachesTheNFeAndTheLabel)
{
    const int p = digitarProduto(QStringLiteral("AGUA MINERAL 500ML"), kGtin);
    ASSERT_GT(p, 0);
    EXPECT_EQ(coluna(QStringLiteral("CAD_PRODUTOS"), p, "CODIGO_BARRA").toString(), kGtin);
    const QString referencia = coluna(QStringLiteral("CAD_PRODUTOS"), p, "REFERENCIA").toString();

    // The NF-e of an invoice of it: cEAN and cEANTrib carry the GTIN.
    const int nota = this->nota(cliente(), 1, 1);
    ASSERT_EQ(itens(nota, {TNovoItemNFe(referencia, Money(2))}), QString());
    const fiscal::SignedDocument doc = emitir(nota);
    conferir(doc);
    EXPECT_TRUE(doc.xml.contains(("<cEAN>" + kGtin + "</cEAN>").toLatin1())) << doc.xml.constData();
    EXPECT_TRUE(doc.xml.contains(("<cEANTrib>" + kGtin + "</cEANTrib>").toLatin1())) << doc.xml.constData();

    // The label queue shows it and the label printer prints it as the barcode.
    EXPECT_EQ(TEtiquetasDados::AdicionarFila(conn, 1, QStringLiteral("CAIXA01"), {p}, 1), 1);
    const std::vector<TItemFilaEtiqueta> fila = TEtiquetasDados::CarregarFila(conn, 1, QStringLiteral("CAIXA01"));
    ASSERT_EQ(fila.size(), 1u);
    EXPECT_EQ(fila[0].CODIGO_BARRA, kGtin);
    TModeloEtiqueta modelo = TModeloEtiqueta::Novo();
    TCampoEtiqueta campo;
    campo.DESCRICAO = QStringLiteral("CÓDIGO DE BARRA");
    campo.LINHA = 12;
    campo.COLUNA = 2;
    campo.FONTES = QStringLiteral("2");
    modelo.AdicionarCampo(campo);
    const LabelStream zpl = parseZpl(devices::labelCommands(modelo.Impressora(), modelo.Formato(), {modelo.Conteudo(fila[0])}));
    EXPECT_TRUE(zpl.error.isEmpty()) << zpl.error.toStdString();
    EXPECT_EQ(zpl.barcodes(), QStringList{QStringLiteral("EAN-13:") + kGtin.left(12)});
}
