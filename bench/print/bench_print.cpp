// Printed fiscal documents: the DANFCe of a 10-item NFC-e as a PDF page and as the receipt
// printer's ESC/POS bytes, and the DANFE (PDF) of a 990-item NF-e, each from the document's
// XML as the program gets it; and 1,000 product labels (description, price, EAN-13, Code 128;
// two across) as a label printer's ZPL II commands and as PDF pages, the latter against
// drawing the same barcodes with zint alone on PDF pages of the same size, in the same run
// (median of repeated runs after one warm-up, fonts loaded).
//
// Output, one figure per line:
//   danfce_ms <n>
//   escpos_ms <n>
//   danfe990_ms <n>
//   danfe990_pages <n>
//   labels_cmd_ms <n>
//   labels_pdf_ms <n>
//   labels_zint_pdf_ms <n>
//   labels_pages <n>
//   ratio_labels <n>          labels_pdf_ms / labels_zint_pdf_ms
// Goals: danfce_ms <= 50, danfe990_ms <= 1500, ratio_labels <= 2.
//
//   bench_print [runs = 21]
//
// runs: the DANFCe's and the ESC/POS bytes' timed runs; the DANFE takes a quarter of them (at
// least one), the labels five (fewer when runs is under five).
#include "BenchTiming.h"
#include "LabelFixture.h"
#include "platform/devices/ReceiptPrinter.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/report/Barcodes.h"
#include "platform/report/Canvas.h"
#include "platform/report/Danfce.h"
#include "platform/report/Danfe.h"
#include "platform/report/LabelSheet.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zorv;
using namespace zorv::fiscal;

using zorv::bench::medianMs;

