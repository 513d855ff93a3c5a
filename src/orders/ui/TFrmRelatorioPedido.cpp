/*
 * Turns one sales order into fixed-position A4 pages. The constructor takes over the order's data
 * and settles the pagination: lines per page, page count and whether the summary needs a page to
 * itself. paintPage then draws one page by its zero-based index, taking its slice of lines from
 * LinhasDaPagina and adding the summary on the last page. Drawing only reads those values, so
 * pages can be painted in any order and more than once. The layout constants feed both the page
 * count and the drawing, which keeps the two in step when one changes.
 */
#include "TFrmRelatorioPedido.h"

#include "domain/TFormatos.h"
#include "platform/report/Canvas.h"
#include "platform/ui/PrintPreview.h"

#include <algorithm>

using zorv::Money;
using zorv::report::Canvas;
namespace fonts = zorv::report::fonts;

namespace {

// Millimetres of the A4 page.
constexpr double kMargem = 10;
constexpr double kLargura = 190;
constexpr double kTopoColunas = 76; // the column titles, under the header band
constexpr double kTopoLinhas = 83; // the first line
constexpr double kAlturaLinha = 5;
constexpr double kTopoRodape = 271; // the notes at the foot
// Room the summary must find under the last line. A 2 mm gap, 1 mm under its rule and four rows of
// 6 mm take 27 mm; a fifth row would still fit in 34, a sixth would not.
constexpr double kAlturaResumo = 34;

// "LABEL: value" from x, the label bold; returns where the value ends.
void rotulo(Canvas& c, double x, double y, double largura, const QString& r, const QString& valor)
{
    const QFont fr = fonts::sans(7, true);
    const QFont fv = fonts::sans(8);
    // The extra 1.5 mm separates the bold label from its value.
    const double lr = Canvas::textWidth(r, fr) + 1.5;
    c.text(QRectF(x, y, lr, 5), r, fr);
    // The value is cut to the width the label leaves; the floor of 1 mm keeps the rectangle
    // positive when the label alone fills it.
    c.text(QRectF(x + lr, y, std::max(1.0, largura - lr), 5), Canvas::elide(valor, fv, std::max(1.0, largura - lr)), fv);
}

// One column of the line table. x counts from the page's edge and neighbours are 1 mm apart: the
// first ends at 10 + 28 = 38, the second starts at 39. The last ends at 200, the right margin.
struct Coluna {
    const char* titulo;
    double x;
    double largura;
    Qt::Alignment alinhamento;
};
// REFERÊNCIA, DESCRIÇÃO, VALOR TOTAL, VL. UNITÁRIO, DESCONTO, QTDE.
const Coluna kColunas[] = {
    {"REFERÊNCIA:", kMargem, 28, Qt::AlignLeft},        {"DESCRIÇÃO:", kMargem + 29, 75, Qt::AlignLeft},
    {"VALOR TOTAL", kMargem + 105, 22, Qt::AlignRight}, {"VL. UNITÁRIO", kMargem + 128, 22, Qt::AlignRight},
    {"DESCONTO", kMargem + 151, 18, Qt::AlignRight},    {"QTDE:", kMargem + 170, 20, Qt::AlignRight},
};

} // namespace

// ADados is moved into FDados, so the body must count the lines from FDados.
TFrmRelatorioPedido::TFrmRelatorioPedido(TPedidoVendaDados::TRelatorio ADados, QDate AEmissao)
    : FDados(std::move(ADados)), FEmissao(AEmissao)
{
    // (271 - 2 - 83) / 5 is 37.2, cut to 37 lines a page; the 2 mm keep the last line off the rule
    // above the notes.
    FLinhasPorPagina = std::max(1, int((kTopoRodape - 2 - kTopoLinhas) / kAlturaLinha));
    const int n = int(FDados.Itens.size());
    // Rounds up: 37 lines take one page, 38 take two. An order without lines still gets one page
    // for its header and summary.
    FPaginas = std::max(1, (n + FLinhasPorPagina - 1) / FLinhasPorPagina);
    const int naUltima = n - (FPaginas - 1) * FLinhasPorPagina;
    const double livre = kTopoRodape - 2 - (kTopoLinhas + naUltima * kAlturaLinha);
    if (livre < kAlturaResumo) {
        FResumoEmPaginaPropria = true;
        ++FPaginas;
    }
}

