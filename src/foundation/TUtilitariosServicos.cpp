// TUtilitarios: the SSL presets of the fiscal engine, the receipt preview and printer model,
// the e-mailing of fiscal XML files and the internet probe.
#include "TUtilitarios.h"
#include "TUtilitariosBanco.h"

#include "TCriptografia.h"
#include "TFrmPDVPrint.h"
#include "TGerenciadorLog.h"
#include "TSessaoEmpresa.h"
#include "TSistemaMensagens.h"

#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/net/InternetProbe.h"
#include "platform/report/FiscalPdf.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

using zorv::devices::ReceiptPrinterModel;

namespace {

// The probe target is shared by the whole process: CheckInternet reads host and port, and
// DefinirDestinoCheckInternet replaces both.
QString g_hostInternet = QStringLiteral("1.1.1.1");
int g_portaInternet = 80;
constexpr int kTempoLimiteInternetMs = 1000;

} // namespace

// The name is trimmed and upper-cased first, so " openssl " selects OpenSSL, and blank text means
// WinCrypt. An unknown name throws before aSettings is touched. The returned value only tells the
// caller which preset was named; the signing settings are reset to their defaults in the same way
// for all three.
TTipoSSL TUtilitarios::SetCertificadoDigital(zorv::fiscal::ws::Settings& aSettings, const QString& aTipoSSL)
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

// The comparison is exact, unlike the one for the preset name: case and blanks count, and any text
// other than LT_TLSV1_2 yields LT_all. The settings are left as they are.
TTipoTLS TUtilitarios::SetCertificadoSeguranca(zorv::fiscal::ws::Settings& aSettings, const QString& aTipoSSL)
{
    Q_UNUSED(aSettings);
    return aTipoSSL == u"LT_TLSV1_2" ? TTipoTLS::LT_TLSv1_2 : TTipoTLS::LT_all;
}

