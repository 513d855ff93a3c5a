/*
 * Implements the form shared by the registers of people, with its table, captions, search columns
 * and extra fields taken from a TConfigCadPessoa. The kind chosen in rgTipo decides whether the
 * document is handled as a CPF or a CNPJ. The document and the state registration are checked by
 * the same methods at two moments: when the focus leaves the edit, through eventFilter, and at the
 * save, through ValidarCampos. Those methods work on the text of the edits and mark what they
 * change as modified, so updateRecord has to carry it to QryCadastro before the dataset is read.
 */
#include "TFrmCadPessoa.h"

#include "CadastroPessoas.h"
#include "TGrupoRadio.h"
#include "TPainelEndereco.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Money.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"
#include "registers/DocumentosFiscais.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The platform's standard warning box, as these registers show their document checks.
void caixaAviso(QWidget* janela, const QString& texto)
{
    zorv::ui::messageBox(QMessageBox::Warning, QStringLiteral("Aviso"), texto, QMessageBox::Ok, QMessageBox::NoButton, janela);
}

void caixaErro(QWidget* janela, const QString& texto)
{
    zorv::ui::messageBox(QMessageBox::Critical, QStringLiteral("Erro"), texto, QMessageBox::Ok, QMessageBox::NoButton, janela);
}

} // namespace

