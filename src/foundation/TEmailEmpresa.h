#pragma once
// A company's mail account for the NF-e and NFC-e mails, with the customer's DANFE in PDF made
// from the company's logo into the data root's PDF folders.
#include "domain/TServicos.h"

struct TDadosEmpresa;

struct TEmailEmpresa {
    // The SMTP account and sender of the company's e-mail settings (TServicos::ConfiguracaoEmail)
    // and the DANFE maker: a DANFE that cannot be made is logged and the XML goes alone.
    static TEnvioEmailNF Configuracao(const TDadosEmpresa& aEmpresa);
};
