/*
 * Edits a company's bank accounts, each with a row of boleto settings held in a second dataset.
 * The constructor builds both groups of edits over QryCadastro and QryBoleto, and CarregarBoleto
 * reloads the settings when the account list opens or moves outside an edit. While an account is
 * being edited, focus entering the settings group puts QryBoleto in edit and focus leaving it
 * posts the values in memory. GravarDetalhes later writes them to CONTA_CORRENTE_BOLETO under the
 * account's code, so that code must exist by then. FBoletoPendente links these steps: it is set
 * when an edit of the settings starts and cleared by a reload.
 */
#include "TFrmCadContaCorrente.h"

#include "CamposCadastro.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using zorv::db::Dataset;
using zorv::db::Value;

namespace {

// Gives 0 when there is no session object. The list filter, new accounts and new settings rows all
// take the company from here, so they agree with one another.
int EmpresaAtual()
{
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().EMPRESA : 0;
}

// A tamanho of 0 leaves Qt's own length limit in place. Callers pass a null parent when the edit
// goes straight to campo(), and a real one when they place it in a layout themselves.
QLineEdit* Texto(QWidget* parent, const char* nome, int tamanho = 0, bool caixaAlta = true)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    if (tamanho > 0) e->setMaxLength(tamanho);
    if (caixaAlta) zorv::ui::upperCase(e);
    return e;
}

} // namespace

// The application's focus signal is not the window's own: it is let go before the window's
// parts are destroyed, or a focus change during that would reach a window half destroyed.
TFrmCadContaCorrente::~TFrmCadContaCorrente()
{
    disconnect(qApp, &QApplication::focusChanged, this, &TFrmCadContaCorrente::FocoMudou);
}