TFrmCadPessoa::TFrmCadPessoa(const TConfigCadPessoa& AConfig, QWidget* parent) : TfrmBaseCadastro(parent), FConfig(AConfig)
{
    setObjectName(FConfig.FormCodigo);
    setWindowTitle(FConfig.Caption);
    // The search ignores case in every register (names are stored in upper case).
    QryCadastro->setSql(
        QStringLiteral("SELECT * FROM %1\nWHERE\nUPPER(NOME) LIKE UPPER(:Procurar)\n/*where*/").arg(FConfig.Tabela));
    if (!FConfig.ColunasPesquisa.isEmpty()) JvDBGrid1->setColumns(FConfig.ColunasPesquisa);
    // dmConexao may not exist when the form is built; the address panel is then given a null
    // connection.
    zorv::db::Connection* conexao = dmConexao ? &dmConexao->DBConexao : nullptr;

    auto* topo = new QWidget(PainelCampos);
    auto* g = new QGridLayout(topo);
    g->setContentsMargins(0, 0, 0, 0);
    edtCodigo = CaixaRotulada(topo, g, QStringLiteral("Código"), 0, 0);
    edtCodigo->setReadOnly(true);
    edtNome = CaixaRotulada(topo, g, QStringLiteral("Nome | Razão Social"), 0, 1, 3);
    rgTipo = new TGrupoRadio(QStringLiteral("Tipo de Cadastro"),
                             {{QStringLiteral("Juridica"), QStringLiteral("J")}, {QStringLiteral("Física"), QStringLiteral("F")}},
                             0, topo);
    rgAtivo = new TGrupoRadio(QStringLiteral("Cadastro Ativo"),
                              {{QStringLiteral("Sim"), QStringLiteral("SIM")}, {QStringLiteral("Não"), QStringLiteral("NAO")}}, 0,
                              topo);
    g->addWidget(rgTipo, 0, 4, 2, 1);
    g->addWidget(rgAtivo, 0, 5, 2, 1);
    // The name takes the width the code does not need.
    for (int c = 1; c <= 3; ++c) g->setColumnStretch(c, 1);
    edtDocumento = CaixaRotulada(topo, g, QStringLiteral("CNPJ"), 1, 0, 1, &lblDocumento);
    edtDocumento->setObjectName(QStringLiteral("edtDocumento"));
    // A formatted CNPJ such as 00.000.000/0000-00 has 18 characters; a formatted CPF, with 14,
    // fits as well.
    edtDocumento->setMaxLength(18);
    zorv::ui::widthForText(edtDocumento, QStringLiteral("00.000.000/0000-00"));
    btnConsultarCNPJ = new QPushButton(QStringLiteral("Consultar CNPJ"), topo);
    btnConsultarCNPJ->setObjectName(QStringLiteral("btnConsultarCNPJ"));
    btnConsultarCNPJ->setAutoDefault(false);
    // A click on a button that takes no focus leaves edtDocumento focused, so no FocusOut arises
    // and the document check does not run before the consult.
    btnConsultarCNPJ->setFocusPolicy(Qt::NoFocus);
    g->addWidget(btnConsultarCNPJ, 3, 1);
    edtIE = CaixaRotulada(topo, g, QStringLiteral("Inscrição Estadual"), 1, 2);
    edtIE->setObjectName(QStringLiteral("edtIE"));
    edtNomeFantasia = CaixaRotulada(topo, g, QStringLiteral("Nome Fantasia"), 1, 3, 3);
    // These controls are created only for a register with Colaborador set, so whatever uses them
    // must test the flag first, as the bindings below do.
    if (FConfig.Colaborador) {
        rgClassificacao = new TGrupoRadio(QStringLiteral("Classificação"),
                                          {{QStringLiteral("Vendedor(a)"), QStringLiteral("VENDEDOR")},
                                           {QStringLiteral("Representante"), QStringLiteral("REPRESENTANTE")},
                                           {QStringLiteral("Operador(a) de Caixa"), QStringLiteral("OPERADORCAIXA")},
                                           {QStringLiteral("Gerente/Adm"), QStringLiteral("GERENTE")}},
                                          0, topo);
        g->addWidget(rgClassificacao, 4, 0, 2, 4);
        edtSalario = CaixaRotulada(topo, g, QStringLiteral("Salário"), 2, 4);
        edtComissao = CaixaRotulada(topo, g, QStringLiteral("Comissão (%)"), 2, 5);
    }
    LayoutCampos->addRow(topo);
    pnlEndereco = new TPainelEndereco(dsCadastro, conexao, PainelCampos, FConfig.Colaborador);
    pnlEndereco->Titulo = [this] { return windowTitle(); };
    LayoutCampos->addRow(pnlEndereco);
    auto* grpDetalhes = new QGroupBox(QStringLiteral("Detalhes"), PainelCampos);
    mmoDetalhes = new QPlainTextEdit(grpDetalhes);
    (new QVBoxLayout(grpDetalhes))->addWidget(mmoDetalhes);
    LayoutCampos->addRow(grpDetalhes);

    const std::pair<QWidget*, const char*> campos[] = {
        {edtCodigo, "CODIGO"},
        {edtNome, "NOME"},
        {rgTipo, "TIPO"},
        {rgAtivo, "ATIVO"},
        {edtDocumento, "CPF_CNPJ"},
        {edtIE, "RG_IE"},
        {edtNomeFantasia, "NOME_FANTASIA"},
        {mmoDetalhes, "OBS"},
    };
    for (const auto& [w, campo] : campos) dsCadastro->bind(w, QString::fromLatin1(campo));
    for (QLineEdit* e : {edtNome, edtNomeFantasia, edtIE}) ForcarCaixa(e);
    dsCadastro->binding(edtCodigo)->setReadOnly(true);
    if (FConfig.Colaborador) {
        dsCadastro->bind(rgClassificacao, QStringLiteral("CLASSIFICACAO"));
        dsCadastro->bind(edtSalario, QStringLiteral("SALARIO"))->setDecimals(2);
        dsCadastro->bind(edtComissao, QStringLiteral("COMISSAO"))->setDecimals(2);
    }

    const bool colaborador = FConfig.Colaborador;
    QryCadastro->onNewRecord = [colaborador](zorv::db::Dataset& q) {
        q.setValue(QStringLiteral("DATA_CADASTRO"), QDate::currentDate());
        q.setValue(QStringLiteral("TIPO"), QStringLiteral("J"));
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
        if (colaborador) q.setValue(QStringLiteral("CLASSIFICACAO"), QStringLiteral("VENDEDOR"));
    };
    // TIPO also changes when the user moves to another record, without a click in rgTipo; this
    // link keeps the document label right then.
    auto* linkTipo = new zorv::ui::FieldLink(QryCadastro, QStringLiteral("TIPO"), this);
    connect(linkTipo, &zorv::ui::FieldLink::dataChanged, this, &TFrmCadPessoa::MostrarTipo);
    // Another kind calls for another document, so the label is renewed and the focus goes to that
    // edit.
    connect(rgTipo, &TGrupoRadio::valorAlterado, this, [this] {
        MostrarTipo();
        edtDocumento->setFocus();
    });
    connect(QryCadastro, &zorv::db::Dataset::stateChanged, this, &TFrmCadPessoa::EstadoMudou);
    connect(btnConsultarCNPJ, &QPushButton::clicked, this, &TFrmCadPessoa::ConsultarCNPJ);
    edtDocumento->installEventFilter(this);
    edtIE->installEventFilter(this);
    MostrarTipo();
}

