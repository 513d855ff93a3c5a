#pragma once
// The receivables reports and the payment booklet without a window: the filter the report
// dialog gathers, the statement and the open-titles list read from VIEW_FIN_CTARECEBER as
// typed rows with their totals, and the instalments of one sale a booklet prints, read from
// VIEW_BOLETOS.
//
// Every value reaches the statement as a parameter; a code typed in a filter that is not a
// number filters by 0. A failure of the database is raised as TErroRelatorio with a
// Portuguese text (never the statement).
#include "domain/TErrosDominio.h"

#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

// A report that could not be read ("Não foi possível ler os títulos a receber: ...").
class TErroRelatorio : public TErroDominio {
public:
    using TErroDominio::TErroDominio;
    QString className() const override { return QStringLiteral("ERelatorio"); }
};

// The two reports of the dialog: the statement ("Extrato de Contas a Receber": settled and open
// titles) and the open-titles list ("Contas a Receber").
enum class TTipoRelatorioReceber { Extrato, Receber };

// What the report dialog hands a report.
struct TFiltroRelatorioReceber {
    int Empresa = 0;
    QDate DataIni;
    QDate DataFim;
    // "" every customer, "SIM" blocked customers, "NAO" customers not blocked.
    QString RestricaoCredito;
    // The codes typed in the six lookups (trimmed when read).
    QString Cliente, Vendedor, ContaCaixa, Carteira, ContaCorrente, FormaPagamento;
    // The order: 0 due date, 1 issue date, 2 payment date; the period filters that date.
    int AgruparIndex = 0;
    // The six "all" boxes: true means no filter.
    bool ChkClientes = true, ChkRepres = true, ChkContaCaixa = true, ChkCarteira = true, ChkContaBancaria = true,
         ChkFormaPagto = true;
};

// One title of a report.
struct TLinhaRelatorioReceber {
    QDate Data; // issue
    QDate Vencimento;
    QDate DataPagamento;
    QString Documento;
    QString NomeCliente;
    QString Historico;
    QString Descontado; // "SIM"/"NAO": listed in a discount batch (borderô)
    QString Quitado; // "SIM" settled, "NAO" open
    zorv::Money ValorTotalTitulo;
    zorv::Money DespesasTotal;
    zorv::Money ValorPago;
    zorv::Money ValorDiferenca; // what is still open
    bool Pago() const { return Quitado == QStringLiteral("SIM"); }
};

// A report's rows and sums (an empty report sums to 0).
struct TRelatorioReceber {
    TTipoRelatorioReceber Tipo = TTipoRelatorioReceber::Extrato;
    std::vector<TLinhaRelatorioReceber> Linhas;
    zorv::Money TotalTitulos; // "A Receber" / "Totais =>"
    zorv::Money TotalPago; // "Valor Pago:"
    zorv::Money Saldo() const { return TotalTitulos - TotalPago; } // "Saldo a Receber:"
    QString RazaoSocial; // the company's row
};

// One instalment of a booklet.
struct TParcelaCarne {
    int Codigo = 0;
    QString NotaFiscal;
    QDate Data;
    QDate DataEmissao;
    QDate Vencimento;
    QString Documento;
    QString NossoNumero;
    zorv::Money Valor;
    QString NomeCliente;
    QString NomeVendedor;
    QString ParcelaInfo; // "2/3"
    QString CpfCnpj;
    QString EnderecoCompleto;
    QString FormaPagtoNome;
};

class TRelatoriosReceber {
public:
    TRelatoriosReceber() = delete;

    // A date typed "dd/mm/yyyy" in the dialog. Throws TErroValorInvalido "'31/02/2025' não é
    // uma data válida" for anything else.
    static QDate LerData(const QString& aTexto);
    // The ORDER BY text of an order: "  VENCIMENTO, NOME_CLIENTE " and so on.
    static QString OrdemDados(int aAgruparIndex);
    // A code typed in a filter as the number the report filters by (0 when it is not a number).
    static int CodigoFiltro(const QString& aCodigo);
    // The statement of a report and its values.
    static std::pair<QString, zorv::db::Params> Consulta(TTipoRelatorioReceber aTipo, const TFiltroRelatorioReceber& aFiltro);
    // The report's rows, sums and the company's name. Throws TErroRelatorio.
    static TRelatorioReceber Gerar(zorv::db::Connection& aConexao, TTipoRelatorioReceber aTipo,
                                   const TFiltroRelatorioReceber& aFiltro);

    // The company's name as its row holds it ("" when none).
    static QString RazaoSocial(zorv::db::Connection& aConexao, int aEmpresa);

    // The statement of the booklet's search over VIEW_BOLETOS (its "%WHERE%" for the dialog's
    // criteria): the company's instalments only.
    static QStringList ConsultaPesquisaCarne(int aEmpresa);
    // Every instalment of the sale the chosen instalment (its CODIGO) belongs to: the same
    // company, customer, sale and number, ordered by issue and due date descending, then
    // document. Empty when the instalment is not one of the company's. Throws TErroRelatorio.
    static std::vector<TParcelaCarne> ParcelasCarne(zorv::db::Connection& aConexao, int aEmpresa, int aCodigoParcela);
};
