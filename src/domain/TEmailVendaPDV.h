#pragma once
// The e-mails of a concluded counter sale: the XML (and DANFE) to the customer who gave a
// document, the XML to the accountant unless the NFC-e went out in contingency. They are
// recorded first (VENDAS_EMAIL, one row per sale and recipient) and then sent; a mail the
// server does not take is logged and stays pending with its error, to be sent again by
// Enviar later. Nothing here raises, opens a box or touches the sale: a concluded sale is
// never undone or held up by its mail. The mail itself is TServicos::EnviarEmailVenda's.
#include "domain/TDadosEmpresa.h"
#include "domain/TRegistroLog.h"
#include "domain/TServicos.h"

#include <QString>
#include <QStringList>

namespace zorv::db {
class Connection;
} // namespace zorv::db

class TEmailVendaPDV {
public:
    TEmailVendaPDV(zorv::db::Connection& aConexao, TDadosEmpresa aEmpresa, TEnvioEmailNF aEnvio);

    int UsuarioID = 0; // who the log lines name
    TRegistrarLog Log; // where they go (none: nowhere)
    QString Documento = QStringLiteral("NFC-e"); // the document the error lines name

    struct TResultado {
        int Enviados = 0;
        int Pendentes = 0; // not taken by the server this time: sent again later
        QStringList Avisos; // nothing to send (no address, no XML), as the program words it
        QStringList Erros; // "Erro ao enviar e-mail da NFC-e: <reason>", one per failure
    };

    // Records the mails of the conclusion of sale aVenda: the customer's copy when the sale
    // names a document (CLIENTE_CPFCNPJ) and the mail server is set; the accountant's when the
    // company sends the accountant the XML (EMAIL_ENVIA_XML "SIM"), the server is set and
    // aContingencia is false. A sale without a fiscal document (no access key) mails nothing.
    // A mail already recorded for the sale is not recorded again. Database errors are logged
    // and given back in Erros.
    TResultado Agendar(int aVenda, bool aContingencia);
    // The accountant's copy alone, when the company sends the accountant the XML: after a
    // document sent in contingency is authorised (the conclusion left the accountant out), and
    // after a cancellation (the document with its cancellation event: a mail of its own, also
    // when the accountant had the authorised one). Recorded, then sent as Enviar does.
    TResultado EnviarAoContador(int aVenda);
    TResultado EnviarAoContador(const QList<int>& aVendas);
    TResultado EnviarCancelamentoAoContador(int aVenda);
    // Sends the pending mails of sale aVenda, or of every sale of the company when 0.
    TResultado Enviar(int aVenda = 0);
    // Agendar, then Enviar for that sale.
    TResultado EnviarDaVenda(int aVenda, bool aContingencia);

private:
    void Registrar(TResultado& r, const QString& aErro);
    void AgendarDestinos(TResultado& r, int aVenda, const QStringList& aDestinos);

    zorv::db::Connection& FConexao;
    TDadosEmpresa FEmpresa;
    TEnvioEmailNF FEnvio;
};
