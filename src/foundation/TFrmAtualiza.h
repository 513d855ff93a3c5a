#pragma once
// The program's update check and the updater dialog.
//
// A newer version is announced by the update manifest, a text file published at a web address:
// line 1 the newest version (dotted numbers, blanks around ignored), line 2 the address of the
// update package, further lines ignored. The manifest is fetched into <root>/config_temp.dat.
// Installing is handed over to the external updater, the executable "Updater" beside the
// program, which receives the package address as its only argument after the program has
// asked to end.
//
// The main window's one-shot check after its first showing (TfrmPrincipal::VerificarAtualizacao)
// and the dialog TFrmAtualiza ("Atualizações") use these routines.
#include "TfrmUniversal.h"

class QLabel;
class QProgressBar;
class QPushButton;

// Fetches a web address into a file; true when the file then holds some text. A file of that
// name is deleted first (false when it cannot be); a failed fetch, an HTTP error status or a
// blank answer leaves no file.
bool BaixarArquivo(const QString& AURL, const QString& AArquivo);
// "major.minor.release" of a file's version; the running program's is compiled in, any other
// file has none and gives "5.0.0".
QString ObterVersaoArquivo(const QString& AArquivo);
// The running program's version: ObterVersaoArquivo of the executable, the full version
// (platform/core/Version.h) when that gives "5.0.0".
QString ObterVersaoSistema();
// True when AVersao is newer than AVersaoComparada, compared part by part at the dots. A part
// that is not a number counts as 0; a part AVersaoComparada lacks makes AVersao newer.
bool VersaoMaior(const QString& AVersao, const QString& AVersaoComparada);

namespace atualizacao {

// The manifest's address: the one set by DefinirEnderecoManifesto, else $ZORV_ATUALIZACAO_URL,
// else the program's published address.
QString EnderecoManifesto();
// Sets the address (tests, a shop's own mirror); an empty text goes back to the default.
void DefinirEnderecoManifesto(const QString& AEndereco);

// The folder of the program and of its updater (the executable's folder unless set).
QString PastaPrograma();
void DefinirPastaPrograma(const QString& APasta);

// The file the manifest is fetched into: <root>/config_temp.dat.
QString ArquivoManifesto();
// The updater's file name and its path beside the program.
QString NomeAtualizador();
QString CaminhoAtualizador();

struct TManifesto {
    int Linhas = 0;       // lines of the file
    QString Versao;       // line 1, trimmed
    QString URL;          // line 2, trimmed
    bool Valido() const;  // two lines or more, and line 1 a dotted version of numbers
};

// Reads a fetched manifest (byte-order mark honoured, else UTF-8, else Latin-1).
TManifesto LerManifesto(const QString& AArquivo);
// "6", "6.0.1", "6.0.0.2": numbers separated by single dots.
bool VersaoValida(const QString& AVersao);

// Starts the updater, detached, in the program's folder, with the package address as its only
// argument. Throws zorv::Exception when it could not be started.
void IniciarAtualizador(const QString& AURLPacote);
// Ends the program for the update: the main window's forced closing, or the end of the
// application's event loop when there is no main window.
void EncerrarParaAtualizacao();

} // namespace atualizacao

// The updater dialog: checks the manifest when shown; one button checks again or installs.
class TFrmAtualiza : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmAtualiza(QWidget* parent = nullptr);

    QLabel* imgLogo;
    QLabel* lbBaixando;
    QLabel* lbStatus;
    QProgressBar* pbDownload;
    QPushButton* btnAtualizacao;
    QPushButton* btnSair;

    bool TemAtualizacao() const { return FTemAtualizacao; }
    const QString& VersaoServidor() const { return FVersaoServidor; }
    const QString& URLDownload() const { return FURLDownload; }
    const QString& VersaoAtual() const { return FVersaoAtual; }
    const QString& ArquivoVersao() const { return FArquivoVersao; }
    // True while the check of the first showing is still to run.
    bool VerificacaoPendente() const { return FVerificacaoPendente; }

    void ConsultarAtualizacao();
    void ExibirSituacao();
    void InstalarAtualizacao();
    void btnAtualizacaoClick();
    void btnSairClick();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void ExcluirArquivoVersao();
    void Falhou(const QString& AStatus);

    QString FPastaApp;
    QString FArquivoVersao;
    bool FTemAtualizacao = false;
    bool FManifestoLido = false;
    bool FVerificacaoPendente = false;
    QString FVersaoServidor;
    QString FURLDownload;
    QString FVersaoAtual;
};
