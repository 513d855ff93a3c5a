#pragma once
// The seven NFC-e folders of the data root, read by position: 1 schemas ("Schemas/NFe"),
// 2 voided numbers, 3 generated documents, 4 events, 5 saved documents, 6 PDF, 7 the NFC-e
// log. The point of sale creates them and gives them to its fiscal engine.
#include <QStringList>

QStringList PastasNFCe();
// Creates every folder of PastasNFCe with its parents. Throws InOutError when one cannot be.
void CriarPastasNFCe();
