#pragma once
// Who works where: the company's row, the terminal's name and the operator. Every rule of this
// library takes it (or the part it needs) as an argument; the windows build it from the
// program's session (ContextoDaSessao in foundation/TSessaoEmpresa.h), the tests and workers
// fill it themselves.
#include "domain/TDadosEmpresa.h"
#include "domain/TRegistroLog.h"

#include <QString>

struct TContextoOperacao {
    TDadosEmpresa Empresa; // the CONFIG_EMPRESAS row (EMPRESA 0: none selected)
    TDadosTerminal DadosTerminal; // the CONFIG_TERMINAIS row of this computer (its settings)
    QString Terminal; // its NOME
    int Usuario = 0; // the operator's ID (0: none)
    QString NomeUsuario; // the operator's name
    TRegistrarLog Log; // where the rules' log lines go (none: nowhere)

    int IDEmpresa() const { return Empresa.EMPRESA; }
};
