#include "domain/TDinheiroNFe.h"

#include "domain/TConversaoCFOP.h"
#include "platform/db/Query.h"

TSentidoDinheiroNFe TDinheiroNFe::Sentido(int aFinNFe, int aTpNF, int aCFOP)
{
    // An adjustment or a return of goods moves no money: the layout has them say tPag 90.
    if (aFinNFe == 3 || aFinNFe == 4) return TSentidoDinheiroNFe::Nenhum;
    if (!TTabelaCFOP::PagamentoEmissao(aTpNF, aCFOP)) return TSentidoDinheiroNFe::Nenhum;
    return aTpNF == 1 ? TSentidoDinheiroNFe::Recebe : TSentidoDinheiroNFe::Paga;
}

TSentidoDinheiroNFe TDinheiroNFe::DosItens(int aFinNFe, int aTpNF, const std::vector<int>& aCFOPs)
{
    for (int cfop : aCFOPs)
        if (const TSentidoDinheiroNFe s = Sentido(aFinNFe, aTpNF, cfop); s != TSentidoDinheiroNFe::Nenhum) return s;
    return TSentidoDinheiroNFe::Nenhum;
}

int TDinheiroNFe::FinNFe(int aFinalidade)
{
    switch (aFinalidade) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    default: return 1;
    }
}

int TDinheiroNFe::FinNFe(const QString& aFinalidade)
{
    bool numero = false;
    const int finalidade = aFinalidade.trimmed().toInt(&numero);
    return FinNFe(numero ? finalidade : 0);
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
