#pragma once
// What the inventory count does with the database, without a window: which count a company
// works on, the product search, the entry of a counted quantity, the deletion of an open
// count, and the closing and reversal that move the stock.
//
// A count's row is the lock every change of the count takes first (entries, deletion,
// closing, reversal), so two terminals never change one count at the same time: an entry
// that waited for a closing finds the count closed and is refused. The database keeps one
// open count per company (a unique index) and deletes a count's items with it.
//
// Closing and reversal are one posting each: every movement of the count, its items' record
// of the balances and its new status commit together or not at all, and a count already
// closed (or already reopened) is refused, so nothing is ever applied twice.
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class TEstoqueController;

// The count a company's window works on: its open count, else its latest closed one.
struct TBalancoCarregado {
    bool BalancoAberto = false;
    int IDBalanco = 0; // 0: the company has no count
    QString StatusBalanco; // "ABERTO" or "FECHADO"
};

// The outcome of a closing or a reversal.
struct TResultadoBalanco {
    bool Sucesso = false;
    bool SemItens = false; // the count has no item: nothing was done
    QString Erro; // why it failed (nothing was written)
    int Movimentos = 0; // stock movements written
};

// Who closes or reverses a count, as the movements record it.
struct TUsuarioBalanco {
    int ID = 0;
    QString Nome;
};

class TBalancoEstoqueDados {
public:
    TBalancoEstoqueDados() = delete;
    using Progresso = std::function<void(int aFeitos, int aTotal)>;

    static const QString Aberto; // "ABERTO"
    static const QString Fechado; // "FECHADO"
    static const QString Basico; // "BASICO"
    static const QString Completo; // "COMPLETO"

    // The company's open count; when it has none, its most recently closed one.
    static TBalancoCarregado CarregarBalanco(zorv::db::Connection& aConexao, int aEmpresa);

    // Opens a count of company aEmpresa of kind aTipo (Basico or Completo) by user aUsuario
    // (0: none) at aAbertura (the client clock); returns its CODIGO. A company holds one open
    // count: a second one is refused by the database (a unique violation), nothing written.
    static int NovoBalanco(zorv::db::Connection& aConexao, int aEmpresa, int aUsuario, const QString& aTipo,
                           const QDateTime& aAbertura = QDateTime::currentDateTime());

    // ---- product search ----
    // The search statement before its filter: the products of :EMP with the marker "/*where*/".
    static const QString SqlPesquisaProduto;
    // The term searched: the text after its first "*" (all of it when there is none), at most
    // 1000 characters, trimmed.
    static QString TermoPesquisa(const QString& aTexto);
    // The search statement for a term, its filter bound to :TERMO (which the caller binds to
    // the term): active products only; a term of digits (or none) matches the beginning of the
    // reference or of a barcode, any other the beginning of the description or of the
    // reference, letter case ignored; ordered by description.
    static QString SqlPesquisa(const QString& aTermo);

    // ---- a count's items ----
    // Adds a counted quantity (above 0; 0,350 counts) to the product's item of an open count,
    // creating the item with the product's balance, cost, price and group of this moment.
    // Raises, having written nothing, when the count is not open any more or the product is
    // not one of the count's company.
    static void LancarItem(zorv::db::Connection& aConexao, int aBalanco, int aProduto, zorv::Money aQuantidade, int aUsuario);
    // Deletes an open count with its items; false when the count is not open (or is gone).
    static bool ExcluirBalanco(zorv::db::Connection& aConexao, int aBalanco);

    // ---- closing and reversal ----
    // The movements' DOCUMENTO: "BALANCO-FECHA-12", "BALANCO-ESTORNO-12", "BALANCO-<OP>-12".
    static QString DocumentoBalanco(const QString& aOperacao, int aBalanco);

    // "FECHAMENTO" closes an open count; any other operation ("ESTORNO") reverses a closed one.
    //
    // Closing: a complete count first takes in, at count 0, every active product of its
    // company that keeps stock, has a balance and was not counted. Then each item whose count
    // differs from the balance it was created with moves the stock by that difference from the
    // balance of this moment (sales made while the count was open stay counted): an "A"
    // adjustment to the new balance when it is above 0, otherwise an exit (or entry) of the
    // difference; a product not counted goes to 0. Each item records the balance it found and
    // the one it left; the count becomes "FECHADO" with the date and time of the closing.
    //
    // Reversal: each item's recorded difference is taken back from the present balance (an
    // exit for a gain, an entry for a loss), the items the closing took in are removed, and
    // the count is "ABERTO" again without its closing date.
    //
    // Any failure writes nothing and is returned with its text (the product named).
    static TResultadoBalanco AtualizarEstoqueBalanco(zorv::db::Connection& aConexao, TEstoqueController& aEstoque, int aBalanco,
                                                     const QString& aOperacao, const QString& aDescricao,
                                                     const TUsuarioBalanco& aUsuario, const Progresso& aProgresso = {});
};

// A closing or a reversal meant to run off the screen's thread, on an attachment of its own
// (the program's connection parameters). The attachment and the stock controller (with the
// rules of company aEmpresa) are made by the constructor, on the caller's thread, which raises
// when the database cannot be opened; Executar, on the worker's thread, then uses them alone.
class TProcessoBalanco {
public:
    TProcessoBalanco(const zorv::db::ConnectionParams& aConexao, int aEmpresa, int aBalanco, const QString& aOperacao,
                     const QString& aDescricao, const TUsuarioBalanco& aUsuario);
    ~TProcessoBalanco();
    TProcessoBalanco(const TProcessoBalanco&) = delete;
    TProcessoBalanco& operator=(const TProcessoBalanco&) = delete;

    // TBalancoEstoqueDados::AtualizarEstoqueBalanco on the process's attachment; a failure it
    // raises comes back in the result's Erro. aProgresso is called on the thread that runs it.
    TResultadoBalanco Executar(const TBalancoEstoqueDados::Progresso& aProgresso = {});

private:
    std::unique_ptr<zorv::db::Connection> FConexao;
    std::unique_ptr<TEstoqueController> FEstoque;
    int FBalanco;
    QString FOperacao;
    QString FDescricao;
    TUsuarioBalanco FUsuario;
};
