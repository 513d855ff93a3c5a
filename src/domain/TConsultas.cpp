// The NFC-e numbering, batch numbers and the one-value look-ups.
#include "domain/TConsultas.h"

#include "domain/TClienteRecord.h"
#include "platform/core/Cnpj.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QThread>

#include <optional>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Query;
using zorv::db::Value;

namespace {

QString porReferencia(const QString& s)
{
    // Only the argument is normalised, the column is compared as stored: " ab-12 " is looked up as
    // "AB-12".
    return s.trimmed().toUpper();
}

// The first row of a select, or none.
std::optional<std::vector<Value>> primeiraLinha(Query& q)
{
    // Opens the query itself, so the caller must have set the text and bound the parameters and
    // must not have opened it.
    q.open();
    if (!q.next()) return std::nullopt;
    std::vector<Value> row = q.row();
    q.close();
    return row;
}

// One column, by name, of the first row of the select; none when no row comes back. A name
// the select lacks throws ArgumentError.
std::optional<Value> primeiroValor(zorv::db::Connection& c, const QString& sql, const Params& params, const QString& coluna)
{
    Query q(c);
    q.setSql(sql);
    q.bind(params);
    q.open();
    // No row ends the look-up before the column name is used, so a misspelt name shows up only
    // once the select finds something.
    if (!q.next()) return std::nullopt;
    Value v = q.value(coluna.trimmed());
    q.close();
    return v;
}

} // namespace

TConsultas::TConsultas(zorv::db::Connection& aConexao, const TDadosEmpresa& aEmpresa) : m_conexao(aConexao), m_empresa(aEmpresa)
{}

std::optional<Value> TConsultas::primeiroValor(const QString& sql, const Params& params, const QString& coluna) const
{
    // The leading :: reaches the free function above; inside a member function the plain name
    // would find the member first.
    return ::primeiroValor(m_conexao, sql, params, coluna);
}