// The order matters: the widgets and QryBoleto are created before the signals at the end are
// connected, because the handlers use gbBoleto, edtBanco and QryBoleto without checking that they
// exist.
TFrmCadContaCorrente::TFrmCadContaCorrente(QWidget* parent) : TfrmBaseCadastro(parent)
{
    setObjectName(QStringLiteral("FrmCadContaCorrente"));
    setWindowTitle(QStringLiteral("Cadastro de Conta Corrente"));
    FPrefixoErroSalvar = QStringLiteral("Erro ao salvar: ");
    // Only the accounts of the company in use.
    QryCadastro->setSql(
        QStringLiteral("SELECT * FROM CONTA_CORRENTE\n"
                       "WHERE EMPRESA = :EMPRESA\n"
                       "AND (UPPER(NOME_AGENCIA) LIKE UPPER(:Procurar) OR UPPER(NOME_CORRENTISTA) LIKE UPPER(:Procurar))\n"
                       "/*where*/\n"
                       "ORDER BY CODIGO, BANCO, AGENCIA, CTA_CORRENTE"));
    JvDBGrid1->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código")},
                           {QStringLiteral("BANCO"), QStringLiteral("Cod. Banco")},
                           {QStringLiteral("AGENCIA"), QStringLiteral("Agência")},
                           {QStringLiteral("CTA_CORRENTE"), QStringLiteral("Conta Corrente")},
                           {QStringLiteral("NOME_CORRENTISTA"), QStringLiteral("Correntisa")},
                           {QStringLiteral("NOME_AGENCIA"), QStringLiteral("Nome da Agência")},
                           {QStringLiteral("SALDOINICIAL"), QStringLiteral("Saldo Inicial"), 2}});
    zorv::db::Connection* conn = QryCadastro->connection();

    // The account.
    edtCodigo = campo(QStringLiteral("Código"), Texto(nullptr, "edtCodigo", 0, false));
    // The code is shown but cannot be typed or reached with Tab: it is the key that ties the
    // settings row to the account.
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::NoFocus);

    // Lookup edit and bank name share one container, so that they stand on a single line under one
    // label.
    auto* linhaBanco = new QWidget(PainelCampos);
    auto* lb = new QHBoxLayout(linhaBanco);
    lb->setContentsMargins(0, 0, 0, 0);
    edtBanco = new TIDBEditDialog(linhaBanco);
    edtBanco->setObjectName(QStringLiteral("edtBanco"));
    edtNomeBanco = new QLineEdit(QStringLiteral("***"), linhaBanco);
    edtNomeBanco->setObjectName(QStringLiteral("edtNomeBanco"));
    edtNomeBanco->setReadOnly(true);
    edtNomeBanco->setEnabled(false);
    lb->addWidget(edtBanco);
    lb->addWidget(edtNomeBanco, 1);
    campo(QStringLiteral("Banco"), linhaBanco);
    edtBanco->SetConnection(conn);
    edtBanco->SetConnectionDialog(conn);
    edtBanco->SQLdbFazBusca = true;
    edtBanco->SQLdbFocusControl = edtNomeBanco;
    // The parameter name in this SQL has to match SQLdbCampoParametro, and CAD_BANCOS must have
    // the column named in SQLdbCampoRetorno.
    edtBanco->SQLdbSQL = {QStringLiteral("SELECT * FROM CAD_BANCOS WHERE CODIGO=:CODIGO")};
    edtBanco->SQLdbCampoParametro = QStringLiteral("CODIGO");
    edtBanco->SQLdbCampoRetorno = QStringLiteral("NOME");
    edtBanco->ButtonKeyClickBtn = Qt::Key_F8;
    edtBanco->DialogCaption = QStringLiteral("Pesquisa");
    // The WHERE keyword is fixed text here, so whatever takes the place of %WHERE% has to be a
    // complete condition without that keyword.
    edtBanco->SearchQuery = {QStringLiteral("SELECT CODIGO, NOME FROM CAD_BANCOS WHERE"), QStringLiteral("%WHERE%"),
                             QStringLiteral("ORDER BY NOME")};
    edtBanco->SearchDialogFieldList().Add(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), QStringLiteral("Código"), 8, {}, 0,
                                          ftInteger, true, scEqual, scMixed);
    edtBanco->SearchDialogFieldList().Add(QStringLiteral("NOME"), QStringLiteral("NOME"), QStringLiteral("Descrição"), 40, {}, 0,
                                          ftString, true, scBeginsWith, scUpper);
    edtBanco->SetEditType(etNumeric);
    // The lookup edit is tied to BANCO on its own, which is why BANCO does not appear among the
    // dsCadastro bindings below.
    edtBanco->SetDataSource(QryCadastro);
    edtBanco->SetDataField(QStringLiteral("BANCO"));

    // A number with its check digit beside it, on one line.
    auto comDigito = [this](const QString& rotulo, QLineEdit*& numero, const char* nomeNumero, int tamanho, QLineEdit*& digito,
                            const char* nomeDigito) {
        // The two edits come back through references to member pointers, so one call both creates
        // the pair and assigns the members. The digit takes at most 2 characters.
        auto* linha = new QWidget(PainelCampos);
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 0, 0, 0);
        numero = Texto(linha, nomeNumero, tamanho);
        digito = Texto(linha, nomeDigito, 2);
        l->addWidget(numero);
        l->addWidget(new QLabel(QStringLiteral("Digito"), linha));
        l->addWidget(digito);
        campo(rotulo, linha);
    };
    comDigito(QStringLiteral("Agência"), edtAgencia, "edtAgencia", 10, edtAgenciaDig, "edtAgenciaDig");
    comDigito(QStringLiteral("Conta Corrente"), edtConta, "edtConta", 20, edtContaDig, "edtContaDig");
    edtCorrentista =
        campo(QStringLiteral("Correntista da Conta (Seu nome ou nome da empresa)"), Texto(nullptr, "edtCorrentista", 100));
    edtNomeAgencia = campo(QStringLiteral("Nome da Agência"), Texto(nullptr, "edtNomeAgencia", 100));
    edtContato = campo(QStringLiteral("Gerente da Conta"), Texto(nullptr, "edtContato", 60));
    edtFone = campo(QStringLiteral("Fone da Agência"), Texto(nullptr, "edtFone", 20));
    edtSaldoInicial = campo(QStringLiteral("Saldo Inicial:"), Texto(nullptr, "edtSaldoInicial", 0, false));
    // The first text of each pair is what the user sees and the second is what goes into ATIVO:
    // "Ativado" is stored as SIM.
    cbxStatus = campo(QStringLiteral("Status"), registros::Escolha({{"Ativado", "SIM"}, {"Desativado", "NAO"}}));
    cbxStatus->setObjectName(QStringLiteral("cbxStatus"));

    dsCadastro->bind(edtCodigo, QStringLiteral("CODIGO"));
    dsCadastro->bind(edtAgencia, QStringLiteral("AGENCIA"));
    dsCadastro->bind(edtAgenciaDig, QStringLiteral("AGENCIA_DIG"));
    dsCadastro->bind(edtConta, QStringLiteral("CTA_CORRENTE"));
    dsCadastro->bind(edtContaDig, QStringLiteral("CTA_CORRENTE_DIG"));
    dsCadastro->bind(edtCorrentista, QStringLiteral("NOME_CORRENTISTA"));
    dsCadastro->bind(edtNomeAgencia, QStringLiteral("NOME_AGENCIA"));
    dsCadastro->bind(edtContato, QStringLiteral("CONTATO"));
    dsCadastro->bind(edtFone, QStringLiteral("FONE"));
    dsCadastro->bind(edtSaldoInicial, QStringLiteral("SALDOINICIAL"))->setDecimals(2);
    dsCadastro->bind(cbxStatus, QStringLiteral("ATIVO"));

    // The boleto settings.
    QryBoleto = new Dataset(conn, this);
    QryBoleto->setObjectName(QStringLiteral("QryBoleto"));
    QryBoleto->setSql(QStringLiteral("SELECT * FROM CONTA_CORRENTE_BOLETO\nWHERE CODIGO = :CODIGO"));
    // -1 stands for "no account", the same value CarregarBoleto binds when there is no usable
    // code.
    QryBoleto->bind(QStringLiteral("CODIGO"), -1);
    dsBoleto = new zorv::ui::DataBinder(QryBoleto, this);
    gbBoleto = new QGroupBox(QStringLiteral("Configurar Boleto Bancário"), PainelCampos);
    gbBoleto->setObjectName(QStringLiteral("gbBoleto"));
    auto* g = new QGridLayout(gbBoleto);
    int linha = 0;
    // Places a label and its widget side by side without moving to the next line, so two pairs can
    // share one. For example, "Agência" takes columns 0 and 1, "Dígito" is given column 2 and
    // takes 2 and 3, and only then does the caller advance linha.
    auto par = [&](const QString& rotulo, QWidget* w, int coluna = 0) {
        g->addWidget(new QLabel(rotulo, gbBoleto), linha, coluna);
        g->addWidget(w, linha, coluna + 1);
    };
    edtBoletoBanco = Texto(gbBoleto, "edtBoletoBanco", 5, false);
    edtBoletoBancoNome = Texto(gbBoleto, "edtBoletoBancoNome");
    // The name is not typed: it is read from CAD_BANCOS when the defaults are filled and again on
    // saving. After another bank code is typed here, the name catches up at the save.
    edtBoletoBancoNome->setReadOnly(true);
    edtBoletoBancoNome->setFocusPolicy(Qt::NoFocus);
    par(QStringLiteral("Banco"), edtBoletoBanco);
    g->addWidget(edtBoletoBancoNome, linha++, 2, 1, 2);
    edtBoletoAgencia = Texto(gbBoleto, "edtBoletoAgencia", 10);
    edtBoletoAgenciaDig = Texto(gbBoleto, "edtBoletoAgenciaDig", 2);
    par(QStringLiteral("Agência"), edtBoletoAgencia);
    par(QStringLiteral("Dígito"), edtBoletoAgenciaDig, 2);
    ++linha;
    edtCedente = Texto(gbBoleto, "edtCedente", 20);
    edtCedenteDig = Texto(gbBoleto, "edtCedenteDig", 2);
    // Both values are copied from the account's number and digit when the settings row is created,
    // so they are only displayed here.
    for (QLineEdit* e : {edtCedente, edtCedenteDig}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    par(QStringLiteral("Código Cedente (C/C)"), edtCedente);
    par(QStringLiteral("Dígito"), edtCedenteDig, 2);
    ++linha;
    edtNomeCedente = Texto(gbBoleto, "edtNomeCedente", 100);
    par(QStringLiteral("Nome do Cedente"), edtNomeCedente);
    ++linha;
    edtCarteira = Texto(gbBoleto, "edtCarteira", 10);
    edtConvenio = Texto(gbBoleto, "edtConvenio", 20);
    par(QStringLiteral("Carteira"), edtCarteira);
    par(QStringLiteral("Convênio"), edtConvenio, 2);
    ++linha;
    edtNossoNumero = Texto(gbBoleto, "edtNossoNumero", 18, false);
    par(QStringLiteral("Nosso número"), edtNossoNumero);
    ++linha;
    // The radio groups receive the dataset and column directly, so they are absent from the
    // dsBoleto bindings below.
    rgInscricao = new registros::GrupoRadio(QStringLiteral("Sua Inscrição:"), {{"Jurídica", "CNPJ"}, {"Física", "CPF"}},
                                            QryBoleto, QStringLiteral("TIPOINSCRICAO"), gbBoleto);
    rgInscricao->setObjectName(QStringLiteral("rgInscricao"));
    g->addWidget(rgInscricao, linha++, 0, 1, 4);
    rgExportar = new registros::GrupoRadio(
        QStringLiteral("Ao exportar boletos gerar arquivo:"),
        {{"&PDF - Adobe Reader", "pdf"}, {"&RTF - Microsoft Word", "rtf"}, {"&HTML - Formato internet", "htm"}}, QryBoleto,
        QStringLiteral("EXPORTAR"), gbBoleto);
    rgExportar->setObjectName(QStringLiteral("rgExportar"));
    g->addWidget(rgExportar, linha++, 0, 1, 4);
    mmoInstrucoes = new QPlainTextEdit(gbBoleto);
    mmoInstrucoes->setObjectName(QStringLiteral("mmoInstrucoes"));
    // Tab moves to the next widget instead of inserting a tab character, so the keyboard can leave
    // the memo.
    mmoInstrucoes->setTabChangesFocus(true);
    g->addWidget(mmoInstrucoes, linha++, 0, 1, 4);
    LayoutCampos->addRow(gbBoleto);

    dsBoleto->bind(edtBoletoBanco, QStringLiteral("BANCO"));
    dsBoleto->bind(edtBoletoBancoNome, QStringLiteral("BANCONOME"));
    dsBoleto->bind(edtBoletoAgencia, QStringLiteral("AGENCIA"));
    dsBoleto->bind(edtBoletoAgenciaDig, QStringLiteral("AGENCIADIGITO"));
    dsBoleto->bind(edtCedente, QStringLiteral("CEDENTECODIGO"));
    dsBoleto->bind(edtCedenteDig, QStringLiteral("DIGITO"));
    dsBoleto->bind(edtNomeCedente, QStringLiteral("NOME_CEDENTE"));
    dsBoleto->bind(edtCarteira, QStringLiteral("CARTEIRA"));
    dsBoleto->bind(edtConvenio, QStringLiteral("CONVENIO"));
    dsBoleto->bind(edtNossoNumero, QStringLiteral("PROXIMONOSSONUMERO"));
    dsBoleto->bind(mmoInstrucoes, QStringLiteral("INSTRUCOES"));

    // The settings follow the account shown; the group is open while the account is edited.
    auto seguir = [this] {
        // A reload cancels an open settings edit and clears the pending flag, so doing it during
        // an account edit would lose what was typed. New accounts get their reload from
        // onNewRecord instead.
        if (!QryCadastro->isEditing()) CarregarBoleto();
    };
    connect(QryCadastro, &Dataset::opened, this, seguir);
    connect(QryCadastro, &Dataset::currentChanged, this, seguir);
    connect(QryCadastro, &Dataset::stateChanged, this, [this] {
        const bool editando = QryCadastro->isEditing();
        gbBoleto->setEnabled(editando);
        edtBanco->setEnabled(editando);
    });
    // Sets the starting state by hand, since stateChanged reports only later changes.
    gbBoleto->setEnabled(false);
    edtBanco->setEnabled(false);
    // One application-wide signal covers every widget in the group, so an edit added to gbBoleto
    // needs no focus handler of its own.
    connect(qApp, &QApplication::focusChanged, this, &TFrmCadContaCorrente::FocoMudou);

    QryCadastro->onNewRecord = [this](Dataset& q) {
        CarregarBoleto(); // a new account has no settings yet
        const QDateTime agora = QDateTime::currentDateTime();
        // The list query filters on EMPRESA, so an account stored without it would not show up in
        // its own company's list.
        q.setValue(QStringLiteral("EMPRESA"), EmpresaAtual());
        q.setValue(QStringLiteral("SALDOINICIAL"), 0);
        q.setValue(QStringLiteral("SALDO"), 0);
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
        q.setValue(QStringLiteral("DATA"), agora.date());
        q.setValue(QStringLiteral("DATA_CRIACAO"), agora);
        q.setValue(QStringLiteral("DATA_ATUALIZACAO"), agora);
    };
}

