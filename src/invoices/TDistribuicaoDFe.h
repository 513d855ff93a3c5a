#pragma once
// Suppliers' notes addressed to the company, fetched from the tax authority's distribution
// service (DF-e), without widgets. The window asks the service through the fiscal layer's
// worker and hands each answer to Processar; a tool or a test may run the whole loop with
// Distribuir.
//
// Each answer is taken as hostile input: the fiscal layer refuses a DTD, bounds every unpacked
// document and checks it against its official schema; a document that does not unpack, does
// not parse or is off its schema, and one whose import fails (a whole note that needs the
// user's confirmation, its signature not trusted or its authorisation not shown, unless
// AConfirmar says so), is logged and skipped, never stopping the run. The protocol of a whole
// note the service delivers counts as the authority's word (TImportacaoNFeEntrada::
// ConferirDistribuicao). Every document unpacked is kept as a file under the data root's
// "ENTRADA" folder, by emitter CNPJ, year and month (the note's key tells them):
// "<key>-nfe.xml" for a whole note, which is then imported as a purchase through the key
// import (the same checks as a file, the addressee's included);
// "<key>-resNFe.xml" for a summary, which is also listed in NFE_DFE_RESUMOS until the whole
// note arrives (after the company's acknowledgement, event 210210); events by their id. A
// cancellation by the issuer (event 110111, its summary or the whole event registered) is kept
// for the note's key and marks its purchase, before or after the note arrives
// (TCancelamentoCompra): the note is never kept as authorised with payables to pay. (A
// query by one key imports nothing by itself: see ProcessarChave.)
//
// The last NSU of the company (CONFIG_EMPRESAS.NFE_ULTNSU) moves only after every document of
// the answer was stored, so a program stopped half way asks again for the same documents
// (an imported note is then found imported and skipped). 137 (nothing left) ends the run;
// 656 (consumo indevido) ends it and no request is sent for the company during the next hour
// (NFE_DFE_ESPERA, kept in the database, so also after the program starts again).
#include "TCompraNFe.h"

#include "platform/db/Connection.h"
#include "platform/fiscal/ws/SefazClient.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A whole note a query by key found, kept as a file for the caller to import.
struct TNotaDistribuida {
    QString Chave;
    QString NSU;
    QString NomeArquivo; // "<key>-nfe.xml", for TImportacaoNFeEntrada::ImportarXMLChave
    QString Arquivo; // where it was written
    qsizetype Tamanho = 0; // characters of its XML
};

struct TPassoDFe {
    int cStat = 0;
    QString xMotivo;
    QString UltNSU; // stored for the company after the answer
    QString MaxNSU;
    bool Continuar = false; // more documents wait: ask again with UltNSU
    bool EmEspera = false; // no request now (656 now or within the last hour)
    QDateTime EsperaAte;
    int Importadas = 0; // purchases written from whole notes
    int JaImportadas = 0; // whole notes the company had imported already
    int Resumos = 0; // summaries listed
    int Ignorados = 0; // documents logged and skipped
    QStringList Log; // the lines of the "Log" page
    QStringList Arquivos; // files written
    // A query by key: the whole notes found (not imported: the user is asked first), the
    // beginnings of the documents of an unknown kind, and the documents that could not be read
    // with the reason.
    std::vector<TNotaDistribuida> NotasCompletas;
    QStringList Desconhecidos;
    QStringList Erros;
    // The notes their issuer cancelled (event 110111, TCancelamentoCompra) whose purchase
    // changed: one message each, naming the note, for the user.
    QStringList Cancelamentos;
    int CancelamentosRecebidos = 0; // cancellation events kept (of notes imported or not yet)
};

// A summary received and not yet imported as a whole note.
struct TResumoDFe {
    QString Chave;
    QString NSU;
    QString CNPJEmitente;
    QString NomeEmitente;
    QString Emissao;
    zorv::Money Valor;
    QDateTime CienciaEm; // invalid: acknowledgement not sent
    int Compra = 0; // the purchase the whole note became (0: not yet)
};

class TDistribuicaoDFe {
public:
    TDistribuicaoDFe() = delete;

    // NFE_ULTNSU of the company, "000" when empty.
    static QString UltimoNSU(zorv::db::Connection& AConexao, int AEmpresa);
    static void GravarUltimoNSU(zorv::db::Connection& AConexao, int AEmpresa, const QString& ANSU);
    // The moment before which no request may be sent (invalid: none), as of AAgora.
    static QDateTime EsperaAte(zorv::db::Connection& AConexao, int AEmpresa, const QDateTime& AAgora);

    // Where a distributed document is kept: <data root>/ENTRADA/<emitter CNPJ>/20<yy>/<mm>/<name>
    // (<data root>/ENTRADA/<name> when the key is not 44 digits). Throws InOutError when the
    // name is not one plain file name (zorv::isPlainFileName).
    static QString ArquivoDoDocumento(const QString& AChave, const QString& ANome);

    // Stores the documents of one answer by last NSU (ANSUEnviado the NSU asked for), then
    // the answer's last NSU. AConfirmar is asked for a whole note whose signature is not
    // trustworthy (false: not imported, logged). An answer the service did not give (a
    // network failure) stores nothing and ends the run.
    static TPassoDFe Processar(zorv::db::Connection& AConexao, const TContextoCompra& AContexto,
                               const zorv::fiscal::ws::DistributionResult& AResposta, const QString& ANSUEnviado,
                               const QDateTime& AAgora, const std::function<bool(const TNotaEntrada&)>& AConfirmar = {});

    // The same for the answer of a query by key ("Baixar Nota pela Chave"): the NSU is not
    // touched; a 656 still makes the company wait. A whole note is kept as a file and listed in
    // NotasCompletas, not imported: the window asks the user, then imports it by its file name.
    static TPassoDFe ProcessarChave(zorv::db::Connection& AConexao, const TContextoCompra& AContexto,
                                    const zorv::fiscal::ws::DistributionResult& AResposta, const QDateTime& AAgora,
                                    const std::function<bool(const TNotaEntrada&)>& AConfirmar = {});

    // The whole run: asks (AConsultar, with the last NSU) and stores answers until the service
    // has nothing left, answers 656, or fails; nothing is asked while the company waits.
    // The steps' logs and counts summed up.
    static TPassoDFe Distribuir(zorv::db::Connection& AConexao, const TContextoCompra& AContexto,
                                const std::function<zorv::fiscal::ws::DistributionResult(const QString& ANSU)>& AConsultar,
                                const QDateTime& AAgora = QDateTime::currentDateTime(),
                                const std::function<bool(const TNotaEntrada&)>& AConfirmar = {});

    // The summaries of the company not yet imported whole, oldest first.
    static std::vector<TResumoDFe> Resumos(zorv::db::Connection& AConexao, int AEmpresa);
    // The company's acknowledgement of a note ("Ciência da Operação", 210210) for the fiscal
    // layer to send: sequence 1, at the Ambiente Nacional (cOrgao 91); ACNPJ the company's digits.
    static zorv::fiscal::ws::EventRequest Ciencia(const QString& AChave, const QString& ACNPJ);
    // Records the acknowledgement's answer (135/136 registered; 573 already registered).
    // Returns whether it is registered.
    static bool RegistrarCiencia(zorv::db::Connection& AConexao, int AEmpresa, const zorv::fiscal::ws::EventResult& AResultado);
};
