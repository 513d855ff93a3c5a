#include "domain/TConversaoCFOP.h"

#include "platform/fiscal/FiscalTables.h"

#include <QStringList>

namespace {

// One table of the operations the CFOPs name and what each does to this shop's stock, seen
// from both sides: the purchase import (a supplier's exit note, 5xxx to 7xxx, received by this
// shop) and the NF-e this shop issues (its own exit notes, and its own entry notes, 1xxx to
// 3xxx, for goods that come with no note of the sender's). A row covers the codes of one side
// whose last three digits fall in [de, ate].
//
// The rule that keeps both sides whole: goods move once, with the note that changes whose
// stock they are, and what one side's note moves the other side's note moves too.
//   - A remittance of goods that stay the sender's (demonstration, repair, exhibition, deposit,
//     industrialisation, loan, sale outside the shop, containers) and its return move nothing,
//     on either side: the purchase import never entered them.
//   - Consignment: the consignee enters the goods with the remittance (x917) and takes them
//     out with its return (x918) or its sale; the consignor's goods stay its own until it bills
//     them (x111 to x114), so neither its remittance nor the goods coming back move its stock.
//   - A sale for future delivery: the billing (x922) moves nothing, the delivery (x116, x117)
//     moves the goods. A sale to order: the first seller's goods leave with its sale (x118,
//     x119), the final buyer's enter with the intermediary's sale (x120); the remittance on
//     the intermediary's behalf (x923) moves nothing, nor does the intermediary's own sale.
//   - Returns: this shop's return of what it bought (x201, x202...) takes the goods out; a
//     customer's return that this shop notes itself (1202, 2202...) brings them in. A return
//     received as the customer's own note is no purchase and the import does not enter it (its
//     posting would set the product's cost from the note).
//   - Services, energy, fixed assets and use or consumption materials, ICMS credits, value
//     annulments and symbolic entries move nothing.
//
// The money of this shop's own note follows the same operations: a sale (its billing for a
// future delivery, x922, included), a service, energy or a fixed asset sold carries the
// customer's payment, and an entry note of goods, services, fixed assets or materials bought
// carries the shop's; the delivery of what was billed before (x116, x117), a remittance and its
// return, a transfer, a return of goods or an annulment of value, an ICMS credit, a gift or a
// sample, a write-off and a sale already on a receipt (x929) carry none.
enum class Lado { Saida, Entrada };

struct Grupo {
    Lado lado;
    int de, ate;
    int digito; // 0: every first digit of the side; otherwise only that one (a code abroad, 7xxx, that means another thing)
    bool entraNaCompra; // exits: a supplier's note of this code brings its goods into this shop's stock
    bool moveNaEmissao; // this shop's own note of this code moves its goods: out with an exit, in with an entry
    bool pagaNaEmissao; // this shop's own note of this code carries a payment: received with an exit, paid with an entry
    int entrada; // exits: the last three digits of the purchase's entry CFOP; 0 keeps the supplier's
    bool st; // exits: goods under tax substitution, sold later as 5405 with CSOSN 500
    const char* natureza; // exits: the operation in words, for the purchase import's user
};

const char* const kCompra = "Compra";
const char* const kTransferencia = "Transferência";
const char* const kDevolucao = "Devolução de mercadoria desta loja: não entra como compra";
const char* const kRetorno = "Retorno de mercadoria desta loja: não entra como compra";
const char* const kRemessa = "Remessa de mercadoria que continua sendo do remetente";
const char* const kServico = "Energia elétrica, comunicação ou transporte: não é mercadoria";
const char* const kSemMercadoria = "Lançamento fiscal sem mercadoria";
const char* const kAtivo = "Bem do ativo imobilizado ou material de uso e consumo: não é mercadoria para revenda";

constexpr Lado S = Lado::Saida;
constexpr Lado E = Lado::Entrada;

const Grupo kGrupos[] = {
    // Exit codes (5xxx, 6xxx, 7xxx): the supplier's operation, or this shop's own exit.
    {S, 101, 108, 0, true, true, true, 102, false, kCompra},
    {S, 109, 110, 0, true, true, true, 102, false, kCompra},
    {S, 111, 114, 0, false, true, true, 113, false, "Venda de mercadoria recebida antes em consignação: entrou com a remessa"},
    {S, 115, 115, 0, true, true, true, 102, false, kCompra},
    {S, 116, 117, 0, true, true, false, 117, false, "Entrega de venda para entrega futura"},
    {S, 118, 119, 0, false, true, true, 118, false, "Venda à ordem: a mercadoria foi entregue a outro destinatário"},
    {S, 120, 120, 0, true, false, true, 121, false, "Venda à ordem: compra recebida do vendedor remetente"},
    {S, 122, 123, 0, false, true, true, 122, false, "Mercadoria remetida a terceiro para industrialização"},
    {S, 124, 125, 0, true, false, true, 0, false, "Industrialização efetuada para esta loja"},
    {S, 127, 127, 0, true, true, true, 102, false, kCompra},
    {S, 129, 129, 0, true, true, true, 102, false, kCompra},
    {S, 131, 131, 0, true, true, false, 131, false, "Remessa de ato cooperativo"},
    {S, 132, 132, 0, false, false, true, 132, false, "Fixação de preço de mercadoria remetida antes"},
    {S, 151, 152, 0, true, true, false, 152, false, kTransferencia},
    {S, 153, 153, 0, false, false, false, 153, false, kServico},
    {S, 155, 156, 0, true, true, false, 152, false, kTransferencia},
    {S, 159, 160, 0, true, true, true, 159, false, "Fornecimento de ato cooperativo"},
    {S, 201, 202, 0, false, true, false, 0, false, kDevolucao},
    {S, 205, 207, 0, false, false, false, 0, false, "Anulação de valor: não há mercadoria"},
    {S, 208, 209, 0, false, true, false, 0, false, kDevolucao},
    {S, 210, 210, 0, false, true, false, 202, false, kDevolucao},
    {S, 211, 213, 0, false, true, false, 0, false, kDevolucao},
    {S, 214, 215, 0, false, false, false, 0, false, kDevolucao}, // a price fixing returned: no goods
    {S, 216, 216, 0, false, true, false, 0, false, kDevolucao},
    {S, 251, 258, 0, false, false, true, 253, false, kServico},
    {S, 301, 307, 0, false, false, true, 303, false, kServico},
    {S, 351, 360, 0, false, false, true, 353, false, kServico},
    {S, 401, 405, 0, true, true, true, 403, true, kCompra},
    {S, 408, 409, 0, true, true, false, 409, true, kTransferencia},
    {S, 410, 411, 0, false, true, false, 0, false, kDevolucao},
    {S, 412, 412, 0, false, false, false, 553, false, kDevolucao},
    {S, 413, 413, 0, false, false, false, 411, false, kDevolucao},
    {S, 414, 415, 0, false, false, false, 949, false, "Remessa para venda fora do estabelecimento"},
    {S, 451, 452, 0, false, false, false, 0, false, kRemessa},
    {S, 453, 455, 0, false, false, false, 0, false, kRetorno},
    {S, 456, 456, 0, false, false, false, 0, false, kSemMercadoria},
    {S, 501, 502, 0, true, true, true, 501, false, "Remessa com fim específico de exportação"},
    {S, 503, 503, 0, false, true, false, 503, false, kDevolucao},
    {S, 504, 504, 7, false, true, true, 949, false, "Exportação de mercadoria de lote de exportação"},
    {S, 504, 505, 0, false, false, false, 949, false, kRemessa},
    {S, 551, 551, 0, false, false, true, 0, false, kAtivo},
    {S, 552, 552, 7, false, true, true, 552, false, "Produtos para uso ou consumo de bordo"},
    {S, 552, 552, 0, false, false, false, 0, false, kAtivo},
    {S, 553, 553, 0, false, false, false, 553, false, kDevolucao},
    {S, 554, 554, 0, false, false, false, 555, false, kRemessa},
    {S, 555, 555, 0, false, false, false, 554, false, kRetorno},
    {S, 556, 556, 0, false, false, false, 202, false, kDevolucao},
    {S, 557, 557, 0, false, false, false, 557, false, kAtivo},
    {S, 601, 606, 0, false, false, false, 0, false, "Transferência de crédito ou saldo de ICMS: não há mercadoria"},
    {S, 651, 656, 0, true, true, true, 652, false, kCompra},
    {S, 657, 657, 0, false, false, false, 949, false, "Remessa para venda fora do estabelecimento"},
    {S, 658, 659, 0, true, true, false, 659, false, kTransferencia},
    {S, 660, 662, 0, false, true, false, 0, false, kDevolucao},
    {S, 663, 663, 0, false, false, false, 663, false, kRemessa},
    {S, 664, 665, 0, false, false, false, 664, false, kRetorno},
    {S, 666, 666, 0, false, false, false, 923, false,
     "Remessa por conta e ordem de terceiros: a mercadoria entra com a nota de venda"},
    {S, 667, 667, 0, true, true, true, 652, false, kCompra},
    {S, 901, 901, 0, false, false, false, 0, false, kRemessa},
    {S, 902, 903, 0, false, false, false, 0, false, kRetorno},
    {S, 904, 905, 0, false, false, false, 0, false, kRemessa},
    {S, 906, 907, 0, false, false, false, 0, false, kRetorno},
    {S, 908, 908, 0, false, false, false, 0, false, kRemessa},
    {S, 909, 909, 0, false, false, false, 0, false, kRetorno},
    {S, 910, 910, 0, true, true, false, 910, false, "Bonificação, doação ou brinde"},
    {S, 911, 911, 0, false, true, false, 911, false, "Amostra grátis: não é mercadoria para revenda"},
    {S, 912, 912, 0, false, false, false, 912, false, "Remessa para demonstração: a mercadoria continua sendo do remetente"},
    {S, 913, 913, 0, false, false, false, 913, false, kRetorno},
    {S, 914, 914, 0, false, false, false, 914, false, kRemessa},
    {S, 915, 915, 0, false, false, false, 915, false, "Remessa para conserto: a mercadoria continua sendo do remetente"},
    {S, 916, 916, 0, false, false, false, 916, false, kRetorno},
    {S, 917, 917, 0, true, false, false, 917, false, "Remessa em consignação"},
    {S, 918, 918, 0, false, true, false, 0, false, "Devolução de consignação: não entra como compra"},
    {S, 919, 919, 0, false, false, false, 0, false, "Devolução de consignação: não entra como compra"},
    {S, 920, 920, 0, false, false, false, 920, false, kRemessa},
    {S, 921, 921, 0, false, false, false, 921, false, kRetorno},
    {S, 922, 922, 0, false, false, true, 922, false, "Simples faturamento: a mercadoria entra com a nota de entrega"},
    {S, 923, 923, 0, false, false, false, 923, false,
     "Remessa por conta e ordem de terceiros: a mercadoria entra com a nota de venda"},
    {S, 924, 924, 0, false, false, false, 924, false, kRemessa},
    {S, 925, 925, 0, false, false, false, 925, false, kRetorno},
    {S, 926, 926, 0, false, false, false, 949, false, kSemMercadoria},
    {S, 927, 928, 0, false, true, false, 949, false, "Baixa de estoque do emitente: não há mercadoria para esta loja"},
    {S, 929, 929, 0, true, false, false, 102, false, "Compra registrada em equipamento Emissor de Cupom Fiscal"},
    {S, 930, 930, 0, false, false, false, 0, false, kDevolucao},
    {S, 931, 931, 0, false, false, false, 0, false, kServico},
    {S, 932, 933, 0, false, false, true, 0, false, kServico},
    {S, 934, 934, 0, false, false, false, 934, false, kSemMercadoria},
    {S, 949, 949, 0, true, true, true, 102, false, "Outra saída de mercadoria: tratada como compra"},

    // Entry codes (1xxx, 2xxx, 3xxx): this shop's own entry note.
    {E, 101, 102, 0, false, true, true, 0, false, nullptr}, // bought from a producer, imported
    {E, 111, 113, 0, false, false, true, 0, false, nullptr}, // entered with the consignment
    {E, 116, 117, 0, false, true, false, 0, false, nullptr}, // the delivery of a purchase for future delivery
    {E, 118, 118, 0, false, false, true, 0, false, nullptr}, // sale to order, delivered elsewhere
    {E, 120, 121, 0, false, true, true, 0, false, nullptr}, // sale to order, received from the seller
    {E, 122, 122, 0, false, false, true, 0, false, nullptr}, // sent straight to the industrialiser
    {E, 124, 125, 0, false, true, true, 0, false, nullptr},
    {E, 126, 126, 0, false, false, true, 0, false, nullptr}, // for use in services
    {E, 127, 127, 0, false, true, true, 0, false, nullptr},
    {E, 128, 128, 0, false, false, true, 0, false, nullptr},
    {E, 129, 129, 0, false, true, true, 0, false, nullptr},
    {E, 131, 131, 0, false, true, false, 0, false, nullptr},
    {E, 132, 135, 0, false, false, true, 0, false, nullptr},
    {E, 151, 152, 0, false, true, false, 0, false, nullptr},
    {E, 153, 154, 0, false, false, false, 0, false, nullptr},
    {E, 159, 159, 0, false, true, true, 0, false, nullptr},
    {E, 201, 204, 0, false, true, false, 0, false, nullptr}, // a customer's return
    {E, 205, 207, 0, false, false, false, 0, false, nullptr},
    {E, 208, 213, 0, false, true, false, 0, false, nullptr},
    {E, 214, 214, 0, false, false, false, 0, false, nullptr},
    {E, 215, 216, 0, false, true, false, 0, false, nullptr},
    {E, 251, 257, 0, false, false, true, 0, false, nullptr},
    {E, 301, 306, 0, false, false, true, 0, false, nullptr},
    {E, 351, 360, 0, false, false, true, 0, false, nullptr},
    {E, 401, 403, 0, false, true, true, 0, false, nullptr},
    {E, 406, 407, 0, false, false, true, 0, false, nullptr},
    {E, 408, 411, 0, false, true, false, 0, false, nullptr},
    {E, 414, 415, 0, false, false, false, 0, false, nullptr},
    {E, 451, 456, 0, false, false, false, 0, false, nullptr},
    {E, 501, 501, 0, false, true, false, 0, false, nullptr},
    {E, 503, 504, 0, false, true, false, 0, false, nullptr},
    {E, 505, 506, 0, false, false, false, 0, false, nullptr},
    {E, 551, 551, 0, false, false, true, 0, false, nullptr}, // a fixed asset bought
    {E, 552, 555, 0, false, false, false, 0, false, nullptr},
    {E, 556, 556, 0, false, false, true, 0, false, nullptr}, // use or consumption materials bought
    {E, 557, 557, 0, false, false, false, 0, false, nullptr},
    {E, 601, 605, 0, false, false, false, 0, false, nullptr},
    {E, 651, 653, 0, false, true, true, 0, false, nullptr},
    {E, 657, 657, 0, false, false, false, 0, false, nullptr},
    {E, 658, 662, 0, false, true, false, 0, false, nullptr},
    {E, 663, 664, 0, false, false, false, 0, false, nullptr},
    {E, 667, 667, 0, false, false, true, 0, false, nullptr},
    {E, 901, 909, 0, false, false, false, 0, false, nullptr},
    {E, 910, 910, 0, false, true, false, 0, false, nullptr},
    {E, 911, 916, 0, false, false, false, 0, false, nullptr},
    {E, 917, 917, 0, false, true, false, 0, false, nullptr}, // consignment received
    {E, 918, 921, 0, false, false, false, 0, false, nullptr},
    {E, 922, 922, 0, false, false, true, 0, false, nullptr}, // a purchase billed before its delivery
    {E, 923, 926, 0, false, false, false, 0, false, nullptr},
    {E, 930, 931, 0, false, false, false, 0, false, nullptr},
    {E, 932, 933, 0, false, false, true, 0, false, nullptr}, // services taken
    {E, 934, 934, 0, false, false, false, 0, false, nullptr},
    {E, 949, 949, 0, false, true, true, 0, false, nullptr},
};

const Grupo* grupoDe(Lado lado, int digito, int resto)
{
    for (const Grupo& g : kGrupos)
        if (g.lado == lado && (g.digito == 0 || g.digito == digito) && resto >= g.de && resto <= g.ate) return &g;
    return nullptr;
}

QString descricao(int cfop)
{
    try {
        return zorv::fiscal::FiscalTables::cfopDescription(cfop);
    } catch (const std::exception&) {
        return {};
    }
}

// The entry code the table holds: the one given, else x949 of its group of entries.
int entradaOficial(int codigo)
{
    try {
        if (!zorv::fiscal::FiscalTables::cfopDescription(codigo).isEmpty()) return codigo;
        return codigo / 1000 * 1000 + 949;
    } catch (const std::exception&) {
        return codigo; // the table cannot be read: as computed
    }
}

} // namespace

