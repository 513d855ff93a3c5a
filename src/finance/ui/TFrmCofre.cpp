/*
 * Runs the safe of the chosen company: its movements and totals, opening and closing, transfers,
 * and the checking of closed registers. The form keeps no safe object; each action asks Cofre()
 * for a fresh TCofre bound to the current company, user and terminal, then reloads the screen
 * through VerificarCofreAberto and AtualizarCofre. Checking a register is a small state machine
 * around IDCaixaConferencia: above 0 while its lines are on screen, 0 otherwise. Opening goes
 * through the password dialog TFrmAbreCofre at the end.
 */
#include "TFrmCofre.h"

#include "TfrmMovimentacaoContas.h"

#include "GradeFinanceira.h"
#include "domain/TErrosDominio.h"
#include "domain/TFormatos.h"
#include "foundation/TConexaoPrograma.h"
#include "foundation/TSenhaUsuario.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zorv::Money;

namespace {

using programa::conexao;

// Makes a read-only cell, right-aligned when it holds a value. Clearing the edit flag matters in
// GridConferencia, where the grid itself allows editing and the cell flags decide which column
// accepts it.
QTableWidgetItem* celula(const QString& texto, bool valor = false)
{
    auto* i = new QTableWidgetItem(texto);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    if (valor) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// Swaps the argument order of pushButton; the button is created and added to the layout in one
// call, so it can be connected in the same statement.
QPushButton* botao(QWidget* parent, QBoxLayout* l, const QString& texto, const char* nome)
{
    return zorv::ui::pushButton(parent, nome, texto, l);
}

// An error of a posting: a refusal of the rules with its own title, anything else as an error.
void mostrarErro(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const TErroDominio*>(&e))
        TSistemaMensagens::Informar(d->message(), d->Titulo());
    else
        TSistemaMensagens::Erro(zorv::messageOf(e));
}

} // namespace

