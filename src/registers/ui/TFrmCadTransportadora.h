#pragma once
// The carrier and delivery people register over CAD_TRANSPORTADORA ("Cadastro de Transportadora").
#include "TFrmCadPessoa.h"

class TFrmCadTransportadora : public TFrmCadPessoa {
    Q_OBJECT
public:
    explicit TFrmCadTransportadora(QWidget* parent = nullptr);
};
