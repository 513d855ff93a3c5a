#pragma once
// What a kill of the point of sale can leave half done, finished: at the start of the sale
// window (before the operator can act) and before any open sale is discarded.
//
// Rules kept here:
// - A sale with an NFC-e number and an access key is never deleted. The authority is asked by
//   the stored key first (TNFCeService::ConsultarVenda): authorised -> the sale is stored as
//   authorised ("TRANSMITIDO", its protocol and nfeProc) and its payments posted; from then on
//   only the NFC-e cancellation undoes it. Unknown to the authority -> at the start the sale
//   stays open (the operator may restore it and send it again with the same number); when it
//   is discarded it keeps its number for voiding (TVendaPDV::DescartarVenda). No answer -> the
//   sale is neither completed nor discarded: the discard is refused and said so.
// - The payments of every concluded sale of the terminal that were never posted are posted
//   (TRegistraPgtPDV::RegistrarPendentes: all or nothing per sale, never twice).
// - The numbers drawn and never authorised are listed for the operator to void
//   (TVendaPDV::NumerosAInutilizar).
//
// No widget: it works on the connection it is given (a worker's own attachment when a window
// runs it off the screen's thread) and returns what it did.
#include "pos/TNFCeService.h"
#include "pos/TRegistraPgtPDV.h"
#include "pos/TVendaPDV.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TResultadoRecuperacao {
    int Autorizadas = 0; // open sales found authorised and completed
    int Registradas = 0; // concluded sales whose payments were posted now
    QStringList Falhas; // what could not be finished (the authority not answering, a posting refused)
    QList<TNumeroAInutilizar> AInutilizar;

    // The text for the operator ("" when there is nothing to tell).
    QString Mensagem() const;
};

enum class TAcaoDescarte {
    Excluida, // no fiscal number: deleted
    RetidaParaInutilizar, // unknown to the authority (or never sent): kept "CANCELADO" with its number
    Concluida, // the authority had authorised it: completed, not discarded
    Recusada, // the authority could not tell: nothing was changed
};

struct TResultadoDescarte {
    TAcaoDescarte Acao = TAcaoDescarte::Recusada;
    QString Mensagem; // what to tell ("" for a plain deletion)
};

class TRecuperacaoPDV {
public:
    TRecuperacaoPDV(zorv::db::Connection& aConexao, TConfigNFCe aConfig);

    std::function<void(const QString&)> OnStatusChange;

    // The terminal's work left by a kill: its open sales with a key settled with the
    // authority, the payments of its concluded sales posted, the numbers to void listed.
    TResultadoRecuperacao Recuperar(const TContextoVenda& c);

    // The open sale aVenda discarded as the rules above say.
    TResultadoDescarte Descartar(const TContextoVenda& c, int aVenda);

private:
    // Asks the authority about an open sale with a key; completes it when authorised.
    TSituacaoChave Consultar(int aVenda, QString& aErro);

    zorv::db::Connection& m_conexao;
    TConfigNFCe m_config;
};
