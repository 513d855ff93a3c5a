#pragma once
// What F5 runs once the payments of the open sale are stored and cover its total: the fiscal
// document (TNFCeService) or the non-fiscal receipt, then the payments posted (TRegistraPgtPDV:
// cash register, PIX to the bank, the customer and the imported order), the documents
// e-mailed and the cash drawer opened.
//
// No widget and no message box: it works on the connection it is given, so the sale window
// runs it off the screen's thread on an attachment of its own, shows the status texts as they
// come and the result's message at the end.
//
// Rules:
//  - the sale is concluded when its document was authorised or issued in contingency (or its
//    receipt printed on a non-fiscal terminal); what fails after that never undoes it: a
//    payment posting that fails (a closed register, the database) is kept for a retry
//    (TRegistraPgtPDV posts a sale once, all or nothing), an e-mail that fails stays pending
//    (TEmailVendaPDV) and is sent again later;
//  - a document that could not be issued leaves the sale "ABERTO" with its number and payments.
#include "domain/TDadosEmpresa.h"
#include "domain/TRegistroLog.h"
#include "domain/TServicos.h"
#include "pos/TNFCeService.h"
#include "pos/TVendaPDV.h"

#include <QStringList>

#include <vector>

struct TConfigConclusao {
    TConfigNFCe NFCe;
    TContextoVenda Contexto; // company, terminal and operator
    bool TipoVendaFiscal = true;
    QString NaturezaFiscal = QStringLiteral("NFCE");
    int PlanoContaVendas = 0; // PLA_CONTAS_VENDASPADRAO
    int IDBancoPIX = 0; // PIX_IDBANCO
    TDadosEmpresa Empresa; // the e-mail settings of the company
    TEnvioEmailNF Email; // the company's account (no host: no e-mail)
    QString Operador; // the operator's name on the non-fiscal receipt
    TRegistrarLog Log; // where the mails' failures are logged

    // From the sale module as it is configured and its context (company, terminal, operator,
    // log).
    static TConfigConclusao DoModulo(const TModuloPDV& aModulo, const TContextoVenda& aContexto, bool aFiscal,
                                     const QString& aNatureza);
};

// What F5 came to.
enum class TDesfechoVenda {
    Concluida, // the document or receipt issued: the window starts a new sale
    VendaNaoEncontrada, // no such sale
    DocumentoRecusado, // the sale lacks what its document needs (nothing was spent)
    SemNumeracao, // no fiscal number could be drawn
    SemCertificado, // no certificate to sign with: nothing was spent, the sale stays open
    Pendente, // the document was not issued: the sale stays open with its number and payments
    PagamentoInsuficiente, // the payments do not cover the total: nothing was written
    Falha, // the conclusion itself failed before it could tell
};

// The title of the box that tells an outcome, in one place ("" for Concluida).
QString TituloDesfecho(TDesfechoVenda aDesfecho);

// One box to show for what failed after the conclusion.
struct TAvisoConclusao {
    QString Titulo;
    QString Texto;
};

struct TResultadoConclusao {
    TDesfechoVenda Desfecho = TDesfechoVenda::Pendente;
    bool Contingencia = false;
    QString Mensagem; // what to tell ("" nothing)
    QStringList Falhas; // what failed after the conclusion (to log; the sale stays concluded)
    // The same failures by kind: the payments' posting (its reason; the sale had PIX too), the
    // e-mails ("Erro ao enviar e-mail da NFC-e: ..."), the rest (the drawer).
    QString ErroRegistro;
    bool RegistroComPIX = false;
    QStringList ErrosEmail;
    QStringList OutrasFalhas;
    QString ErroImpressao; // why the receipt was not printed ("" printed; the sale stays concluded)
    // With no receipt printer set up on the terminal nothing is printed: the window shows the
    // receipt's text (non-fiscal), or the DANFCe of this NFC-e XML, in a preview that prints
    // on a page printer or saves a PDF.
    QStringList CupomVisualizar;
    QByteArray DanfceVisualizar;

    bool Concluida() const { return Desfecho == TDesfechoVenda::Concluida; }
    // The boxes of the failures after the conclusion, each kind in its own: the posting of
    // the cash rows under "Erro de Registro" (and, for a sale with PIX, the PIX's), each
    // e-mail under "EMAIL", the rest together under "Erro Crítico".
    std::vector<TAvisoConclusao> AvisosFalhas() const;
};

class TConclusaoVendaPDV {
public:
    TConclusaoVendaPDV(zorv::db::Connection& aConexao, TConfigConclusao aConfig);

    std::function<void(const QString&)> OnStatusChange;
    // Each failure of the fiscal document as it happens ("Falha ao processar NFC-e: ...").
    std::function<void(const QString&)> OnNFCeError;

    TResultadoConclusao Concluir(int aVenda);

    // Why the payments stored on the sale do not cover its total ("" when they do): the amount
    // received against TOTAL_NF, both rounded to the centavo. Concluir refuses a non-fiscal sale
    // with this message (the NFC-e guards its own); the sale window tells it before concluding.
    static QString PendenciaPagamento(zorv::db::Connection& aConexao, int aVenda);

    // The payments of a concluded sale posted again (after a failure). Throws as
    // TRegistraPgtPDV::Registrar.
    void RegistrarPagamentos(int aVenda);

private:
    zorv::db::Connection& m_conexao;
    TConfigConclusao m_config;
};