// Builds two levels of pages whose indexes are used as plain numbers elsewhere: Paginas has 0 for
// the values and 1 for the checking, and inside the latter PaginasConferencia has 0 for the closed
// registers and 1 for the lines of one register. Adding a page before another shifts these
// numbers.
TFrmCofre::TFrmCofre(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmCofre"));
    setWindowTitle(QStringLiteral("Cofre"));
    resize(1000, 620);
    auto* raiz = new QHBoxLayout(this);

    auto* esquerda = new QVBoxLayout();
    // Paginas is created further down; the lambda reads the member at the click, when it is
    // already set.
    connect(botao(this, esquerda, QStringLiteral("Consultar\rValores"), "btnValores"), &QPushButton::clicked, this, [this] {
        Paginas->setCurrentIndex(0);
        AtualizarCofre();
    });
    connect(botao(this, esquerda, QStringLiteral("Conferir\rValores Caixa"), "btnConferencia"), &QPushButton::clicked, this,
            [this] {
                Paginas->setCurrentIndex(1);
                AtualizarCofre();
            });
    esquerda->addStretch();
    connect(botao(this, esquerda, QStringLiteral("Sair | Esc."), "btnSair"), &QPushButton::clicked, this,
            [this] { FecharJanela(); });
    raiz->addLayout(esquerda);

    auto* direita = new QVBoxLayout();
    auto* topo = new QHBoxLayout();
    topo->addWidget(new QLabel(QStringLiteral("Empresa"), this));
    cbEmpresa = new QComboBox(this);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    zorv::ui::compactCombo(cbEmpresa); // a long name never widens the window past the screen
    topo->addWidget(cbEmpresa, 1);
    btnAbreCofre = botao(this, topo, QStringLiteral("Abre\r\nCofre"), "btnAbreCofre");
    btnFechaCofre = botao(this, topo, QStringLiteral("Fecha \r\nCofre"), "btnFechaCofre");
    connect(btnAbreCofre, &QPushButton::clicked, this, [this] { actAbrirCofre(); });
    connect(btnFechaCofre, &QPushButton::clicked, this, [this] { actFecharCofre(); });
    direita->addLayout(topo);

    Paginas = new QStackedWidget(this);
    auto* valores = new QWidget(Paginas);
    auto* vv = new QVBoxLayout(valores);
    GridValores = gradeFinanceira(valores, "GridValores",
                                  {QStringLiteral("Operação Nº"), QStringLiteral("Data"), QStringLiteral("Histórico"),
                                   QStringLiteral("Credito"), QStringLiteral("Debito")});
    vv->addWidget(GridValores, 1);
    auto* totais = new QHBoxLayout();
    // Makes the total fields on the values page; they all go into the same totais row, in the
    // order of the calls.
    const auto campo = [&](const char* rotulo, const char* nome) { return totalFinanceiro(valores, totais, rotulo, nome); };
    edtCredito = campo("Crédito", "edtCredito");
    edtDebito = campo("Débito", "edtDebito");
    edtSaldo = campo("Saldo", "edtSaldo");
    auto* transferencia = botao(valores, totais, QStringLiteral("Transferência de Valores"), "btnTransferencia");
    connect(transferencia, &QPushButton::clicked, this, [this] { actTransferencia(); });
    vv->addLayout(totais);
    Paginas->addWidget(valores);

    auto* conferencia = new QWidget(Paginas);
    auto* vc = new QVBoxLayout(conferencia);
    PaginasConferencia = new QStackedWidget(conferencia);
    auto* caixas = new QWidget(PaginasConferencia);
    auto* vcx = new QVBoxLayout(caixas);
    GridCaixas = gradeFinanceira(caixas, "GridCaixas",
                                 {QStringLiteral("Caixa"), QStringLiteral("Terminal"), QStringLiteral("Operador"),
                                  QStringLiteral("Abertura"), QStringLiteral("Fechamento"), QStringLiteral("Dinheiro")});
    vcx->addWidget(GridCaixas, 1);
    auto* bcx = new QHBoxLayout();
    connect(botao(caixas, bcx, QStringLiteral("Conferir Caixa"), "btnConferirCaixa"), &QPushButton::clicked, this,
            [this] { actConferirCaixa(); });
    bcx->addStretch();
    vcx->addLayout(bcx);
    PaginasConferencia->addWidget(caixas);
    auto* linhas = new QWidget(PaginasConferencia);
    auto* vl = new QVBoxLayout(linhas);
    GridConferencia = gradeFinanceira(linhas, "GridConferencia",
                                      {QStringLiteral("Caixa"), QStringLiteral("Operação Nº"), QStringLiteral("Data"),
                                       QStringLiteral("Histórico"), QStringLiteral("Tipo"), QStringLiteral("Valor Caixa"),
                                       QStringLiteral("Valor Conferido"), QStringLiteral("Diferença")});
    // Opens editing for the whole grid, yet only column 6, "Valor Conferido", can be edited, as
    // the other cells come from celula without the edit flag.
    GridConferencia->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // cellChanged also fires when the code fills the grid. FPreenchendo filters those out, so that
    // only a user's edit of column 6 is stored.
    connect(GridConferencia, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!FPreenchendo && c == 6) ValorConferidoEditado(r);
    });
    vl->addWidget(GridConferencia, 1);
    auto* bl = new QHBoxLayout();
    connect(botao(linhas, bl, QStringLiteral("Voltar"), "btnVoltar"), &QPushButton::clicked, this, [this] { actVoltar(); });
    bl->addStretch();
    connect(botao(linhas, bl, QStringLiteral("Confirmar"), "btnConfirmar"), &QPushButton::clicked, this,
            [this] { actConfirmar(); });
    vl->addLayout(bl);
    PaginasConferencia->addWidget(linhas);
    vc->addWidget(PaginasConferencia);
    Paginas->addWidget(conferencia);
    direita->addWidget(Paginas, 1);
    raiz->addLayout(direita, 1);
}

