/*
 * Finds the latest purchase line of a product that was not cancelled and turns its tax amounts
 * into amounts per unit, while rates are kept as they are. The reader serves one company, prepares
 * its query on first use and remembers each answer by product, so purchases entered later are not
 * seen by the same reader.
 */
#include "domain/TCompraItemFiscal.h"

#include "platform/db/Query.h"

using zorv::Money;
using zorv::db::Value;

// Tax withheld earlier wins when its base or its value is positive; otherwise the line's own
// substitution figures are returned in the same order.
TCompraItemFiscal::StRetido TCompraItemFiscal::Retido() const
{
    if (VBCSTRet > Money() || VICMSSTRet > Money()) return {VBCSTRet, PST, VICMSSubstituto, VICMSSTRet};
    return {VBCST, PICMSST, VICMS, VICMSST};
}

TLeitorCompraItemFiscal::TLeitorCompraItemFiscal(zorv::db::Connection& aConexao, int aEmpresa)
    : m_conexao(aConexao), m_empresa(aEmpresa)
{}

TLeitorCompraItemFiscal::~TLeitorCompraItemFiscal() = default;

std::optional<TCompraItemFiscal> TLeitorCompraItemFiscal::Ultima(int aProduto)
{
    // Products without a purchase are remembered too, as an empty optional.
    if (const auto it = m_lidas.constFind(aProduto); it != m_lidas.cend()) return *it;
    if (!m_consulta)
        m_consulta = std::make_unique<zorv::db::Query>(
            m_conexao,
            QStringLiteral("SELECT FIRST 1 CI.* FROM CAD_PRODUTOS P "
                           "JOIN COMPRAS_ITENS CI ON CI.IDPRODUTO = P.CODIGO "
                           "  OR (CI.IDPRODUTO IS NULL AND CI.PRODUTO = P.CODIGO_FABRICANTE AND TRIM(P.CODIGO_FABRICANTE) <> '') "
                           "JOIN COMPRAS C ON C.CODIGO = CI.CODIGO "
                           "WHERE P.CODIGO = :PRODUTO AND C.EMPRESA = :EMPRESA "
                           "AND COALESCE(C.NFE_CANCELADA, 'NAO') <> 'SIM' "
                           "ORDER BY CI.DATAENTRADA DESC NULLS LAST, CI.ID DESC"));
    zorv::db::Query& q = *m_consulta;
    q.close();
    q.bind(QStringLiteral("PRODUTO"), aProduto).bind(QStringLiteral("EMPRESA"), m_empresa).open();
    std::optional<TCompraItemFiscal> r;
    if (q.next()) {
        auto v = [&](const char* coluna) -> const Value& { return q.value(QString::fromLatin1(coluna)); };
        TCompraItemFiscal& f = r.emplace();
        f.ID = v("CODIGO").toInt();
        f.CodFabricante = v("PRODUTO").toString();
        f.Descricao = v("DESCRICAO").toString();
        f.QTDE = v("QUANTIDADE").toMoney();
        const Money fracao = v("QTDE_FRACIONADO").toMoney();
        // Ten boxes of 12 make 120 units, so a tax of 60.00 becomes 0.50 each. Without a fraction
        // the quantity itself divides.
        const Money unidades = fracao > Money() ? f.QTDE * fracao : f.QTDE;
        auto porUnidade = [&](const char* coluna) {
            // A quantity of 0 or below gives 0 instead of a division by zero.
            return unidades > Money() ? Money::mulDiv(v(coluna).toMoney(), Money(1), unidades) : Money();
        };
        f.PICMS = v("ICMS").toMoney();
        f.VICMS = porUnidade("ICMS_VALOR");
        f.PREDBCST = v("PREDBCST").toMoney();
        f.VBCST = porUnidade("VBCST");
        f.PICMSST = v("PICMSST").toMoney();
        f.VICMSST = porUnidade("VICMSST");
        f.PST = v("PST").toMoney();
        f.VBCSTRet = porUnidade("VBCSTRET");
        f.VICMSSTRet = porUnidade("VICMSSTRET");
        f.VICMSSubstituto = porUnidade("VICMSSUBSTITUTO");
        f.PREDBCEfet = v("PREDBCEFET").toMoney();
        f.VBCEfet = porUnidade("VBCEFET");
        f.PICMSEfet = v("PICMSEFET").toMoney();
        f.VICMSEfet = porUnidade("VICMSEFET");
    }
    q.close();
    m_lidas.insert(aProduto, r);
    return r;
}
