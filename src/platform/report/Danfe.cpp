/*
 * Draws the DANFE, the printed A4 form of an NF-e (model 55), from the XML it is given. The
 * constructor parses the XML, keeps the document and its protocol, and builds a Layout holding
 * formatted texts, wrapped item rows with their heights, and the range of items for each sheet.
 * Painting then only reads that Layout and the parsed document: paintPage calls the block painters
 * from top to bottom, passing the y that one returns to the next. The page split is worked out
 * before anything is drawn, from the same height constants the painters use, so a change to a
 * block's height must be made in both places or items will run into the blocks around them.
 */
#include "platform/report/Danfe.h"

#include "platform/core/Exceptions.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/report/Barcodes.h"
#include "platform/report/Canvas.h"
#include "platform/report/PrintFormat.h"

#include <QFileInfo>

#include <algorithm>

namespace zorv::report {

using fiscal::Decimal;

namespace {

// Page geometry, in millimetres.
constexpr double Left = 5, Right = 205, Width = Right - Left, Top = 5, Bottom = 292;
// paintHeader and paintFirstPageBlocks advance by these heights and buildLayout adds them up again
// to find the room for items, so a row of fields added in a painter also needs its FieldH in
// buildLayout.
constexpr double FieldH = 7.2; // a labelled field
constexpr double TitleH = 3.6; // a block title
constexpr double StubH = 18; // the receipt stub and its cut line
constexpr double HeaderH = 36; // issuer, DANFE box, key
constexpr double AdditionalH = 32;
constexpr double ItemHeadH = 6;
constexpr double DupH = 8.4; // an invoice (duplicata) box: number, due date, value
constexpr double ItemPad = 0.5;

QFont labelFont()
{
    return fonts::serif(6);
}
QFont titleFont()
{
    return fonts::serif(7, true);
}
// buildLayout wraps and measures the rows with this font and paintItems draws them with it. Both
// must keep using the same one, or the stored heights no longer match the printed lines.
QFont itemFont()
{
    return fonts::serif(6);
}
QFont itemHeadFont()
{
    return fonts::serif(5.5, true);
}

// A value font of at least 7 points that lets the text fit the width.
QFont fitting(const QString& text, double width, double points = 10, bool bold = false)
{
    // Shrinks in half-point steps and stops at 7 points even if the text is still too wide: from
    // 10 points that is at most six steps. The caller deals with what remains, as fieldRow does by
    // eliding and paintHeader by wrapping the issuer's name.
    QFont f = fonts::serif(points, bold);
    while (points > 7 && Canvas::textWidth(text, f) > width) {
        points -= 0.5;
        f = fonts::serif(points, bold);
    }
    return f;
}

// Callers build these as brace lists in this member order and leave out align when the value goes
// to the left. The width is in millimetres and is ignored for the last field of a row, which is
// why the calls pass 0 there.
struct Field {
    QString label, value;
    double width;
    Qt::Alignment align = Qt::AlignLeft;
};

// A row of labelled fields; the last one takes what is left of the width.
void fieldRow(Canvas& c, double y, const std::vector<Field>& fields, double height = FieldH)
{
    double x = Left;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        // Giving the rest to the last field makes the row end exactly at Right, with no rounding
        // gap. In a row with widths 118 and 0, starting at 5, the second field begins at 123 and
        // gets 205 - 123 = 82 mm.
        const double w = i + 1 == fields.size() ? Right - x : f.width;
        const QRectF box(x, y, w, height);
        c.frame(box, 0.15);
        c.text(QRectF(x + 0.6, y + 0.3, w - 1.2, 2.4), f.label, labelFont(), Qt::AlignLeft | Qt::AlignTop);
        // The font is reduced first and the text elided only if it is still too wide at the
        // smallest size, so a value is cut only as a last resort.
        const QFont vf = fitting(f.value, w - 1.6);
        const QString v = Canvas::elide(f.value, vf, w - 1.6);
        c.text(QRectF(x + 0.8, y + 2.6, w - 1.6, height - 2.8), v, vf, f.align | Qt::AlignVCenter);
        x += w;
    }
}

void blockTitle(Canvas& c, double y, const QString& title)
{
    c.text(QRectF(Left, y, Width, TitleH), title, titleFont(), Qt::AlignLeft | Qt::AlignVCenter);
}

// A value absent from the XML prints as zero, so the amount boxes of the form are not left blank.
QString money(const Decimal& d)
{
    return d.isNull() ? QStringLiteral("0,00") : fmt::number(d, 2);
}

// A code that is not in the table is returned unchanged, so an unexpected value is still printed
// as it came and an empty one leaves the field blank.
QString freightText(const QString& modFrete)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("0"), QStringLiteral("0-Remetente (CIF)")},
        {QStringLiteral("1"), QStringLiteral("1-Destinatário (FOB)")},
        {QStringLiteral("2"), QStringLiteral("2-Terceiros")},
        {QStringLiteral("3"), QStringLiteral("3-Próprio Remetente")},
        {QStringLiteral("4"), QStringLiteral("4-Próprio Destinatário")},
        {QStringLiteral("9"), QStringLiteral("9-Sem Transporte")},
    };
    return texts.value(modFrete, modFrete);
}

