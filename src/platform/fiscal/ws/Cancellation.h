#pragma once
// The cancellation (event 110111) of an authorised document, asked so the authority is never
// asked twice for what it already did: first the answer saved for the key (a cancellation
// registered before whose posting failed or was killed), then the authority by the key
// (cancelled already: its registered event is taken and saved), and only then the event is
// sent. 135, 136 and 155 (out of time, still registered) are a cancellation. An event refused
// as a duplicate (573: another cancellation of the key registered between the query and the
// send, another terminal's) is settled by asking the key again: the registered one is taken.
//
// Shared by the NFC-e of the counter and the NF-e of the back office: the caller posts what it
// returns. Nothing here knows a table.
#include "platform/fiscal/ws/SefazClient.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace zorv::fiscal::ws {

struct Cancellation {
    bool registered = false; // the authority holds the cancellation
    bool noAnswer = false; // the authority could not be asked or did not answer
    int cStat = 0; // the event's status (or the query's, or the refusal's)
    QString xMotivo;
    QString nProt; // the event's protocol
    QString justification; // xJust as registered
    QDateTime when; // when the authority registered it
    QString file; // the procEventoNFe saved
    qint64 elapsedMs = 0; // spent in the exchanges
};

// A registered cancellation read from a procEventoNFe (its retEvento part); false when the
// document holds none.
bool readCancellation(const QByteArray& procEvento, Cancellation& c);

// The cancellation of that key saved in dir (110111<key>NN-procEventoNFe*.xml), registered.
Cancellation savedCancellation(const QString& dir, const QString& key);

// As described above, through client (its Settings::saveDir holds the saved answers). nProt
// empty: the protocol the query returns. step is told Activity::Querying before the query
// and Activity::Cancelling before the event. Our own failures (a key or a text the event
// cannot carry, a file that cannot be saved) come back as xMotivo, nothing registered.
Cancellation cancelDocument(SefazClient& client, const QString& key, const QString& author, QString nProt,
                            const QString& justification, const std::function<void(Activity)>& step = {});

} // namespace zorv::fiscal::ws
