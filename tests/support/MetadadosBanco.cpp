/*
 * Reads the structure of a Firebird database from its RDB$ system tables into a map, one text per
 * object, and lists the differences between two such maps. Names the engine generates can differ
 * between databases of equal structure, so indexes and constraints that have them are keyed by
 * table and columns instead. The queries in lerMetadados() feed one another: index columns come
 * first, then index names, constraint names, foreign keys and checks, and the set of check
 * triggers must be full before the triggers are read.
 */
#include "MetadadosBanco.h"

#include "platform/db/Query.h"

#include <QRegularExpression>

#include <functional>
#include <set>

namespace zorv::test {

namespace {

using db::Query;

// Makes each run of whitespace one space, so that layout alone is no difference: "A  >\n 0"
// becomes "A > 0". NULL gives an empty string.
QString fonte(const db::Value& v)
{
    static const QRegularExpression espacos(QStringLiteral("\\s+"));
    return v.isNull() ? QString() : v.toString().replace(espacos, QStringLiteral(" ")).trimmed();
}

// Firebird gives unnamed constraints names such as INTEG_12, and unnamed domains and key indexes
// names that begin with RDB$. Their numbers depend on the order of creation, so they cannot be
// compared.
bool inventado(const QString& nome)
{
    return nome.startsWith(QLatin1String("RDB$")) || nome.startsWith(QLatin1String("INTEG_"));
}

// A field's type as the engine keeps it.
QString tipo(const Query& q, int i)
{
    // Reads eight columns in a row from `i`: the seven of kTipoCampo, then the collation, which
    // each query must select right after them.
    const int t = q.value(i).toInt(), sub = q.value(i + 1).toInt(), tamanho = q.value(i + 2).toInt(),
              caracteres = q.value(i + 3).toInt(), precisao = q.value(i + 4).toInt(), escala = q.value(i + 5).toInt();
    const QString cs = QStringLiteral(" cs %1/%2").arg(q.value(i + 6).toInt()).arg(q.value(i + 7).toInt());
    switch (t) {
    case 7:
    case 8:
    case 16:
        // The engine keeps the scale negative: type 16, precision 15 and scale -2 give
        // "NUMERIC(15,2)/16". The type number stays at the end so that equal precision in
        // different storage still shows. A nonzero subtype marks a NUMERIC or DECIMAL even when
        // its scale is 0.
        if (escala != 0 || sub != 0) return QStringLiteral("NUMERIC(%1,%2)/%3").arg(precisao).arg(-escala).arg(t);
        return t == 7 ? QStringLiteral("SMALLINT") : t == 8 ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    case 10: return QStringLiteral("FLOAT");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    case 23: return QStringLiteral("BOOLEAN");
    case 14: return QStringLiteral("CHAR(%1)").arg(caracteres) + cs;
    // The length is in characters, not bytes, and the ids of the character set and collation
    // follow: 40 characters, set 4, collation 0 give "VARCHAR(40) cs 4/0".
    case 37: return QStringLiteral("VARCHAR(%1)").arg(caracteres) + cs;
    // The character set is written only for text blobs (subtype 1).
    case 261: return QStringLiteral("BLOB SUB_TYPE %1").arg(sub) + (sub == 1 ? cs : QString());
    default: return QStringLiteral("tipo %1/%2 (%3)").arg(t).arg(sub).arg(tamanho);
    }
}

// Goes into the queries at "%1", so it needs RDB$FIELDS under the alias F, and its final comma.
// tipo() relies on this order, and a column added here shifts the positions of those after it in
// all three queries that use it.
const char* kTipoCampo = "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, "
                         "F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, F.RDB$CHARACTER_SET_ID, ";

} // namespace

Metadados lerMetadados(db::Connection& c)
{
    Metadados m;
    // Calls `fazer` once per row; the callbacks read columns by their position in the SELECT, so
    // the two must change together.
    const auto ler = [&](const QString& sql, const std::function<void(const Query&)>& fazer) {
        Query q(c, sql);
        q.open();
        while (q.next()) fazer(q);
    };

    // Domains named RDB$ are left out: the engine makes them for columns declared with a plain
    // type, and the column's own entry shows that type. Columns 1 to 8 are the type, 9 to 11 the
    // nullness, default and validation.
    ler(QStringLiteral("SELECT TRIM(F.RDB$FIELD_NAME), %1 COALESCE(F.RDB$COLLATION_ID, 0), COALESCE(F.RDB$NULL_FLAG, 0), "
                       "F.RDB$DEFAULT_SOURCE, F.RDB$VALIDATION_SOURCE FROM RDB$FIELDS F "
                       "WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$FIELD_NAME NOT STARTING WITH 'RDB$'")
            .arg(QLatin1String(kTipoCampo)),
        [&](const Query& q) {
            m[QStringLiteral("domínio ") + q.value(0).toString()] =
                QStringLiteral("%1 | nulo %2 | %3 | %4")
                    .arg(tipo(q, 1))
                    .arg(q.value(9).toInt() ? QStringLiteral("não") : QStringLiteral("sim"))
                    .arg(fonte(q.value(10)), fonte(q.value(11)));
        });

    ler(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), RDB$VIEW_BLR IS NOT NULL, RDB$VIEW_SOURCE, RDB$RELATION_TYPE "
                       "FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
        [&](const Query& q) {
            // The type number keeps ordinary tables apart from, for instance, global temporary
            // ones.
            m[QStringLiteral("relação ") + q.value(0).toString()] =
                q.value(1).toBool() ? QStringLiteral("visão: ") + fonte(q.value(2))
                                    : QStringLiteral("tabela (tipo %1)").arg(q.value(3).toInt());
        });

