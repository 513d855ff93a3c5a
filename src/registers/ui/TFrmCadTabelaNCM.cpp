/*
 * Edits the rows of CAD_NCM on the screen the base register class provides, and can fill that
 * table from the imported IBPT table. The constructor ties the editors and the CEST lookup to one
 * dataset, QryCadastro, so what is typed reaches the row through its binding. The fill starts from
 * the button or from F7. It counts the IBPT rows first, then writes through a separate connection
 * while a wait window is shown, and on success ends with a call to Localizar.
 */
#include "TFrmCadTabelaNCM.h"

#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/LookupCadastro.h"
#include "foundation/ui/TEsperaTela.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/Exceptions.h"
#include "registers/TImportacaoIBPT.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TFrmCadTabelaNCM::TFrmCadTabelaNCM(QWidget* parent) : TfrmBaseCadastro(parent)
{
    setObjectName(QStringLiteral("FrmCadTabelaNCM"));
    setWindowTitle(QStringLiteral("Cadastro NCM"));
    QryCadastro->setSql(QStringLiteral("SELECT * FROM CAD_NCM\n"
                                       "WHERE\n"
                                       "(UPPER(CODIGO) LIKE UPPER(:Procurar) OR UPPER(DESCRICAO) LIKE UPPER(:Procurar))\n"
                                       "/*where*/"));
    JvDBGrid1->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("NCM/SH")},
                           {QStringLiteral("CEST"), QStringLiteral("CEST")},
                           {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")}});

    edtCodigo = campo(QStringLiteral("NCM/SH"), new QLineEdit);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    cbxStatus = campo(QStringLiteral("Status"), new QComboBox);
    // The SIM/NAO codes kept as item data are the same ones onNewRecord writes to ATIVO and
    // INDESCALA; captions may change, codes may not.
    cbxStatus->addItem(QStringLiteral("Ativado"), QStringLiteral("SIM"));
    cbxStatus->addItem(QStringLiteral("Desativado"), QStringLiteral("NAO"));
    mmDescricao = campo(QStringLiteral("Nome:"), new QPlainTextEdit);
    mmDescricao->setObjectName(QStringLiteral("mmDescricao"));
    // Created before the lookup because CriarLookup takes it as the box for the description, and
    // placed in a row of its own afterwards.
    edtCESTDescricao = new QLineEdit;
    edtCEST =
        campo(QStringLiteral("CEST"), CriarLookup(nullptr, "edtCEST", QStringLiteral("CAD_CEST"), QString(), true,
                                                  QStringLiteral("CESTDES"), QStringLiteral("Descrição"), edtCESTDescricao));
    campo(QString(), edtCESTDescricao);
    cbxEscala =
        campo(QStringLiteral("Indicador de Escala Relevante [conforme Cláusula 23 do Convenio ICMS 52/2017]"), new QComboBox);
    cbxEscala->addItem(QStringLiteral("Produzido em Escala Relevante \t"), QStringLiteral("SIM"));
    cbxEscala->addItem(QStringLiteral("Produzido em Escala NÃO Relevante"), QStringLiteral("NAO"));

    dsCadastro->bind(edtCodigo, QStringLiteral("CODIGO"));
    dsCadastro->bind(cbxStatus, QStringLiteral("ATIVO"));
    dsCadastro->bind(mmDescricao, QStringLiteral("DESCRICAO"));
    dsCadastro->bind(cbxEscala, QStringLiteral("INDESCALA"));

    edtCEST->SetDataSource(QryCadastro);
    edtCEST->SetDataField(QStringLiteral("CEST"));

    QryCadastro->onNewRecord = [](zorv::db::Dataset& q) {
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
        q.setValue(QStringLiteral("INDESCALA"), QStringLiteral("NAO"));
    };

    btnHistorico->setText(QStringLiteral("F7 | Atualizar NCM"));
    btnHistorico->setVisible(true);
    // Null receiver and slot drop whatever was connected to this signal before, so that a click
    // runs the fill and nothing else.
    disconnect(btnHistorico, &QPushButton::clicked, nullptr, nullptr);
    connect(btnHistorico, &QPushButton::clicked, this, &TFrmCadTabelaNCM::CadastrarNCMsDaTabelaIBPT);
}

