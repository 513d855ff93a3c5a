/*
 * Draws a payment booklet page by page on a Canvas, from instalments and a company name fixed at
 * construction. pageCount and paintPage share the same division by CuponsPorPagina, and paintPage
 * hands each instalment to Cupom with the top position of its slot. Cupom lays out the stub, the
 * main part and the cut lines from the constants below, moving a running y down as the boxes are
 * placed.
 */
#include "TFrmRelatorioCarne.h"

#include "domain/TFormatos.h"
#include "platform/report/Canvas.h"
#include "platform/ui/PrintPreview.h"

#include <algorithm>

using zorv::report::Canvas;
namespace fonts = zorv::report::fonts;

namespace {

// With the same margin on the right, 8 + 194 + 8 fills the 210 mm width of an A4 page.
constexpr double kMargem = 8;
constexpr double kLargura = 194;
// Three coupons take 270, which with the top margin ends at 278 of the page's 297. A taller coupon
// or a fourth one has to be checked against that.
constexpr double kAltura = 90; // one coupon, its cut line included
constexpr double kCanhoto = 50; // the stub's width
// The stub runs from 8 to 58, the cut line stands at 60 and the main part starts at 62, leaving a
// gap of 2 on either side of the line.
constexpr double kCorte = kMargem + kCanhoto + 2;
constexpr double kPrincipal = kCorte + 2;
constexpr double kDireita = 45; // the column of due date and amounts

void tracejada(Canvas& c, double x1, double y1, double x2, double y2)
{
    c.line(x1, y1, x2, y2, 0.2, Qt::DotLine);
}

// A box with its caption in small letters at the top and the value under it.
void caixa(Canvas& c, double x, double y, double l, double a, const QString& rotulo, const QString& valor,
           Qt::Alignment alinhamento = Qt::AlignLeft)
{
    // The caption takes the top 2.8 and the value the rest, ending 0.2 above the lower edge. The
    // value is shortened with the same font and width it is drawn with, so a long name cannot run
    // into the next box.
    c.frame(QRectF(x, y, l, a), 0.15);
    c.text(QRectF(x + 0.8, y + 0.2, l - 1.6, 2.8), rotulo, fonts::sans(5.5));
    if (!valor.isEmpty())
        c.text(QRectF(x + 0.8, y + 2.6, l - 1.6, a - 2.8), Canvas::elide(valor, fonts::sans(8, true), l - 1.6),
               fonts::sans(8, true), alinhamento | Qt::AlignVCenter);
}

} // namespace

TFrmRelatorioCarne::TFrmRelatorioCarne(std::vector<TParcelaCarne> AParcelas, QString ACedente)
    : FParcelas(std::move(AParcelas)), FCedente(std::move(ACedente))
{}

// Rounds up: 3 instalments give (3 + 2) / 3 = 1 page, 4 give 6 / 3 = 2. With none the division
// gives 0, and the max keeps one page.
int TFrmRelatorioCarne::pageCount() const
{
    const int n = int(FParcelas.size());
    return std::max(1, (n + CuponsPorPagina - 1) / CuponsPorPagina);
}

void TFrmRelatorioCarne::paintPage(Canvas& c, int AIndice) const
{
    const int n = int(FParcelas.size());
    for (int k = 0; k < CuponsPorPagina; ++k) {
        // On the second page (index 1) of 4 instalments, k = 0 gives i = 3, which is drawn, and k
        // = 1 gives i = 4, which ends the page with two slots blank.
        const int i = AIndice * CuponsPorPagina + k;
        if (i >= n) break;
        Cupom(c, kMargem + k * kAltura, FParcelas[std::size_t(i)]);
    }
}

