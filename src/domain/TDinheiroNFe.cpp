/*
 * Decides whether an invoice brings money in, sends it out or moves none, judging each CFOP
 * together with the invoice's purpose, its direction and the presence of a payment form. Nota
 * loads these from a sale and hands the same values to DosItens and Mistura. Both classify through
 * Sentido, so the direction and the mixture message cannot disagree. No state is kept between
 * calls.
 */
#include "domain/TDinheiroNFe.h"

#include "domain/TConversaoCFOP.h"
#include "platform/db/Query.h"

#include <QStringList>

TSentidoDinheiroNFe TDinheiroNFe::Sentido(int aFinNFe, int aTpNF, int aCFOP, bool aComForma)
{
    // An adjustment or a return of goods moves no money: the layout has them say tPag 90.
    if (aFinNFe == 3 || aFinNFe == 4) return TSentidoDinheiroNFe::Nenhum;
    if (!TTabelaCFOP::PagamentoEmissao(aTpNF, aCFOP)) return TSentidoDinheiroNFe::Nenhum;
    // An operation that may or may not be paid: without a payment form, it is not.
    if (!aComForma && TTabelaCFOP::PagamentoOpcional(aTpNF, aCFOP)) return TSentidoDinheiroNFe::Nenhum;
    return aTpNF == 1 ? TSentidoDinheiroNFe::Recebe : TSentidoDinheiroNFe::Paga;
}

TSentidoDinheiroNFe TDinheiroNFe::DosItens(int aFinNFe, int aTpNF, const std::vector<int>& aCFOPs, bool aComForma)
{
    // Purpose and direction are the same for the whole list, so every paying CFOP gives the same
    // answer and the first one settles it. An empty list gives Nenhum.
    for (int cfop : aCFOPs)
        if (const TSentidoDinheiroNFe s = Sentido(aFinNFe, aTpNF, cfop, aComForma); s != TSentidoDinheiroNFe::Nenhum) return s;
    return TSentidoDinheiroNFe::Nenhum;
}

QString TDinheiroNFe::Mistura(int aFinNFe, int aTpNF, const std::vector<int>& aCFOPs, bool aComForma)
{
    QStringList com, sem;
    for (int cfop : aCFOPs) {
        QStringList& lista = Sentido(aFinNFe, aTpNF, cfop, aComForma) == TSentidoDinheiroNFe::Nenhum ? sem : com;
        if (!lista.contains(QString::number(cfop))) lista << QString::number(cfop);
    }
    // A message needs both groups; an empty or uniform list returns an empty string.
    if (com.isEmpty() || sem.isEmpty()) return {};
    return QStringLiteral("A nota mistura operações com pagamento (%1) e sem pagamento (%2): emita-as em notas separadas.")
        .arg(com.join(QStringLiteral(", ")), sem.join(QStringLiteral(", ")));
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
    // Text such as " 2 " becomes 2 and then finNFe 3; blank or non-numeric text falls to the
    // default, 1.
    const int finalidade = aFinalidade.trimmed().toInt(&numero);
    return FinNFe(numero ? finalidade : 0);
}

TDinheiroNota TDinheiroNFe::Nota(zorv::db::Connection& aConexao, int aVenda)
{
    // The status test sits in the join, so a sale whose items are all cancelled still yields one
    // row, with the sale's own CFOP. An item CFOP of 0 or null also falls back to it.
    zorv::db::Query q(aConexao,
                      QStringLiteral("SELECT V.FINALIDADE, TRIM(COALESCE(V.OPERACAO, '')), COALESCE(V.ID_FORMAPAGTO, 0), "
                                     "COALESCE(NULLIF(VI.CFOP, 0), V.CFOP, 0) FROM VENDAS V "
                                     "LEFT JOIN VENDAS_ITENS VI ON VI.CODIGO = V.CODIGO AND COALESCE(VI.STATUS, '') <> 'C' "
                                     "WHERE V.CODIGO = :V"));
    q.bind(QStringLiteral("V"), aVenda).open();
    // These defaults stand when the sale is not found; the CFOP list is then empty and the result
    // is Nenhum.
    int finNFe = 1, tpNF = 1;
    bool comForma = false;
    std::vector<int> cfops;
    bool primeira = true;
    while (q.next()) {
        if (primeira) {
            finNFe = FinNFe(q.value(0).toString());
            tpNF = q.value(1).toString().toUpper() == u"ENTRADA" ? 0 : 1;
            comForma = q.value(2).toInt() > 0;
            primeira = false;
        }
        cfops.push_back(q.value(3).toInt());
    }
    TDinheiroNota n;
    n.Sentido = DosItens(finNFe, tpNF, cfops, comForma);
    n.Mistura = Mistura(finNFe, tpNF, cfops, comForma);
    n.FinNFe = finNFe;
    n.TpNF = tpNF;
    // Moved only after both calls above have read the list.
    n.CFOPs = std::move(cfops);
    return n;
}

TSentidoDinheiroNFe TDinheiroNFe::DaNota(zorv::db::Connection& aConexao, int aVenda)
{
    return Nota(aConexao, aVenda).Sentido;
}
