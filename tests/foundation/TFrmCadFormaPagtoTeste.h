/*
 * Builds the whole register in its constructor: the search query, one input control per edited
 * column, and the bindings that tie each control to its column. Each control is created through
 * campo() before dsCadastro binds it, and a bound name has to be a column the query returns.
 * ConfigurarCamposTabela gives the base class the table and its key, description and status
 * columns.
 */
#pragma once
// A small register over CAD_FORMAPAGTO, used by the tests only: the pattern every register
// window follows. It says which table and columns it edits, what its query selects, where its
// edits go and what a new row starts with; everything else is the base register's.
#include "foundation/ui/TfrmBaseCadastro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>

class TFrmCadFormaPagtoTeste : public TfrmBaseCadastro {
public:
    explicit TFrmCadFormaPagtoTeste(QWidget* parent = nullptr) : TfrmBaseCadastro(parent)
    {
        setWindowTitle(QStringLiteral("Formas de Pagamento"));
        QryCadastro->setSql(QStringLiteral("SELECT * FROM CAD_FORMAPAGTO\n"
                                           "WHERE\n"
                                           "UPPER(NOME) LIKE UPPER(:Procurar)\n"
                                           "/*where*/\n"
                                           "ORDER BY CODIGO"));
        edtNome = campo(QStringLiteral("Nome"), new QLineEdit);
        cbxTipo = campo(QStringLiteral("Tipo"), new QComboBox);
        // The second argument is the item data, which keeps the code apart from the caption the
        // operator reads.
        cbxTipo->addItem(QStringLiteral("Dinheiro"), QStringLiteral("FPDINHEIRO"));
        cbxTipo->addItem(QStringLiteral("Cartão de débito"), QStringLiteral("FPCARTAODEBITO"));
        cbxTipo->addItem(QStringLiteral("Cartão de crédito"), QStringLiteral("FPCARTAOCREDITO"));
        edtDesconto = campo(QStringLiteral("Desconto (%)"), new QLineEdit);
        spnVencimento = campo(QStringLiteral("Dia de vencimento"), new QSpinBox);
        spnVencimento->setRange(0, 31);
        chkAtivo = campo(QStringLiteral("Ativo"), new QCheckBox);
        dtpCadastro = campo(QStringLiteral("Cadastro"), new QDateEdit);
        dsCadastro->bind(edtNome, QStringLiteral("NOME"));
        dsCadastro->bind(cbxTipo, QStringLiteral("TIPO_PAGAMENTO"));
        dsCadastro->bind(edtDesconto, QStringLiteral("DESCONTO"))->setDecimals(2);
        dsCadastro->bind(spnVencimento, QStringLiteral("VENCIMENTO_DIA"));
        dsCadastro->bind(chkAtivo, QStringLiteral("ATIVO"));
        dsCadastro->bind(dtpCadastro, QStringLiteral("DATA_CADASTRO"));

        // Field attributes are set after opening because the columns come from SELECT * and are
        // known only then.
        QryCadastro->afterOpen = [](zorv::db::Dataset& q) {
            q.field(QStringLiteral("NOME")).required = true;
            q.field(QStringLiteral("NOME")).label = QStringLiteral("Nome");
        };
        // A new row starts active and dated today; ATIVO holds the text SIM, not a boolean.
        QryCadastro->onNewRecord = [](zorv::db::Dataset& q) {
            q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
            q.setValue(QStringLiteral("DATA_CADASTRO"), QDate::currentDate());
        };
    }

    QLineEdit* edtNome;
    QComboBox* cbxTipo;
    QLineEdit* edtDesconto;
    QSpinBox* spnVencimento;
    QCheckBox* chkAtivo;
    QDateEdit* dtpCadastro;

protected:
    void ConfigurarCamposTabela() override
    {
        FTabelaPrincipal = QStringLiteral("CAD_FORMAPAGTO");
        FCampoCodigo = QStringLiteral("CODIGO");
        FCampoDescricao = QStringLiteral("NOME");
        FCampoStatus = QStringLiteral("ATIVO");
    }
};
