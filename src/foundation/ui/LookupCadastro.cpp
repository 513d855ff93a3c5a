/*
 * Builds a lookup edit that serves two queries over one table: the search dialog's and, when a
 * describing edit is passed, a lookup by typed code. Both start from the same SELECT and carry the
 * same optional filter.
 */
#include "LookupCadastro.h"

#include "foundation/TdmConexao.h"
#include "lookup/TIDBEditDialog.h"

#include <QLineEdit>

QLineEdit* NovaEdicao(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

// A lookup edit over a code table, with the describing column in a read-only edit beside it.
TIDBEditDialog* CriarLookup(QWidget* pai, const char* nome, const QString& tabela, const QString& filtro, bool codigoTexto,
                            const QString& campoDescricao, const QString& rotuloDescricao, QLineEdit* descricao)
{
    auto* e = new TIDBEditDialog(pai);
    e->setObjectName(QString::fromLatin1(nome));
    // Without a dmConexao the edit gets a null connection instead of the address of a member of a
    // null object.
    zorv::db::Connection* conexao = dmConexao ? &dmConexao->DBConexao : nullptr;
    e->SetConnection(conexao);
    e->SetConnectionDialog(conexao);
    e->DialogCaption = QStringLiteral("Pesquisa");
    e->SQLdbMaxLenght = 10;
    e->SQLdbRetornoVazio = QStringLiteral(" *** ");
    e->SQLdbCampoParametro = QStringLiteral("CODIGO");
    e->ButtonKeyClickBtn = Qt::Key_F8;
    const QString base = QStringLiteral("SELECT * FROM ") + tabela;
    e->SearchQuery = {base, QStringLiteral("WHERE")};
    // With filter OPERACAO = 'S' the lines after the SELECT read WHERE, OPERACAO = 'S', AND,
    // %WHERE%; with no filter, WHERE is followed directly by %WHERE%.
    if (!filtro.isEmpty()) e->SearchQuery << filtro << QStringLiteral("AND");
    e->SearchQuery << QStringLiteral("%WHERE%");
    auto& campos = e->SearchDialogFieldList();
    // A numeric code is searched by equality, a text code by its beginning.
    campos.Add(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), QStringLiteral("Código"), 10, {}, 0,
               codigoTexto ? ftString : ftInteger, true, codigoTexto ? scBeginsWith : scEqual, scUpper);
    campos.Add(campoDescricao, campoDescricao, rotuloDescricao, 60, {}, 0, ftString, true, scBeginsWith, scUpper);
    if (descricao) {
        e->SQLdbFazBusca = true;
        e->SQLdbSQL = {base, QStringLiteral("WHERE")};
        if (!filtro.isEmpty()) e->SQLdbSQL << filtro << QStringLiteral("AND");
        e->SQLdbSQL << QStringLiteral("CODIGO = :CODIGO");
        e->SQLdbCampoRetorno = campoDescricao;
        e->SQLdbFocusControl = descricao;
        descricao->setReadOnly(true);
        // Keeps Tab and clicks from stopping on the description.
        descricao->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}