void TFrmCadContaCorrente::ConfigurarCamposTabela()
{
    FTabelaPrincipal = QStringLiteral("CONTA_CORRENTE");
    FCampoCodigo = QStringLiteral("CODIGO");
    FCampoDescricao = QStringLiteral("NOME_CORRENTISTA");
    FCampoStatus = QStringLiteral("ATIVO");
}

void TFrmCadContaCorrente::FormCreate()
{
    // Bound before the base step, so :EMPRESA already has its value for whatever that step does
    // with the query.
    QryCadastro->bind(QStringLiteral("EMPRESA"), EmpresaAtual());
    TfrmBaseCadastro::FormCreate();
}

// Brings the settings in line with the current account and discards any unsaved ones. It serves
// list movement, new accounts and cancelled edits alike.
void TFrmCadContaCorrente::CarregarBoleto()
{
    if (!QryBoleto->connection()) return;
    FID = 0;
    // With no open dataset or no current row, or with a null code as on a new account, FID stays
    // 0.
    if (QryCadastro->isActive() && QryCadastro->recNo() >= 0) {
        const Value codigo = QryCadastro->value(QStringLiteral("CODIGO"));
        if (!codigo.isNull()) FID = codigo.toInt();
    }
    // An edit still open here belongs to the earlier state, so it is cancelled rather than posted
    // before the dataset closes.
    if (QryBoleto->isEditing()) QryBoleto->cancel();
    QryBoleto->close();
    // Account 12 binds 12; FID 0 binds -1, which matches no row as long as codes are positive. The
    // dataset is then open but empty, the state in which EditarConfiguracaoBoleto appends a row.
    QryBoleto->bind(QStringLiteral("CODIGO"), FID > 0 ? FID : -1);
    QryBoleto->open();
    FBoletoPendente = false;
}

