#pragma once
// The rules of the NF-e entry window, without widgets: the product search, an item deleted
// with the rest renumbered, and the instalments of a store-credit or bank-slip note.
//
// - The product search takes the user's text as a parameter (an apostrophe is a letter):
//   after a "*" only the rest counts; digits look for references and barcodes starting with
//   them, anything else for descriptions and references; only active products of the company,
//   and with CONF_ESTOQUENEGATIVO "NAO" only those with stock.
// - Deleting an item renumbers the ones after it in one statement and recomputes the totals
//   from the stored items, in one posting.
// - The instalments: one per day row of the payment form, in one posting (a failure leaves
//   none); they add up to the note's total (vPag = vNF), the last one taking the remainder;
//   none is settled when written (QUITADO "NAO": nothing was paid); a due day past the end of
//   its month falls on the month's last day; a numbered note's number goes in NOTAFISCAL.
#include "domain/TContextoOperacao.h"
#include "platform/core/Money.h"

#include <QDate>
#include <QString>
#include <vector>

namespace zorv::db {
class Connection;
}

struct TProdutoPesquisa {
    int Codigo = 0;
    QString Referencia, Descricao, Unidade;
    zorv::Money Estoque, Preco;
};

struct TParcelaNFe {
    int Parcela = 0;
    QDate Vencimento;
    zorv::Money Valor;
    QString Documento;
};

// What GerarParcelas came to: the rows written, or why none was.
struct TResultadoParcelas {
    bool Gerou = false;
    QString Mensagem;   // the refusal, as the window shows it
    QString Titulo;     // its title ("Contas a Receber"), empty for a warning
    std::vector<TParcelaNFe> Parcelas;
};

class TEntradaNFe {
public:
    TEntradaNFe(zorv::db::Connection& aConexao, TContextoOperacao aContexto);

    std::vector<TProdutoPesquisa> PesquisarProdutos(const QString& aTexto, int aLimite = 200) const;

    // Deletes item aItem of the note and numbers the rest 1, 2, ... in order; the totals follow.
    void ExcluirItem(int aVenda, int aItem);

    // "Gerar" on the payment tab.
    TResultadoParcelas GerarParcelas(int aVenda);
    // "Excluir": the note's instalments that nothing was paid on deleted.
    void ExcluirParcelas(int aVenda);
    zorv::Money SomarParcelas(int aVenda) const;

    // The due date of an instalment: aEmissao + aDias, on day aVencimentoDia of that month when
    // above 0 (the month's last day when it has fewer days).
    static QDate Vencimento(const QDate& aEmissao, int aDias, int aVencimentoDia);

private:
    zorv::db::Connection& m_conexao;
    TContextoOperacao m_contexto;
};
