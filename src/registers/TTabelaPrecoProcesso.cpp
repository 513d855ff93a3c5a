#include "TTabelaPrecoProcesso.h"

#include "domain/TFormatos.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <vector>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;

namespace {

// Progress is reported about a hundred times per run.
struct Avisos {
    const TTabelaPrecoProcesso::Progresso& progresso;
    int total;
    int passo = std::max(1, total / 100);
    void operator()(int feitos) const
    {
        if (progresso && (feitos % passo == 0 || feitos == total)) progresso(feitos, total);
    }
};

void MarcarRevisao(Connection& c, int tabela)
{
    c.execute(QStringLiteral("UPDATE TPRECO SET DATAREVISAO = CURRENT_DATE WHERE CODIGO = :CODIGO"),
              {{QStringLiteral("CODIGO"), tabela}});
}

// Of the products holding one reference, the one whose price the table takes: the product of
// the company running the process, then an active one, then the oldest.
const QString kProdutoPreferido =
    QStringLiteral("CASE WHEN P.EMPRESA = :EMPRESA THEN 0 ELSE 1 END, CASE WHEN P.ATIVO = 'SIM' THEN 0 ELSE 1 END, P.CODIGO");

struct Item {
    QString referencia;
    QString descricao;
    Money preco; // the product's sale price
};

// Writes each item's table price with `sql` (parameters CODIGO, REFERENCIA, PRC_VENDA, DT and,
// when it has it, DESCRICAO), checking the stop request before each item.
TFimProcesso Escrever(Connection& c, const QString& sql, const std::vector<Item>& itens, const TParametrosTabelaPreco& p,
                      const std::atomic_bool& parar, const TTabelaPrecoProcesso::Progresso& progresso)
{
    const Avisos aviso{progresso, int(itens.size())};
    aviso(0);
    Query q(c, sql);
    const bool comDescricao = q.hasParam(QStringLiteral("DESCRICAO"));
    int feitos = 0;
    for (const Item& item : itens) {
        if (parar) return TFimProcesso::Cancelado;
        q.bind(QStringLiteral("CODIGO"), p.Tabela)
            .bind(QStringLiteral("REFERENCIA"), item.referencia)
            .bind(QStringLiteral("PRC_VENDA"), TTabelaPrecoProcesso::PrecoItem(item.preco, p.AjusteTipo, p.AjusteValor))
            .bind(QStringLiteral("DT"), QDateTime::currentDateTime());
        if (comDescricao) q.bind(QStringLiteral("DESCRICAO"), item.descricao);
        q.exec();
        aviso(++feitos);
    }
    return TFimProcesso::Concluido;
}

} // namespace

Money TTabelaPrecoProcesso::PrecoItem(Money aPreco, const QString& aAjusteTipo, Money aAjusteValor)
{
    const QString tipo = aAjusteTipo.trimmed().toUpper();
    if (tipo != QLatin1String("DESCONTO") && tipo != QLatin1String("ACRESCIMO")) return aPreco;
    if (aPreco <= Money()) return Money();
    if (aAjusteValor <= Money()) return aPreco;
    return tipo == QLatin1String("DESCONTO") ? TFormatos::ValorComDesconto(aPreco, aAjusteValor)
                                             : TFormatos::ValorComAcrescimo(aPreco, aAjusteValor);
}