// Acts only when focus crosses the border of the settings group. Moving between two edits inside
// gives true and true and returns; going from edtFone to edtCarteira gives false and true and
// starts the edit. A null widget, as when the application loses focus, counts as outside, so
// switching to another program posts the settings and coming back reopens them.
void TFrmCadContaCorrente::FocoMudou(QWidget* AAntes, QWidget* AAgora)
{
    const bool antes = AAntes && gbBoleto->isAncestorOf(AAntes);
    const bool agora = AAgora && gbBoleto->isAncestorOf(AAgora);
    if (agora == antes) return;
    // The slot runs from Qt's event handling, through which an exception must not pass, so errors
    // are recorded and shown here.
    try {
        if (agora)
            EditarConfiguracaoBoleto();
        else
            SairConfiguracaoBoleto();
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_CONFIGURACAO_BOLETO"), zorv::messageOf(e));
        ExibirMensagem(zorv::messageOf(e), QStringLiteral("ERRO"));
    }
}

void TFrmCadContaCorrente::EditarConfiguracaoBoleto()
{
    // Settings can be edited only as part of an account edit; otherwise no save would follow to
    // write them.
    if (!QryCadastro->isEditing() || !QryBoleto->isActive()) return;
    // An edit already open keeps its typed values.
    if (QryBoleto->isEditing()) return;
    try {
        // Defaults are filled only when there is no row. After the first visit the posted row is
        // in the dataset, so a second visit edits it and keeps the user's changes.
        if (QryBoleto->isEmpty()) {
            QryBoleto->append();
            PreencherBoletoPadrao();
        } else {
            QryBoleto->edit();
        }
        // Set on entering, not on an actual change: merely passing through the group makes the
        // next save write the settings row. It comes after the steps that can throw, so a failed
        // start does not mark anything as pending.
        FBoletoPendente = true;
    } catch (...) {
        // Removes the half-filled record before the error goes on to FocoMudou, so the next visit
        // starts afresh.
        QryBoleto->cancel();
        throw;
    }
}