// The product of the company read by one condition; none when no row.
std::optional<Value> TConsultas::campoProduto(const QString& condicao, const Params& params, const QString& campo) const
{
    // A copy, because the company parameter is added to the caller's list. A condition must
    // therefore not use :EMPRESA for a value of its own.
    Params p = params;
    p.emplace_back(QStringLiteral("EMPRESA"), m_empresa.EMPRESA);
    // The condition is joined as plain text after the AND, so its values have to travel in the
    // parameters, and one holding an OR would need its own brackets to stay within the company.
    // All columns are selected because the field is chosen at run time.
    return primeiroValor(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE EMPRESA = :EMPRESA AND ") + condicao, p, campo);
}

std::optional<Value> TConsultas::campoProdutoPorReferencia(const QString& referencia, const QString& campo) const
{
    return campoProduto(QStringLiteral("REFERENCIA = :REFERENCIA"), {{QStringLiteral("REFERENCIA"), porReferencia(referencia)}},
                        campo);
}

// The code the product-field look-ups fall back to: the product of that exact reference, or
// the argument read as a product code.
int TConsultas::codigoAlternativo(const QString& aProduto) const
{
    // The reference wins over the code: "45" is first sought as a reference, and only when no
    // product of the company bears it does it become code 45. Text that is no number, or passes
    // the int range, gives 0.
    const int id = GetIDProduto(aProduto);
    if (id > 0) return id;
    bool ok = false;
    const int n = aProduto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

std::optional<Value> TConsultas::campoProdutoPorCodigo(int codigo, const QString& campo) const
{
    // Zero is how codigoAlternativo says it found nothing, so the look-up ends here without a
    // query.
    if (codigo <= 0) return std::nullopt;
    return campoProduto(QStringLiteral("CODIGO = :NUMCODIGO"), {{QStringLiteral("NUMCODIGO"), codigo}}, campo);
}

// A customer's END_UF; none when the customer does not exist.
std::optional<QString> TConsultas::ufCliente(int cliente) const
{
    const auto v = primeiroValor(QStringLiteral("SELECT END_UF FROM CAD_CLIENTES WHERE CODIGO = :ID"),
                                 {{QStringLiteral("ID"), cliente}}, QStringLiteral("END_UF"));
    // A missing customer is kept apart from one with a blank state: the callers compare a blank
    // state with the company's, but answer a missing customer with a default.
    if (!v) return std::nullopt;
    return v->toString();
}

// ---- numbering -----------------------------------------------------------------------------

namespace {

// The next number of a company's sequence column, incremented and read back in one statement.
int proximoNumero(zorv::db::Connection& aConexao, int aIDLoja, const QString& aColuna, const QString& aDocumento)
{
    // Up to five tries with a random pause of 200 to 699 ms before each one after the first, so
    // that stations competing for the same row do not retry in step. The pause blocks the calling
    // thread, for nearly 2.8 seconds at worst.
    constexpr int kTentativas = 5;
    QString ultimoErro;
    for (int tentativa = 1; tentativa <= kTentativas; ++tentativa) {
        if (tentativa > 1) QThread::msleep(200 + QRandomGenerator::global()->bounded(500));
        int numero = 0;
        try {
            auto q = std::make_unique<Query>(aConexao);
            // Increment and read are one statement, so no other station can take the same number
            // between them. A null column counts as 0 and yields 1. The column name goes in as
            // text because a name cannot be a bound parameter; it must come from a constant in the
            // code, as it does in both callers.
            q->setSql(QStringLiteral("UPDATE CONFIG_EMPRESAS SET %1 = COALESCE(%1, 0) + 1 "
                                     "WHERE EMPRESA = :EMPRESA RETURNING %1")
                          .arg(aColuna));
            q->bind(QStringLiteral("EMPRESA"), aIDLoja);
            q->exec();
            // Thrown inside the try, so a company with no row is also retried, and its message
            // reaches the caller within the final error.
            if (q->rowsAffected() == 0)
                throw zorv::Exception(QStringLiteral("Empresa ID %1 não encontrada na tabela CONFIG_EMPRESAS").arg(aIDLoja));
            numero = q->value(0).toInt();
        } catch (const std::exception& e) {
            // The last failure's text replaces the earlier ones; the final exception carries just
            // this one.
            ultimoErro = zorv::messageOf(e);
            continue;
        }
        // Outside the try on purpose of the flow: a number of zero or less, as from a column
        // holding -5, ends the call at once instead of advancing the sequence again.
        if (numero <= 0) throw zorv::Exception(QStringLiteral("Número %1 inválido gerado").arg(aDocumento));
        return numero;
    }
    // The caught text is put in last, so a marker such as %1 inside it is left as it is.
    throw zorv::Exception(
        QStringLiteral("Erro ao obter número %1 após %2 tentativas: %3").arg(aDocumento).arg(kTentativas).arg(ultimoErro));
}

} // namespace

int TConsultas::GetNumeroNFCe(zorv::db::Connection& aConexao, int aIDLoja)
{
    // NFC-e and NF-e count in separate columns of the same company row, so neither sequence moves
    // the other.
    return proximoNumero(aConexao, aIDLoja, QStringLiteral("NFCE_SEQUENCIA"), QStringLiteral("NFCe"));
}

int TConsultas::GetNumeroNFe(zorv::db::Connection& aConexao, int aIDLoja)
{
    return proximoNumero(aConexao, aIDLoja, QStringLiteral("NFE_SEQUENCIA"), QStringLiteral("NFe"));
}

void TConsultas::GravarUltNSU(zorv::db::Connection& aConexao, int aEmpresa, const QString& ultNSU)
{
    // The stored mark is overwritten without being compared with the new one, so the caller has to
    // pass them in rising order.
    aConexao.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFE_ULTNSU = :NSU WHERE EMPRESA = :EMPRESA"),
                     {{QStringLiteral("NSU"), ultNSU}, {QStringLiteral("EMPRESA"), aEmpresa}});
}

QString TConsultas::GerarLoteNFe()
{
    // Local clock to the second, 24-hour: 7 March 2025 at 14:05:09 gives "20250307140509". Two
    // calls within one second give the same text.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
}

// Local clock to the minute: 7 March 2025 at 14:05 gives 2503071405, and so does a second call in
// that minute.
qint64 TConsultas::GetLoteInteger()
{
    // Ten digits pass the 32-bit range from 2022 on, hence the wider number.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmm")).toLongLong();
}

// ---- look-ups that raise -------------------------------------------------------------------

QString TConsultas::GetCSTIBSCBSCampo(int aIDCST, const QString& aCampo) const
{
    if (aIDCST <= 0) return {};
    // An inactive row reads like a missing one: the result is empty for both.
    const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_CST_IBS_CBS WHERE ID = :ID AND ATIVO = 'SIM'"),
                                 {{QStringLiteral("ID"), aIDCST}}, aCampo);
    return v ? v->toString() : QString();
}