TConversaoCFOP TTabelaCFOP::Converter(const QString& ACFOPNota)
{
    bool ok = false;
    const int cfop = ACFOPNota.trimmed().toInt(&ok);
    return Converter(ok ? cfop : 0);
}

TConversaoCFOP TTabelaCFOP::Converter(int ACFOPNota)
{
    TConversaoCFOP c;
    c.CFOPNota = ACFOPNota > 0 ? ACFOPNota : 0;
    c.Descricao = c.CFOPNota > 0 ? descricao(c.CFOPNota) : QString();
    const int digito = c.CFOPNota / 1000;
    const int resto = c.CFOPNota % 1000;
    if (c.CFOPNota < 1000 || c.CFOPNota > 9999 || digito == 4 || digito == 8 || digito == 9) {
        // Not a CFOP: treated as the usual purchase.
        c.Natureza = QStringLiteral("CFOP inválido: tratado como compra");
        return c;
    }
    if (digito <= 3) {
        // The emitter's own entry: nothing was sold to this shop.
        c.MovimentaEstoque = false;
        c.CFOPEntrada = entradaOficial(digito * 1000 + 949);
        c.Natureza = QStringLiteral("Operação de entrada do emitente: não é uma venda para esta loja");
        return c;
    }
    const int entrada = digito - 4; // 5 -> 1, 6 -> 2, 7 -> 3
    const Grupo* g = grupoDe(Lado::Saida, digito, resto);
    if (!g) {
        c.CFOPEntrada = entradaOficial(entrada * 1000 + 102);
        c.Natureza = QStringLiteral("CFOP fora da tabela oficial: tratado como compra");
        return c;
    }
    c.MovimentaEstoque = g->entraNaCompra;
    c.Natureza = QString::fromUtf8(g->natureza);
    c.CFOPEntrada = entradaOficial(entrada * 1000 + (g->entrada > 0 ? g->entrada : resto));
    if (g->st) {
        c.CFOP = 5405;
        c.CSOSN = 500;
    }
    return c;
}