void TFrmCadContaCorrente::SairConfiguracaoBoleto()
{
    // Only into the record kept in memory: the save writes it with the account.
    if (QryBoleto->isEditing()) QryBoleto->post();
}

// Seeds a new settings row from the account being edited, including values not yet saved. It
// expects QryBoleto to have just been put in append.
void TFrmCadContaCorrente::PreencherBoletoPadrao()
{
    QryCadastro->updateRecord(); // what the account's edits hold now
    const Dataset& c = *QryCadastro;
    const Value banco = c.value(QStringLiteral("BANCO"));
    Value nomeBanco;
    // Without a bank there is nothing to look up, and the name stays null.
    if (!banco.isNull())
        nomeBanco = QryCadastro->connection()->scalar(QStringLiteral("SELECT NOME FROM CAD_BANCOS WHERE CODIGO = :C"),
                                                      {{QStringLiteral("C"), banco}});
    const QDateTime agora = QDateTime::currentDateTime();
    Dataset& b = *QryBoleto;
    // CODIGO is left out on purpose of the sequence: a new account may not have its code yet, so
    // GravarDetalhes sets it at the save.
    b.setValue(QStringLiteral("EMPRESA"), EmpresaAtual());
    b.setValue(QStringLiteral("BANCO"), banco);
    b.setValue(QStringLiteral("BANCONOME"), nomeBanco);
    b.setValue(QStringLiteral("AGENCIA"), c.value(QStringLiteral("AGENCIA")));
    b.setValue(QStringLiteral("AGENCIADIGITO"), c.value(QStringLiteral("AGENCIA_DIG")));
    b.setValue(QStringLiteral("CEDENTECODIGO"), c.value(QStringLiteral("CTA_CORRENTE")));
    b.setValue(QStringLiteral("DIGITO"), c.value(QStringLiteral("CTA_CORRENTE_DIG")));
    b.setValue(QStringLiteral("NOME_CEDENTE"), c.value(QStringLiteral("NOME_CORRENTISTA")));
    b.setValue(QStringLiteral("TIPOINSCRICAO"), QStringLiteral("CNPJ"));
    b.setValue(QStringLiteral("EXPORTAR"), QStringLiteral("pdf"));
    b.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
    b.setValue(QStringLiteral("CARTEIRA"), QStringLiteral("0"));
    // Without a session object the CNPJ is left as an empty text.
    b.setValue(QStringLiteral("CNPJ_CEDENTE"), SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().CNPJ : QString());
    b.setValue(QStringLiteral("DATA_CRIACAO"), agora);
    b.setValue(QStringLiteral("DATA_ATUALIZACAO"), agora);
}

