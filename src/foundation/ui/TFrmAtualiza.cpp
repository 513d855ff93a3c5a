/*
 * Fetches a version manifest, compares its version with the running program's and, on the user's
 * yes, starts a separate updater and closes the program. In the dialog, FormShow leads to
 * ConsultarAtualizacao and from there to ConsultarManifesto, which downloads the manifest and its
 * signature and parses only after the signature verifies. The outcome lands in FTemAtualizacao,
 * which decides whether the main button installs or checks again. Address, public key and program
 * folder can be overridden through setters; an empty override means the default.
 */
#include "TFrmAtualiza.h"

#include "TfrmPrincipal.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Ed25519.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Version.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Where the program publishes its update manifest.
const char* const kEnderecoManifestoPadrao = "https://raw.githubusercontent.com/vureruze/zorv-atualizacoes/main/versao.txt";

// The public half of the key every release's manifest is signed with. Its private half is kept
// by whoever publishes releases, never in the source tree; scripts/sign-update.sh signs with it.
const char* const kChavePublicaAtualizacao = R"(-----BEGIN PUBLIC KEY-----
MCowBQYDK2VwAyEAqulQDM7xlASDEBNJHE60SVgNRF7qMQ8Fo6DFDnIoIwo=
-----END PUBLIC KEY-----
)";

// A function-local static is built on first use, so it is ready even for a call made during static
// initialisation. The address and folder below are held the same way.
QByteArray& chaveDefinida()
{
    static QByteArray c;
    return c;
}

QString& enderecoDefinido()
{
    static QString e;
    return e;
}

QString& pastaDefinida()
{
    static QString p;
    return p;
}

// A byte order mark decides the encoding; without one the bytes are tried as UTF-8 and, if any
// sequence is invalid, read as Latin-1, which has a character for every byte. A lone byte E7 is
// invalid UTF-8 and so becomes "ç".
QString textoDoArquivo(const QByteArray& bytes)
{
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder d(*bom);
        return d.decode(bytes);
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    if (!utf8.hasError()) return texto;
    return QString::fromLatin1(bytes);
}

void processarEventos()
{
    // Lets repaints happen before blocking work, so a new label text is seen. Clicks and keys stay
    // queued, so they cannot re-enter a handler that is still running.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void mensagemPadrao(const QString& texto)
{
    zorv::ui::messageBox(QMessageBox::Information, QStringLiteral("Zorv"), texto);
}

} // namespace

// ---- shared routines ---------------------------------------------------------------------

bool BaixarArquivo(const QString& AURL, const QString& AArquivo)
{
    // Failures, exceptions included, come back as false, and the branches after the file is opened
    // remove it so that a partial download is not read later.
    try {
        // If the old copy cannot be removed the download stops, since a later read could take it
        // for the new one.
        if (QFileInfo::exists(AArquivo) && !QFile::remove(AArquivo)) return false;
        zorv::net::HttpRequest pedido;
        pedido.url = AURL;
        pedido.connectTimeoutMs = 10000;
        pedido.timeoutMs = 30000;
        pedido.maxResponseBytes = 1024 * 1024;
        const zorv::net::HttpResponse resposta = zorv::net::HttpClient().get(pedido);
        if (resposta.status < 200 || resposta.status > 299) return false;
        {
            QFile f(AArquivo);
            // Fewer bytes written than the body holds counts as failure. The file is closed before
            // removal because Windows does not delete a file held open this way.
            if (!f.open(QIODevice::WriteOnly) || f.write(resposta.body) != resposta.body.size()) {
                f.close();
                QFile::remove(AArquivo);
                return false;
            }
        }
        // A body of nothing but white space is a failed download even with a 2xx status.
        if (textoDoArquivo(resposta.body).trimmed().isEmpty()) {
            QFile::remove(AArquivo);
            return false;
        }
        return true;
    } catch (...) {
        QFile::remove(AArquivo);
        return false;
    }
}

