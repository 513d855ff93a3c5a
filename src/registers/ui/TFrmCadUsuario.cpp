/*
 * Edits the users in CAD_USUARIO together with their rights on each window. The user row follows
 * the base register's steps; the overrides here check it, turn the typed password into its stored
 * form, and post or delete through TPermissoesUsuario, whose rules may refuse. The rights tree
 * takes another path: a click writes its change at once, without waiting for the row to be saved,
 * and AtualizarArvore then reads the rights back and redraws the ticks. The tree acts only on a
 * user in edit state, since UsuarioAtual gives 0 in other states.
 */
#include "TFrmCadUsuario.h"

#include "CamposCadastro.h"
#include "platform/ui/Widgets.h"

#include "foundation/TSenhaUsuario.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TTratamentoErros.h"

#include "platform/core/Exceptions.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Data kept in column 0 of the tree nodes. rNumero is the window's id on a window node and the
// right's number, 1 to 4, on a right node; category nodes have none and are known by name.
enum Papel { rNumero = Qt::UserRole, rNivel = Qt::UserRole + 1, rMarcado = Qt::UserRole + 2 };
// Level of a node, stored under rNivel. tvPermissoesClick picks the action by it, and AcaoDireito
// relies on a right's parent being a window node.
enum Nivel { nCategoria = 0, nFormulario = 1, nDireito = 2 };

// AcaoCategoria strips this prefix to get the category's name back and AtualizarArvore compares
// with it, so all of them must use this constant.
const QString kPrefixoCategoria = QStringLiteral("📁 ");

// The prefix has a fixed length that AcaoFormulario counts on when it cuts the title out again;
// change both together.
QString TextoFormulario(const TPermissoesUsuario::TFormulario& f)
{
    return QStringLiteral("📋 ") + f.TITULO_FORMULARIO;
}

QString TextoDireito(const TPermissoesUsuario::TFormulario& f, int d)
{
    // Rights count from 1 and the array from 0: right 1 is Direitos[0] and right 4 is Direitos[3].
    return (f.Direitos[size_t(d - 1)] ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) + TPermissoesUsuario::NomeDireito(d);
}

// A right's node: its tick, and whether it is ticked (what a click on it undoes).
void MarcarDireito(QTreeWidgetItem* item, const TPermissoesUsuario::TFormulario& f, int d)
{
    const QString texto = TextoDireito(f, d);
    // The text is written only when it differs, so a refresh does not disturb nodes whose tick
    // stayed the same.
    if (item->text(0) != texto) item->setText(0, texto);
    item->setData(0, rMarcado, f.Direitos[size_t(d - 1)]);
}

// Both password boxes are built here and get the same upper-casing, so a difference in letter case
// alone cannot make the password and its confirmation differ.
QLineEdit* CaixaSenha(const char* nome)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(nome));
    e->setEchoMode(QLineEdit::Password);
    zorv::ui::upperCase(e);
    return e;
}

} // namespace

