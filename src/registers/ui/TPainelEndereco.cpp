/*
 * Builds the address and contact tabs and keeps the address fields of the row consistent with each
 * other. The binder links the edits to the fields, while the city look-up is attached to the
 * binder's dataset directly. Looking up a CEP or leaving the city follows one path: the pending
 * edits are written to the row, the data is fetched, and the result is put into the row, from
 * which the edits show it. The free functions give register windows the same captioned edits, case
 * forcing, city look-up and CNPJ query.
 */
#include "TPainelEndereco.h"

#include "CadastroPessoas.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TfrmUniversal.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/ui/DataBinding.h"
#include "platform/ui/Widgets.h"
#include "registers/DocumentosFiscais.h"
#include "registers/TCEPService.h"
#include "registers/TCNPJService.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace {

// Changes the text instead of judging it: validate receives the text by reference, rewrites it in
// the wanted case and answers Acceptable, so no input is refused. Typing "Rua a" in an upper case
// edit leaves "RUA A".
class CaixaValidator : public QValidator {
public:
    CaixaValidator(bool alta, QObject* parent) : QValidator(parent), FAlta(alta) {}
    State validate(QString& texto, int&) const override
    {
        texto = FAlta ? texto.toUpper() : texto.toLower();
        return Acceptable;
    }

private:
    bool FAlta;
};

} // namespace

void ConsultarCNPJCadastro(TfrmUniversal* AJanela, QLineEdit* AEdtCNPJ, QPushButton* ABotao, zorv::db::Dataset* ADados)
{
    if (!ADados->isEditing()) return;
    const QString cnpj = AEdtCNPJ->text().trimmed();
    if (cnpj.isEmpty() || !TCNPJService::GetInstance()->ValidarCNPJ(cnpj)) {
        AJanela->ExibirMensagem(cnpj.isEmpty() ? QStringLiteral("Informe o CNPJ para consultar.")
                                               : QStringLiteral("CNPJ inválido!"),
                                QStringLiteral("AVISO"));
        AEdtCNPJ->setFocus();
        return;
    }
    // Stays off until the last line of the function. Errors are caught below and no path returns
    // in between, so the button is enabled again after success, refusal or exception.
    ABotao->setEnabled(false);
    try {
        // Brings what is typed but not yet in the row into it before the answer is applied;
        // otherwise a pending edit could later be written over the fetched values.
        ADados->updateRecord();
        const TCNPJDados r = zorv::registers::consultarCNPJ(AJanela, dmConexao->DBConexao, cnpj);
        if (r.Sucesso) {
            // False means that the city was not found, which is only a warning: the success
            // message below still follows it.
            if (!zorv::registers::aplicarConsultaCNPJ(dmConexao->DBConexao, *ADados, r))
                AJanela->ExibirMensagem(QStringLiteral("Cidade não encontrada: ") + r.Cidade + u'/' + r.UF,
                                        QStringLiteral("AVISO"));
            AJanela->ExibirMensagem(QStringLiteral("CNPJ consultado com sucesso!"), QStringLiteral("SUCESSO"));
        } else {
            AJanela->ExibirMensagem(r.MensagemErro, QStringLiteral("AVISO"));
        }
    } catch (const std::exception& e) {
        AJanela->ExibirMensagem(zorv::messageOf(e), QStringLiteral("ERRO"));
    }
    ABotao->setEnabled(true);
}

QLineEdit* CaixaRotulada(QWidget* APai, QGridLayout* AGrade, const QString& ARotulo, int ALinha, int AColuna, int ALargura,
                         QLabel** ARotuloCriado)
{
    auto* e = new QLineEdit(APai);
    auto* l = new QLabel(ARotulo, APai);
    l->setBuddy(e);
    AGrade->addWidget(l, ALinha * 2, AColuna, 1, ALargura);
    AGrade->addWidget(e, ALinha * 2 + 1, AColuna, 1, ALargura);
    if (ARotuloCriado) *ARotuloCriado = l;
    return e;
}

void ForcarCaixa(QLineEdit* AEdit, bool AAlta)
{
    // The edit is the validator's parent and deletes it, so the caller has nothing to free.
    AEdit->setValidator(new CaixaValidator(AAlta, AEdit));
}

