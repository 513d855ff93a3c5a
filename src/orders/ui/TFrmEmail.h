#pragma once
// "Enviar Email": e-mail through the company's SMTP server, with the address, subject and
// one-line message the caller sets, in up to three modes:
//   AnexaArquivo  the message with the listed files (the order list: the order's PDF), each
//                 described by vTituloAnexo;
//   eNotaFiscal   the NF-e the caller loaded (ArquivoNFe) with its DANFE as PDF;
//   eCTe          the CT-e the caller loaded (ArquivoCTe), its XML (there is no DACTE layout).
// Each mode set sends its own mail, in that order; the NF-e's shows the wait window
// "Enviando Email ...". Every step of a send shows in the progress bar and the (hidden) status
// label, and is told by EtapaEnvio. F5 sends, Esc closes; after the sends the window closes,
// after a failure it stays open with what was typed. The sending runs off the screen's thread,
// the window taking no key meanwhile.
//
// The SMTP account is the company's (TUtilitarios::ConfiguracaoEmail): with its SSL setting
// on, port 465 speaks TLS from the first byte and any other port upgrades with STARTTLS
// (required); off, plain SMTP. The server certificate is always verified.
#include "domain/TDadosEmpresa.h"
#include "platform/net/SmtpClient.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class TFrmEmail : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEmail(QWidget* parent = nullptr);
    ~TFrmEmail() override;

    // Set by the caller before showing.
    QString vNome; // the sender's display name
    QString vTipo; // the document kind ("NFE")
    QString vTituloAnexo; // what the attachments are: the description of each
    bool AnexaArquivo = false;
    bool eNotaFiscal = false;
    bool eCTe = false;
    // The documents of the fiscal modes: the XML file of the NF-e and of the CT-e.
    QString ArquivoNFe;
    QString ArquivoCTe;

    // The text of each step of a send (zorv::net::SmtpStep, by its order); empty for the
    // steps that have none.
    static QString TextoEtapa(int AEtapa);

    // The SMTP settings a send uses (the company's account); tests point them at their server.
    zorv::net::SmtpSettings ConfiguracaoSmtp() const;
    std::function<void(zorv::net::SmtpSettings&)> AjustarSmtp;

    // "F5| Enviar": true when the mail was sent (the window then closes).
    bool Enviar();
    void AdicionarAnexo();
    void ExcluirAnexo();

    QLineEdit* edtEmail;
    QLineEdit* EdtAssunto;
    QLineEdit* edtMensagem;
    QListWidget* LstAnexo;
    QPushButton* btnAdicionarAnexo;
    QPushButton* btnExcluirAnexo;
    QLabel* lblStatus;
    QProgressBar* pgbEnvio;
    QPushButton* btnEnviar;
    QPushButton* btnFechar;

signals:
    // A step of a send, with its text (TextoEtapa).
    void EtapaEnvio(int AEtapa, const QString& ATexto);

protected:
    void keyPressEvent(QKeyEvent* AEvento) override;

private:
    // What a send takes from the form, read on the screen's thread.
    struct TDadosEnvio {
        TDadosEmpresa Empresa;
        QString Nome, Email, Assunto, Mensagem, TituloAnexo;
        bool AnexaArquivo = false, eNotaFiscal = false, eCTe = false;
        QStringList Anexos;
        QString ArquivoNFe, ArquivoCTe;
    };
    TDadosEnvio DadosEnvio() const;
    // The mails of the modes set, their files read: throws when one cannot be read.
    static QList<zorv::net::MailMessage> Mensagens(const TDadosEnvio& ADados);
    void Progresso(int AEtapa, const QString& AAssunto);
};

extern TFrmEmail* FrmEmail;
