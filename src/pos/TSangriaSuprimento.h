#pragma once
// Cash bleed ("SANGRIA": cash taken out of an open register into the safe or a bank account)
// and supply ("SUPRIMENTO": cash brought into the register from the safe or a bank account),
// without a window. The bleed and supply dialogs of the sale window and of the back office go
// through it.
//
// Rules kept here:
// - The operator is the user's open register on this terminal in the company (CAIXA, the
//   table the cash session writes) with the user's stored password (CAD_USUARIO).
// - Each operation is one posting: the register's movement, the counter-entry in the safe or
//   the bank (through TSaldosFinanceiros, which moves their stored balances) and the register's
//   stored figures, all or nothing. It joins the caller's posting when one is started.
// - The register's row is taken with a lock first: a closing, another bleed or another supply
//   of the same register waits, and the register must still be open.
// - A bleed never takes more than the cash the drawer should hold (opening balance plus cash
//   in, supplies included, minus cash out: TCaixaSessao::CalcularTotais). Cards, cheques and
//   store credit are not in the drawer.
// - The register's stored counters (VLR_SANGRIA, QTD_SANGRIAS, VLR_SUPRIMENTO,
//   QTD_SUPRIMENTOS) and its cash (VLR_CAIXA_DINHEIRO) are recomputed from its rows
//   (TCaixaSessao::AtualizarFigurasCaixa), never moved by hand.
// - A supply may drive the safe or the bank negative; the dialog asks first.
#include "pos/TCaixaSessao.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// An entry of the "Creditar em" list: a bank account or an open safe of the company.
struct TContaContrapartida {
    TOrigemSaldo Tipo = TOrigemSaldo::Cofre;
    int ID = 0; // CONTA_CORRENTE.CODIGO or COFRE.CODIGO
    QString Descricao; // "<id> - <description>", as the list shows it and the history names it
};

// The operator's row: the open register of this user and terminal, and the stored password.
struct TOperadorCaixa {
    int IDCaixa = 0; // 0: no open register
    QString Senha; // CAD_USUARIO.SENHA as stored
};

// A posted bleed or supply.
struct TOperacaoCaixa {
    int Movimento = 0; // CAIXA_MOVIMENTO.CODIGO of the register's row
    int Caixa = 0;
    zorv::Money Valor;
    QDateTime DataHora;
    TContaContrapartida Conta;
};

// The bleed refused because the drawer does not hold the amount; the message is the warning.
class TSaldoInsuficiente : public zorv::InvalidOperation {
public:
    using zorv::InvalidOperation::InvalidOperation;
    QString className() const override { return QStringLiteral("ESaldoInsuficiente"); }
};

class TSangriaSuprimento {
public:
    TSangriaSuprimento(zorv::db::Connection& aConexao, TContextoCaixa aContexto);

    // The user's row (nothing when there is no such user); its IDCaixa is 0 without an open
    // register on this terminal.
    std::optional<TOperadorCaixa> Operador() const;
    // The company's active bank accounts, or its open safes.
    QList<TContaContrapartida> Contas(TOrigemSaldo aTipo) const;

    // "Valor" as typed: the decimal comma, rounded to centavos; text that does not convert
    // (thousands points included) reads as 0.
    static zorv::Money LerValor(const QString& aTexto);
    // The cash the drawer should hold now.
    zorv::Money SaldoDinheiro(int aIDCaixa) const;
    // The safe's SALDO_FINAL or the account's SALDO; 0 when there is no such row.
    zorv::Money SaldoConta(const TContaContrapartida& aConta) const;
    static QString MensagemSaldoInsuficiente(zorv::Money aSaldo, zorv::Money aValor);
    static QString MensagemSaldoNegativo(TOrigemSaldo aTipo, zorv::Money aSaldo, zorv::Money aValor);

    // The bleed of aValor from the register into aDestino. Raises TSaldoInsuficiente when the
    // drawer holds less (nothing written); TCaixaNaoAberto when the register is not open;
    // zorv::Exception "Erro ao registrar sangria: <message>" when a write fails (nothing
    // written, the line "ERRO_SANGRIA" logged).
    TOperacaoCaixa RegistrarSangria(int aIDCaixa, const TContaContrapartida& aDestino, zorv::Money aValor);
    // The supply of aValor from aOrigem into the register; "Erro ao registrar suprimento: ...".
    TOperacaoCaixa RegistrarSuprimento(int aIDCaixa, const TContaContrapartida& aOrigem, zorv::Money aValor);

    // Runs inside the posting after its writes, before the commit (tests stop a posting there).
    std::function<void()> AntesDeConfirmar;

private:
    TOperacaoCaixa Registrar(bool aSangria, int aIDCaixa, const TContaContrapartida& aConta, zorv::Money aValor);

    zorv::db::Connection& FConexao;
    TContextoCaixa FContexto;
};