QString TFrmRelatorioPedido::title() const
{
    return QStringLiteral("Pedido de Venda %1").arg(FDados.Codigo);
}

// Both ends are capped at the number of lines, so a page added for the summary gets an empty
// range: 31 lines give {31, 31} for index 1, while 40 lines give {37, 40}.
std::pair<int, int> TFrmRelatorioPedido::LinhasDaPagina(int AIndice) const
{
    const int n = int(FDados.Itens.size());
    const int inicio = std::min(n, AIndice * FLinhasPorPagina);
    return {inicio, std::min(n, inicio + FLinhasPorPagina)};
}

void TFrmRelatorioPedido::paintPage(Canvas& c, int AIndice) const
{
    const TPedidoVendaDados::TRelatorio& d = FDados;

    // ---- header band ----
    c.text(QRectF(kMargem, 10, 120, 8), QStringLiteral("PEDIDO DE VENDAS"), fonts::sans(14, true));
    c.text(QRectF(kMargem + 120, 10, 70, 4), QStringLiteral("Emissão: ") + TFormatos::TextoData(FEmissao), fonts::sans(8),
           Qt::AlignRight | Qt::AlignVCenter);
    c.text(QRectF(kMargem + 120, 14, 70, 4), QStringLiteral("Página: %1 de %2").arg(AIndice + 1).arg(FPaginas), fonts::sans(8),
           Qt::AlignRight | Qt::AlignVCenter);
    c.text(QRectF(kMargem, 19, kLargura, 5), d.EmpresaNome, fonts::sans(10, true));
    rotulo(c, kMargem, 24, 80, QStringLiteral("Telefone:"), d.EmpresaFone);
    c.text(QRectF(kMargem + 80, 24, 110, 5), d.EmpresaSite, fonts::sans(8));
    c.line(kMargem, 30, kMargem + kLargura, 30);

    rotulo(c, kMargem, 31, 40, QStringLiteral("PEDIDO:"), QString::number(d.Codigo));
    rotulo(c, kMargem + 40, 31, 55, QStringLiteral("NUMERO:"), d.Documento);
    rotulo(c, kMargem + 95, 31, 50, QStringLiteral("DATA DO PEDIDO:"), TFormatos::TextoData(d.DataPedido));
    rotulo(c, kMargem + 145, 31, 45, QStringLiteral("PREV. ENTREGA:"), TFormatos::TextoData(d.DataEntrega));

    c.frame(QRectF(kMargem, 37, kLargura, 37));
    // Six rows 6 mm apart; the last starts at 68 and ends at 73, just inside the frame's bottom
    // edge at 74.
    double y = 38;
    rotulo(c, kMargem + 1, y, 100, QStringLiteral("NME/RAZAO SOCIAL:"), d.ClienteNome);
    rotulo(c, kMargem + 101, y, 45, QStringLiteral("CNPJ/CPF:"), d.ClienteCNPJ);
    rotulo(c, kMargem + 146, y, 43, QStringLiteral("I.E./RG"), d.ClienteIE);
    y += 6;
    rotulo(c, kMargem + 1, y, 100, QStringLiteral("ENDEREÇO:"), d.ClienteEndereco);
    rotulo(c, kMargem + 101, y, 30, QStringLiteral("NUMERO:"), d.ClienteNumero);
    rotulo(c, kMargem + 131, y, 58, QStringLiteral("BAIRRO:"), d.ClienteBairro);
    y += 6;
    rotulo(c, kMargem + 1, y, 40, QStringLiteral("CEP:"), d.ClienteCEP);
    rotulo(c, kMargem + 41, y, 100, QStringLiteral("MUNICIPIO:"), d.ClienteCidade);
    rotulo(c, kMargem + 146, y, 43, QStringLiteral("UF:"), d.ClienteUF);
    y += 6;
    rotulo(c, kMargem + 1, y, 60, QStringLiteral("FONE:"), d.ClienteFone);
    rotulo(c, kMargem + 61, y, 60, QStringLiteral("CELULAR:"), d.ClienteCelular);
    rotulo(c, kMargem + 121, y, 68, QStringLiteral("CONTATO:"), d.ClienteContato);
    y += 6;
    rotulo(c, kMargem + 1, y, 188, QStringLiteral("EMAIL DO CLIENTE:"), d.ClienteEmail);
    y += 6;
    rotulo(c, kMargem + 1, y, 100, QStringLiteral("TRANSPORTADORA:"), d.TransportadoraNome);
    rotulo(c, kMargem + 101, y, 88, QStringLiteral("REPRESENTANTE:"), d.VendedorNome);

    // ---- column titles ----
    c.fill(QRectF(kMargem, kTopoColunas, kLargura, 6), QColor(225, 225, 225));
    for (const Coluna& col : kColunas)
        c.text(QRectF(col.x, kTopoColunas, col.largura, 6), QString::fromUtf8(col.titulo), fonts::sans(7, true),
               col.alinhamento | Qt::AlignVCenter);

    // ---- lines ----
    const auto [inicio, fim] = LinhasDaPagina(AIndice);
    // y now follows the table; after the loop it marks the end of the last line, which places the
    // summary.
    y = kTopoLinhas;
    const QFont fl = fonts::sans(8);
    for (int i = inicio; i < fim; ++i) {
        const TItemPedido& it = d.Itens[std::size_t(i)];
        // Same order as kColunas, since value k is drawn in column k: a column added or moved must
        // change in both, and in the loop's bound.
        const QString valores[] = {it.Referencia,
                                   it.Descricao,
                                   TFormatos::TextoValor(it.VlrTotal),
                                   TFormatos::TextoValor(it.VlrUnit),
                                   TFormatos::TextoValor(it.VlrDesconto),
                                   TextoQuantidade(it.Qtde)};
        for (int k = 0; k < 6; ++k) {
            const Coluna& col = kColunas[k];
            c.text(QRectF(col.x, y, col.largura, kAlturaLinha), Canvas::elide(valores[k], fl, col.largura), fl,
                   col.alinhamento | Qt::AlignVCenter);
        }
        y += kAlturaLinha;
    }

    // ---- summary, on the last page ----
    if (AIndice == FPaginas - 1) {
        // On a shared page 30 lines end at 233, so the summary starts at 235 and its rows end at
        // 260, above the notes at 271.
        const double topo = FResumoEmPaginaPropria ? kTopoLinhas : y + 2;
        c.line(kMargem, topo, kMargem + kLargura, topo);
        const std::pair<QString, QString> resumo[] = {
            {QStringLiteral("VALOR BRUTO:"), TFormatos::TextoValor(d.Bruto)},
            {QStringLiteral("DESCONTO:"), TFormatos::TextoValor(d.Desconto)},
            {QStringLiteral("QUANTIDADE:"), d.Quantidade.format(0, false)},
            {QStringLiteral("TOTAL DO PEDIDO:"), TFormatos::TextoValor(d.Total)},
        };
        double ry = topo + 1;
        for (const auto& [r, v] : resumo) {
            c.text(QRectF(kMargem + 110, ry, 50, 6), r, fonts::sans(8, true), Qt::AlignRight | Qt::AlignVCenter);
            c.text(QRectF(kMargem + 162, ry, 28, 6), v, fonts::sans(9, true), Qt::AlignRight | Qt::AlignVCenter);
            ry += 6;
        }
        // These 105 mm end before the labels of the amounts, which begin 110 mm from the margin.
        rotulo(c, kMargem, topo + 1, 105, QStringLiteral("FORMA DE PAGAMENTO:"), d.FormaPagtoNome);
    }

    // ---- column footer: the notes ----
    c.line(kMargem, kTopoRodape, kMargem + kLargura, kTopoRodape);
    c.text(QRectF(kMargem, kTopoRodape + 1, kLargura, 4), QStringLiteral("OBSERVAÇÕES"), fonts::sans(7, true));
    c.lines(QRectF(kMargem, kTopoRodape + 5, kLargura, 12), Canvas::wrap(d.Observacao, fonts::sans(8), kLargura, 3),
            fonts::sans(8));
}

void TFrmRelatorioPedido::Visualizar(QWidget* AParent) const
{
    zorv::ui::showPrintPreview(*this, AParent, QStringLiteral("Documento PDF"));
}
