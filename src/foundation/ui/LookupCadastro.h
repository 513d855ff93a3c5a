#pragma once
// The lookup edits of the registers over a code table (CODIGO plus a describing column), on
// the program's connection: F8 opens the search ("Pesquisa": the code, then the description,
// "begins with"); typing a code shows the describing column in `descricao` (made read-only),
// or " *** " when there is none. `filtro` is a condition every row must meet
// ("OPERACAO = 'S'"); `codigoTexto` when the code column is text.
class QLineEdit;
class QString;
class QWidget;
class TIDBEditDialog;

// A line edit with its object name.
QLineEdit* NovaEdicao(QWidget* pai, const char* nome);

TIDBEditDialog* CriarLookup(QWidget* pai, const char* nome, const QString& tabela, const QString& filtro, bool codigoTexto,
                            const QString& campoDescricao, const QString& rotuloDescricao, QLineEdit* descricao);
