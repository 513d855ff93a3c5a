#pragma once
// The supplier register over CAD_FORNECEDOR ("Cadastro de Fornecedor"): the people register's
// layout; the save checks the state registration of legal persons only.
#include "TFrmCadPessoa.h"

class TFrmCadFornecedor : public TFrmCadPessoa {
    Q_OBJECT
public:
    explicit TFrmCadFornecedor(QWidget* parent = nullptr);
};