void TFrmCadPessoa::ConfigurarCamposTabela()
{
    FTabelaPrincipal = FConfig.Tabela;
    FCampoCodigo = QStringLiteral("CODIGO");
    FCampoDescricao = QStringLiteral("NOME");
    FCampoStatus = QStringLiteral("ATIVO");
}

zorv::db::Connection& TFrmCadPessoa::Conexao() const
{
    return dmConexao->DBConexao;
}

// Reads the radio group and not the dataset, so the choice shown on the form is what counts. Any
// value but F, an empty one included, is treated as a legal person.
bool TFrmCadPessoa::Fisica() const
{
    return rgTipo->Valor() == u"F";
}

QString TFrmCadPessoa::TipoDocumento() const
{
    return Fisica() ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
}

void TFrmCadPessoa::MostrarTipo()
{
    lblDocumento->setText(TipoDocumento());
}

void TFrmCadPessoa::EstadoMudou()
{
    // The kind can be chosen only for a new record; on a stored one it stays fixed, even during an
    // edit.
    rgTipo->setEnabled(QryCadastro->state() == zorv::db::Dataset::State::Insert);
    if (QryCadastro->isEditing()) pnlEndereco->setCurrentWidget(pnlEndereco->TabEndereco);
}

bool TFrmCadPessoa::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if ((AObjeto == edtDocumento || AObjeto == edtIE) && AEvento->type() == QEvent::FocusOut && QryCadastro->isEditing()) {
        // Opening a menu or switching to another window also sends FocusOut, though the user has
        // not moved on to another field; running the checks then would put up their messages at
        // the wrong moment.
        const auto motivo = static_cast<QFocusEvent*>(AEvento)->reason();
        // Leaving for a button (Save, Cancel) is no leaving: the save runs the same checks.
        const bool paraBotao = qobject_cast<QPushButton*>(QApplication::focusWidget()) != nullptr;
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && !paraBotao) {
            if (AObjeto == edtDocumento)
                SairDocumento();
            else
                SairIE(false);
        }
    }
    // The event goes on to the base class in either case: the checks react to it but do not
    // consume it.
    return TfrmBaseCadastro::eventFilter(AObjeto, AEvento);
}

