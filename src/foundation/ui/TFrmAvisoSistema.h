#pragma once
// The system's message dialog: borderless 500 x 300, coloured by the icon name, one or two
// buttons by the button set; Enter confirms, Esc cancels (or confirms when there is only OK).
// The caller sets the fields, runs it with zorv::ui::execModal and reads bRespostaMSG.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

class TFrmAvisoSistema : public QDialog {
    Q_OBJECT

public:
    explicit TFrmAvisoSistema(QWidget* AOwner = nullptr);

    // Set before showing.
    QString sTituloJanela; // title band (and window title)
    QString sTituloMensagem; // bold heading above the text
    QString sMSG; // the text
    QString sCaminhoIcone; // "ERRO", "CRÍTICO", "AVISO", "ATENÇÃO", "SUCESSO", "EXCLUIR", "PERGUNTA", "INFO"
    QString sTipo; // "OK", "PERGUNTA", "CONFIRMACAO" or anything else
    // True when confirmed.
    bool bRespostaMSG = false;

    enum class TSom { Erro, Exclamacao, Pergunta, Padrao, Asterisco };
    // The sound of the last showing.
    TSom SomTocado() const { return FSom; }
    // The mark drawn beside the text, by the kind of message: a cross for an error, "!" for a
    // warning, a tick for a success, "?" for a question, "i" for information.
    enum class TFigura { Erro, Aviso, Sucesso, Pergunta, Informacao };
    TFigura FiguraMostrada() const { return FFigura; }

    // Applied to every new dialog: the main window installs its hover colours for the buttons
    // while it exists (TfrmPrincipal::ConfigurarSpeedButtons). None before it, so the dialog
    // also works before the main window exists.
    static void DefinirConfiguradorBotoes(std::function<void(QWidget*)> AConfigurador);

    QWidget* pnl_Topo;
    QLabel* img_logo;
    QLabel* Label1;
    QWidget* pnl_LinhaTopo;
    QLabel* img_confirmacao;
    QLabel* lbl_Pergunta;
    QLabel* lbl_Texto;
    QWidget* pnl_botoes;
    QWidget* pnl_cancelar;
    QPushButton* btn_Cancela;
    QWidget* pnl_confirmar;
    QPushButton* btn_Confirma;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void FormCreate();
    void FormShow();
    void btn_ConfirmaClick();
    void btn_CancelaClick();
    void ConfigurarFormulario();
    void ConfigurarTextos();
    // The dialog at that size, its panels and buttons placed for it.
    void Redimensionar(int ALargura, int AAltura);
    void ConfigurarIcone();
    void ConfigurarBotoes();
    void ConfigurarCores();
    void TocarSom();
    bool SoOk() const;

    TSom FSom = TSom::Asterisco;
    TFigura FFigura = TFigura::Informacao;
};
