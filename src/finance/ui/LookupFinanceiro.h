#pragma once
// The code lookups of the finance dialogs (F8 opens the search): a code edit with the name of
// the chosen row in a read-only edit beside it, both in one box for the dialog's grid.
class QLineEdit;
class QString;
class QWidget;
class TIDBEditDialog;
namespace zorv::db {
class Connection;
} // namespace zorv::db

struct TLookupFinanceiro {
    QWidget* Caixa = nullptr; // the edit and the name, side by side
    TIDBEditDialog* Codigo = nullptr; // the code (F8 searches)
    QLineEdit* Nome = nullptr; // the chosen row's name, read-only
};

// The chart of accounts (PLANO_CONTAS_DETALHES by CODIGO, showing NOME).
TLookupFinanceiro LookupPlanoContas(QWidget* pai, const char* nome);
// The chart of accounts by its classification text (VIEW_PLANOCONTAS by CODIGO_PLANO, showing
// NOME), on the connection given: the card settlements keep that text.
TLookupFinanceiro LookupPlanoContasTexto(QWidget* pai, const char* nome, zorv::db::Connection* conexao);
// The sellers (CAD_COLABORADOR), active ones in the search.
TLookupFinanceiro LookupVendedor(QWidget* pai, const char* nome);
// The suppliers (CAD_FORNECEDOR), active ones in the search; the name is shown by the caller.
TIDBEditDialog* LookupFornecedor(QWidget* pai, const char* nome);
