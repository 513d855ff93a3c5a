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
// Every release signs its manifest (README, "Publishing an update"): a detached Ed25519
// signature of the manifest's bytes, published at the manifest's address with ".sig" added.
// The signature is checked with the release key built into the program before the manifest is
// read; a manifest without it, or whose signature does not match, is reported and ignored, so
// nothing it names is ever downloaded or started.
//
// The main window's one-shot check after its first showing (TfrmPrincipal::VerificarAtualizacao)
// and the dialog TFrmAtualiza ("Atualizações") use these routines.
#include "TfrmUniversal.h"

#include <QByteArray>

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

// The public half of the release key (PEM): the key DefinirChavePublica set, else the one built
// into the program.
QByteArray ChavePublica();
// Tests sign their manifests with a key pair of their own and give its public half here; an empty
// text goes back to the built-in key. Only the program's own code can call it: no file and no
// variable of the environment changes the key the program trusts.
void DefinirChavePublica(const QByteArray& APem);
// Where the manifest's signature is published: the manifest's address with ".sig" added.
QString EnderecoAssinatura(const QString& AEnderecoManifesto);

struct TManifesto {
    int Linhas = 0; // lines of the file
    QString Versao; // line 1, trimmed
    QString URL; // line 2, trimmed
    bool Valido() const; // two lines or more, and line 1 a dotted version of numbers
};

// Reads a fetched manifest (byte-order mark honoured, else UTF-8, else Latin-1).
TManifesto LerManifesto(const QString& AArquivo);
// "6", "6.0.1", "6.0.0.2": numbers separated by single dots.
bool VersaoValida(const QString& AVersao);

// What a check of the manifest found.
enum class TSituacaoManifesto {
    Lido, // fetched, signed with the release key, and read (Manifesto)
    FalhaConexao, // the manifest or its signature could not be fetched
    SemAssinatura, // no signature published beside the manifest: ignored
    AssinaturaInvalida, // a signature that is not the release key's over these bytes: ignored
};

struct TConsultaManifesto {
    TSituacaoManifesto Situacao = TSituacaoManifesto::FalhaConexao;
    TManifesto Manifesto; // read only when Situacao is Lido
    // The text the operator is shown for Situacao (empty for Lido).
    QString Mensagem;
};

// Fetches the manifest at AEndereco into AArquivo and its signature, and checks the signature
// with ChavePublica() before the manifest is read. A manifest that is not read (any situation
// but Lido) leaves no file behind. Throws zorv::InOutError when a fetched file cannot be read.
TConsultaManifesto ConsultarManifesto(const QString& AEndereco, const QString& AArquivo);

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