// Fills the company picker and selects the session's company. A failed read is logged and not
// shown, and leaves the picker with the companies added so far, possibly none.
void TFrmCofre::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName());
    if (!dmConexao) return;
    try {
        for (const auto& [id, dados] : TCofre::Empresas(conexao())) cbEmpresa->addItem(dados, id);
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_EMPRESAS_COFRE"), zorv::messageOf(e));
    }
    // Company 1 is the fallback without a session, the same as in EmpresaEscolhida.
    const int empresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
    const int i = cbEmpresa->findData(empresa);
    // findData gives -1 for a company that is not in the list; the first entry is taken then.
    cbEmpresa->setCurrentIndex(i >= 0 ? i : 0);
    // Connected only after the picker is filled and positioned, so that addItem and
    // setCurrentIndex above do not start a reload for each change.
    connect(cbEmpresa, &QComboBox::currentIndexChanged, this, [this] {
        // The register being checked belongs to the company just left. The id has to be cleared
        // before AtualizarCofre, because CarregarConferencia would otherwise load that register's
        // lines under the new company.
        IDCaixaConferencia = 0;
        PaginasConferencia->setCurrentIndex(0);
        VerificarCofreAberto();
        AtualizarCofre();
    });
}

// Each showing starts on the values page with fresh data; without a data module nothing is loaded.
void TFrmCofre::FormShow()
{
    if (!dmConexao) return;
    Paginas->setCurrentIndex(0);
    PaginasConferencia->setCurrentIndex(0);
    VerificarCofreAberto();
    AtualizarCofre();
}

// currentData is invalid when the picker is empty, and company 1 is used.
int TFrmCofre::EmpresaEscolhida() const
{
    const QVariant d = cbEmpresa->currentData();
    return d.isValid() ? d.toInt() : 1;
}

// Built anew on each call, so a change of company takes effect with the next action. Without a
// session the user is 0 with an empty name.
TCofre TFrmCofre::Cofre() const
{
    return TCofre(conexao(),
                  {EmpresaEscolhida(), SessaoUsuario ? SessaoUsuario->UsuarioID() : 0,
                   SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString(), dmConexao ? dmConexao->NomeTerminal : QString()});
}

// Shows exactly one of the two buttons, open or close. If the state can't be read, the error is
// shown and the safe counts as closed, which leaves "Abre Cofre" visible.
void TFrmCofre::VerificarCofreAberto()
{
    bool aberto = false;
    try {
        aberto = Cofre().CofreAberto().has_value();
    } catch (const std::exception& e) {
        mostrarErro(e);
    }
    btnFechaCofre->setVisible(aberto);
    btnAbreCofre->setVisible(!aberto);
}

// Reloads the movements, the totals, the closed registers and the lines being checked, in that
// order. The two loaders have no error handling of their own and rely on this try. A failure stops
// the chain there, so parts not yet reached keep their earlier content; if Valores fails, nothing
// on screen changes.
void TFrmCofre::AtualizarCofre()
{
    try {
        const TValoresCofre v = Cofre().Valores();
        // Sets the exact number of rows first: going from 10 movements to 3 drops the last 7, and
        // setItem replaces the cells of the rest.
        GridValores->setRowCount(int(v.Linhas.size()));
        for (int r = 0; r < v.Linhas.size(); ++r) {
            const auto& l = v.Linhas.at(r);
            GridValores->setItem(r, 0, celula(QString::number(l.Codigo)));
            GridValores->setItem(r, 1, celula(TFormatos::TextoData(l.Data)));
            GridValores->setItem(r, 2, celula(l.Historico));
            GridValores->setItem(r, 3, celula(l.Credito.format(2), true));
            GridValores->setItem(r, 4, celula(l.Debito.format(2), true));
        }
        edtCredito->setText(v.Credito.format(2));
        edtDebito->setText(v.Debito.format(2));
        edtSaldo->setText(v.Saldo().format(2));
        CarregarCaixas();
        CarregarConferencia();
    } catch (const std::exception& e) {
        mostrarErro(e);
    }
}

