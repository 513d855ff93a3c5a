#pragma once
// The point of sale's tests: a database at the program's schema version, the program's
// connection module, the company 1 (normal regime) with its terminal CAIXA01, the
// administrator's session and the sale data module.
#include "../registers/BancoProdutos.h"
#include "foundation/TSessaoEmpresa.h"
#include "pos/TModuloPDV.h"
#include <gtest/gtest.h>

namespace zorv::test {

class ModuloPDVTest : public ProdutosTest {
protected:
    void SetUp() override
    {
        ProdutosTest::SetUp();
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CONF_ESTOQUENEGATIVO, NFCE_SERIE, "
                                    "NFCE_CFOP_DENTRO_ET, REGIME_TRIB, GERA_REFORMA_TRIBUTARIA, END_UF) "
                                    "VALUES (1, 'MERCADO CENTRAL LTDA', 'SIM', '7', 5102, 3, 'NAO', 'SP')"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP, PDVTIPOFISCAL) "
                                    "VALUES ('CAIXA01', 1, '10.0.0.5', 'FISCAL')"));
        CriarSessaoEmpresa();
        recarregar();
        modulo = std::make_unique<TModuloPDV>(dm->DBConexao, ContextoDaSessao());
    }
    void TearDown() override
    {
        modulo.reset();
        LiberarSessaoEmpresa();
        ProdutosTest::TearDown();
    }
    // The session, and the module's context, take the company row again (after a test changed it).
    void recarregar()
    {
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        SessaoEmpresa->SelecionarTerminal(QStringLiteral("CAIXA01"));
        if (modulo) modulo->DefinirContexto(ContextoDaSessao());
    }
    void empresa(const QString& colunas, const db::Params& p = {})
    {
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET ") + colunas + QStringLiteral(" WHERE EMPRESA = 1"), p);
        recarregar();
    }
    // A product of company 1; extra columns as "COLUMN" -> value.
    int produto(const QString& referencia, const db::Params& extras = {})
    {
        db::Params p = {{QStringLiteral("EMPRESA"), 1},
                        {QStringLiteral("REFERENCIA"), referencia},
                        {QStringLiteral("DESCRICAO"), QStringLiteral("PRODUTO ") + referencia},
                        {QStringLiteral("PRC_VENDA"), Money(100)}};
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
    // An open sale of this terminal for the user.
    int venda(int usuario = 1)
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, NOME_TERMINAL, ID_USUARIO, STATUS, EMISSAO) "
                                   "VALUES (1, 'CAIXA01', :U, 'ABERTO', CURRENT_DATE) RETURNING CODIGO"),
                    {{QStringLiteral("U"), usuario}})
            .toInt();
    }

    std::unique_ptr<TModuloPDV> modulo;
};

} // namespace zorv::test
