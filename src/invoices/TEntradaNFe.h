#pragma once
// The rules of the NF-e entry window, without widgets: the product search, an item deleted
// with the rest renumbered, and the instalments of a store-credit or bank-slip note.
//
// - The product search takes the user's text as a parameter (an apostrophe is a letter):
//   after a "*" only the rest counts; digits look for references and barcodes starting with
//   them, anything else for descriptions and references; only active products of the company,
//   and only those with stock when the company refuses negative stock
//   (TDadosEmpresa::PermiteEstoqueNegativo).
// - Deleting an item renumbers the ones after it in one statement and the totals follow, in
//   one posting.
// - The instalments: one per day row of the payment form, in one posting (a failure leaves
//   none); they add up to the note's total (vPag = vNF), the last one taking the remainder;
//   none is settled when written (QUITADO "NAO": nothing was paid); a due day past the end of
//   its month falls on the month's last day; a numbered note's number goes in NOTAFISCAL. A
//   sale's are receivables of its customer; an entry note the shop pays on terms has them as
//   payables to its person (TContasPagarNFe); a note whose operation carries no payment has
//   none, and one that mixes paid and unpaid operations is refused (TDinheiroNFe).
// - The header: a new note written with the company's defaults; the checks of the start page
//   look the customer, payment form and CFOP up in their tables (never by a caption).
// - An item typed (ValidarProduto) and every item of an imported sales order pass the same
//   checks: the product's NCM in CAD_NCM and no second item of the same product. An order is
//   imported into one note only (PEDIDOS.IMPORTADO, under the order row's lock), whole or not,
//   and only once finalised in the order entry (PEDIDOS.FINALIZADO "NAO" while it is typed).
// - The card of a card-paid note: its brand (CAD_BANDEIRACARTAO.IDACBR) and authorisation.
// - A note sent to the authority whose fate is not known yet is read-only (header, card,
//   items, instalments): every change locks the note's row and refuses with the reason
//   (TNotaNFe::SomenteLeitura), so a change never lands between the document and its send.
#include "domain/TContextoOperacao.h"
#include "platform/core/Money.h"

#include <QDate>
#include <QString>
#include <vector>

namespace zorv::db {
class Connection;
} // namespace zorv::db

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
    QString Mensagem; // the refusal, as the window shows it
    QString Titulo; // its title ("Contas a Receber"), empty for a warning
    std::vector<TParcelaNFe> Parcelas;
};

// The header of a note as the start and final pages edit it (VENDAS columns).
struct TCabecalhoNFe {
    int Cliente = 0, Cfop = 0, FormaPagto = 0, Vendedor = 0, Transportadora = 0;
    QString Finalidade = QStringLiteral("0"); // "0" normal, "1" complementar, "2" ajuste, "3" devolução
    QString Operacao = QStringLiteral("SAIDA"); // "SAIDA" / "ENTRADA"
    int Frete = 9; // modFrete
    QString FreteEspecie = QStringLiteral("CAIXA"), FreteMarca, FreteNumero;
    zorv::Money FreteQuantidade, FretePBruto, FretePLiquido;
    QString Obs1, Obs2, ChaveReferenciada;
};

// A note as the window shows it.
struct TDadosNotaNFe {
    int Codigo = 0, Numero = 0, Pedido = 0;
    QString Status, Situacao, ClienteCpfCnpj;
    QDate Emissao, Saida;
    TCabecalhoNFe Cabecalho;
    int Bandeira = -1; // CARTAO_TPBANDEIRA (the brand's position, 0 = VISA); -1 none
    QString Autorizacao, CartaoCnpj;
    zorv::Money TotalNF, ValorProdutos, Desconto, BaseIcms, ValorIcms, BaseSt, ValorSt, Frete, Seguro, Outras, ValorIpi;
    QString Chave; // NFE_CHAVEACESSO
    // Why the note cannot be changed ("" when it can: TNotaNFe::SomenteLeitura).
    QString SomenteLeitura;
    bool Aberta() const { return Status == u"ABERTO"; }
    bool Editavel() const { return SomenteLeitura.isEmpty(); }
    // An entry note's items are what the shop pays: their unit price is typed (AlterarPreco).
    bool PrecoDigitavel() const { return Editavel() && Cabecalho.Operacao == u"ENTRADA"; }
};

// Where a refusal of the start page sends the user.
enum class TCampoNFe { Nenhum, Cliente, FormaPagto, Cfop };

struct TValidacaoNFe {
    bool Ok = true;
    TCampoNFe Campo = TCampoNFe::Nenhum;
    QString Mensagem;
    QString Titulo; // for an information box; empty for a warning
};

// An item of the grid as typed: CFOP, quantity, discount percent.
struct TAlteracaoItemNFe {
    int Cfop = 0;
    zorv::Money Quantidade, Desconto;
};