// Keeps FCaixas and the grid in step, row r being element r; actConferirCaixa uses the current row
// as an index into the list.
void TFrmCofre::CarregarCaixas()
{
    FCaixas = Cofre().CaixasFechados();
    GridCaixas->setRowCount(int(FCaixas.size()));
    for (int r = 0; r < FCaixas.size(); ++r) {
        const auto& c = FCaixas.at(r);
        GridCaixas->setItem(r, 0, celula(QString::number(c.ID)));
        GridCaixas->setItem(r, 1, celula(c.Terminal));
        GridCaixas->setItem(r, 2, celula(c.Operador));
        GridCaixas->setItem(r, 3, celula(TFormatos::TextoData(c.DataAbertura)));
        GridCaixas->setItem(r, 4, celula(TFormatos::TextoData(c.DataFechamento)));
        GridCaixas->setItem(r, 5, celula(c.Dinheiro.format(2), true));
    }
    // Selects the first register only when there is no current row, so a reload keeps the user's
    // choice of row and "Conferir Caixa" has a target from the start.
    if (!FCaixas.isEmpty() && GridCaixas->currentRow() < 0) GridCaixas->selectRow(0);
}

// Shows the lines of the register in IDCaixaConferencia, or empties the grid when that is 0. Row r
// is FConferencia's element r, which is how ValorConferidoEditado finds the line's Codigo.
void TFrmCofre::CarregarConferencia()
{
    FConferencia = IDCaixaConferencia > 0 ? Cofre().LinhasConferencia(IDCaixaConferencia) : QList<TLinhaConferencia>();
    // Set after the query, so an exception from it can't leave the flag on and have later edits
    // ignored.
    FPreenchendo = true;
    GridConferencia->setRowCount(int(FConferencia.size()));
    for (int r = 0; r < FConferencia.size(); ++r) {
        const auto& l = FConferencia.at(r);
        GridConferencia->setItem(r, 0, celula(QString::number(l.Caixa)));
        GridConferencia->setItem(r, 1, celula(QString::number(l.Codigo)));
        GridConferencia->setItem(r, 2, celula(TFormatos::TextoData(l.Data)));
        GridConferencia->setItem(r, 3, celula(l.Historico));
        GridConferencia->setItem(r, 4, celula(l.Especie));
        GridConferencia->setItem(r, 5, celula(l.ValorCaixa.format(2), true));
        // Not made with celula: this is the one cell that keeps its edit flag.
        auto* conferido = new QTableWidgetItem(l.ValorConferido.format(2));
        conferido->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        GridConferencia->setItem(r, 6, conferido);
        GridConferencia->setItem(r, 7, celula(l.Diferenca.format(2), true));
    }
    FPreenchendo = false;
}

// Stores the value typed in column 6 of a line. Whatever happens, permission denied, bad value,
// failure or success, the lines are loaded again, so the grid returns to the stored values and a
// refused text does not stay on screen. The reload also brings the new "Diferença", which is not
// calculated here.
void TFrmCofre::ValorConferidoEditado(int aLinha)
{
    // Protects the access to the row's item and to FConferencia below.
    if (aLinha < 0 || aLinha >= FConferencia.size()) return;
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("conferir caixas"))) {
        CarregarConferencia();
        return;
    }
    const auto valor = TMovimentacaoBancaria::LerValor(GridConferencia->item(aLinha, 6)->text());
    try {
        // Thrown inside the try so that an unreadable or negative value, such as -5, is reported
        // by the same handler as a refusal from InformarConferido. Zero is accepted.
        if (!valor || valor->isNegative()) throw TErroValorInvalido(QStringLiteral("Valor conferido inválido."));
        Cofre().InformarConferido(FConferencia.at(aLinha).Codigo, *valor);
    } catch (const std::exception& e) {
        mostrarErro(e);
    }
    CarregarConferencia();
}

// Moves values out of the open safe. The dialog needs the code of the open safe as its origin, so
// the state is read again here instead of relying on which button is visible.
void TFrmCofre::actTransferencia()
{
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("movimentar valores do cofre"))) return;
    std::optional<TCofreAberto> aberto;
    try {
        aberto = Cofre().CofreAberto();
    } catch (const std::exception& e) {
        // A failed read ends here; otherwise the empty aberto would be reported as a closed safe.
        mostrarErro(e);
        return;
    }
    if (!aberto) {
        TSistemaMensagens::Informar(QStringLiteral("Cofre está fechado: Abra o Cofre"), QStringLiteral("Status do Cofre"));
        return;
    }
    TfrmMovimentacaoContas d(this);
    // The origin and the company must be set before Executar; the screen is reloaded only if it
    // returns true.
    d.FTipoOrigem = TTipoOrigem::toCofre;
    d.FIdOrigem = aberto->Codigo;
    d.FIdEmpresa = EmpresaEscolhida();
    if (d.Executar()) AtualizarCofre();
}

