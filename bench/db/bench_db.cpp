// Database layer against isql-fb: the same parameterised inserts in one transaction and one
// select of them, through zorv::db and through isql-fb, in one run.
//
//   bench_db [rows] [--ours-only]
//
// rows defaults to 20000. --ours-only skips isql-fb (for profiling our layer alone).
// Prints each phase in milliseconds and, last, "ratio <ours/isql>" (isql minus its start-up).
#include "platform/core/DataRoot.h"
#include "platform/core/Money.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

using zorv::Money;
using namespace zorv::db;

namespace {

// Both databases get this same table. PRECO has four decimals, as the scaled prices of makeRows
// do, and QTD three, as Row::qtdRaw does, so neither column rounds a value.
const char* const kCreateTable =
    "create table BENCH_ITEM (ID integer not null primary key, NOME varchar(60), PRECO numeric(18,4), "
    "QTD numeric(15,3), EMISSAO date)";

// One row of test data, held in memory so that both sides insert identical values and the expected
// sum can be worked out without a database.
struct Row {
    int id;
    QString nome;
    Money preco;
    qint64 qtdRaw; // NUMERIC(15,3) as raw * 10^-3
    QDate emissao;
};

// Deterministic rows: accented Portuguese names, prices up to about 10.000,0000.
std::vector<Row> makeRows(int count)
{
    static const char* const names[] = {
        "Pão de queijo",        "Açúcar cristal",    "Café torrado e moído", "Feijão carioca",      "Maçã gala",
        "Água mineral sem gás", "Sabão em pó",       "Óleo de soja",         "Farinha de mandioca", "Pêssego em calda",
        "Macarrão espaguete",   "Requeijão cremoso", "Linguiça calabresa",   "Coração de galinha",  "Limão taiti",
    };
    constexpr int nNames = int(sizeof names / sizeof names[0]);
    std::vector<Row> rows;
    rows.reserve(size_t(count));
    const QDate base(2024, 1, 1);
    for (int i = 1; i <= count; ++i) {
        Row r;
        r.id = i;
        // The index wraps around the 15 names: row 1 becomes "Açúcar cristal nº 1" and row 15 "Pão
        // de queijo nº 15".
        r.nome = QString::fromUtf8(names[i % nNames]) + QStringLiteral(" nº %1").arg(i);
        // Row 1 gives 102947 + 1, which is 10,2948. The qint64 cast must stay on the first factor:
        // from row 20861 on, the product no longer fits in 32 bits. Adding 1 keeps the price above
        // zero.
        r.preco = Money::fromScaled((qint64(i) * 7919 * 13) % 100000000 + 1); // 0,0001 .. 9.999,9999
        // Row 1 gives 104,729; row 10 wraps from 1047290 to 47290, which is 47,290.
        r.qtdRaw = (qint64(i) * 104729) % 1000000; // 0,000 .. 999,999
        // 2024 is a leap year, so offsets 0 to 365 stay within it: row 1 is 2 January and row 366
        // is 1 January.
        r.emissao = base.addDays(i % 366);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Writes the raw thousandths as an SQL literal with a point: 47290 becomes 47.290 and 5 becomes
// 0.005. The padding works only for values that aren't negative, which is what makeRows produces.
QString qtdText(qint64 raw)
{
    return QStringLiteral("%1.%2").arg(raw / 1000).arg(raw % 1000, 3, 10, QLatin1Char('0'));
}

// Doubles each apostrophe so that it can't end the literal early: d'água becomes 'd''água'.
QString sqlString(const QString& s)
{
    QString out = s;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

ConnectionParams paramsFor(const QString& file)
{
    ConnectionParams p;
    p.tipoConexao = QStringLiteral("LOCAL");
    p.database = file;
    return p;
}

// Leaves an empty table and no open connection, so the timed side starts with an attach of its
// own.
void createBenchDatabase(const QString& file)
{
    const ConnectionParams p = paramsFor(file);
    Connection::createDatabase(p);
    Connection c;
    c.open(p);
    c.execute(QString::fromLatin1(kCreateTable));
    c.close();
}

struct OursResult {
    // Also covers starting the transaction and preparing the statement, since the timer starts
    // before both.
    qint64 insertMs = 0; // 20.000 exec() of one prepared insert, in the shared transaction
    qint64 commitMs = 0;
    qint64 selectMs = 0; // open + next over every row, every value read
    qint64 rowsRead = 0;
    // Sum of PRECO as read back by the select; main compares it with the sum of the rows in
    // memory.
    Money sum;
};

// Times three consecutive phases with one timer: restart() returns the elapsed time and begins the
// next phase in the same step. Attaching and closing stay outside the figures.
OursResult runOurs(const QString& file, const std::vector<Row>& rows)
{
    OursResult r;
    Connection c;
    c.open(paramsFor(file)); // attach: not timed

    QElapsedTimer t;
    t.start();
    c.startTransaction();
    // Built once and bound again for each row, so the statement text isn't sent with every insert.
    Query ins(c, QStringLiteral("insert into BENCH_ITEM (ID, NOME, PRECO, QTD, EMISSAO) "
                                "values (:ID, :NOME, :PRECO, :QTD, :EMISSAO)"));
    for (const Row& row : rows) {
        // QTD is passed as an integer with its scale, so 104729 with scale 3 reaches the column as
        // 104.729 without going through a floating-point number.
        ins.bind(QStringLiteral("ID"), row.id)
            .bind(QStringLiteral("NOME"), row.nome)
            .bind(QStringLiteral("PRECO"), row.preco)
            .bind(QStringLiteral("QTD"), Value::scaled(row.qtdRaw, 3))
            .bind(QStringLiteral("EMISSAO"), row.emissao);
        ins.exec();
    }
    r.insertMs = t.restart();
    c.commit();
    r.commitMs = t.restart();

    // There is no ORDER BY, so the row order is not guaranteed. The results gathered below are
    // sums and counts, which don't depend on it.
    Query sel(c, QStringLiteral("select ID, NOME, PRECO, QTD, EMISSAO from BENCH_ITEM"));
    sel.open();
    qint64 idSum = 0, qtdSum = 0, textLen = 0, days = 0;
    while (sel.next()) {
        // Each column is converted to its own type, so the time includes decoding and not just
        // fetching. Only the row count and the price sum are checked by main; the other totals are
        // just printed.
        idSum += sel.value(0).toInt64();
        textLen += sel.value(1).toString().size();
        r.sum += sel.value(2).toMoney();
        qtdSum += sel.value(3).toScaled().raw;
        days += sel.value(4).toDate().toJulianDay();
        ++r.rowsRead;
    }
    // Read before close(), so detaching isn't counted.
    r.selectMs = t.elapsed();
    c.close();
    // Keeps the reads from being optimised away and shows they happened.
    std::printf("ours: read %lld rows (id sum %lld, qtd raw sum %lld, text chars %lld, days %lld)\n",
                static_cast<long long>(r.rowsRead), static_cast<long long>(idSum), static_cast<long long>(qtdSum),
                static_cast<long long>(textLen), static_cast<long long>(days));
    return r;
}

void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

// The isql script: the same rows as literal inserts in isql's default transaction (started by
// the first insert), the commit, then the same select with its output thrown away. An explicit
// SET TRANSACTION is left out: isql then reports "Rolling back work." at exit even after the
// commit.
QString isqlScript(const std::vector<Row>& rows)
{
    QString s;
    // About 130 characters per insert line, so 20000 rows reserve some 2.6 million and the string
    // seldom has to grow.
    s.reserve(int(rows.size()) * 130 + 512);
    s += QStringLiteral("SET AUTODDL OFF;\n");
    for (const Row& r : rows) {
        // The id is filled in first and the other four in a single call, which replaces them in
        // one pass: a percent sign in a name would not be taken for a placeholder. Row 1 ends in
        // (1, 'Açúcar cristal nº 1', 10.2948, 104.729, '2024-01-02').
        s += QStringLiteral("insert into BENCH_ITEM (ID, NOME, PRECO, QTD, EMISSAO) values (%1, %2, %3, %4, '%5');\n")
                 .arg(r.id)
                 .arg(sqlString(r.nome), r.preco.toPlainString(4), qtdText(r.qtdRaw), r.emissao.toString(Qt::ISODate));
    }
    // With the output sent to /dev/null, isql still fetches and formats the rows, but no terminal
    // or pipe slows it down. The bare OUTPUT switches back to standard output.
    s += QStringLiteral(
        "COMMIT;\nOUTPUT /dev/null;\nselect ID, NOME, PRECO, QTD, EMISSAO from BENCH_ITEM;\nOUTPUT;\nCOMMIT;\nEXIT;\n");
    return s;
}

// Runs isql-fb on `file` with `script`; the wall time of the whole process in milliseconds.
qint64 runIsql(const QString& file, const QString& script)
{
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment()); // carries FIREBIRD_LOCK
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // The script is written in UTF-8, so the connection character set has to be UTF8 too, or the
    // accented names would be misread.
    const QStringList args{QStringLiteral("-q"),     QStringLiteral("-ch"),
                           QStringLiteral("UTF8"),   QStringLiteral("-user"),
                           QStringLiteral("SYSDBA"), file,
                           QStringLiteral("-i"),     script};
    // Started before the process, so its creation is part of the result; main subtracts that share
    // using the runs of an empty script.
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("isql-fb"), args);
    if (!p.waitForStarted(10000)) {
        std::fprintf(stderr, "isql-fb did not start: %s\n", qPrintable(p.errorString()));
        std::exit(2);
    }
    // If isql ever turned to standard input it would meet end of file instead of waiting, which
    // matters because the wait below has no time limit.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const qint64 ms = t.elapsed();
    const QByteArray err = p.readAllStandardError();
    const QByteArray out = p.readAllStandardOutput();
    // By default isql carries on after a failed statement, so text on stderr counts as a failure
    // even with exit code 0. Otherwise rejected inserts could pass for a fast run.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !err.trimmed().isEmpty()) {
        std::fprintf(stderr, "isql-fb failed on %s (exit %d):\n%s\n%s\n", qPrintable(script), p.exitCode(), err.constData(),
                     out.constData());
        std::exit(2);
    }
    return ms;
}

struct Check {
    qint64 count = 0;
    Money sum;
};

// Reads either database back through a new connection, which sees only committed rows. It covers
// the number of rows and the price sum, not names, quantities or dates.
Check verify(const QString& file)
{
    Connection c;
    c.open(paramsFor(file));
    Query q(c, QStringLiteral("select count(*), sum(PRECO) from BENCH_ITEM"));
    q.exec();
    Check k{q.value(0).toInt64(), q.value(1).toMoney()};
    c.close();
    return k;
}

// Ends with status 1, for wrong results and exceptions. Status 2 is used for bad arguments, a file
// that can't be written and a failing isql-fb.
[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "FAILED: %s\n", qPrintable(text));
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int count = 20000;
    bool oursOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // Arguments may come in either order, and the last number wins. toInt() gives 0 for text
        // that isn't a number, so "abc", "0" and "-5" all lead to the usage message.
        if (a == QLatin1String("--ours-only"))
            oursOnly = true;
        else if (a.toInt() > 0)
            count = a.toInt();
        else {
            std::fprintf(stderr, "usage: bench_db [rows] [--ours-only]\n");
            return 2;
        }
    }

    QTemporaryDir tmp;
    if (!tmp.isValid()) fail(QStringLiteral("no temporary folder"));
    const QString lockDir = tmp.filePath(QStringLiteral("lock"));
    QDir().mkpath(lockDir);
    // Has to be set before the first connection. isql-fb inherits it as well, so both sides use
    // the same lock folder.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir));
    zorv::DataRoot::prepareFirebirdEnvironment(); // keeps the value just set

    try {
        const std::vector<Row> rows = makeRows(count);
        Money expected;
        // Worked out from memory before anything is timed, as the reference for both databases.
        for (const Row& r : rows) expected += r.preco;

        const QString oursDb = tmp.filePath(QStringLiteral("ours.fdb"));
        const QString isqlDb = tmp.filePath(QStringLiteral("isql.fdb"));
        // Each side has its own file: the same ids in one table would violate the primary key.
        createBenchDatabase(oursDb);
        if (!oursOnly) createBenchDatabase(isqlDb);

        const OursResult ours = runOurs(oursDb, rows);
        const qint64 oursTotal = ours.insertMs + ours.commitMs + ours.selectMs;
        // Checked before any figure is printed, so a run that lost or altered prices reports no
        // times.
        if (ours.rowsRead != count || ours.sum != expected)
            fail(QStringLiteral("our select read %1 rows, sum %2 (expected %3, %4)")
                     .arg(ours.rowsRead)
                     .arg(ours.sum.toPlainString(4))
                     .arg(count)
                     .arg(expected.toPlainString(4)));

        std::printf("rows: %d, one transaction, then one select of all rows\n", count);
        std::printf("ours (attach not timed; prepared insert re-bound per row):\n");
        std::printf("  inserts + prepare %7lld ms\n", static_cast<long long>(ours.insertMs));
        std::printf("  commit            %7lld ms\n", static_cast<long long>(ours.commitMs));
        std::printf("  select + read all %7lld ms  (prepare, open, next and every value read)\n",
                    static_cast<long long>(ours.selectMs));
        std::printf("  total             %7lld ms\n", static_cast<long long>(oursTotal));

        // Without isql-fb there is nothing to compare with, so this mode ends without a ratio
        // line.
        if (oursOnly) return 0;

        const QString script = tmp.filePath(QStringLiteral("bench.sql"));
        const QString empty = tmp.filePath(QStringLiteral("empty.sql"));
        writeFile(script, isqlScript(rows));
        // Even with nothing to do, isql attaches to the database named on its command line, so
        // this script costs only start-up and detach.
        writeFile(empty, QStringLiteral("EXIT;\n"));

        // Start-up: process start, engine load, attach and detach; median of five.
        std::vector<qint64> starts;
        for (int i = 0; i < 5; ++i) starts.push_back(runIsql(isqlDb, empty));
        std::sort(starts.begin(), starts.end());
        // The middle of five sorted values: 40, 41, 43, 44 and 90 ms give 43, so one slow start
        // doesn't shift it.
        const qint64 startup = starts[2];
        const qint64 isqlRaw = runIsql(isqlDb, script);
        // Raw 900 ms less a start-up of 120 gives 780. The floor of 1 ms keeps the ratio's divisor
        // above zero when a small row count makes the two runs nearly equal.
        const qint64 isqlNet = std::max<qint64>(isqlRaw - startup, 1);
        // For the breakdown only: the select alone, on the filled database.
        const QString selectOnly = tmp.filePath(QStringLiteral("select.sql"));
        writeFile(selectOnly, QStringLiteral("OUTPUT /dev/null;\nselect ID, NOME, PRECO, QTD, EMISSAO from BENCH_ITEM;\n"
                                             "OUTPUT;\nCOMMIT;\nEXIT;\n"));
        // Must follow the full script, which filled and committed the table; before it, the select
        // would find no rows.
        const qint64 isqlSelect = runIsql(isqlDb, selectOnly);

        const Check a = verify(oursDb);
        const Check b = verify(isqlDb);
        // The ratio means something only if both sides stored the same data, so a difference in
        // either database ends the run before the comparison is printed.
        if (a.count != count || b.count != count || a.sum != expected || b.sum != expected)
            fail(QStringLiteral("databases differ: ours %1 rows sum %2, isql %3 rows sum %4, expected %5 rows sum %6")
                     .arg(a.count)
                     .arg(a.sum.toPlainString(4))
                     .arg(b.count)
                     .arg(b.sum.toPlainString(4))
                     .arg(count)
                     .arg(expected.toPlainString(4)));

        std::printf("isql-fb (whole process: start, attach, %d literal inserts, commit, select to /dev/null, detach):\n", count);
        std::printf("  raw               %7lld ms\n", static_cast<long long>(isqlRaw));
        std::printf("  start-up          %7lld ms  (empty script, median of 5: start, attach, detach)\n",
                    static_cast<long long>(startup));
        std::printf("  minus start-up    %7lld ms\n", static_cast<long long>(isqlNet));
        std::printf("  of which select   %7lld ms  (separate run of the select alone, minus start-up)\n",
                    static_cast<long long>(std::max<qint64>(isqlSelect - startup, 0)));
        std::printf("verified: both databases hold %d rows, SUM(PRECO) = %s\n", count, qPrintable(expected.toPlainString(4)));
        std::printf("ratio = ours total / isql minus start-up\n");
        // Below 1 means zorv::db was faster: 390 ms against a net 780 prints 0.50, and 1170
        // against 780 prints 1.50.
        std::printf("ratio %.2f\n", double(oursTotal) / double(isqlNet));
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