TFrmCadUsuario::TFrmCadUsuario(QWidget* parent) : TfrmBaseCadastro(parent)
{
    setObjectName(QStringLiteral("FrmCadUsuario"));
    setWindowTitle(QStringLiteral("Cadastro de Usuário"));
    QryCadastro->setSql(QStringLiteral("SELECT * FROM CAD_USUARIO WHERE UPPER(NOME) LIKE UPPER(:Procurar) /*where*/"));
    // The list shows who the users are, never what their passwords are stored as.
    JvDBGrid1->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código"), -1, Qt::AlignCenter},
                           {QStringLiteral("NOME"), QStringLiteral("Nome")}});

    edtNome = campo(QStringLiteral("Nome do Usuário"), new QLineEdit);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    zorv::ui::upperCase(edtNome);
    edtUsuario = campo(QStringLiteral("Usuário"), new QLineEdit);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    zorv::ui::upperCase(edtUsuario);
    edtSenha = campo(QStringLiteral("Senha"), CaixaSenha("edtSenha"));
    auto* linhaConfirma = new QWidget;
    auto* lc = new QHBoxLayout(linhaConfirma);
    lc->setContentsMargins(0, 0, 0, 0);
    edtConfirmaSenha = CaixaSenha("edtConfirmaSenha");
    btnExibir = new QPushButton(QStringLiteral("Exibir"), linhaConfirma);
    btnExibir->setObjectName(QStringLiteral("btnExibir"));
    // In a dialog an auto-default button is pressed by Enter; without this, Enter in a password
    // box could reveal the password.
    btnExibir->setAutoDefault(false);
    lc->addWidget(edtConfirmaSenha);
    lc->addWidget(btnExibir);
    campo(QStringLiteral("Confirma Senha"), linhaConfirma);
    // The radio groups get the dataset and column directly, so they do not appear among the
    // dsCadastro bindings below.
    rgAtivo = campo(QString(), new registros::GrupoRadio(QStringLiteral("Usuário Ativo"), {{"Sim", "SIM"}, {"Não", "NAO"}},
                                                         QryCadastro, QStringLiteral("ATIVO")));
    rgAtivo->setObjectName(QStringLiteral("rgAtivo"));
    rgNivel =
        campo(QString(), new registros::GrupoRadio(QStringLiteral("Nível"), {{"Usuário", "USUARIO"}, {"Administrador", "ADMIN"}},
                                                   QryCadastro, QStringLiteral("NIVEL")));
    rgNivel->setObjectName(QStringLiteral("rgNivel"));

    auto* painelPermissoes = new QWidget;
    auto* lp = new QHBoxLayout(painelPermissoes);
    lp->setContentsMargins(0, 0, 0, 0);
    auto* botoes = new QVBoxLayout;
    // Passing the layout adds each button as it is created, so the order of the calls is the order
    // on screen; the stretch after them pushes them to the top.
    auto botao = [&](const QString& texto, const char* nome) {
        return zorv::ui::pushButton(painelPermissoes, nome, texto, botoes, true);
    };
    btnBloquearTudo = botao(QStringLiteral("Bloquear Tudo"), "btnBloquearTudo");
    btnCadastrarPermissoes = botao(QStringLiteral("Cadastrar Permissões"), "btnCadastrarPermissoes");
    btnLiberarTudo = botao(QStringLiteral("Liberar Tudo"), "btnLiberarTudo");
    botoes->addStretch();
    lp->addLayout(botoes);
    gbPermissoes = new QGroupBox(QStringLiteral("Controle de Permissões"), painelPermissoes);
    auto* lg = new QVBoxLayout(gbPermissoes);
    tvPermissoes = new QTreeWidget(gbPermissoes);
    tvPermissoes->setObjectName(QStringLiteral("tvPermissoes"));
    tvPermissoes->setHeaderHidden(true);
    // The ticks are characters in the node's text, not check boxes. Editing is off, and changes
    // come only through itemClicked.
    tvPermissoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPermissoes->setRootIsDecorated(true);
    tvPermissoes->setMouseTracking(true);
    tvPermissoes->setMinimumHeight(260);
    lg->addWidget(tvPermissoes);
    lp->addWidget(gbPermissoes, 1);
    campo(QString(), painelPermissoes);

    // The password boxes are left unbound on purpose of the flow: AntesSalvar fills SENHA from
    // them, and the stored value is not brought back to the screen.
    dsCadastro->bind(edtNome, QStringLiteral("NOME"));
    dsCadastro->bind(edtUsuario, QStringLiteral("USERNAME"));

    connect(btnExibir, &QPushButton::clicked, this, &TFrmCadUsuario::btnExibirClick);
    connect(btnBloquearTudo, &QPushButton::clicked, this, &TFrmCadUsuario::btnBloquearTudoClick);
    connect(btnLiberarTudo, &QPushButton::clicked, this, &TFrmCadUsuario::btnLiberarTudoClick);
    connect(btnCadastrarPermissoes, &QPushButton::clicked, this, &TFrmCadUsuario::btnCadastrarPermissoesClick);
    connect(tvPermissoes, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { tvPermissoesClick(item); });
    // Entering insert or edit is what empties the password boxes and loads the tree.
    connect(QryCadastro, &zorv::db::Dataset::stateChanged, this, &TFrmCadUsuario::EstadoMudou);

    // A new user starts active, at the ordinary level, not blocked and with no failed logins
    // counted.
    QryCadastro->onNewRecord = [](zorv::db::Dataset& q) {
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
        q.setValue(QStringLiteral("NIVEL"), QStringLiteral("USUARIO"));
        q.setValue(QStringLiteral("BLOQUEADO"), QStringLiteral("NAO"));
        q.setValue(QStringLiteral("TENTATIVAS_LOGIN"), 0);
        // The user's own company: the one the register works in.
        if (SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada())
            q.setValue(QStringLiteral("FK_EMPRESA"), SessaoEmpresa->DadosEmpresa().EMPRESA);
    };
}