// There is no path that returns false. A missing dataset or row raises an exception, and a bad
// field goes to registros::Recusar with the edit concerned and the message.
bool TFrmCadContaCorrente::ValidarCampos()
{
    if (!QryCadastro->isActive()) throw zorv::Exception(QStringLiteral("Dataset principal não está disponível."));
    if (QryCadastro->recNo() < 0) throw zorv::Exception(QStringLiteral("Nenhum registro selecionado para validação."));
    if (registros::TextoCampo(*QryCadastro, QStringLiteral("NOME_CORRENTISTA")).isEmpty())
        registros::Recusar(edtCorrentista, QStringLiteral("O nome do correntista não pode estar vazio."));
    const Value banco = QryCadastro->value(QStringLiteral("BANCO"));
    // Zero and negative codes count as missing, just like null.
    if (banco.isNull() || banco.toInt() <= 0)
        registros::Recusar(edtBanco, QStringLiteral("O código do banco não pode estar vazio."));
    // The code can be typed as well as picked from the search, so its presence in CAD_BANCOS is
    // checked here.
    if (QryCadastro->connection()
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_BANCOS WHERE CODIGO = :C"), {{QStringLiteral("C"), banco}})
            .toInt()
        == 0)
        registros::Recusar(edtBanco, QStringLiteral("O banco Nº %1 não está cadastrado.").arg(banco.toInt()));
    return true;
}