std::vector<TConversaoCFOP> TTabelaCFOP::Tabela()
{
    std::vector<TConversaoCFOP> r;
    QList<int> codigos;
    try {
        codigos = zorv::fiscal::FiscalTables::cfopCodes();
    } catch (const std::exception&) {
        return r;
    }
    for (int c : codigos)
        if (c >= 5000) r.push_back(Converter(c));
    return r;
}

QString TTabelaCFOP::Descricao(int ACFOP)
{
    return descricao(ACFOP);
}

bool TTabelaCFOP::PagamentoEmissao(int ATpNF, int ACFOP)
{
    const bool saida = ATpNF == 1;
    const int digito = ACFOP / 1000;
    const int resto = ACFOP % 1000;
    // A code of the other direction is refused by the authority: such a note moves nothing.
    if (ACFOP < 1000 || ACFOP > 9999 || (saida ? digito < 5 || digito > 7 : digito < 1 || digito > 3)) return false;
    // A code the table does not hold carries a payment, as "another exit" or "another entry" does.
    const Grupo* g = grupoDe(saida ? Lado::Saida : Lado::Entrada, digito, resto);
    return !g || g->pagaNaEmissao;
}

bool TTabelaCFOP::PagamentoOpcional(int ATpNF, int ACFOP)
{
    const bool saida = ATpNF == 1;
    const int digito = ACFOP / 1000;
    const int resto = ACFOP % 1000;
    if (ACFOP < 1000 || ACFOP > 9999 || (saida ? digito < 5 || digito > 7 : digito < 1 || digito > 3)) return false;
    return resto == 949 || !grupoDe(saida ? Lado::Saida : Lado::Entrada, digito, resto);
}

