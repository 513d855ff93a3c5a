/*
 * Keeps label layouts with their fields in the database, and a print queue separated by company
 * and terminal. A layout travels from its rows into a TModeloEtiqueta and back through
 * GravarModelo, which writes the layout and its fields in one transaction. The queue has a single
 * statement builder and a single row converter, so a search gives the same rows whether it is
 * loaded as a list or opened in a dataset. Products reach the queue by code or through their ETQ
 * mark, and adding to the queue clears the company's marks.
 */
#include "TEtiquetasDados.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/db/LikePattern.h"
#include "platform/db/Query.h"
#include "platform/db/TextSearch.h"

#include <cmath>

using zorv::db::Connection;
using zorv::db::Dataset;
using zorv::db::Params;
using zorv::db::Query;
using zorv::db::Value;

namespace {

// Shared by the declared width of the pattern and the cut of the typed text; both must use the
// same limit, or a long search could exceed the width of the CAST.
constexpr int kTamanhoBusca = 100;

// The pattern of a LIKE of what was typed (cut to 100 characters): sized for the text escaped,
// with its escape; compared in upper case with `upper`.
QString padraoLike(const QString& parametro, bool upper = false)
{
    // For the parameter name TEXTO this yields CAST(:TEXTO AS VARCHAR(n)) followed by the escape
    // clause. The caller puts it right after LIKE and binds the value under the same name.
    const QString p = QStringLiteral("CAST(:%1 AS VARCHAR(%2))").arg(parametro).arg(zorv::db::likePatternLength(kTamanhoBusca));
    return (upper ? QStringLiteral("UPPER(%1)").arg(p) : p) + QLatin1String(zorv::db::LikeEscape);
}

// What was typed, matching itself, at the start of the column.
QString padraoDigitado(const QString& texto)
{
    // The cut comes before the escaping, so it can't separate an escape character from the
    // character it protects.
    return zorv::db::likeStartsWith(texto.left(kTamanhoBusca));
}

// Millimetres as the tables keep them (two decimals) and back.
Value medida(double mm)
{
    // Rounds instead of truncating because binary fractions fall short: 0.29 * 100 is slightly
    // below 29 and would be stored as 0.28. A width of 33.5 becomes 3350 with scale 2.
    return Value::scaled(std::llround(mm * 100), 2);
}
double medida(const Value& v, double padrao)
{
    if (v.isNull()) return padrao;
    const zorv::db::Scaled s = v.toScaled();
    // Divides by the scale the value itself carries, not by a fixed 100, so a column with other
    // decimals is read correctly too: raw 3350 with scale 2 gives 33.5.
    return double(s.raw) / std::pow(10.0, s.scale);
}
QString texto(const Value& v, const QString& padrao = {})
{
    // The default replaces NULL only; a column holding blanks comes back as an empty string.
    return v.isNull() ? padrao : v.toString().trimmed();
}

TModeloEtiqueta modeloDaLinha(const Query& q)
{
    // The query must already stand on a row. Columns are looked up by name, so the column order of
    // the SELECT * in CarregarModelo doesn't matter, but a renamed column does.
    TModeloEtiqueta m;
    const auto v = [&](const char* c) -> const Value& { return q.value(QString::fromLatin1(c)); };
    m.CODIGO = v("CODIGO").toInt();
    m.DESCRICAO = texto(v("DESCRICAO"));
    m.LARGURA = medida(v("LARGURA"), 0);
    m.ALTURA = medida(v("ALTURA"), 0);
    m.ESQUERDA = medida(v("ESQUERDA"), 0);
    m.TOPO = medida(v("TOPO"), 0);
    // A NULL number of columns is read as 0, so code that divides by or loops over COLUNAS has to
    // allow for it.
    m.COLUNAS = v("COLUNAS").isNull() ? 0 : v("COLUNAS").toInt();
    m.ESPACAMENTO = medida(v("ESPACAMENTO"), 0);
    m.BARRA_ALTURA = medida(v("BARRA_ALTURA"), 0);
    m.BARRA_LARGURA = medida(v("BARRA_LARGURA"), 0);
    m.BARRA_FINA = medida(v("BARRA_FINA"), 0);
    m.MODELO = texto(v("MODELO"));
    m.PORTA = texto(v("PORTA"));
    m.DPI = texto(v("DPI"));
    m.BACKFEED = texto(v("BACKFEED"));
    m.ORIGEM = texto(v("ORIGEM"));
    m.PAG_CODIGO = texto(v("PAG_CODIGO"));
    // A layout stored without a type counts as a product label; ListarModelos applies the same
    // default, so list and loaded layout agree.
    m.TIPO_ETIQUETA = texto(v("TIPO_ETIQUETA"), QStringLiteral("PRODUTO"));
    m.ORIENTACAO = texto(v("ORIENTACAO"));
    m.UNIDADE_MEDIDA = texto(v("UNIDADE_MEDIDA"));
    m.OBSERVACOES = texto(v("OBSERVACOES"));
    m.ATIVO = texto(v("ATIVO"));
    return m;
}

void lerCampos(Connection& c, TModeloEtiqueta& m)
{
    // Appends to m.Campos, so m must come in with its CODIGO set and no fields yet. The order is
    // that of the field codes, since no position is stored: moving an existing field within the
    // list doesn't survive saving and loading.
    Query q(c, QStringLiteral("SELECT CODIGO, DESCRICAO, CAMPO, LINHA, COLUNA, FONTES, CARACTERES, NEGRITO, ITALICO, SUBLINHADO "
                              "FROM ETIQUETA_CAMPOS WHERE FK_ETIQUETAS = :ID ORDER BY CODIGO"));
    q.bind(QStringLiteral("ID"), m.CODIGO).open();
    while (q.next()) {
        TCampoEtiqueta f;
        f.CODIGO = q.value(QStringLiteral("CODIGO")).toInt();
        f.DESCRICAO = texto(q.value(QStringLiteral("DESCRICAO")));
        f.CAMPO = texto(q.value(QStringLiteral("CAMPO")));
        f.LINHA = q.value(QStringLiteral("LINHA")).toInt();
        f.COLUNA = q.value(QStringLiteral("COLUNA")).toInt();
        // NULL style columns get usable values here, font "2" and "NAO" for the three styles, so
        // readers of the field need no NULL handling of their own.
        f.FONTES = texto(q.value(QStringLiteral("FONTES")), QStringLiteral("2"));
        f.CARACTERES = q.value(QStringLiteral("CARACTERES")).toInt();
        f.NEGRITO = texto(q.value(QStringLiteral("NEGRITO")), QStringLiteral("NAO"));
        f.ITALICO = texto(q.value(QStringLiteral("ITALICO")), QStringLiteral("NAO"));
        f.SUBLINHADO = texto(q.value(QStringLiteral("SUBLINHADO")), QStringLiteral("NAO"));
        m.Campos.push_back(std::move(f));
    }
}

Params valoresModelo(const TModeloEtiqueta& m)
{
    // The names must match the placeholders of both the INSERT and the UPDATE in GravarModelo. A
    // new column has to be added here, in both statements and in modeloDaLinha, or it is lost on
    // one of the ways. CODIGO is left out because only the UPDATE needs it, as ID.
    return {{QStringLiteral("DESCRICAO"), m.DESCRICAO},
            {QStringLiteral("LARGURA"), medida(m.LARGURA)},
            {QStringLiteral("ALTURA"), medida(m.ALTURA)},
            {QStringLiteral("ESQUERDA"), medida(m.ESQUERDA)},
            {QStringLiteral("TOPO"), medida(m.TOPO)},
            {QStringLiteral("COLUNAS"), m.COLUNAS},
            {QStringLiteral("ESPACAMENTO"), medida(m.ESPACAMENTO)},
            {QStringLiteral("BARRA_ALTURA"), medida(m.BARRA_ALTURA)},
            {QStringLiteral("BARRA_LARGURA"), medida(m.BARRA_LARGURA)},
            {QStringLiteral("BARRA_FINA"), medida(m.BARRA_FINA)},
            {QStringLiteral("MODELO"), m.MODELO},
            {QStringLiteral("PORTA"), m.PORTA},
            {QStringLiteral("DPI"), m.DPI},
            {QStringLiteral("BACKFEED"), m.BACKFEED},
            {QStringLiteral("ORIGEM"), m.ORIGEM},
            {QStringLiteral("PAG_CODIGO"), m.PAG_CODIGO},
            {QStringLiteral("TIPO_ETIQUETA"), m.TIPO_ETIQUETA},
            {QStringLiteral("ORIENTACAO"), m.ORIENTACAO},
            {QStringLiteral("UNIDADE_MEDIDA"), m.UNIDADE_MEDIDA},
            {QStringLiteral("OBSERVACOES"), m.OBSERVACOES},
            {QStringLiteral("ATIVO"), m.ATIVO}};
}

Params valoresCampo(const TCampoEtiqueta& f)
{
    // CAMPO is not stored as it stands but as CampoDaDescricao derives it from the description and
    // the current value. GravarModelo repeats the same call on the model after the commit, so
    // memory and table hold the same text.
    return {{QStringLiteral("DESCRICAO"), f.DESCRICAO},
            {QStringLiteral("CAMPO"), TModeloEtiqueta::CampoDaDescricao(f.DESCRICAO, f.CAMPO)},
            {QStringLiteral("LINHA"), f.LINHA},
            {QStringLiteral("COLUNA"), f.COLUNA},
            {QStringLiteral("FONTES"), f.FONTES},
            {QStringLiteral("CARACTERES"), f.CARACTERES},
            {QStringLiteral("NEGRITO"), f.NEGRITO},
            {QStringLiteral("ITALICO"), f.ITALICO},
            {QStringLiteral("SUBLINHADO"), f.SUBLINHADO}};
}

Params mais(Params p, const Params& outros)
{
    // Works on its own copy of p and appends without looking for repeated names, so the two lists
    // must not share a name.
    p.insert(p.end(), outros.begin(), outros.end());
    return p;
}

// ---- the queue's statement ----

const QString kFila = QStringLiteral(
    "SELECT EI.CODIGO, EI.FK_PRODUTO, EI.FK_EMPRESA, PRO.DESCRICAO, PRO.UNIDADE, PRO.REFERENCIA, PRO.CODIGO_BARRA, "
    "PRO.PRC_VENDA, PRO.LOCAL_ESTOQUE, PRO.PRECO_ATACADO, GR.DESCRICAO GRUPO, EI.QTD "
    "FROM ETIQUETA_IMPRESSAO EI "
    "LEFT JOIN CAD_PRODUTOS PRO ON PRO.CODIGO = EI.FK_PRODUTO "
    "LEFT JOIN CAD_GRUPO GR ON GR.CODIGO = PRO.GRUPO "
    "WHERE EI.FK_EMPRESA = :EMPRESA AND EI.NOME_TERMINAL = :TERMINAL");

// The statement of a search and its values; nothing when the search can find no row (a code
// that is no number).
std::optional<std::pair<QString, Params>> sqlFila(int empresa, const QString& terminal, TBuscaFila modo, const QString& texto)
{
    // kFila ends inside its WHERE clause, so conditions are appended with AND and the order comes
    // last. Its left joins keep queue rows whose product or group is gone; a text search drops
    // them, since a NULL column matches no pattern.
    QString sql = kFila;
    Params p = {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("TERMINAL"), terminal}};
    const QString t = texto.trimmed();
    QString ordem = QStringLiteral(" ORDER BY EI.CODIGO");
    switch (modo) {
    case TBuscaFila::bfCodigo:
        // An empty search adds no condition in any mode and gives the terminal's whole queue, in
        // the order of that mode.
        if (!t.isEmpty()) {
            bool ok = false;
            const int codigo = t.toInt(&ok);
            // Text such as "12a", or a number too large for int, can match no code. It is reported
            // as nullopt so that each caller can decide how to show an empty result.
            if (!ok) return std::nullopt;
            // The code searched is that of the queue row, not the product's.
            sql += QStringLiteral(" AND EI.CODIGO = :CODIGO");
            p.emplace_back(QStringLiteral("CODIGO"), codigo);
        }
        break;
    case TBuscaFila::bfCodigoBarra:
        if (!t.isEmpty()) sql += QStringLiteral(" AND PRO.CODIGO_BARRA LIKE ") + padraoLike(QStringLiteral("TEXTO"));
        // The queue holds one row per label, so equal barcodes are common; the row code as second
        // key keeps their order stable.
        ordem = QStringLiteral(" ORDER BY PRO.CODIGO_BARRA, EI.CODIGO");
        break;
    case TBuscaFila::bfDescricao:
        if (!t.isEmpty())
            sql += QStringLiteral(" AND ") + zorv::db::searchable(QStringLiteral("PRO.DESCRICAO")) + QStringLiteral(" LIKE ")
                   + padraoLike(QStringLiteral("TEXTO"));
        ordem = QStringLiteral(" ORDER BY PRO.DESCRICAO, EI.CODIGO");
        break;
    case TBuscaFila::bfGrupo:
        if (!t.isEmpty())
            sql += QStringLiteral(" AND ") + zorv::db::searchable(QStringLiteral("GR.DESCRICAO")) + QStringLiteral(" LIKE ")
                   + padraoLike(QStringLiteral("TEXTO"));
        ordem = QStringLiteral(" ORDER BY GR.DESCRICAO, EI.CODIGO");
        break;
    }
    // This condition must stay in step with the cases above: TEXTO appears in the statement
    // exactly when the mode is a text search and something was typed.
    if (modo != TBuscaFila::bfCodigo && !t.isEmpty()) p.emplace_back(QStringLiteral("TEXTO"), padraoDigitado(t));
    return std::make_pair(sql + ordem, p);
}

