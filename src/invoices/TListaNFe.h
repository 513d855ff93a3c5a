#pragma once
// The list of the company's NF-e (VENDAS with TIPO_NF "NFE") of the NF-e window, and what its
// actions check before they start.
//
// Rules kept here:
// - Every note is listed under one status tab at least: besides the tabs of the known codes
//   ("1" open, "100"/"150" authorised, "3" cancelled, "4" duplicate, "5" voided, "110"/"301"/
//   "302" denied, "7" contingency, "0" without fiscal value), "Rejeitada/Pendente" lists any
//   other code (a rejection stored by the issue) and the open notes numbered and sent without an
//   answer (the ones the issue sends again), so they can be corrected, sent again or cancelled.
// - The filters (customer, period, search column) are parameters; a partly typed date sets no
//   bound; a "Total" that is not a number leaves the search out.
// - The cash-register precondition of a new note, an alteration and the events reads the
//   terminal's name from the context (its CONFIG_TERMINAIS NOME), the one source of it.
#include "domain/TContextoOperacao.h"
#include "domain/TListaDocumentos.h"
#include "platform/core/Money.h"
#include "platform/db/Connection.h"
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/report/Danfe.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The status tabs, in their order on the window.
enum class TAbaNFe {
    Aberta,
    Transmitida,
    Cancelada,
    Duplicidade,
    Inutilizada,
    Denegada,
    Contingencia,
    SemValorFiscal,
    RejeitadaPendente
};

struct TFiltroNFe : TFiltroDocumento {
    TAbaNFe Aba = TAbaNFe::Aberta;
};

struct TNotaListada {
    int Codigo = 0;
    int Numero = 0;
    QString Serie;
    QDate Emissao;
    QDate Saida;
    QString Cliente;
    QString Email;
    QString Chave;
    QString Protocolo;
    QString Recibo;
    zorv::Money Total;
    QString Status;
    QString SituacaoCodigo;
    QString SituacaoSefaz;
    QString Transmitido;
    QString Arquivo;
};

class TListaNFe {
public:
    TListaNFe(zorv::db::Connection& aConexao, TContextoOperacao aContexto);

    static QString TituloDaAba(TAbaNFe aAba); // "Aberta", ..., "Rejeitada/Pendente"
    static QStringList CodigosDaAba(TAbaNFe aAba); // empty for RejeitadaPendente

    // The statement of the list and its parameters (the benchmark runs it directly).
    QString SqlLista(const TFiltroNFe& aFiltro, zorv::db::Params& aParametros) const;
    QList<TNotaListada> Listar(const TFiltroNFe& aFiltro) const;
    QList<TItemDocumento> Itens(int aVenda) const;
    // The customer filter's entries: the active customers as "NAME | CPF/CNPJ" (or "Sem
    // CPF/CNPJ") by name; the window puts "<Todos os clientes>" (code 0) first.
    QList<std::pair<int, QString>> Clientes() const;

    // Why a new note, an alteration or an event cannot start for want of the operator's open
    // cash register on this terminal ("" when it can).
    QString RecusaCaixa() const;
    // Why the note cannot be altered ("" when it can): open ("1"), duplicate ("4"), contingency
    // ("7") and rejected notes still open can.
    static QString RecusaAlteracao(const TNotaListada& aLinha);
    // "Arquivo XML não foi encontrado..." when the note's XML file is missing ("" when present).
    static QString RecusaArquivoXML(const TNotaListada& aLinha);

    // The DANFE of the note for printing: the stored protocol on it, the cancelled layout for a
    // cancelled note ("3"). aErro gets the refusal ("Chave de acesso da NFe não informada!",
    // "Arquivo XML não encontrado: <file>", "Erro ao carregar o arquivo XML da NFe!") and the
    // result is empty; a failure while drawing is thrown.
    static std::unique_ptr<zorv::report::Danfe> Danfe(const TNotaListada& aLinha, zorv::report::DanfeSettings aAjustes,
                                                      QString& aErro);

    // The note's situation at the authority, asked by its key (waits on the network).
    static zorv::fiscal::ws::QueryResult ConsultarSituacao(const zorv::fiscal::ws::Settings& aWebServices, const QString& aChave);
    // The lines the situation window shows of an answer (or why there is none).
    static QStringList TextoSituacao(const zorv::fiscal::ws::QueryResult& aResposta);

private:
    zorv::db::Connection& m_conexao;
    TContextoOperacao m_contexto;
};