TMovimentoEstoqueNFe TTabelaCFOP::MovimentoEmissao(int AFinNFe, int ATpNF, int ACFOP)
{
    // A complementary or adjustment note corrects the values or taxes of a note issued before,
    // whose goods moved with it.
    if (AFinNFe == 2 || AFinNFe == 3) return TMovimentoEstoqueNFe::Nenhum;
    const bool saida = ATpNF == 1;
    const int digito = ACFOP / 1000;
    const int resto = ACFOP % 1000;
    // A code of the other direction is refused by the authority: such a note moves nothing.
    if (ACFOP < 1000 || ACFOP > 9999 || (saida ? digito < 5 || digito > 7 : digito < 1 || digito > 3))
        return TMovimentoEstoqueNFe::Nenhum;
    // A code the table does not hold moves the goods, as "another exit" or "another entry" does.
    const Grupo* g = grupoDe(saida ? Lado::Saida : Lado::Entrada, digito, resto);
    if (g && !g->moveNaEmissao) return TMovimentoEstoqueNFe::Nenhum;
    return saida ? TMovimentoEstoqueNFe::Saida : TMovimentoEstoqueNFe::Entrada;
}

bool TTabelaCFOP::Devolucao(int ACFOP)
{
    if (ACFOP < 1000 || ACFOP > 9999) return false;
    return descricao(ACFOP).contains(QStringLiteral("devolução"), Qt::CaseInsensitive);
}