void TFrmCofre::actAbrirCofre()
{
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("abrir o cofre"))) return;
    // A named variable is needed: the dialog takes a non-const reference, which can't bind to the
    // temporary returned by Cofre(). Declared before the dialog, it also outlives it.
    TCofre cofre = Cofre();
    TFrmAbreCofre d(cofre, SessaoUsuario ? SessaoUsuario->UsuarioID() : 0,
                    SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString(), this);
    zorv::ui::execModal(d);
    // The dialog's result is not looked at; the state is read again after a cancel as well.
    VerificarCofreAberto();
    AtualizarCofre();
}

// Asks for permission, then for confirmation, and only then closes. The buttons and values are
// refreshed after a failure too, since they are read back from the data.
void TFrmCofre::actFecharCofre()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("fechar o cofre"))) return;
    const QString nome = SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString();
    if (!TSistemaMensagens::Confirmar(QStringLiteral("ATENÇÂO: ") + nome
                                          + QStringLiteral("\rDeseja realmente encerra esse COFRE?\r"
                                                           "Caso tenha saldo, será aberto um novo COFRE "
                                                           "transportando\ro saldo anterior."),
                                      QStringLiteral("Confirmação")))
        return;
    try {
        const TFechamentoCofre f = Cofre().Fechar();
        // Novo above 0 means that the closing opened another safe to carry the balance; without
        // one, no message is shown.
        if (f.Novo > 0) TSistemaMensagens::Informar(QStringLiteral("COFRE foi aberto novamente com saldo anterior"));
    } catch (const std::exception& e) {
        mostrarErro(e);
    }
    VerificarCofreAberto();
    AtualizarCofre();
}

// Starts checking the register selected in the grid. Conferir has to succeed first; on an error
// the user stays on the list and IDCaixaConferencia is unchanged.
void TFrmCofre::actConferirCaixa()
{
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("conferir caixas"))) return;
    const int r = GridCaixas->currentRow();
    if (r < 0 || r >= FCaixas.size()) return;
    const int caixa = FCaixas.at(r).ID;
    try {
        Cofre().Conferir(caixa);
    } catch (const std::exception& e) {
        mostrarErro(e);
        return;
    }
    // Must be set before CarregarConferencia, which reads it to know which lines to load.
    IDCaixaConferencia = caixa;
    CarregarConferencia();
    PaginasConferencia->setCurrentIndex(1);
}

// Ends the check for good after a confirmation. On an error it returns early, so the register and
// its lines stay on screen and the user can try again.
void TFrmCofre::actConfirmar()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("confirmar conferências"))) return;
    if (IDCaixaConferencia <= 0) return;
    const QString nome = SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString();
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Atenção ") + nome
                                          + QStringLiteral("\rEstá correto os valores conferido?\r"
                                                           "Tem certeza que deseja confirmar essa operação?"),
                                      QStringLiteral("Confirmação")))
        return;
    try {
        Cofre().Confirmar(IDCaixaConferencia);
    } catch (const std::exception& e) {
        mostrarErro(e);
        return;
    }
    // Cleared before AtualizarCofre so that its last step empties the lines grid.
    IDCaixaConferencia = 0;
    PaginasConferencia->setCurrentIndex(0);
    AtualizarCofre();
}

// Leaves the check without confirming it. Unlike actConfirmar, it goes back to the list of
// registers even when Voltar fails, after showing the error.
void TFrmCofre::actVoltar()
{
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("conferir caixas"))) return;
    try {
        Cofre().Voltar(IDCaixaConferencia);
    } catch (const std::exception& e) {
        mostrarErro(e);
    }
    IDCaixaConferencia = 0;
    PaginasConferencia->setCurrentIndex(0);
    AtualizarCofre();
}

// ---------------------------------------------------------------------------------------------
// the opening dialog