TFrmCadUsuario::~TFrmCadUsuario() = default;

void TFrmCadUsuario::ConfigurarCamposTabela()
{
    FTabelaPrincipal = QStringLiteral("CAD_USUARIO");
    FCampoCodigo = QStringLiteral("CODIGO");
    FCampoDescricao = QStringLiteral("NOME");
    FCampoStatus = QStringLiteral("ATIVO");
}

int TFrmCadUsuario::UsuarioAtual() const
{
    // Only a stored user in edit has a code to hang rights on. Browsing and inserting both give 0,
    // which makes ExigirUsuario turn the action down.
    if (QryCadastro->state() != zorv::db::Dataset::State::Edit) return 0;
    return QryCadastro->value(QStringLiteral("CODIGO")).toInt();
}

int TFrmCadUsuario::EmpresaAtual() const
{
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().EMPRESA : 0;
}

int TFrmCadUsuario::Operador() const
{
    // The logged-in user who makes the change, as opposed to UsuarioAtual, the one being edited.
    // It is 0 without a session.
    return SessaoUsuario ? SessaoUsuario->UsuarioID() : 0;
}

TPermissoesUsuario TFrmCadUsuario::Permissoes() const
{
    // Built anew on each call, so user, company and operator are those of the moment. The dataset
    // must have a connection, as the pointer is dereferenced.
    return TPermissoesUsuario(*QryCadastro->connection(), UsuarioAtual(), EmpresaAtual(), Operador());
}

// Entering insert or edit: empty password boxes (a stored password is a hash, and a new user
// never starts with the password of the user edited before), the tree of that user, and the
// level open to administrators only.
void TFrmCadUsuario::EstadoMudou()
{
    // The signal also comes when editing ends, and then there is nothing to prepare.
    if (!QryCadastro->isEditing()) return;
    edtSenha->clear();
    edtConfirmaSenha->clear();
    const bool novo = QryCadastro->state() == zorv::db::Dataset::State::Insert;
    const QString dica = novo ? QString() : QStringLiteral("(em branco: mantém a senha atual)");
    edtSenha->setPlaceholderText(dica);
    edtConfirmaSenha->setPlaceholderText(dica);
    // This only governs the screen. GravarRegistro hands the level to GravarUsuario together with
    // the operator, and a refusal can still come from there.
    rgNivel->setEnabled(SessaoUsuario && SessaoUsuario->EhAdministrador());
    // Caught here because this runs as a slot, and exceptions must not travel through Qt's signal
    // delivery.
    try {
        MontarArvore();
    } catch (const std::exception& e) {
        TTratamentoErros::TratarErro(e, QStringLiteral("Erro ao carregar permissões"));
    }
}

void TFrmCadUsuario::btnExibirClick()
{
    // Both boxes switch together. The choice outlives the user being edited: EstadoMudou empties
    // the boxes but leaves their mode alone.
    FSenhaVisivel = !FSenhaVisivel;
    const QLineEdit::EchoMode modo = FSenhaVisivel ? QLineEdit::Normal : QLineEdit::Password;
    edtSenha->setEchoMode(modo);
    edtConfirmaSenha->setEchoMode(modo);
    btnExibir->setText(FSenhaVisivel ? QStringLiteral("Ocultar") : QStringLiteral("Exibir"));
}