namespace {

// An authorised-looking document: printing reads the XML only, so no signature is needed.
QByteArray document(bool nfce, int items)
{
    NFe n;
    InfNFe& inf = n.infNFe;
    const QString key = nfce ? QStringLiteral("35261211222333000181650010000012341482135759")
                             : QStringLiteral("35261211222333000181550010000012341482135752");
    inf.Id = QStringLiteral("NFe") + key;
    Ide& ide = inf.ide;
    ide.cUF = QStringLiteral("35");
    ide.natOp = QStringLiteral("VENDA");
    ide.mod = nfce ? QStringLiteral("65") : QStringLiteral("55");
    ide.serie = QStringLiteral("1");
    ide.nNF = QStringLiteral("1234");
    ide.dhEmi = ide.dhSaiEnt = QStringLiteral("2026-12-05T10:15:00-03:00");
    ide.tpNF = QStringLiteral("1");
    ide.tpEmis = QStringLiteral("1");
    ide.tpAmb = QStringLiteral("1");
    Emit& e = inf.emitente;
    e.CNPJ = QStringLiteral("11222333000181");
    e.xNome = QStringLiteral("SUPERMERCADO SÃO JOÃO LTDA");
    e.IE = QStringLiteral("123456789012");
    e.enderEmit.xLgr = QStringLiteral("AVENIDA BRASIL");
    e.enderEmit.nro = QStringLiteral("1500");
    e.enderEmit.xBairro = QStringLiteral("CENTRO");
    e.enderEmit.xMun = QStringLiteral("SÃO PAULO");
    e.enderEmit.UF = QStringLiteral("SP");
    e.enderEmit.CEP = QStringLiteral("01001000");
    Dest& d = inf.dest.emplace();
    if (nfce) {
        d.CPF = QStringLiteral("12345678909");
    } else {
        d.CNPJ = QStringLiteral("99888777000166");
        d.xNome = QStringLiteral("CLIENTE DE TESTE LTDA");
        d.enderDest = e.enderEmit;
    }
    const Money price = Money::parse(QStringLiteral("12.34"), true);
    Money sum;
    for (int i = 1; i <= items; ++i) {
        Det& det = inf.det.emplace_back();
        det.nItem = QString::number(i);
        det.prod.cProd = QString::number(1000 + i);
        det.prod.xProd = QStringLiteral("PRODUTO DE TESTE Nº %1 AÇÚCAR").arg(i);
        det.prod.NCM = QStringLiteral("09012100");
        det.prod.CFOP = QStringLiteral("5102");
        det.prod.uCom = QStringLiteral("UN");
        det.prod.qCom = Money(1);
        det.prod.vUnCom = price;
        det.prod.vProd = price;
        Icms& icms = det.imposto.ICMS.emplace();
        icms.orig = QStringLiteral("0");
        icms.CST = QStringLiteral("00");
        icms.vBC = price;
        icms.pICMS = Money(18);
        icms.vICMS = Decimal(price.percent(Money(18)), 2);
        sum += price;
    }
    inf.total.ICMSTot.vProd = sum;
    inf.total.ICMSTot.vNF = sum;
    inf.transp.modFrete = QStringLiteral("9");
    DetPag& pag = inf.pag.detPag.emplace_back();
    pag.tPag = QStringLiteral("01");
    pag.vPag = sum;
    if (nfce) {
        InfNFeSupl& s = n.infNFeSupl.emplace();
        s.qrCode = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/qrcode?p=%1|2|1|1|0E5C2D3F2B1A0C9D8E7F6A5B4C3D2E1F0A9B8C7D")
                       .arg(key);
        s.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
        return NFeXml::write(n);
    }
    return "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + NFeXml::write(n)
           + "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>" + key.toLatin1()
           + "</chNFe><dhRecbto>2026-12-05T10:15:03-03:00</dhRecbto><nProt>135260000012345</nProt><cStat>100</cStat>"
             "</infProt></protNFe></nfeProc>";
}

// The barcodes of the labels, and nothing else, drawn through zint where the labels have them,
// on pages of the labels' size.
class ZintOnly : public report::PagedDocument {
public:
    ZintOnly(const devices::LabelPrinterSettings& s, const devices::LabelFormat& f, const std::vector<devices::LabelContent>& l)
        : m_s(s), m_f(f), m_l(l)
    {}
    QPageSize pageSize() const override
    {
        return QPageSize(QSizeF(m_f.columns * m_f.widthMm, m_f.heightMm), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    }
    int pageCount() const override { return int((m_l.size() + size_t(m_f.columns) - 1) / size_t(m_f.columns)); }
    void paintPage(report::Canvas& c, int index) const override
    {
        for (int k = 0; k < m_f.columns; ++k) {
            const size_t i = size_t(index * m_f.columns + k);
            if (i >= m_l.size()) break;
            for (const devices::LabelElement& e : m_l[i]) {
                if (e.kind != devices::LabelElement::Kind::Barcode) continue;
                const bool ean = e.barcode == devices::LabelBarcodeType::Ean13;
                const auto bars = report::BarcodeBars::encode(
                    ean ? report::BarcodeBars::Type::Ean13 : report::BarcodeBars::Type::Code128, e.data);
                const double module = e.narrowDots / m_s.dotsPerMm();
                c.barcode(QRectF(m_s.leftMarginMm + k * m_f.widthMm + e.xMm, e.yMm, bars.widthModules * module, e.heightMm),
                          bars);
            }
        }
    }

private:
    devices::LabelPrinterSettings m_s;
    devices::LabelFormat m_f;
    const std::vector<devices::LabelContent>& m_l;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 21;
    const int labelRuns = std::min(5, runs);
    const QByteArray nfce = document(true, 10);
    const QByteArray nfe = document(false, 990);
    const auto printer = devices::ReceiptPrinterSettings::forModel(devices::ReceiptPrinterModel::EscPosEpson, QString());

    // One run first: fonts and tables load once in a running program.
    report::toPdf(report::Danfce(nfce));
    const double danfce = medianMs(runs, [&] { report::toPdf(report::Danfce(nfce)); });
    const double escpos = medianMs(runs, [&] { report::Danfce(nfce).toEscPos(printer); });
    int pages = 0;
    const double danfe = medianMs(std::max(1, runs / 4), [&] {
        const report::Danfe d(nfe);
        pages = d.pageCount();
        report::toPdf(d);
    });
    std::printf("danfce_ms %.2f\nescpos_ms %.2f\ndanfe990_ms %.1f\ndanfe990_pages %d\n", danfce, escpos, danfe, pages);

    std::vector<devices::LabelContent> labels = test::etiquetasProdutos(334);
    labels.resize(1000);
    const devices::LabelPrinterSettings impressora = test::impressoraEtiqueta(devices::LabelLanguage::ZplII);
    const devices::LabelFormat formato = test::formatoEtiqueta();
    QByteArray zpl;
    const double cmd = medianMs(labelRuns, [&] { zpl = devices::labelCommands(impressora, formato, labels); });
    report::toPdf(report::LabelSheet(impressora, formato, labels));
    int labelPages = 0;
    const double labelPdf = medianMs(labelRuns, [&] {
        const report::LabelSheet folha(impressora, formato, labels);
        labelPages = folha.pageCount();
        report::toPdf(folha);
    });
    const double zintPdf = medianMs(labelRuns, [&] { report::toPdf(ZintOnly(impressora, formato, labels)); });
    std::printf("labels_cmd_ms %.2f\nlabels_pdf_ms %.1f\nlabels_zint_pdf_ms %.1f\nlabels_pages %d\nratio_labels %.2f\n", cmd,
                labelPdf, zintPdf, labelPages, labelPdf / zintPdf);
    return 0;
}
