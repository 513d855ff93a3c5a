// The SSL presets of the fiscal engine, the receipt printer model, the e-mailing of fiscal XML
// files, the internet probe and the machine's identifiers.
#include "domain/TServicos.h"

#include "domain/TCriptografia.h"
#include "domain/TFormatos.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/net/InternetProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

using zorv::devices::ReceiptPrinterModel;

namespace {

// Process-wide probe target: DefinirDestinoCheckInternet replaces host and port together, and
// every later CheckInternet reads them.
QString g_hostInternet = QStringLiteral("1.1.1.1");
int g_portaInternet = 80;
constexpr int kTempoLimiteInternetMs = 1000;

} // namespace

// The name is resolved before aSettings is written, so the throw for an unknown one leaves the
// settings as they were. On success the same signer reset is applied whatever the preset; only the
// returned value tells the presets apart.
TTipoSSL TServicos::SetCertificadoDigital(zorv::fiscal::ws::Settings& aSettings, const QString& aTipoSSL)
{
    const QString tipo = aTipoSSL.trimmed().toUpper();
    TTipoSSL r;
    if (tipo == u"OPENSSL")
        r = TTipoSSL::OpenSSL;
    else if (tipo == u"CAPICOM")
        r = TTipoSSL::Capicom;
    else if (tipo.isEmpty() || tipo == u"WINCRYPT")
        r = TTipoSSL::WinCrypt;
    else
        throw zorv::Exception(QStringLiteral("Tipo de SSL não reconhecido: %1").arg(aTipoSSL));
    // One stack serves every preset: the certificate is read with OpenSSL, the web services go
    // through libcurl and documents are signed by the built-in signer with that certificate.
    aSettings.sign = {};
    return r;
}

TTipoTLS TServicos::SetCertificadoSeguranca(zorv::fiscal::ws::Settings& aSettings, const QString& aTipoSSL)
{
    Q_UNUSED(aSettings);
    // Compared as given, with no trimming or case folding, unlike the preset name in
    // SetCertificadoDigital: "lt_tlsv1_2" gives LT_all.
    return aTipoSSL == u"LT_TLSV1_2" ? TTipoTLS::LT_TLSv1_2 : TTipoTLS::LT_all;
}

