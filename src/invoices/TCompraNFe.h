#pragma once
// A purchase made from a supplier's NF-e, as the purchase rules hand it to their callers (the
// supplier NF-e window, the posting to stock, the benchmark): the context a rule runs in, the
// purchase, its items and payables as stored, the note read from a file with the verdict on
// its signature, and the refusal a rule raises.
//
// A purchase (COMPRAS) is imported with ATUALIZADO "NAO" and ORIGEM "XML"; its items
// (COMPRAS_ITENS) are linked to products (ASSOCIAR_AUTO "SIM") at import or by hand; posting
// it to stock sets ATUALIZADO "SIM". A posted purchase, and one entered by hand ("MANUAL"),
// take no link or price changes here.
#include "platform/core/Exceptions.h"
#include "platform/core/Money.h"
#include "platform/fiscal/NFeDocument.h"
#include "platform/fiscal/Signer.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace compra {
inline const QString Sim = QStringLiteral("SIM");
inline const QString Nao = QStringLiteral("NAO");
inline const QString OrigemXml = QStringLiteral("XML");
inline const QString OrigemManual = QStringLiteral("MANUAL");
} // namespace compra

// Who imports and for which company: the session's company row (EMPRESA, CNPJ, INSC_ESTADUAL,
// PLA_CONTAS_FORNECEDOR, REGIME_TRIB) and the logged user.
struct TContextoCompra {
    int Empresa = 1;
    QString CNPJ; // with or without its mask
    QString InscricaoEstadual;
    int PlanoContasFornecedor = 0;
    // REGIME_TRIB: the regime the shop sells under (1 Simples Nacional, 2 over its sub-limit,
    // 3 normal regime, 4 MEI; 0 not known), for the products registered from its purchases.
    int Regime = 0;
    int UsuarioID = 0;
    QString Usuario; // name: USUARIO_CRIACAO of the payables
    QDate Hoje; // the entry date; today when not valid
    // PEM file of the roots a signer's certificate must chain to; empty: the ICP-Brasil roots
    // the program ships.
    QString Autoridades;
    // Whether the authorities a certificate names may be fetched to complete its chain (when
    // the computer is offline the attempt fails at once and the chain stays not verified).
    bool BuscarAutoridades = true;

    QDate DataEntrada() const { return Hoje.isValid() ? Hoje : QDate::currentDate(); }
};

// What the signature check found, weighed for a document received from a supplier: the
// signature must verify over the file's content with the certificate the file carries, that
// certificate must be the emitter's (integrity), and it must chain to the ICP-Brasil roots
// (through the authorities at hand or fetched; see zorv::fiscal::ChainVerifier). A chain that
// cannot be completed is "não confiável: cadeia de certificação não verificada": a certificate
// of an authority nobody knows looks just like that, so it is not trusted either.
struct TAssinaturaNFe {
    bool Integra = false; // the signature verifies and its certificate names the emitter (the
    // emitter's only when its chain is verified too: Confiavel)
    zorv::fiscal::SignatureCheck::Chain Cadeia = zorv::fiscal::SignatureCheck::Chain::Untrusted;
    QStringList Problemas; // why it is not trustworthy (empty when it is)
    QStringList ProblemasCadeia; // why the chain to ICP-Brasil could not be verified
    QString Certificado; // the signer's certificate subject

    // No warning: intact, and its certificate chained to a trusted root.
    bool Confiavel() const { return Integra && Cadeia == zorv::fiscal::SignatureCheck::Chain::Trusted; }
    bool CadeiaVerificada() const { return Cadeia == zorv::fiscal::SignatureCheck::Chain::Trusted; }
    // Intact, but its chain could not be completed.
    bool CadeiaNaoVerificada() const { return Integra && Cadeia == zorv::fiscal::SignatureCheck::Chain::IssuerUnavailable; }
    // What the purchase records of it (COMPRAS.NFE_CONFIANCA): "CONFIAVEL",
    // "CADEIA_NAO_VERIFICADA" or "NAO_CONFIAVEL".
    QString Confianca() const;
    // The text kept with the purchase: what was found, in one paragraph. It calls the
    // signature the emitter's only when the chain was verified.
    QString Resumo() const;
};