// One line of the items table, as printed.
struct ItemRow {
    // Kept already wrapped, because the number of lines sets the row height and paintItems draws
    // these same lines.
    QStringList description; // the description, then infAdProd, wrapped
    QString code, ncm, cst, cfop, unit, quantity, unitPrice, discount, total, bcIcms, vIcms, vIpi, pIcms, pIpi;
    double height = 0;
};

// The widths in kColumns add up to 200 mm, the Width of the form, so widening one column means
// narrowing another. The position of a column matters too: buildLayout takes index 0 for the code
// and index 1 for the description, and the cells array in paintItems follows the same order.
struct Column {
    const char* title;
    double width;
    Qt::Alignment align;
};
// The columns the manual makes mandatory, in its order, with the discount beside the value.
const Column kColumns[] = {
    {"CÓDIGO", 15, Qt::AlignLeft},        {"DESCRIÇÃO DO PRODUTO / SERVIÇO", 48, Qt::AlignLeft},
    {"NCM/SH", 12, Qt::AlignHCenter},     {"O/CST", 8, Qt::AlignHCenter},
    {"CFOP", 8, Qt::AlignHCenter},        {"UN", 8, Qt::AlignHCenter},
    {"QUANT.", 13, Qt::AlignRight},       {"VALOR UNIT.", 14, Qt::AlignRight},
    {"DESC.", 10, Qt::AlignRight},        {"VALOR TOTAL", 14, Qt::AlignRight},
    {"B.CÁLC. ICMS", 13, Qt::AlignRight}, {"VALOR ICMS", 11, Qt::AlignRight},
    {"VALOR IPI", 10, Qt::AlignRight},    {"ALÍQ. ICMS", 8, Qt::AlignRight},
    {"ALÍQ. IPI", 8, Qt::AlignRight},
};

} // namespace

struct Danfe::Layout {
    std::vector<ItemRow> rows;
    // Ranges into rows, one for each sheet, contiguous and in order: {0, 12}, {12, 5} means items
    // 0 to 11 on the first sheet and 12 to 16 on the second.
    std::vector<std::pair<int, int>> pages; // first item, count
    QString number, series, key, protocolText, issuerName;
    QStringList additional;
    bool homologation = false;
    std::optional<BarcodeBars> barcode;
};

// Throws ArgumentError when the model is not 55, so an NFC-e (65) is refused here. buildLayout
// comes last because it reads the document, the protocol and the settings stored before it.
Danfe::Danfe(const QByteArray& xml, DanfeSettings settings) : m_settings(std::move(settings))
{
    const fiscal::NFeProc proc = fiscal::NFeXml::readNFeProc(xml);
    m_nfe = proc.nfe;
    m_prot = proc.protNFe.infProt;
    if (m_nfe.infNFe.ide.mod != QLatin1String("55"))
        throw ArgumentError(QStringLiteral("O documento não é uma NF-e (modelo %1).").arg(m_nfe.infNFe.ide.mod));
    // The logo is optional: with no file at the path, or one that cannot be loaded as an image,
    // m_logo stays null and paintHeader gives its space to the issuer's text.
    if (!m_settings.logoPath.isEmpty() && QFileInfo(m_settings.logoPath).isFile()) m_logo.load(m_settings.logoPath);
    buildLayout();
}

// Defined here because destroying the Layout needs its complete type, which exists only from the
// definition above.
Danfe::~Danfe() = default;

QString Danfe::title() const
{
    return QStringLiteral("NF-e %1").arg(m_nfe.infNFe.ide.nNF);
}

QPageSize Danfe::pageSize() const
{
    return QPageSize(QPageSize::A4);
}

// At least 1, since buildLayout adds a sheet even for a document without items.
int Danfe::pageCount() const
{
    return int(m_layout->pages.size());
}

// Pages count from 0. An index outside the range, negative ones included, makes at() throw
// std::out_of_range, and itemsOn behaves the same way.
int Danfe::firstItemOn(int page) const
{
    return m_layout->pages.at(size_t(page)).first;
}

int Danfe::itemsOn(int page) const
{
    return m_layout->pages.at(size_t(page)).second;
}