ReceiptPrinterModel TServicos::StrToModeloPosPrinter(const QString& aModelo)
{
    static const std::pair<const char*, ReceiptPrinterModel> modelos[] = {
        {"pptexto", ReceiptPrinterModel::Text},
        {"ppescposepson", ReceiptPrinterModel::EscPosEpson},
        {"ppescbematech", ReceiptPrinterModel::EscBematech},
        {"ppescdaruma", ReceiptPrinterModel::EscDaruma},
        {"ppescvox", ReceiptPrinterModel::EscVox},
        {"ppescdiebold", ReceiptPrinterModel::EscDiebold},
        {"ppescepsonp2", ReceiptPrinterModel::EscEpsonP2},
        {"ppcustompos", ReceiptPrinterModel::CustomPos},
    };
    // Case is ignored but blanks are not: a name stored with a trailing space matches no entry and
    // falls through to Text.
    for (const auto& [nome, modelo] : modelos)
        if (aModelo.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return modelo;
    return ReceiptPrinterModel::Text;
}

TEnvioEmailNF TServicos::ConfiguracaoEmail(const TDadosEmpresa& aEmpresa, TGeradorDanfePdf aGerarDanfePdf)
{
    using zorv::net::SmtpSecurity;
    TEnvioEmailNF r;
    r.Smtp.host = aEmpresa.EMAIL_SMTPHOST.trimmed();
    if (aEmpresa.EMAIL_SSLTSL) {
        // A port of 0 or less means not configured. With the flag on, 0 becomes 465 and so Tls,
        // while 587 is kept and gets StartTls; with it off, 0 becomes 25 without encryption.
        r.Smtp.port = aEmpresa.EMAIL_SMTPPORTA > 0 ? aEmpresa.EMAIL_SMTPPORTA : 465;
        // Port 465 speaks TLS from the start; the others upgrade with STARTTLS.
        r.Smtp.security = r.Smtp.port == 465 ? SmtpSecurity::Tls : SmtpSecurity::StartTls;
    } else {
        r.Smtp.port = aEmpresa.EMAIL_SMTPPORTA > 0 ? aEmpresa.EMAIL_SMTPPORTA : 25;
        r.Smtp.security = SmtpSecurity::None;
    }
    r.Smtp.user = aEmpresa.EMAIL_USUARIO.trimmed();
    // Not trimmed, unlike the host and the user: a blank may be part of the password.
    r.Smtp.password = TCriptografia::DescriptografarOuTexto(aEmpresa.EMAIL_SENHA);
    r.Remetente = aEmpresa.EMAIL_USUARIO.trimmed();
    r.NomeRemetente = aEmpresa.EMAIL_NOME.trimmed();
    r.GerarDanfePdf = std::move(aGerarDanfePdf);
    return r;
}

// The checks run in a fixed order (setting and SMTP account, address, file) and the first that
// fails names the result, so a sale with neither address nor file gives SemDestinatario. A sale
// that is not found keeps the defaults below: SemDestinatario for the customer, SemArquivo for an
// accountant whose address is set.
TResultadoEmail TServicos::EnviarEmailVenda(zorv::db::Connection& aConexao, const TDadosEmpresa& aEmpresa, int aVenda,
                                            const TEnvioEmailNF& aEnvio, bool aManual, bool aContador,
                                            const std::function<void(const QString&, const QString&)>& aAoEnviar)
{
    // The two settings default in opposite ways: the accountant's mail needs exactly "SIM", while
    // the customer's is stopped only by exactly "NAO", so an empty setting sends. aManual
    // overrides the customer's setting alone.
    const bool enviar = aContador ? aEmpresa.EMAIL_ENVIA_XML == u"SIM" : (aEmpresa.EMAIL_NFE_ENVIA != u"NAO" || aManual);
    if (!enviar || !aEnvio.Smtp.isConfigured()) return TResultadoEmail::Desligado;

    int idCliente = 0;
    qint64 numeroNota = 0;
    QString arquivo, chave;
    bool cancelada = false;
    {
        zorv::db::Query q(aConexao, QStringLiteral("SELECT ID_CLIENTE, NUMERO_NOTAFISCAL, NFE_ARQUIVO, NFE_CHAVEACESSO, OPERACAO "
                                                   "FROM VENDAS WHERE CODIGO = :CODIGO"));
        q.bind(QStringLiteral("CODIGO"), aVenda);
        q.open();
        if (q.next()) {
            idCliente = q.value(0).toInt();
            numeroNota = q.value(1).toInt64();
            arquivo = q.value(2).toString().trimmed();
            chave = q.value(3).toString().trimmed();
            // Matters only for the accountant's copy, where it adds the event files found by the
            // access key; a key that is not 44 characters long skips that search.
            cancelada = q.value(4).toString().trimmed().toUpper() == u"CANCELADO";
            q.close();
        }
    }

    QString destino;
    if (aContador)
        destino = aEmpresa.EMAIL_ENVIA_XML_EMAIL.trimmed();
    else if (idCliente > 0)
        destino = aConexao
                      .scalar(QStringLiteral("SELECT EMAIL FROM CAD_CLIENTES WHERE CODIGO = :CODIGO"),
                              {{QStringLiteral("CODIGO"), idCliente}})
                      .toString()
                      .trimmed();
    if (destino.isEmpty()) return TResultadoEmail::SemDestinatario;

    const QString numero = TFormatos::ZeroEsquerda(QString::number(numeroNota), 6);
    const QString assunto = QStringLiteral("Nota Fiscal Nº: ") + numero + QStringLiteral(" de ") + aEmpresa.NOME_FANTASIA;
    const QString corpo = QStringLiteral("Segue em anexo o arquivo XML referente à Nota Fiscal de Número ") + numero;

    const QFileInfo info(arquivo);
    // Checked before aAoEnviar is called, so the caller is never told of a mail that has no XML to
    // carry.
    if (arquivo.isEmpty() || !info.isFile()) return TResultadoEmail::SemArquivo;

    if (aAoEnviar) aAoEnviar(numero, destino);
    zorv::net::MailMessage m;
    m.fromAddress = aEnvio.Remetente;
    m.fromName = aEnvio.NomeRemetente;
    m.to << destino;
    m.subject = assunto;
    m.body = corpo;
    m.attachments << zorv::net::MailAttachment::fromFile(arquivo, "application/xml");
    // A cancelled document: the accountant also gets the cancellation events, saved beside it.
    if (aContador && cancelada && chave.size() == 44)
        for (const QFileInfo& e :
             info.dir().entryInfoList({QStringLiteral("110111%1*-procEventoNFe*.xml").arg(chave)}, QDir::Files, QDir::Name))
            m.attachments << zorv::net::MailAttachment::fromFile(e.absoluteFilePath(), "application/xml");
    // The maker runs after aAoEnviar and before the server is contacted, so the time it takes
    // falls between the two.
    if (!aContador && aEnvio.GerarDanfePdf) {
        const QString pdf = aEnvio.GerarDanfePdf(arquivo);
        if (!pdf.isEmpty()) m.attachments << zorv::net::MailAttachment::fromFile(pdf, "application/pdf");
    }
    // An exception from the send passes through to the caller; Enviado is reached only when it
    // returns normally.
    zorv::net::SmtpClient(aEnvio.Smtp).send(m);
    return TResultadoEmail::Enviado;
}

bool TServicos::CheckInternet()
{
    try {
        return zorv::net::canConnect(g_hostInternet, g_portaInternet, kTempoLimiteInternetMs);
    } catch (...) {
        // Any exception from the probe counts as no connection, so callers need no handler of
        // their own.
        return false;
    }
}

void TServicos::DefinirDestinoCheckInternet(const QString& aHost, int aPorta)
{
    g_hostInternet = aHost;
    g_portaInternet = aPorta;
}

QString TServicos::HDDSerie(const QString& FDrive)
{
    const QString nenhum = QStringLiteral("00000000");
    QString drive = FDrive.trimmed();
    // "C:" and "C" both end as "/"; "D:" becomes "D", which is neither the system drive nor an
    // absolute path, and returns the zeros.
    if (drive.endsWith(QLatin1Char(':'))) drive.chop(1);
    QString caminho;
    if (drive.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0)
        caminho = QStringLiteral("/");
    else if (drive.startsWith(QLatin1Char('/')))
        caminho = drive;
    else
        return nenhum;
    struct statvfs st {};
    // statvfs answers for the file system holding the path, so any existing file or folder on a
    // volume gives that volume's number.
    if (statvfs(QFile::encodeName(caminho).constData(), &st) != 0) return nenhum;
    // Keeps the low 32 bits of the file system id, padded to eight digits: 0x1a2b gives
    // "00001A2B".
    return QStringLiteral("%1").arg(quint32(st.f_fsid & 0xffffffffu), 8, 16, QLatin1Char('0')).toUpper();
}

QString TServicos::GetVersao(const QString& Arquivo)
{
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // canonicalFilePath resolves symbolic links and is empty for a file that does not exist;
    // without the isEmpty test, two empty paths would compare as equal.
    if (exe.isEmpty() || QFileInfo(Arquivo).canonicalFilePath() != exe) return {};
    QStringList partes = QCoreApplication::applicationVersion().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (partes.isEmpty()) return {};
    QList<int> n;
    for (const QString& p : partes.mid(0, 4)) n << p.toInt();
    while (n.size() < 4) n << 0;
    return QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
}
