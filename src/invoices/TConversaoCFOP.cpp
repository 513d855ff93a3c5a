/*
 * Turns the CFOP a supplier wrote on a note into what the shop needs to enter it: the entry CFOP,
 * whether stock moves, a text on the nature of the operation and, for goods under tax
 * substitution, the codes of the later sale. The text form of Converter parses and hands on to the
 * integer form, which splits the code into its first digit and its last three, finds these in
 * kGrupos and checks the computed entry code against the official table. Errors thrown by that
 * table are caught here, so a conversion still gives a result. Nothing is kept between calls.
 */
#include "TConversaoCFOP.h"

#include "platform/fiscal/FiscalTables.h"

namespace {

// The operations by the last three digits of the supplier's CFOP (the same for 5xxx, 6xxx and
// 7xxx). entrada: the last three digits of the entry CFOP; 0 keeps the supplier's.
struct Grupo {
    // Both ends are included, so a single code is written with de equal to ate, as in 115, 115.
    int de, ate;
    bool estoque;
    int entrada;
    bool st; // goods under tax substitution: sold later as 5405, CSOSN 500
    // Held as UTF-8 bytes that Converter decodes with fromUtf8, so the source has to stay in UTF-8
    // for the accents to survive.
    const char* natureza;
};

const char* const kCompra = "Compra";
const char* const kTransferencia = "Transferência";
const char* const kDevolucao = "Devolução de mercadoria desta loja: não entra como compra";
const char* const kRetorno = "Retorno de mercadoria desta loja: não entra como compra";
const char* const kRemessa = "Remessa de mercadoria que continua sendo do remetente";
const char* const kServico = "Energia elétrica, comunicação ou transporte: não é mercadoria";
const char* const kSemMercadoria = "Lançamento fiscal sem mercadoria";
const char* const kAtivo = "Bem do ativo imobilizado ou material de uso e consumo: não é mercadoria para revenda";

// The ranges do not overlap, so the order of the rows has no effect (930 stands after 931 to 933).
// A new row must keep to that, since grupoDe takes the first match. Codes between the ranges, such
// as 121 or 126, have no row and are settled in Converter.
const Grupo kGrupos[] = {
    {101, 108, true, 102, false, kCompra},
    {109, 110, true, 102, false, kCompra},
    {111, 114, false, 113, false, "Venda de mercadoria recebida antes em consignação: entrou com a remessa"},
    {115, 115, true, 102, false, kCompra},
    {116, 117, true, 117, false, "Entrega de venda para entrega futura"},
    {118, 119, false, 118, false, "Venda à ordem: a mercadoria foi entregue a outro destinatário"},
    {120, 120, true, 121, false, "Venda à ordem: compra recebida do vendedor remetente"},
    {122, 123, false, 122, false, "Mercadoria remetida a terceiro para industrialização"},
    {124, 125, true, 0, false, "Industrialização efetuada para esta loja"},
    {127, 127, true, 102, false, kCompra},
    {129, 129, true, 102, false, kCompra},
    {131, 131, true, 131, false, "Remessa de ato cooperativo"},
    {132, 132, false, 132, false, "Fixação de preço de mercadoria remetida antes"},
    {151, 152, true, 152, false, kTransferencia},
    {153, 153, false, 153, false, kServico},
    {155, 156, true, 152, false, kTransferencia},
    {159, 160, true, 159, false, "Fornecimento de ato cooperativo"},
    {201, 202, false, 0, false, kDevolucao},
    {205, 207, false, 0, false, "Anulação de valor: não há mercadoria"},
    {208, 209, false, 0, false, kDevolucao},
    {210, 210, false, 202, false, kDevolucao},
    {211, 216, false, 0, false, kDevolucao},
    {251, 258, false, 253, false, kServico},
    {301, 307, false, 303, false, kServico},
    {351, 360, false, 353, false, kServico},
    {401, 405, true, 403, true, kCompra},
    {408, 409, true, 409, true, kTransferencia},
    {410, 411, false, 0, false, kDevolucao},
    {412, 412, false, 553, false, kDevolucao},
    {413, 413, false, 411, false, kDevolucao},
    {414, 415, false, 949, false, "Remessa para venda fora do estabelecimento"},
    {451, 452, false, 0, false, kRemessa},
    {453, 455, false, 0, false, kRetorno},
    {456, 456, false, 0, false, kSemMercadoria},
    {501, 502, true, 501, false, "Remessa com fim específico de exportação"},
    {503, 503, false, 503, false, kDevolucao},
    {504, 505, false, 949, false, kRemessa},
    {551, 552, false, 0, false, kAtivo},
    {553, 553, false, 553, false, kDevolucao},
    {554, 554, false, 555, false, kRemessa},
    {555, 555, false, 554, false, kRetorno},
    {556, 556, false, 202, false, kDevolucao},
    {557, 557, false, 557, false, kAtivo},
    {601, 606, false, 0, false, "Transferência de crédito ou saldo de ICMS: não há mercadoria"},
    {651, 656, true, 652, false, kCompra},
    {657, 657, false, 949, false, "Remessa para venda fora do estabelecimento"},
    {658, 659, true, 659, false, kTransferencia},
    {660, 662, false, 0, false, kDevolucao},
    {663, 663, false, 663, false, kRemessa},
    {664, 665, false, 664, false, kRetorno},
    {666, 666, false, 923, false, "Remessa por conta e ordem de terceiros: a mercadoria entra com a nota de venda"},
    {667, 667, true, 652, false, kCompra},
    {901, 901, false, 0, false, kRemessa},
    {902, 903, false, 0, false, kRetorno},
    {904, 905, false, 0, false, kRemessa},
    {906, 907, false, 0, false, kRetorno},
    {908, 908, false, 0, false, kRemessa},
    {909, 909, false, 0, false, kRetorno},
    {910, 910, true, 910, false, "Bonificação, doação ou brinde"},
    {911, 911, false, 911, false, "Amostra grátis: não é mercadoria para revenda"},
    {912, 912, false, 912, false, "Remessa para demonstração: a mercadoria continua sendo do remetente"},
    {913, 913, false, 913, false, kRetorno},
    {914, 914, false, 914, false, kRemessa},
    {915, 915, false, 915, false, "Remessa para conserto: a mercadoria continua sendo do remetente"},
    {916, 916, false, 916, false, kRetorno},
    {917, 917, true, 917, false, "Remessa em consignação"},
    {918, 919, false, 0, false, "Devolução de consignação: não entra como compra"},
    {920, 920, false, 920, false, kRemessa},
    {921, 921, false, 921, false, kRetorno},
    {922, 922, false, 922, false, "Simples faturamento: a mercadoria entra com a nota de entrega"},
    {923, 923, false, 923, false, "Remessa por conta e ordem de terceiros: a mercadoria entra com a nota de venda"},
    {924, 924, false, 924, false, kRemessa},
    {925, 925, false, 925, false, kRetorno},
    {926, 928, false, 949, false, kSemMercadoria},
    {929, 929, true, 102, false, "Compra registrada em equipamento Emissor de Cupom Fiscal"},
    {931, 933, false, 0, false, kServico},
    {930, 930, false, 0, false, kDevolucao},
    {934, 934, false, 934, false, kSemMercadoria},
    {949, 949, true, 102, false, "Outra saída de mercadoria: tratada como compra"},
};

// Gives the row that holds the three digits, or null when none does. The pointer goes into the
// constant table, so it stays valid and is not to be freed.
const Grupo* grupoDe(int resto)
{
    for (const Grupo& g : kGrupos)
        if (resto >= g.de && resto <= g.ate) return &g;
    return nullptr;
}

// An exception from the table becomes an empty text: a table that cannot be read costs the
// description, not the conversion.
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
        // An empty description means the table does not have the code.
        if (!zorv::fiscal::FiscalTables::cfopDescription(codigo).isEmpty()) return codigo;
        // The integer division keeps the first digit: 3131 gives 3 * 1000 + 949 = 3949. This
        // fallback is not looked up in its turn.
        return codigo / 1000 * 1000 + 949;
    } catch (const std::exception&) {
        return codigo; // the table cannot be read: as computed
    }
}

} // namespace