TFrmAbreCofre::TFrmAbreCofre(TCofre& aCofre, int aOperador, const QString& aNome, QWidget* parent)
    : QDialog(parent), FCofreDados(aCofre)
{
    setObjectName(QStringLiteral("FrmAbreCofre"));
    setWindowTitle(QStringLiteral("Abertura do Cofre"));
    auto* f = new QFormLayout(this);
    edtOperador = new QLineEdit(QString::number(aOperador), this);
    edtOperador->setObjectName(QStringLiteral("edtOperador"));
    // The operator is the session's user and can't be changed here; Concluir still reads the
    // number from this field.
    edtOperador->setEnabled(false);
    edtNome = new QLineEdit(aNome, this);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtNome->setEnabled(false);
    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    // Puts what is typed in capitals, "a" becoming "A". setText does not emit textEdited, so the
    // handler does not call itself.
    connect(edtSenha, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) edtSenha->setText(t.toUpper());
    });
    edtValor = new QLineEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    // Limits the characters to digits and commas. An empty field passes as well, and Concluir
    // hands the text on as it is.
    edtValor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), edtValor));
    f->addRow(QStringLiteral("ID Operador(a)"), edtOperador);
    f->addRow(QStringLiteral("Nome"), edtNome);
    f->addRow(QStringLiteral("Senha"), edtSenha);
    f->addRow(QStringLiteral("Valor Abertura R$"), edtValor);
    auto* b = new QHBoxLayout();
    connect(botao(this, b, QStringLiteral("F2 (Comcluir)"), "btnConcluir"), &QPushButton::clicked, this, [this] {
        // The dialog closes only when Concluir succeeds; after a refusal it stays open with what
        // was typed.
        if (Concluir()) accept();
    });
    connect(botao(this, b, QStringLiteral("Esc (Sair)"), "btnSair"), &QPushButton::clicked, this, [this] { reject(); });
    f->addRow(b);
    // The stored name replaces the one passed in. If none is found, the message appears while the
    // dialog is still being built, and the passed name stays.
    const QString nome = FCofreDados.NomeUsuario(aOperador);
    if (nome.isEmpty())
        TSistemaMensagens::Informar(QStringLiteral("Usuário não encontrado."));
    else
        edtNome->setText(nome);
    edtSenha->setFocus();
}

// Checks the operator, then the password, and only then opens the safe, keeping the result in
// FCofre. Each refused field gets the focus back, and false keeps the dialog open.
bool TFrmAbreCofre::Concluir()
{
    bool ok = false;
    const int operador = edtOperador->text().toInt(&ok);
    // Without a session actAbrirCofre passes 0, which is refused here.
    if (!ok || operador <= 0) {
        TSistemaMensagens::Informar(QStringLiteral("Informe o campo ID Operador(a)"));
        edtOperador->setFocus();
        return false;
    }
    if (edtSenha->text().trimmed().isEmpty()) {
        TSistemaMensagens::Informar(QStringLiteral("Informe o campo Senha"));
        edtSenha->setFocus();
        return false;
    }
    const auto senha = FCofreDados.SenhaArmazenada(operador);
    // An operator with no stored password gets the same answer as a wrong one. The typed text is
    // trimmed and put in capitals before it is compared, so " abc " is checked as "ABC".
    if (!senha || !TSenhaUsuario::Confere(edtSenha->text().trimmed().toUpper(), *senha)) {
        TSistemaMensagens::Informar(QStringLiteral("Senha incorreta."));
        edtSenha->setFocus();
        return false;
    }
    try {
        // The amount goes over as text; whatever Abrir throws is shown and the dialog remains
        // open.
        FCofre = FCofreDados.Abrir(operador, edtValor->text());
    } catch (const std::exception& e) {
        mostrarErro(e);
        return false;
    }
    return true;
}

void TFrmAbreCofre::keyPressEvent(QKeyEvent* e)
{
    // F2 does the same as the conclude button, with the same condition for closing.
    if (e->key() == Qt::Key_F2) {
        if (Concluir()) accept();
        return;
    }
    if (e->key() == Qt::Key_Delete && edtValor->hasFocus()) {
        edtValor->clear();
        return;
    }
    // The remaining keys go to QDialog, which rejects the dialog on Esc just as the exit button
    // does.
    QDialog::keyPressEvent(e);
}