bool TFrmCadUsuario::ValidarCampos()
{
    // Shows the reason, moves the focus and returns false, so that each check can refuse and leave
    // in one statement.
    auto recusar = [](QWidget* foco, const QString& texto) {
        TSistemaMensagens::Informar(texto);
        if (foco && foco->isEnabled()) foco->setFocus();
        return false;
    };
    const QString usuario = registros::TextoCampo(*QryCadastro, QStringLiteral("USERNAME"));
    if (usuario.isEmpty()) return recusar(edtUsuario, QStringLiteral("Digite o usuário!"));
    const bool novo = QryCadastro->state() == zorv::db::Dataset::State::Insert;
    // An existing user keeps the password when both boxes are left empty.
    if (novo || !edtSenha->text().trimmed().isEmpty() || !edtConfirmaSenha->text().trimmed().isEmpty()) {
        // For an existing user, filling only one box brings the checks into force: with just the
        // confirmation typed, the user is sent back to the first box. The comparison uses the text
        // exactly as it stands, blanks included.
        if (edtSenha->text().trimmed().isEmpty()) return recusar(edtSenha, QStringLiteral("Digite a senha!"));
        if (edtConfirmaSenha->text().trimmed().isEmpty()) return recusar(edtConfirmaSenha, QStringLiteral("confirme a senha!"));
        if (edtSenha->text() != edtConfirmaSenha->text())
            return recusar(edtSenha, QStringLiteral("Senhas são diferentes!\r\nSenhas devem ser iguais!"));
    }
    // The login finds a user by the name without regard to case: one user per name.
    const int outros = QryCadastro->connection()
                           ->scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_USUARIO WHERE UPPER(TRIM(USERNAME)) = UPPER(:U) "
                                                   "AND CODIGO <> :C"),
                                    {{QStringLiteral("U"), usuario}, {QStringLiteral("C"), novo ? -1 : CodigoAtual()}})
                           .toInt();
    // A user being edited is left out of the count by code, so keeping one's own name is no clash;
    // a new user has no code yet and passes -1. A stored " Ana " and a typed "ANA" count as the
    // same name.
    if (outros > 0) return recusar(edtUsuario, QStringLiteral("Já existe um usuário com o nome \"%1\"!").arg(usuario));
    return TfrmBaseCadastro::ValidarCampos();
}

// Who may delete this user the rules say, in the posting that deletes him (both users' rows
// locked from the check to the commit); on a refusal or a failure the row stays in the list.
void TFrmCadUsuario::ExcluirRegistro()
{
    // Taken before the removal because remove() runs inside the rules' call; if that call fails
    // after it, the snapshot is what brings the row back.
    const zorv::db::Dataset::Snapshot antes = QryCadastro->snapshot();
    try {
        TPermissoesUsuario::ExcluirUsuario(*QryCadastro->connection(), Operador(),
                                           QryCadastro->value(QStringLiteral("CODIGO")).toInt(),
                                           [this] { QryCadastro->remove(); });
    } catch (const EUsuarioRecusado& e) {
        QryCadastro->restore(antes);
        TSistemaMensagens::Avisar(e.message());
        // Ends the action after the message, so that the caller does not carry on as if the user
        // had been deleted.
        zorv::abortAction();
    } catch (...) {
        // Any other failure puts the row back as well, but goes on to the caller, which has to
        // report it.
        QryCadastro->restore(antes);
        throw;
    }
}

void TFrmCadUsuario::AntesSalvar()
{
    // An empty box leaves SENHA as it is, which is how an existing user keeps the password.
    // Otherwise the column gets what TSenhaUsuario generates, not the typed text.
    if (!edtSenha->text().isEmpty()) QryCadastro->setValue(QStringLiteral("SENHA"), TSenhaUsuario::Gerar(edtSenha->text()));
}

// Who may write this row the rules say, in the posting that writes it (the user's row locked
// from the check to the commit); the window shows their refusal and stays in editing.
void TFrmCadUsuario::GravarRegistro()
{
    // Keeps the typed values and the editing state, both needed if the posting is undone.
    const zorv::db::Dataset::Snapshot antes = QryCadastro->snapshot();
    const bool novo = QryCadastro->state() == zorv::db::Dataset::State::Insert;
    try {
        // A new user is passed as code 0. The post is handed over as a function so that the check
        // and the write happen within the same call.
        TPermissoesUsuario::GravarUsuario(*QryCadastro->connection(), Operador(), novo ? 0 : CodigoAtual(),
                                          QryCadastro->value(QStringLiteral("NIVEL")).toString(),
                                          [this] { QryCadastro->post(); });
    } catch (const EUsuarioRecusado& e) {
        // A changed state means post() had already gone through when the failure came, so the row
        // is put back into editing. With the state unchanged the typed values are still there, and
        // nothing needs restoring.
        if (QryCadastro->state() != antes.state) QryCadastro->restore(antes);
        TSistemaMensagens::Avisar(e.message());
        zorv::abortAction();
    } catch (...) {
        if (QryCadastro->state() != antes.state) QryCadastro->restore(antes);
        throw;
    }
}