// Text that is not a whole number, such as an empty one or 5.102 with its dot, goes on as 0 and
// ends in the branch for an invalid CFOP.
TConversaoCFOP TTabelaCFOP::Converter(const QString& ACFOPNota)
{
    bool ok = false;
    const int cfop = ACFOPNota.trimmed().toInt(&ok);
    return Converter(ok ? cfop : 0);
}

TConversaoCFOP TTabelaCFOP::Converter(int ACFOPNota)
{
    TConversaoCFOP c;
    // A negative number is stored as 0, so the result carries no negative code.
    c.CFOPNota = ACFOPNota > 0 ? ACFOPNota : 0;
    c.Descricao = c.CFOPNota > 0 ? descricao(c.CFOPNota) : QString();
    // 5405 splits into digito 5 and resto 405.
    const int digito = c.CFOPNota / 1000;
    const int resto = c.CFOPNota % 1000;
    // Tested first because the steps below count on a first digit of 1, 2, 3, 5, 6 or 7. The stock
    // and entry fields keep the values TConversaoCFOP starts with.
    if (c.CFOPNota < 1000 || c.CFOPNota > 9999 || digito == 4 || digito == 8 || digito == 9) {
        // Not a CFOP: treated as the usual purchase.
        c.Natureza = QStringLiteral("CFOP inválido: tratado como compra");
        return c;
    }
    if (digito <= 3) {
        // The emitter's own entry: nothing was sold to this shop.
        c.MovimentaEstoque = false;
        // The first digit is kept: 2102 gives 2949.
        c.CFOPEntrada = entradaOficial(digito * 1000 + 949);
        c.Natureza = QStringLiteral("Operação de entrada do emitente: não é uma venda para esta loja");
        return c;
    }
    const int entrada = digito - 4; // 5 -> 1, 6 -> 2, 7 -> 3
    const Grupo* g = grupoDe(resto);
    // Without a row the entry code is that of a common purchase, so 6121 gives 2102, and the stock
    // field keeps its starting value.
    if (!g) {
        c.CFOPEntrada = entradaOficial(entrada * 1000 + 102);
        c.Natureza = QStringLiteral("CFOP fora da tabela oficial: tratado como compra");
        return c;
    }
    c.MovimentaEstoque = g->estoque;
    c.Natureza = QString::fromUtf8(g->natureza);
    // 6108 falls in the row 101 to 108 and becomes 2102; 5124 has entrada 0, so it keeps its own
    // digits and becomes 1124. entradaOficial may still replace either by x949.
    c.CFOPEntrada = entradaOficial(entrada * 1000 + (g->entrada > 0 ? g->entrada : resto));
    // True for the rows 401 to 405 and 408 to 409; other codes leave CFOP and CSOSN as the
    // structure starts them.
    if (g->st) {
        c.CFOP = 5405;
        c.CSOSN = 500;
    }
    return c;
}

// Runs the table's codes from 5000 up through the same Converter, so the list cannot disagree with
// a single conversion. The order is that of cfopCodes, and a table that cannot be read gives an
// empty list.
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

// Gives callers the local descricao, whose name differs in the first letter's case alone, with the
// same empty answer on failure.
QString TTabelaCFOP::Descricao(int ACFOP)
{
    return descricao(ACFOP);
}