Money TConsultas::GetCSTIBSCBSCampoValor(int aIDCST, const QString& aCampo) const
{
    if (aIDCST <= 0) return {};
    const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_CST_IBS_CBS WHERE ID = :ID AND ATIVO = 'SIM'"),
                                 {{QStringLiteral("ID"), aIDCST}}, aCampo);
    // Zero stands for no row as well as for a stored zero; the caller cannot tell them apart.
    return v ? v->toMoney() : Money();
}

Money TConsultas::GetAliquotaNCM(const QString& aNCM, const QString& aCampo) const
{
    if (aNCM.trimmed().isEmpty()) return {};
    // The table keys its rows by the NCM register's ID: the code is found through CAD_NCM.
    const auto v = primeiroValor(QStringLiteral("SELECT R.* FROM REFORMA_TRIBUTARIA_NCM R "
                                                "JOIN CAD_NCM N ON N.ID = R.ID_NCM "
                                                "WHERE N.CODIGO = :NCM AND R.ATIVO = 'SIM'"),
                                 {{QStringLiteral("NCM"), aNCM}}, aCampo);
    return v ? v->toMoney() : Money();
}

// ---- product look-ups ----------------------------------------------------------------------

QString TConsultas::fncReferenciaNome(const QString& sReferencia) const
{
    const auto v = campoProdutoPorReferencia(sReferencia, QStringLiteral("DESCRICAO"));
    return v ? v->toString().trimmed() : QString();
}

bool TConsultas::ValidaReferencia(const QString& sReferencia) const
{
    // COUNT returns a row even when nothing matches, so the answer lies in the number and not in
    // whether a row came back.
    const auto v = primeiroValor(
        QStringLiteral("SELECT COUNT(*) AS RETORNO FROM CAD_PRODUTOS "
                       "WHERE EMPRESA = :EMPRESA AND REFERENCIA = :REFERENCIA"),
        {{QStringLiteral("EMPRESA"), m_empresa.EMPRESA}, {QStringLiteral("REFERENCIA"), porReferencia(sReferencia)}},
        QStringLiteral("RETORNO"));
    return v && v->toInt() > 0;
}

bool TConsultas::ValidaReferenciaTabela(int nTabela, const QString& sReferencia) const
{
    // The price table is picked by its code alone; unlike the product look-ups, no company
    // condition applies.
    const auto v =
        primeiroValor(QStringLiteral("SELECT COUNT(*) AS RETORNO FROM TPRECO_REFERENCIAS "
                                     "WHERE CODIGO = :NCODIGO AND REFERENCIA = :REFERENCIA"),
                      {{QStringLiteral("NCODIGO"), nTabela}, {QStringLiteral("REFERENCIA"), porReferencia(sReferencia)}},
                      QStringLiteral("RETORNO"));
    return v && v->toInt() > 0;
}

