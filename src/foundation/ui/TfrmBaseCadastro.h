#pragma once
// The register window every register of the system derives from: a search page with a grid
// over one table and a status filter, an edit page for one row, and the New / Edit / Delete /
// Save / Cancel cycle on one query, with permission-driven buttons, function keys,
// required-field validation and an operation log line for each save and delete.
//
// A register only says what it edits. Its constructor sets the query's SQL (holding the marker
// "/*where*/" where the status filter goes and a parameter :Procurar compared with LIKE, which
// the search compares without regard to case or accents, zorv::db::searchableComparisons), puts
// its edits in PainelCampos and binds them with dsCadastro->bind(edit, "COLUMN"), and fills
// defaults of a new row in QryCadastro->onNewRecord. ConfigurarCamposTabela names the table,
// the key, the description and the status columns. The form code of the permissions is the
// window's object name ("FrmCadGrupos"; the class name without T when none is set).
//
//   class TFrmCadGrupos : public TfrmBaseCadastro {
//   public:
//       explicit TFrmCadGrupos(QWidget* parent = nullptr) : TfrmBaseCadastro(parent) {
//           setWindowTitle("Cadastro de Grupos");
//           QryCadastro->setSql("SELECT * FROM CAD_GRUPO WHERE UPPER(DESCRICAO) LIKE UPPER(:Procurar) /*where*/");
//           dsCadastro->bind(campo("Descrição", new QLineEdit), "DESCRICAO");
//       }
//   protected:
//       void ConfigurarCamposTabela() override {
//           FTabelaPrincipal = "CAD_GRUPO"; FCampoCodigo = "CODIGO";
//           FCampoDescricao = "DESCRICAO"; FCampoStatus = "ATIVO";
//       }
//   };
//
// Keys while browsing: Esc closes, F2 new, F3 edit, Del delete, F4 print, F6 search box,
// F7 history, Enter in the grid edits. While editing: Esc and F4 cancel, F5 saves.
#include "TfrmUniversal.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DataBinding.h"
#include "platform/ui/DataGrid.h"

class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;

enum class TEstadoFormulario { efNavegacao, efInclusao, efEdicao };

class TfrmBaseCadastro : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TfrmBaseCadastro(QWidget* parent = nullptr);
    ~TfrmBaseCadastro() override;

    void ExecutarNovo();
    void ExecutarEditar();
    void ExecutarExcluir();
    void ExecutarSalvar();
    void ExecutarCancelar();
    // Runs the search again with the box's text and the status tab.
    void Localizar();

    TEstadoFormulario EstadoAtual() const { return FEstadoAtual; }
    int CodigoAtual() const { return FCodigoAtual; }
    const QString& SqlBase() const { return FSqlBase; }
    const QString& TabelaPrincipal() const { return FTabelaPrincipal; }

    // Adds an edit with its caption to the edit page and returns it.
    template <class W>
    W* campo(const QString& ARotulo, W* AEdit)
    {
        adicionarCampo(ARotulo, AEdit);
        return AEdit;
    }

    // The controls.
    QStackedWidget* PagePrincipal;
    QWidget* TabPesquisa;
    QWidget* TabCadastro;
    QGroupBox* gbLocalizar;
    QLineEdit* EditPesq;
    zorv::ui::DataGrid* JvDBGrid1;
    QTabBar* TabSet1;
    QPushButton* btnNovo;
    QPushButton* btnEditar;
    QPushButton* btnExcluir;
    QPushButton* btnImprimir;
    QPushButton* btnHistorico;
    QPushButton* btnSair;
    QScrollArea* ScrollBoxPrincipal;
    QWidget* PainelCampos; // the edits of the register go here
    QFormLayout* LayoutCampos;
    QPushButton* btnSalvar;
    QPushButton* btnCancelar;
    // The register's query on the shared connection, and the edits bound to it.
    zorv::db::Dataset* QryCadastro;
    zorv::ui::DataBinder* dsCadastro;

public Q_SLOTS:
    void btnNovoClick() { ExecutarNovo(); }
    void btnEditarClick() { ExecutarEditar(); }
    void btnExcluirClick() { ExecutarExcluir(); }
    void btnSalvarClick() { ExecutarSalvar(); }
    void btnCancelarClick() { ExecutarCancelar(); }
    void btnImprimirClick();
    void btnHistoricoClick();
    void btnSairClick() { FecharJanela(); }

protected:
    // Names FTabelaPrincipal, FCampoCodigo, FCampoDescricao and FCampoStatus.
    virtual void ConfigurarCamposTabela() = 0;
    // After validation, before the row is posted.
    virtual void AntesSalvar() {}
    // Writes the row being inserted or edited (the save's post) with the register's detail rows
    // (GravarDetalhes), in one transaction: when anything fails, both are rolled back and the
    // dataset is put back in insert or edit with what the user typed. A register that writes
    // rows of its own another way overrides this.
    virtual void GravarRegistro();
    // After the row is posted, in the same transaction: the register's detail rows.
    virtual void GravarDetalhes() {}
    // After a successful save and its message.
    virtual void DepoisSalvar() {}
    // After a confirmed cancel (or a close that gave the row up): the register drops what its
    // details hold since the last save.
    virtual void DepoisCancelar() {}
    // After the delete confirmation, before the row is deleted.
    virtual void AntesExcluir() {}
    // Deletes the current row. A register whose deletion the rules must check in the posting
    // that deletes overrides this.
    virtual void ExcluirRegistro();
    // After the delete and its log line.
    virtual void DepoisExcluir() {}
    // Every required field of the query holds a value; else the message names the first one
    // (in field order), its edit gets the focus, and the result is false.
    virtual bool ValidarCampos();

    void ConfigurarFormulario() override;
    void FormCreate() override;
    void FormShow() override;
    void AvisarSemAcesso() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    // A row being inserted or edited is only given up when the operator confirms.
    bool FormCloseQuery() override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

    void DefinirEstado(TEstadoFormulario AEstado);
    void VoltarNavegacao();
    void FocarEdicao();

    TEstadoFormulario FEstadoAtual = TEstadoFormulario::efNavegacao;
    int FCodigoAtual = 0;
    bool FPermissaoCarregada = false;
    QString FSqlBase;
    QString FTabelaPrincipal;
    QString FCampoCodigo;
    QString FCampoDescricao;
    QString FCampoStatus;
    // What a failed save's message starts with.
    QString FPrefixoErroSalvar = QStringLiteral("Erro ao salvar registro: ");

private:
    void MontarJanela();
    void adicionarCampo(const QString& rotulo, QWidget* edit);
    void ConfigurarBotoes();
    void AtualizarBotoes();
    void ExecutarLocalizar();
    bool TemRegistro() const;
    void ErroOperacao(const char* acao, const QString& prefixo, const std::exception& e);
};
