#pragma once
// The import of a supplier's NF-e into a purchase, without widgets:
//
//   TNotaEntrada nota = TImportacaoNFeEntrada::LerArquivo(arquivo, contexto);  // writes nothing
//   TImportacaoNFeEntrada::ConferirConsulta(nota, sefaz.query(nota.Chave));      // when online
//   if (nota.PrecisaConfirmacao() && !usuarioConfirmou(nota.Avisos())) return;
//   TResultadoImportacao r = TImportacaoNFeEntrada::Importar(conexao, contexto, nota, true);
//
// Reading refuses what is not an NF-e addressed to the company: hostile XML (a DOCTYPE, an
// entity, a file above the fiscal layer's size, node, attribute or namespace limits, refused
// before the tree grows), a note off the official schema (nfe_v4.00.xsd, procNFe_v4.00.xsd for
// an nfeProc: an unsigned note, a negative quantity...), an Id that is not an NF-e's, an
// addressee whose CNPJ is not the company's, or whose IE, when the note names one other than
// "ISENTO", is not the company's. A company that is only an authorised reader (autXML) or the
// carrier is not the addressee. It refuses a note with a negative figure or one the purchase
// cannot hold (its columns keep 14 digits before the decimal point, four after), and one whose
// figures do not add up: an item's quantity of zero, its vProd other than qCom x vUnCom (by
// more than the centavo of the layout's rounding), a total other than the sum of the items,
// vNF other than vProd - vDesc + vST + vFCPST + vFrete + vSeg + vOutro + vII + vIPI +
// vIPIDevol, vNFTot (the IBS and CBS charged on top, from 2027) other than vNF plus the note's
// IBS and CBS, instalments (cobr/dup) above what the note charges (vNFTot when it carries it,
// else vNF: ValorAPagar), a CFOP off the official table or that is no
// exit of the supplier to this shop (5xxx, 6xxx); importing also refuses an NCM that is not
// in the NCM table (CAD_NCM) nor "00". Each refusal (ValorInvalido) names the item or the
// part of the note and the figure, and nothing is written. It then checks the signature (see TAssinaturaNFe) and the authorisation protocol the
// file carries (protNFe: cStat 100 or 150, the note's key, and the digest of the note's own
// signature); a note without a valid one, or whose key the authority reports cancelled, denied
// or unknown, is imported only when the user confirms, and the purchase records what was found.
//
// Importing is one posting: the purchase, its items, the payables of cobr/dup and the freight
// payable, and the supplier when it is not registered, are written together or not at all.
// A failure on one item, instalment or the freight payable names it ("Erro geral na
// importação Produto: ...", "Erro ao grava os dados da Fatura: ...", "Erro ao grava os dados
// do Frete: ...") and says that nothing was imported; any other failure is ECompraRecusada
// Falha, "Erro ao importar XML: ...". A note is imported once: the key is unique among the
// purchases (the database refuses a second row), so of two terminals importing the same file
// at once one imports and the other is refused as the purchase it would duplicate, as is a
// note of the same supplier, number and series.
//
// Each item keeps the supplier's CFOP and its conversion (TTabelaCFOP): the entry CFOP of the
// purchase and whether its goods enter stock when the purchase is posted. The purchase keeps
// the note's own figures: each item's VL_TOTAL is its vProd, VALOR_PRODUTOS and VLR_DESCONTO
// are ICMSTot's vProd and vDesc, and COMPRAS.TOTAL_NF is what the note charges (ValorAPagar:
// vNF, products less discounts, plus freight, insurance, other charges, IPI and ST; vNFTot
// when the IBS and CBS are charged on top): the dashboard's purchases and the twelve-month
// chart add it up beside the sales' totals, and the purchase list shows it as "Vl. Compra".
#include "TCompraNFe.h"
#include "domain/TConversaoCFOP.h"

