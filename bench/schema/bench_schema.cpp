// Schema update runner against isql-fb, in one run:
//   - a new database from db/ brought to "040" by TAtualizacaoBanco (schema_ms);
//   - another new database from db/ given the same statements by isql-fb from one script file:
//     the version row, each version's statements and row update, one commit per version
//     (isql_ms, the process start included).
// Both databases are created by scripts/create-db.sh beforehand (not timed).
//
//   bench_schema
//
// Prints "schema_ms <n>", "isql_ms <n>" and, last, "ratio <schema/isql>".
#include "BenchDatabase.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "platform/core/Version.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

using zorv::bench::createDatabase;

QString sqlText(const QString& s) { return QLatin1Char('\'') + QString(s).replace(u'\'', QLatin1String("''")) + u'\''; }

// The isql script: the same statements the runner sends, version by version.
QString isqlScript(const QString& database)
{
    zorv::db::Connection none;
    TAtualizacaoBanco runner(none);
    runner.CarregarAtualizacoes();
    QString s;
    s += QStringLiteral("SET BAIL ON;\nSET AUTODDL OFF;\nCONNECT %1 USER 'SYSDBA';\nSET TERM ^ ;\n").arg(sqlText(database));
    s += QStringLiteral("INSERT INTO CONFIG_VERSAO (VERSAO_BANCO, VERSAO_SISTEMA, DATA_VERSAO_SISTEMA, DATA_VERSAO_BANCO, "
                        "ATIVO, OBSERVACOES) VALUES ('001', '%1', CURRENT_DATE, CURRENT_DATE, 'SIM', "
                        "'Configuração inicial do sistema')^\nCOMMIT^\n")
             .arg(QString::fromLatin1(zorv::VersaoPrograma));
    for (const TAtualizacaoInfo& info : runner.Atualizacoes()) {
        if (!info.Versao) continue;
        for (QString c : TAtualizacaoBanco::Comandos(info)) {
            if (c.endsWith(u';')) c.chop(1);
            s += c + QStringLiteral("^\n");
        }
        s += QStringLiteral("UPDATE CONFIG_VERSAO SET VERSAO_BANCO = '%1', DATA_VERSAO_BANCO = CURRENT_TIMESTAMP, "
                            "OBSERVACOES = %2 WHERE ATIVO = 'SIM'^\nCOMMIT^\n")
                 .arg(info.Versao, 3, 10, QLatin1Char('0'))
                 .arg(sqlText(info.Descricao));
    }
    s += QStringLiteral("SET TERM ; ^\n");
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        const QString lock = dir.path() + QStringLiteral("/lock");
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
        qputenv("ZORV_HOME", QFile::encodeName(dir.path()));

        const QString dbRunner = dir.path() + QStringLiteral("/runner.fdb");
        const QString dbIsql = dir.path() + QStringLiteral("/isql.fdb");
        createDatabase(dbRunner);
        createDatabase(dbIsql);

        // The runner.
        zorv::db::ConnectionParams params;
        params.database = dbRunner;
        zorv::db::Connection conn;
        conn.open(params);
        TOpcoesAtualizacao opcoes;
        QElapsedTimer t;
        t.start();
        const ResultadoAtualizacao r = TAtualizacaoBanco::Executar(conn, {}, opcoes);
        const qint64 schemaMs = t.elapsed();
        conn.close();
        if (!r.Sucesso || r.VersaoFinal != 40) throw std::runtime_error("runner failed: " + r.Mensagem.toStdString());

        // isql-fb with the same statements.
        const QString script = dir.path() + QStringLiteral("/schema.sql");
        {
            QFile f(script);
            if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the isql script");
            f.write(isqlScript(dbIsql).toUtf8());
        }
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        t.restart();
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                               QStringLiteral("-i"), script});
        if (!isql.waitForFinished(600000)) throw std::runtime_error("isql-fb did not finish");
        const qint64 isqlMs = t.elapsed();
        const QByteArray out = isql.readAll();
        if (isql.exitCode() != 0 || out.contains("Statement failed"))
            throw std::runtime_error("isql-fb failed: " + out.toStdString());

        std::printf("schema_ms %lld\n", static_cast<long long>(schemaMs));
        std::printf("isql_ms %lld\n", static_cast<long long>(isqlMs));
        std::printf("ratio %.2f\n", isqlMs > 0 ? double(schemaMs) / double(isqlMs) : 0.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_schema: %s\n", e.what());
        return 1;
    }
}
