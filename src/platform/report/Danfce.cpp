/*
 * Turns the XML of an NFC-e into its printed form, either as commands for a receipt printer or as
 * pages drawn on a Canvas. The constructor reads and checks the document, then buildLayout has
 * contentOf convert it and the settings into display strings. toEscPos sets those strings in
 * character columns. For pages, buildLayout wraps and measures them into a list of blocks with
 * fixed heights, splits the list into pages, and paintPage draws one of them. The public methods
 * only read the finished layout, so pages can be painted in any order and more than once.
 */
#include "platform/report/Danfce.h"

#include "platform/core/Exceptions.h"
#include "platform/devices/QrMatrix.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/report/Canvas.h"
#include "platform/report/PrintFormat.h"

#include <QFileInfo>

#include <algorithm>

namespace zorv::report {

using fiscal::Decimal;

namespace {

// Both forms take their wording from these constants, so a change here reaches the receipt and the
// page alike.
const QString kTitle = QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica");
const QString kContingency = QStringLiteral("EMITIDA EM CONTINGÊNCIA");
const QString kPending = QStringLiteral("Pendente de autorização");
const QString kHomologation = QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO – SEM VALOR FISCAL");
const QString kCancelled = QStringLiteral("NFC-e CANCELADA");

// A missing or invalid value counts as zero, so optional totals can be added up without checking
// each one.
Money moneyOf(const Decimal& d)
{
    return d.isNull() || !d.isValid() ? Money() : d.toMoney();
}

// What both forms print, already as text.
struct Content {
    QString issuerName, issuerIds, issuerAddress;
    struct Item {
        QString number, code, description, quantity, unit, unitPrice, total;
    };
    std::vector<Item> items;
    // additions, discount and toPay stay empty when they do not apply, and both forms then leave
    // out their lines.
    QString itemCount, totalProducts, additions, discount, toPay;
    std::vector<std::pair<QString, QString>> payments;
    QString change;
    QString urlChave, key, qrCode;
    QStringList consumer;
    // copyLabel is filled for contingency notes only, and authorisation only when there is a
    // protocol too.
    QString identification, copyLabel, protocol, authorisation;
    QString fiscalMessage;
    QStringList taxes;
    QString taxpayerInfo;
    bool homologation = false, contingency = false, pending = false, cancelled = false;
    QString systemText;
};

// Empty parts leave no stray separators: "Rua A", "10", "Centro", "Recife" and "PE" give "Rua A,
// 10 - Centro - Recife/PE". The state is written only after a city.
QString addressOf(const fiscal::Endereco& e)
{
    QString street = e.xLgr;
    if (!e.nro.isEmpty()) street += QStringLiteral(", ") + e.nro;
    if (!e.xCpl.isEmpty()) street += QStringLiteral(", ") + e.xCpl;
    QStringList parts{street};
    if (!e.xBairro.isEmpty()) parts << e.xBairro;
    if (!e.xMun.isEmpty()) parts << e.xMun + (e.UF.isEmpty() ? QString() : QLatin1Char('/') + e.UF);
    if (!e.CEP.isEmpty()) parts << QStringLiteral("CEP ") + fmt::cep(e.CEP);
    // The street went in unchecked; an empty one is taken out here so that the address does not
    // start with " - ".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" - "));
}

Content contentOf(const fiscal::NFe& nfe, const fiscal::InfProt& prot, const DanfceSettings& s)
{
    const fiscal::InfNFe& inf = nfe.infNFe;
    const fiscal::Emit& em = inf.emitente;
    Content c;
    c.homologation = inf.ide.tpAmb == QLatin1String("2");
    c.contingency = inf.ide.tpEmis == QLatin1String("9");
    // The protocol inside the XML wins; the one from the settings serves an XML that carries none.
    // The authorisation time follows the same rule on its own.
    c.protocol = !prot.nProt.isEmpty() ? prot.nProt : s.protocol.trimmed();
    const QString authorised = !prot.dhRecbto.isEmpty() ? prot.dhRecbto : s.authorisationDateTime;
    // A contingency note stops being pending once a protocol is known, but contingency stays true
    // and its notice is still printed.
    c.pending = c.contingency && c.protocol.isEmpty();
    c.cancelled = s.cancelled;
    c.systemText = s.systemText;

    c.issuerName = em.xNome;
    c.issuerIds =
        (em.CNPJ.isEmpty() ? QStringLiteral("CPF: ") + fmt::cnpjCpf(em.CPF) : QStringLiteral("CNPJ: ") + fmt::cnpjCpf(em.CNPJ));
    if (!em.IE.isEmpty()) c.issuerIds += QStringLiteral(" IE: ") + em.IE;
    c.issuerAddress = addressOf(em.enderEmit);

    for (const fiscal::Det& d : inf.det) {
        const fiscal::Prod& p = d.prod;
        // Quantity and unit price take their decimals from the settings, while the item total has
        // two.
        c.items.push_back({fmt::padded(d.nItem, 3), p.cProd, p.xProd, fmt::number(p.qCom, s.quantityDecimals), p.uCom,
                           fmt::number(p.vUnCom, s.priceDecimals), fmt::number(p.vProd, 2)});
    }
    const fiscal::IcmsTot& t = inf.total.ICMSTot;
    // Counts item lines, not units: two lines of 5 units each give 2.
    c.itemCount = QString::number(inf.det.size());
    c.totalProducts = fmt::number(t.vProd);
    // Freight, insurance and other charges are printed as one sum. With products at 100, freight
    // 10 and discount 5, additions is 10 and discount 5.
    const Money additions = moneyOf(t.vFrete) + moneyOf(t.vSeg) + moneyOf(t.vOutro);
    const Money discount = moneyOf(t.vDesc);
    if (!additions.isZero()) c.additions = additions.format(2);
    if (!discount.isZero()) c.discount = discount.format(2);
    // Without additions or discount this line is left out. The amount is read from the document's
    // vNF, not worked out from the figures above.
    if (!additions.isZero() || !discount.isZero()) c.toPay = fmt::number(t.vNF);
    for (const fiscal::DetPag& p : inf.pag.detPag) c.payments.emplace_back(fmt::paymentName(p.tPag, p.xPag), fmt::number(p.vPag));
    // Change is printed even when the document has none, as zero.
    c.change = moneyOf(inf.pag.vTroco).format(2);

    // The constructor refuses a document without this group or with a blank QR code before the
    // layout is built.
    if (nfe.infNFeSupl) {
        c.urlChave = nfe.infNFeSupl->urlChave;
        c.qrCode = nfe.infNFeSupl->qrCode;
    }
    c.key = fmt::accessKeyGroups(nfe.accessKey());

    // A recipient without CNPJ, CPF or foreign id counts as unidentified, and then a name or
    // address in the document is not printed. With several ids the first in that order is used.
    if (inf.dest && (!inf.dest->CNPJ.isEmpty() || !inf.dest->CPF.isEmpty() || !inf.dest->idEstrangeiro.isEmpty())) {
        const fiscal::Dest& d = *inf.dest;
        if (!d.CNPJ.isEmpty())
            c.consumer << QStringLiteral("CONSUMIDOR CNPJ: ") + fmt::cnpjCpf(d.CNPJ);
        else if (!d.CPF.isEmpty())
            c.consumer << QStringLiteral("CONSUMIDOR CPF: ") + fmt::cnpjCpf(d.CPF);
        else
            c.consumer << QStringLiteral("CONSUMIDOR Id. Estrangeiro: ") + d.idEstrangeiro;
        if (!d.xNome.isEmpty()) c.consumer << d.xNome;
        if (d.enderDest) c.consumer << addressOf(*d.enderDest);
    } else {
        c.consumer << QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
    }

    c.identification = QStringLiteral("NFC-e nº %1 Série %2 %3")
                           .arg(fmt::padded(inf.ide.nNF, 9), fmt::padded(inf.ide.serie, 3), fmt::localDateTime(inf.ide.dhEmi));
    // The copy is named only in contingency; the settings say whose copy this one is.
    if (c.contingency) c.copyLabel = s.consumerCopy ? QStringLiteral("Via consumidor") : QStringLiteral("Via do Estabelecimento");
    if (!c.protocol.isEmpty() && !authorised.isEmpty()) c.authorisation = fmt::localDateTime(authorised);

    if (inf.infAdic) {
        c.fiscalMessage = inf.infAdic->infAdFisco;
        c.taxpayerInfo = inf.infAdic->infCpl;
    }
    // Figures given in the settings take precedence over the document's own total. Federal 3,
    // state 2 and municipal 1 print a total of 6 and then the three shares. The document's
    // vTotTrib gives the total line alone, and nothing is printed when it is zero or missing.
    if (s.approximateTaxes) {
        const auto& a = *s.approximateTaxes;
        const Money total = moneyOf(a.federal) + moneyOf(a.state) + moneyOf(a.municipal);
        c.taxes << QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012): R$%1").arg(total.format(2))
                << QStringLiteral("Federal R$%1 - Estadual R$%2 - Municipal R$%3")
                       .arg(moneyOf(a.federal).format(2), moneyOf(a.state).format(2), moneyOf(a.municipal).format(2));
    } else if (moneyOf(t.vTotTrib) > Money()) {
        c.taxes << QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012): R$%1").arg(fmt::number(t.vTotTrib));
    }
    return c;
}

