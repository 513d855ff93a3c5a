// Schema update runner against isql-fb, in one run:
//   - a new database from db/ brought to the catalogue's latest version by TAtualizacaoBanco
//     (schema_ms);
//   - another new database from db/ given the same statements by isql-fb from one script file:
//     the version row, each version's preparation (committed apart), statements and row
//     update, one commit per version (isql_ms, the process start included).
// Both databases are created by scripts/create-db.sh beforehand (not timed), and both must
// end at the catalogue's latest version.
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

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace {

using zorv::bench::createDatabase;

QString sqlText(const QString& s)
{
    return QLatin1Char('\'') + QString(s).replace(u'\'', QLatin1String("''")) + u'\'';
}

// The highest version of the runner's catalogue.
int latestVersion()
{
    zorv::db::Connection none;
    TAtualizacaoBanco runner(none);
    runner.CarregarAtualizacoes();
    int latest = 0;
    for (const TAtualizacaoInfo& info : runner.Atualizacoes()) latest = std::max(latest, info.Versao);
    return latest;
}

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
        // The version's preparation first, each step committed apart, as the runner does.
        for (const QStringList& passo : TAtualizacaoBanco::PassosPreparo(info.Preparo)) {
            TAtualizacaoInfo preparo = info;
            preparo.Memo = passo;
            preparo.TipoExecucao = teLinhaALinha;
            for (QString c : TAtualizacaoBanco::Comandos(preparo)) {
                if (c.endsWith(u';')) c.chop(1);
                s += c + QStringLiteral("^\n");
            }
            s += QStringLiteral("COMMIT^\n");
        }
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
        const int latest = latestVersion();
        if (!r.Sucesso || r.VersaoFinal != latest)
            throw std::runtime_error("runner failed: version " + std::to_string(r.VersaoFinal) + " of " + std::to_string(latest)
                                     + ": " + r.Mensagem.toStdString());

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
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-i"), script});
        if (!isql.waitForFinished(600000)) throw std::runtime_error("isql-fb did not finish");
        const qint64 isqlMs = t.elapsed();
        const QByteArray out = isql.readAll();
        if (isql.exitCode() != 0 || out.contains("Statement failed"))
            throw std::runtime_error("isql-fb failed: " + out.toStdString());
        {
            zorv::db::ConnectionParams p;
            p.database = dbIsql;
            zorv::db::Connection c;
            c.open(p);
            const int reached =
                c.scalar(QStringLiteral("SELECT VERSAO_BANCO FROM CONFIG_VERSAO WHERE ATIVO = 'SIM'")).toString().toInt();
            if (reached != latest)
                throw std::runtime_error("isql-fb reached version " + std::to_string(reached) + " of " + std::to_string(latest));
        }

        std::printf("schema_ms %lld\n", static_cast<long long>(schemaMs));
        std::printf("isql_ms %lld\n", static_cast<long long>(isqlMs));
        std::printf("ratio %.2f\n", isqlMs > 0 ? double(schemaMs) / double(isqlMs) : 0.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_schema: %s\n", e.what());
        return 1;
    }
}