    // The column's own collation, nullness and default win over its domain's. The column's
    // position is not selected, so a different column order alone is no difference.
    ler(QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), TRIM(RF.RDB$FIELD_SOURCE), %1 "
                       "COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0), COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                       "COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE), RF.RDB$IDENTITY_TYPE, F.RDB$COMPUTED_SOURCE, "
                       "RF.RDB$DESCRIPTION FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                       "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE JOIN RDB$RELATIONS R "
                       "ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0")
            .arg(QLatin1String(kTipoCampo)),
        [&](const Query& q) {
            const QString dominio = q.value(2).toString();
            // A domain name made up by the engine is dropped and the type stands alone; a named
            // domain is written before its type, so a change of domain shows even when the type is
            // the same.
            m[QStringLiteral("campo %1.%2").arg(q.value(0).toString(), q.value(1).toString())] =
                QStringLiteral("%1%2 | nulo %3 | %4 | identidade %5 | %6 | %7")
                    .arg(inventado(dominio) ? QString() : dominio + QStringLiteral(" "), tipo(q, 3))
                    .arg(q.value(11).toInt() ? QStringLiteral("não") : QStringLiteral("sim"))
                    .arg(fonte(q.value(12)))
                    .arg(q.value(13).isNull() ? QStringLiteral("-") : q.value(13).toString())
                    .arg(fonte(q.value(14)), fonte(q.value(15)));
        });

    // Index and constraint names the engine made up, replaced by what they are.
    std::map<QString, QString> segmentos; // index -> "(A,B)"
    ler(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME), TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS "
                       "ORDER BY RDB$INDEX_NAME, RDB$FIELD_POSITION"),
        [&](const Query& q) {
            QString& s = segmentos[q.value(0).toString()];
            // Rows come by index and position, so the text grows in key order: "A", then "A,B".
            // The parentheses are added where it is used.
            s += (s.isEmpty() ? QString() : QStringLiteral(",")) + q.value(1).toString();
        });
    std::map<QString, QString> nomeIndice; // index -> its key
    ler(QStringLiteral("SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0) "
                       "FROM RDB$INDICES I JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME "
                       "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"),
        [&](const Query& q) {
            const QString n = q.value(0).toString();
            // With a generated name, a unique index on column ID of table PEDIDO becomes
            // "PEDIDO(ID) único". A name given by hand stays as it is.
            nomeIndice[n] = inventado(n) ? QStringLiteral("%1(%2)%3")
                                               .arg(q.value(1).toString(), segmentos[n],
                                                    q.value(2).toInt() ? QStringLiteral(" único") : QString())
                                         : n;
        });
    // Reads the same indexes a second time, because a foreign key's index can point to one that
    // comes later in the rows; nomeIndice has to be full first.
    ler(QStringLiteral("SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                       "COALESCE(I.RDB$INDEX_TYPE, 0), I.RDB$EXPRESSION_SOURCE, COALESCE(I.RDB$INDEX_INACTIVE, 0), "
                       "TRIM(I.RDB$FOREIGN_KEY) FROM RDB$INDICES I JOIN RDB$RELATIONS R "
                       "ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"),
        [&](const Query& q) {
            const QString n = q.value(0).toString();
            // For a foreign key, the index of the key it refers to; empty for other indexes, and
            // then no arrow is written.
            const QString alvo = q.value(6).toString();
            m[QStringLiteral("índice ") + nomeIndice[n]] =
                QStringLiteral("%1 %2%3%4 %5%6")
                    .arg(q.value(1).toString())
                    .arg(q.value(2).toInt() ? QStringLiteral("único ") : QString())
                    .arg(q.value(3).toInt() ? QStringLiteral("decrescente ") : QString())
                    .arg(q.value(4).isNull() ? QStringLiteral("(%1)").arg(segmentos[n])
                                             : QStringLiteral("sobre ") + fonte(q.value(4)))
                    .arg(q.value(5).toInt() ? QStringLiteral("inativo") : QStringLiteral("ativo"))
                    .arg(alvo.isEmpty() ? QString() : QStringLiteral(" -> ") + nomeIndice[alvo]);
        });
    std::map<QString, QString> nomeRestricao; // constraint -> its key
    // NOT NULL constraints are left out, since nullness is already in each column's entry.
    ler(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$CONSTRAINT_TYPE), TRIM(RDB$RELATION_NAME), "
                       "TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE <> 'NOT NULL'"),
        [&](const Query& q) {
            const QString n = q.value(0).toString();
            // An unnamed primary key on PEDIDO becomes "PEDIDO PRIMARY KEY(ID)", its columns taken
            // from the index that backs it.
            nomeRestricao[n] = inventado(n)
                                   ? QStringLiteral("%1 %2(%3)")
                                         .arg(q.value(2).toString(), q.value(1).toString(), segmentos[q.value(3).toString()])
                                   : n;
        });
    std::map<QString, QString> referencias; // foreign key -> "-> key ON UPDATE .. ON DELETE .."
    ler(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$CONST_NAME_UQ), TRIM(RDB$UPDATE_RULE), "
                       "TRIM(RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS"),
        [&](const Query& q) {
            // Kept under the foreign key's real name, for the look-up further down. The key it
            // refers to goes through nomeRestricao, full by now, so that no generated name gets
            // into the text.
            referencias[q.value(0).toString()] =
                QStringLiteral(" -> %1 ao alterar %2, ao excluir %3")
                    .arg(nomeRestricao[q.value(1).toString()], q.value(2).toString(), q.value(3).toString());
        });
    std::map<QString, QString> verificacoes; // check -> its condition
    std::set<QString> gatilhosDeVerificacao;
    ler(QStringLiteral("SELECT TRIM(C.RDB$CONSTRAINT_NAME), TRIM(C.RDB$TRIGGER_NAME), T.RDB$TRIGGER_SOURCE "
                       "FROM RDB$CHECK_CONSTRAINTS C LEFT JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME"),
        [&](const Query& q) {
            gatilhosDeVerificacao.insert(q.value(1).toString());
            // RDB$CHECK_CONSTRAINTS also has rows for NOT NULL, with a column's name in place of a
            // trigger's; the LEFT JOIN leaves their source NULL and they are skipped. A CHECK has
            // one trigger for insert and one for update with the same source, so the second row
            // writes the same text again.
            if (!q.value(2).isNull()) verificacoes[q.value(0).toString()] = QStringLiteral(" ") + fonte(q.value(2));
        });
    ler(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$CONSTRAINT_TYPE), TRIM(RDB$RELATION_NAME), "
                       "TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE <> 'NOT NULL'"),
        [&](const Query& q) {
            const QString n = q.value(0).toString();
            const QString indice = q.value(3).toString();
            // Parts that do not apply come out empty, as operator[] gives an empty string for a
            // missing key. A primary key on PEDIDO gives "PRIMARY KEY PEDIDO (ID) índice
            // PEDIDO(ID) único", with nothing from referencias or verificacoes.
            m[QStringLiteral("restrição ") + nomeRestricao[n]] =
                QStringLiteral("%1 %2%3%4%5")
                    .arg(q.value(1).toString(), q.value(2).toString())
                    .arg(indice.isEmpty() ? QString()
                                          : QStringLiteral(" (%1) índice %2").arg(segmentos[indice], nomeIndice[indice]))
                    .arg(referencias[n], verificacoes[n]);
        });

    ler(QStringLiteral("SELECT TRIM(P.RDB$PROCEDURE_NAME), TRIM(P.RDB$PARAMETER_NAME), P.RDB$PARAMETER_TYPE, "
                       "P.RDB$PARAMETER_NUMBER, TRIM(P.RDB$FIELD_SOURCE), %1 COALESCE(F.RDB$COLLATION_ID, 0), "
                       "COALESCE(P.RDB$NULL_FLAG, 0), P.RDB$DEFAULT_SOURCE FROM RDB$PROCEDURE_PARAMETERS P "
                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0")
            .arg(QLatin1String(kTipoCampo)),
        [&](const Query& q) {
            const QString dominio = q.value(4).toString();
            // The number is part of the text, so a parameter moved to another place shows as a
            // difference. Unlike a table column's, nullness and default are read from the
            // parameter alone, not from its domain.
            m[QStringLiteral("parâmetro %1.%2").arg(q.value(0).toString(), q.value(1).toString())] =
                QStringLiteral("%1 %2 | %3%4 | nulo %5 | %6")
                    .arg(q.value(2).toInt() ? QStringLiteral("saída") : QStringLiteral("entrada"))
                    .arg(q.value(3).toInt())
                    .arg(inventado(dominio) ? QString() : dominio + QStringLiteral(" "), tipo(q, 5))
                    .arg(q.value(13).toInt() ? QStringLiteral("não") : QStringLiteral("sim"))
                    .arg(fonte(q.value(14)));
        });
    ler(QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_TYPE, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
        [&](const Query& q) {
            // The type number tells selectable procedures from executable ones.
            m[QStringLiteral("procedimento ") + q.value(0).toString()] =
                QStringLiteral("tipo %1: %2").arg(q.value(1).toInt()).arg(fonte(q.value(2)));
        });

    ler(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                       "COALESCE(RDB$TRIGGER_INACTIVE, 0), RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
        [&](const Query& q) {
            const QString n = q.value(0).toString();
            // Skips this row only. The condition of a check trigger is already in its constraint's
            // entry, and the engine numbers the names of such triggers.
            if (gatilhosDeVerificacao.count(n)) return;
            m[QStringLiteral("gatilho ") + n] = QStringLiteral("%1 tipo %2 posição %3 %4: %5")
                                                    .arg(q.value(1).toString())
                                                    .arg(q.value(2).toInt())
                                                    .arg(q.value(3).toInt())
                                                    .arg(q.value(4).toInt() ? QStringLiteral("inativo") : QStringLiteral("ativo"))
                                                    .arg(fonte(q.value(5)));
        });

    // Only a sequence's existence is compared, not its current value. The engine gives RDB$ names
    // to the sequences behind identity columns.
    ler(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                       "AND RDB$GENERATOR_NAME NOT STARTING WITH 'RDB$'"),
        [&](const Query& q) { m[QStringLiteral("sequência ") + q.value(0).toString()] = QStringLiteral("-"); });
    // The message is kept as it is, without fonte(), so a difference in spacing counts here.
    ler(QStringLiteral("SELECT TRIM(RDB$EXCEPTION_NAME), RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
        [&](const Query& q) { m[QStringLiteral("exceção ") + q.value(0).toString()] = q.value(1).toString(); });
    return m;
}

// Empty when both maps hold the same entries. A key found in both with different texts gives one
// item showing the two; a key found in one gives an item naming that side.
QStringList diferencasMetadados(const Metadados& a, const Metadados& b, const QString& nomeA, const QString& nomeB)
{
    QStringList d;
    // arg() with several arguments fills its places in one pass, so a "%1" inside a source text is
    // not taken for a place to fill.
    for (const auto& [k, v] : a) {
        const auto it = b.find(k);
        if (it == b.end())
            d << QStringLiteral("só em %1: %2 = %3").arg(nomeA, k, v);
        else if (it->second != v)
            d << QStringLiteral("%1:\n    %2: %3\n    %4: %5").arg(k, nomeA, v, nomeB, it->second);
    }
    // Looks only for keys missing from `a`; shared keys were compared above and would otherwise be
    // listed twice.
    for (const auto& [k, v] : b)
        if (!a.count(k)) d << QStringLiteral("só em %1: %2 = %3").arg(nomeB, k, v);
    return d;
}

} // namespace zorv::test