// A font of the base size, or smaller (down to 5 points) when the text needs it to fit one line.
QFont fittingFont(const QString& text, double points, double width)
{
    // Goes down in steps of 0.25 point, so at most 8 steps from 7 to 5. Text still too wide at 5
    // points is returned at that size, and the caller's wrapping breaks it.
    QFont f = fonts::sans(points);
    while (points > 5 && Canvas::textWidth(text, f) > width) {
        points -= 0.25;
        f = fonts::sans(points);
    }
    return f;
}

// ------------------------------------------------------------------ receipt printer text

QString fit(const QString& s, int n)
{
    return s.size() > n ? s.left(n) : s;
}

// Left text and right text on one line of `cols` characters (the left one cut if needed).
QString pair(const QString& left, const QString& right, int cols)
{
    // The right text is never cut, and one column is kept for the blank between the two. With 20
    // columns and a right text of 4, the left one gets 15.
    const int room = std::max(0, cols - int(right.size()) - 1);
    const QString l = fit(left, room);
    return l + QString(cols - l.size() - right.size(), QLatin1Char(' ')) + right;
}

QString centred(const QString& s, int cols)
{
    const QString t = fit(s.trimmed(), cols);
    // Only leading blanks are written, and an odd column is left on the right: 11 characters in 48
    // columns get 18 blanks in front.
    return QString((cols - t.size()) / 2, QLatin1Char(' ')) + t;
}