TIDBEditDialog* CriarLookupCidade(QWidget* parent, QLineEdit* nome, zorv::db::Connection* conexao, bool nomesCurtos)
{
    const QString codigo = nomesCurtos ? QStringLiteral("COD_MUNIC") : QStringLiteral("CODIGO_MUNICIPIO");
    const QString municipio = nomesCurtos ? QStringLiteral("NOME_MUNIC") : QStringLiteral("NOME_MUNICIPIO");
    const QString uf = nomesCurtos ? QStringLiteral("UF") : QStringLiteral("UF_SIGLA");
    auto* e = new TIDBEditDialog(parent);
    e->SetConnection(conexao);
    e->SetConnectionDialog(conexao);
    e->SetEditType(etNumeric);
    e->SQLdbFazBusca = true;
    e->SQLdbFocusControl = nome;
    // The parameter has the same name as the column, giving for example
    // "CODIGO_MUNICIPIO=:CODIGO_MUNICIPIO". SQLdbCampoParametro below must hold that same name,
    // which is why both are built from codigo.
    e->SQLdbSQL = {QStringLiteral("SELECT * FROM VIEW_MUNICIPIO_ESTADO"), QStringLiteral("WHERE"), codigo + u'=' + u':' + codigo};
    e->SQLdbCampoParametro = codigo;
    e->SQLdbCampoRetorno = municipio;
    e->SQLdbMaxLenght = 150;
    e->SQLdbRetornoVazio = QStringLiteral(" *** ");
    e->ButtonKeyClickBtn = Qt::Key_F8;
    e->DialogCaption = QStringLiteral("Pesquisa");
    e->SearchQuery = {QStringLiteral("SELECT * FROM VIEW_MUNICIPIO_ESTADO"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%")};
    e->SearchDialogFieldList().Add(codigo, codigo, QStringLiteral("Código"), 10, {}, 0, ftInteger, true, scEqual, scMixed);
    e->SearchDialogFieldList().Add(municipio, municipio, QStringLiteral("Municipio"), 40, {}, 0, ftString, true, scBeginsWith,
                                   scUpper);
    e->SearchDialogFieldList().Add(uf, uf, QStringLiteral("UF"), 4, {}, 0, ftString, true, scBeginsWith, scUpper);
    // The name is only an output of the look-up. Without focus it is also skipped by Tab, so the
    // user goes from the code straight to the next field.
    nome->setReadOnly(true);
    nome->setFocusPolicy(Qt::NoFocus);
    return e;
}

TPainelEndereco::TPainelEndereco(zorv::ui::DataBinder* ABinder, zorv::db::Connection* AConexao, QWidget* parent,
                                 bool ANomesCurtos)
    : QTabWidget(parent), FBinder(ABinder), FConexao(AConexao)
{
    TabEndereco = new QWidget(this);
    TabContatos = new QWidget(this);
    addTab(TabEndereco, QStringLiteral("Endereço"));
    addTab(TabContatos, QStringLiteral("Contatos"));

    auto* g = new QGridLayout(TabEndereco);
    edtCEP = CaixaRotulada(TabEndereco, g, QStringLiteral("CEP"), 0, 0);
    edtCEP->setObjectName(QStringLiteral("edtCEP"));
    btnBuscarCEP = new QPushButton(QStringLiteral("Buscar CEP"), TabEndereco);
    btnBuscarCEP->setObjectName(QStringLiteral("btnBuscarCEP"));
    btnBuscarCEP->setAutoDefault(false);
    btnBuscarCEP->setFocusPolicy(Qt::NoFocus);
    g->addWidget(btnBuscarCEP, 1, 1);
    edtEndereco = CaixaRotulada(TabEndereco, g, QStringLiteral("Endereço"), 0, 2, 3);
    edtNumero = CaixaRotulada(TabEndereco, g, QStringLiteral("Número"), 1, 0);
    edtComplemento = CaixaRotulada(TabEndereco, g, QStringLiteral("Complemento"), 1, 1, 2);
    edtBairro = CaixaRotulada(TabEndereco, g, QStringLiteral("Bairro"), 1, 3, 2);
    edtNomeCidade = new QLineEdit(TabEndereco);
    edtCidade = CriarLookupCidade(TabEndereco, edtNomeCidade, FConexao, ANomesCurtos);
    edtCidade->setObjectName(QStringLiteral("edtCidade"));
    auto* lCidade = new QLabel(QStringLiteral("Cód. Cidade [IBGE] | Cidade"), TabEndereco);
    lCidade->setBuddy(edtCidade);
    g->addWidget(lCidade, 4, 0, 1, 3);
    g->addWidget(edtCidade, 5, 0);
    g->addWidget(edtNomeCidade, 5, 1, 1, 3);
    // The numbers show whole in their usual form.
    zorv::ui::widthForText(edtCEP, QStringLiteral("00000-000"));
    zorv::ui::widthForText(edtCidade, QStringLiteral("0000000"));
    edtUF = CaixaRotulada(TabEndereco, g, QStringLiteral("UF"), 2, 4);
    edtUF->setReadOnly(true);
    edtUF->setFocusPolicy(Qt::NoFocus);
    edtReferencia = CaixaRotulada(TabEndereco, g, QStringLiteral("Ponto de Referência:"), 3, 0, 5);

    auto* c = new QGridLayout(TabContatos);
    edtFone = CaixaRotulada(TabContatos, c, QStringLiteral("Fone"), 0, 0);
    edtCelular = CaixaRotulada(TabContatos, c, QStringLiteral("Celular"), 0, 1);
    edtEmail = CaixaRotulada(TabContatos, c, QStringLiteral("E-mail"), 1, 0);
    edtContato = CaixaRotulada(TabContatos, c, QStringLiteral("Contato"), 1, 1);
    // The two lines of edits fill grid rows 0 to 3; the empty row 4 takes the spare height and
    // keeps them at the top.
    c->setRowStretch(4, 1);
    for (QLineEdit* e : {edtFone, edtCelular}) zorv::ui::widthForText(e, QStringLiteral("(00) 00000-0000"));

    const std::pair<QLineEdit*, const char*> campos[] = {
        {edtCEP, "END_CEP"},
        {edtEndereco, "END_ENDERECO"},
        {edtNumero, "END_NUMERO"},
        {edtComplemento, "END_COMPLEMENTO"},
        {edtBairro, "END_BAIRRO"},
        {edtUF, "END_UF"},
        {edtReferencia, "END_REFERENCIA"},
        {edtFone, "FONE"},
        {edtCelular, "CELULAR"},
        {edtEmail, "EMAIL"},
        {edtContato, "CONTATO"},
    };
    for (const auto& [edit, campo] : campos) FBinder->bind(edit, QString::fromLatin1(campo));
    for (QLineEdit* e : {edtEndereco, edtNumero, edtComplemento, edtBairro, edtReferencia, edtContato}) ForcarCaixa(e);
    ForcarCaixa(edtEmail, false);
    // Has to come after the loop above, since the binding does not exist before it. END_UF is set
    // through the dataset when a city is applied or cleared, not from this edit.
    FBinder->binding(edtUF)->setReadOnly(true);
    edtCidade->SetDataSource(FBinder->dataset());
    edtCidade->SetDataField(QStringLiteral("END_IDCIDADE"));

    connect(btnBuscarCEP, &QPushButton::clicked, this, &TPainelEndereco::BuscarCEP);
    // Both events are needed: a city picked in the search must update the state at once, without
    // waiting for the focus to leave. SairCidade may therefore run twice for one choice, and the
    // second run just applies the same city again.
    edtCidade->OnExit = [this](QObject*) { SairCidade(); };
    edtCidade->OnSelect = [this](QObject*) { SairCidade(); };
    edtCEP->installEventFilter(this);
}

bool TPainelEndereco::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if (AObjeto == edtCEP && AEvento->type() == QEvent::FocusOut) {
        const auto motivo = static_cast<QFocusEvent*>(AEvento)->reason();
        // Switching to another window or opening a popup such as the context menu also takes the
        // focus, but the user has not finished with the edit, so a half typed CEP is not
        // reformatted then.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) SairCEP();
    }
    return QTabWidget::eventFilter(AObjeto, AEvento);
}

void TPainelEndereco::SairCEP()
{
    const QString texto = edtCEP->text();
    if (texto.trimmed().isEmpty()) return;
    // A text that is no CEP is left as typed (refused when saved).
    const QString formatado = zorv::registers::formatarCEP(texto);
    // "01001000" becomes "01001-000". A text already in that form is left alone, so merely passing
    // through the edit does not mark it as changed.
    if (!formatado.isEmpty() && formatado != texto) {
        edtCEP->setText(formatado);
        // setText is a change made by code, not by typing, so the binding is told explicitly that
        // there is something to write.
        if (auto* b = FBinder->binding(edtCEP)) b->setModified();
    }
}

void TPainelEndereco::SairCidade()
{
    zorv::db::Dataset* ds = FBinder->dataset();
    if (!ds || !ds->isEditing()) return;
    try {
        // The code just typed must reach the row first, because END_IDCIDADE is read from there on
        // the next line.
        ds->updateRecord();
        const zorv::db::Value codigo = ds->value(QStringLiteral("END_IDCIDADE"));
        if (codigo.isNull()) return;
        // The city's row itself, whether the code was typed or picked in the search.
        if (const auto cidade = zorv::registers::buscarCidade(*FConexao, codigo.toInt())) {
            zorv::registers::aplicarCidade(*ds, *cidade);
        } else {
            // No city has this code. The state of the previous city is removed so that it does not
            // stay beside a code it does not belong to.
            ds->setValue(QStringLiteral("END_IDUF"), zorv::db::Value());
            ds->setValue(QStringLiteral("END_UF"), zorv::db::Value());
        }
    } catch (const std::exception& e) {
        // Titulo is optional, and calling an empty std::function throws, so it is tested first.
        TSistemaMensagens::Erro(zorv::messageOf(e), Titulo ? Titulo() : QString());
    }
}

void TPainelEndereco::BuscarCEP()
{
    zorv::db::Dataset* ds = FBinder->dataset();
    if (!ds || !ds->isEditing() || edtCEP->text().trimmed().isEmpty()) return;
    const QString titulo = Titulo ? Titulo() : QString();
    try {
        // Pending edits go into the row before the address found is applied, so they cannot
        // overwrite it afterwards.
        ds->updateRecord();
        const TCEPDados r = zorv::registers::consultarCEP(window(), *FConexao, edtCEP->text().trimmed());
        if (!r.Sucesso) {
            TSistemaMensagens::Avisar(r.MensagemCompleta(), titulo);
            return;
        }
        // A city missing from the register does not stop the search: the user is told, and the
        // focus still moves on to the number, which a CEP does not supply.
        if (!zorv::registers::aplicarConsultaCEP(*FConexao, *ds, r))
            TSistemaMensagens::Informar(QStringLiteral("Cidade não encontrada no cadastro: ") + r.Cidade + u'/' + r.UF, titulo);
        edtNumero->setFocus();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), titulo);
    }
}