// Prepares everything that does not depend on a canvas. The text measuring functions are static,
// so the sheets can be counted before printing starts, which the "FOLHA 1/3" text in the header
// needs.
void Danfe::buildLayout()
{
    m_layout = std::make_unique<Layout>();
    Layout& L = *m_layout;
    const fiscal::InfNFe& inf = m_nfe.infNFe;
    L.homologation = inf.ide.tpAmb == QLatin1String("2");
    L.issuerName = inf.emitente.xNome;
    const QString n = fmt::padded(inf.ide.nNF, 9);
    // The nine digits are split three by three: 000000123 becomes 000.000.123.
    L.number = QStringLiteral("%1.%2.%3").arg(n.mid(0, 3), n.mid(3, 3), n.mid(6, 3));
    L.series = fmt::padded(inf.ide.serie, 3);
    L.key = m_nfe.accessKey();
    // Only a key of 44 characters is encoded. With any other length the barcode stays empty and
    // paintHeader draws its frame without bars.
    if (L.key.size() == 44) L.barcode = BarcodeBars::encode(BarcodeBars::Type::Code128, L.key);
    // The protocol in the XML wins over the one in the settings. Number and date fall back
    // separately, so a protocol from the XML without a date may be shown with the date of the
    // settings; without a number nothing is printed, even when there is a date.
    const QString nProt = !m_prot.nProt.isEmpty() ? m_prot.nProt : m_settings.protocol.trimmed();
    const QString when = !m_prot.dhRecbto.isEmpty() ? m_prot.dhRecbto : m_settings.authorisationDateTime;
    L.protocolText =
        nProt.isEmpty() ? QString() : nProt + (when.isEmpty() ? QString() : QStringLiteral(" - ") + fmt::localDateTime(when));

    // Additional information: the homologation notice, contingency, then the fiscal and the
    // taxpayer's texts and the taxpayer's observations.
    if (L.homologation) L.additional << QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    // An emission type other than 1 counts as contingency, while an empty one counts as normal.
    // These notices go in ahead of the free texts because paintAdditional cuts from the end when
    // the box is full.
    if (inf.ide.tpEmis != QLatin1String("1") && !inf.ide.tpEmis.isEmpty())
        L.additional << QStringLiteral("DANFE em Contingência - impresso em decorrência de problemas técnicos")
                     << QStringLiteral("Entrada em contingência: %1 - %2").arg(fmt::localDateTime(inf.ide.dhCont), inf.ide.xJust);
    if (inf.infAdic) {
        if (!inf.infAdic->infAdFisco.isEmpty()) L.additional << inf.infAdic->infAdFisco;
        if (!inf.infAdic->infCpl.isEmpty()) L.additional << inf.infAdic->infCpl;
        for (const fiscal::ObsField& o : inf.infAdic->obsCont) L.additional << o.xCampo + QStringLiteral(": ") + o.xTexto;
    }
    if (!inf.total.ICMSTot.vTotTrib.isNull() && inf.total.ICMSTot.vTotTrib.toMoney() > Money())
        L.additional << QStringLiteral("Valor aproximado dos tributos: R$ %1").arg(money(inf.total.ICMSTot.vTotTrib));

    const QFont f = itemFont();
    const double lineH = Canvas::lineHeight(f);
    for (const fiscal::Det& d : inf.det) {
        const fiscal::Prod& p = d.prod;
        ItemRow r;
        // The 1 mm taken off is the half millimetre paintItems leaves on each side of a cell. If
        // the two differ, lines measured here would not fit the printed cell.
        r.description = Canvas::wrap(p.xProd, f, kColumns[1].width - 1);
        if (!d.infAdProd.isEmpty()) r.description << Canvas::wrap(d.infAdProd, f, kColumns[1].width - 1);
        r.code = p.cProd;
        r.ncm = p.NCM;
        r.cfop = p.CFOP;
        r.unit = p.uCom;
        r.quantity = fmt::number(p.qCom, m_settings.quantityDecimals);
        r.unitPrice = fmt::number(p.vUnCom, m_settings.priceDecimals);
        r.discount = p.vDesc.isNull() ? QStringLiteral("0,00") : fmt::number(p.vDesc, 2);
        r.total = money(p.vProd);
        if (const auto& icms = d.imposto.ICMS) {
            // Origin and tax code are joined as one text, with CSOSN preferred when present:
            // origin 0 with CST 00 gives 000, origin 0 with CSOSN 102 gives 0102. Without an ICMS
            // group the cell stays blank while the amounts show zero.
            r.cst = icms->orig + (icms->CSOSN.isEmpty() ? icms->CST : icms->CSOSN);
            r.bcIcms = money(icms->vBC);
            r.vIcms = money(icms->vICMS);
            r.pIcms = money(icms->pICMS);
        } else {
            r.bcIcms = r.vIcms = r.pIcms = QStringLiteral("0,00");
        }
        if (const auto& ipi = d.imposto.IPI) {
            r.vIpi = money(ipi->tax.vIPI);
            r.pIpi = money(ipi->tax.pIPI);
        } else {
            r.vIpi = r.pIpi = QStringLiteral("0,00");
        }
        // The code may need two lines too.
        const int codeLines = int(Canvas::wrap(r.code, f, kColumns[0].width - 1).size());
        // The taller of the two wrapped cells decides, plus the padding above and below: a
        // description of three lines beside a code of two gives three line heights and 1 mm. The
        // other cells take a single line and do not count.
        r.height = std::max<int>(int(r.description.size()), codeLines) * lineH + 2 * ItemPad;
        L.rows.push_back(std::move(r));
    }

    // Sheets: the first holds the full form; the others the header, the key rows and items.
    double firstTop = Top + HeaderH + 2 * FieldH + TitleH + 3 * FieldH + TitleH + 2 * FieldH + TitleH + 3 * FieldH + TitleH;
    // A stub at the top pushes the items down, one at the foot raises their lower limit further
    // on. Either way the first sheet loses the same 18 mm.
    if (!m_settings.stubAtFoot) firstTop += StubH;
    if (inf.cobr && !inf.cobr->dup.empty())
        firstTop += TitleH + DupH * std::ceil(inf.cobr->dup.size() / 7.0);
    else if (inf.cobr && inf.cobr->fat)
        firstTop += TitleH + FieldH;
    // Must equal the bottom that paintPage computes for the first sheet. The additional
    // information box and its title take 35.6 mm, which puts the limit at 256.4, or at 238.4 with
    // the stub at the foot.
    double firstBottom = Bottom - AdditionalH - TitleH;
    if (m_settings.stubAtFoot) firstBottom -= StubH;
    const double otherTop = Top + HeaderH + 2 * FieldH + TitleH;
    // Room for rows under the column headings, in millimetres. With the stub at the top and no
    // invoices the first sheet has 256.4 - 145.4 - 6 = 105; the others have 292 - 59 - 6 = 227.
    const double space[2] = {firstBottom - firstTop - ItemHeadH, Bottom - otherTop - ItemHeadH};
    int i = 0;
    const int total = int(L.rows.size());
    // The body runs once even with no items, which gives a single sheet with the range {0, 0}, so
    // the rest of the form is still printed.
    do {
        const double room = space[L.pages.empty() ? 0 : 1];
        double used = 0;
        const int first = i;
        while (i < total && used + L.rows[size_t(i)].height <= room) used += L.rows[size_t(i++)].height;
        // Without this step a row that exceeds the room would leave i unchanged and the loop would
        // add empty sheets without end.
        if (i == first && i < total) ++i; // a row taller than a sheet still goes somewhere
        L.pages.emplace_back(first, i - first);
    } while (i < total);
}

