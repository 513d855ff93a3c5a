#include "domain/TCodigoProduto.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TextSearch.h"

#include <QStringList>

#include <limits>

using zorv::Money;
using zorv::db::Params;

namespace {

// The exact look-ups, best first, each with the column it compares. INATIVO puts an active
// product before an inactive one of the same text.
struct Exato {
    const char* tabela;
    const char* coluna;
    const char* sql;
};
const Exato kExatos[] = {
    {"CAD_PRODUTOS_CODBARRAS", "COD_BARRAS",
     "SELECT P.CODIGO, P.REFERENCIA, P.DESCRICAO, IIF(P.ATIVO = 'SIM', 0, 1) AS INATIVO, 1 AS ORDEM "
     "FROM CAD_PRODUTOS_CODBARRAS CB JOIN CAD_PRODUTOS P ON P.CODIGO = CB.ID_PRODUTO "
     "WHERE CB.COD_BARRAS = :T AND P.EMPRESA = :EMP"},
    {"CAD_PRODUTOS", "CODIGO_BARRA",
     "SELECT CODIGO, REFERENCIA, DESCRICAO, IIF(ATIVO = 'SIM', 0, 1) AS INATIVO, 2 AS ORDEM FROM CAD_PRODUTOS "
     "WHERE CODIGO_BARRA = :T AND EMPRESA = :EMP"},
    {"CAD_PRODUTOS", "REFERENCIA",
     "SELECT CODIGO, REFERENCIA, DESCRICAO, IIF(ATIVO = 'SIM', 0, 1) AS INATIVO, 3 AS ORDEM FROM CAD_PRODUTOS "
     "WHERE REFERENCIA = :T AND EMPRESA = :EMP"},
};

// The product whose own code was typed, after its barcodes and reference.
const char* const SqlCodigo =
    "SELECT CODIGO, REFERENCIA, DESCRICAO, IIF(ATIVO = 'SIM', 0, 1) AS INATIVO, 4 AS ORDEM FROM CAD_PRODUTOS "
    "WHERE CODIGO = :N AND EMPRESA = :EMP";

// The product of a weighed-goods label's code.
const char* const SqlEtiqueta =
    "SELECT FIRST 1 CODIGO, REFERENCIA, DESCRICAO, INATIVO, PRC_VENDA FROM ("
    "SELECT CODIGO, REFERENCIA, DESCRICAO, IIF(ATIVO = 'SIM', 0, 1) AS INATIVO, PRC_VENDA, 1 AS ORDEM FROM CAD_PRODUTOS "
    "WHERE REFERENCIA = :C AND EMPRESA = :EMP "
    "UNION ALL SELECT CODIGO, REFERENCIA, DESCRICAO, IIF(ATIVO = 'SIM', 0, 1), PRC_VENDA, 2 FROM CAD_PRODUTOS "
    "WHERE REFERENCIA = :S AND EMPRESA = :EMP "
    "UNION ALL SELECT CODIGO, REFERENCIA, DESCRICAO, IIF(ATIVO = 'SIM', 0, 1), PRC_VENDA, 3 FROM CAD_PRODUTOS "
    "WHERE CODIGO = :N AND EMPRESA = :EMP"
    ") ORDER BY INATIVO, ORDEM";

// A product code typed: digits only (leading zeros allowed), of a positive integer; 0 otherwise.
int CodigoDigitado(const QString& aTexto)
{
    if (aTexto.size() > 10 || !TCodigoProduto::SoDigitos(aTexto)) return 0;
    bool ok = false;
    const qlonglong n = aTexto.toLongLong(&ok);
    return ok && n > 0 && n <= std::numeric_limits<int>::max() ? int(n) : 0;
}

} // namespace

QString TProdutoCodigo::Mensagem() const
{
    switch (Situacao) {
    case TSituacaoCodigo::Inativo:
        return QStringLiteral("O produto \"%1\" (código %2) está inativo no cadastro de produtos.")
            .arg(Descricao.trimmed())
            .arg(Codigo);
    case TSituacaoCodigo::SemProduto:
        return QStringLiteral("Nenhum produto tem o código, o código de barras ou a referência \"%1\".").arg(Texto);
    default: return {};
    }
}

QString TProdutoCodigo::Titulo() const
{
    switch (Situacao) {
    case TSituacaoCodigo::Inativo: return QStringLiteral("Produto inativo");
    case TSituacaoCodigo::SemProduto: return QStringLiteral("Produto não encontrado");
    default: return {};
    }
}