QString ObterVersaoArquivo(const QString& AArquivo)
{
    // The program's own version is compiled in; no other file carries one here.
    const QFileInfo arquivo(AArquivo);
    const QFileInfo programa(QCoreApplication::applicationFilePath());
    // Canonical paths resolve links and "..", so two spellings of the program's path compare
    // equal. The path is empty for a missing file, hence the exists() test.
    if (arquivo.exists() && arquivo.canonicalFilePath() == programa.canonicalFilePath()) {
        const QStringList partes = QString::fromLatin1(ZORV_VERSAO_PROGRAMA).split(u'.');
        auto parte = [&](int i) { return i < partes.size() ? partes[i].toInt() : 0; };
        return QStringLiteral("%1.%2.%3").arg(parte(0)).arg(parte(1)).arg(parte(2));
    }
    return QStringLiteral("5.0.0");
}

QString ObterVersaoSistema()
{
    const QString versao = ObterVersaoArquivo(QCoreApplication::applicationFilePath());
    // 5.0.0 is what ObterVersaoArquivo returns when it has no version to give, so here it stands
    // for "none" and zorv::VersaoPrograma is used instead.
    return versao == u"5.0.0" ? QString::fromLatin1(zorv::VersaoPrograma) : versao;
}

bool VersaoMaior(const QString& AVersao, const QString& AVersaoComparada)
{
    try {
        const QStringList a = AVersao.split(u'.');
        const QStringList b = AVersaoComparada.split(u'.');
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (i >= b.size()) return true;
            bool ok = false;
            int x = a[i].toInt(&ok);
            // A part that is not an int counts as 0: 5.x.1 compares as 5.0.1.
            if (!ok) x = 0;
            int y = b[i].toInt(&ok);
            if (!ok) y = 0;
            if (x > y) return true;
            if (x < y) return false;
        }
        return false;
    } catch (...) {
        return false;
    }
}

