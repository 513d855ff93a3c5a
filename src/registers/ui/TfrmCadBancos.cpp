/*
 * Sets up the bank register on top of TfrmBaseCadastro. The constructor gives the inherited
 * dataset its query, the grid its columns and the field panel its edits, then binds the edits to
 * the row; ConfigurarCamposTabela names the table and columns for the base class. ValidarCampos
 * checks the bank number, which the user types and which identifies the row.
 */
#include "TfrmCadBancos.h"

#include "CamposCadastro.h"
#include "foundation/ui/TSistemaMensagens.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmCadBancos::TfrmCadBancos(QWidget* parent) : TfrmBaseCadastro(parent)
{
    setObjectName(QStringLiteral("frmCadBancos"));
    setWindowTitle(QStringLiteral("Cadastro Bancos"));
    // UPPER on both sides makes the name search ignore case.
    QryCadastro->setSql(QStringLiteral("SELECT * FROM CAD_BANCOS\n"
                                       "WHERE\n"
                                       "UPPER(NOME) LIKE UPPER(:Procurar)\n"
                                       "/*where*/"));
    JvDBGrid1->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("Nº do Banco"), -1, Qt::AlignCenter},
                           {QStringLiteral("NOME"), QStringLiteral("Nome")},
                           {QStringLiteral("ATIVO"), QStringLiteral("Ativo")},
                           {QStringLiteral("DATA"), QStringLiteral("Data do Cadastro")}});

    auto* linhaCodigo = new QWidget(PainelCampos);
    auto* lc = new QHBoxLayout(linhaCodigo);
    lc->setContentsMargins(0, 0, 0, 0);
    edtCodigo = new QLineEdit(linhaCodigo);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    // Five characters limit the number to 99999; zero and negative numbers can still be typed and
    // are refused in ValidarCampos.
    edtCodigo->setMaxLength(5);
    btnAjuda = new QPushButton(QStringLiteral("?"), linhaCodigo);
    btnAjuda->setObjectName(QStringLiteral("btnAjuda"));
    btnAjuda->setFocusPolicy(Qt::NoFocus);
    btnAjuda->setAutoDefault(false);
    lc->addWidget(edtCodigo);
    lc->addWidget(btnAjuda);
    lc->addStretch();
    campo(QStringLiteral("Nº do Banco"), linhaCodigo);
    edtNome = campo(QStringLiteral("Nome"), new QLineEdit);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    cbxAtivo = campo(QStringLiteral("Cadastro Ativo"), registros::Escolha({{"Sim", "SIM"}, {"Não", "NAO"}}));
    cbxAtivo->setObjectName(QStringLiteral("cbxAtivo"));

    dsCadastro->bind(edtCodigo, QStringLiteral("CODIGO"));
    dsCadastro->bind(edtNome, QStringLiteral("NOME"));
    dsCadastro->bind(cbxAtivo, QStringLiteral("ATIVO"));
    connect(btnAjuda, &QPushButton::clicked, this, &TfrmCadBancos::btnAjudaClick);

    // The defaults are set in the row, so the bound combo shows "SIM" from there. DATA has a grid
    // column but no edit here, so a new bank gets its registration date in this handler.
    QryCadastro->onNewRecord = [](zorv::db::Dataset& q) {
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
        q.setValue(QStringLiteral("DATA"), QDate::currentDate());
    };
}

void TfrmCadBancos::ConfigurarCamposTabela()
{
    FTabelaPrincipal = QStringLiteral("CAD_BANCOS");
    FCampoCodigo = QStringLiteral("CODIGO");
    FCampoDescricao = QStringLiteral("NOME");
    FCampoStatus = QStringLiteral("ATIVO");
}

void TfrmCadBancos::btnAjudaClick()
{
    TSistemaMensagens::Informar(QStringLiteral(" Nº do Banco se refere a identificação do banco. \r\n\r\nExemplos: \r\n"
                                               "001 - BANCO DO BRASIL  \r\n341 - ITAU   \r\ne assim por diante...  "));
}

// Checks the values in the row, not the texts of the edits. No return follows the calls to
// Recusar, so a refusal has to leave the method from inside that call; true means that both checks
// passed.
bool TfrmCadBancos::ValidarCampos()
{
    const zorv::db::Value numero = QryCadastro->value(QStringLiteral("CODIGO"));
    if (numero.isNull() || numero.toInt() <= 0)
        registros::Recusar(edtCodigo, QStringLiteral("Necessário informar o Nº do Banco."));
    // A number another bank already has (the key would refuse it with the engine's text).
    const bool novoNumero = QryCadastro->state() == zorv::db::Dataset::State::Insert || numero.toInt() != CodigoAtual();
    // The query runs only for a new row or a changed number. Saving bank 341 with its number
    // unchanged skips it, as the count would find the bank's own row and refuse it; changing 341
    // to 1 counts the rows with CODIGO 1 and refuses if there is one.
    if (novoNumero
        && QryCadastro->connection()
                   ->scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_BANCOS WHERE CODIGO = :C"), {{QStringLiteral("C"), numero}})
                   .toInt()
               > 0)
        registros::Recusar(edtCodigo, QStringLiteral("O banco Nº %1 já está cadastrado.").arg(numero.toInt()));
    return true;
}