// Takes StubH in both positions and returns the y below it. At the top, from y = 5, the boxes end
// at 20, the cut line is at 21.5 and the form starts at 23. At the foot, from 274, the cut line is
// at 275, the boxes run from 276.5 to 291.5 and the result is 292.
double Danfe::paintStub(Canvas& c, double y, bool atFoot) const
{
    const Layout& L = *m_layout;
    // The cut line between the stub and the form: below a stub at the top, above one at the foot.
    const double cut = atFoot ? y + 1 : y + 16.5;
    for (double x = Left; x < Right; x += 3) c.line(x, cut, std::min(x + 1.5, Right), cut, 0.15);
    if (atFoot) y += 2.5;
    const double w = Width - 40;
    c.frame(QRectF(Left, y, w, 7), 0.15);
    c.lines(QRectF(Left + 0.8, y + 0.5, w - 1.6, 6),
            Canvas::wrap(
                QStringLiteral("RECEBEMOS DE %1, OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO LADO")
                    .arg(L.issuerName),
                labelFont(), w - 1.6, 2),
            labelFont());
    const QRectF date(Left, y + 7, 45, 8), sign(Left + 45, y + 7, w - 45, 8);
    c.frame(date, 0.15);
    c.frame(sign, 0.15);
    c.text(QRectF(date.left() + 0.6, date.top() + 0.3, date.width(), 2.4), QStringLiteral("DATA DE RECEBIMENTO"), labelFont(),
           Qt::AlignLeft | Qt::AlignTop);
    c.text(QRectF(sign.left() + 0.6, sign.top() + 0.3, sign.width(), 2.4),
           QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), labelFont(), Qt::AlignLeft | Qt::AlignTop);
    const QRectF nf(Left + w, y, 40, 15);
    c.frame(nf, 0.15);
    c.text(QRectF(nf.left(), nf.top() + 0.5, nf.width(), 5), QStringLiteral("NF-e"), fonts::serif(12, true), Qt::AlignCenter);
    c.text(QRectF(nf.left(), nf.top() + 5.5, nf.width(), 4.5), QStringLiteral("Nº ") + L.number, fonts::serif(10, true),
           Qt::AlignCenter);
    c.text(QRectF(nf.left(), nf.top() + 10, nf.width(), 4.5), QStringLiteral("SÉRIE ") + L.series, fonts::serif(10, true),
           Qt::AlignCenter);
    return atFoot ? y + 15.5 : y + StubH;
}