// With the reference in companies 1, 2 and 3 and company 3 running, the CASE ranks 3 first; with
// company 4 running, all rank equal and company 1 gives the price.
Money TConsultas::RetornaReferenciaPrecoVenda(const QString& sReferencia) const
{
    // A reference of any company: the running company's product first, then the lowest
    // company's, the lowest code among equals.
    const auto v = primeiroValor(
        QStringLiteral("SELECT FIRST 1 PRC_VENDA FROM CAD_PRODUTOS WHERE REFERENCIA = :REFERENCIA "
                       "ORDER BY CASE WHEN EMPRESA = :EMPRESA THEN 0 ELSE 1 END, EMPRESA, CODIGO"),
        {{QStringLiteral("REFERENCIA"), porReferencia(sReferencia)}, {QStringLiteral("EMPRESA"), m_empresa.EMPRESA}},
        QStringLiteral("PRC_VENDA"));
    return v ? v->toMoney() : Money();
}

Money TConsultas::RetornaReferenciaPrecoTabela(int nTabela, const QString& sReferencia) const
{
    const auto v =
        primeiroValor(QStringLiteral("SELECT * FROM TPRECO_REFERENCIAS WHERE CODIGO = :NCODIGO AND REFERENCIA = :REFERENCIA"),
                      {{QStringLiteral("NCODIGO"), nTabela}, {QStringLiteral("REFERENCIA"), porReferencia(sReferencia)}},
                      QStringLiteral("PRC_VENDA"));
    // A reference absent from the table gives a price of zero; ValidaReferenciaTabela tells that
    // case from a real zero.
    return v ? v->toMoney() : Money();
}

int TConsultas::GetIDProduto(const QString& aProduto) const
{
    // The reference is bound as given, without porReferencia, so spaces and letter case count
    // here. Zero means no product.
    const auto v = campoProduto(QStringLiteral("REFERENCIA = :IDCODIGO"), {{QStringLiteral("IDCODIGO"), aProduto}},
                                QStringLiteral("CODIGO"));
    return v ? v->toInt() : 0;
}

QString TConsultas::GetProdutoCampo(const QString& aProduto, const QString& aCampo) const
{
    const auto v = campoProdutoPorReferencia(aProduto, aCampo);
    const QString texto = v ? v->toString().trimmed() : QString();
    // A blank field falls through just like a missing product. If the argument is itself the exact
    // reference, the fallback reads that same product again and the field stays blank; the
    // argument is not then tried as a code.
    if (!texto.isEmpty()) return texto;
    const auto w = campoProdutoPorCodigo(codigoAlternativo(aProduto), aCampo);
    return w ? w->toString().trimmed() : QString();
}

int TConsultas::GetProdutoCampoInteiro(const QString& aProduto, const QString& aCampo) const
{
    const auto v = campoProdutoPorReferencia(aProduto, aCampo);
    const int n = v ? v->toInt() : 0;
    // Zero and negative values go on to the fallback too, not just a missing product.
    if (n > 0) return n;
    const auto w = campoProdutoPorCodigo(codigoAlternativo(aProduto), aCampo);
    return w ? w->toInt() : 0;
}

Money TConsultas::GetProdutoCampoValor(const QString& aProduto, const QString& aCampo) const
{
    // Here a found product settles it, even at zero: a stored price of 0 is returned and the
    // fallback is left for a missing reference.
    if (const auto v = campoProdutoPorReferencia(aProduto, aCampo)) return v->toMoney();
    const auto w = campoProdutoPorCodigo(codigoAlternativo(aProduto), aCampo);
    return w ? w->toMoney() : Money();
}

std::unique_ptr<TCompraItemFiscal> TConsultas::GetCompraItemFiscal(const QString& aProduto) const
{
    if (aProduto.trimmed().isEmpty()) return nullptr;
    bool numero = false;
    const int codigo = aProduto.trimmed().toInt(&numero);
    // Takes a product code in digits, not a reference: "AB-12" gives null without a query.
    if (!numero) return nullptr;
    TLeitorCompraItemFiscal leitor(m_conexao, m_empresa.EMPRESA);
    auto item = leitor.Ultima(codigo);
    // The caller owns a copy of its own; null means no purchase item was found.
    return item ? std::make_unique<TCompraItemFiscal>(*item) : nullptr;
}

