#pragma once
// What the product register does with the database, without a window: the generated
// reference, the duplicate checks of references and barcodes, the NCM check, the product's
// barcode rows, the photo path and the official IBS/CBS setting of an NCM.
//
// Every routine works on the connection given and joins its transaction when one is started.
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

namespace zorv::db {
class Dataset;
class Query;
} // namespace zorv::db

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Another product found by a duplicate check.
struct TProdutoEncontrado {
    int Codigo = 0;
    QString Descricao;
};

// The IBS/CBS values a product takes (REFORMA_PERSONALIZADA "NAO": those of its NCM).
struct TValoresReforma {
    zorv::db::Value IdCst; // CUSTOM_ID_CST_IBS_CBS (NULL: none)
    zorv::Money AliqIbsUf;
    zorv::Money AliqIbsMun;
    zorv::Money AliqCbs;
    zorv::Money AliqIs;
    zorv::db::Value ClassTrib; // CUSTOM_CCLASS_TRIB (NULL: emptied)
};

// Why a product row may not be saved, and how the window shows it.
struct TFalhaProduto {
    enum class Tipo {
        Aviso, // the register's warning (ExibirMensagem "AVISO")
        Atencao, // the system's warning box (TSistemaMensagens::Avisar)
        Informacao, // the system's information box, titled "Cadastro de Produtos"
        Erro, // the system's error box
    };
    Tipo Forma = Tipo::Aviso;
    QString Mensagem;
    QString Campo; // the field to focus ("GTIN": the barcode typed in the window)
    bool Limpar = false; // the field is emptied
};

// The official setting of an NCM (an active REFORMA_TRIBUTARIA_NCM row).
struct TReformaNCM {
    int IdCst = 0;
    QString CstCodigo;
    QString CstNome;
    TValoresReforma Valores;
};

class TProdutoDados {
public:
    // The text that marks an invoice item without a barcode; many products may carry it.
    static const QString SemGtin;
    // Largest photo file accepted.
    static constexpr qint64 TamanhoMaximoFoto = 10 * 1024 * 1024;

    // Keeps its statements prepared for the next call.
    explicit TProdutoDados(zorv::db::Connection& aConexao);
    ~TProdutoDados();
    TProdutoDados(const TProdutoDados&) = delete;
    TProdutoDados& operator=(const TProdutoDados&) = delete;

    // The values of a new product row (the fields the row has): company, date and time of
    // registration, unit "UN", active, label pending, not by weight, type "PRODUTO", prices,
    // rates and stock at 0, selling units 1, origin 0, stock controlled and allowed below
    // zero, the NCM's IBS/CBS setting, and the fiscal codes of the company's regime
    // (REGIME_TRIB, ValoresFiscaisNovoProduto). The reference is GerarReferencia's.
    static void ValoresNovoProduto(zorv::db::Dataset& aProduto, int aEmpresa, int aRegime = 0);
    // The fiscal codes a new product takes from its company's regime: Simples Nacional (1) and
    // its MEI (4) CSOSN 102 and PIS/COFINS CST 49; over the sub-limit (2) CST ICMS 00 and PIS/COFINS 49;
    // normal regime (3) CST ICMS 00 and PIS/COFINS 01 (their rates typed by the user); none
    // for an unknown regime.
    static std::vector<std::pair<QString, zorv::db::Value>> ValoresFiscaisNovoProduto(int aRegime);
    // The PIS or COFINS CST of a product the shop resells, bought from a supplier whose note
    // stated aCstFornecedor for it (below 0: none stated). The Simples Nacional (1, 2) and its
    // MEI (4) pay them in the single payment: 49. The normal regime (3) keeps what the supplier's
    // sale leaves the reseller: a monophasic good (04), tax substitution (05), zero rate (06),
    // exempt (07), no incidence (08) or suspended (09) stay as stated; a manufacturer's or
    // importer's monophasic sale at its own rates (02) or per unit (03) leaves the reseller's
    // sale monophasic at rate zero (04); anything else is taxed (01, its rate typed in the
    // register). None for an unknown regime.
    static std::optional<int> CstPisCofinsRevenda(int aRegime, int aCstFornecedor);

    // "REF" followed by a number from 100000 to 1099998 that no product of any company uses
    // as its reference (the save refuses references used by any company). `sorteio` gives a
    // number from 0 to 999998; a random one when empty.
    QString GerarReferencia(const std::function<int()>& sorteio = {});

    // Another product (any company) with this reference, trimmed and in upper case.
    std::optional<TProdutoEncontrado> ReferenciaEmUso(const QString& aReferencia, int aCodigo);
    // Another product (any company) with this barcode as its main GTIN or as one of its
    // extra barcodes. Empty text and "SEM GTIN" are never in use.
    std::optional<TProdutoEncontrado> CodigoBarraEmUso(const QString& aCodigoBarra, int aCodigo);
    // The NCM code (dots, dashes and blanks dropped) is in CAD_NCM.
    bool NCMCadastrado(const QString& aNCM);

