#include "TdmNFe.h"

TdmNFe* dmNFe = nullptr;

TdmNFe::TdmNFe(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("dmNFe"));
    dmNFe = this;
}

TdmNFe::~TdmNFe()
{
    if (dmNFe == this) dmNFe = nullptr;
}