std::unique_ptr<TCompraItemFiscal> TConsultas::GetItemFiscal(const QString& aProduto) const
{
    // Same look-up under a second name, so a change to GetCompraItemFiscal reaches both.
    return GetCompraItemFiscal(aProduto);
}

QString TConsultas::GetCNPJFabricante(const QString& aProduto) const
{
    if (aProduto.trimmed().isEmpty()) return {};
    bool numero = false;
    const int codigo = aProduto.trimmed().toInt(&numero);
    if (!numero) return QString();
    const auto fornecedor =
        campoProduto(QStringLiteral("CODIGO = :IDCODIGO"), {{QStringLiteral("IDCODIGO"), codigo}}, QStringLiteral("FORNECEDOR"));
    const int idFornecedor = fornecedor ? fornecedor->toInt() : 0;
    // Ends the search when the product is missing or names no supplier, before the supplier
    // register is read.
    if (idFornecedor <= 0) return QString();
    // The product's supplier is a row of the supplier register.
    const auto documento = primeiroValor(QStringLiteral("SELECT CPF_CNPJ FROM CAD_FORNECEDOR WHERE CODIGO = :ID"),
                                         {{QStringLiteral("ID"), idFornecedor}}, QStringLiteral("CPF_CNPJ"));
    // The document without its punctuation (an alphanumeric CNPJ keeps its letters).
    QString caracteres;
    // The column may hold a CPF or a CNPJ and no length is checked: "12.345.678/0001-95" becomes
    // "12345678000195", and a missing supplier leaves the text empty.
    if (documento)
        for (const QChar c : documento->toString().toUpper())
            if (zorv::cnpj::isCnpjCharacter(c)) caracteres += c;
    return caracteres;
}

bool TConsultas::ChecarNCMProduto(const QString& aReferencia) const
{
    auto q = std::make_unique<Query>(m_conexao);
    q->setSql(QStringLiteral("SELECT P.CODIGO FROM CAD_PRODUTOS P LEFT JOIN CAD_NCM NCM ON NCM.CODIGO = P.ID_NCM "
                             "WHERE NCM.CODIGO IS NULL AND P.EMPRESA = :EMPRESA AND P.REFERENCIA = :REFERENCIA"));
    q->bind(QStringLiteral("EMPRESA"), m_empresa.EMPRESA).bind(QStringLiteral("REFERENCIA"), aReferencia);
    // True means a product of that reference exists whose ID_NCM matches no CAD_NCM row. A matched
    // product and an unknown reference both give false.
    return primeiraLinha(*q).has_value();
}

// ---- customers, carriers, CFOP and registers -----------------------------------------------

QString TConsultas::GetClienteCampo(int nCliente, const QString& slCampo) const
{
    const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_CLIENTES WHERE CODIGO = :CODIGO"),
                                 {{QStringLiteral("CODIGO"), nCliente}}, slCampo);
    return v ? v->toString().trimmed() : QString();
}

QString TConsultas::GetTransportadoraCampo(int nTransportadora, const QString& slCampo) const
{
    const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_TRANSPORTADORA WHERE CODIGO = :CODIGO"),
                                 {{QStringLiteral("CODIGO"), nTransportadora}}, slCampo);
    return v ? v->toString().trimmed() : QString();
}

bool TConsultas::ChecarCreditoCliente(int nCliente) const
{
    const auto v = primeiroValor(QStringLiteral("SELECT BLOQUEADO FROM CAD_CLIENTES WHERE CODIGO = :CODIGO"),
                                 {{QStringLiteral("CODIGO"), nCliente}}, QStringLiteral("BLOQUEADO"));
    // True means the customer is blocked, by the rule kept in TClienteRecord; an unknown customer
    // counts as not blocked.
    return v && TClienteRecord::CreditoBloqueado(v->toString());
}

