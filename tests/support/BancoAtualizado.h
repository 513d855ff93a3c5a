#pragma once
// Databases at the program's schema version (the stock, tax-reform and other columns of the
// update scripts). The build brings a copy of the template to that version once
// (ZORV_TEMPLATE_DB_ATUAL, see tests/CMakeLists.txt); each call copies it, embedded or into the
// Firebird server's folder. Without that file (a test program run by hand) the update runs
// once per test program on a copy of the template.
#include "DbSupport.h"
#include "domain/schema/TAtualizacaoBanco.h"

#include <QFile>

namespace zorv::test {

// The updated model file.
inline const QString& modeloAtualizado()
{
    static const QString modelo = [] {
        const QString construido = qEnvironmentVariable("ZORV_TEMPLATE_DB_ATUAL");
        if (!construido.isEmpty() && QFile::exists(construido)) return construido;
        const db::ConnectionParams p = freshDatabase();
        db::Connection c;
        c.open(p);
        const auto r = TAtualizacaoBanco::Executar(c);
        if (!r.Sucesso) throw std::runtime_error("schema update failed: " + r.Mensagem.toStdString());
        c.close();
        return p.database;
    }();
    return modelo;
}

inline void copiarModeloAtualizado(const QString& destino)
{
    QFile::remove(destino);
    if (!QFile::copy(modeloAtualizado(), destino)) throw std::runtime_error("cannot copy the updated database");
    QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                       | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

inline db::ConnectionParams bancoAtualizado()
{
    db::ConnectionParams p = freshDatabase();
    copiarModeloAtualizado(p.database);
    return p;
}

// A test with one open connection to a fresh embedded database at the program's schema version.
class DatabaseAtualTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        params = bancoAtualizado();
        conn.open(params);
    }
    void TearDown() override { conn.close(); }
    db::ConnectionParams params;
    db::Connection conn;
};

// The same in the Firebird server's folder; nullopt when no server is configured.
inline std::optional<db::ConnectionParams> bancoAtualizadoServidor()
{
    auto p = freshServerDatabase();
    if (p) copiarModeloAtualizado(p->database);
    return p;
}

} // namespace zorv::test
