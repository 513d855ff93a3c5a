#pragma once
// What the back-office cash screen shows of a register, without a window: the company's
// registers (open or closed), the register's movements with its totals by kind, its sales with
// their items, and the 64-column financial summary ("RESUMO FINANCEIRO").
//
// - Registers of any id are listed ("Nº 12345 | ..."): the text is made here, not cut to a
//   column width.
// - Totals come from the movement rows as numbers: "Dinheiro" is the cash in the drawer (the
//   opening, cash sales, supplies less bleeds), "Crédito" the credits of cash, cheque and cards
//   (store credit apart), "Débito" every debit, "Saldo" credits less debits.
// - The summary counts the codes the cash session and the settlements write: the opening
//   ("ABERTURA") and the supplies as "Reforço", the bleeds, the receipts of titles; the sales
//   concluded (transmitted, contingency or non-fiscal) whether transmitted or not; its totals
//   are computed from numbers.
#include "platform/core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace zorv::db {
class Connection;
} // namespace zorv::db

struct TItemListaCaixa {
    int ID = 0;
    QString Status;
    QString Dados; // "Nº <id> | <dd/mm/yyyy> | <user> | CAIXA: <status>"
};

struct TMovimentoCaixaLinha {
    int Codigo = 0;
    QDate Data;
    QString Historico;
    QString Especie;
    zorv::Money Credito; // "Receita"
    zorv::Money Debito; // "Despesas"
};

struct TTotaisPorEspecie {
    zorv::Money Dinheiro, Cheque, Cartao, Prazo, Credito, Debito;
    int Movimentos = 0;
    zorv::Money Saldo() const { return Credito - Debito; }
};

struct TVendaCaixa {
    int Codigo = 0;
    QDate Emissao;
    QString Cliente;
    QString Vendedor;
    zorv::Money Total;
};

struct TItemVendaCaixa {
    int Produto = 0;
    QString Descricao;
    zorv::Money Quantidade, ValorBruto, Desconto, ValorLiquido;
};

class TConsultaCaixa {
public:
    TConsultaCaixa() = delete;

    // The company's open (aAbertos) or closed registers, newest opening first.
    static QList<TItemListaCaixa> Caixas(zorv::db::Connection& aConexao, int aEmpresa, bool aAbertos);
    // The register's movements of cash, cheque and cards, by date and code.
    static QList<TMovimentoCaixaLinha> Movimentos(zorv::db::Connection& aConexao, int aEmpresa, int aCaixa);
    static TTotaisPorEspecie Totais(zorv::db::Connection& aConexao, int aEmpresa, int aCaixa);
    // The register's concluded sales by code, and a sale's items.
    static QList<TVendaCaixa> Vendas(zorv::db::Connection& aConexao, int aEmpresa, int aCaixa);
    static QList<TItemVendaCaixa> Itens(zorv::db::Connection& aConexao, int aVenda);
    // The summary's lines (kind "RESUMO"), from the register's rows and sales.
    static QStringList MontarResumoCaixa(zorv::db::Connection& aConexao, int aEmpresa, int aCaixa,
                                         const QDateTime& aAgora = QDateTime::currentDateTime());
    // Centred in 64 columns, filled with "-" (the left fill half the free width, rounded down).
    static QString Faixa(const QString& aTexto);
};
