#pragma once
// Receivable and payable titles without a window: the people the browse windows choose from,
// the open and settled titles of the company, one title as the settlement dialog shows it,
// the entry of a title by hand with its checks, and the user's open cash register.
//
// Every title query filters by the company; a receivable of kind "CARTAO" is never listed (card
// receivables have their own window). A title typed in is open with its whole value as the
// open amount (VALOR_SALDO); only an open title can be changed, and changing its value moves
// its open amount with it.
#include "domain/TBaixaTitulos.h"

#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

// A person of the combo: CODIGO and "NOME | document"; code 0 is "<Todos os ...>".
struct TPessoaTitulo {
    int Codigo = 0;
    QString Nome;
};

// One row of a browse list, and the settlement dialog's title.
struct TTitulo {
    int Codigo = 0;
    int Empresa = 0;
    int Pessoa = 0; // CLIENTE / FORNECEDOR
    int Vendedor = 0; // receivables
    QString Documento;
    QString NotaFiscal;
    QString NossoNumero;
    QString Tipo;
    QString Especie;
    QString Historico;
    QString Observacao;
    QString Quitado;
    QString ProtestoStatus;
    QString BancoCaixa;
    QString StatusRecebimento;
    QDate Data;
    QDate Vencimento;
    QDate DataPagamento;
    zorv::Money Valor;
    zorv::Money ValorSaldo;
    zorv::Money ValorPago;
    zorv::Money Desconto;
    zorv::Money DescontoValor;
    zorv::Money Juros;
    zorv::Money JurosValor;
    zorv::Money Multa;
    zorv::Money Cartorio;
    zorv::Money Boleto;
    zorv::Money DespesasTotal;
    int IdPlanoConta = 0;
    int ContaCredito = 0;
    bool Complementar = false;
};

// One item the customer bought (the "Produtos" page).
struct TProdutoComprado {
    int Produto = 0;
    QDate Data;
    QString Descricao;
    zorv::Money Quantidade;
    zorv::Money ValorUnitario;
    zorv::Money Desconto;
    zorv::Money Total;
};

// A title typed in the entry dialog.
struct TTituloDigitado {
    TLadoTitulo Lado = TLadoTitulo::Receber;
    int Codigo = 0; // 0: a new title
    int Pessoa = 0;
    int Vendedor = 0;
    QDate Data;
    QDate Vencimento;
    QString NotaFiscal;
    QString Documento;
    QString NossoNumero;
    zorv::Money Valor;
    int IdPlanoConta = 0;
    QString Historico;
    QString Observacao;
    QString ProtestoStatus = QStringLiteral("NAO");
};

// Which field a refusal of the entry points at.
enum class TCampoTitulo { Pessoa, Documento, Valor, Vencimento, Nenhum };

class TTitulosFinanceiros {
public:
    TTitulosFinanceiros() = delete;

    // Every customer ("<Todos os Clientes>" first), or the active suppliers ("<Todos os
    // Fornecedores>" first), each as "NAME | document".
    static QList<TPessoaTitulo> Pessoas(zorv::db::Connection& aConexao, TLadoTitulo aLado);
    // The open titles of the company (aPessoa 0: of everybody), receivables by CODIGO,
    // payables by VENCIMENTO descending.
    static QList<TTitulo> Carteira(zorv::db::Connection& aConexao, TLadoTitulo aLado, int aEmpresa, int aPessoa);
    // The settled titles (aPessoa 0: of everybody), the last payment first.
    static QList<TTitulo> Historico(zorv::db::Connection& aConexao, TLadoTitulo aLado, int aEmpresa, int aPessoa);
    // What the customer bought in the company's concluded sales, the last first.
    static QList<TProdutoComprado> Produtos(zorv::db::Connection& aConexao, int aEmpresa, int aCliente);
    // One title of the company; TErroNaoEncontrado when there is none.
    static TTitulo Carregar(zorv::db::Connection& aConexao, TLadoTitulo aLado, int aEmpresa, int aCodigo);
    // The person's name for the lookups ("" when none).
    static QString NomePessoa(zorv::db::Connection& aConexao, TLadoTitulo aLado, int aCodigo);

    // A new title's defaults: today, due in 30 days, not listed with a credit bureau.
    static TTituloDigitado Novo(TLadoTitulo aLado, int aPessoa);
    // Checks and stores the title (new or an open one of the company), its value rounded to
    // centavos; returns its CODIGO. Refusals raise TErroValorInvalido with the message; Campo
    // tells which field.
    static int Gravar(zorv::db::Connection& aConexao, int aEmpresa, const TTituloDigitado& aTitulo);
    // The field a refusal of Gravar is about (Nenhum when none of them).
    static TCampoTitulo Conferir(const TTituloDigitado& aTitulo, QString* aMensagem);

    // The ID of the user's open cash register at this terminal in the company; 0 when none.
    static int CaixaAberto(zorv::db::Connection& aConexao, int aEmpresa, int aUsuario, const QString& aTerminal);
};
