#pragma once
// "Enviar Email": one e-mail through the company's SMTP server, with the address, subject,
// one-line message and attached files the caller sets (the order list: the order's PDF).
// F5 sends, Esc closes; after a send the window closes, after a failure it stays open with
// what was typed. The sending runs off the screen's thread, the window taking no key
// meanwhile.
//
// The SMTP account is the company's (TUtilitarios::ConfiguracaoEmail): with its SSL setting
// on, port 465 speaks TLS from the first byte and any other port upgrades with STARTTLS
// (required); off, plain SMTP. The server certificate is always verified.
#include "platform/net/SmtpClient.h"

#include <QDialog>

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
    QString vTituloAnexo; // what the attachments are
    bool AnexaArquivo = false;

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

protected:
    void keyPressEvent(QKeyEvent* AEvento) override;

private:
    void Progresso(int AEtapa, const QString& ATexto);
};

extern TFrmEmail* FrmEmail;