// Words into lines of `cols` characters; a longer word is cut.
QStringList wrapCols(const QString& text, int cols, int indent = 0)
{
    QStringList out;
    QString cur;
    for (QString w : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The first line has the full width and the following ones lose the indent: with 48
        // columns and an indent of 4, they hold 48 and then 44 characters. An empty list means
        // that the first line is still being filled.
        const int width = out.isEmpty() ? cols : cols - indent;
        if (cur.isEmpty() && w.size() > width) {
            while (w.size() > width) {
                out << (out.isEmpty() ? QString() : QString(indent, QLatin1Char(' '))) + w.left(width);
                w = w.mid(width);
            }
        }
        const QString candidate = cur.isEmpty() ? w : cur + QLatin1Char(' ') + w;
        if (candidate.size() <= (out.isEmpty() ? cols : cols - indent)) {
            cur = candidate;
        } else {
            out << (out.isEmpty() ? QString() : QString(indent, QLatin1Char(' '))) + cur;
            cur = w;
        }
    }
    // Empty text still gives one empty line, so a caller that wants no line must test the text
    // first.
    if (!cur.isEmpty() || out.isEmpty()) out << (out.isEmpty() ? QString() : QString(indent, QLatin1Char(' '))) + cur;
    return out;
}

} // namespace

// ------------------------------------------------------------------ page layout