namespace atualizacao {

QString EnderecoManifesto()
{
    // The address set in code wins, then the environment variable, then the built-in one. Setting
    // an empty address brings the last two back into play.
    if (!enderecoDefinido().isEmpty()) return enderecoDefinido();
    const QString env = qEnvironmentVariable("ZORV_ATUALIZACAO_URL");
    return env.isEmpty() ? QString::fromLatin1(kEnderecoManifestoPadrao) : env;
}

void DefinirEnderecoManifesto(const QString& AEndereco)
{
    enderecoDefinido() = AEndereco;
}

QByteArray ChavePublica()
{
    return chaveDefinida().isEmpty() ? QByteArray(kChavePublicaAtualizacao) : chaveDefinida();
}

void DefinirChavePublica(const QByteArray& APem)
{
    chaveDefinida() = APem;
}

QString EnderecoAssinatura(const QString& AEnderecoManifesto)
{
    // versao.txt is paired with versao.txt.sig; the suffix goes on the end of the whole address.
    return AEnderecoManifesto + QStringLiteral(".sig");
}

QString PastaPrograma()
{
    return pastaDefinida().isEmpty() ? QCoreApplication::applicationDirPath() : pastaDefinida();
}

void DefinirPastaPrograma(const QString& APasta)
{
    pastaDefinida() = APasta;
}

QString ArquivoManifesto()
{
    // One fixed path serves the main window's check and the dialog's, so a new download replaces
    // the previous one.
    return zorv::DataRoot::path(QStringLiteral("config_temp.dat"));
}

QString NomeAtualizador()
{
    return QStringLiteral("Updater");
}

QString CaminhoAtualizador()
{
    // Built on PastaPrograma, so DefinirPastaPrograma moves both this path and the updater's
    // working folder.
    return QDir(PastaPrograma()).filePath(NomeAtualizador());
}

bool VersaoValida(const QString& AVersao)
{
    // Groups of digits parted by single dots: 5 and 5.1.0 pass, while v5.1, 5..1 and "5.1." fail.
    static const QRegularExpression re(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return re.match(AVersao).hasMatch();
}

bool TManifesto::Valido() const
{
    return Linhas >= 2 && VersaoValida(Versao);
}

TManifesto LerManifesto(const QString& AArquivo)
{
    TManifesto m;
    QFile f(AArquivo);
    // Throwing keeps an unreadable file apart from one that was read but has the wrong content.
    if (!f.open(QIODevice::ReadOnly))
        throw zorv::InOutError(QStringLiteral("Não foi possível ler \"%1\": %2").arg(AArquivo, f.errorString()));
    QString texto = textoDoArquivo(f.readAll());
    // CRLF is folded first: replacing lone CRs first would turn each CRLF into two breaks and put
    // an empty line between version and address.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList linhas = texto.split(u'\n');
    // A line break at the end does not start another line.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    m.Linhas = int(linhas.size());
    if (linhas.size() >= 1) m.Versao = linhas[0].trimmed();
    if (linhas.size() >= 2) m.URL = linhas[1].trimmed();
    return m;
}

// Refusals are returned with a message for the user, not thrown. A downloaded file that cannot be
// opened again raises InOutError, which the caller has to catch.
TConsultaManifesto ConsultarManifesto(const QString& AEndereco, const QString& AArquivo)
{
    TConsultaManifesto c;
    // The refusals below all pass through here, so the file is removed and the returned Manifesto
    // still holds its defaults.
    const auto recusar = [&](TSituacaoManifesto ASituacao, const QString& AMensagem) {
        QFile::remove(AArquivo);
        c.Situacao = ASituacao;
        c.Mensagem = AMensagem;
        return c;
    };
    const QString semConexao = QStringLiteral("Erro ao verificar atualizações. Verifique sua conexão.");
    if (!BaixarArquivo(AEndereco, AArquivo)) return recusar(TSituacaoManifesto::FalhaConexao, semConexao);

    // The signature first: nothing of the manifest is read before it is known to be the release's.
    zorv::net::HttpResponse assinatura;
    try {
        zorv::net::HttpRequest pedido;
        pedido.url = EnderecoAssinatura(AEndereco);
        pedido.connectTimeoutMs = 10000;
        pedido.timeoutMs = 30000;
        // A raw Ed25519 signature is 64 bytes, so this limit leaves ample room.
        pedido.maxResponseBytes = 4096;
        assinatura = zorv::net::HttpClient().get(pedido);
    } catch (const zorv::net::HttpError&) {
        return recusar(TSituacaoManifesto::FalhaConexao, semConexao);
    }
    // Here the server did answer but gave no signature, which the user is told in other words than
    // a lost connection.
    if (assinatura.status < 200 || assinatura.status > 299)
        return recusar(TSituacaoManifesto::SemAssinatura,
                       QStringLiteral("O arquivo de versão publicado não tem assinatura e foi ignorado: nenhuma "
                                      "atualização será baixada. Avise o suporte do sistema."));
    QByteArray bytes;
    {
        QFile f(AArquivo);
        if (!f.open(QIODevice::ReadOnly))
            throw zorv::InOutError(QStringLiteral("Não foi possível ler \"%1\": %2").arg(AArquivo, f.errorString()));
        // The signature covers the exact bytes, so they are taken before any decoding; even a
        // changed line ending would make the check fail.
        bytes = f.readAll();
    }
    if (!zorv::ed25519::verify(ChavePublica(), bytes, assinatura.body))
        return recusar(TSituacaoManifesto::AssinaturaInvalida,
                       QStringLiteral("A assinatura do arquivo de versão publicado não confere e ele foi ignorado: "
                                      "nenhuma atualização será baixada. Avise o suporte do sistema."));
    c.Manifesto = LerManifesto(AArquivo);
    c.Situacao = TSituacaoManifesto::Lido;
    return c;
}

void IniciarAtualizador(const QString& AURLPacote)
{
    const QString programa = CaminhoAtualizador();
    qint64 pid = 0;
    // Detached, so the updater outlives the program that is about to close. The address travels as
    // one argument with no shell to split it. A failed start throws, which keeps callers from
    // going on to close the program.
    if (!QProcess::startDetached(programa, {AURLPacote}, PastaPrograma(), &pid))
        throw zorv::Exception(QStringLiteral("não foi possível iniciar \"%1\".").arg(programa));
}

void EncerrarParaAtualizacao()
{
    if (frmPrincipal)
        frmPrincipal->ForcarFechamento();
    else
        QCoreApplication::quit(); // ends the application's event loop; nothing outside it
}

} // namespace atualizacao

// ---- the dialog --------------------------------------------------------------------------

TFrmAtualiza::TFrmAtualiza(QWidget* parent) : TfrmUniversal(parent)
{
    setWindowTitle(QStringLiteral("Atualizador Automático"));
    setFixedSize(650, 275);

    auto* raiz = new QVBoxLayout(this);
    // A nested layout has no parent until addLayout hands it over; from then on Qt deletes it
    // along with the dialog.
    auto* corpo = new QHBoxLayout();
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(96, 96);
    imgLogo->setPixmap(windowIcon().pixmap(96, 96));
    corpo->addWidget(imgLogo, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout();
    lbBaixando = new QLabel(QStringLiteral("Baixando..."), this);
    lbBaixando->setObjectName(QStringLiteral("lbBaixando"));
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    // The window has a fixed size, so the longer refusal messages must wrap.
    lbStatus->setWordWrap(true);
    QFont negrito = lbStatus->font();
    negrito.setBold(true);
    lbStatus->setFont(negrito);
    pbDownload = new QProgressBar(this);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    textos->addWidget(lbBaixando);
    textos->addWidget(lbStatus);
    textos->addWidget(pbDownload);
    textos->addStretch();
    corpo->addLayout(textos, 1);
    raiz->addLayout(corpo, 1);

    auto* rodape = new QHBoxLayout();
    rodape->addStretch();
    btnAtualizacao = new QPushButton(QStringLiteral("Baixar Atualizações"), this);
    btnAtualizacao->setObjectName(QStringLiteral("btnAtualizacao"));
    btnSair = new QPushButton(QStringLiteral("Atualizar Depois"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    rodape->addWidget(btnAtualizacao);
    rodape->addWidget(btnSair);
    raiz->addLayout(rodape);

    connect(btnAtualizacao, &QPushButton::clicked, this, &TFrmAtualiza::btnAtualizacaoClick);
    connect(btnSair, &QPushButton::clicked, this, &TFrmAtualiza::btnSairClick);
}

void TFrmAtualiza::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName()); // its rights: the FORMULARIO row of its name
    FPastaApp = atualizacao::PastaPrograma();
    FArquivoVersao = atualizacao::ArquivoManifesto();
    FTemAtualizacao = false;
    pbDownload->setVisible(false);
    // Stays disabled until the first check ends, because FTemAtualizacao holds no answer yet.
    btnAtualizacao->setEnabled(false);
    lbStatus->setText(QStringLiteral("Clique em \"Verificar Atualizações\" para começar"));
}

void TFrmAtualiza::FormShow()
{
    // The check runs once the window is on screen, so its texts are seen while it waits.
    FVerificacaoPendente = true;
    // With the dialog as context object, Qt drops the call if the dialog is destroyed before it
    // fires.
    QTimer::singleShot(0, this, [this] {
        FVerificacaoPendente = false;
        ConsultarAtualizacao();
        // After a failed check its own texts stay: "Sistema atualizado" would be a lie.
        if (FManifestoLido) ExibirSituacao();
    });
}

// The common end of a failed check: the reason stays on screen and the button is enabled again for
// a retry.
void TFrmAtualiza::Falhou(const QString& AStatus)
{
    lbStatus->setText(AStatus);
    pbDownload->setVisible(false);
    btnAtualizacao->setText(QStringLiteral("Tentar Novamente"));
    btnAtualizacao->setEnabled(true);
}

// Runs on the calling thread and holds it through both requests. FManifestoLido turns true only
// when the manifest was verified and well formed, whichever way the comparison goes.
void TFrmAtualiza::ConsultarAtualizacao()
{
    FManifestoLido = false;
    try {
        lbStatus->setText(QStringLiteral("Verificando atualizações..."));
        // Equal minimum and maximum put the bar in its busy state, as the length of the wait is
        // unknown.
        pbDownload->setRange(0, 0);
        pbDownload->setVisible(true);
        btnAtualizacao->setEnabled(false);
        processarEventos();

        ExcluirArquivoVersao();
        const atualizacao::TConsultaManifesto consulta =
            atualizacao::ConsultarManifesto(atualizacao::EnderecoManifesto(), FArquivoVersao);
        if (consulta.Situacao != atualizacao::TSituacaoManifesto::Lido) {
            Falhou(consulta.Mensagem);
            return;
        }
        const atualizacao::TManifesto& m = consulta.Manifesto;
        // A manifest with a good signature can still be malformed, so its form is checked before
        // its fields are taken over.
        if (!m.Valido()) {
            Falhou(QStringLiteral("Arquivo de configuração inválido."));
            return;
        }
        FVersaoServidor = m.Versao;
        FURLDownload = m.URL;
        FVersaoAtual = ObterVersaoSistema();
        // Set before the comparison because being up to date is a completed check too.
        FManifestoLido = true;
        if (VersaoMaior(FVersaoServidor, FVersaoAtual)) {
            FTemAtualizacao = true;
            lbStatus->setText(QStringLiteral("Nova versão disponível: %1 (atual: %2)").arg(FVersaoServidor, FVersaoAtual));
            btnAtualizacao->setText(QStringLiteral("Baixar e Instalar"));
        } else {
            FTemAtualizacao = false;
            lbStatus->setText(QStringLiteral("Você já possui a versão mais recente: %1").arg(FVersaoAtual));
            btnAtualizacao->setText(QStringLiteral("Verificar Novamente"));
        }
        btnAtualizacao->setEnabled(true);
        pbDownload->setVisible(false);
    } catch (const std::exception& e) {
        // The exception may come after the flag was set; left true, it would let FormShow replace
        // the error text with ExibirSituacao's.
        FManifestoLido = false;
        Falhou(QStringLiteral("Erro ao verificar atualizações: ") + zorv::messageOf(e));
    }
}

// Follows the check made on showing and replaces its text with a shorter one. A check started from
// the button keeps the text that names the versions.
void TFrmAtualiza::ExibirSituacao()
{
    if (FTemAtualizacao) {
        lbStatus->setText(QStringLiteral("Nova versão disponível: %1").arg(FVersaoServidor));
        btnAtualizacao->setText(QStringLiteral("Baixar e Instalar"));
    } else {
        lbStatus->setText(QStringLiteral("Sistema atualizado"));
        btnAtualizacao->setText(QStringLiteral("Verificar Novamente"));
    }
    btnAtualizacao->setEnabled(true);
    pbDownload->setVisible(false);
}

void TFrmAtualiza::btnAtualizacaoClick()
{
    // One button has two roles: installing needs the ALTERAR right, checking again does not.
    if (FTemAtualizacao) {
        if (ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("instalar atualizações"))) InstalarAtualizacao();
    } else {
        ConsultarAtualizacao();
    }
}

void TFrmAtualiza::InstalarAtualizacao()
{
    if (!FTemAtualizacao) {
        mensagemPadrao(QStringLiteral("Nenhuma atualização disponível."));
        return;
    }
    const QString pergunta =
        QStringLiteral("Deseja atualizar para a versão %1?\r\n\r\nVersão atual: %2\r\nNova versão: %3\r\n\r\n"
                       "O sistema será fechado durante a atualização.")
            .arg(FVersaoServidor, FVersaoAtual, FVersaoServidor);
    if (zorv::ui::messageBox(QMessageBox::Question, QStringLiteral("Confirmação"), pergunta, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Yes, this)
        != QMessageBox::Yes)
        return;

    lbStatus->setText(QStringLiteral("Preparando atualização..."));
    processarEventos();
    const QString nome = atualizacao::NomeAtualizador();
    // Tested before the start so that a missing updater brings advice to reinstall rather than a
    // start error. isFile also turns down a folder of that name.
    if (!QFileInfo(QDir(FPastaApp).filePath(nome)).isFile()) {
        lbStatus->setText(QStringLiteral("%1 não encontrado!").arg(nome));
        mensagemPadrao(
            QStringLiteral("Arquivo %1 não encontrado!\r\nReinstale o sistema ou entre em contato com o suporte.").arg(nome));
        return;
    }
    try {
        lbStatus->setText(QStringLiteral("Iniciando atualizador..."));
        processarEventos();
        // The updater must start before the program closes: if it cannot, the exception skips the
        // closing and the user still has a running program.
        atualizacao::IniciarAtualizador(FURLDownload);
        lbStatus->setText(QStringLiteral("Fechando sistema para atualização..."));
        ExcluirArquivoVersao();
        atualizacao::EncerrarParaAtualizacao();
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro ao executar atualizador: ") + zorv::messageOf(e);
        lbStatus->setText(texto);
        mensagemPadrao(texto);
    }
}

void TFrmAtualiza::btnSairClick()
{
    // The manifest is only a temporary copy, so it goes before the window does.
    ExcluirArquivoVersao();
    FecharJanela();
}

void TFrmAtualiza::ExcluirArquivoVersao()
{
    try {
        // Best effort: the result of remove is ignored, so a file that stays behind stops neither
        // a check nor the closing.
        if (QFileInfo::exists(FArquivoVersao)) QFile::remove(FArquivoVersao);
    } catch (...) {}
}