// Takes a column lookup instead of a query, so that CarregarFila can read from a running query and
// ItensDaFila from a dataset row with the same conversion. The lookup must know every name used
// here, which are the columns of kFila.
TItemFilaEtiqueta itemDe(const std::function<const Value&(const char*)>& v)
{
    TItemFilaEtiqueta i;
    i.CODIGO = v("CODIGO").toInt();
    i.FK_PRODUTO = v("FK_PRODUTO").toInt();
    i.FK_EMPRESA = v("FK_EMPRESA").toInt();
    i.QTD = v("QTD").toInt();
    i.DESCRICAO = texto(v("DESCRICAO"));
    i.UNIDADE = texto(v("UNIDADE"));
    i.REFERENCIA = texto(v("REFERENCIA"));
    i.CODIGO_BARRA = texto(v("CODIGO_BARRA"));
    i.LOCAL_ESTOQUE = texto(v("LOCAL_ESTOQUE"));
    i.GRUPO = texto(v("GRUPO"));
    i.PRC_VENDA = v("PRC_VENDA").toMoney();
    // A NULL wholesale price leaves the member as it was initialised, so it is not passed on as a
    // price read from the product.
    if (!v("PRECO_ATACADO").isNull()) i.PRECO_ATACADO = v("PRECO_ATACADO").toMoney();
    return i;
}

} // namespace

