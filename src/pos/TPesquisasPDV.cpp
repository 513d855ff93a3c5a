/*
 * Builds and runs the queries behind the detailed product search, the price lookup and the seller
 * list; nothing here writes to the database. Typed text is trimmed, cut to TamanhoTexto and
 * checked for characters the database can store, then bound to a parameter whose cast fixes its
 * size. PesquisaAvancada and Vendedores reopen a dataset the caller supplies, while BuscarPreco
 * runs a query of its own and hands back a plain value. Comparisons by pattern go through
 * searchableComparisons before the SQL is set, once for each parameter concerned.
 */
#include "pos/TPesquisasPDV.h"

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/LikePattern.h"
#include "platform/db/Query.h"
#include "platform/db/TextSearch.h"

using zorv::Money;
using zorv::db::Value;

namespace {

// A search parameter sized for any text the dialogs take as a LIKE pattern (each character
// escaped, and the wildcards).
QString parametro(const char* nome)
{
    // The size is what TamanhoTexto characters may grow to once escaped, so the same cast serves a
    // pattern and a plain equality. parametro("NOME") gives "CAST(:NOME AS VARCHAR(n))", n being
    // likePatternLength(100).
    return QStringLiteral("CAST(:%1 AS VARCHAR(%2))")
        .arg(QLatin1String(nome))
        .arg(zorv::db::likePatternLength(TPesquisasPDV::TamanhoTexto));
}

// The same as the pattern of a LIKE: what is typed matches itself ('%' and '_' included).
QString padrao(const char* nome)
{
    // LikeEscape belongs right after the pattern. BuscarPreco wraps its parameter in UPPER() and
    // so adds the suffix itself, after the closing parenthesis.
    return parametro(nome) + QLatin1String(zorv::db::LikeEscape);
}

// Trimmed before it is cut, so blanks in front do not use up the limit: 3 blanks and 120 letters
// give the first 100 letters.
QString cortado(const QString& aTexto)
{
    return aTexto.trimmed().left(TPesquisasPDV::TamanhoTexto);
}

} // namespace

QString TPrecoProduto::TextoProduto() const
{
    // The description is put in last, so a "%1" inside it is not taken for a placeholder.
    return Encontrado ? QStringLiteral("%1 - %2").arg(Codigo).arg(Descricao) : QString();
}

QString TPrecoProduto::TextoPreco() const
{
    return Encontrado ? QStringLiteral("R$ ") + Preco.format(2) : QString();
}

void TPesquisasPDV::PesquisaAvancada(zorv::db::Dataset& aDataset, int aEmpresa, bool aSoComEstoque,
                                     const TFiltroPesquisaProduto& aFiltro)
{
    // The left join keeps a product that has no barcode, as one row with COD_BARRAS null; a
    // barcode condition added below drops such rows.
    QString sql = QStringLiteral(
        " SELECT PRO.CODIGO, PRO.DESCRICAO,PRO.CFOP_DENTRO_ESTADO, CB.COD_BARRAS, PRO.ID_NCM, PRO.REFERENCIA, PRO.PRC_VENDA, "
        "PRO.ESTOQUESALDO, PRO.UNIDADE, PRO.LOCAL_ESTOQUE FROM CAD_PRODUTOS PRO LEFT JOIN CAD_PRODUTOS_CODBARRAS CB ON "
        "CB.ID_PRODUTO = PRO.CODIGO WHERE (PRO.EMPRESA=:EMP) ");
    if (aSoComEstoque) sql += QStringLiteral(" and (PRO.ESTOQUESALDO>0) ");
    // Each condition added to the SQL puts its value here under the parameter's name, since
    // binding has to wait until setSql has received the finished text.
    std::vector<std::pair<QString, Value>> valores;
    const QString codigo = aFiltro.Codigo.trimmed();
    if (!codigo.isEmpty()) {
        bool ok = false;
        const int n = codigo.toInt(&ok);
        sql += QStringLiteral(" AND PRO.CODIGO=:CODIGO");
        // "12A", or a number too large for an int, fails the conversion. The condition stays and
        // -1 is bound, because leaving it out would list the products as if no code had been
        // typed.
        valores.push_back({QStringLiteral("CODIGO"), ok ? Value(n) : Value(-1)});
    }
    // A text with a character no column holds (an emoji pasted) finds nothing; the engine would
    // refuse to compare it.
    for (const QString* t : {&aFiltro.Descricao, &aFiltro.Referencia, &aFiltro.CodigoBarras})
        if (!zorv::db::storableText(*t)) {
            sql += QStringLiteral(" AND 1=0");
            aDataset.close();
            aDataset.setSql(sql);
            aDataset.bind(QStringLiteral("EMP"), aEmpresa);
            aDataset.open();
            return;
        }
    if (const QString d = cortado(aFiltro.Descricao); !d.isEmpty()) {
        sql += QStringLiteral(" AND PRO.DESCRICAO like ") + padrao("DESCRICAO");
        valores.push_back({QStringLiteral("DESCRICAO"), zorv::db::likeContains(d)});
    }
    if (const QString r = cortado(aFiltro.Referencia); !r.isEmpty()) {
        sql += QStringLiteral(" AND PRO.REFERENCIA like ") + padrao("REFERENCIA");
        valores.push_back({QStringLiteral("REFERENCIA"), zorv::db::likeEndsWith(r)});
    }
    if (const QString b = cortado(aFiltro.CodigoBarras); !b.isEmpty()) {
        // An equality, so the barcode is bound as typed, without the escapes a pattern needs; an
        // escaped "%" would no longer equal itself.
        sql += QStringLiteral(" AND CB.COD_BARRAS = ") + parametro("COD_BARRAS");
        valores.push_back({QStringLiteral("COD_BARRAS"), b});
    }
    sql += QStringLiteral(" ORDER BY PRO.DESCRICAO");
    aDataset.close();
    // The second argument names a parameter, not a column (BuscarPreco passes PROCURAR), so each
    // pattern parameter needs a call of its own. A new text condition that should ignore accents
    // needs one too.
    aDataset.setSql(zorv::db::searchableComparisons(zorv::db::searchableComparisons(sql, QStringLiteral("DESCRICAO")),
                                                    QStringLiteral("REFERENCIA")));
    aDataset.bind(QStringLiteral("EMP"), aEmpresa);
    for (const auto& [nome, valor] : valores) aDataset.bind(nome, valor);
    aDataset.open();
}