TCodigoProduto::TCodigoProduto(zorv::db::Connection& aConexao) : m_conexao(aConexao) {}

bool TCodigoProduto::SoDigitos(const QString& aTexto)
{
    if (aTexto.isEmpty()) return false;
    for (const QChar c : aTexto)
        if (c < u'0' || c > u'9') return false;
    return true;
}

TProdutoCodigo TCodigoProduto::Buscar(const QString& aTexto, int aEmpresa, const std::optional<TEtiquetaPesada>& aEtiqueta) const
{
    TProdutoCodigo r;
    r.Texto = aTexto.trimmed();
    const QString& t = r.Texto;
    // Empty, or with a character no text of the database holds (an emoji): no product.
    if (t.isEmpty() || !zorv::db::storableText(t)) return r;
    const auto achado = [&r](const zorv::db::Query& q) {
        r.Codigo = q.value(0).toInt();
        r.Referencia = q.value(1).toString().trimmed();
        r.Descricao = q.value(2).toString().trimmed();
        r.Situacao = q.value(3).toInt() == 0 ? TSituacaoCodigo::Ativo : TSituacaoCodigo::Inativo;
    };
    // A text longer than a column cannot equal what it holds: that column is not asked (the
    // engine would refuse to compare it, "2x7891000000038" being one character too many for a
    // barcode), and a text longer than every one names no product exactly.
    const int tamanho = zorv::db::characterCount(t);
    QStringList partes;
    for (const Exato& e : kExatos)
        if (tamanho <= TamanhoColuna(QLatin1String(e.tabela), QLatin1String(e.coluna))) partes << QLatin1String(e.sql);
    Params p{{QStringLiteral("EMP"), aEmpresa}};
    if (!partes.isEmpty()) p.push_back({QStringLiteral("T"), t});
    // The product's own code ("4" is the product 4), when nothing above is named so.
    if (const int codigo = CodigoDigitado(t); codigo > 0) {
        partes << QString::fromLatin1(SqlCodigo);
        p.push_back({QStringLiteral("N"), codigo});
    }
    if (!partes.isEmpty()) {
        zorv::db::Query q(m_conexao, QStringLiteral("SELECT FIRST 1 CODIGO, REFERENCIA, DESCRICAO, INATIVO FROM (%1) "
                                                    "ORDER BY INATIVO, ORDEM")
                                         .arg(partes.join(QStringLiteral(" UNION ALL "))));
        q.bind(p).exec();
        if (q.hasRow()) {
            achado(q);
            return r;
        }
    }
    if (aEtiqueta) {
        r.Situacao = TSituacaoCodigo::SemProduto;
        QString semZeros = aEtiqueta->Codigo;
        while (semZeros.size() > 1 && semZeros.startsWith(u'0')) semZeros.remove(0, 1);
        zorv::db::Query q(m_conexao, QString::fromLatin1(SqlEtiqueta));
        q.bind(QStringLiteral("C"), aEtiqueta->Codigo)
            .bind(QStringLiteral("S"), semZeros)
            .bind(QStringLiteral("N"), CodigoDigitado(semZeros))
            .bind(QStringLiteral("EMP"), aEmpresa)
            .exec();
        if (!q.hasRow()) return r;
        const Money preco = q.value(4).toMoney();
        Money quantidade = aEtiqueta->Peso;
        if (quantidade <= Money() && aEtiqueta->Total > Money() && preco > Money())
            quantidade = (aEtiqueta->Total / preco).rounded(3);
        // A label of no weight and no price names nothing.
        if (quantidade <= Money() && aEtiqueta->Total <= Money()) return r;
        achado(q);
        r.Etiqueta = true;
        r.Quantidade = quantidade.isNegative() ? Money() : quantidade;
        return r;
    }
    if (SoDigitos(t)) r.Situacao = TSituacaoCodigo::SemProduto;
    return r;
}

int TCodigoProduto::TamanhoColuna(const QString& aTabela, const QString& aColuna) const
{
    const QString chave = aTabela + u'.' + aColuna;
    auto it = m_tamanhos.constFind(chave);
    if (it == m_tamanhos.constEnd()) it = m_tamanhos.insert(chave, zorv::db::columnCharacters(m_conexao, aTabela, aColuna));
    return it.value();
}
