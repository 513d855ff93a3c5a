#pragma once
// What follows an NF-e's authorisation, once the note is closed and booked: its DANFE written
// as a PDF and printed on the default printer (when there is one), and its XML mailed to the
// customer and to the accountant as the company's settings say. The mails are recorded first
// (VENDAS_EMAIL) and then sent: one the server does not take is logged and stays pending, to
// be sent again later with the other pending mails. Nothing here raises or undoes the note.
#include "domain/TContextoOperacao.h"
#include "domain/TServicos.h"
#include "platform/report/Danfe.h"

#include <QString>
#include <QStringList>

namespace zorv::db {
class Connection;
} // namespace zorv::db

struct TConfigDocumentosNFe {
    TContextoOperacao Contexto;
    TEnvioEmailNF Email; // the mail account (no host: nothing is mailed)
    zorv::report::DanfeSettings Danfe;
    QString PastaPDF; // where the DANFE's PDF goes; empty: none written
    bool Imprimir = true; // print on the default printer when there is one
};

struct TResultadoDocumentosNFe {
    QString ArquivoPDF;
    bool Impresso = false;
    QString ErroImpressao; // the DANFE could not be made or printed
    int EmailsEnviados = 0, EmailsPendentes = 0;
    QStringList ErrosEmail; // each logged; the mail stays pending
    QStringList Avisos;
};

class TDocumentosNFe {
public:
    TDocumentosNFe(zorv::db::Connection& aConexao, TConfigDocumentosNFe aConfig);

    // The DANFE and the mails of authorised note aVenda (its NFE_ARQUIVO).
    TResultadoDocumentosNFe Concluir(int aVenda);

private:
    zorv::db::Connection& m_conexao;
    TConfigDocumentosNFe m_config;
};
