#pragma once
// The figures of the main window's dashboard and of the sales demonstratives, without a window.
//
// Rules kept here:
// - Every figure is of one company and of periods computed from the day given (never from the
//   database's clock or a period kept from an earlier day): the dashboard drawn after midnight
//   shows the new day's month.
// - A sale is a row of VENDAS with OPERACAO "SAIDA" in one of the states SituacoesVendaSql
//   names, in every figure alike (cards, lines, products, payment kinds, period figures and
//   twelve-month charts). A purchase is a row of COMPRAS whose stock was posted (ATUALIZADO
//   "SIM"), counted on the day of DATA (a timestamp: the whole last day of a period counts).
// - Sales by payment kind come from the payments each sale stored (cash net of change, cards,
//   store credit, cheque, PIX); what a sale's stored payments do not explain is "Outros".
// - The finance boxes add the open amount of the company's open titles (VALOR_SALDO, the whole
//   VALOR when a title has none): due today, due in the current month (today and the days of
//   the month already past included: "Restante do mês"), overdue (whatever the month).
// - The twelve-month charts are twelve whole months, the current one last, each month present
//   even without movement; sales and purchases are combined by UNION ALL.
// - "Clientes Atendidos" counts each identified customer once and each sale without a customer
//   as one customer.
#include "platform/core/Money.h"
#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

// The six finance boxes.
struct TDadosFinanceiros {
    zorv::Money ReceberHoje;
    zorv::Money PagarHoje;
    zorv::Money RestanteReceber;
    zorv::Money RestantePagar;
    zorv::Money RecebimentosAtraso;
    zorv::Money PagamentosAtraso;
    void Clear() { *this = TDadosFinanceiros(); }
};

// A point or a slice of a chart: its label and its value.
struct TPontoGrafico {
    QString Rotulo;
    zorv::Money Valor;
    bool operator==(const TPontoGrafico&) const = default;
};

// The dashboard's periods for one day: the current month and the previous one.
struct TPeriodosDashboard {
    QDate Hoje;
    QDate InicioAtual, FimAtual;
    QDate InicioAnterior, FimAnterior;
    static TPeriodosDashboard DoDia(const QDate& aHoje);
};

// One failure of a stage; the page still shows what the other stages gathered.
struct TErroDashboard {
    QString Etapa; // "GeraDados" (cards and boxes) or "CarregarDadosGraficos" (charts)
    QString Mensagem;
};

struct TDashboard {
    TPeriodosDashboard Periodos;
    zorv::Money ComprasMesAtual, ComprasMesAnterior;
    zorv::Money VendasMesAtual, VendasMesAnterior;
    int ProdutosAtivos = 0;
    int ProdutosEstoqueNegativo = 0;
    QList<TPontoGrafico> VendasDiariasAtual; // label: the day of the month
    QList<TPontoGrafico> VendasDiariasAnterior;
    QList<TPontoGrafico> ProdutosMaisVendidos; // label: the description; value: the quantity
    QList<TPontoGrafico> FormasPagamento; // the largest first, none without value
    zorv::Money CaixaEntrada, CaixaSaida; // the company's open registers
    TDadosFinanceiros Financeiro;
    QList<TErroDashboard> Erros;
};

// One query of the dashboard: its name, its statement and its parameters.
struct TConsultaDashboard {
    QString Nome;
    QString Etapa;
    QString Sql;
    zorv::db::Params Parametros;
};

class TDadosDashboard {
public:
    TDadosDashboard() = delete;

    // The dashboard's queries for the company on that day, in the order they run.
    static QList<TConsultaDashboard> Consultas(int aEmpresa, const QDate& aHoje);
    // Runs them all; a query that fails is reported in Erros and the others still run.
    // aTempo, when given, hears each query's name and its time in milliseconds.
    static TDashboard Carregar(zorv::db::Connection& aConexao, int aEmpresa, const QDate& aHoje,
                               const std::function<void(const QString&, double)>& aTempo = {});
};

// The period figures of the demonstratives.
struct TResumoVendas {
    int QtdVendas = 0;
    int QtdClientes = 0;
    int Dias = 0;
    zorv::Money Total;
    zorv::Money TicketMedio;
    zorv::Money MediaDiaria;
    zorv::Money LucroBruto;
};

// One month of the twelve-month charts.
struct TMesDemonstrativo {
    int Ano = 0;
    int Mes = 0;
    QString MesAno; // "JANEIRO/2026"
    zorv::Money Vendas;
    zorv::Money Compras;
};

class TDemonstrativos {
public:
    TDemonstrativos() = delete;

    // Both dates set and the end not before the start.
    static bool PeriodoValido(const QDate& aInicio, const QDate& aFim);
    // The month's name in capitals, "/" and the year.
    static QString NomeMesAno(int aAno, int aMes);
    // The company's sales of the period (both days included); TErroValorInvalido on an
    // invalid period.
    static TResumoVendas Resumo(zorv::db::Connection& aConexao, int aEmpresa, const QDate& aInicio, const QDate& aFim);
    // The twelve whole months up to the month of aHoje, the oldest first.
    static QList<TMesDemonstrativo> UltimosDozeMeses(zorv::db::Connection& aConexao, int aEmpresa, const QDate& aHoje);
};