void TFrmCadUsuario::MontarArvore()
{
    tvPermissoes->clear();
    for (const TPermissoesUsuario::TCategoria& c : Permissoes().Arvore()) {
        auto* categoria = new QTreeWidgetItem(tvPermissoes, {kPrefixoCategoria + c.CATEGORIA});
        categoria->setData(0, rNivel, nCategoria);
        for (const TPermissoesUsuario::TFormulario& f : c.Formularios) {
            auto* form = new QTreeWidgetItem(categoria, {TextoFormulario(f)});
            form->setData(0, rNumero, f.IDFORMULARIO);
            form->setData(0, rNivel, nFormulario);
            // The rights are added in order, so child d - 1 is right d; AtualizarArvore finds them
            // by that position.
            for (int d = 1; d <= 4; ++d) {
                auto* direito = new QTreeWidgetItem(form);
                MarcarDireito(direito, f, d);
                direito->setData(0, rNumero, d);
                direito->setData(0, rNivel, nDireito);
            }
        }
    }
    // Leaves the categories open and the windows closed: the user sees the list of windows and
    // opens one to reach its four rights.
    tvPermissoes->collapseAll();
    for (int i = 0; i < tvPermissoes->topLevelItemCount(); ++i) tvPermissoes->topLevelItem(i)->setExpanded(true);
}

// The tree is the user's rights as the database holds them. After a change the nodes stay
// where they are (a click that moved them would make the next click land on another row and
// grant what nobody chose): each right's tick is written in place. Only when the windows
// themselves differ (FORMULARIO changed meanwhile) is the tree built again.
void TFrmCadUsuario::AtualizarArvore()
{
    // Read once, so that the comparison and the redrawing work on the same state of the database.
    const std::vector<TPermissoesUsuario::TCategoria> arvore = Permissoes().Arvore();
    // Compares categories by name and windows by id, position by position. Three categories on
    // screen against four in the database, or two windows swapped, count as different. A changed
    // window title does not, as the loop below rewrites it in place.
    const auto mesmosNos = [&] {
        if (tvPermissoes->topLevelItemCount() != int(arvore.size())) return false;
        for (int i = 0; i < int(arvore.size()); ++i) {
            QTreeWidgetItem* c = tvPermissoes->topLevelItem(i);
            const auto& formularios = arvore[size_t(i)].Formularios;
            if (c->text(0) != kPrefixoCategoria + arvore[size_t(i)].CATEGORIA || c->childCount() != int(formularios.size()))
                return false;
            for (int j = 0; j < int(formularios.size()); ++j)
                if (c->child(j)->data(0, rNumero).toInt() != formularios[size_t(j)].IDFORMULARIO) return false;
        }
        return true;
    };
    if (!mesmosNos()) {
        MontarArvore();
        return;
    }
    for (int i = 0; i < int(arvore.size()); ++i) {
        QTreeWidgetItem* c = tvPermissoes->topLevelItem(i);
        const auto& formularios = arvore[size_t(i)].Formularios;
        for (int j = 0; j < int(formularios.size()); ++j) {
            QTreeWidgetItem* f = c->child(j);
            if (f->text(0) != TextoFormulario(formularios[size_t(j)])) f->setText(0, TextoFormulario(formularios[size_t(j)]));
            // The second bound keeps child() within the nodes that exist.
            for (int d = 1; d <= 4 && d <= f->childCount(); ++d) MarcarDireito(f->child(d - 1), formularios[size_t(j)], d);
        }
    }
}

bool TFrmCadUsuario::ExigirUsuario()
{
    // The tree and the rights buttons share this guard, which tells the user why nothing happens.
    if (UsuarioAtual() > 0) return true;
    TSistemaMensagens::Informar(QStringLiteral("Selecione um usuário primeiro!"));
    return false;
}

void TFrmCadUsuario::tvPermissoesClick(QTreeWidgetItem* AItem)
{
    // Checked before the level is looked at, so a click while browsing or inserting changes
    // nothing.
    if (!AItem || !ExigirUsuario()) return;
    try {
        switch (AItem->data(0, rNivel).toInt()) {
        case nCategoria: AcaoCategoria(AItem); break;
        case nFormulario: AcaoFormulario(AItem); break;
        // Takes every other level; AcaoDireito checks the number and the parent itself before
        // acting.
        default: AcaoDireito(AItem); break;
        }
    } catch (const EUsuarioRecusado& e) {
        TSistemaMensagens::Avisar(e.message());
        MostrarBanco();
    } catch (const std::exception& e) {
        TTratamentoErros::TratarErro(e);
        MostrarBanco();
    }
}

// After a refused or failed change: the ticks as the database holds them (another terminal may
// have changed them since the tree was built).
void TFrmCadUsuario::MostrarBanco()
{
    try {
        AtualizarArvore();
    } catch (const std::exception& e) {
        TTratamentoErros::TratarErro(e, QStringLiteral("Erro ao carregar permissões"));
    }
}