void TFrmCadTabelaNCM::ConfigurarCamposTabela()
{
    // Rows are keyed by ID, while the user searches and reads by CODIGO.
    FTabelaPrincipal = QStringLiteral("CAD_NCM");
    FCampoCodigo = QStringLiteral("ID");
    FCampoDescricao = QStringLiteral("DESCRICAO");
    FCampoStatus = QStringLiteral("ATIVO");
}

bool TFrmCadTabelaNCM::ValidarCampos()
{
    // Blanks alone count as empty: "   " trims to "" and is refused. The focus is set first
    // because the throw leaves the method.
    if (QryCadastro->value(QStringLiteral("DESCRICAO")).toString().trimmed().isEmpty()) {
        mmDescricao->setFocus();
        throw zorv::Exception(QStringLiteral("Campo Descrição Obrigatorio."));
    }
    return TfrmBaseCadastro::ValidarCampos();
}

bool TFrmCadTabelaNCM::FormKeyDown(QKeyEvent* AEvento)
{
    // F7 belongs to the fill only while browsing and without modifiers; in other states the base
    // class gets the key. Even with the button disabled the key counts as handled.
    if (AEvento->key() == Qt::Key_F7 && AEvento->modifiers() == Qt::NoModifier
        && EstadoAtual() == TEstadoFormulario::efNavegacao) {
        if (btnHistorico->isEnabled()) CadastrarNCMsDaTabelaIBPT();
        return true;
    }
    return TfrmBaseCadastro::FormKeyDown(AEvento);
}

void TFrmCadTabelaNCM::CadastrarNCMsDaTabelaIBPT()
{
    if (!dmConexao) return;
    try {
        // Checked before the wait window opens: with 0 rows there is nothing to copy, so the user
        // is told to import first.
        if (TImportacaoIBPT::ContarLinhas(dmConexao->DBConexao) < 1) {
            const QString usuario = SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString();
            TSistemaMensagens::Atencao(QStringLiteral("Primeiro importe a tabela IBPT\rPara poder atualizar os NCM"),
                                       QStringLiteral("Atenção ") + usuario);
            return;
        }
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro durante o processo: ") + zorv::messageOf(e), QStringLiteral("Erro"));
        return;
    }

    // The fill runs on a connection of its own; the wait window holds the keys meanwhile.
    qint64 lidos = 0;
    // Keeps the failure text so that the message box opens only after the waiting call has
    // returned.
    QString falha;
    // Copied here, on the screen's side, so that the worker opens its own connection and does not
    // touch the one the datasets use.
    const zorv::db::ConnectionParams params = dmConexao->DBConexao.params();
    try {
        EsperarForaDaTela(this, QStringLiteral("Processo em andamento..."), QStringLiteral("Cadastrando NCM, aguarde finalizar"),
                          [&](zorv::ui::WorkStatus& status) {
                              zorv::db::Connection c;
                              c.open(params);
                              lidos = TImportacaoIBPT::CadastrarNCMs(c, [&status](qint64 f, qint64 t) { status.progress(f, t); });
                          });
    } catch (const std::exception& e) {
        falha = zorv::messageOf(e);
    }

    if (!falha.isEmpty()) {
        TSistemaMensagens::Erro(QStringLiteral("Erro durante o processo: ") + falha, QStringLiteral("Erro"));
        return;
    }
    TSistemaMensagens::Sucesso(QStringLiteral("Processo concluído com sucesso!\rTotal de registros processados: %1").arg(lidos),
                               QStringLiteral("Sucesso"));
    // The fill wrote through another connection, so the open list knows nothing of the new rows
    // until it is read again.
    Localizar();
}
