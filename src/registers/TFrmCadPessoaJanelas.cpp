// The three windows over TFrmCadPessoa: what each one says of itself.
#include "TFrmCadColaborador.h"
#include "TFrmCadFornecedor.h"
#include "TFrmCadTransportadora.h"

// The braced values are matched by position, so one inserted or moved would land in another
// setting. This window lists its own six columns, each paired with the caption shown for it, and
// passes false for both flags.
TFrmCadFornecedor::TFrmCadFornecedor(QWidget* parent)
    : TFrmCadPessoa({QStringLiteral("FrmCadFornecedor"), QStringLiteral("Cadastro de Fornecedor"), QStringLiteral("CAD_FORNECEDOR"),
                     {{QStringLiteral("CODIGO"), QStringLiteral("Código")},
                      {QStringLiteral("NOME"), QStringLiteral("Nome | Razão Social")},
                      {QStringLiteral("CPF_CNPJ"), QStringLiteral("CPF | CNPJ")},
                      {QStringLiteral("CELULAR"), QStringLiteral("Celular")},
                      {QStringLiteral("END_ENDERECO"), QStringLiteral("Endereço")},
                      {QStringLiteral("END_CIDADE"), QStringLiteral("Município")}},
                     false, false},
                    parent)
{
}

// Passes an empty column list, unlike the supplier window, and sets only the first flag.
TFrmCadTransportadora::TFrmCadTransportadora(QWidget* parent)
    : TFrmCadPessoa({QStringLiteral("FrmCadTransportadora"), QStringLiteral("Cadastro de Transportadora"),
                     QStringLiteral("CAD_TRANSPORTADORA"), {}, true, false},
                    parent)
{
}

// Also passes an empty column list; of the three windows it is the one that sets both flags.
TFrmCadColaborador::TFrmCadColaborador(QWidget* parent)
    : TFrmCadPessoa({QStringLiteral("FrmCadColaborador"), QStringLiteral("Cadastro de Colaborador"), QStringLiteral("CAD_COLABORADOR"),
                     {}, true, true},
                    parent)
{
}