// Whether the tax authority authorised the note: its protocol (protNFe) read from the file,
// judged by its own signature (the authority's, verified as zorv::fiscal::
// verifyProtocolSignature says), and, when the authority could be asked, what it answers for
// the key now.
enum class TSituacaoAutorizacao {
    Autorizada, // a protocol of authorisation (100, 150) of this key and of this content, signed
    // by the authority (or the authority's answer to a query of the key says so)
    SemProtocolo, // the file carries no protocol
    ProtocoloInvalido, // a protocol of another key, of other content, or not of authorisation
    NaoVerificada, // a protocol whose signature is not the authority's, or cannot be verified
    Denegada, // the authority denied its use
    Cancelada, // the authority reports it cancelled
    Desconhecida, // the authority does not know the key
};

struct TAutorizacaoNFe {
    TSituacaoAutorizacao Situacao = TSituacaoAutorizacao::SemProtocolo;
    QString Protocolo; // nProt of the authorisation
    QString Recebimento; // its dhRecbto
    QString Motivo; // what was found, in one sentence
    bool Consultada = false; // the authority answered a query of the key
    QString Consulta; // what the query found or why there was none ("" when not tried)

    // Authorised, and the authority (when asked) did not say otherwise.
    bool Autorizada() const { return Situacao == TSituacaoAutorizacao::Autorizada; }
    // The text kept with the purchase.
    QString Resumo() const;
};

// A supplier's note read from a file and checked: an NF-e addressed to the company.
struct TNotaEntrada {
    zorv::fiscal::NFeProc Documento; // the NF-e and, when the file is an nfeProc, its protocol
    QString Chave; // the 44 characters of the note's Id after "NFe"
    // The digest of infNFe recomputed from the document (what the authority's digVal of this
    // content is), whatever DigestValue the note's signature carries.
    QString Digest;
    QString Arquivo; // where it was read from ("" for bytes)
    bool PorChave = false; // fetched from the tax authority by its key
    TAssinaturaNFe Assinatura;
    TAutorizacaoNFe Autorizacao;
    // The items whose CFOP the shipped CFOP table lacks ("Item n - Produto: ...: CFOP nnnn"):
    // taken only when the authorisation is verified (TImportacaoNFeEntrada::ConferirTabelas).
    QStringList CFOPsForaDaTabela;

    const zorv::fiscal::InfNFe& Inf() const { return Documento.nfe.infNFe; }
    // Imported only when the user confirms: the signature is not trustworthy or the note is
    // not shown authorised.
    bool PrecisaConfirmacao() const { return !Assinatura.Confiavel() || !Autorizacao.Autorizada(); }
    // Why, one line each ("" when nothing needs confirming).
    QStringList Avisos() const;
};

// What an import wrote.
struct TResultadoImportacao {
    int Compra = 0; // COMPRAS.CODIGO
    int Fornecedor = 0;
    bool FornecedorNovo = false; // inserted into CAD_FORNECEDOR by this import
    int Transportadora = 0; // 0: the note's carrier is not registered (or there is none)
    int Itens = 0;
    int ItensVinculados = 0; // linked at once by the supplier's code
    int Parcelas = 0; // payables of cobr/dup
    bool FretePagar = false; // the freight payable was written
    bool Cancelada = false; // the note was cancelled by its issuer before it was imported: no payables
    QStringList Avisos; // what the user is told of a note imported all the same (a CFOP the table lacks)
};

// The header of a purchase as stored, with the names of its codes.
struct TCompra {
    int Codigo = 0;
    int Empresa = 0;
    int Fornecedor = 0;
    QString FornecedorNome;
    QString NotaFiscal;
    QString Modelo;
    QString Serie;
    QString Chave;
    QDateTime Data; // the note's issue
    QDate DataEntrada;
    int CFOP = 0;
    QString CFOPDescricao;
    int Transportadora = 0;
    QString TransportadoraNome;
    int PlanoContas = 0;
    QString PlanoContasNome;
    zorv::Money FreteValor;
    zorv::Money QtdeProdutos;
    zorv::Money ValorProdutos;
    zorv::Money VlrDesconto;
    zorv::Money TotalNF;
    QString Origem;
    bool Atualizado = false; // posted to stock
    bool Assinada = false; // NFE_ASSINADA: the signature was found trustworthy
    bool CadeiaVerificada = false; // NFE_CADEIA_ICP
    QString Confianca; // NFE_CONFIANCA (see TAssinaturaNFe::Confianca); empty before it was kept
    QString Assinatura; // NFE_ASSINATURA: what the check found
    bool Autorizada = true; // NFE_AUTORIZADA: imported as authorised (a purchase of before: yes)
    QString Protocolo; // NFE_PROTOCOLO
    QString Autorizacao; // NFE_AUTORIZACAO: what was found of the authorisation
    bool Cancelada = false; // NFE_CANCELADA: the note was cancelled by its issuer
    QString Cancelamento; // NFE_CANCELAMENTO: why
};