void TFrmCadUsuario::AcaoDireito(QTreeWidgetItem* AItem)
{
    const int direito = AItem->data(0, rNumero).toInt();
    // Without a parent there is no window to which the right could apply.
    if (direito < 1 || direito > 4 || !AItem->parent()) return;
    const int formulario = AItem->parent()->data(0, rNumero).toInt();
    // The click does what the tick shows: a ticked right is removed, an unticked one granted.
    const bool concedida = Permissoes().DefinirDireito(formulario, direito, !AItem->data(0, rMarcado).toBool());
    // The tick changes with the click itself; the message only confirms it.
    AtualizarArvore();
    // The wording follows the state DefinirDireito returned, not the tick that was on screen
    // before the click.
    TSistemaMensagens::Informar(
        QStringLiteral("Permissão \"%1\" %2 com sucesso!")
            .arg(TPermissoesUsuario::NomeDireito(direito), concedida ? QStringLiteral("CONCEDIDA") : QStringLiteral("REMOVIDA")));
}

void TFrmCadUsuario::AcaoFormulario(QTreeWidgetItem* AItem)
{
    const int formulario = AItem->data(0, rNumero).toInt();
    // Cuts the icon and the blank: the icon lies outside the 16-bit range and takes two QChar
    // units, so the title starts at index 3.
    const QString titulo = AItem->text(0).mid(3);
    TPermissoesUsuario p = Permissoes();
    // The database decides the direction, not the ticks: a window that already has a row for this
    // user is offered for removal, another one for granting. Answering no leaves everything as it
    // was.
    if (p.TemLinha(formulario)) {
        if (!TSistemaMensagens::Confirmar(QStringLiteral("Deseja REMOVER todas as permissões do formulário \"%1\"?").arg(titulo),
                                          QStringLiteral("Confirmar Remoção")))
            return;
        p.RemoverFormulario(formulario);
    } else {
        if (!TSistemaMensagens::Confirmar(QStringLiteral("Deseja CONCEDER todas as permissões do formulário \"%1\"?").arg(titulo),
                                          QStringLiteral("Confirmar Concessão")))
            return;
        p.ConcederFormulario(formulario);
    }
    AtualizarArvore();
}

void TFrmCadUsuario::AcaoCategoria(QTreeWidgetItem* AItem)
{
    QString categoria = AItem->text(0);
    // A category has no id, so its bare name is the key for the calls below; the prefix has to
    // come off first.
    if (categoria.startsWith(kPrefixoCategoria)) categoria = categoria.mid(kPrefixoCategoria.size());
    // One object serves the test and the change, so both concern the same user and company.
    TPermissoesUsuario p = Permissoes();
    if (p.TemPermissoesCategoria(categoria)) {
        if (!TSistemaMensagens::Confirmar(
                QStringLiteral("Deseja REMOVER todas as permissões da categoria \"%1\"?").arg(categoria),
                QStringLiteral("Confirmar Remoção em Massa")))
            return;
        p.RemoverCategoria(categoria);
    } else {
        if (!TSistemaMensagens::Confirmar(
                QStringLiteral("Deseja CONCEDER todas as permissões da categoria \"%1\"?").arg(categoria),
                QStringLiteral("Confirmar Concessão em Massa")))
            return;
        p.ConcederCategoria(categoria);
    }
    AtualizarArvore();
}

void TFrmCadUsuario::btnCadastrarPermissoesClick()
{
    if (!ExigirUsuario()) return;
    try {
        Permissoes().CadastrarPermissoes();
        // The registration may have changed what the tree has to show, so it is compared with the
        // database again.
        AtualizarArvore();
    } catch (const EUsuarioRecusado& e) {
        TSistemaMensagens::Avisar(e.message());
    } catch (const std::exception& e) {
        TTratamentoErros::TratarErro(e);
    }
}

// Applies one value to all the rights in a single call. It asks no question itself, so a caller
// that wants a confirmation must get it first.
void TFrmCadUsuario::DefinirTodas(bool AConceder)
{
    if (!ExigirUsuario()) return;
    try {
        Permissoes().DefinirTodas(AConceder);
        AtualizarArvore();
    } catch (const EUsuarioRecusado& e) {
        TSistemaMensagens::Avisar(e.message());
    } catch (const std::exception& e) {
        TTratamentoErros::TratarErro(e);
    }
}
