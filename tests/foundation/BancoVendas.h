#pragma once
// The sale, stock and finance routines' tests: a database at the program's schema version,
// the program's connection module, two companies (1 refuses negative stock, 2 allows it), the
// terminal CAIXA01 and the administrator's session.
#include "BancoAtualizado.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"

namespace zorv::test {

class VendasTest : public ::testing::Test {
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
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dmConexao = dm.get();
        TGerenciadorLog::DefinirConexao(&dm->DBConexao);
        CriarSessaoUsuario();
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
        CriarSessaoEmpresa();
        selecionarEmpresa(1);
    }
    void TearDown() override
    {
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
        dm.reset();
        conn.close();
    }
    void selecionarEmpresa(int empresa)
    {
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(empresa));
        if (empresa == 1) SessaoEmpresa->SelecionarTerminal(QStringLiteral("CAIXA01"));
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
        return conn.scalar(QStringLiteral("INSERT INTO CAD_PRODUTOS (%1) VALUES (%2) RETURNING CODIGO")
                               .arg(colunas.join(u','), valores.join(u',')),
                           p)
            .toInt();
    }
    Money saldo(int produto)
    {
        return conn.scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), produto}})
            .toMoney();
    }
    int contar(const QString& sql, const db::Params& p = {}) { return conn.scalar(sql, p).toInt(); }
    // The texts of every box shown since the last call, one string per box.
    QStringList mostradas()
    {
        QStringList out;
        for (const auto& s : telas.shown()) out << s.texts.join(u' ');
        telas.clear();
        return out;
    }
    static Money m(const char* texto) { return Money::parse(QString::fromUtf8(texto)); }

    db::ConnectionParams params;
    db::Connection conn;                // a second attachment: sees only what was committed
    std::unique_ptr<TdmConexao> dm;
    ui::ModalScript telas;
};

} // namespace zorv::test