// Returns true only for a document that is filled in, valid and not found in another row. The
// checks run in that order, so the table is searched only for a valid number in its formatted
// spelling.
bool TFrmCadPessoa::SairDocumento()
{
    const QString tipo = TipoDocumento();
    const QString texto = edtDocumento->text().trimmed();
    if (texto.isEmpty()) {
        caixaAviso(this, tipo + QStringLiteral(" não informado!"));
        edtDocumento->setFocus();
        return false;
    }
    const auto kind = Fisica() ? zorv::registers::TipoDocumento::CPF : zorv::registers::TipoDocumento::CNPJ;
    const QString formatado = zorv::registers::formatarDocumento(kind, texto);
    if (formatado != edtDocumento->text()) {
        edtDocumento->setText(formatado);
        // Text set by code is not the user's typing, so the binding is told of the change for
        // updateRecord to carry it to the record.
        if (auto* b = dsCadastro->binding(edtDocumento)) b->setModified();
    }
    if (!zorv::registers::documentoValido(kind, formatado)) {
        caixaAviso(this, tipo + QStringLiteral(" inválido!"));
        edtDocumento->setFocus();
        return false;
    }
    try {
        // The record's own CODIGO goes along, so that saving an existing row does not report its
        // own document as a duplicate.
        const auto existente = zorv::registers::buscarDocumento(Conexao(), FConfig.Tabela, formatado,
                                                                QryCadastro->value(QStringLiteral("CODIGO")).toInt());
        if (!existente) return true;
        TSistemaMensagens::Informar(zorv::registers::mensagemDocumentoExistente(tipo, *existente), windowTitle());
        edtDocumento->clear();
        if (auto* b = dsCadastro->binding(edtDocumento)) b->setModified();
        edtDocumento->setFocus();
    } catch (const std::exception& e) {
        // A search that fails counts as a failed check: the method goes on to return false, and
        // ValidarCampos stops the save.
        caixaErro(this, QStringLiteral("Erro ao verificar ") + tipo + QStringLiteral(": ") + zorv::messageOf(e));
    }
    return false;
}

// An empty registration passes; one typed before the state passes only while the form is still
// being filled in. A valid one is rewritten in the format for its state.
bool TFrmCadPessoa::SairIE(bool AGravando)
{
    const QString ie = edtIE->text().trimmed();
    if (ie.isEmpty()) return true;
    const QString uf = pnlEndereco->edtUF->text().trimmed();
    // A registration is a state's: typed before the address, it waits for the state, and the
    // save checks it then.
    if (uf.isEmpty() && !AGravando) return true;
    // At the save the state may still be empty here, and the registration is then judged with an
    // empty uf.
    if (!zorv::registers::ieValida(ie, uf)) {
        caixaErro(this, QStringLiteral("Isncrição Estadua Invalida!"));
        edtIE->setFocus();
        return false;
    }
    const QString forma = zorv::registers::formatarIE(ie, uf);
    if (forma != edtIE->text()) {
        edtIE->setText(forma);
        if (auto* b = dsCadastro->binding(edtIE)) b->setModified();
    }
    return true;
}

bool TFrmCadPessoa::ValidarCampos()
{
    // A natural person's registration is checked at the save only where IESempre is set.
    if (FConfig.IESempre || !Fisica()) {
        if (!SairIE(true)) return false;
        QryCadastro->updateRecord();
    }
    if (QryCadastro->value(QStringLiteral("NOME")).toString().trimmed().isEmpty()) {
        ExibirMensagem(QStringLiteral("O campo NOME é obrigatório!"), QStringLiteral("AVISO"));
        if (edtNome->isEnabled()) edtNome->setFocus();
        return false;
    }
    // The document is checked here too: one filled by the consult, or a row saved without
    // leaving the edit, never skips the check nor the search for another row with it.
    if (!SairDocumento()) return false;
    // SairDocumento may have reformatted the document in the edit; campoInvalido reads the
    // dataset, so the edits are written to it first.
    QryCadastro->updateRecord();
    if (const auto fora = zorv::registers::campoInvalido(*QryCadastro)) {
        ExibirMensagem(fora->second, QStringLiteral("ERRO"));
        // The pair holds the field's name and the message. A field with no control bound to it, or
        // with a disabled one, gets the message but no focus.
        if (QWidget* w = dsCadastro->widgetFor(fora->first); w && w->isEnabled()) w->setFocus();
        return false;
    }
    return true;
}

void TFrmCadPessoa::ConsultarCNPJ()
{
    // The consult works on a CNPJ, so the button does nothing for a natural person.
    if (Fisica()) return;
    ConsultarCNPJCadastro(this, edtDocumento, btnConsultarCNPJ, QryCadastro);
}
