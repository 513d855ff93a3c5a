/*
 * Two connections reach the same database: conn, which the tests and the row helpers use, and the
 * one inside dm, which the logger and the global dmConexao pointer share. SetUp writes companies
 * and groups through conn, then builds dm, and starts the sessions last, because they log in user
 * 1 and select company 1. TearDown goes the other way: sessions, logger, global pointer, dm, conn.
 * The helpers insert products, count rows and hand over the texts of the boxes that script
 * recorded.
 */
#pragma once
// The label tests' database: at the program's schema version, with the program's connection,
// the administrator logged in, company 1 selected on terminal "CAIXA01", two companies with
// their addresses, three groups and products of both companies.
#include "BancoAtualizado.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

namespace zorv::test {

class EtiquetasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        params = bancoAtualizado();
        conn.open(params);
        conn.execute(QStringLiteral(
            "INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, END_ENDERECO, END_NUMERO, END_BAIRRO, END_CIDADE, END_UF, "
            "END_CEP, TELEFONE) VALUES (1, 'LOJA MODELO LTDA', '11.222.333/0001-81', 'RUA DAS FLORES', '100', 'CENTRO', 'NATAL', "
            "'RN', '59010-000', '(84) 3222-1000')"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, END_CIDADE) "
                                    "VALUES (2, 'LOJA FILIAL LTDA', '11.444.777/0001-61', 'MOSSORO')"));
        // The group codes come from the database, so produto looks a group up by its description
        // instead of a fixed code.
        for (const char* g : {"BEBIDAS", "MERCEARIA", "LIMPEZA"})
            conn.execute(QStringLiteral("INSERT INTO CAD_GRUPO (DESCRICAO) VALUES (:D)"),
                         {{QStringLiteral("D"), QString::fromLatin1(g)}});
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dm->NomeTerminal = QStringLiteral("CAIXA01");
        // The global is a plain pointer; dm keeps the ownership, so the pointer is valid only
        // until dm.reset().
        dmConexao = dm.get();
        TGerenciadorLog::DefinirConexao(&dm->DBConexao);
        CriarSessaoUsuario();
        CriarSessaoEmpresa();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, though TearDown still
        // runs.
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    }
    void TearDown() override
    {
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        // Flushed while the logger still has its connection, and detached before dm, which owns
        // that connection, is destroyed.
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
        dm.reset();
        conn.close();
    }

    // A product of the company; returns its code.
    int produto(const QString& descricao, const QString& barras = {}, const char* preco = "10", int empresa = 1,
                const char* grupo = "MERCEARIA", const char* etq = "SIM")
    {
        // The reference is built from the first three characters, so "D'AGUA MINERAL" gets
        // "REF-D'A" and two descriptions with the same start share one. A group name that is not
        // in CAD_GRUPO leaves the product with a NULL group, as the subselect then finds no row.
        return conn
            .scalar(
                QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, CODIGO_BARRA, PRC_VENDA, ETQ, GRUPO, "
                               "UNIDADE) VALUES (:E, :R, :D, :B, :P, :Q, (SELECT CODIGO FROM CAD_GRUPO WHERE DESCRICAO = :G), "
                               "'UN') RETURNING CODIGO"),
                {{QStringLiteral("E"), empresa},
                 {QStringLiteral("R"), QStringLiteral("REF-") + descricao.left(3)},
                 {QStringLiteral("D"), descricao},
                 {QStringLiteral("B"), barras},
                 {QStringLiteral("P"), Money::parse(QString::fromLatin1(preco))},
                 {QStringLiteral("Q"), QString::fromLatin1(etq)},
                 {QStringLiteral("G"), QString::fromLatin1(grupo)}})
            .toInt();
    }

    // The texts of every box shown since the last call, one string per box.
    QStringList mostradas()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        // Emptied after reading, so a second call returns only the boxes shown in between.
        script.clear();
        return out;
    }
    int contar(const QString& sql, const db::Params& p = {}) { return conn.scalar(sql, p).toInt(); }

    db::ConnectionParams params;
    db::Connection conn;
    std::unique_ptr<TdmConexao> dm;
    ui::ModalScript script;
};

} // namespace zorv::test
