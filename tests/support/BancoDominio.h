#pragma once
// The domain's tests: a database at the program's schema version, two companies (1 refuses
// negative stock, 2 allows it), the terminal CAIXA01 of company 1 and the context the rules
// take, with no program session, connection module or window.
#include "BancoAtualizado.h"

#include "domain/TContextoOperacao.h"
#include "domain/TDadosEmpresa.h"

#include "platform/core/Money.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

namespace zorv::test {

// True when another terminal can change the product's row at once: no posting holds it (a held
// row makes the change wait one second and fail).
inline bool produtoLivre(const db::ConnectionParams& params, int produto)
{
    db::ConnectionParams p = params;
    p.lockTimeoutSeconds = 1;
    db::Connection outro;
    outro.open(p);
    try {
        outro.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_CUSTO = PRC_CUSTO WHERE CODIGO = :P"),
                      {{QStringLiteral("P"), produto}});
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

class DominioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        params = bancoAtualizado();
        conn.open(params);
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CONF_ESTOQUENEGATIVO, NFCE_SERIE, "
                                    "NFCE_CFOP_DENTRO_ET, REGIME_TRIB, GERA_REFORMA_TRIBUTARIA) "
                                    "VALUES (1, 'MERCADO CENTRAL LTDA', 'NAO', '7', 5102, 1, 'NAO')"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CONF_ESTOQUENEGATIVO, NFCE_SERIE, "
                                    "NFCE_CFOP_DENTRO_ET, REGIME_TRIB) VALUES (2, 'FILIAL NORTE', 'SIM', '3', 5405, 3)"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP) VALUES ('CAIXA01', 1, '10.0.0.5')"));
    }
    void TearDown() override { conn.close(); }

    // The context of the administrator (1) at CAIXA01 in the company, read from its row as it
    // is now.
    TContextoOperacao contextoDaEmpresa(int empresa = 1)
    {
        TContextoOperacao c;
        c.Empresa = CarregarDadosEmpresa(conn, empresa);
        c.Terminal = QStringLiteral("CAIXA01");
        c.Usuario = 1;
        c.NomeUsuario = QStringLiteral("ADMINISTRADOR");
        return c;
    }
    // A product of the company with that balance; the extra columns as "COLUMN" -> value.
    int produto(const QString& referencia, const char* saldo, const db::Params& extras = {}, int empresa = 1)
    {
        db::Params p = {{QStringLiteral("EMPRESA"), empresa},
                        {QStringLiteral("REFERENCIA"), referencia},
                        {QStringLiteral("DESCRICAO"), QStringLiteral("PRODUTO ") + referencia},
                        {QStringLiteral("ESTOQUESALDO"), Money::parse(QString::fromLatin1(saldo))}};
        p.insert(p.end(), extras.begin(), extras.end());
        QStringList colunas, valores;
        for (const auto& [n, v] : p) {
            colunas << n;
            valores << QLatin1Char(':') + n;
        }
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_PRODUTOS (%1) VALUES (%2) RETURNING CODIGO")
                        .arg(colunas.join(u','), valores.join(u',')),
                    p)
            .toInt();
    }
    Money saldo(int produto)
    {
        return conn
            .scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), produto}})
            .toMoney();
    }
    int contar(const QString& sql, const db::Params& p = {}) { return conn.scalar(sql, p).toInt(); }
    bool produtoLivre(int produto) { return zorv::test::produtoLivre(params, produto); }
    static Money m(const char* texto) { return Money::parse(QString::fromUtf8(texto)); }

    db::ConnectionParams params;
    db::Connection conn;
};

} // namespace zorv::test