#include "platform/db/Connection.h"
#include "platform/fiscal/ws/WsResults.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TImportacaoNFeEntrada {
public:
    TImportacaoNFeEntrada() = delete;

    // Reads and checks a file (its size is checked before it is read). Refuses with
    // ECompraRecusada: ArquivoInvalido ("Arquivo XML Inválido", and why on a second line:
    // hostile, malformed or off the schema), NaoENFe, OutroDestinatario, OutraInscricao,
    // ValorInvalido (the item named). The signature's chain may fetch the authorities its
    // certificate names (TContextoCompra::BuscarAutoridades): run it off the screen's thread.
    static TNotaEntrada LerArquivo(const QString& AArquivo, const TContextoCompra& AContexto);
    // The same for bytes already read; AOrigem names them in TNotaEntrada::Arquivo.
    static TNotaEntrada LerXml(const QByteArray& AXml, const TContextoCompra& AContexto, const QString& AOrigem = {});

    // What the authority answered to a query of the note's key: a note it reports cancelled,
    // denied or unknown needs the user's confirmation; one it holds authorised with this
    // content needs none even when the file lacks the protocol. An answer that did not come
    // changes nothing (the file's protocol decides) and is recorded as such.
    static void ConferirConsulta(TNotaEntrada& ANota, const zorv::fiscal::ws::QueryResult& AConsulta);
    // A whole note the authority's distribution service (DF-e) has just delivered: the service
    // is the authority answering over its verified connection, so a protocol of this key and
    // content (its digVal the digest recomputed from the note) whose own signature could not be
    // verified (most protocols carry none) counts as the authority's word, as a query's answer
    // would. Nothing else changes: a protocol of other content or another key stays invalid.
    static void ConferirDistribuicao(TNotaEntrada& ANota);

    // The checks of a note read against the tables, run before the user is asked to trust it
    // (and again by Importar): an NCM missing from the NCM table refuses the note (ValorInvalido,
    // naming the item and saying how to bring the table up to date); a CFOP the shipped CFOP
    // table lacks refuses it unless its authorisation is verified, and is then only told (the
    // warnings returned name the table's date).
    static QStringList ConferirTabelas(zorv::db::Connection& AConexao, const TNotaEntrada& ANota);

    // Writes the purchase of a note read by LerArquivo/LerXml. A note that needs confirmation
    // (TNotaEntrada::PrecisaConfirmacao) is imported only with AConfirmado (the user confirmed
    // the warning), and the purchase records it; otherwise AssinaturaNaoConfirmada or
    // AutorizacaoNaoConfirmada. JaImportada when the company has the note already ("Nota
    // Fiscal ja foi importada. Clique no botão \"Procurar\"", or for a note fetched by its key
    // "Nota Fiscal ja foi importada."); Falha for any other failure (nothing written).
    static TResultadoImportacao Importar(zorv::db::Connection& AConexao, const TContextoCompra& AContexto,
                                         const TNotaEntrada& ANota, bool AConfirmado);

    // The import of a note fetched from the tax authority, by its file name (the key followed
    // by "-nfe.xml"): the file found by ArquivoDaChave (ArquivoNaoEncontrado "Arquivo XML não
    // encontrado: " + name when there is none), read as LerArquivo does but refused as
    // "Arquivo NF-e Inválido" when it cannot be read, then imported. AConfirmar is asked when
    // the signature is not trustworthy; false ends with AssinaturaNaoConfirmada.
    static TResultadoImportacao ImportarXMLChave(zorv::db::Connection& AConexao, const TContextoCompra& AContexto,
                                                 const QString& ANomeArquivo,
                                                 const std::function<bool(const TNotaEntrada&)>& AConfirmar);
    // The reading part of ImportarXMLChave (writes nothing): the note, for the caller to ask
    // about before Importar.
    static TNotaEntrada LerXMLChave(const QString& ANomeArquivo, const TContextoCompra& AContexto);
    // Where the key import finds a fetched note: <data root>/ENTRADA/<emitter's CNPJ, key
    // characters 7 to 20>/20<characters 3 and 4>/<characters 5 and 6>/<name>, else
    // <data root>/ENTRADA/<name>; "" when neither exists or the name is shorter than a key.
    static QString ArquivoDaChave(const QString& ANomeArquivo);

    // The conversion of an item's CFOP (TTabelaCFOP): the CFOP of the company's own sales of
    // it, the CSOSN stored with it, the entry CFOP of the purchase, and whether its goods enter
    // stock.
    static TConversaoCFOP ConverterCFOP(const QString& ACFOPNota) { return TTabelaCFOP::Converter(ACFOPNota); }

    // What the note charges the shop: vNFTot when the note carries it (a note of the tax
    // reform: vNF with the IBS and the CBS charged on top of it), else vNF. Its instalments
    // (cobr/dup) add up to no more than it, and it is the purchase's TOTAL_NF.
    static zorv::Money ValorAPagar(const zorv::fiscal::InfNFe& ANota);

    // The freight the shop owes the note's carrier apart from what it pays the supplier: only
    // when the shop hires the carrier (modFrete 1, freight by the addressee) and the supplier's
    // instalments leave the freight out (they add up to ValorAPagar less vFrete, to the centavo); 0
    // otherwise. Freight by the emitter (0), by a third party (2), own transport (3, 4), no
    // freight (9), or instalments that include it (or no instalments to tell) owe the carrier
    // nothing here: the freight is in what the supplier bills, or not this shop's to pay, and a
    // payable to the carrier as well would pay it twice.
    static zorv::Money FreteATransportadora(const zorv::fiscal::InfNFe& ANota);

    // The share of the freight of each item when the note does not give it per item (det's
    // vFrete, which is kept as the emitter wrote it): the freight split by the items' totals
    // (by equal parts when they are all zero), each share to the centavo, the rounding left on
    // the last item, so that the shares add up to the freight.
    static std::vector<zorv::Money> RatearFrete(zorv::Money AFrete, const std::vector<zorv::Money>& ATotais);

    // A document number as the registers store it: 14 characters as a CNPJ, 11 digits as a
    // CPF, anything else unchanged.
    static QString FormatarDocumento(const QString& ADocumento);
};
