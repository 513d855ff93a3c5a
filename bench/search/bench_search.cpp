// The product search of a lookup edit against the database layer, in one run:
//   - a fresh database (scripts/create-db.sh) with 100,000 products (not timed; or the number
//     given);
//   - through the search dialog's machinery: the count check plus the first page of a
//     "contenha" search and of a "begins with" search (search_ms, the larger of the two);
//   - the same final statements with the same values run straight through zorv::db: the count
//     and the first page's rows (direct_ms, the larger of the two).
// Each figure is the median of the timed runs, after one warm-up run.
//
//   bench_search [runs = 15] [products = 100000]
//
// Prints "search_ms <n>", "direct_ms <n>" and, last, "ratio <search/direct>".
#include "BenchDatabase.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

using zorv::bench::createDatabase;

// 100,000 products with mixed-case Portuguese descriptions, made by the server.
void fillProducts(zorv::db::Connection& conn, int count)
{
    conn.execute(
        QStringLiteral("EXECUTE BLOCK AS "
                       "DECLARE I INTEGER = 0; "
                       "DECLARE W1 VARCHAR(30); DECLARE W2 VARCHAR(30); "
                       "BEGIN "
                       "  WHILE (I < %1) DO BEGIN "
                       "    W1 = DECODE(MOD(I, 12), 0, 'Café', 1, 'Açúcar', 2, 'Feijão', 3, 'Arroz', 4, 'Macarrão', 5, 'Óleo', "
                       "                6, 'Farinha', 7, 'Sabão', 8, 'Leite', 9, 'Biscoito', 10, 'Pão', 'Suco'); "
                       "    W2 = DECODE(MOD(I / 12, 10), 0, 'tradicional', 1, 'integral', 2, 'premium', 3, 'orgânico', "
                       "                4, 'light', 5, 'extra', 6, 'especial', 7, 'caseiro', 8, 'gourmet', 'econômico'); "
                       "    INSERT INTO CAD_PRODUTOS (REFERENCIA, DESCRICAO, PRC_VENDA, ATIVO) "
                       "    VALUES ('REF' || :I, :W1 || ' ' || :W2 || ' ' || (MOD(:I, 97) + 1) || ' un cx ' || :I, "
                       "            MOD(:I, 5000) / 100.0 + 1, IIF(MOD(:I, 50) = 0, 'NAO', 'SIM')); "
                       "    I = I + 1; "
                       "  END "
                       "END")
            .arg(count));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing {
    double search = 0;
    double direct = 0;
    int rows = 0;
    qint64 count = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    const int products = argc > 2 ? std::max(100, QString::fromLocal8Bit(argv[2]).toInt()) : 100000;
    try {
        QTemporaryDir dir;
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        const QString lock = dir.path() + QStringLiteral("/lock");
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
        qputenv("ZORV_HOME", QFile::encodeName(dir.path()));
        // The dialog keeps the user's criteria: here in the temporary folder, not the user's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        const QString dbPath = dir.path() + QStringLiteral("/search.fdb");
        createDatabase(dbPath);

        zorv::db::ConnectionParams params;
        params.database = dbPath;
        zorv::db::Connection conn;
        conn.open(params);
        QElapsedTimer fill;
        fill.start();
        fillProducts(conn, products);
        std::printf("products %d (filled in %lld ms)\n", products, fill.elapsed());

        // The lookup edit of a product field, as the windows set it up, with the count check on.
        QWidget window;
        auto* edit = new TIDBEditDialog(&window);
        edit->setObjectName(QStringLiteral("EditProduto"));
        edit->SetConnection(&conn);
        edit->SetConnectionDialog(&conn);
        edit->Store = dsNone;
        edit->Max = 5000;
        edit->SearchQuery = {QStringLiteral("SELECT CODIGO, REFERENCIA, DESCRICAO, PRC_VENDA FROM CAD_PRODUTOS"),
                             QStringLiteral("WHERE COALESCE(ATIVO,'SIM')<>'NAO' AND %WHERE%"), QStringLiteral("ORDER BY CODIGO")};
        edit->CountQuery = {QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE COALESCE(ATIVO,'SIM')<>'NAO' AND %WHERE%")};
        edit->SearchDialogFieldList().Add("DESCRICAO", "DESCRICAO", "Descrição", 40, {}, 0, ftString, true, scContains, scUpper);
        edit->SearchDialogFieldList().Add("CODIGO", "CODIGO", "Código", 8, {}, 0, ftInteger, true, scEqual, scMixed);

        const struct {
            const char* name;
            const char* comparison;
            const char* value;
        } searches[] = {{"contenha", "contenha", "orgânico 7"}, {"begins with", "inície com", "feijão premium"}};

        std::vector<Timing> results;
        zorv::ui::ModalScript script;
        script.then(zorv::ui::answer::inspect(
            [&](QDialog& dlg) {
                auto& d = static_cast<TFrmEstSearchDialog&>(dlg);
                for (const auto& s : searches) {
                    d.cbxComparison01->setCurrentIndex(d.cbxComparison01->findText(QString::fromUtf8(s.comparison)));
                    d.edtValue01->setText(QString::fromUtf8(s.value));
                    std::vector<double> viaDialog, direct;
                    Timing t;
                    for (int r = 0; r <= runs; ++r) {
                        QElapsedTimer e;
                        e.start();
                        d.ExecuteSearch();
                        const double ms = e.nsecsElapsed() / 1e6;
                        if (r > 0) viaDialog.push_back(ms);
                    }
                    if (d.TooManyRecordsShown()) throw std::runtime_error("the count check refused the search");
                    t.rows = d.SearchDataSet->recordCount();

                    // The same statements and values, straight through the database layer.
                    const auto [countSql, countParams] = d.ReplaceWhere(d.CountQuery);
                    const QString searchSql = d.GetResultQuery();
                    const zorv::db::Params searchParams = d.GetResultParams();
                    zorv::db::Query count(conn, countSql);
                    zorv::db::Query rows(conn, searchSql);
                    for (int r = 0; r <= runs; ++r) {
                        QElapsedTimer e;
                        e.start();
                        count.bind(countParams).open();
                        count.next();
                        t.count = count.value(0).toInt64();
                        count.close();
                        rows.bind(searchParams).open();
                        int n = 0;
                        while (n < d.SearchDataSet->pageSize && rows.next()) ++n;
                        rows.close();
                        const double ms = e.nsecsElapsed() / 1e6;
                        if (r > 0) direct.push_back(ms);
                        if (n != t.rows) throw std::runtime_error("direct page differs from the dialog's");
                    }
                    t.search = median(viaDialog);
                    t.direct = median(direct);
                    std::printf("%-12s count %lld, first page %d rows: search %.2f ms, direct %.2f ms\n", s.name,
                                static_cast<long long>(t.count), t.rows, t.search, t.direct);
                    results.push_back(t);
                }
            },
            zorv::ui::answer::reject()));
        edit->Execute();
        if (results.size() != 2) throw std::runtime_error("the search dialog did not run");

        const double searchMs = std::max(results[0].search, results[1].search);
        const double directMs = std::max(results[0].direct, results[1].direct);
        std::printf("runs %d (median)\n", runs);
        std::printf("search_ms %.2f\n", searchMs);
        std::printf("direct_ms %.2f\n", directMs);
        std::printf("ratio %.2f\n", searchMs / directMs);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_search: %s\n", e.what());
        return 1;
    }
}
