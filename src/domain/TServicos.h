#pragma once
// The settings of the fiscal engine and of the receipt printer as the company's and the
// terminal's rows name them, the e-mailing of fiscal XML files, the internet probe and the
// machine's identifiers (the service routines of TUtilitarios, which windows reach through
// it). Nothing here shows a box or reads the program's session.
#include "domain/TDadosEmpresa.h"

#include "platform/devices/ReceiptPrinterModel.h"
#include "platform/net/SmtpClient.h"

#include <QString>

#include <functional>

namespace zorv::db {
class Connection;
} // namespace zorv::db
namespace zorv::fiscal::ws {
struct Settings;
} // namespace zorv::fiscal::ws

// The SSL presets of the company setting NFE_SSL_TIPO.
enum class TTipoSSL { OpenSSL, Capicom, WinCrypt };
// The TLS setting NFE_TSL_TIPO.
enum class TTipoTLS { LT_all, LT_TLSv1_2 };

// Makes the DANFE PDF of a fiscal XML file for the customer's copy: the PDF's path, empty when
// none could be made (the XML then goes alone).
using TGeradorDanfePdf = std::function<QString(const QString& aArquivoXml)>;

// What e-mailing a fiscal document needs besides the sale: the company's SMTP account and
// sender, and the maker of the DANFE PDF for the customer copy. Without a maker the customer
// receives the XML only.
struct TEnvioEmailNF {
    zorv::net::SmtpSettings Smtp;
    QString Remetente; // sender address (EMAIL_USUARIO)
    QString NomeRemetente; // sender name (EMAIL_NOME)
    TGeradorDanfePdf GerarDanfePdf;
};

// What a sale's mail came to.
enum class TResultadoEmail { Enviado, Desligado, SemDestinatario, SemArquivo };

class TServicos {
public:
    TServicos() = delete;

    // Sets the fiscal engine's crypto, HTTP and XML-signature libraries for the preset named
    // by aTipoSSL (trimmed, any case): "OPENSSL", "CAPICOM", "WINCRYPT" or empty. Here every
    // preset is the same stack: OpenSSL for the certificate (a PFX file), libcurl for the web
    // services and xmlsec for the signature, so the settings are pointed at the built-in signer.
    // Any other name throws "Tipo de SSL não reconhecido: <aTipoSSL>" and changes nothing.
    static TTipoSSL SetCertificadoDigital(zorv::fiscal::ws::Settings& aSettings, const QString& aTipoSSL);
    // LT_TLSv1_2 when aTipoSSL is exactly "LT_TLSV1_2", else LT_all. The web services never
    // speak anything older than TLS 1.2, so both leave the settings as they are.
    static TTipoTLS SetCertificadoSeguranca(zorv::fiscal::ws::Settings& aSettings, const QString& aTipoSSL);
    // The receipt-printer model of a MODELOESCPOS setting (any case); Text when unknown.
    static zorv::devices::ReceiptPrinterModel StrToModeloPosPrinter(const QString& aModelo);

    // The SMTP account and sender of a company's e-mail settings, with the DANFE maker given.
    static TEnvioEmailNF ConfiguracaoEmail(const TDadosEmpresa& aEmpresa, TGeradorDanfePdf aGerarDanfePdf = {});
    // The mail of a sale's XML to its customer (aContador false: when EMAIL_NFE_ENVIA is not
    // "NAO" or aManual) or to the accountant (aContador true: EMAIL_ENVIA_XML_EMAIL when
    // EMAIL_ENVIA_XML is "SIM"), on the connection given. Desligado when the company's setting
    // or the missing SMTP host says no mail; SemDestinatario / SemArquivo when there is no
    // address or no XML file; Enviado once the server took it. aAoEnviar, when given, is told
    // the number label and the address just before the server is contacted. A mail failure
    // raises SmtpError; nothing stored is touched.
    static TResultadoEmail EnviarEmailVenda(zorv::db::Connection& aConexao, const TDadosEmpresa& aEmpresa, int aVenda,
                                            const TEnvioEmailNF& aEnvio, bool aManual, bool aContador,
                                            const std::function<void(const QString&, const QString&)>& aAoEnviar = {});

    // True when a TCP connection to the probe's host opens within one second.
    static bool CheckInternet();
    // Where CheckInternet connects (default 1.1.1.1, port 80: an address, so no name
    // resolution can hold the probe past its time-out).
    static void DefinirDestinoCheckInternet(const QString& aHost, int aPorta);
    // The volume serial of the drive: "C" (the system drive, "/") or a path; eight upper-case
    // hexadecimal digits, "00000000" on any error or for another drive letter.
    static QString HDDSerie(const QString& FDrive);
    // The version of the file as "a.b.c.d": the program's own version for the running
    // executable; empty for any other file (files here carry no version resource).
    static QString GetVersao(const QString& Arquivo);
};
