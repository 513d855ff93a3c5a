// Builds the template database at the program's schema version, once per build: a copy of the
// base-schema template (argument 1) brought to the last version by the update runner, written
// to argument 2. The database tests copy it (BancoAtualizado.h) instead of each running the
// update.
#include "domain/schema/TAtualizacaoBanco.h"

#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <template.fdb> <template-atual.fdb>\n", argv[0]);
        return 2;
    }
    const QString origem = QFile::decodeName(argv[1]);
    const QString destino = QFile::decodeName(argv[2]);
    // The embedded engine's lock folder: one of its own, read at its first use.
    QTemporaryDir trava;
    if (!trava.isValid()) return 1;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(trava.path()));

    const QString parcial = destino + QStringLiteral(".parcial");
    QFile::remove(parcial);
    if (!QFile::copy(origem, parcial)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(origem));
        return 1;
    }
    QFile::setPermissions(parcial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        zorv::db::ConnectionParams p;
        p.tipoConexao = QStringLiteral("LOCAL");
        p.database = parcial;
        p.password = QStringLiteral("Pedra@2741");
        zorv::db::Connection c;
        c.open(p);
        const ResultadoAtualizacao r = TAtualizacaoBanco::Executar(c);
        c.close();
        if (!r.Sucesso) {
            std::fprintf(stderr, "schema update failed: %s\n", qPrintable(r.Mensagem));
            QFile::remove(parcial);
            return 1;
        }
    }
    QFile::remove(destino);
    if (!QFile::rename(parcial, destino)) return 1;
    return 0;
}
