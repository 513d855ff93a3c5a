/*
 * Prepares a point-of-sale database, opens it as a terminal would and measures how far its
 * balances drift. fillModel writes the starting data through a connection the caller has opened,
 * copyModel duplicates a database file, and entrarComoTerminal sets up the global sessions of one
 * process. The desvio functions then compare stored balances with the movement rows behind them
 * and give zero when the two agree. The parts rely on shared fixed values: company 1, user 1, the
 * names from terminalNome, and kSaldoInicial as opening stock.
 */
#pragma once
// What the point-of-sale benchmarks share: the model database (the program's schema, one
// company with its PIX account, the products, 8 fiscal terminals each with an open register)
// and its copies on the Firebird server.
#include "domain/schema/TAtualizacaoBanco.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/core/Money.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QString>

#include <stdexcept>

namespace zorv::bench::pdv {

using zorv::Money;

constexpr int kProdutos = 400;
// Opening stock of each product. fillModel writes it without a MOV_ESTOQUE row, so
// desvioMovimentos has to add the same constant back.
constexpr qint64 kSaldoInicial = 1000000;

// Takes a zero-based index: 0 gives CAIXA01 and 7 gives CAIXA08. CONFIG_TERMINAIS and CAIXA are
// both filled from it, so a terminal and its open register carry the same name.
inline QString terminalNome(int i)
{
    return QStringLiteral("CAIXA%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

inline void copyModel(const QString& model, const QString& target)
{
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    if (!QFile::copy(model, target)) throw std::runtime_error("cannot copy the model to " + target.toStdString());
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

// The model: the program's schema, one company, its PIX account, the products and 8 terminals.
inline void fillModel(zorv::db::Connection& c)
{
    // The schema comes first: the inserts below need its tables and columns.
    const auto update = TAtualizacaoBanco::Executar(c);
    if (!update.Sucesso) throw std::runtime_error(update.Mensagem.toStdString());
    c.execute(QStringLiteral(
        "INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CONF_ESTOQUENEGATIVO, NFCE_SERIE, "
        "NFCE_CFOP_DENTRO_ET, REGIME_TRIB, GERA_REFORMA_TRIBUTARIA, END_UF, NFCE_SEQUENCIA, INSC_ESTADUAL, "
        "END_ENDERECO, END_NUMERO, END_BAIRRO, END_CIDADE, END_IDCIDADE, END_CEP) "
        "VALUES (1, 'MERCADO BENCH LTDA', 'MERCADO', '11.222.333/0001-81', 'SIM', '1', 5102, 3, 'NAO', 'SP', 0, "
        "'123456789012', 'RUA A', '1', 'CENTRO', 'SAO PAULO', 3550308, '01001000')"));
    // The account number is generated by the database, so RETURNING brings it back for the
    // PIX_IDBANCO update. The balance starts at 0 with no movement row, which keeps desvioBanco at
    // zero before the first sale.
    const int banco = c.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, AGENCIA, CTA_CORRENTE, SALDO) "
                                              "VALUES (1, '0001', '777', 0) RETURNING CODIGO"))
                          .toInt();
    c.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET PIX_IDBANCO = :B WHERE EMPRESA = 1"), {{QStringLiteral("B"), banco}});
    c.execute(QStringLiteral(
        "UPDATE OR INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('22021000', 'AGUAS MINERAIS') MATCHING (CODIGO)"));
    // Products, terminals and registers share one transaction; an exception before the commit
    // leaves none of them committed.
    c.startTransaction();
    zorv::db::Query prod(
        c, QStringLiteral("INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA, DESCRICAO, UNIDADE, ESTOQUESALDO, "
                          "PRC_VENDA, PRC_CUSTO, ID_NCM, ATIVO, BALANCA, ID_CST_ORIGEM, ID_CST_ICMS, ALIQ_ICMS, ID_CST_PIS, "
                          "ALIQ_PIS, ID_CST_COFINS, ALIQ_COFINS) "
                          "VALUES (:C, 1, :R, :D, 'UN', :S, :P, 2.5, '22021000', 'SIM', 'NAO', 0, 0, 18, 1, 1.65, 1, 7.6)"));
    // The price varies with the number: product 1 costs 2,01 (1 + 1 % 17, then 1 % 100 as cents)
    // and product 400 costs 10,00 (1 + 9, then 0).
    for (int i = 1; i <= kProdutos; ++i)
        prod.bind(QStringLiteral("C"), i)
            .bind(QStringLiteral("R"), QString::number(i))
            .bind(QStringLiteral("D"), QStringLiteral("PRODUTO %1").arg(i, 6, 10, QLatin1Char('0')))
            .bind(QStringLiteral("S"), Money(kSaldoInicial))
            .bind(QStringLiteral("P"),
                  Money::parse(QStringLiteral("%1,%2").arg(1 + i % 17).arg(i % 100, 2, 10, QLatin1Char('0'))))
            .exec();
    for (int t = 0; t < 8; ++t) {
        c.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP, PDVTIPOFISCAL) VALUES (:N, 1, :IP, 'FISCAL')"),
                  {{QStringLiteral("N"), terminalNome(t)}, {QStringLiteral("IP"), QStringLiteral("10.0.0.%1").arg(t + 10)}});
        // The register belongs to user 1, the same user entrarComoTerminal logs in.
        c.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                 "VALUES (1, 1, :N, 'ABERTO', CURRENT_DATE)"),
                  {{QStringLiteral("N"), terminalNome(t)}});
    }
    c.commit();
}

