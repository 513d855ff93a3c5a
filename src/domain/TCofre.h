#pragma once
// The safe without a window: the company's open safe and its cash values, the opening, the
// closing with its carry-over, and the conference of closed cash registers.
//
// Rules kept here:
// - Every row and every figure of the safe moves through TSaldosFinanceiros; the safe's balance
//   is the cash of its confirmed rows, and what a conference stages moves nothing until it is
//   confirmed.
// - Each operation is one posting: the opening (the safe and its opening credit), the closing
//   (the closed safe, its successor and the carry-over), the staging of a conference and its
//   confirmation (the register marked "SIM" together with its rows). A failure leaves nothing.
// - At most one open safe per company: the opening takes the company's row first, so two
//   terminals opening at once leave one safe.
// - Everything is filtered by the company and the open safe. A conference replaces only what
//   waits in an earlier staging of the same register; the register's bleeds, supplies and
//   confirmed rows stay. It stages the totals the cash closing writes: cash, card (debit and
//   credit), cheque, store credit, PIX and the other kinds.
#include "domain/TMovimentacaoBancaria.h"

#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct TCofreAberto {
    int Codigo = 0;
    QDate DataAbre;
    zorv::Money SaldoInicial;
};

// One row of the safe's values grid.
struct TLinhaCofre {
    int Codigo = 0; // "Operação Nº"
    QDate Data;
    QString Historico;
    zorv::Money Credito;
    zorv::Money Debito;
};

struct TValoresCofre {
    QList<TLinhaCofre> Linhas;
    zorv::Money Credito;
    zorv::Money Debito;
    zorv::Money Saldo() const { return Credito - Debito; }
};

// A closed register waiting for its conference.
struct TCaixaFechado {
    int ID = 0;
    QString Terminal;
    QString Operador;
    QDate DataAbertura;
    QDate DataFechamento;
    zorv::Money Dinheiro;
};

// One staged row of a conference.
struct TLinhaConferencia {
    int Codigo = 0;
    int Caixa = 0;
    QDate Data;
    QString Historico;
    QString Especie;
    zorv::Money ValorCaixa;
    zorv::Money ValorConferido; // VL_CREDITO
    zorv::Money Diferenca;
};

struct TFechamentoCofre {
    int Fechado = 0;
    int Novo = 0; // the successor carrying the balance; 0 when none
    zorv::Money Saldo;
};

class TCofre {
public:
    TCofre(zorv::db::Connection& aConexao, TContextoFinanceiro aContexto);

    // The company picker: "(<id>) <name> (<city>)" of each company, by id.
    static QList<std::pair<int, QString>> Empresas(zorv::db::Connection& aConexao);

    std::optional<TCofreAberto> CofreAberto() const;
    // The cash rows of the open safe that count (none without an open safe).
    TValoresCofre Valores() const;

    // The user's stored password (CAD_USUARIO.SENHA, as the user register keeps it); nothing for
    // no such user.
    std::optional<QString> SenhaArmazenada(int aUsuario) const;
    // The user's USERNAME; empty when there is none.
    QString NomeUsuario(int aUsuario) const;
    // Opens a safe with the typed amount (text that is not a number counts as 0) and, when it
    // is above 0, its opening credit "Saldo Inicial Cofre". Returns the new safe. Raises
    // TErroValorInvalido when the company already has an open safe.
    int Abrir(int aOperador, const QString& aValor);
    // Closes the open safe with its balance and, when above 0, opens its successor with the
    // carry-over "SANDO COFRE ANTERIOR DE Nº <code>". Raises TErroNaoEncontrado without an
    // open safe, and TErroValorInvalido while a register's conference waits in it (its counted
    // cash would be left behind in the closed safe).
    TFechamentoCofre Fechar();

    QList<TCaixaFechado> CaixasFechados() const;
    // Stages the register's totals in the open safe (replacing an unconfirmed staging of it).
    // Raises TErroDominio "Cofre está fechado: Abra o Cofre" (title "Status do Cofre") without
    // an open safe; TErroValorInvalido for a register not closed or already conferred. Returns
    // how many rows were staged.
    int Conferir(int aCaixa);
    // The rows of the register waiting in the open safe's conference.
    QList<TLinhaConferencia> LinhasConferencia(int aCaixa) const;
    // The counted amount of a staged row (and its difference from the register's total).
    void InformarConferido(int aMovimento, zorv::Money aValor);
    // Confirms the register's staged rows and marks the register "SIM", in one posting. Raises
    // TErroValorInvalido when the register's money is not staged in the open safe (staged in a
    // safe closed since, or not staged at all while the register holds money).
    void Confirmar(int aCaixa);
    // Removes the register's staged rows ("Voltar").
    void Voltar(int aCaixa);

    // Runs inside the closing's posting after its writes, before the commit (tests and the
    // kill benchmark stop a closing there).
    std::function<void()> AntesDeConfirmar;

private:
    int CofreAbertoOuFalha() const;

    zorv::db::Connection& FConexao;
    TContextoFinanceiro FContexto;
};