namespace {

// One horizontal strip of the page. The kind decides which of the other fields count. The height
// is fixed when the block is built, and both the page breaks and paintPage rely on it, so a change
// in how a kind is drawn must be matched where its height is set.
struct Block {
    enum class Kind { Text, Pair, Row, Rule, Qr, Logo, Space } kind = Kind::Text;
    QStringList lines; // Text (wrapped)
    QString left, right; // Pair
    struct Cell {
        // Share of the printable width; the fractions of a row should add up to 1, or the row
        // stops short of the right margin or passes it.
        double fraction;
        Qt::Alignment align;
        QStringList lines;
    };
    std::vector<Cell> cells; // Row
    QFont font;
    Qt::Alignment align = Qt::AlignLeft;
    double height = 0;
};

} // namespace

// The outcome of buildLayout, in millimetres. Pages refer to blocks by index, so blocks must not
// be added or removed after the pages are worked out.
struct Danfce::Layout {
    Content content;
    QSizeF page; // mm
    double margin = 4;
    // Printable width, which together with the two margins makes up the paper: 4 + 72 + 4 = 80 on
    // a roll, 15 + 180 + 15 = 210 on A4.
    double width = 72;
    std::vector<Block> blocks;
    std::vector<std::pair<size_t, size_t>> pages; // first block, count
    std::optional<devices::QrMatrix> qr;
    double qrSide = 30;
    double logoHeight = 0;
};

Danfce::Danfce(const QByteArray& xml, DanfceSettings settings) : m_settings(std::move(settings))
{
    const fiscal::NFeProc proc = fiscal::NFeXml::readNFeProc(xml);
    m_nfe = proc.nfe;
    m_prot = proc.protNFe.infProt;
    // Both checks come before buildLayout, which encodes the QR text and takes it as present.
    if (!m_nfe.isNFCe())
        throw ArgumentError(QStringLiteral("O documento não é uma NFC-e (modelo %1).").arg(m_nfe.infNFe.ide.mod));
    if (!m_nfe.infNFeSupl || m_nfe.infNFeSupl->qrCode.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("A NFC-e %1 não tem QR Code.").arg(m_nfe.infNFe.ide.nNF));
    // A missing or unreadable logo is no error: the image stays null and the layout gets no logo
    // block.
    if (!m_settings.logoPath.isEmpty() && QFileInfo(m_settings.logoPath).isFile()) m_logo.load(m_settings.logoPath);
    buildLayout();
}

// Defined here because Layout is complete only in this file, and destroying the pointer to it
// needs the full type.
Danfce::~Danfce() = default;

bool Danfce::contingency() const
{
    return m_layout->content.contingency;
}

bool Danfce::pendingAuthorisation() const
{
    return m_layout->content.pending;
}

QString Danfce::title() const
{
    return QStringLiteral("NFC-e %1").arg(m_nfe.infNFe.ide.nNF);
}

