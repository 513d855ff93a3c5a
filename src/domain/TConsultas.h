#pragma once
// The NFC-e numbering, batch numbers and the one-value look-ups of products, customers,
// carriers, CFOP and registers, for one company on one connection (the look-ups of
// TUtilitarios, which windows reach through it).
#include "domain/TCompraItemFiscal.h"
#include "domain/TDadosEmpresa.h"

#include "platform/core/Money.h"
#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QString>

#include <memory>
#include <optional>

class TConsultas {
public:
    // aEmpresa must outlive the object (the look-ups read its EMPRESA, END_UF and CFOPs).
    TConsultas(zorv::db::Connection& aConexao, const TDadosEmpresa& aEmpresa);

    // The next NFC-e number of the company: one statement increments CONFIG_EMPRESAS.
    // NFCE_SEQUENCIA and returns it, so two terminals never draw the same number. Up to five
    // attempts, 200 to 699 ms apart; then throws "Erro ao obter número NFCe após 5
    // tentativas: <last message>". A number not above 0 throws "Número NFCe inválido gerado".
    // A number drawn is used up even when the document is never issued.
    static int GetNumeroNFCe(zorv::db::Connection& aConexao, int aIDLoja);
    // The same for the company's NF-e (CONFIG_EMPRESAS.NFE_SEQUENCIA; "NFe" in the messages).
    static int GetNumeroNFe(zorv::db::Connection& aConexao, int aIDLoja);
    // Stores the last NSU of the NF-e distribution in the company's row.
    static void GravarUltNSU(zorv::db::Connection& aConexao, int aEmpresa, const QString& ultNSU);
    // A batch number: the present moment as "yyyyMMddhhmmss".
    static QString GerarLoteNFe();
    // A batch number: the present moment as the number yymmddhhmm.
    static qint64 GetLoteInteger();

    // Look-ups. Products are those of the company given; a product "by reference" is the one
    // whose REFERENCIA equals the argument trimmed and in upper case. Database errors are
    // raised (TUtilitarios' adapters log them and give the neutral value).

    // Column aCampo of the active CAD_CST_IBS_CBS row aIDCST; empty / 0 without a query when
    // aIDCST is not above 0. Database errors are raised.
    QString GetCSTIBSCBSCampo(int aIDCST, const QString& aCampo) const;
    zorv::Money GetCSTIBSCBSCampoValor(int aIDCST, const QString& aCampo) const;
    // Column aCampo of the active REFORMA_TRIBUTARIA_NCM row of the NCM code aNCM (as
    // CAD_NCM.CODIGO holds it); 0 for a blank aNCM or no row. Database errors are raised.
    zorv::Money GetAliquotaNCM(const QString& aNCM, const QString& aCampo) const;
    QString fncReferenciaNome(const QString& sReferencia) const;
    bool ValidaReferencia(const QString& sReferencia) const;
    bool ValidaReferenciaTabela(int nTabela, const QString& sReferencia) const;
    // PRC_VENDA of the product of that reference in any company, the company given first; 0
    // when no company has it.
    zorv::Money RetornaReferenciaPrecoVenda(const QString& sReferencia) const;
    zorv::Money RetornaReferenciaPrecoTabela(int nTabela, const QString& sReferencia) const;
    // CODIGO of the product whose REFERENCIA is aProduto exactly; 0 when none.
    int GetIDProduto(const QString& aProduto) const;
    // Column aCampo of the product aProduto, a reference or else a product code: read by
    // reference first, then by code when that gives nothing (text and integer variants: an
    // empty or not positive value; the money variant: no row).
    QString GetProdutoCampo(const QString& aProduto, const QString& aCampo) const;
    int GetProdutoCampoInteiro(const QString& aProduto, const QString& aCampo) const;
    zorv::Money GetProdutoCampoValor(const QString& aProduto, const QString& aCampo) const;
    // The fiscal values of the latest purchase (by entry date, among the company's purchases)
    // of the maker code of product aProduto (a product code); none when the product has no
    // maker code or no purchase.
    std::unique_ptr<TCompraItemFiscal> GetCompraItemFiscal(const QString& aProduto) const;
    std::unique_ptr<TCompraItemFiscal> GetItemFiscal(const QString& aProduto) const;
    // The digits of the CNPJ/CPF of the supplier (CAD_FORNECEDOR) of product aProduto (a code).
    QString GetCNPJFabricante(const QString& aProduto) const;
    // True when the company's product of reference aReferencia exists and its NCM is missing
    // from CAD_NCM.
    bool ChecarNCMProduto(const QString& aReferencia) const;
    // Column slCampo of a customer / carrier, trimmed.
    QString GetClienteCampo(int nCliente, const QString& slCampo) const;
    QString GetTransportadoraCampo(int nTransportadora, const QString& slCampo) const;
    // True when the customer is blocked for credit (BLOQUEADO "S" or "SIM").
    bool ChecarCreditoCliente(int nCliente) const;
    // True when the customer's END_UF equals the company's exactly (case included); true for a
    // customer not above 0, not found, or on an error.
    bool GetChecarMesmaUF(int aCliente) const;
    int GetCFOPCliente(int nCliente) const;
    // The CFOP of an NF-e for the customer: its own, else the company's within or outside the
    // state; 0 for a customer not found.
    int GetCFOP(int aCliente) const;
    // The product's CFOP within or outside the state, by the customer's state.
    int GetCFOPProduto(int aCliente, int aProduto) const;
    // DESCRICAO in upper case, cut to 60 characters / DETALHE in upper case.
    QString GetCFOPDescricao(int nCFOP) const;
    QString GetCFOPDetalhe(int nCFOP) const;
    QString GetCNPJContador(int nContabilidade) const;
    // TIPO_PAGAMENTO of the payment form, upper case ("FPDINHEIRO").
    QString GetTipoPagamento(int aIDPagamento) const;

private:
    std::optional<zorv::db::Value> primeiroValor(const QString& sql, const zorv::db::Params& params, const QString& coluna) const;
    std::optional<zorv::db::Value> campoProduto(const QString& condicao, const zorv::db::Params& params,
                                                const QString& campo) const;
    std::optional<zorv::db::Value> campoProdutoPorReferencia(const QString& referencia, const QString& campo) const;
    std::optional<zorv::db::Value> campoProdutoPorCodigo(int codigo, const QString& campo) const;
    int codigoAlternativo(const QString& aProduto) const;
    std::optional<QString> ufCliente(int cliente) const;

    zorv::db::Connection& m_conexao;
    const TDadosEmpresa& m_empresa;
};
