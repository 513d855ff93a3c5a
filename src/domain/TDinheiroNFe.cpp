#include "domain/TDinheiroNFe.h"

#include "platform/db/Query.h"

namespace {

// The operations that carry no payment, by the last three digits of the CFOP ([de, ate]) and
// the side: exits (5xxx, 6xxx, 7xxx) and this shop's own entries (1xxx, 2xxx, 3xxx). The first
// row that holds a code decides; a row of one first digit only (a code abroad, 7xxx, that means
// another thing) comes before the row of every digit.
struct Faixa {
    int de, ate;
    int digito; // 0: every first digit of the side
    bool pagamento;
};

const Faixa kSaidas[] = {
    {116, 117, 0, false}, // the delivery of a sale billed before with x922
    {131, 131, 0, false}, // a cooperative's remittance, its price fixed later (x132)
    {151, 158, 0, false}, // transfers between the company's own establishments
    {201, 216, 0, false}, // returns of goods and annulments of value
    {408, 415, 0, false}, // transfers, returns and remittances of goods under tax substitution
    {451, 456, 0, false}, // integration and rural partnership
    {503, 503, 0, false}, // the return of goods received to export
    {504, 504, 7, true}, // the export of an export lot
    {504, 505, 0, false}, // remittances to an export lot
    {552, 552, 7, true}, // goods for use on board in international traffic: sold
    {552, 557, 0, false}, // fixed assets and materials transferred, returned or lent
    {601, 606, 0, false}, // ICMS credits
    {657, 666, 0, false}, // fuel remitted, transferred, returned or stored
    {901, 921, 0, false}, // remittances and returns (industrialisation, deposit, loan, bonus, sample,
    // demonstration, exhibition, repair, consignment, containers)
    {923, 931, 0, false}, // remittances on another's behalf, kits, write-offs, sales on a receipt, returns
    {934, 934, 0, false}, // a symbolic remittance of goods in a warehouse
};

const Faixa kEntradas[] = {
    {116, 117, 0, false}, // the delivery of a purchase billed before with x922
    {131, 131, 0, false}, {151, 154, 0, false}, // transfers
    {201, 216, 0, false}, // a customer's return, annulments of value
    {408, 415, 0, false}, {451, 456, 0, false}, {501, 506, 0, false}, // goods to export and their returns
    {552, 555, 0, false}, // fixed assets transferred, returned or lent
    {557, 557, 0, false}, {601, 605, 0, false}, {657, 664, 0, false},
    {901, 921, 0, false}, // remittances and returns, gifts, samples, consignment received, containers
    {923, 931, 0, false}, {934, 934, 0, false},
};

template <std::size_t N>
bool comPagamento(const Faixa (&faixas)[N], int digito, int resto)
{
    for (const Faixa& f : faixas)
        if ((f.digito == 0 || f.digito == digito) && resto >= f.de && resto <= f.ate) return f.pagamento;
    return true;
}

} // namespace

TSentidoDinheiroNFe TDinheiroNFe::Sentido(int aFinNFe, int aTpNF, int aCFOP)
{
    // An adjustment or a return of goods moves no money: the layout has them say tPag 90.
    if (aFinNFe == 3 || aFinNFe == 4) return TSentidoDinheiroNFe::Nenhum;
    const bool saida = aTpNF == 1;
    const int digito = aCFOP / 1000;
    const int resto = aCFOP % 1000;
    // A code of the other direction is refused by the authority: such a note moves nothing.
    if (aCFOP < 1000 || aCFOP > 9999 || (saida ? digito < 5 || digito > 7 : digito < 1 || digito > 3))
        return TSentidoDinheiroNFe::Nenhum;
    if (!(saida ? comPagamento(kSaidas, digito, resto) : comPagamento(kEntradas, digito, resto)))
        return TSentidoDinheiroNFe::Nenhum;
    return saida ? TSentidoDinheiroNFe::Recebe : TSentidoDinheiroNFe::Paga;
}

TSentidoDinheiroNFe TDinheiroNFe::DosItens(int aFinNFe, int aTpNF, const std::vector<int>& aCFOPs)
{
    for (int cfop : aCFOPs)
        if (const TSentidoDinheiroNFe s = Sentido(aFinNFe, aTpNF, cfop); s != TSentidoDinheiroNFe::Nenhum) return s;
    return TSentidoDinheiroNFe::Nenhum;
}

int TDinheiroNFe::FinNFe(const QString& aFinalidade)
{
    bool numero = false;
    const int finalidade = aFinalidade.trimmed().toInt(&numero);
    if (!numero) return 1;
    switch (finalidade) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    default: return 1;
    }
}

TSentidoDinheiroNFe TDinheiroNFe::DaNota(zorv::db::Connection& aConexao, int aVenda)
{
    zorv::db::Query q(aConexao,
                      QStringLiteral("SELECT V.FINALIDADE, TRIM(COALESCE(V.OPERACAO, '')), "
                                     "COALESCE(NULLIF(VI.CFOP, 0), V.CFOP, 0) FROM VENDAS V "
                                     "LEFT JOIN VENDAS_ITENS VI ON VI.CODIGO = V.CODIGO AND COALESCE(VI.STATUS, '') <> 'C' "
                                     "WHERE V.CODIGO = :V"));
    q.bind(QStringLiteral("V"), aVenda).open();
    int finNFe = 1, tpNF = 1;
    std::vector<int> cfops;
    bool primeira = true;
    while (q.next()) {
        if (primeira) {
            finNFe = FinNFe(q.value(0).toString());
            tpNF = q.value(1).toString().toUpper() == u"ENTRADA" ? 0 : 1;
            primeira = false;
        }
        cfops.push_back(q.value(2).toInt());
    }
    return DosItens(finNFe, tpNF, cfops);
}