std::vector<TResumoModeloEtiqueta> TEtiquetasDados::ListarModelos(Connection& AConexao)
{
    std::vector<TResumoModeloEtiqueta> out;
    Query q(AConexao, QStringLiteral("SELECT CODIGO, DESCRICAO, TIPO_ETIQUETA FROM ETIQUETAS ORDER BY CODIGO"));
    q.open();
    while (q.next())
        out.push_back({q.value(QStringLiteral("CODIGO")).toInt(), texto(q.value(QStringLiteral("DESCRICAO"))),
                       texto(q.value(QStringLiteral("TIPO_ETIQUETA")), QStringLiteral("PRODUTO"))});
    return out;
}

TModeloEtiqueta TEtiquetasDados::CarregarModelo(Connection& AConexao, int ACodigo)
{
    Query q(AConexao, QStringLiteral("SELECT * FROM ETIQUETAS WHERE CODIGO = :ID"));
    q.bind(QStringLiteral("ID"), ACodigo).open();
    // Layouts can be deleted between listing and loading, so a missing row is an error with its
    // own text rather than an empty layout.
    if (!q.next()) throw zorv::InvalidOperation(QStringLiteral("A etiqueta %1 não existe mais.").arg(ACodigo));
    // The row is copied out and the query closed before lerCampos runs its own query on the same
    // connection; lerCampos needs the CODIGO set here.
    TModeloEtiqueta m = modeloDaLinha(q);
    q.close();
    lerCampos(AConexao, m);
    return m;
}