// Painted on every sheet, with page counted from 0. It takes HeaderH plus two field rows whatever
// the texts contain, and buildLayout relies on that height for the first sheet and for the others.
double Danfe::paintHeader(Canvas& c, double y, int page) const
{
    const Layout& L = *m_layout;
    const fiscal::InfNFe& inf = m_nfe.infNFe;
    const fiscal::Emit& em = inf.emitente;
    // Issuer.
    const QRectF issuer(Left, y, 80, HeaderH);
    c.frame(issuer, 0.15);
    c.text(QRectF(issuer.left() + 1, y + 0.5, 78, 2.5), QStringLiteral("IDENTIFICAÇÃO DO EMITENTE"), labelFont(),
           Qt::AlignLeft | Qt::AlignTop);
    double textLeft = issuer.left() + 1, textWidth = 78;
    if (!m_logo.isNull()) {
        c.image(QRectF(issuer.left() + 1, y + 4, 22, 22), m_logo);
        // The logo is 22 mm wide with a 1 mm gap after it, so the text keeps 55 of its 78 mm.
        textLeft += 23;
        textWidth -= 23;
    }
    // The name is first shrunk from 12 points to fit on one line. Only if 7 points is still too
    // wide does the wrap below need its second line, and the address then starts lower, by the
    // number of lines in the name.
    const QFont nameFont = fitting(em.xNome, textWidth, 12, true);
    const QStringList name = Canvas::wrap(em.xNome, nameFont, textWidth, 2);
    c.lines(QRectF(textLeft, y + 4, textWidth, 12), name, nameFont, Qt::AlignHCenter);
    const fiscal::Endereco& e = em.enderEmit;
    QStringList address;
    address << e.xLgr + (e.nro.isEmpty() ? QString() : QStringLiteral(", ") + e.nro)
                   + (e.xCpl.isEmpty() ? QString() : QStringLiteral(" - ") + e.xCpl);
    address << e.xBairro + QStringLiteral(" - CEP ") + fmt::cep(e.CEP);
    address << e.xMun + QStringLiteral(" - ") + e.UF + (e.fone.isEmpty() ? QString() : QStringLiteral(" - Fone: ") + e.fone);
    const QFont af = fonts::serif(8);
    QStringList lines;
    for (const QString& a : address) lines << Canvas::wrap(a, af, textWidth);
    c.lines(QRectF(textLeft, y + 5 + name.size() * Canvas::lineHeight(nameFont), textWidth, 20), lines, af, Qt::AlignHCenter);

    // DANFE box.
    const QRectF danfe(Left + 80, y, 38, HeaderH);
    c.frame(danfe, 0.15);
    c.text(QRectF(danfe.left(), y + 0.5, danfe.width(), 5.5), QStringLiteral("DANFE"), fonts::serif(13, true), Qt::AlignCenter);
    c.lines(QRectF(danfe.left() + 1, y + 6, danfe.width() - 2, 10),
            Canvas::wrap(QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA"), fonts::serif(8), danfe.width() - 2, 3),
            fonts::serif(8), Qt::AlignHCenter);
    c.text(QRectF(danfe.left() + 3, y + 16.3, 22, 3.2), QStringLiteral("0 - ENTRADA"), fonts::serif(8),
           Qt::AlignLeft | Qt::AlignVCenter);
    c.text(QRectF(danfe.left() + 3, y + 19.5, 22, 3.2), QStringLiteral("1 - SAÍDA"), fonts::serif(8),
           Qt::AlignLeft | Qt::AlignVCenter);
    const QRectF tp(danfe.left() + 27, y + 16.6, 5.6, 5.6);
    c.frame(tp, 0.15);
    c.text(tp, inf.ide.tpNF, fonts::serif(11, true), Qt::AlignCenter);
    c.text(QRectF(danfe.left(), y + 23, danfe.width(), 4.2), QStringLiteral("Nº ") + L.number, fonts::serif(10, true),
           Qt::AlignCenter);
    c.text(QRectF(danfe.left(), y + 27.1, danfe.width(), 4.2), QStringLiteral("SÉRIE ") + L.series, fonts::serif(10, true),
           Qt::AlignCenter);
    c.text(QRectF(danfe.left(), y + 31.2, danfe.width(), 4.2), QStringLiteral("FOLHA %1/%2").arg(page + 1).arg(pageCount()),
           fonts::serif(10, true), Qt::AlignCenter);

    // Barcode, key and consultation text.
    const double kx = Left + 118, kw = Right - kx;
    c.frame(QRectF(kx, y, kw, 14), 0.15);
    if (L.barcode) c.barcode(QRectF(kx + 3, y + 1.5, kw - 6, 11), *L.barcode);
    c.frame(QRectF(kx, y + 14, kw, 8), 0.15);
    c.text(QRectF(kx + 0.6, y + 14.3, kw, 2.4), QStringLiteral("CHAVE DE ACESSO"), labelFont(), Qt::AlignLeft | Qt::AlignTop);
    // The fit is measured on the grouped key, since the separators between the groups make it
    // wider than the bare 44 characters.
    c.text(QRectF(kx, y + 16.8, kw, 5), fmt::accessKeyGroups(L.key), fitting(fmt::accessKeyGroups(L.key), kw - 2, 10, true),
           Qt::AlignCenter);
    c.frame(QRectF(kx, y + 22, kw, HeaderH - 22), 0.15);
    c.lines(
        QRectF(kx + 1, y + 23, kw - 2, HeaderH - 23),
        Canvas::wrap(
            QStringLiteral(
                "Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal ou no site da Sefaz Autorizadora"),
            fonts::serif(9), kw - 2),
        fonts::serif(9), Qt::AlignHCenter);
    y += HeaderH;

    // The 118 mm of the first field are the issuer box (80) plus the DANFE box (38), so the
    // protocol lines up under the barcode and key column.
    fieldRow(c, y,
             {{QStringLiteral("NATUREZA DA OPERAÇÃO"), inf.ide.natOp, 118},
              {QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), L.protocolText, 0, Qt::AlignHCenter}});
    y += FieldH;
    fieldRow(c, y,
             {{QStringLiteral("INSCRIÇÃO ESTADUAL"), em.IE, 66},
              {QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIBUT."), em.IEST, 67},
              {em.CNPJ.isEmpty() ? QStringLiteral("CPF") : QStringLiteral("CNPJ"),
               fmt::cnpjCpf(em.CNPJ.isEmpty() ? em.CPF : em.CNPJ), 0}});
    return y + FieldH;
}

// Returns the y where the items title goes. Without invoices the three blocks take 68.4 mm; the
// order of the blocks is free, but their titles and rows must match the sum for firstTop in
// buildLayout.
double Danfe::paintFirstPageBlocks(Canvas& c, double y) const
{
    const fiscal::InfNFe& inf = m_nfe.infNFe;
    // Recipient.
    blockTitle(c, y, QStringLiteral("DESTINATÁRIO/REMETENTE"));
    y += TitleH;
    // An absent recipient or address becomes an empty one, so the boxes are drawn blank and the
    // height stays the same.
    fiscal::Dest d = inf.dest.value_or(fiscal::Dest{});
    const fiscal::Endereco e = d.enderDest.value_or(fiscal::Endereco{});
    // The first identification present is used: CNPJ, then CPF, then the foreign one, which is
    // printed without formatting.
    const QString doc = !d.CNPJ.isEmpty() ? fmt::cnpjCpf(d.CNPJ) : !d.CPF.isEmpty() ? fmt::cnpjCpf(d.CPF) : d.idEstrangeiro;
    fieldRow(c, y,
             {{QStringLiteral("NOME/RAZÃO SOCIAL"), d.xNome, 125},
              {QStringLiteral("CNPJ/CPF"), doc, 45, Qt::AlignHCenter},
              {QStringLiteral("DATA DA EMISSÃO"), fmt::date(inf.ide.dhEmi), 0, Qt::AlignHCenter}});
    y += FieldH;
    fieldRow(c, y,
             {{QStringLiteral("ENDEREÇO"),
               e.xLgr + (e.nro.isEmpty() ? QString() : QStringLiteral(", ") + e.nro)
                   + (e.xCpl.isEmpty() ? QString() : QStringLiteral(" - ") + e.xCpl),
               100},
              {QStringLiteral("BAIRRO/DISTRITO"), e.xBairro, 45},
              {QStringLiteral("CEP"), fmt::cep(e.CEP), 25, Qt::AlignHCenter},
              {QStringLiteral("DATA DA SAÍDA/ENTRADA"), fmt::date(inf.ide.dhSaiEnt), 0, Qt::AlignHCenter}});
    y += FieldH;
    fieldRow(c, y,
             {{QStringLiteral("MUNICÍPIO"), e.xMun, 70},
              {QStringLiteral("FONE/FAX"), e.fone, 40},
              {QStringLiteral("UF"), e.UF, 12, Qt::AlignHCenter},
              {QStringLiteral("INSCRIÇÃO ESTADUAL"), d.IE, 48},
              {QStringLiteral("HORA DA SAÍDA/ENTRADA"), fmt::localTime(inf.ide.dhSaiEnt), 0, Qt::AlignHCenter}});
    y += FieldH;

    // Invoices: the duplicatas, seven to a row; without them the invoice summary.
    if (inf.cobr && (!inf.cobr->dup.empty() || inf.cobr->fat)) {
        blockTitle(c, y, QStringLiteral("FATURA/DUPLICATAS"));
        y += TitleH;
        if (!inf.cobr->dup.empty()) {
            const double w = Width / 7;
            for (size_t i = 0; i < inf.cobr->dup.size(); ++i) {
                const fiscal::Dup& dup = inf.cobr->dup[i];
                // The remainder picks the column and the integer division the row: the tenth
                // invoice (i = 9) falls in column 2 of row 1, so its box starts two widths from
                // Left and 8.4 mm below the first row.
                const QRectF box(Left + (i % 7) * w, y + double(i / 7) * DupH, w, DupH);
                c.frame(box, 0.15);
                const QFont f = fonts::serif(6.5);
                c.lines(QRectF(box.left() + 0.8, box.top() + 0.4, w - 1.6, DupH),
                        {QStringLiteral("Num.: ") + dup.nDup, QStringLiteral("Venc.: ") + fmt::date(dup.dVenc),
                         QStringLiteral("Valor: ") + money(dup.vDup)},
                        f);
            }
            // Rounds up to whole rows, as buildLayout does: ten invoices take two rows, 16.8 mm.
            y += DupH * std::ceil(inf.cobr->dup.size() / 7.0);
        } else {
            const fiscal::Fat& fat = *inf.cobr->fat;
            fieldRow(c, y,
                     {{QStringLiteral("NÚMERO"), fat.nFat, 50},
                      {QStringLiteral("VALOR ORIGINAL"), money(fat.vOrig), 50, Qt::AlignRight},
                      {QStringLiteral("VALOR DO DESCONTO"), money(fat.vDesc), 50, Qt::AlignRight},
                      {QStringLiteral("VALOR LÍQUIDO"), money(fat.vLiq), 0, Qt::AlignRight}});
            y += FieldH;
        }
    }

    // Tax totals.
    const fiscal::IcmsTot& t = inf.total.ICMSTot;
    blockTitle(c, y, QStringLiteral("CÁLCULO DO IMPOSTO"));
    y += TitleH;
    const double w = Width / 6;
    fieldRow(c, y,
             {{QStringLiteral("BASE DE CÁLC. DO ICMS"), money(t.vBC), w, Qt::AlignRight},
              {QStringLiteral("VALOR DO ICMS"), money(t.vICMS), w, Qt::AlignRight},
              {QStringLiteral("BASE DE CÁLC. ICMS S.T."), money(t.vBCST), w, Qt::AlignRight},
              {QStringLiteral("VALOR DO ICMS SUBST."), money(t.vST), w, Qt::AlignRight},
              {QStringLiteral("V. APROX. DOS TRIBUTOS"), money(t.vTotTrib), w, Qt::AlignRight},
              {QStringLiteral("VALOR TOTAL DOS PRODUTOS"), money(t.vProd), 0, Qt::AlignRight}});
    y += FieldH;
    fieldRow(c, y,
             {{QStringLiteral("VALOR DO FRETE"), money(t.vFrete), w, Qt::AlignRight},
              {QStringLiteral("VALOR DO SEGURO"), money(t.vSeg), w, Qt::AlignRight},
              {QStringLiteral("DESCONTO"), money(t.vDesc), w, Qt::AlignRight},
              {QStringLiteral("OUTRAS DESPESAS"), money(t.vOutro), w, Qt::AlignRight},
              {QStringLiteral("VALOR TOTAL DO IPI"), money(t.vIPI), w, Qt::AlignRight},
              {QStringLiteral("VALOR TOTAL DA NOTA"), money(t.vNF), 0, Qt::AlignRight}});
    y += FieldH;

    // Carrier and volumes.
    const fiscal::Transp& tr = inf.transp;
    const fiscal::Transporta carrier = tr.transporta.value_or(fiscal::Transporta{});
    const fiscal::Veiculo vehicle = tr.veicTransp.value_or(fiscal::Veiculo{});
    blockTitle(c, y, QStringLiteral("TRANSPORTADOR/VOLUMES TRANSPORTADOS"));
    y += TitleH;
    fieldRow(
        c, y,
        {{QStringLiteral("NOME/RAZÃO SOCIAL"), carrier.xNome, 62},
         {QStringLiteral("FRETE POR CONTA"), freightText(tr.modFrete), 36},
         {QStringLiteral("CÓDIGO ANTT"), vehicle.RNTC, 24},
         {QStringLiteral("PLACA DO VEÍCULO"), vehicle.placa, 24},
         {QStringLiteral("UF"), vehicle.UF, 10, Qt::AlignHCenter},
         {QStringLiteral("CNPJ/CPF"), fmt::cnpjCpf(!carrier.CNPJ.isEmpty() ? carrier.CNPJ : carrier.CPF), 0, Qt::AlignHCenter}});
    y += FieldH;
    fieldRow(c, y,
             {{QStringLiteral("ENDEREÇO"), carrier.xEnder, 86},
              {QStringLiteral("MUNICÍPIO"), carrier.xMun, 60},
              {QStringLiteral("UF"), carrier.UF, 10, Qt::AlignHCenter},
              {QStringLiteral("INSCRIÇÃO ESTADUAL"), carrier.IE, 0}});
    y += FieldH;
    QString qVol, esp, marca, nVol;
    Money pesoB, pesoL;
    qint64 volumes = 0;
    // Several volume groups share one row of the form. Quantities and weights are added up, while
    // kind, brand and numbering come from the first group that has them. Groups of 2 and 3 print
    // 5; a quantity that is not a whole number converts to 0 and adds nothing.
    for (const fiscal::Vol& v : tr.vol) {
        volumes += v.qVol.toLongLong();
        if (esp.isEmpty()) esp = v.esp;
        if (marca.isEmpty()) marca = v.marca;
        if (nVol.isEmpty()) nVol = v.nVol;
        if (!v.pesoB.isNull()) pesoB += v.pesoB.toMoney();
        if (!v.pesoL.isNull()) pesoL += v.pesoL.toMoney();
    }
    // Without volume groups the quantity and the weights stay blank instead of showing zero.
    if (!tr.vol.empty()) qVol = QString::number(volumes);
    fieldRow(c, y,
             {{QStringLiteral("QUANTIDADE"), qVol, 25, Qt::AlignRight},
              {QStringLiteral("ESPÉCIE"), esp, 40},
              {QStringLiteral("MARCA"), marca, 40},
              {QStringLiteral("NUMERAÇÃO"), nVol, 35},
              {QStringLiteral("PESO BRUTO"), tr.vol.empty() ? QString() : pesoB.format(3), 30, Qt::AlignRight},
              {QStringLiteral("PESO LÍQUIDO"), tr.vol.empty() ? QString() : pesoL.format(3), 0, Qt::AlignRight}});
    return y + FieldH;
}

// Draws the rows assigned to this page without checking them against bottom: buildLayout has
// already chosen how many fit. The caller's bottom only sets how far the frame and the column
// rules reach.
void Danfe::paintItems(Canvas& c, double y, double bottom, int page) const
{
    const Layout& L = *m_layout;
    blockTitle(c, y, QStringLiteral("DADOS DOS PRODUTOS/SERVIÇOS"));
    y += TitleH;
    const double top = y;
    // Column headings.
    double x = Left;
    for (const Column& col : kColumns) {
        c.lines(QRectF(x + 0.3, y + 0.3, col.width - 0.6, ItemHeadH),
                Canvas::wrap(QString::fromUtf8(col.title), itemHeadFont(), col.width - 0.6, 2), itemHeadFont(), Qt::AlignHCenter);
        x += col.width;
    }
    c.line(Left, y + ItemHeadH, Right, y + ItemHeadH, 0.15);
    y += ItemHeadH;
    const QFont f = itemFont();
    const auto [first, count] = L.pages.at(size_t(page));
    for (int i = first; i < first + count; ++i) {
        const ItemRow& r = L.rows[size_t(i)];
        // Same order as kColumns, one entry for each column. The second is empty because the
        // description is drawn from its wrapped lines instead.
        const QString cells[] = {r.code,     QString(), r.ncm,    r.cst,   r.cfop, r.unit,  r.quantity, r.unitPrice,
                                 r.discount, r.total,   r.bcIcms, r.vIcms, r.vIpi, r.pIcms, r.pIpi};
        x = Left;
        for (size_t k = 0; k < std::size(kColumns); ++k) {
            const Column& col = kColumns[k];
            const QRectF cell(x + 0.5, y + ItemPad, col.width - 1, r.height - 2 * ItemPad);
            if (k == 1)
                c.lines(cell, r.description, f, Qt::AlignLeft);
            else if (k == 0)
                c.lines(cell, Canvas::wrap(r.code, f, col.width - 1), f, Qt::AlignLeft);
            else
                c.text(QRectF(cell.left(), cell.top(), cell.width(), Canvas::lineHeight(f)), cells[k], f,
                       col.align | Qt::AlignVCenter);
            x += col.width;
        }
        y += r.height;
        // The thin rule goes only between rows, so none is drawn under the last one of the sheet.
        if (i + 1 < first + count) c.line(Left, y, Right, y, 0.05);
    }
    // The table's frame and column rules down to the end of the area.
    c.frame(QRectF(Left, top, Width, bottom - top), 0.15);
    x = Left;
    // Stops one column short, because the right edge of the last column is already the table's
    // frame.
    for (size_t k = 0; k + 1 < std::size(kColumns); ++k) {
        x += kColumns[k].width;
        c.line(x, top, x, bottom, 0.1);
    }
}

// The height is that of the boxes alone; the title comes on top of it, so the block takes TitleH
// more than the value passed.
void Danfe::paintAdditional(Canvas& c, double y, double height) const
{
    const Layout& L = *m_layout;
    blockTitle(c, y, QStringLiteral("DADOS ADICIONAIS"));
    y += TitleH;
    const double w = 140;
    c.frame(QRectF(Left, y, w, height), 0.15);
    c.frame(QRectF(Left + w, y, Width - w, height), 0.15);
    c.text(QRectF(Left + 0.6, y + 0.3, w, 2.4), QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), labelFont(),
           Qt::AlignLeft | Qt::AlignTop);
    c.text(QRectF(Left + w + 0.6, y + 0.3, Width - w, 2.4), QStringLiteral("RESERVADO AO FISCO"), labelFont(),
           Qt::AlignLeft | Qt::AlignTop);
    const QFont f = fonts::serif(6.5);
    // The 3.2 mm leave room for the label above the text. With lines of 2.6 mm, for example, 28.8
    // / 2.6 gives 11 whole lines.
    const int maxLines = int((height - 3.2) / Canvas::lineHeight(f));
    QStringList lines;
    for (const QString& a : L.additional) lines << Canvas::wrap(a, f, w - 1.6);
    // Text beyond the box is dropped, not carried to another sheet. The last line kept gets an
    // ellipsis to show the cut and is elided again, since the addition may make it too wide.
    if (lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
        lines.last() = Canvas::elide(lines.last() + QStringLiteral(" ..."), f, w - 1.6);
    }
    c.lines(QRectF(Left + 0.8, y + 3, w - 1.6, height - 3), lines, f, Qt::AlignLeft);
}

