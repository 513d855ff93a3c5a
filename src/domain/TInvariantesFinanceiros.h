#pragma once
// What no writer may leave behind in the titles and the registers, over the whole database:
// the check beside the money check (TConservacaoDinheiro), in the same style. Each finding
// names its row (table and key) and the invariant it breaks.
//
// - TituloVendaCancelada: nothing is owed for a cancelled sale (VENDAS.STATUS or OPERACAO
//   "CANCELADO") nor for an NF-e whose use the authority denied (STATUS "DENEGADO"): none of
//   its receivables is still open (QUITADO "NAO").
// - TituloCompraExcluida: nothing is owed for a purchase that no longer exists: no open payable
//   names a purchase that is gone, nor is the balance of a title deleted with its purchase.
// - TituloCompraCancelada: nothing is owed for a purchase whose note its supplier cancelled
//   (COMPRAS.NFE_CANCELADA "SIM").
// - TituloNotaEntradaCancelada: nothing is owed to the person of an entry NF-e the shop issued
//   itself (its payables carry the note, FIN_CTAPAGAR.ID_VENDA) once the note was cancelled
//   (VENDAS.STATUS or OPERACAO "CANCELADO") or its use denied (STATUS "DENEGADO").
// - TituloOutroCliente: a sale's receivable still open is owed by the sale's customer
//   (VENDAS.ID_CLIENTE; none and 0 alike), by nobody else.
// - TituloOutroCredor: an entry NF-e's payable (not cancelled: open or paid) is owed to the
//   note's person (VENDAS.ID_CLIENTE), by TContasPagarNFe::MesmaPessoa: the supplier row of his
//   CPF/CNPJ, or the one written for him when he has none; to nobody else.
// - CaixaFechadoDiferente: a closed register's rows still add up to the cash its closing
//   stored (VLR_CAIXA_DINHEIRO), counted as its closing counts it: nothing entered or left it
//   after it was counted (a register whose rows all predate the postings, "ANTERIOR", aside).
//
// A balance instalment (the rest of a partial settlement, COMPLEMENTAR "SIM") belongs to the
// sale, purchase or entry note of the title it carries the rest of (ID_TITULO_ORIGEM, through any
// number of balances of balances), whether or not it names them itself.
#include "platform/db/Connection.h"

#include <QList>
#include <QString>

enum class TInvariante {
    TituloVendaCancelada,
    TituloCompraExcluida,
    TituloCompraCancelada,
    TituloNotaEntradaCancelada,
    TituloOutroCliente,
    TituloOutroCredor,
    CaixaFechadoDiferente,
};

// The invariant's name in a report ("TITULO_VENDA_CANCELADA"...).
QString NomeInvariante(TInvariante aInvariante);

struct TViolacaoInvariante {
    TInvariante Invariante = TInvariante::TituloVendaCancelada;
    QString Tabela; // the row's table: FIN_CTARECEBER, FIN_CTAPAGAR, CAIXA
    int Codigo = 0; // its key (CODIGO; a register's ID)
    QString Texto; // what is wrong, in Portuguese, naming the row
    QString Linha() const; // "<NAME> <table> <key>: <text>"
};

struct TInvariantes {
    QList<TViolacaoInvariante> Violacoes;
    bool Valem() const { return Violacoes.isEmpty(); }
    // The findings of one invariant.
    QList<TViolacaoInvariante> De(TInvariante aInvariante) const;
    QString Relatorio() const; // one line each; "invariantes: nenhuma violação" when none
};

class TInvariantesFinanceiros {
public:
    TInvariantesFinanceiros() = delete;

    // Every invariant above over the company's rows (0: every company).
    static TInvariantes Verificar(zorv::db::Connection& aConexao, int aEmpresa = 0);

    // CaixaFechadoDiferente alone, over the company's closed registers (0: every company), only
    // those of aCaixas when it is given. The one rule the money check, this check and the
    // benchmarks apply.
    static QList<TViolacaoInvariante> CaixasFechados(zorv::db::Connection& aConexao, int aEmpresa = 0,
                                                     const QList<int>& aCaixas = {});
};