std::optional<TModeloEtiqueta> TEtiquetasDados::ModeloDoTipo(Connection& AConexao, const QString& ATipo)
{
    // Case and surrounding blanks are ignored on both sides, so " caixa " finds "CAIXA". With
    // several layouts of a type the lowest code wins. MIN over no rows gives NULL, which is the
    // "no such layout" case below.
    const Value codigo =
        AConexao.scalar(QStringLiteral("SELECT MIN(CODIGO) FROM ETIQUETAS WHERE UPPER(TRIM(TIPO_ETIQUETA)) = :T"),
                        {{QStringLiteral("T"), ATipo.trimmed().toUpper()}});
    if (codigo.isNull()) return std::nullopt;
    return CarregarModelo(AConexao, codigo.toInt());
}

void TEtiquetasDados::GravarModelo(Connection& AConexao, TModeloEtiqueta& AModelo, const QString& AUsuario)
{
    // Checked before the transaction opens, so a layout with too many fields is refused with
    // nothing written.
    if (int(AModelo.Campos.size()) > TModeloEtiqueta::MaximoCampos)
        throw zorv::InvalidOperation(QStringLiteral("Máximo de 6 campos por etiqueta!"));
    // Layout and fields are written as one unit: each throw below leaves before the commit, so a
    // layout is not committed with only part of its fields.
    zorv::db::TransactionGuard posting(AConexao);
    int codigo = AModelo.CODIGO;
    // Code 0 marks a layout not stored yet. The INSERT returns the key the fields need as
    // FK_ETIQUETAS; the creating user is recorded only on this branch, and the UPDATE leaves
    // creation date and user untouched.
    if (codigo == 0) {
        codigo =
            AConexao
                .scalar(QStringLiteral("INSERT INTO ETIQUETAS (DESCRICAO, LARGURA, ALTURA, ESQUERDA, TOPO, COLUNAS, "
                                       "ESPACAMENTO, BARRA_ALTURA, BARRA_LARGURA, BARRA_FINA, MODELO, PORTA, DPI, BACKFEED, "
                                       "ORIGEM, PAG_CODIGO, TIPO_ETIQUETA, ORIENTACAO, UNIDADE_MEDIDA, OBSERVACOES, ATIVO, "
                                       "DATA_CRIACAO, DATA_ATUALIZACAO, USUARIO_CRIACAO) VALUES (:DESCRICAO, :LARGURA, "
                                       ":ALTURA, :ESQUERDA, :TOPO, :COLUNAS, :ESPACAMENTO, :BARRA_ALTURA, :BARRA_LARGURA, "
                                       ":BARRA_FINA, :MODELO, :PORTA, :DPI, :BACKFEED, :ORIGEM, :PAG_CODIGO, :TIPO_ETIQUETA, "
                                       ":ORIENTACAO, :UNIDADE_MEDIDA, :OBSERVACOES, :ATIVO, CURRENT_TIMESTAMP, "
                                       "CURRENT_TIMESTAMP, :USUARIO) RETURNING CODIGO"),
                        mais(valoresModelo(AModelo), {{QStringLiteral("USUARIO"), AUsuario}}))
                .toInt();
    } else {
        const qint64 n = AConexao.execute(
            QStringLiteral("UPDATE ETIQUETAS SET DESCRICAO = :DESCRICAO, LARGURA = :LARGURA, ALTURA = :ALTURA, ESQUERDA = "
                           ":ESQUERDA, TOPO = :TOPO, COLUNAS = :COLUNAS, ESPACAMENTO = :ESPACAMENTO, BARRA_ALTURA = "
                           ":BARRA_ALTURA, BARRA_LARGURA = :BARRA_LARGURA, BARRA_FINA = :BARRA_FINA, MODELO = :MODELO, PORTA = "
                           ":PORTA, DPI = :DPI, BACKFEED = :BACKFEED, ORIGEM = :ORIGEM, PAG_CODIGO = :PAG_CODIGO, "
                           "TIPO_ETIQUETA = :TIPO_ETIQUETA, ORIENTACAO = :ORIENTACAO, UNIDADE_MEDIDA = :UNIDADE_MEDIDA, "
                           "OBSERVACOES = :OBSERVACOES, ATIVO = :ATIVO, DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :ID"),
            mais(valoresModelo(AModelo), {{QStringLiteral("ID"), codigo}}));
        // No row changed means the layout was deleted in the meantime. Stopping here keeps the
        // steps below from writing fields for a layout that no longer exists.
        if (n == 0) throw zorv::InvalidOperation(QStringLiteral("A etiqueta %1 não existe mais.").arg(codigo));
    }
    // The fields: those gone are deleted, the others updated or inserted, in their order.
    QStringList manter;
    // Only fields with a code are already stored; new ones carry 0 and are left out. The deletion
    // runs before the inserts, so a field added in this save can't be taken for one that is gone.
    for (const TCampoEtiqueta& f : AModelo.Campos)
        if (f.CODIGO > 0) manter << QString::number(f.CODIGO);
    {
        Query q(AConexao, QStringLiteral("SELECT CODIGO FROM ETIQUETA_CAMPOS WHERE FK_ETIQUETAS = :ID"));
        q.bind(QStringLiteral("ID"), codigo).open();
        // The codes are gathered first and the query closed before the deletes, so no row is
        // removed from under an open cursor. With 11, 12 and 13 stored and the model holding 11,
        // 13 and a new field, 12 is deleted, 11 and 13 are updated and the new one is inserted.
        std::vector<int> apagar;
        while (q.next())
            if (!manter.contains(QString::number(q.value(0).toInt()))) apagar.push_back(q.value(0).toInt());
        q.close();
        for (const int c : apagar)
            AConexao.execute(QStringLiteral("DELETE FROM ETIQUETA_CAMPOS WHERE CODIGO = :C"), {{QStringLiteral("C"), c}});
    }
    // New codes are held here and not written into the model yet. If a later statement fails, the
    // model still shows 0 for its new fields, and saving it again inserts them instead of updating
    // rows that were never kept.
    std::vector<int> codigosCampos;
    for (const TCampoEtiqueta& f : AModelo.Campos) {
        if (f.CODIGO > 0) {
            // The layout's code in the WHERE clause ties the update to this layout, so a field
            // code belonging to another one changes nothing there.
            AConexao.execute(QStringLiteral("UPDATE ETIQUETA_CAMPOS SET DESCRICAO = :DESCRICAO, CAMPO = :CAMPO, LINHA = :LINHA, "
                                            "COLUNA = :COLUNA, FONTES = :FONTES, CARACTERES = :CARACTERES, NEGRITO = :NEGRITO, "
                                            "ITALICO = :ITALICO, SUBLINHADO = :SUBLINHADO, DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                                            "WHERE CODIGO = :C AND FK_ETIQUETAS = :ID"),
                             mais(valoresCampo(f), {{QStringLiteral("C"), f.CODIGO}, {QStringLiteral("ID"), codigo}}));
            codigosCampos.push_back(f.CODIGO);
            continue;
        }
        // Each pass of the loop adds exactly one code, here or in the branch above, so
        // codigosCampos has the size and order of Campos.
        codigosCampos.push_back(
            AConexao
                .scalar(QStringLiteral("INSERT INTO ETIQUETA_CAMPOS (FK_ETIQUETAS, DESCRICAO, CAMPO, LINHA, COLUNA, FONTES, "
                                       "CARACTERES, NEGRITO, ITALICO, SUBLINHADO, ATIVO, DATA_CRIACAO, DATA_ATUALIZACAO, "
                                       "USUARIO_CRIACAO) VALUES (:ID, :DESCRICAO, :CAMPO, :LINHA, :COLUNA, :FONTES, :CARACTERES, "
                                       ":NEGRITO, :ITALICO, :SUBLINHADO, 'SIM', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, :USUARIO) "
                                       "RETURNING CODIGO"),
                        mais(valoresCampo(f), {{QStringLiteral("ID"), codigo}, {QStringLiteral("USUARIO"), AUsuario}}))
                .toInt());
    }
    posting.commit();
    // The model is changed only once the commit has succeeded; from here on the caller holds the
    // stored codes, and the next save takes the UPDATE branches.
    AModelo.CODIGO = codigo;
    for (size_t i = 0; i < AModelo.Campos.size(); ++i) {
        // Pairs by position, which holds because the loop above filled the codes in field order.
        AModelo.Campos[i].CODIGO = codigosCampos[i];
        AModelo.Campos[i].CAMPO = TModeloEtiqueta::CampoDaDescricao(AModelo.Campos[i].DESCRICAO, AModelo.Campos[i].CAMPO);
    }
}

std::vector<TItemFilaEtiqueta> TEtiquetasDados::CarregarFila(Connection& AConexao, int AEmpresa, const QString& ATerminal,
                                                             TBuscaFila AModo, const QString& ATexto)
{
    std::vector<TItemFilaEtiqueta> out;
    const auto sql = sqlFila(AEmpresa, ATerminal, AModo, ATexto);
    // A search that can match nothing returns an empty list without running a statement.
    if (!sql) return out;
    Query q(AConexao, sql->first);
    q.bind(sql->second).open();
    while (q.next()) out.push_back(itemDe([&](const char* c) -> const Value& { return q.value(QString::fromLatin1(c)); }));
    return out;
}

void TEtiquetasDados::AbrirFila(Dataset& ADataset, int AEmpresa, const QString& ATerminal, TBuscaFila AModo,
                                const QString& ATexto)
{
    // Unlike CarregarFila, this has to open the dataset even when nothing can match, since a grid
    // needs the columns.
    auto sql = sqlFila(AEmpresa, ATerminal, AModo, ATexto);
    if (!sql) {
        // A code that is no number: the same columns, no row.
        sql = sqlFila(AEmpresa, ATerminal, TBuscaFila::bfCodigo, {});
        // The statement built for an empty code search contains " ORDER BY" once, so the
        // replacement hits a single place and puts the false condition at the end of the WHERE
        // clause. A subquery with its own ORDER BY in kFila would break this.
        sql->first.replace(QStringLiteral(" ORDER BY"), QStringLiteral(" AND 1 = 0 ORDER BY"));
    }
    ADataset.setSql(sql->first);
    for (const auto& [nome, valor] : sql->second) ADataset.bind(nome, valor);
    ADataset.open();
}

std::vector<TItemFilaEtiqueta> TEtiquetasDados::ItensDaFila(const Dataset& ADataset)
{
    // Takes the items from the rows already in the dataset instead of querying again, so the
    // result is what the user has in view, search and order included.
    std::vector<TItemFilaEtiqueta> out;
    // A dataset that isn't open gives an empty list, not an error.
    if (!ADataset.isActive()) return out;
    out.reserve(size_t(ADataset.recordCount()));
    // Rows are addressed by number on a const dataset, so the current record isn't moved while
    // they are read.
    for (int r = 0; r < ADataset.recordCount(); ++r)
        out.push_back(itemDe(
            [&](const char* c) -> const Value& { return ADataset.valueAt(r, ADataset.fieldIndex(QString::fromLatin1(c))); }));
    return out;
}

int TEtiquetasDados::AdicionarFila(Connection& AConexao, int AEmpresa, const QString& ATerminal,
                                   const std::vector<int>& AProdutos, int AQuantidade)
{
    // Both checks come before the transaction, so an invalid call changes neither the queue nor
    // the marks.
    if (AQuantidade < 1) throw zorv::ArgumentError(QStringLiteral("Informe a quantidade"));
    if (AProdutos.empty()) throw zorv::ArgumentError(QStringLiteral("Selecione pelo menos um produto para adicionar"));
    zorv::db::TransactionGuard posting(AConexao);
    // The values come from the product's own row, so a code that doesn't exist or belongs to
    // another company inserts nothing and raises no error. The caller can tell from the returned
    // count.
    Query inserir(AConexao, QStringLiteral("INSERT INTO ETIQUETA_IMPRESSAO (FK_PRODUTO, FK_EMPRESA, QTD, NOME_TERMINAL) "
                                           "SELECT CODIGO, EMPRESA, :QTD, :TERMINAL FROM CAD_PRODUTOS "
                                           "WHERE CODIGO = :PRODUTO AND EMPRESA = :EMPRESA"));
    // One row per label, each printed once: the list says "1" on each, never the quantity
    // asked on every one of its rows.
    int linhas = 0;
    // Three products with a quantity of 2 give six rows with QTD 1, grouped by product in the
    // order received. A code that appears twice in the list is queued twice.
    for (const int produto : AProdutos) {
        for (int i = 0; i < AQuantidade; ++i) {
            inserir.bind(QStringLiteral("QTD"), 1)
                .bind(QStringLiteral("TERMINAL"), ATerminal)
                .bind(QStringLiteral("PRODUTO"), produto)
                .bind(QStringLiteral("EMPRESA"), AEmpresa);
            inserir.exec();
            // Adds the rows really inserted, so the result can be lower than products times
            // quantity when a code isn't found.
            linhas += int(inserir.rowsAffected());
        }
    }
    // Clears the mark on all products of the company, not only on those passed in, also when the
    // products were chosen without marks. It shares the transaction with the inserts, so the marks
    // stay if queueing fails.
    AConexao.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ETQ = 'NAO' WHERE EMPRESA = :EMPRESA AND ETQ = 'SIM'"),
                     {{QStringLiteral("EMPRESA"), AEmpresa}});
    posting.commit();
    return linhas;
}

