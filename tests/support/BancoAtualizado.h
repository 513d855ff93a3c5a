#pragma once
// Databases brought to the program's schema version (the stock, tax-reform and other columns
// of the update scripts). The update runs once per test program on a copy of the template;
// each call copies that result, embedded or into the Firebird server's folder.
#include "DbSupport.h"
#include "foundation/TFrmAtualizaBanco.h"

#include <QFile>

namespace zorv::test {

// The updated model file of this test program.
inline const QString& modeloAtualizado()
{
    static const QString modelo = [] {
        const db::ConnectionParams p = freshDatabase();
        db::Connection c;
        c.open(p);
        const auto r = TFrmAtualizaBanco::Executar(c);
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

// The same in the Firebird server's folder; nullopt when no server is configured.
inline std::optional<db::ConnectionParams> bancoAtualizadoServidor()
{
    auto p = freshServerDatabase();
    if (p) copiarModeloAtualizado(p->database);
    return p;
}

} // namespace zorv::test