// A sales order offered to the import, for the confirmation.
struct TPedidoNFe {
    int Codigo = 0, Cliente = 0;
    QDate Data;
    QString ClienteNome;
    zorv::Money Total;
};

class TEntradaNFe {
public:
    TEntradaNFe(zorv::db::Connection& aConexao, TContextoOperacao aContexto);

    std::vector<TProdutoPesquisa> PesquisarProdutos(const QString& aTexto, int aLimite = 200) const;

    // The note (empty Codigo when it is not an NF-e of the company).
    TDadosNotaNFe Ler(int aVenda) const;
    // The customer's CFOP (its own, else the company's in or out of the state; 0 unknown).
    int CfopDoCliente(int aCliente) const;
    // A new note's header: the company's freight mode and default seller.
    TCabecalhoNFe NovoCabecalho() const;
    // The start page's checks ("Cliente não localizado!", "Forma de Pagamento não
    // localizado!", "CFOP não localizado!"), each by a look-up in its table.
    TValidacaoNFe ValidarCabecalho(const TCabecalhoNFe& aCabecalho) const;
    // Writes the header: a new note (aVenda 0) with the company's defaults, returning its
    // CODIGO; an open note's header columns otherwise, its items computed again (the customer
    // decides the interstate rate, the payment form its surcharge and discount). A CFOP not
    // above 0 becomes the customer's (null when none). CLIENTE_CPFCNPJ follows the customer, and
    // so do the note's titles, in the same posting: a sale's receivables
    // (TItensVenda::ParcelasDoCliente), an entry note's payables (TContasPagarNFe::MudarCredor),
    // or the change is refused with nothing written.
    int GravarCabecalho(int aVenda, const TCabecalhoNFe& aCabecalho);
    // The card data of the note (brand position, authorisation number, acquirer CNPJ).
    void GravarCartao(int aVenda, int aBandeira, const QString& aAutorizacao, const QString& aCnpj);

    // A product chosen in the search: the NCM check, the duplicate check, then the item (one
    // unit at the product's price) with its taxes and the note's totals. Refusals name their
    // box's title in Titulo ("Código NCM do produto Inválido!") or none (a warning).
    struct TResultadoItem {
        bool Adicionado = false;
        int Item = 0;
        QString Mensagem, Titulo;
        QString Aviso; // the tax engine's warning for the item (PIS/COFINS), if any
    };
    TResultadoItem ValidarProduto(int aVenda, const QString& aReferencia);
    // CFOP, quantity and discount typed in the grid: the item and the totals follow.
    QString AlterarItem(int aVenda, int aItem, const TAlteracaoItemNFe& aAlteracao);
    // The unit price typed for an item of an entry note (TNotaNFe::AlterarPreco): the item,
    // its taxes and the totals follow; returns the tax engine's warning, if any.
    QString AlterarPreco(int aVenda, int aItem, zorv::Money aPreco);

    // The open orders that may be imported (finalised in the order entry and not imported
    // into a note yet), newest first.
    std::vector<TPedidoNFe> PedidosAbertos() const;
    // Why open orders are not offered: those still being entered (not finalised), by number;
    // "" when there is none.
    QString AvisoPedidosNaoOferecidos() const;
    TPedidoNFe LerPedido(int aPedido) const;
    // The order import (F6): a new note for the order's customer, seller, payment form and
    // carrier, with the order's items at the order's prices, each checked as a typed item;
    // the order marked imported. All or nothing: a refusal writes nothing.
    struct TResultadoImportacao {
        int Venda = 0;
        QString Mensagem, Titulo;
        bool Erro = false; // an error box (the blocked customer), else an information
    };
    TResultadoImportacao ImportarPedido(int aPedido);

    // Deletes item aItem of the note and numbers the rest 1, 2, ... in order; the totals follow.
    void ExcluirItem(int aVenda, int aItem);

    // "Gerar" on the payment tab.
    TResultadoParcelas GerarParcelas(int aVenda);
    // "Excluir": the note's instalments deleted, their locks taken first; none is when one was
    // received (TErroValorInvalido says which).
    void ExcluirParcelas(int aVenda);
    zorv::Money SomarParcelas(int aVenda) const;
    // The note's instalments in order.
    std::vector<TParcelaNFe> Parcelas(int aVenda) const;
    // The card brands (position, name) in position order.
    std::vector<std::pair<int, QString>> Bandeiras() const;

    // The due date of an instalment: aEmissao + aDias, on day aVencimentoDia of that month when
    // above 0 (the month's last day when it has fewer days).
    static QDate Vencimento(const QDate& aEmissao, int aDias, int aVencimentoDia);

private:
    zorv::db::Connection& m_conexao;
    TContextoOperacao m_contexto;
};