int TEtiquetasDados::AdicionarMarcados(Connection& AConexao, int AEmpresa, const QString& ATerminal, int AQuantidade)
{
    // AdicionarFila checks this as well; doing it here first reports a bad quantity before the
    // marked products are read, and ahead of the message about nothing being marked.
    if (AQuantidade < 1) throw zorv::ArgumentError(QStringLiteral("Informe a quantidade"));
    std::vector<int> produtos;
    // The codes are collected in full before AdicionarFila runs, because that call resets the very
    // marks this query selects by. The order by code becomes the order of the labels in the queue.
    Query q(AConexao, QStringLiteral("SELECT CODIGO FROM CAD_PRODUTOS WHERE EMPRESA = :EMPRESA AND ETQ = 'SIM' ORDER BY CODIGO"));
    q.bind(QStringLiteral("EMPRESA"), AEmpresa).open();
    while (q.next()) produtos.push_back(q.value(0).toInt());
    // Raised here with its own text, since the empty-list message of AdicionarFila speaks of
    // selecting products, not of marking them.
    if (produtos.empty()) throw zorv::ArgumentError(QStringLiteral("Nenhum produto marcado para etiqueta."));
    return AdicionarFila(AConexao, AEmpresa, ATerminal, produtos, AQuantidade);
}