    // The product's first extra barcode (by ID); empty when none.
    QString PrimeiroCodigoBarras(int aProduto);
    // Makes aCodigo the product's first extra barcode: updates that row, inserts one when
    // there is none, deletes it when aCodigo is empty or "SEM GTIN" (the next one, if any,
    // becomes the first). The product row's main GTIN (CODIGO_BARRA) follows: the first barcode,
    // or, with none left, aCodigo as typed ("SEM GTIN", or nothing).
    void GravarPrimeiroCodigoBarras(int aProduto, const QString& aCodigo);

    // The stored photo path of the product; empty when none.
    QString CaminhoFoto(int aProduto);
    // Replaces the product's photo row with this path (delete + insert).
    void GravarProdutoCaminhoFoto(int aProduto, const QString& aCaminho);
    // Deletes the product's photo row.
    void LimparFoto(int aProduto);
    // Throws zorv::Exception with the reason when the file cannot be a product photo: missing,
    // larger than TamanhoMaximoFoto, or no image Qt can read.
    static void ChecarArquivoFoto(const QString& aCaminho);

    // The NCM code without dots, dashes and blanks.
    static QString LimparNCM(const QString& aNCM);
    // The official setting of the NCM; none without an active row. The classification is the
    // CST's active CCLASSTRIB, or "Padrão NCM" when the CST is not listed as active.
    std::optional<TReformaNCM> BuscarReforma(const QString& aNCM);
    // The values of an NCM without an official setting: the CST "000" (its active row with the
    // lowest ID; none when there is no such row), IBS UF 0,1, IBS municipal 0, CBS 0,9, IS 0,
    // classification emptied.
    TValoresReforma ValoresPadrao();

    // The save's checks of a product row being inserted or edited, each stopping at its first
    // failure. The reference used by another product (V9):
    std::optional<TFalhaProduto> ChecarReferencia(const zorv::db::Dataset& aProduto);
    // Required reference, description and unit; prices and stock limits; the main GTIN and
    // the barcode typed (when not empty) used by another product; the NCM of a "PRODUTO"
    // required and present in CAD_NCM (V1 to V8); then its fiscal codes complete for the
    // company's regime (ChecarTributacao). A check that cannot run refuses too.
    std::optional<TFalhaProduto> ChecarProduto(const zorv::db::Dataset& aProduto, const QString& aCodigoBarrasDigitado = {});
    // Posts the row and, when aCodigoBarras is given, makes it the product's first extra
    // barcode, in one transaction (joined when the caller started one). The row is posted with
    // its main GTIN (CODIGO_BARRA) equal to its first barcode, as GravarPrimeiroCodigoBarras
    // keeps it (a product without barcode rows keeps the one it has, unless a barcode was
    // given). On a failure nothing stays written; the dataset is left as post() leaves it.
    void Gravar(zorv::db::Dataset& aProduto, const std::optional<QString>& aCodigoBarras);
    // The save: the checks (the reference first, or last with aReferenciaPorUltimo), then
    // Gravar, all in one transaction. A failed check is returned and nothing is written.
    std::optional<TFalhaProduto> Salvar(zorv::db::Dataset& aProduto, const QString& aCodigoBarrasDigitado,
                                        const std::optional<QString>& aCodigoBarras, bool aReferenciaPorUltimo = false);

    // The fiscal codes every sale document needs of a "PRODUTO", by the company's regime
    // (REGIME_TRIB): the CSOSN in the Simples Nacional and its MEI (1 and 4), else the CST ICMS
    // with its rate when it taxes the operation (00, 10, 20, 70); the CST PIS and COFINS of an
    // exit (up to 49) with their rates when taxed by rate (01, 02). The message names the field
    // and its tab. A company without a regime (no row) is not judged here.
    static std::optional<TFalhaProduto> ChecarTributacao(const zorv::db::Dataset& aProduto, int aRegime);
    // REGIME_TRIB of the company (0 when it has none).
    int RegimeEmpresa(int aEmpresa);

private:
    // What the save's checks ask the database, read by one statement; a look-up not asked
    // (empty text, "SEM GTIN", not a "PRODUTO") stays empty.
    struct Consultas {
        std::optional<TProdutoEncontrado> Referencia;
        std::optional<TProdutoEncontrado> CodigoBarra[2]; // the main GTIN, the barcode typed
        bool NCMCadastrado = false;
        int Regime = 0; // REGIME_TRIB of the product's company
    };
    Consultas Consultar(const zorv::db::Dataset& aProduto, const QString& aCodigoBarrasDigitado);
    std::optional<TFalhaProduto> ChecarReferencia(const zorv::db::Dataset& aProduto, const Consultas* aConsultas);
    std::optional<TFalhaProduto> ChecarProduto(const zorv::db::Dataset& aProduto, const QString& aCodigoBarrasDigitado,
                                               const Consultas* aConsultas);
    void GravarNaTransacao(zorv::db::Dataset& aProduto, const std::optional<QString>& aCodigoBarras);
    zorv::db::Query& Comando(const QString& aSql);
    zorv::db::Value Escalar(const QString& aSql, const zorv::db::Params& aParams = {});
    void Executar(const QString& aSql, const zorv::db::Params& aParams);
    std::optional<TProdutoEncontrado> Primeiro(const QString& aSql, const zorv::db::Params& aParams);
    zorv::db::Connection& FConexao;
    std::map<QString, std::unique_ptr<zorv::db::Query>> FComandos;
};