// Writes the settings that belong to the account being saved. It must run once QryCadastro holds
// the final code, because that code becomes the key of the settings row.
void TFrmCadContaCorrente::GravarDetalhes()
{
    // If the group was never entered during this edit, the stored settings are left untouched.
    if (!FBoletoPendente) return;
    // The save can start while focus is still inside the group, in which case
    // SairConfiguracaoBoleto has not posted yet.
    if (QryBoleto->isEditing()) QryBoleto->post();
    if (QryBoleto->isEmpty()) return;
    // The settings row is keyed by the account's code, the new account's included.
    const Value codigo = QryCadastro->value(QStringLiteral("CODIGO"));
    // Stops the save here, before a settings row could be written without a valid key.
    if (codigo.isNull() || codigo.toInt() <= 0)
        throw zorv::Exception(QStringLiteral("Código do cadastro principal não disponível."));
    QryBoleto->edit();
    QryBoleto->setValue(QStringLiteral("CODIGO"), codigo);
    // Only a missing company is filled in; a row that already has one keeps it.
    if (QryBoleto->value(QStringLiteral("EMPRESA")).isNull())
        QryBoleto->setValue(QStringLiteral("EMPRESA"), QryCadastro->value(QStringLiteral("EMPRESA")));
    const Value banco = QryBoleto->value(QStringLiteral("BANCO"));
    // The bank code may have been changed in the group since the name was filled, so the name is
    // read again. With a null code the name stays as it is.
    if (!banco.isNull())
        QryBoleto->setValue(QStringLiteral("BANCONOME"),
                            QryCadastro->connection()->scalar(QStringLiteral("SELECT NOME FROM CAD_BANCOS WHERE CODIGO = :C"),
                                                              {{QStringLiteral("C"), banco}}));
    QryBoleto->setValue(QStringLiteral("DATA_ATUALIZACAO"), QDateTime::currentDateTime());
    QryBoleto->post();
    // The row is posted first, so the record written holds the key, name and date set above.
    // FBoletoPendente stays set until the next CarregarBoleto.
    QryBoleto->writeCurrentTo(QStringLiteral("CONTA_CORRENTE_BOLETO"), {QStringLiteral("CODIGO")});
}

// Settings already posted in memory are not undone by cancelling the account alone. Reloading
// restores the stored ones and clears the pending flag, so a later save does not write the
// abandoned values.
void TFrmCadContaCorrente::DepoisCancelar()
{
    CarregarBoleto();
}