void TFrmRelatorioCarne::Cupom(Canvas& c, double y, const TParcelaCarne& p) const
{
    const double h = 7; // one box
    const QString valor = p.Valor.format(2);

    // ---- the stub ----
    double sy = y;
    caixa(c, kMargem, sy, kCanhoto, h, QStringLiteral("Parcela"), p.ParcelaInfo);
    sy += h;
    caixa(c, kMargem, sy, kCanhoto, h, QStringLiteral("Vencimento"), TFormatos::TextoData(p.Vencimento));
    sy += h;
    caixa(c, kMargem, sy, kCanhoto, h, QStringLiteral("(=) Valor do Documento"), valor, Qt::AlignRight);
    sy += h;
    // These captions hold accented letters in plain char literals, hence fromUtf8. The empty value
    // leaves the box blank to be filled in by hand.
    for (const char* r : {"(-) Abatimento", "(+) Mora / Multa", "(+) Outros Acrécimos", "(=) Valor Cobrado"}) {
        caixa(c, kMargem, sy, kCanhoto, h, QString::fromUtf8(r), {});
        sy += h;
    }
    caixa(c, kMargem, sy, kCanhoto, h, QStringLiteral("Numero do Documento"), p.NotaFiscal);
    sy += h;
    caixa(c, kMargem, sy, kCanhoto, h + 5, QStringLiteral("Sacador"), p.NomeCliente);

    // ---- the cut line between stub and main part ----
    tracejada(c, kCorte, y, kCorte, y + kAltura - 4);

    // ---- the main part ----
    const double largura = kMargem + kLargura - kPrincipal;
    // largura is 8 + 194 - 62 = 140, so the left side gets 95 and the amounts column starts at xd
    // = 157.
    const double esquerda = largura - kDireita;
    const double xd = kPrincipal + esquerda;
    double my = y;
    caixa(c, kPrincipal, my, esquerda, h, QStringLiteral("Local de Pagamento"), {});
    caixa(c, xd, my, kDireita, h, QStringLiteral("Vencimento"), TFormatos::TextoData(p.Vencimento), Qt::AlignRight);
    my += h;
    caixa(c, kPrincipal, my, esquerda, h, QStringLiteral("Cedente  ") + FCedente, {});
    caixa(c, xd, my, kDireita, h, QStringLiteral("(=) Valor do Documento"), valor, Qt::AlignRight);
    my += h;
    // The kind of document (a payment form's name) takes the widest box.
    const double l1 = esquerda * 0.21, l2 = esquerda * 0.26, l3 = esquerda * 0.32, l4 = esquerda - l1 - l2 - l3;
    // Of the 95 available, the four boxes get about 20, 24.7, 30.4 and 20. The last width is the
    // remainder, so the row ends exactly at xd whatever the shares are.
    caixa(c, kPrincipal, my, l1, h, QStringLiteral("Data do Documento"), TFormatos::TextoData(p.DataEmissao));
    caixa(c, kPrincipal + l1, my, l2, h, QStringLiteral("Num. do Documento"), p.Documento);
    caixa(c, kPrincipal + l1 + l2, my, l3, h, QStringLiteral("Espécie Doc"), p.FormaPagtoNome);
    caixa(c, kPrincipal + l1 + l2 + l3, my, l4, h, QStringLiteral("Processamento"), TFormatos::TextoData(p.DataEmissao));
    caixa(c, xd, my, kDireita, h, QStringLiteral("(-) Abatimento"), {});
    my += h;
    // The notice frame is as high as three boxes and my stays where it is, so the three amount
    // boxes drawn next stand beside it. Their loop moves my past both.
    c.frame(QRectF(kPrincipal, my, esquerda, 3 * h), 0.15);
    c.lines(QRectF(kPrincipal + 2, my + 6, esquerda - 4, 3 * h - 6),
            Canvas::wrap(QStringLiteral("TODAS AS INFORMAÇÕES DESTE CARNÊ SÃO DE EXCLUSIVA RESPONSABILIDADE DO CEDENTE"),
                         fonts::sans(7, true), esquerda - 4),
            fonts::sans(7, true), Qt::AlignHCenter);
    for (const char* r : {"(+) Mora / Multa", "(+) Outros Acrécimos", "(=) Valor Cobrado"}) {
        caixa(c, xd, my, kDireita, h, QString::fromUtf8(r), {});
        my += h;
    }
    // The drawee.
    const double sacadoAltura = 14;
    // The main part ends here at 42 + 14 = 56 below the top, shorter than the stub, and spans the
    // full width including the amounts column.
    c.frame(QRectF(kPrincipal, my, largura, sacadoAltura), 0.15);
    c.text(QRectF(kPrincipal + 0.8, my + 0.3, 20, 3), QStringLiteral("Sacador"), fonts::sans(5.5));
    c.text(QRectF(kPrincipal + 2, my + 3, largura - 4, 4.5),
           Canvas::elide(p.NomeCliente + QStringLiteral("      CPF | CNPJ: ") + p.CpfCnpj, fonts::sans(8, true), largura - 4),
           fonts::sans(8, true));
    c.text(QRectF(kPrincipal + 2, my + 7.5, largura - 4, 4.5), Canvas::elide(p.EnderecoCompleto, fonts::sans(8), largura - 4),
           fonts::sans(8));

    // ---- the cut line below the coupon ----
    tracejada(c, kMargem, y + kAltura - 2, kMargem + kLargura, y + kAltura - 2);
}

void TFrmRelatorioCarne::Visualizar(QWidget* AParent) const
{
    zorv::ui::showPrintPreview(*this, AParent, QStringLiteral("Documento PDF"));
}
