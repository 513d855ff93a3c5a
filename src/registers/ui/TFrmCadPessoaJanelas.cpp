// The three windows over TFrmCadPessoa: what each one says of itself.
#include "TFrmCadColaborador.h"
#include "TFrmCadFornecedor.h"
#include "TFrmCadTransportadora.h"

namespace {

using Coluna = zorv::db::DatasetModel::Column;

// Every column of a people register, captioned as its edit page says it, then the register's own.
QList<Coluna> ColunasPessoa(const QList<Coluna>& AProprias)
{
    // Entries are filled by position: field, caption, then the optional values. CODIGO gives -1 in
    // the third place because its alignment is the fourth value and a braced list cannot skip a
    // place. The order of the entries is the order of the columns.
    QList<Coluna> colunas = {{QStringLiteral("CODIGO"), QStringLiteral("Código"), -1, Qt::AlignCenter},
                             {QStringLiteral("NOME"), QStringLiteral("Nome | Razão Social")},
                             {QStringLiteral("TIPO"), QStringLiteral("Tipo")},
                             {QStringLiteral("ATIVO"), QStringLiteral("Ativo")},
                             {QStringLiteral("CPF_CNPJ"), QStringLiteral("CPF | CNPJ")},
                             {QStringLiteral("RG_IE"), QStringLiteral("R.G. | I.E.")},
                             {QStringLiteral("NOME_FANTASIA"), QStringLiteral("Nome Fantasia")},
                             {QStringLiteral("END_CEP"), QStringLiteral("CEP")},
                             {QStringLiteral("END_ENDERECO"), QStringLiteral("Endereço")},
                             {QStringLiteral("END_NUMERO"), QStringLiteral("Número")},
                             {QStringLiteral("END_COMPLEMENTO"), QStringLiteral("Complemento")},
                             {QStringLiteral("END_BAIRRO"), QStringLiteral("Bairro")},
                             {QStringLiteral("END_IDCIDADE"), QStringLiteral("Cód. Cidade [IBGE]")},
                             {QStringLiteral("END_CIDADE"), QStringLiteral("Município")},
                             {QStringLiteral("END_IDUF"), QStringLiteral("Cód. UF")},
                             {QStringLiteral("END_UF"), QStringLiteral("UF")},
                             {QStringLiteral("END_REFERENCIA"), QStringLiteral("Ponto de Referência")},
                             {QStringLiteral("FONE"), QStringLiteral("Fone")},
                             {QStringLiteral("CELULAR"), QStringLiteral("Celular")},
                             {QStringLiteral("EMAIL"), QStringLiteral("E-mail")},
                             {QStringLiteral("CONTATO"), QStringLiteral("Contato")},
                             {QStringLiteral("OBS"), QStringLiteral("Observações")},
                             {QStringLiteral("DATA_CADASTRO"), QStringLiteral("Data do Cadastro")}};
    // The register's own columns go after the 23 common ones, in the order the caller gave them:
    // the carriers end with 23 + 4 = 27 columns and the staff with 23 + 3 = 26. An empty list
    // would give just the common ones.
    return colunas + AProprias;
}

} // namespace

// The configuration is filled by position, so the values must follow the field order of
// TConfigCadPessoa. The last two are both bool, and swapping them would still compile. Here the
// first false limits the registration check at the save to legal persons, and the second leaves
// out the staff's fields. The column list is written out with six columns instead of coming from
// ColunasPessoa, so a column added there does not appear for suppliers.
TFrmCadFornecedor::TFrmCadFornecedor(QWidget* parent)
    : TFrmCadPessoa({QStringLiteral("FrmCadFornecedor"),
                     QStringLiteral("Cadastro de Fornecedor"),
                     QStringLiteral("CAD_FORNECEDOR"),
                     {{QStringLiteral("CODIGO"), QStringLiteral("Código")},
                      {QStringLiteral("NOME"), QStringLiteral("Nome | Razão Social")},
                      {QStringLiteral("CPF_CNPJ"), QStringLiteral("CPF | CNPJ")},
                      {QStringLiteral("CELULAR"), QStringLiteral("Celular")},
                      {QStringLiteral("END_ENDERECO"), QStringLiteral("Endereço")},
                      {QStringLiteral("END_CIDADE"), QStringLiteral("Município")}},
                     false,
                     false},
                    parent)
{}

// The pair true, false means that the state registration is checked at every save and that the
// staff's fields stay null. Both equal the defaults of TConfigCadPessoa, but are written out. The
// average rating carries a 2 in the third place, as the money columns of the staff do.
TFrmCadTransportadora::TFrmCadTransportadora(QWidget* parent)
    : TFrmCadPessoa({QStringLiteral("FrmCadTransportadora"), QStringLiteral("Cadastro de Transportadora"),
                     QStringLiteral("CAD_TRANSPORTADORA"),
                     ColunasPessoa({{QStringLiteral("TRANSPORTADORA_PLACA"), QStringLiteral("Placa")},
                                    {QStringLiteral("TIPO_VEICULO"), QStringLiteral("Tipo de Veículo")},
                                    {QStringLiteral("AVALIACAO_MEDIA"), QStringLiteral("Avaliação Média"), 2},
                                    {QStringLiteral("ACEITA_ENTREGA"), QStringLiteral("Aceita Entrega")}}),
                     true, false},
                    parent)
{}

// The last true asks the shared window for the classification, salary and commission edits, which
// are null in the other two windows. The three columns added here are the list's side of those
// same fields, so a change to one side usually needs the other.
TFrmCadColaborador::TFrmCadColaborador(QWidget* parent)
    : TFrmCadPessoa({QStringLiteral("FrmCadColaborador"), QStringLiteral("Cadastro de Colaborador"),
                     QStringLiteral("CAD_COLABORADOR"),
                     ColunasPessoa({{QStringLiteral("CLASSIFICACAO"), QStringLiteral("Classificação")},
                                    {QStringLiteral("SALARIO"), QStringLiteral("Salário"), 2},
                                    {QStringLiteral("COMISSAO"), QStringLiteral("Comissão %"), 2}}),
                     true, true},
                    parent)
{}