// The watermark goes first so that the form is painted over it and stays readable. The stub,
// invoices, tax totals, carrier and additional information belong to the first sheet; the others
// hold only the header and items.
void Danfe::paintPage(Canvas& c, int index) const
{
    // Homologation is marked in the additional information, as the manual allows; a cancelled
    // document also gets a watermark.
    if (m_settings.cancelled) c.watermark(QRectF(0, 40, 210, 220), QStringLiteral("CANCELADA"));
    double y = Top;
    const bool first = index == 0;
    if (first && !m_settings.stubAtFoot) y = paintStub(c, y, false);
    y = paintHeader(c, y, index);
    double bottom = Bottom;
    if (first) {
        y = paintFirstPageBlocks(c, y);
        // The same limit as firstBottom in buildLayout. Additional information starts here and
        // ends at 292, or at 274 when the stub takes the last 18 mm.
        bottom = Bottom - AdditionalH - TitleH - (m_settings.stubAtFoot ? StubH : 0);
    }
    paintItems(c, y, bottom, index);
    if (first) {
        paintAdditional(c, bottom, AdditionalH);
        if (m_settings.stubAtFoot) paintStub(c, Bottom - StubH, true);
    }
    // Both texts use the strip between Bottom and the paper edge, which no block occupies. One is
    // centred and the other aligned to the right, so they share the line.
    if (m_settings.cancelled)
        c.text(QRectF(Left, Bottom + 0.5, Width, 3.5), QStringLiteral("NF-e CANCELADA"), fonts::serif(8, true), Qt::AlignCenter);
    if (!m_settings.systemText.isEmpty())
        c.text(QRectF(Left, Bottom + 0.5, Width, 3.5), m_settings.systemText, fonts::serif(6), Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace zorv::report
