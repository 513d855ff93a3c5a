// The IBPT import of a whole published file against the floor of our database layer.
//
//   bench_ibpt [file.csv]
//
// import_ms: reading the file (Windows-1252), parsing it and replacing CAD_IBPT in one
// transaction, as the "Atualizar IBPT" window does. floor_ms: the same rows (the ones the
// import writes) bulk-inserted with one prepared statement in one transaction, nothing else.
// ratio = import_ms / floor_ms. Each runs on a new database of its own.
#include "platform/core/DataRoot.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/fiscal/IbptTable.h"
#include "registers/TImportacaoIBPT.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

using namespace zorv::db;

namespace {

const char* const kTable =
    "CREATE TABLE CAD_IBPT (ID VARCHAR(10) NOT NULL PRIMARY KEY, EXTIPI VARCHAR(3), DESCRICAO VARCHAR(1000), "
    "TIPO INTEGER DEFAULT 0, ALIQ_NACIONAL NUMERIC(18,4) DEFAULT 0, ALIQ_IMPORTADO NUMERIC(18,4) DEFAULT 0, "
    "ALIQ_ESTADUAL NUMERIC(18,4) DEFAULT 0, ALIQ_MUNICIPAL NUMERIC(18,4) DEFAULT 0, VIGENCIAINICIO DATE, "
    "VIGENCIAFIM DATE, CHAVE VARCHAR(20), VERSAO VARCHAR(20), FONTE VARCHAR(100))";

ConnectionParams newDatabase(const QString& dir, const char* name)
{
    ConnectionParams p;
    p.database = dir + QLatin1Char('/') + QLatin1String(name);
    p.password = QStringLiteral("Pedra@2741");
    Connection::createDatabase(p);
    Connection c;
    c.open(p);
    c.execute(QString::fromLatin1(kTable));
    c.close();
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ZORV_IBPT_SAMPLE);
    QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.path() + "/lock"));
    try {
        const ConnectionParams pImport = newDatabase(dir.path(), "import.fdb");
        const ConnectionParams pFloor = newDatabase(dir.path(), "floor.fdb");

        // The import as the window runs it.
        Connection ci;
        ci.open(pImport);
        QElapsedTimer t;
        t.start();
        zorv::fiscal::IbptTable table;
        int refused = 0;
        table.setErrorHandler([&](const QString&, const QString&) { ++refused; });
        if (!table.open(file)) {
            std::fprintf(stderr, "bench_ibpt: %s gave no lines\n", qPrintable(file));
            return 1;
        }
        const qint64 written = TImportacaoIBPT::Importar(ci, table);
        const qint64 importMs = t.elapsed();

        // The floor: the rows the import wrote, bulk-inserted, one prepared statement.
        std::vector<const zorv::fiscal::IbptItem*> rows;
        // As the import: its first row is the sentinel, and a line of the file with that code is
        // not written again.
        QSet<QString> seen{QString::fromLatin1(TImportacaoIBPT::IdSentinela)};
        for (const auto& i : table.items())
            if (i.ncm.size() == 8 && !seen.contains(i.ncm)) {
                seen.insert(i.ncm);
                rows.push_back(&i);
            }
        Connection cf;
        cf.open(pFloor);
        t.restart();
        cf.startTransaction();
        Query ins(cf, QStringLiteral("INSERT INTO CAD_IBPT (ID, EXTIPI, DESCRICAO, TIPO, ALIQ_NACIONAL, ALIQ_IMPORTADO, "
                                     "ALIQ_ESTADUAL, ALIQ_MUNICIPAL, VIGENCIAINICIO, VIGENCIAFIM, CHAVE, VERSAO, FONTE) "
                                     "VALUES (:ID, :EX, :D, :T, :N, :I, :E, :M, :VI, :VF, :C, :V, :F)"));
        for (const auto* r : rows) {
            ins.bind(QStringLiteral("ID"), r->ncm)
                .bind(QStringLiteral("EX"), r->excecao)
                .bind(QStringLiteral("D"), r->descricao)
                .bind(QStringLiteral("T"), int(r->tabela))
                .bind(QStringLiteral("N"), r->federalNacional)
                .bind(QStringLiteral("I"), r->federalImportado)
                .bind(QStringLiteral("E"), r->estadual)
                .bind(QStringLiteral("M"), r->municipal)
                .bind(QStringLiteral("VI"), table.vigenciaInicio())
                .bind(QStringLiteral("VF"), table.vigenciaFim())
                .bind(QStringLiteral("C"), table.chave())
                .bind(QStringLiteral("V"), table.versao())
                .bind(QStringLiteral("F"), table.fonte());
            ins.exec();
        }
        cf.commit();
        const qint64 floorMs = t.elapsed();

        std::printf("lines %lld\nrefused %d\nwritten %lld\n", qlonglong(table.items().size()), refused, qlonglong(written));
        std::printf("import_ms %lld\nfloor_ms %lld\nratio %.2f\n", qlonglong(importMs), qlonglong(floorMs),
                    floorMs > 0 ? double(importMs) / double(floorMs) : 0.0);
        return written == qint64(rows.size()) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ibpt: %s\n", e.what());
        return 1;
    }
}
