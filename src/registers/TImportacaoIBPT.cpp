/*
 * Replaces the stored IBPT tax table with a parsed file and registers its codes as NCMs. Importar
 * checks the file, then deletes and refills CAD_IBPT; CadastrarNCMs later reads that table and
 * adds to CAD_NCM what is missing there, so it has to run after an import to see the new codes.
 * Each of the two works in one transaction and reports progress through an optional callback.
 */
#include "TImportacaoIBPT.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

#include <QSet>

#include <algorithm>

using zorv::db::Connection;
using zorv::db::Query;

namespace TImportacaoIBPT {

namespace {

const char* const kInsert = "INSERT INTO CAD_IBPT (ID, EXTIPI, DESCRICAO, TIPO, ALIQ_NACIONAL, ALIQ_IMPORTADO, ALIQ_ESTADUAL, "
                            "ALIQ_MUNICIPAL, VIGENCIAINICIO, VIGENCIAFIM, CHAVE, VERSAO, FONTE) VALUES "
                            "(:ID, :EXTIPI, :DESCRICAO, :TIPO, :ALIQ_NACIONAL, :ALIQ_IMPORTADO, :ALIQ_ESTADUAL, :ALIQ_MUNICIPAL, "
                            ":VIGENCIAINICIO, :VIGENCIAFIM, :CHAVE, :VERSAO, :FONTE)";

} // namespace

qint64 Importar(Connection& AConexao, const zorv::fiscal::IbptTable& ATabela, const Progresso& AProgresso)
{
    const auto& itens = ATabela.items();
    // Checked before the delete, so a file without a single 8-character code cannot empty the
    // table.
    const bool temNcm = std::any_of(itens.begin(), itens.end(), [](const auto& i) { return i.ncm.size() == 8; });
    if (!temNcm)
        throw zorv::InvalidOperation(
            QStringLiteral("O arquivo não tem nenhuma linha de NCM (código de 8 dígitos); a tabela IBPT atual foi mantida."));

    zorv::db::TransactionGuard tr(AConexao);
    // Inside the transaction, so an error in a later insert brings the old rows back.
    AConexao.execute(QStringLiteral("DELETE FROM CAD_IBPT"));
    Query ins(AConexao, QString::fromLatin1(kInsert));
    // These five values are the same for the whole file and are bound once; the loop below rebinds
    // only the other columns.
    ins.bind(QStringLiteral("VIGENCIAINICIO"), ATabela.vigenciaInicio())
        .bind(QStringLiteral("VIGENCIAFIM"), ATabela.vigenciaFim())
        .bind(QStringLiteral("CHAVE"), ATabela.chave())
        .bind(QStringLiteral("VERSAO"), ATabela.versao())
        .bind(QStringLiteral("FONTE"), ATabela.fonte());
    // A general row that is not in the file, with all four rates at zero. ContarLinhas and
    // CadastrarNCMs leave out '00000000'.
    ins.bind(QStringLiteral("ID"), QString::fromLatin1(IdSentinela))
        .bind(QStringLiteral("EXTIPI"), QString())
        .bind(QStringLiteral("DESCRICAO"), QStringLiteral("DIVERSOS"))
        .bind(QStringLiteral("TIPO"), 0);
    for (const char* c : {"ALIQ_NACIONAL", "ALIQ_IMPORTADO", "ALIQ_ESTADUAL", "ALIQ_MUNICIPAL"})
        ins.bind(QString::fromLatin1(c), zorv::Money());
    ins.exec();

    QSet<QString> vistos;
    // Marked as seen, so a file line with the same code does not insert it twice.
    vistos.insert(QString::fromLatin1(IdSentinela));
    qint64 gravados = 0;
    const qint64 total = qint64(itens.size());
    for (qint64 n = 0; n < total; ++n) {
        const auto& i = itens[std::size_t(n)];
        // The first line of a code wins: if it appears again with another exception, the later
        // line is skipped. Codes of other lengths are skipped too.
        if (i.ncm.size() == 8 && !vistos.contains(i.ncm)) {
            vistos.insert(i.ncm);
            ins.bind(QStringLiteral("ID"), i.ncm)
                .bind(QStringLiteral("EXTIPI"), i.excecao)
                .bind(QStringLiteral("DESCRICAO"), i.descricao)
                .bind(QStringLiteral("TIPO"), int(i.tabela))
                .bind(QStringLiteral("ALIQ_NACIONAL"), i.federalNacional)
                .bind(QStringLiteral("ALIQ_IMPORTADO"), i.federalImportado)
                .bind(QStringLiteral("ALIQ_ESTADUAL"), i.estadual)
                .bind(QStringLiteral("ALIQ_MUNICIPAL"), i.municipal);
            ins.exec();
            ++gravados;
        }
        // Counts lines read, not rows written: 250 lines report at 100, 200 and 250.
        if (AProgresso && ((n + 1) % 100 == 0 || n + 1 == total)) AProgresso(n + 1, total);
    }
    tr.commit();
    // Leaves out the general row and the skipped lines.
    return gravados;
}

qint64 ContarLinhas(Connection& AConexao)
{
    return AConexao.scalar(QStringLiteral("SELECT COUNT(*) AS TOTAL FROM CAD_IBPT WHERE ID <> '00000000'")).toInt64();
}

// Adds only missing codes; descriptions already in CAD_NCM are not changed.
qint64 CadastrarNCMs(Connection& AConexao, const Progresso& AProgresso)
{
    zorv::db::TransactionGuard tr(AConexao);
    QSet<QString> existentes;
    {
        Query q(AConexao, QStringLiteral("SELECT CODIGO FROM CAD_NCM"));
        q.open();
        while (q.next()) existentes.insert(q.value(0).toString().trimmed());
    }
    struct Linha {
        QString id, descricao;
    };
    // The rows are read into memory first, which gives the total for the progress and ends the
    // reading before the inserts start.
    std::vector<Linha> linhas;
    {
        Query q(AConexao, QStringLiteral("SELECT ID, DESCRICAO FROM CAD_IBPT WHERE ID <> '00000000' ORDER BY ID"));
        q.open();
        while (q.next()) linhas.push_back({q.value(0).toString(), q.value(1).toString()});
    }
    Query ins(AConexao, QStringLiteral("INSERT INTO CAD_NCM (CODIGO, DESCRICAO, ATIVO, INDESCALA) "
                                       "VALUES (:CODIGO, :DESCRICAO, 'SIM', 'NAO')"));
    const qint64 total = qint64(linhas.size());
    for (qint64 n = 0; n < total; ++n) {
        const Linha& l = linhas[std::size_t(n)];
        if (!existentes.contains(l.id.trimmed())) {
            // Added at once, so two codes differing only in outer spaces give a single insert.
            existentes.insert(l.id.trimmed());
            ins.bind(QStringLiteral("CODIGO"), l.id).bind(QStringLiteral("DESCRICAO"), l.descricao);
            ins.exec();
        }
        if (AProgresso && ((n + 1) % 50 == 0 || n + 1 == total)) AProgresso(n + 1, total);
    }
    tr.commit();
    // The number of rows examined, not inserted: 120 rows of which 100 were already registered
    // return 120.
    return total;
}

} // namespace TImportacaoIBPT
