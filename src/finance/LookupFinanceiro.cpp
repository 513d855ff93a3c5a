/*
 * Builds the lookup fields of the finance windows: a code edit with, beside it, an edit for the
 * name. The numeric lookups with a name go through comNome, which differs only by table and
 * filter; the chart of accounts by text code builds its own box, because it searches a view with
 * its own SQL. LookupFornecedor returns a bare code edit, with no box or name.
 */
#include "LookupFinanceiro.h"

#include "lookup/TIDBEditDialog.h"
#include "registers/LookupCadastro.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QString>

namespace {

// A null ATIVO counts as active: COALESCE turns it into 'SIM', which passes the test; only 'NAO'
// is left out.
const QString kAtivos = QStringLiteral("COALESCE(ATIVO,'SIM')<>'NAO'");

TLookupFinanceiro comNome(QWidget* pai, const char* nome, const QString& tabela, const QString& filtro)
{
    TLookupFinanceiro l;
    l.Caixa = new QWidget(pai);
    auto* h = new QHBoxLayout(l.Caixa);
    h->setContentsMargins(0, 0, 0, 0);
    // Made before the code edit, which receives it as an argument.
    l.Nome = NovaEdicao(l.Caixa, "edtNome");
    // Named after its lookup, so that several boxes in one window can be told apart: "edtConta"
    // gives "edtContaNome".
    l.Nome->setObjectName(QString::fromLatin1(nome) + QStringLiteral("Nome"));
    l.Codigo = CriarLookup(l.Caixa, nome, tabela, filtro, false, QStringLiteral("NOME"), QStringLiteral("Nome"), l.Nome);
    l.Codigo->SetEditType(etNumeric);
    h->addWidget(l.Codigo);
    h->addWidget(l.Nome, 1);
    return l;
}

} // namespace

TLookupFinanceiro LookupPlanoContas(QWidget* pai, const char* nome)
{
    // The empty filter adds no condition on ATIVO.
    return comNome(pai, nome, QStringLiteral("PLANO_CONTAS_DETALHES"), QString());
}

TLookupFinanceiro LookupPlanoContasTexto(QWidget* pai, const char* nome, zorv::db::Connection* conexao)
{
    TLookupFinanceiro l;
    l.Caixa = new QWidget(pai);
    auto* h = new QHBoxLayout(l.Caixa);
    h->setContentsMargins(0, 0, 0, 0);
    l.Nome = NovaEdicao(l.Caixa, "edtNome");
    l.Nome->setObjectName(QString::fromLatin1(nome) + QStringLiteral("Nome"));
    l.Nome->setReadOnly(true);
    // Neither Tab nor a click stops on the name; the user works in the code edit.
    l.Nome->setFocusPolicy(Qt::NoFocus);
    l.Codigo = TIDBEditDialog::CriarCodigo(
        l.Caixa, nome, conexao, l.Nome, QStringLiteral("SELECT NOME FROM VIEW_PLANOCONTAS WHERE CODIGO_PLANO = :CODIGO_PLANO"),
        QStringLiteral("NOME"), {QStringLiteral("SELECT * FROM VIEW_PLANOCONTAS"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%")},
        QStringLiteral(" *** "));
    l.Codigo->SetEditType(etString);
    // The same name as the :CODIGO_PLANO parameter of the query above; change both together.
    l.Codigo->SQLdbCampoParametro = QStringLiteral("CODIGO_PLANO");
    l.Codigo->SQLdbMaxLenght = 30;
    auto& campos = l.Codigo->SearchDialogFieldList();
    campos.Add(QStringLiteral("CODIGO_PLANO"), QStringLiteral("CODIGO_PLANO"), QStringLiteral("Código"), 20, {}, 0, ftString, true,
               scBeginsWith, scUpper);
    campos.Add(QStringLiteral("NOME"), QStringLiteral("NOME"), QStringLiteral("Nome"), 60, {}, 0, ftString, true, scBeginsWith,
               scUpper);
    h->addWidget(l.Codigo);
    h->addWidget(l.Nome, 1);
    return l;
}

TLookupFinanceiro LookupVendedor(QWidget* pai, const char* nome)
{
    return comNome(pai, nome, QStringLiteral("CAD_COLABORADOR"), kAtivos);
}

TIDBEditDialog* LookupFornecedor(QWidget* pai, const char* nome)
{
    TIDBEditDialog* e = CriarLookup(pai, nome, QStringLiteral("CAD_FORNECEDOR"), kAtivos, false, QStringLiteral("NOME"),
                                    QStringLiteral("Nome"), nullptr);
    e->SetEditType(etNumeric);
    return e;
}
