/*
 * Turns one TRelatorioReceber into either of two printable lists, the statement or the open
 * titles. All reading of the data happens in the constructors: helper functions format each title
 * into a row of text cells, and the texts, columns, rows and totals go to the ListReport base in
 * one call. Visualizar then only hands the finished object to the print preview.
 */
#include "TFrmRelReceb_Extrato.h"

#include "domain/TFormatos.h"
#include "platform/ui/PrintPreview.h"

using zorv::Money;
using namespace zorv::report;

namespace {

constexpr Qt::Alignment esquerda = Qt::AlignLeft;
constexpr Qt::Alignment direita = Qt::AlignRight;
constexpr Qt::Alignment centro = Qt::AlignHCenter;

// Gathers the texts into one value, because the constructors need them as a single expression in
// their base initialiser.
ListReportTexts textos(const QString& ATitulo, const QDateTime& AEmissao, const QString& ARodape)
{
    ListReportTexts t;
    t.title = ATitulo;
    t.issued = AEmissao;
    t.footer = ARodape;
    return t;
}

// One row of nine cells for each title, in the order the data holds them. The cells carry no
// column name, so their order has to follow the nine columns listed in the TFrmRelReceb_Extrato
// constructor; moving one means moving the other.
std::vector<ListRow> linhasExtrato(const TRelatorioReceber& d)
{
    std::vector<ListRow> r;
    r.reserve(d.Linhas.size());
    for (const TLinhaRelatorioReceber& l : d.Linhas)
        r.push_back({{TFormatos::TextoData(l.Data)},
                     {l.Documento},
                     {l.NomeCliente},
                     {TFormatos::TextoData(l.Vencimento)},
                     {TFormatos::TextoValor(l.ValorTotalTitulo)},
                     {TFormatos::TextoValor(l.DespesasTotal)},
                     {TFormatos::TextoValor(l.ValorPago)},
                     {TFormatos::TextoValor(l.ValorDiferenca)},
                     l.Pago() ? ListCell{QStringLiteral("PAGO"), Qt::black} : ListCell{QStringLiteral("RECEBER"), Qt::red}});
    return r;
}

// Six cells for each title, in the column order of the TFrmRelReceb_Receber constructor. Every
// line in the data is taken: nothing here filters out settled titles, so the caller has to supply
// the open ones.
std::vector<ListRow> linhasReceber(const TRelatorioReceber& d)
{
    std::vector<ListRow> r;
    r.reserve(d.Linhas.size());
    for (const TLinhaRelatorioReceber& l : d.Linhas)
        r.push_back({{l.Documento},
                     {l.NomeCliente},
                     {l.Historico},
                     {TFormatos::TextoData(l.Vencimento)},
                     {l.Descontado},
                     {TFormatos::TextoValor(l.ValorTotalTitulo)}});
    return r;
}

} // namespace

// The footer text is left empty here. The nine widths add up to 190, the same sum as in the open
// titles list, so a column can only grow at the cost of another if that sum is to hold.
TFrmRelReceb_Extrato::TFrmRelReceb_Extrato(const TRelatorioReceber& ADados, QDateTime AEmissao)
    : ListReport(textos(QStringLiteral("Extrato de Contas a Receber"), AEmissao, QString()),
                 {{QStringLiteral("Dt. Emissão"), 17, esquerda},
                  {QStringLiteral("Duplicata"), 21, esquerda},
                  {QStringLiteral("Cliente"), 44, esquerda},
                  {QStringLiteral("Dt. Vencto"), 17, esquerda},
                  {QStringLiteral("Vlr Parcela"), 18, direita},
                  {QStringLiteral("Vlr. Despsa"), 17, direita},
                  {QStringLiteral("Vlr Recebido"), 19, direita},
                  {QStringLiteral("Vlr Restante"), 19, direita},
                  {QStringLiteral("Situação"), 18, centro}},
                 linhasExtrato(ADados),
                 {{QStringLiteral("A Receber"), TFormatos::TextoValor(ADados.TotalTitulos)},
                  {QStringLiteral("Valor Pago:"), TFormatos::TextoValor(ADados.TotalPago)},
                  {QStringLiteral("Saldo a Receber:"), TFormatos::TextoValor(ADados.Saldo())}})
{}

void TFrmRelReceb_Extrato::Visualizar(QWidget* AParent) const
{
    zorv::ui::showPrintPreview(*this, AParent, QStringLiteral("Documento PDF"));
}

// The widths 24 + 52 + 52 + 20 + 16 + 26 again make 190.
TFrmRelReceb_Receber::TFrmRelReceb_Receber(const TRelatorioReceber& ADados, QDateTime AEmissao)
    : ListReport(textos(QStringLiteral("Contas a Receber"), AEmissao, ADados.RazaoSocial),
                 {{QStringLiteral("DOC"), 24, esquerda},
                  {QStringLiteral("Cliente"), 52, esquerda},
                  {QStringLiteral("Histórico"), 52, esquerda},
                  {QStringLiteral("Vencimento"), 20, esquerda},
                  {QStringLiteral("Borderô"), 16, centro},
                  {QStringLiteral("Valor"), 26, direita}},
                 linhasReceber(ADados), {{QStringLiteral("Totais =>"), TFormatos::TextoValor(ADados.TotalTitulos)}})
{}

void TFrmRelReceb_Receber::Visualizar(QWidget* AParent) const
{
    zorv::ui::showPrintPreview(*this, AParent, QStringLiteral("Documento PDF"));
}