void TEtiquetasDados::LimparFila(Connection& AConexao, int AEmpresa, const QString& ATerminal)
{
    // Both keys are needed: terminals of a company have separate queues, and clearing one must
    // leave the labels waiting at the others. An empty queue is no error.
    AConexao.execute(QStringLiteral("DELETE FROM ETIQUETA_IMPRESSAO WHERE FK_EMPRESA = :EMPRESA AND NOME_TERMINAL = :TERMINAL"),
                     {{QStringLiteral("EMPRESA"), AEmpresa}, {QStringLiteral("TERMINAL"), ATerminal}});
}

void TEtiquetasDados::AbrirProdutos(Dataset& ADataset, int AEmpresa, TBuscaProduto AModo, const QString& ATexto)
{
    // The left join keeps products without a group in the list; only a search by group leaves them
    // out. As in kFila, the text ends inside the WHERE clause so that the cases below can append
    // to it.
    QString sql = QStringLiteral(
        "SELECT PRO.CODIGO, PRO.DESCRICAO, PRO.REFERENCIA, PRO.CODIGO_BARRA, PRO.UNIDADE, PRO.LOCAL_ESTOQUE, PRO.PRC_VENDA, "
        "PRO.ETQ, GR.DESCRICAO GRUPO_SL FROM CAD_PRODUTOS PRO LEFT JOIN CAD_GRUPO GR ON GR.CODIGO = PRO.GRUPO "
        "WHERE PRO.EMPRESA = :EMPRESA");
    const QString t = ATexto.trimmed();
    // Stays without a value unless a case below puts :VALOR into the statement; the bind near the
    // end relies on that.
    Value valor;
    QString ordem = QStringLiteral(" ORDER BY PRO.CODIGO");
    switch (AModo) {
    case TBuscaProduto::bpNenhuma: break;
    case TBuscaProduto::bpCodigo:
        if (!t.isEmpty()) {
            bool ok = false;
            const int codigo = t.toInt(&ok);
            // Text that is no number gives a false condition instead of an early return, so the
            // dataset still opens with its columns and shows no rows.
            sql += ok ? QStringLiteral(" AND PRO.CODIGO = :VALOR") : QStringLiteral(" AND 1 = 0");
            if (ok) valor = codigo;
        }
        break;
    case TBuscaProduto::bpReferencia:
        if (!t.isEmpty()) sql += QStringLiteral(" AND PRO.REFERENCIA LIKE ") + padraoLike(QStringLiteral("VALOR"));
        // The text modes sort by the searched column even when nothing was typed, so choosing a
        // mode also chooses the order; the code breaks ties between equal values.
        ordem = QStringLiteral(" ORDER BY PRO.REFERENCIA, PRO.CODIGO");
        break;
    case TBuscaProduto::bpCodigoBarra:
        if (!t.isEmpty()) sql += QStringLiteral(" AND PRO.CODIGO_BARRA LIKE ") + padraoLike(QStringLiteral("VALOR"));
        ordem = QStringLiteral(" ORDER BY PRO.CODIGO_BARRA, PRO.CODIGO");
        break;
    case TBuscaProduto::bpDescricao:
        if (!t.isEmpty())
            sql += QStringLiteral(" AND ") + zorv::db::searchable(QStringLiteral("PRO.DESCRICAO")) + QStringLiteral(" LIKE ")
                   + padraoLike(QStringLiteral("VALOR"));
        ordem = QStringLiteral(" ORDER BY PRO.DESCRICAO, PRO.CODIGO");
        break;
    case TBuscaProduto::bpGrupo:
        if (!t.isEmpty())
            sql += QStringLiteral(" AND ") + zorv::db::searchable(QStringLiteral("GR.DESCRICAO")) + QStringLiteral(" LIKE ")
                   + padraoLike(QStringLiteral("VALOR"));
        ordem = QStringLiteral(" ORDER BY GR.DESCRICAO, PRO.CODIGO");
        break;
    }
    // The two excluded modes are those without a pattern: the code search has set its number
    // already, and bpNenhuma ignores the typed text.
    if (AModo != TBuscaProduto::bpCodigo && AModo != TBuscaProduto::bpNenhuma && !t.isEmpty()) valor = padraoDigitado(t);
    ADataset.setSql(sql + ordem);
    ADataset.bind(QStringLiteral("EMPRESA"), AEmpresa);
    // Asks the statement itself whether it has the placeholder, so an empty search or a code that
    // is no number binds only the company. A new case must keep the name VALOR for its parameter.
    if (sql.contains(QLatin1String(":VALOR"))) ADataset.bind(QStringLiteral("VALOR"), valor);
    ADataset.open();
}