QString TTabelaCFOP::RecusaFinalidade(int AFinNFe, const std::vector<int>& ACFOPs)
{
    QStringList codigos;
    for (int cfop : ACFOPs) {
        const bool devolucao = Devolucao(cfop);
        const bool recusado = AFinNFe == 4 ? !devolucao : devolucao && AFinNFe != 2;
        if (recusado && !codigos.contains(QString::number(cfop))) codigos << QString::number(cfop);
    }
    if (codigos.isEmpty()) return {};
    const bool um = codigos.size() == 1;
    const QString ultimo = codigos.takeLast();
    const QString lista = codigos.isEmpty() ? ultimo : codigos.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo;
    if (AFinNFe == 4)
        return QStringLiteral("A SEFAZ rejeita esta NF-e (rejeição 327): uma nota de devolução só leva CFOP de devolução de "
                              "mercadoria, e %1 %2 não %3.\r\nUse nos itens o CFOP de devolução da operação (1202, 2202, 5202, "
                              "6202...) ou escolha outra finalidade. Nada foi enviado nem lançado.")
            .arg(um ? QStringLiteral("o CFOP") : QStringLiteral("os CFOPs"), lista,
                 um ? QStringLiteral("é de devolução") : QStringLiteral("são de devolução"));
    return QStringLiteral(
               "A SEFAZ rejeita esta NF-e (rejeição 328): %1 %2 %3 de devolução de mercadoria e só pode%4 ir numa nota "
               "de finalidade DEVOLUÇÃO (ou COMPLEMENTAR).\r\nEscolha a finalidade DEVOLUÇÃO e informe a chave da "
               "nota devolvida, ou use outro CFOP nos itens. Nada foi enviado nem lançado.")
        .arg(um ? QStringLiteral("o CFOP") : QStringLiteral("os CFOPs"), lista, um ? QStringLiteral("é") : QStringLiteral("são"),
             um ? QString() : QStringLiteral("m"));
}