TPrecoProduto TPesquisasPDV::BuscarPreco(zorv::db::Connection& aConexao, int aEmpresa, const QString& aTexto)
{
    TPrecoProduto r;
    const QString texto = cortado(aTexto);
    if (texto.isEmpty() || !zorv::db::storableText(texto)) return r;
    // The columns named by their table: the barcode table has columns of the same names.
    zorv::db::Query q(
        aConexao,
        zorv::db::searchableComparisons(
            QStringLiteral("SELECT FIRST 1 PRO.CODIGO, PRO.DESCRICAO, CB.COD_BARRAS, PRO.PRC_VENDA FROM CAD_PRODUTOS PRO "
                           "LEFT JOIN CAD_PRODUTOS_CODBARRAS CB ON CB.ID_PRODUTO = PRO.CODIGO "
                           "WHERE (PRO.EMPRESA=:EMP) AND (PRO.ATIVO='SIM') AND (UPPER(PRO.DESCRICAO) LIKE UPPER(%1)%3 "
                           "OR UPPER(PRO.REFERENCIA) LIKE UPPER(%1)%3 OR UPPER(CB.COD_BARRAS) LIKE UPPER(%1)%3) "
                           "ORDER BY CASE WHEN UPPER(CB.COD_BARRAS) = UPPER(%2) OR UPPER(PRO.REFERENCIA) = UPPER(%2) "
                           "THEN 0 ELSE 1 END, PRO.DESCRICAO")
                .arg(parametro("PROCURAR"), parametro("EXATO"), QLatin1String(zorv::db::LikeEscape)),
            QStringLiteral("PROCURAR")));
    // One text is bound twice: as a prefix pattern that selects, and as typed for the ranking.
    // With "789", a product whose barcode is "789" ranks 0 and comes before one described as "789
    // AZUL", which ranks 1; FIRST 1 then keeps the former.
    q.bind(QStringLiteral("EMP"), aEmpresa)
        .bind(QStringLiteral("PROCURAR"), zorv::db::likeStartsWith(texto))
        .bind(QStringLiteral("EXATO"), texto);
    q.exec();
    if (!q.hasRow()) return r;
    r.Encontrado = true;
    r.Codigo = q.value(0).toInt();
    r.Descricao = q.value(1).toString().trimmed();
    // The indexes follow the SELECT list, where 2 is the barcode, which is not returned. A column
    // inserted before the price shifts this one.
    r.Preco = q.value(3).toMoney();
    return r;
}

void TPesquisasPDV::Vendedores(zorv::db::Dataset& aDataset, const QString& aTexto)
{
    // Cut once upper-cased: casing may lengthen a text ("ß" is "SS"), and the pattern is sized for the cut.
    // A text with a character no name holds (an emoji) finds nothing.
    const QString texto = cortado(aTexto.toUpper());
    const bool guardavel = zorv::db::storableText(texto);
    aDataset.close();
    aDataset.setSql(zorv::db::searchableComparisons(
        QStringLiteral("select codigo, nome from cad_colaborador where upper(nome) like ") + padrao("NOME")
            + QStringLiteral(" and classificacao = 'VENDEDOR'") + (guardavel ? QString() : QStringLiteral(" and 1=0"))
            + QStringLiteral(" order by nome"),
        QStringLiteral("NOME")));
    // With a text that cannot be stored, "1=0" already empties the list, but the parameter is
    // still in the SQL and needs a value the engine accepts; the empty text serves.
    aDataset.bind(QStringLiteral("NOME"), zorv::db::likeStartsWith(guardavel ? texto : QString()));
    aDataset.open();
}

TVendedor TPesquisasPDV::VendedorAtual(const zorv::db::Dataset& aDataset)
{
    // Tested before any column is read, as the dialog may ask before the first search or after one
    // that found nobody.
    if (!aDataset.isActive() || aDataset.isEmpty()) return {};
    return {aDataset.value(QStringLiteral("CODIGO")).toInt(), aDataset.value(QStringLiteral("NOME")).toString().trimmed()};
}