ReceiptPrinterModel TUtilitarios::StrToModeloPosPrinter(const QString& aModelo)
{
    // The keys are whole names compared without regard to case, so "ppEscDaruma" finds its entry.
    // A new printer model needs a row here, or its name falls through to plain text.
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
    for (const auto& [nome, modelo] : modelos)
        if (aModelo.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return modelo;
    // An unknown or missing model is not an error: the receipt is then treated as plain text.
    return ReceiptPrinterModel::Text;
}

// Shows the lines in a modal receipt form and returns once it is closed. The form lives in the
// global FrmPDVPrint only during this call, so no other code may keep the pointer.
void TUtilitarios::PDVVisualizar(const QStringList& aTexto)
{
    // Without a company session a default terminal record is used, so the preview can still open.
    const TDadosTerminal terminal = SessaoEmpresa ? SessaoEmpresa->TerminalAtual() : TDadosTerminal();
    FrmPDVPrint = new TFrmPDVPrint();
    try {
        FrmPDVPrint->FModelo = StrToModeloPosPrinter(terminal.MODELOESCPOS);
        FrmPDVPrint->FPorta = terminal.PORTAESCPOS;
        FrmPDVPrint->Adicionar(aTexto.join(QLatin1Char('\n')));
        zorv::ui::execModal(*FrmPDVPrint);
    } catch (...) {
        // The global is cleared before the exception goes on, so nobody finds a pointer to a
        // deleted form.
        delete FrmPDVPrint;
        FrmPDVPrint = nullptr;
        throw;
    }
    delete FrmPDVPrint;
    FrmPDVPrint = nullptr;
}

// Each entry is one printed line, except that aTexto is a single entry and may carry its own line
// breaks; PDVVisualizar joins the entries with a newline anyway. Without a session the company
// fields come from a default record and the labels stay.
QStringList TUtilitarios::TextoDiversos(const QString& aTitulo, const QString& aTexto)
{
    const TDadosEmpresa e = SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : TDadosEmpresa();
    return {QString(),
            e.RAZAO_SOCIAL,
            QStringLiteral("CNPJ: ") + e.CNPJ + QStringLiteral(" - IE: ") + e.INSC_ESTADUAL,
            e.END_ENDERECO + QStringLiteral(" - ") + e.END_BAIRRO + QStringLiteral(" - ") + e.END_CIDADE
                + QStringLiteral(" - ") + e.END_UF,
            QString(),
            aTitulo,
            QString(),
            QString(),
            aTexto,
            QStringLiteral(" "),
            QStringLiteral(" ")};
}

void TUtilitarios::ImprimirDiversos(const QString& aTitulo, const QString& aTexto)
{
    PDVVisualizar(TextoDiversos(aTitulo, aTexto));
}

// Turns the company record into everything a mail needs: server, sender and the function that
// makes the PDF. Nothing is connected or written here; that happens when EnviarEmailVenda uses the
// result.
TEnvioEmailNF TUtilitarios::ConfiguracaoEmail(const TDadosEmpresa& aEmpresa)
{
    using zorv::net::SmtpSecurity;
    TEnvioEmailNF r;
    r.Smtp.host = aEmpresa.EMAIL_SMTPHOST.trimmed();
    // A configured port wins if it is above zero. With the flag set, port 0 becomes 465 with TLS
    // from the start, while 587 is kept and gets STARTTLS.
    if (aEmpresa.EMAIL_SSLTSL) {
        r.Smtp.port = aEmpresa.EMAIL_SMTPPORTA > 0 ? aEmpresa.EMAIL_SMTPPORTA : 465;
        // Port 465 speaks TLS from the start; the others upgrade with STARTTLS.
        r.Smtp.security = r.Smtp.port == 465 ? SmtpSecurity::Tls : SmtpSecurity::StartTls;
    } else {
        // Without the flag, port 0 becomes 25. The port number alone never turns encryption on in
        // this branch.
        r.Smtp.port = aEmpresa.EMAIL_SMTPPORTA > 0 ? aEmpresa.EMAIL_SMTPPORTA : 25;
        r.Smtp.security = SmtpSecurity::None;
    }
    r.Smtp.user = aEmpresa.EMAIL_USUARIO.trimmed();
    r.Smtp.password = TCriptografia::DescriptografarOuTexto(aEmpresa.EMAIL_SENHA);
    r.Remetente = aEmpresa.EMAIL_USUARIO.trimmed();
    r.NomeRemetente = aEmpresa.EMAIL_NOME.trimmed();
    // The customer's DANFE: written into the PDF folders ("C:\Zorv\NFE\PDF" and
    // "C:\Zorv\NFCe\PDF" of the old program) with the company's logo. A DANFE that cannot
    // be made is logged and the XML goes alone, rather than no mail at all.
    zorv::report::FiscalPdfSettings pdf;
    pdf.logoPath = aEmpresa.NFE_IMG_LOGO.trimmed();
    pdf.nfeFolder = zorv::DataRoot::path(QStringLiteral("NFE/PDF"));
    pdf.nfceFolder = zorv::DataRoot::path(QStringLiteral("NFCe/PDF"));
    // The PDF settings are captured by value because the function is stored in the result and runs
    // after this method has returned; a reference would dangle.
    r.GerarDanfePdf = [pdf](const QString& aArquivoXml) {
        try {
            return zorv::report::writeFiscalPdf(aArquivoXml, pdf);
        } catch (const std::exception& e) {
            // The empty path returned after logging is the signal by which EnviarEmailVenda leaves
            // the PDF out.
            TGerenciadorLog::LogarSistema(0, QStringLiteral("NFE"), QStringLiteral("EMAIL"), QStringLiteral("DANFE_PDF_ERRO"),
                                          QStringLiteral("DANFE não gerado para %1: %2").arg(aArquivoXml, zorv::messageOf(e)),
                                          TNivelLog::nlError);
            return QString();
        }
    };
    return r;
}

void TUtilitarios::EnviarEmailNF(int aVenda, const TEnvioEmailNF& aEnvio, bool aManual)
{
    EnviarEmail(aVenda, aEnvio, aManual, false);
}

// The accountant's copy goes to the address in the company settings, obeys its own switch and
// carries no PDF.
void TUtilitarios::EnviarEmailNFContador(int aVenda, const TEnvioEmailNF& aEnvio, bool aManual)
{
    EnviarEmail(aVenda, aEnvio, aManual, true);
}

// Adds the screen messages around EnviarEmailVenda, which does the work. A missing recipient or
// file is told to the user, while Desligado and Enviado stay silent. Exceptions from the sending
// go on to the caller once the waiting message is closed.
void TUtilitarios::EnviarEmail(int aVenda, const TEnvioEmailNF& aEnvio, bool aManual, bool aContador)
{
    const TDadosEmpresa empresa = SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : TDadosEmpresa();
    bool esperando = false;
    TResultadoEmail r = TResultadoEmail::Desligado;
    try {
        r = EnviarEmailVenda(utilitarios::conexao(), empresa, aVenda, aEnvio, aManual, aContador,
                             [&](const QString& numero, const QString& destino) {
                                 TSistemaMensagens::MsgEsperar(
                                     aContador ? QStringLiteral("Enviando Nota Fiscal para contabilidade por email")
                                               : QStringLiteral("Enviando Nota Fiscal por email"),
                                     QStringLiteral("Aguarde.... enviando XML da NF: \"%1\" para o email: \"%2\"").arg(numero, destino),
                                     true);
                                 // Set only after the message was opened. The callback runs once
                                 // recipient and file are known, so an early return leaves nothing
                                 // to close.
                                 esperando = true;
                             });
    } catch (...) {
        if (esperando) TSistemaMensagens::MsgEsperar({}, {}, false);
        throw;
    }
    if (esperando) TSistemaMensagens::MsgEsperar({}, {}, false);
    if (r == TResultadoEmail::SemDestinatario)
        TSistemaMensagens::Informar(
            aContador ? QStringLiteral("Email não cadastrado nas configurações. \r\n\r\nNão foi possivel enviar XML da Nota Fiscal por email.")
                      : QStringLiteral("Cliente não tem email cadastrado. \r\n\r\nNão foi possivel enviar XML da Nota Fiscal por email."),
            QStringLiteral("E-Mail"));
    else if (r == TResultadoEmail::SemArquivo)
        TSistemaMensagens::Informar(QStringLiteral("Arquivo XML não foi gerado para enviar por e-mail."));
}

// Works without any screen access and reports through its result. The checks run in a fixed order,
// switch and server, then recipient, then file, so a sale lacking both address and file yields
// SemDestinatario.
TUtilitarios::TResultadoEmail TUtilitarios::EnviarEmailVenda(zorv::db::Connection& aConexao, const TDadosEmpresa& aEmpresa,
                                                             int aVenda, const TEnvioEmailNF& aEnvio, bool aManual,
                                                             bool aContador,
                                                             const std::function<void(const QString&, const QString&)>& aAoEnviar)
{
    // The two switches have opposite defaults. The accountant's mail needs exactly "SIM" and
    // ignores aManual; the customer's mail goes unless the setting is "NAO", and a manual request
    // overrides even that.
    const bool enviar = aContador ? aEmpresa.EMAIL_ENVIA_XML == u"SIM" : (aEmpresa.EMAIL_NFE_ENVIA != u"NAO" || aManual);
    if (!enviar || !aEnvio.Smtp.isConfigured()) return TResultadoEmail::Desligado;

    int idCliente = 0;
    qint64 numeroNota = 0;
    QString arquivo;
    {
        // A sale that is not found leaves the customer at 0 and the file name empty. The customer
        // mail then ends as SemDestinatario, the accountant's, given an address, as SemArquivo.
        zorv::db::Query q(aConexao, QStringLiteral("SELECT ID_CLIENTE, NUMERO_NOTAFISCAL, NFE_ARQUIVO FROM VENDAS WHERE CODIGO = :CODIGO"));
        q.bind(QStringLiteral("CODIGO"), aVenda);
        q.open();
        if (q.next()) {
            idCliente = q.value(0).toInt();
            numeroNota = q.value(1).toInt64();
            arquivo = q.value(2).toString().trimmed();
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

    const QString numero = ZeroEsquerda(QString::number(numeroNota), 6);
    const QString assunto = QStringLiteral("Nota Fiscal Nº: ") + numero + QStringLiteral(" de ") + aEmpresa.NOME_FANTASIA;
    const QString corpo = QStringLiteral("Segue em anexo o arquivo XML referente à Nota Fiscal de Número ") + numero;

    const QFileInfo info(arquivo);
    // Tested before the callback, so no waiting message appears for a mail that cannot be sent. A
    // path that names a folder fails as well.
    if (arquivo.isEmpty() || !info.isFile()) return TResultadoEmail::SemArquivo;

    if (aAoEnviar) aAoEnviar(numero, destino);
    zorv::net::MailMessage m;
    m.fromAddress = aEnvio.Remetente;
    m.fromName = aEnvio.NomeRemetente;
    m.to << destino;
    m.subject = assunto;
    m.body = corpo;
    m.attachments << zorv::net::MailAttachment::fromFile(arquivo, "application/xml");
    // The function may be unset, in which case the mail goes with the XML alone.
    if (!aContador && aEnvio.GerarDanfePdf) {
        const QString pdf = aEnvio.GerarDanfePdf(arquivo);
        if (!pdf.isEmpty()) m.attachments << zorv::net::MailAttachment::fromFile(pdf, "application/pdf");
    }
    zorv::net::SmtpClient(aEnvio.Smtp).send(m);
    return TResultadoEmail::Enviado;
}

// Any exception counts as offline, so callers need no handler. False only means that the
// configured target was not reached within the limit.
bool TUtilitarios::CheckInternet()
{
    try {
        return zorv::net::canConnect(g_hostInternet, g_portaInternet, kTempoLimiteInternetMs);
    } catch (...) {
        return false;
    }
}

// The values are stored unchecked and apply from the next CheckInternet on.
void TUtilitarios::DefinirDestinoCheckInternet(const QString& aHost, int aPorta)
{
    g_hostInternet = aHost;
    g_portaInternet = aPorta;
}

// The number comes from the file system id that statvfs reports, not from the disk hardware. "C"
// and "c:" mean the root, a path starting with a slash is used as given, and everything else, "D:"
// included, returns eight zeros. A failed call returns the same zeros.
QString TUtilitarios::HDDSerie(const QString& FDrive)
{
    const QString nenhum = QStringLiteral("00000000");
    QString drive = FDrive.trimmed();
    if (drive.endsWith(QLatin1Char(':'))) drive.chop(1);
    QString caminho;
    if (drive.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0)
        caminho = QStringLiteral("/");
    else if (drive.startsWith(QLatin1Char('/')))
        caminho = drive;
    else
        return nenhum;
    struct statvfs st {};
    if (statvfs(QFile::encodeName(caminho).constData(), &st) != 0) return nenhum;
    // Keeps the low 32 bits and pads to eight digits: 0x1a2b becomes "00001A2B".
    return QStringLiteral("%1").arg(quint32(st.f_fsid & 0xffffffffu), 8, 16, QLatin1Char('0')).toUpper();
}

// Knows only the version of the running program; any other file gives an empty string. Canonical
// paths are compared, so a symbolic link to the executable matches too.
QString TUtilitarios::GetVersao(const QString& Arquivo)
{
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // A file that does not exist has an empty canonical path, so without the first test two empty
    // paths would count as equal.
    if (exe.isEmpty() || QFileInfo(Arquivo).canonicalFilePath() != exe) return {};
    QStringList partes = QCoreApplication::applicationVersion().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (partes.isEmpty()) return {};
    QList<int> n;
    for (const QString& p : partes.mid(0, 4)) n << p.toInt();
    while (n.size() < 4) n << 0;
    return QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
}
