/*
 * Builds the lookup fields of the finance windows, with the shared box in one place. caixa lays
 * out the code and name edits and leaves the making of the code edit to a function it is given;
 * comNome passes one for numeric codes, LookupPlanoContasTexto one for text codes searched in a
 * view. LookupFornecedor skips the box and returns the code edit alone.
 */
#include "LookupFinanceiro.h"

#include "foundation/ui/LookupCadastro.h"
#include "lookup/TIDBEditDialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QString>

namespace {

// Rows with a null ATIVO pass as active, since COALESCE reads them as 'SIM'.
const QString kAtivos = QStringLiteral("COALESCE(ATIVO,'SIM')<>'NAO'");

// The box: the code edit made by `codigo` (given the box and the name edit) and the name.
template <typename F>
TLookupFinanceiro caixa(QWidget* pai, const char* nome, F codigo)
{
    TLookupFinanceiro l;
    l.Caixa = new QWidget(pai);
    auto* h = new QHBoxLayout(l.Caixa);
    h->setContentsMargins(0, 0, 0, 0);
    l.Nome = NovaEdicao(l.Caixa, "edtNome");
    l.Nome->setObjectName(QString::fromLatin1(nome) + QStringLiteral("Nome"));
    // The name edit has to exist by now, because `codigo` ties the code edit to it; the edit it
    // returns goes straight into the layout, so it can't be null.
    l.Codigo = codigo(l.Caixa, l.Nome);
    h->addWidget(l.Codigo);
    // Stretch 1 against the code's 0: the name takes the spare width.
    h->addWidget(l.Nome, 1);
    return l;
}

TLookupFinanceiro comNome(QWidget* pai, const char* nome, const QString& tabela, const QString& filtro)
{
    // Capturing by reference is enough, as caixa calls the lambda before it returns and doesn't
    // keep it.
    return caixa(pai, nome, [&](QWidget* c, QLineEdit* descricao) {
        TIDBEditDialog* e =
            CriarLookup(c, nome, tabela, filtro, false, QStringLiteral("NOME"), QStringLiteral("Nome"), descricao);
        e->SetEditType(etNumeric);
        return e;
    });
}

} // namespace

TLookupFinanceiro LookupPlanoContas(QWidget* pai, const char* nome)
{
    return comNome(pai, nome, QStringLiteral("PLANO_CONTAS_DETALHES"), QString());
}

TLookupFinanceiro LookupPlanoContasTexto(QWidget* pai, const char* nome, zorv::db::Connection* conexao)
{
    return caixa(pai, nome, [&](QWidget* c, QLineEdit* descricao) {
        // Set here and not in caixa, so the boxes made by comNome don't get these two settings
        // from this file.
        descricao->setReadOnly(true);
        descricao->setFocusPolicy(Qt::NoFocus);
        TIDBEditDialog* e = TIDBEditDialog::CriarCodigo(
            c, nome, conexao, descricao, QStringLiteral("SELECT NOME FROM VIEW_PLANOCONTAS WHERE CODIGO_PLANO = :CODIGO_PLANO"),
            QStringLiteral("NOME"),
            {QStringLiteral("SELECT * FROM VIEW_PLANOCONTAS"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%")},
            QStringLiteral(" *** "));
        // Text, where comNome sets etNumeric: this lookup takes its code as a string.
        e->SetEditType(etString);
        // Must stay equal to the parameter name in the SELECT above.
        e->SQLdbCampoParametro = QStringLiteral("CODIGO_PLANO");
        e->SQLdbMaxLenght = 30;
        auto& campos = e->SearchDialogFieldList();
        campos.Add(QStringLiteral("CODIGO_PLANO"), QStringLiteral("CODIGO_PLANO"), QStringLiteral("Código"), 20, {}, 0, ftString,
                   true, scBeginsWith, scUpper);
        campos.Add(QStringLiteral("NOME"), QStringLiteral("NOME"), QStringLiteral("Nome"), 60, {}, 0, ftString, true,
                   scBeginsWith, scUpper);
        return e;
    });
}

TLookupFinanceiro LookupVendedor(QWidget* pai, const char* nome)
{
    return comNome(pai, nome, QStringLiteral("CAD_COLABORADOR"), kAtivos);
}

TIDBEditDialog* LookupFornecedor(QWidget* pai, const char* nome)
{
    // The null stands where comNome passes its name edit: this lookup has no field for the name.
    TIDBEditDialog* e = CriarLookup(pai, nome, QStringLiteral("CAD_FORNECEDOR"), kAtivos, false, QStringLiteral("NOME"),
                                    QStringLiteral("Nome"), nullptr);
    e->SetEditType(etNumeric);
    return e;
}
