#pragma once
// The label layout window ("Configurar Etiqueta"), shown modally by the label printing window's
// "Configurações". Two pages without visible tabs: "Lista", the layouts with "Alterar", "Novo"
// and "Sair"; "Configurações", one layout's size, columns, barcode bars and label printer with
// its fields (at most six), the preview of a row of sample labels, the test print, "Gravar" and
// "Cancelar", and the layout tools: the wizard, the ready templates, spreading the fields down
// the label, exporting and importing a layout file.
//
// A layout is edited in memory: nothing reaches the database before "Gravar", which stores the
// layout and its fields in one posting; the preview, the test print and the tools work on what
// is typed, and "Cancelar" forgets it. Rights of the form code FrmConfigEtiqueta: seeing the
// window, "Novo" (include), "Gravar" (change; include for a new layout), the test print (print).
#include "foundation/ui/TfrmUniversal.h"
#include "orders/TModeloEtiqueta.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class TFrmConfigEtiqueta : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmConfigEtiqueta(QWidget* parent = nullptr);
    ~TFrmConfigEtiqueta() override;

    QStackedWidget* PageControl;
    QWidget* TabLista;
    QWidget* TabConfiguracoes;
    QTableWidget* GridLista;
    QPushButton* btnAlterar;
    QPushButton* btnNovo;
    QPushButton* btnSairLista;

    QLineEdit* edtDescricao;
    QLineEdit* edtLargura;
    QLineEdit* edtAltura;
    QLineEdit* edtEsquerda;
    QLineEdit* edtTopo;
    QComboBox* cbColunas;
    QLineEdit* edtBarraAltura;
    QLineEdit* edtBarraLargura;
    QLineEdit* edtBarraFina;
    QComboBox* cbModelo;
    QComboBox* cbPorta;
    QComboBox* cbBackFeed;
    QComboBox* cbDPI;
    QComboBox* cbOrigem;
    QComboBox* cbPagCodigo;
    QComboBox* cbTipo;
    QTableWidget* GridCampos; // "Campo", "Coluna", "Linha", "T.Fonte", "Caracteres"
    QPushButton* btnIncluirCampo;
    QPushButton* btnExcluirCampo;
    QPushButton* btnVisualizar;
    QPushButton* btnImprimir;
    QPushButton* btnGravar;
    QPushButton* btnCancelar;
    QPushButton* btnAssistente;
    QPushButton* btnTemplate;
    QPushButton* btnAjustar;
    QPushButton* btnExportar;
    QPushButton* btnImportar;
    QLabel* lblPreview;

    // The layout on the "Configurações" page, as typed so far (throws zorv::ConvertError for a
    // number that is not one, naming the box).
    TModeloEtiqueta ModeloDaTela() const;
    const TModeloEtiqueta& Modelo() const { return FModelo; }

    // The public operations of the layout (also on the page's buttons).
    void ExecutarAssistente();
    void AjustarCamposAutomaticamente();
    void ExportarConfiguracaoEtiqueta();
    void ImportarConfiguracaoEtiqueta();
    void AplicarTemplate(const QString& Template);
    // The ports offered: the CUPS queues ("RAW:<queue>"), the USB printer devices, a network
    // printer and file examples.
    static QStringList PortasDisponiveis();

protected:
    void FormCreate() override;
    void AvisarSemAcesso() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;

private:
    void CarregarLista();
    void MostrarModelo();
    bool LerTela();
    void Editar(const TModeloEtiqueta& AModelo);
    void Mensagem(const QString& ATexto);
    bool Permitido(bool APode, const QString& AAcao);

    void btnAlterarClick();
    void btnNovoClick();
    void btnGravarClick();
    void btnCancelarClick();
    void btnVisualizarClick();
    void btnImprimirClick();
    void btnIncluirCampoClick();
    void btnExcluirCampoClick();
    void btnTemplateClick();

    TModeloEtiqueta FModelo;
};

extern TFrmConfigEtiqueta* FrmConfigEtiqueta;