// Only builds the bytes; sending them is up to the caller. Two widths are in play: columns for the
// normal font and condensedColumns while condensed is on, and text must be cut or centred for the
// one active at that moment. Modes such as bold stay on until switched off, so each block that
// sets one also ends it.
QByteArray Danfce::toEscPos(const devices::ReceiptPrinterSettings& printer) const
{
    const Content& c = m_layout->content;
    const int cols = printer.columns;
    const int wide = printer.condensedColumns;
    devices::EscPosWriter w = devices::ReceiptPrinter::writer(printer);
    auto lines = [&](const QStringList& l) {
        for (const QString& s : l) w.line(s);
    };
    auto centredLines = [&](const QString& text) {
        for (const QString& s : wrapCols(text, cols)) w.line(centred(s, cols));
    };
    // One or two bold centred lines; an empty second text adds no line. Each text is cut to the
    // line, not wrapped.
    auto notice = [&](const QString& a, const QString& b) {
        w.bold(true);
        w.line(centred(a, cols));
        if (!b.isEmpty()) w.line(centred(b, cols));
        w.bold(false);
    };
    const QString rule(cols, QLatin1Char('-'));

    w.reset();
    // I - issuer
    w.bold(true);
    centredLines(c.issuerName);
    w.bold(false);
    centredLines(c.issuerIds);
    centredLines(c.issuerAddress);
    centredLines(kTitle);
    if (c.contingency) notice(kContingency, c.pending ? kPending : QString());
    if (c.cancelled) notice(kCancelled, {});
    w.line(rule);
    // II - items
    w.line(QStringLiteral("#   Código Descrição"));
    w.line(pair(QStringLiteral("    Qtde UN x Vl Unit"), QStringLiteral("Vl Total"), cols));
    for (const Content::Item& it : c.items) {
        // The indent of 4 lines up a long description's next lines with the code, which follows
        // the three-digit number and a blank.
        lines(wrapCols(it.number + QLatin1Char(' ') + it.code + QLatin1Char(' ') + it.description, cols, 4));
        w.line(pair(QStringLiteral("    %1 %2 x %3").arg(it.quantity, it.unit, it.unitPrice), it.total, cols));
    }
    w.line(rule);
    // III - totals and payments
    w.line(pair(QStringLiteral("Qtde. total de itens"), c.itemCount, cols));
    w.line(pair(QStringLiteral("Valor total R$"), c.totalProducts, cols));
    // An empty string means that the amount does not apply, as contentOf left it.
    if (!c.additions.isEmpty()) w.line(pair(QStringLiteral("Acréscimos R$"), c.additions, cols));
    if (!c.discount.isEmpty()) w.line(pair(QStringLiteral("Desconto R$"), c.discount, cols));
    if (!c.toPay.isEmpty()) {
        w.bold(true);
        w.line(pair(QStringLiteral("Valor a Pagar R$"), c.toPay, cols));
        w.bold(false);
    }
    w.line(pair(QStringLiteral("FORMA PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), cols));
    for (const auto& [name, value] : c.payments) w.line(pair(name, value, cols));
    w.line(pair(QStringLiteral("Troco R$"), c.change, cols));
    w.line(rule);
    // IV - consultation by key (the key needs 54 columns: condensed font)
    centredLines(QStringLiteral("Consulte pela Chave de Acesso em"));
    // Both branches end with condensed on, because the key below needs it; they differ in whether
    // the address is printed before or after the switch.
    if (c.urlChave.size() <= cols) {
        w.line(centred(c.urlChave, cols));
        w.condensed(true);
    } else {
        // An address longer than the line: condensed, cut across as many lines as it takes.
        w.condensed(true);
        // With 64 condensed columns, an address of 150 characters takes lines of 64, 64 and 22.
        for (int i = 0; i < c.urlChave.size(); i += wide) w.line(c.urlChave.mid(i, wide));
    }
    // Centred on the condensed width, since the font is still condensed here.
    w.line(centred(c.key, wide));
    w.condensed(false);
    w.line(rule);
    // VI - consumer
    w.bold(true);
    for (const QString& l : c.consumer) centredLines(l);
    w.bold(false);
    w.line(rule);
    // VII - identification
    centredLines(c.identification);
    if (!c.copyLabel.isEmpty()) centredLines(c.copyLabel);
    if (!c.protocol.isEmpty()) {
        centredLines(QStringLiteral("Protocolo de autorização: ") + c.protocol);
        if (!c.authorisation.isEmpty()) centredLines(QStringLiteral("Data de autorização: ") + c.authorisation);
    }
    // Second printing of the notice: it stands under the issuer and again beside the note's
    // identification.
    if (c.contingency) notice(kContingency, c.pending ? kPending : QString());
    // V - QR code
    w.qrCode(c.qrCode, devices::QrLevel::M, printer.qrModuleDots);
    // VIII - fiscal message
    if (!c.fiscalMessage.isEmpty()) centredLines(c.fiscalMessage);
    // Wrapped rather than sent through notice, because the sentence is longer than a usual receipt
    // line and would be cut.
    if (c.homologation) {
        w.bold(true);
        centredLines(kHomologation);
        w.bold(false);
    }
    // IX - taxpayer
    if (!c.taxes.isEmpty() || !c.taxpayerInfo.isEmpty()) w.line(rule);
    for (const QString& t : c.taxes) lines(wrapCols(t, cols));
    if (!c.taxpayerInfo.isEmpty()) lines(wrapCols(c.taxpayerInfo, cols));
    if (!c.systemText.isEmpty()) {
        w.line(rule);
        w.line(centred(c.systemText, cols));
    }
    // Without a cutter the paper still advances by the same number of lines, which brings the last
    // text out of the printer.
    if (printer.cut)
        w.cut(printer.linesBeforeCut);
    else
        w.feed(printer.linesBeforeCut);
    // The drawer command comes last, after the whole receipt and its cut or feed.
    if (m_settings.openDrawer) w.drawerPulse(1);
    return w.bytes();
}

// Runs once, from the constructor, after the document and logo are loaded. It lists the blocks
// from top to bottom, measuring each with the same font and width that paintPage will use, and
// then groups them into pages. The order of the calls below is the printed order.
void Danfce::buildLayout()
{
    m_layout = std::make_unique<Layout>();
    Layout& L = *m_layout;
    L.content = contentOf(m_nfe, m_prot, m_settings);
    const Content& c = L.content;
    const bool a4 = m_settings.a4;
    L.margin = a4 ? 15 : 4;
    L.width = a4 ? 180 : 72;
    L.qrSide = a4 ? 36 : 30;
    const double base = a4 ? 9 : 7;
    const QFont normal = fonts::sans(base);
    const QFont bold = fonts::sans(base, true);
    const QFont title = fonts::sans(base + 1.5, true);
    const QFont small = fonts::sans(base - 0.5);
    // Encoded once and kept, at the same error correction level as the receipt. paintPage uses it
    // without a check, so it must be set before a page is painted.
    L.qr = devices::QrMatrix::encode(c.qrCode.toUtf8(), devices::QrLevel::M);

    // Empty text adds no block, so optional fields can be passed without a test.
    auto text = [&](const QString& t, const QFont& f, Qt::Alignment a = Qt::AlignHCenter) {
        if (t.isEmpty()) return;
        Block b;
        b.kind = Block::Kind::Text;
        b.font = f;
        b.align = a;
        b.lines = Canvas::wrap(t, f, L.width);
        b.height = b.lines.size() * Canvas::lineHeight(f);
        L.blocks.push_back(std::move(b));
    };
    auto pairLine = [&](const QString& l, const QString& r, const QFont& f) {
        Block b;
        b.kind = Block::Kind::Pair;
        b.font = f;
        b.left = l;
        b.right = r;
        // A pair is one line high whatever its texts; paintPage shortens the left one if they do
        // not fit together.
        b.height = Canvas::lineHeight(f);
        L.blocks.push_back(std::move(b));
    };
    auto row = [&](const std::vector<std::tuple<double, Qt::Alignment, QString>>& cells, const QFont& f) {
        Block b;
        b.kind = Block::Kind::Row;
        b.font = f;
        int maxLines = 1;
        for (const auto& [fraction, align, t] : cells) {
            // Cells wrap 1 mm short of their column to keep a gap from the next one, and paintPage
            // takes off the same 1 mm. On A4 a fraction of 0.38 is 68.4 mm, wrapped at 67.4.
            Block::Cell cell{fraction, align, Canvas::wrap(t, f, fraction * L.width - 1)};
            maxLines = std::max(maxLines, int(cell.lines.size()));
            b.cells.push_back(std::move(cell));
        }
        // The cell with most lines sets the height of the whole row, so a long description pushes
        // the next item down.
        b.height = maxLines * Canvas::lineHeight(f);
        L.blocks.push_back(std::move(b));
    };
    auto rule = [&] {
        Block b;
        b.kind = Block::Kind::Rule;
        // paintPage draws the line through the middle, which leaves 1 mm above and below it.
        b.height = 2;
        L.blocks.push_back(std::move(b));
    };
    auto space = [&](double mm) {
        Block b;
        b.kind = Block::Kind::Space;
        b.height = mm;
        L.blocks.push_back(std::move(b));
    };

    // I - issuer
    if (!m_logo.isNull()) {
        Block b;
        b.kind = Block::Kind::Logo;
        // The image gets 1 mm less than this, as a gap before the issuer's name.
        b.height = a4 ? 20 : 14;
        L.blocks.push_back(std::move(b));
    }
    text(c.issuerName, title);
    text(c.issuerIds, normal);
    text(c.issuerAddress, normal);
    text(kTitle, bold);
    if (c.contingency) {
        text(kContingency, title);
        if (c.pending) text(kPending, title);
    }
    if (c.cancelled) text(kCancelled, title);
    rule();
    // II - items
    const Qt::Alignment L_ = Qt::AlignLeft, R_ = Qt::AlignRight, C_ = Qt::AlignHCenter;
    // A4 has room for an item in one row of seven columns. The roll uses two rows per item: number
    // with code and description, then quantity, price and total. Header and item rows must keep
    // the same fractions to stay aligned.
    if (a4) {
        row({{0.06, L_, QStringLiteral("#")},
             {0.14, L_, QStringLiteral("Código")},
             {0.38, L_, QStringLiteral("Descrição")},
             {0.10, R_, QStringLiteral("Qtde")},
             {0.06, C_, QStringLiteral("UN")},
             {0.13, R_, QStringLiteral("Vl Unit")},
             {0.13, R_, QStringLiteral("Vl Total")}},
            bold);
        for (const Content::Item& it : c.items)
            row({{0.06, L_, it.number},
                 {0.14, L_, it.code},
                 {0.38, L_, it.description},
                 {0.10, R_, it.quantity},
                 {0.06, C_, it.unit},
                 {0.13, R_, it.unitPrice},
                 {0.13, R_, it.total}},
                normal);
    } else {
        row({{0.12, L_, QStringLiteral("#")}, {0.88, L_, QStringLiteral("Código Descrição")}}, bold);
        row({{0.70, R_, QStringLiteral("Qtde UN x Vl Unit")}, {0.30, R_, QStringLiteral("Vl Total")}}, bold);
        for (const Content::Item& it : c.items) {
            row({{0.12, L_, it.number}, {0.88, L_, it.code + QLatin1Char(' ') + it.description}}, normal);
            row({{0.70, R_, QStringLiteral("%1 %2 x %3").arg(it.quantity, it.unit, it.unitPrice)}, {0.30, R_, it.total}}, normal);
        }
    }
    rule();
    // III - totals and payments
    pairLine(QStringLiteral("Qtde. total de itens"), c.itemCount, normal);
    pairLine(QStringLiteral("Valor total R$"), c.totalProducts, normal);
    if (!c.additions.isEmpty()) pairLine(QStringLiteral("Acréscimos R$"), c.additions, normal);
    if (!c.discount.isEmpty()) pairLine(QStringLiteral("Desconto R$"), c.discount, normal);
    if (!c.toPay.isEmpty()) pairLine(QStringLiteral("Valor a Pagar R$"), c.toPay, bold);
    pairLine(QStringLiteral("FORMA PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), bold);
    for (const auto& [name, value] : c.payments) pairLine(name, value, normal);
    pairLine(QStringLiteral("Troco R$"), c.change, normal);
    rule();
    // IV - consultation by key
    text(QStringLiteral("Consulte pela Chave de Acesso em"), bold);
    // Shrunk to stay on one line where possible; if 5 points is still too wide, text() wraps it.
    text(c.urlChave, fittingFont(c.urlChave, base, L.width));
    text(c.key, bold);
    rule();
    // V - QR code, then VI consumer and VII identification
    {
        Block b;
        b.kind = Block::Kind::Qr;
        // 1 mm of space above and below the code, matched by the offset in paintPage.
        b.height = L.qrSide + 2;
        L.blocks.push_back(std::move(b));
    }
    // The first line, with the consumer's id or the words for none, is bold; name and address
    // follow in the normal font.
    for (const QString& l : c.consumer) text(l, l == c.consumer.first() ? bold : normal);
    space(1);
    text(c.identification, bold);
    text(c.copyLabel, normal);
    if (!c.protocol.isEmpty()) {
        text(QStringLiteral("Protocolo de autorização: ") + c.protocol, normal);
        if (!c.authorisation.isEmpty()) text(QStringLiteral("Data de autorização: ") + c.authorisation, normal);
    }
    if (c.contingency) {
        text(kContingency, title);
        if (c.pending) text(kPending, title);
    }
    // VIII - fiscal message
    text(c.fiscalMessage, normal);
    if (c.homologation) text(kHomologation, bold);
    // IX - taxpayer
    if (!c.taxes.isEmpty() || !c.taxpayerInfo.isEmpty()) rule();
    for (const QString& t : c.taxes) text(t, small, Qt::AlignLeft);
    text(c.taxpayerInfo, small, Qt::AlignLeft);
    if (!c.systemText.isEmpty()) {
        rule();
        text(c.systemText, small);
    }

    // Pages: an A4 document breaks between blocks; a roll is one page as long as the text.
    if (a4) {
        L.page = QSizeF(210, 297);
        // On A4 the blocks must end by 297 - 15 = 282 mm.
        const double bottom = L.page.height() - L.margin;
        double y = L.margin;
        size_t first = 0;
        for (size_t i = 0; i < L.blocks.size(); ++i) {
            // At y = 280 a block of 5 mm would reach 285, so it opens a new page. The test i >
            // first keeps a block taller than a page from leaving an empty page before it; such a
            // block starts at the top margin and runs past the bottom.
            if (y + L.blocks[i].height > bottom && i > first) {
                L.pages.emplace_back(first, i - first);
                first = i;
                y = L.margin;
            }
            y += L.blocks[i].height;
        }
        // The loop closes a page only when the next one starts, so the last page is added here.
        L.pages.emplace_back(first, L.blocks.size() - first);
    } else {
        double total = 0;
        for (const Block& b : L.blocks) total += b.height;
        // The roll is at least 100 mm long: blocks of 150 mm give a page of 158, blocks of 60 give
        // 100.
        L.page = QSizeF(80, std::max(100.0, total + 2 * L.margin));
        L.pages.emplace_back(0, L.blocks.size());
    }
}

QPageSize Danfce::pageSize() const
{
    // ExactMatch keeps the measured size; a looser policy could replace it with a standard paper
    // of nearly the same size.
    return QPageSize(m_layout->page, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

int Danfce::pageCount() const
{
    return int(m_layout->pages.size());
}

void Danfce::paintPage(Canvas& canvas, int index) const
{
    const Layout& L = *m_layout;
    // Painted first, so the text and the codes lie on top of it.
    if (L.content.cancelled) canvas.watermark(QRectF(0, 0, L.page.width(), L.page.height()), QStringLiteral("CANCELADA"));
    // at() throws std::out_of_range for a page that does not exist; a negative index turns into a
    // huge number and ends the same way.
    const auto [first, count] = L.pages.at(size_t(index));
    const double x = L.margin;
    double y = L.margin;
    for (size_t i = first; i < first + count; ++i) {
        const Block& b = L.blocks[i];
        switch (b.kind) {
        case Block::Kind::Text: canvas.lines(QRectF(x, y, L.width, b.height), b.lines, b.font, b.align); break;
        case Block::Kind::Pair: {
            // The right text is measured first and the left one elided to what remains, less a 2
            // mm gap: a value 12 mm wide on the roll leaves 72 - 12 - 2 = 58 mm.
            const double rw = Canvas::textWidth(b.right, b.font);
            canvas.text(QRectF(x, y, L.width - rw - 2, b.height), Canvas::elide(b.left, b.font, L.width - rw - 2), b.font);
            canvas.text(QRectF(x, y, L.width, b.height), b.right, b.font, Qt::AlignRight | Qt::AlignVCenter);
            break;
        }
        case Block::Kind::Row: {
            double cx = x;
            for (const Block::Cell& cell : b.cells) {
                const double cw = cell.fraction * L.width;
                canvas.lines(QRectF(cx, y, cw - 1, b.height), cell.lines, b.font, cell.align);
                // Advances by the full column width, so the 1 mm gap does not shift the columns
                // that follow.
                cx += cw;
            }
            break;
        }
        case Block::Kind::Rule: canvas.line(x, y + b.height / 2, x + L.width, y + b.height / 2, 0.15); break;
        case Block::Kind::Qr: canvas.qrCode(QRectF(x + (L.width - L.qrSide) / 2, y + 1, L.qrSide, L.qrSide), *L.qr); break;
        case Block::Kind::Logo: canvas.image(QRectF(x, y, L.width, b.height - 1), m_logo); break;
        case Block::Kind::Space: break;
        }
        // Moves by the stored height, whatever was drawn, which keeps the page in step with the
        // breaks worked out in buildLayout.
        y += b.height;
    }
}

} // namespace zorv::report
