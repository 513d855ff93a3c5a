/*
 * Supplies the rows a delivery is worked out from and a way to look at the result. A test first
 * makes a route with rota and passes its code to bairro, makes a carrier with entregador, and
 * fills in the address of a customer that already exists with endereco. The code under test then
 * stores a delivery, and lida returns that row as a map from column name to value. The helpers run
 * on the conn inherited from the order fixture and hand back the codes the database generated.
 */
#pragma once
// The delivery tests: the order tests' database and sessions, with routes, their
// neighbourhood rows and carriers made per test, and the stored delivery read back.
#include "PedidosTeste.h"

#include "orders/TEntregaDados.h"
#include "platform/db/Query.h"

#include <map>

namespace zorv::test {

class EntregasTest : public PedidosTest {
protected:
    // A route with its fee figures (texts with a decimal comma).
    int rota(const QString& nome, const char* base = "0", const char* km = "0", const char* adicional = "0",
             const char* ativa = "SIM")
    {
        // With the defaults the route is active and its three figures are zero, so a test names
        // only the figures it is about.
        return conn
            .scalar(
                QStringLiteral("INSERT INTO ROTAS_ENTREGA (NOME, VALOR_BASE_ENTREGA, DISTANCIA_KM, VALOR_ADICIONAL_KM, ATIVA) "
                               "VALUES (:N, :B, :K, :A, :AT) RETURNING CODIGO"),
                {{QStringLiteral("N"), nome},
                 {QStringLiteral("B"), Money::parse(QString::fromLatin1(base))},
                 {QStringLiteral("K"), Money::parse(QString::fromLatin1(km))},
                 {QStringLiteral("A"), Money::parse(QString::fromLatin1(adicional))},
                 {QStringLiteral("AT"), QString::fromLatin1(ativa)}})
            .toInt();
    }
    // A neighbourhood row of a route; a null bound is stored as NULL.
    void bairro(int rota, const QString& nome, const char* inicial = nullptr, const char* final_ = nullptr)
    {
        // The pointer itself is tested: nullptr becomes a default db::Value, which is bound as
        // NULL, and a given text is bound as text. Each bound is decided alone, so a row can have
        // just one of them.
        auto limite = [](const char* t) { return t ? db::Value(QString::fromLatin1(t)) : db::Value(); };
        // Inside this method the parameter rota hides the method of the same name; it is the code
        // that method returned.
        conn.execute(QStringLiteral("INSERT INTO ROTA_BAIRROS (ID_ROTA, BAIRRO, CEP_INICIAL, CEP_FINAL) VALUES (:R, :B, :I, :F)"),
                     {{QStringLiteral("R"), rota},
                      {QStringLiteral("B"), nome},
                      {QStringLiteral("I"), limite(inicial)},
                      {QStringLiteral("F"), limite(final_)}});
    }
    int entregador(const QString& nome, const char* ativo = "SIM", const char* aceita = "SIM")
    {
        // ATIVO and ACEITA_ENTREGA are separate flags, so a test can have an active carrier that
        // takes no deliveries, or the reverse.
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_TRANSPORTADORA (NOME, ATIVO, ACEITA_ENTREGA) VALUES (:N, :A, :E) "
                                   "RETURNING CODIGO"),
                    {{QStringLiteral("N"), nome},
                     {QStringLiteral("A"), QString::fromLatin1(ativo)},
                     {QStringLiteral("E"), QString::fromLatin1(aceita)}})
            .toInt();
    }
    // The customer's address in the register.
    void endereco(int cliente, const char* rua, const char* numero, const char* bairro, const char* cep)
    {
        // This is an UPDATE, so a code with no customer changes no row and raises no error. City,
        // contact and mobile are the same for whichever customer is given.
        conn.execute(QStringLiteral("UPDATE CAD_CLIENTES SET END_ENDERECO = :R, END_NUMERO = :N, END_BAIRRO = :B, END_CEP = :C, "
                                    "END_CIDADE = 'SAO PAULO', CONTATO = 'PORTARIA', CELULAR = '(11) 99999-0000' "
                                    "WHERE CODIGO = :CL"),
                     {{QStringLiteral("R"), QString::fromUtf8(rua)},
                      {QStringLiteral("N"), QString::fromUtf8(numero)},
                      {QStringLiteral("B"), QString::fromUtf8(bairro)},
                      {QStringLiteral("C"), QString::fromUtf8(cep)},
                      {QStringLiteral("CL"), cliente}});
    }
    // The stored delivery's columns.
    std::map<QString, db::Value> lida(int codigo)
    {
        db::Query q(conn, QStringLiteral("SELECT * FROM ENTREGAS WHERE CODIGO = :C"));
        q.bind(QStringLiteral("C"), codigo).open();
        std::map<QString, db::Value> r;
        // An unknown code gives an empty map. Reading a missing column with [] would quietly
        // insert a default value, so check the map's size or use at() where the row must exist.
        if (!q.next()) return r;
        // Taken from SELECT *, so a column added to ENTREGAS turns up here with no change; the
        // keys are spelled as the query reports the names.
        for (int i = 0; i < q.fieldCount(); ++i) r[q.field(i).name] = q.value(i);
        return r;
    }
};

} // namespace zorv::test
