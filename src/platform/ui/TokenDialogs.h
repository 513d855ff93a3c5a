#pragma once
// The boxes of A3 certificates (smart cards, tokens): the picker that lists the certificates
// on the tokens present, and the masked PIN box the fiscal layer asks through.
#include "platform/fiscal/TokenStore.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace zorv::ui {

// The picker "Selecione o Certificado Digital (A3)": one row per certificate with holder,
// CNPJ/CPF, issuer, expiry and token. Returns the chosen certificate's serial number, empty
// when the user cancels (or there is nothing to choose: the box then says so).
QString selectTokenCertificate(QWidget* parent, const QList<fiscal::TokenCertificate>& certificates);

// The masked PIN box for a request; nothing when cancelled. Runs on the screen's thread: from
// another thread it is brought there and the caller waits for the answer.
std::optional<QByteArray> askTokenPin(const fiscal::PinRequest& request);

// Makes askTokenPin the program's PIN prompt (TokenStore::shared()). Once, at start-up.
void installTokenPinPrompt();

} // namespace zorv::ui
