#pragma once
// The staff register over CAD_COLABORADOR ("Cadastro de Colaborador"): sellers, representatives,
// cashiers and managers, with classification, salary and commission.
#include "TFrmCadPessoa.h"

class TFrmCadColaborador : public TFrmCadPessoa {
    Q_OBJECT
public:
    explicit TFrmCadColaborador(QWidget* parent = nullptr);
};