// A terminal process connects as the program does: the connection module on the database,
// the administrator's session, the company's session on the terminal `nome`. Returns the
// company's row.
inline TDadosEmpresa entrarComoTerminal(TdmConexao& dm, const zorv::db::ConnectionParams& p, const QString& nome)
{
    // The order matters: the connection is open before the global dmConexao points at it, and both
    // sessions are created after that. The global keeps only the address, so dm must outlive its
    // use.
    dm.DBConexao.open(p);
    dmConexao = &dm;
    CriarSessaoUsuario();
    if (!SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")))
        throw std::runtime_error("no user session");
    CriarSessaoEmpresa();
    if (!SessaoEmpresa->DefinirEmpresaAtiva(1)) throw std::runtime_error("no company session");
    SessaoEmpresa->SelecionarTerminal(nome);
    return SessaoEmpresa->DadosEmpresa();
}

inline Money absoluto(Money m)
{
    return m < Money() ? Money() - m : m;
}

// The units between each product's balance and the one its movements give.
inline Money desvioMovimentos(zorv::db::Connection& c)
{
    // ABS is applied per product, so a surplus in one can't hide a shortage in another. With 3
    // units out and 1 in, 999998 is expected; a stored 999999 adds 1. The inner COALESCE matters
    // for a product without movements: a NULL there would make SUM skip it.
    return c
        .scalar(
            QStringLiteral(
                "SELECT COALESCE(SUM(ABS(P.ESTOQUESALDO - (CAST(:S AS NUMERIC(18,4)) + COALESCE((SELECT SUM(IIF(M.TIPO_MOVIMENTO = 'E', "
                "M.QUANTIDADE, -M.QUANTIDADE)) FROM MOV_ESTOQUE M WHERE M.PRODUTO_CODIGO = P.CODIGO), 0)))), 0) "
                "FROM CAD_PRODUTOS P"),
            {{QStringLiteral("S"), Money(kSaldoInicial)}})
        .toMoney();
}

// The money between the bank balances and their rows, plus 1 for any PIX row in a register.
inline Money desvioBanco(zorv::db::Connection& c)
{
    // Balances adding up to 150 against credits of 160 and debits of 20 differ by 10; two PIX rows
    // in CAIXA_MOVIMENTO would raise the result to 12.
    return absoluto(c.scalar(QStringLiteral("SELECT COALESCE(SUM(SALDO), 0) FROM CONTA_CORRENTE")).toMoney()
                    - c.scalar(QStringLiteral("SELECT COALESCE(SUM(VLR_CREDITO - VLR_DEBITO), 0) FROM CONTA_CORRENTE_MOVIMENTO"))
                          .toMoney())
           + Money(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ESPECIE = 'PIX'")).toInt64());
}

} // namespace zorv::bench::pdv