bool TConsultas::GetChecarMesmaUF(int aCliente) const
{
    // With no customer given, or none found, the sale counts as within the state.
    if (aCliente <= 0) return true;
    const auto uf = ufCliente(aCliente);
    if (!uf) return true;
    return *uf == m_empresa.END_UF;
}

int TConsultas::GetCFOPCliente(int nCliente) const
{
    const auto v = primeiroValor(QStringLiteral("SELECT CFOP FROM CAD_CLIENTES WHERE CODIGO = :ID"),
                                 {{QStringLiteral("ID"), nCliente}}, QStringLiteral("CFOP"));
    return v ? v->toInt() : 0;
}

int TConsultas::GetCFOP(int aCliente) const
{
    // The customer's own CFOP outranks the company's defaults. After it, equal states choose the
    // inside-state default and different ones the outside-state default; 0 means none could be
    // chosen.
    const int proprio = GetCFOPCliente(aCliente);
    if (proprio > 0) return proprio;
    const auto uf = ufCliente(aCliente);
    if (!uf) return 0;
    // Checked before the comparison, since company data not filled in has no state or defaults to
    // choose from.
    if (!m_empresa.EstaPreenchido()) return 0;
    const TDadosEmpresa& e = m_empresa;
    return *uf == e.END_UF ? e.NFE_CFOP_DENTRO_ET : e.NFE_CFOP_FORA_ET;
}

int TConsultas::GetCFOPProduto(int aCliente, int aProduto) const
{
    const auto uf = ufCliente(aCliente);
    if (!uf) return 0;
    // Same state test as GetCFOP, but the code comes from the product's row and the customer's own
    // CFOP is not consulted. The column name is one of two constants.
    const QString coluna = *uf == m_empresa.END_UF ? QStringLiteral("CFOP_DENTRO_ESTADO") : QStringLiteral("CFOP_FORA_ESTADO");
    const auto v = campoProduto(QStringLiteral("CODIGO = :ID"), {{QStringLiteral("ID"), aProduto}}, coluna);
    return v ? v->toInt() : 0;
}

QString TConsultas::GetCFOPDescricao(int nCFOP) const
{
    const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_CFOP WHERE CODIGO = :NCFOP"),
                                 {{QStringLiteral("NCFOP"), nCFOP}}, QStringLiteral("DESCRICAO"));
    // Cut after the upper-casing, which can lengthen a text ("ß" becomes "SS"), so the result
    // stays within 60 characters.
    return v ? v->toString().toUpper().left(60) : QString();
}

QString TConsultas::GetCFOPDetalhe(int nCFOP) const
{
    const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_CFOP WHERE CODIGO = :NCFOP"),
                                 {{QStringLiteral("NCFOP"), nCFOP}}, QStringLiteral("DETALHE"));
    return v ? v->toString().toUpper() : QString();
}

QString TConsultas::GetCNPJContador(int nContabilidade) const
{
    const auto v = primeiroValor(QStringLiteral("SELECT CNPJ FROM CONTADOR WHERE CODIGO = :ID"),
                                 {{QStringLiteral("ID"), nContabilidade}}, QStringLiteral("CNPJ"));
    // Returned as stored, with its punctuation, unlike GetCNPJFabricante.
    return v ? v->toString() : QString();
}

QString TConsultas::GetTipoPagamento(int aIDPagamento) const
{
    const auto v = primeiroValor(QStringLiteral("SELECT * FROM CAD_FORMAPAGTO WHERE CODIGO = :CODIGO"),
                                 {{QStringLiteral("CODIGO"), aIDPagamento}}, QStringLiteral("TIPO_PAGAMENTO"));
    // Upper case, so callers can compare it with upper-case constants; empty when the payment form
    // does not exist.
    return v ? v->toString().toUpper() : QString();
}