// One COMPRAS_ITENS row as the item grid and the matching use it.
struct TItemCompra {
    int ID = 0;
    int Compra = 0;
    int IDProduto = 0; // 0 while not linked
    bool Vinculado = false; // ASSOCIAR_AUTO "SIM"
    QString Produto; // our REFERENCIA when linked, else the supplier's code
    QString CodProdFor; // the supplier's code (cProd)
    QString Descricao;
    QString Und;
    QString CEAN;
    zorv::Money Quantidade;
    zorv::Money QtdeFracionado;
    zorv::Money VlrFracionado;
    zorv::Money VlUnitario;
    zorv::Money DescontoVlr;
    zorv::Money IcmsBase;
    zorv::Money Icms;
    zorv::Money IcmsValor;
    zorv::Money IpiBase;
    zorv::Money Ipi;
    zorv::Money IpiValor;
    zorv::Money VlTotal;
    zorv::Money MgLucro;
    zorv::Money PrcVenda;
    zorv::Money PrecoProduto; // the linked product's PRC_VENDA now (0 when not linked)
    QString IDNCM;
    QString IDCEST;
    int IDCSTOrigem = -1;
    int IDCSTICMS = -1;
    int IDCSOSNICMS = 0;
    int IDCSTIPI = -1;
    int IDCSTPIS = 0;
    int IDCSTCOFINS = -1;
    int CFOP = 0;
    int CFOPEntrada = 0;
    int CFOPNota = 0; // the supplier's CFOP (0: not kept, a purchase of before)
    bool MovimentaEstoque = true; // its goods enter stock when the purchase is posted
};

// A payable of the purchase (FIN_CTAPAGAR).
struct TContaPagarCompra {
    int Codigo = 0;
    QString Documento;
    QDate Vencimento;
    zorv::Money Valor;
};

// The answer of the product register in its import mode.
struct TProdutoInfo {
    int Id = 0; // CAD_PRODUTOS.CODIGO
    QString Codigo; // REFERENCIA
    zorv::Money PrecoVenda;
    zorv::Money MargemLucro;
    bool Sucesso = false; // a product was saved
};

// An action on a purchase refused by its rules; the message is the text the user is shown.
class ECompraRecusada : public zorv::Exception {
public:
    enum class Motivo {
        ArquivoInvalido, // not XML, hostile, or not readable as an NF-e
        NaoENFe, // the Id is not an NF-e's
        OutroDestinatario, // the addressee's CNPJ is not the company's
        OutraInscricao, // the addressee's IE is not the company's
        JaImportada, // the note (its key, or its supplier, number and series) is in COMPRAS
        AssinaturaNaoConfirmada, // the signature is not trustworthy and the user did not confirm
        AutorizacaoNaoConfirmada, // the note is not shown authorised and the user did not confirm
        ArquivoNaoEncontrado, // the key import's file is not there
        CompraInexistente, // no such purchase in the company
        CompraBaixada, // posted to stock: no more changes
        CompraManual, // entered by hand: the item actions do not act on it
        ItemInexistente,
        ItemJaVinculado,
        ProdutoInexistente, // not a product of the company
        ValorInvalido, // a figure negative, or beyond what the purchase can hold (the item named)
        ItemNaoVinculado, // posting: an item is not linked to a product
        SemItens, // posting: no item with a quantity to stock
        CompraNaoBaixada, // reversal of a purchase not posted
        ContaPaga, // deletion: a payable of the purchase was paid
        NotaCancelada, // posting: the note was cancelled by its issuer
        Falha, // the import failed and wrote nothing ("Erro ao importar XML: ...")
    };
    ECompraRecusada(Motivo AMotivo, QString AMensagem) : zorv::Exception(std::move(AMensagem)), FMotivo(AMotivo) {}
    QString className() const override { return QStringLiteral("ECompraRecusada"); }
    Motivo motivo() const { return FMotivo; }

private:
    Motivo FMotivo;
};