TFimProcesso TTabelaPrecoProcesso::Gerar(const zorv::db::ConnectionParams& aConexao, const TParametrosTabelaPreco& p,
                                         const std::atomic_bool& aParar, const Progresso& aProgresso)
{
    Connection c;
    c.open(aConexao);
    zorv::db::TransactionGuard t(c);
    c.execute(QStringLiteral("DELETE FROM TPRECO_REFERENCIAS WHERE CODIGO=:CODIGO"), {{QStringLiteral("CODIGO"), p.Tabela}});

    // A price table has no company: every product with a reference, of every company, active
    // or not.
    QString sql = QStringLiteral("SELECT P.REFERENCIA, P.DESCRICAO, P.PRC_VENDA FROM CAD_PRODUTOS P WHERE P.REFERENCIA > ''");
    zorv::db::Params params{{QStringLiteral("EMPRESA"), p.Empresa}};
    if (p.Grupo) {
        sql += QStringLiteral(" AND P.GRUPO = :GRUPO");
        params.emplace_back(QStringLiteral("GRUPO"), *p.Grupo);
    }
    if (p.SubGrupo) {
        sql += QStringLiteral(" AND P.SUBGRUPO = :SUBGRUPO");
        params.emplace_back(QStringLiteral("SUBGRUPO"), *p.SubGrupo);
    }
    std::vector<Item> produtos;
    {
        Query q(c, sql + QStringLiteral(" ORDER BY P.REFERENCIA, ") + kProdutoPreferido);
        q.bind(params).open();
        // A reference held by several products (two companies, or old data) gives one item,
        // the table's key being the reference: the first product in kProdutoPreferido's order.
        QString anterior;
        while (q.next()) {
            const QString ref = q.value(0).toString();
            if (!produtos.empty() && ref == anterior) continue;
            anterior = ref;
            produtos.push_back({ref, q.value(1).toString(), q.value(2).toMoney()});
        }
    }
    const TFimProcesso fim =
        Escrever(c,
                 QStringLiteral("INSERT INTO TPRECO_REFERENCIAS (CODIGO, REFERENCIA, DESCRICAO, PRC_VENDA, DTPRECOALTERADO) "
                                "VALUES (:CODIGO, :REFERENCIA, :DESCRICAO, :PRC_VENDA, :DT)"),
                 produtos, p, aParar, aProgresso);
    MarcarRevisao(c, p.Tabela);
    t.commit();
    return fim;
}

TFimProcesso TTabelaPrecoProcesso::Recalcular(const zorv::db::ConnectionParams& aConexao, const TParametrosTabelaPreco& p,
                                              const std::atomic_bool& aParar, const Progresso& aProgresso)
{
    Connection c;
    c.open(aConexao);
    zorv::db::TransactionGuard t(c);
    std::vector<Item> itens;
    {
        // Each item with its product's current price (none when no company holds the reference
        // any more), the product chosen as the generation chooses it.
        Query q(c, QStringLiteral("SELECT T.REFERENCIA, (SELECT FIRST 1 P.PRC_VENDA FROM CAD_PRODUTOS P "
                                  "WHERE P.REFERENCIA = T.REFERENCIA ORDER BY %1) "
                                  "FROM TPRECO_REFERENCIAS T WHERE T.CODIGO = :CODIGO ORDER BY T.REFERENCIA")
                       .arg(kProdutoPreferido));
        q.bind(QStringLiteral("EMPRESA"), p.Empresa).bind(QStringLiteral("CODIGO"), p.Tabela).open();
        while (q.next()) itens.push_back({q.value(0).toString(), QString(), q.value(1).toMoney()});
    }
    const TFimProcesso fim =
        Escrever(c,
                 QStringLiteral("UPDATE TPRECO_REFERENCIAS SET PRC_VENDA = :PRC_VENDA, DTPRECOALTERADO = :DT "
                                "WHERE CODIGO = :CODIGO AND REFERENCIA = :REFERENCIA"),
                 itens, p, aParar, aProgresso);
    MarcarRevisao(c, p.Tabela);
    t.commit();
    return fim;
}

TProcessoTabelaPreco::TProcessoTabelaPreco(Tipo aTipo, const zorv::db::ConnectionParams& aConexao,
                                           const TParametrosTabelaPreco& aParametros, QObject* parent)
    : QThread(parent), FTipo(aTipo), FConexao(aConexao), FParametros(aParametros)
{}

void TProcessoTabelaPreco::run()
{
    try {
        auto progresso = [this](int feitos, int total) { Q_EMIT Progresso(feitos, total); };
        const TFimProcesso fim = FTipo == Tipo::Gerar
                                     ? TTabelaPrecoProcesso::Gerar(FConexao, FParametros, FParar, progresso)
                                     : TTabelaPrecoProcesso::Recalcular(FConexao, FParametros, FParar, progresso);
        Q_EMIT Concluido(fim == TFimProcesso::Cancelado, QString());
    } catch (const std::exception& e) {
        Q_EMIT Concluido(false, zorv::messageOf(e));
    }
}
