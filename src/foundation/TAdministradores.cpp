/*
 * Decides who is an administrator and refuses a change that would leave no active one. The
 * constructor locks the user rows concerned, and Ativos rereads those rows each time it is called.
 * A caller takes that list before its change, writes, and hands the list to ExigirUmAtivo inside
 * the same transaction, since the locks last no longer than that.
 */
#include "TAdministradores.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <algorithm>

using zorv::db::Query;

namespace {

const QString kNivelAdministrador = QStringLiteral("ADMIN");

struct Linha {
    bool existe = false;
    QString nome;
    QString nivel;
    bool ativo = false;
    bool bloqueado = false;
};

Linha ler(zorv::db::Connection& c, int codigo)
{
    Linha l;
    Query q(c, QStringLiteral("SELECT NOME, NIVEL, ATIVO, BLOQUEADO FROM CAD_USUARIO WHERE CODIGO = :C"));
    q.bind(QStringLiteral("C"), codigo).open();
    // A missing row gives existe false with the other fields at their defaults, so a deleted user
    // needs no special case.
    if (!q.next()) return l;
    l.existe = true;
    l.nome = q.value(0).toString().trimmed();
    l.nivel = q.value(1).toString();
    l.ativo = q.value(2).toString() == u"SIM";
    l.bloqueado = q.value(3).toString() == u"SIM";
    return l;
}

} // namespace

QString TAdministradores::NivelNormal(const QString& ANivel)
{
    qsizetype a = 0, b = ANivel.size();
    while (a < b && ANivel.at(a).unicode() <= 0x20) ++a;
    while (b > a && ANivel.at(b - 1).unicode() <= 0x20) --b;
    QString n = ANivel.mid(a, b - a);
    for (QChar& c : n)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return n;
}

bool TAdministradores::EhAdministrador(int ACodigo, const QString& ANivel)
{
    return ACodigo == 1 || (ACodigo > 0 && NivelNormal(ANivel) == kNivelAdministrador);
}

TAdministradores::TAdministradores(zorv::db::Connection& AConexao, const std::vector<int>& AUsuarios, bool AComAdministradores)
    : FConexao(AConexao)
{
    std::vector<int> codigos;
    for (int c : AUsuarios)
        if (c > 0) codigos.push_back(c);
    if (AComAdministradores) {
        // IS DISTINCT FROM also keeps rows whose BLOQUEADO is null, which a plain <> would drop.
        Query q(FConexao, QStringLiteral("SELECT CODIGO, NIVEL FROM CAD_USUARIO WHERE ATIVO = 'SIM' AND BLOQUEADO IS DISTINCT "
                                         "FROM 'SIM'"));
        q.open();
        while (q.next())
            if (EhAdministrador(q.value(0).toInt(), q.value(1).toString())) codigos.push_back(q.value(0).toInt());
    }
    // Sorting fixes the locking order and puts duplicates side by side for unique: 5, 1 and 1, 3
    // become 1, 3, 5.
    std::sort(codigos.begin(), codigos.end());
    codigos.erase(std::unique(codigos.begin(), codigos.end()), codigos.end());
    for (int codigo : codigos)
        if (zorv::db::lockRow(FConexao, QStringLiteral("SELECT CODIGO FROM CAD_USUARIO WHERE CODIGO = :C WITH LOCK"),
                              {{QStringLiteral("C"), codigo}}))
            FTravados.push_back(codigo);
}

std::vector<TAdministradores::TAdministrador> TAdministradores::Ativos() const
{
    std::vector<TAdministrador> r;
    for (int codigo : FTravados) {
        const Linha l = ler(FConexao, codigo);
        if (l.existe && l.ativo && !l.bloqueado && EhAdministrador(codigo, l.nivel)) r.push_back({codigo, l.nome});
    }
    return r;
}

void TAdministradores::ExigirUmAtivo(const std::vector<TAdministrador>& AAntes) const
{
    // If there was no active administrator before, the change took none away and is let through.
    if (AAntes.empty() || !Ativos().empty()) return;
    const TAdministrador& ultimo = AAntes.front();
    const Linha l = ler(FConexao, ultimo.Codigo);
    // The first state that applies names the reason; if the user exists, is active and is not
    // blocked, only the level can have been lost.
    const QString mudanca = !l.existe     ? QStringLiteral("não pode ser excluído")
                            : !l.ativo    ? QStringLiteral("não pode ficar inativo")
                            : l.bloqueado ? QStringLiteral("não pode ser bloqueado")
                                          : QStringLiteral("não pode perder o nível Administrador");
    throw EUsuarioRecusado(QStringLiteral("O usuário \"%1\" é o último administrador ativo e %2: sem um administrador ativo, "
                                          "ninguém mais concederia permissões nem cuidaria dos usuários. Dê antes o nível "
                                          "Administrador a outro usuário ativo. Nada foi alterado.")
                               .arg(ultimo.Nome, mudanca));
}
