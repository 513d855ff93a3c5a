/*
 * Looks up, validates and stores product rows together with their extra barcodes, photo path and
 * tax data. Salvar is the whole path: inside one transaction Consultar gathers the look-ups in a
 * single statement, ChecarReferencia and ChecarProduto judge the row from that result, and
 * GravarNaTransacao writes only when neither reports a failure. The checks also work alone,
 * without a Consultas, and then run their own queries. Problems with the data come back as a
 * TFalhaProduto naming the field, while errors during the writes leave as exceptions. Statements
 * go through Comando, which shares one Query per SQL text, so a result must be read before the
 * same text runs again.
 */
#include "TProdutoDados.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/fiscal/DocumentGroups.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Query;
using zorv::db::Value;

// Stands for "no barcode", so many products may carry it and the duplicate checks skip it. The SQL
// texts below spell the same words out in their NULLIF, so a change here has to be made there too.
const QString TProdutoDados::SemGtin = QStringLiteral("SEM GTIN");

TProdutoDados::TProdutoDados(zorv::db::Connection& aConexao) : FConexao(aConexao) {}

TProdutoDados::~TProdutoDados() = default;

// Indexing FComandos creates an empty slot for a new SQL text, and the slot is filled on first
// use. If building the Query throws, the slot stays empty and the next call tries again. FComandos
// owns the object, and equal texts give the same one, so two uses of one text cannot be
// interleaved.
Query& TProdutoDados::Comando(const QString& aSql)
{
    std::unique_ptr<Query>& q = FComandos[aSql];
    if (!q) q = std::make_unique<Query>(FConexao, aSql);
    return *q;
}

// Gives the first column of the first row, or an empty Value when there is no row. A NULL column
// and a missing row therefore look alike to the caller; BuscarReforma runs a separate COUNT to
// tell them apart.
Value TProdutoDados::Escalar(const QString& aSql, const Params& aParams)
{
    Query& q = Comando(aSql);
    q.bind(aParams).open();
    Value v = q.next() ? q.value(0) : Value();
    q.close();
    return v;
}

void TProdutoDados::Executar(const QString& aSql, const Params& aParams)
{
    Comando(aSql).bind(aParams).exec();
}

// The statement must select the product code as its first column and the description as its
// second, since both are read by position.
std::optional<TProdutoEncontrado> TProdutoDados::Primeiro(const QString& aSql, const Params& aParams)
{
    Query& q = Comando(aSql);
    q.bind(aParams).open();
    if (!q.next()) return std::nullopt;
    TProdutoEncontrado r{q.value(0).toInt(), q.value(1).toString()};
    q.close();
    return r;
}

// Draws candidates until one is not in CAD_PRODUTOS. Finding a free one is the only way out of the
// loop, so a sorteio passed in must sooner or later give an unused number. Without one, Qt's
// global generator is used.
QString TProdutoDados::GerarReferencia(const std::function<int()>& sorteio)
{
    Query& q = Comando(QStringLiteral("SELECT COUNT(*) AS EXISTE FROM CAD_PRODUTOS WHERE REFERENCIA = :REFERENCIA"));
    for (;;) {
        // bounded excludes its upper limit, so n runs from 0 to 999998. Adding 100000 gives at
        // least six digits: 42 becomes REF100042, and the highest draw becomes REF1099998.
        const int n = sorteio ? sorteio() : int(QRandomGenerator::global()->bounded(999999));
        const QString candidata = QStringLiteral("REF") + QString::number(n + 100000);
        q.bind(QStringLiteral("REFERENCIA"), candidata).open();
        const bool existe = q.next() && q.value(0).toInt() > 0;
        q.close();
        if (!existe) return candidata;
    }
}

// Finds another product holding this reference. The text is trimmed and upper-cased before the
// comparison while the column is compared as stored, and Consultar has to normalise in the same
// way. Excluding aCodigo lets a product be saved again under its own reference.
std::optional<TProdutoEncontrado> TProdutoDados::ReferenciaEmUso(const QString& aReferencia, int aCodigo)
{
    const QString ref = aReferencia.trimmed().toUpper();
    if (ref.isEmpty()) return std::nullopt;
    return Primeiro(
        QStringLiteral("SELECT CODIGO, DESCRICAO FROM CAD_PRODUTOS WHERE REFERENCIA = :REFERENCIA AND CODIGO <> :CODIGO"),
        {{QStringLiteral("REFERENCIA"), ref}, {QStringLiteral("CODIGO"), aCodigo}});
}

// Finds another product that owns this barcode, as its main one or among its extra ones. ORIGEM
// puts main barcodes ahead whatever the codes are: if product 9 has it as main and product 3 as an
// extra, 9 is returned.
std::optional<TProdutoEncontrado> TProdutoDados::CodigoBarraEmUso(const QString& aCodigoBarra, int aCodigo)
{
    const QString cod = aCodigoBarra.trimmed();
    // Blank and "SEM GTIN", in upper or lower case, mean there is no barcode, so neither can be a
    // duplicate.
    if (cod.isEmpty() || cod.compare(SemGtin, Qt::CaseInsensitive) == 0) return std::nullopt;
    // The main GTINs first, then the extra barcodes: one statement, each branch on its index
    // (the extra barcodes' unique index is over this NULLIF).
    return Primeiro(QStringLiteral("SELECT FIRST 1 CODIGO, DESCRICAO FROM ("
                                   "SELECT 1 AS ORIGEM, CODIGO, DESCRICAO FROM CAD_PRODUTOS "
                                   "WHERE CODIGO_BARRA = :CODIGO_BARRA AND CODIGO <> :CODIGO "
                                   "UNION ALL "
                                   "SELECT 2, P.CODIGO, P.DESCRICAO FROM CAD_PRODUTOS_CODBARRAS CB "
                                   "JOIN CAD_PRODUTOS P ON P.CODIGO = CB.ID_PRODUTO "
                                   "WHERE NULLIF(CB.COD_BARRAS, 'SEM GTIN') = :CODIGO_BARRA AND CB.ID_PRODUTO <> :CODIGO) "
                                   "ORDER BY ORIGEM, CODIGO"),
                    {{QStringLiteral("CODIGO_BARRA"), cod}, {QStringLiteral("CODIGO"), aCodigo}});
}

// Strips the usual NCM punctuation, so "8471.30-12" becomes "84713012". Only dots, hyphens and
// spaces go; any other character stays and takes part in the look-up.
QString TProdutoDados::LimparNCM(const QString& aNCM)
{
    QString s = aNCM;
    s.remove(u'.').remove(u'-').remove(u' ');
    return s;
}

// The code is compared without punctuation, so a masked entry matches a plain one in CAD_NCM.
// Blank text counts as not registered and costs no query.
bool TProdutoDados::NCMCadastrado(const QString& aNCM)
{
    const QString ncm = LimparNCM(aNCM);
    if (ncm.isEmpty()) return false;
    return Escalar(QStringLiteral("SELECT COUNT(*) FROM CAD_NCM WHERE CODIGO = :NCM"), {{QStringLiteral("NCM"), ncm}}).toInt()
           > 0;
}

// "First" means the lowest ID. GravarPrimeiroCodigoBarras picks its row by the same order, and the
// two must agree or the main barcode would be taken from a different row than the one edited.
QString TProdutoDados::PrimeiroCodigoBarras(int aProduto)
{
    return Escalar(QStringLiteral("SELECT FIRST 1 COD_BARRAS FROM CAD_PRODUTOS_CODBARRAS WHERE ID_PRODUTO = :CODIGO ORDER BY ID"),
                   {{QStringLiteral("CODIGO"), aProduto}})
        .toString();
}

// Replaces or removes the product's first barcode and updates CODIGO_BARRA in the same block, so
// the two tables change together. In the second block IS DISTINCT FROM skips the product row when
// the value is already there, yet still updates a NULL, which a plain <> would never match.
void TProdutoDados::GravarPrimeiroCodigoBarras(int aProduto, const QString& aCodigo)
{
    const QString cod = aCodigo.trimmed();
    // With barcodes A and B stored in that order, a blank entry deletes A and makes B the main
    // one. If A was the only one, COALESCE falls back to the typed text, passed as NULL when
    // blank.
    if (cod.isEmpty() || cod.compare(SemGtin, Qt::CaseInsensitive) == 0) {
        // The next barcode, if any, becomes the first and the main GTIN; with none left the main
        // GTIN is what was typed ("SEM GTIN", or nothing).
        Executar(
            QStringLiteral("EXECUTE BLOCK (PRODUTO INTEGER = :CODIGO, "
                           "COD TYPE OF COLUMN CAD_PRODUTOS.CODIGO_BARRA = :COD_BARRAS) AS "
                           "BEGIN "
                           "  DELETE FROM CAD_PRODUTOS_CODBARRAS WHERE ID = "
                           "    (SELECT FIRST 1 ID FROM CAD_PRODUTOS_CODBARRAS WHERE ID_PRODUTO = :PRODUTO ORDER BY ID); "
                           "  UPDATE CAD_PRODUTOS SET CODIGO_BARRA = COALESCE((SELECT FIRST 1 COD_BARRAS FROM "
                           "    CAD_PRODUTOS_CODBARRAS WHERE ID_PRODUTO = :PRODUTO ORDER BY ID), :COD) WHERE CODIGO = :PRODUTO; "
                           "END"),
            {{QStringLiteral("CODIGO"), aProduto}, {QStringLiteral("COD_BARRAS"), cod.isEmpty() ? Value() : Value(cod)}});
        return;
    }
    // The look-up and the writes in one statement: a product saved is one round trip less.
    Executar(
        QStringLiteral("EXECUTE BLOCK (PRODUTO INTEGER = :CODIGO, "
                       "COD TYPE OF COLUMN CAD_PRODUTOS_CODBARRAS.COD_BARRAS = :COD_BARRAS) AS "
                       "DECLARE VARIABLE ID_CB INTEGER; "
                       "BEGIN "
                       "  SELECT FIRST 1 ID FROM CAD_PRODUTOS_CODBARRAS WHERE ID_PRODUTO = :PRODUTO ORDER BY ID INTO :ID_CB; "
                       "  IF (ID_CB IS NULL) THEN "
                       "    INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:PRODUTO, :COD); "
                       "  ELSE "
                       "    UPDATE CAD_PRODUTOS_CODBARRAS SET COD_BARRAS = :COD WHERE ID = :ID_CB; "
                       "  UPDATE CAD_PRODUTOS SET CODIGO_BARRA = :COD WHERE CODIGO = :PRODUTO "
                       "    AND CODIGO_BARRA IS DISTINCT FROM :COD; "
                       "END"),
        {{QStringLiteral("CODIGO"), aProduto}, {QStringLiteral("COD_BARRAS"), cod}});
}

// CODIGO in CAD_PRODUTOS_FOTOS holds the product's own code, which is why the look-up needs no
// other key.
QString TProdutoDados::CaminhoFoto(int aProduto)
{
    return Escalar(QStringLiteral("SELECT FOTO_PATH FROM CAD_PRODUTOS_FOTOS WHERE CODIGO = :CODIGO"),
                   {{QStringLiteral("CODIGO"), aProduto}})
        .toString();
}

// Deleting and then inserting leaves one photo row whether or not there was one before. The
// transaction holds the pair together: the commit is reached only when both statements succeed, so
// a failed insert does not commit the removal of the old path.
void TProdutoDados::GravarProdutoCaminhoFoto(int aProduto, const QString& aCaminho)
{
    zorv::db::TransactionGuard t(FConexao);
    Executar(QStringLiteral("DELETE FROM CAD_PRODUTOS_FOTOS WHERE CODIGO=:IDPRODUTO"), {{QStringLiteral("IDPRODUTO"), aProduto}});
    Executar(QStringLiteral("INSERT INTO CAD_PRODUTOS_FOTOS (CODIGO, FOTO_PATH) VALUES (:CODIGO, :FOTO_PATH)"),
             {{QStringLiteral("CODIGO"), aProduto}, {QStringLiteral("FOTO_PATH"), aCaminho}});
    t.commit();
}

// Only the stored path is removed; the image file on disk is not touched.
void TProdutoDados::LimparFoto(int aProduto)
{
    Executar(QStringLiteral("DELETE FROM CAD_PRODUTOS_FOTOS WHERE CODIGO = :CODIGO"), {{QStringLiteral("CODIGO"), aProduto}});
}

// Throws with a message for the user when the file cannot serve as a photo. The cheap tests come
// first, so an oversized file is refused before the image reader is asked about its content. A
// folder fails the first test just as a missing file does.
void TProdutoDados::ChecarArquivoFoto(const QString& aCaminho)
{
    const QFileInfo info(aCaminho);
    if (!info.isFile()) throw zorv::Exception(QStringLiteral("Arquivo de foto não encontrado: %1").arg(aCaminho));
    // A file of exactly the maximum size passes. For the message the size is turned into whole
    // hundredths of a MB: 5767168 bytes * 100 / 1048576 gives 550, shown as 5.5 MB with two
    // decimals. Multiplying first keeps the fraction that integer division would drop.
    if (info.size() > TamanhoMaximoFoto)
        throw zorv::Exception(QStringLiteral("A foto tem %1 MB; o tamanho máximo é %2 MB.")
                                  .arg(Money::fromScaledInteger(info.size() * 100 / (1024 * 1024), 2).format(2))
                                  .arg(TamanhoMaximoFoto / (1024 * 1024)));
    QImageReader leitor(aCaminho);
    if (!leitor.canRead()) throw zorv::Exception(QStringLiteral("O arquivo escolhido não é uma imagem: %1").arg(info.fileName()));
}

// Returns the tax data of the active row with the lowest ID for this NCM, or nothing when the NCM
// is blank or has no active row. The join does not ask whether the CST itself is active; that is
// settled further down.
std::optional<TReformaNCM> TProdutoDados::BuscarReforma(const QString& aNCM)
{
    const QString ncm = LimparNCM(aNCM);
    if (ncm.isEmpty()) return std::nullopt;
    Query& q = Comando(QStringLiteral(
        "SELECT R.ID, R.ID_NCM, R.ID_CST_IBS_CBS, R.ALIQUOTA_IBS_UF, R.ALIQUOTA_IBS_MUN, R.ALIQUOTA_CBS, "
        "R.ALIQUOTA_IS, R.TEM_IMPOSTO_SELETIVO, R.CST_IS, C.CST_CODIGO, C.NOME AS CST_NOME, N.CODIGO AS NCM_CODIGO "
        "FROM REFORMA_TRIBUTARIA_NCM R "
        "JOIN CAD_CST_IBS_CBS C ON R.ID_CST_IBS_CBS = C.ID "
        "JOIN CAD_NCM N ON R.ID_NCM = N.ID "
        "WHERE N.CODIGO = :NCM AND R.ATIVO = 'SIM' ORDER BY R.ID"));
    q.bind(QStringLiteral("NCM"), ncm).open();
    if (!q.next()) return std::nullopt;
    TReformaNCM r;
    r.IdCst = q.value(QStringLiteral("ID_CST_IBS_CBS")).toInt();
    r.CstCodigo = q.value(QStringLiteral("CST_CODIGO")).toString();
    r.CstNome = q.value(QStringLiteral("CST_NOME")).toString();
    r.Valores.IdCst = r.IdCst;
    r.Valores.AliqIbsUf = q.value(QStringLiteral("ALIQUOTA_IBS_UF")).toMoney();
    r.Valores.AliqIbsMun = q.value(QStringLiteral("ALIQUOTA_IBS_MUN")).toMoney();
    r.Valores.AliqCbs = q.value(QStringLiteral("ALIQUOTA_CBS")).toMoney();
    r.Valores.AliqIs = q.value(QStringLiteral("ALIQUOTA_IS")).toMoney();
    // The row has been copied into r by now, so the cursor can go before the two look-ups below
    // run.
    q.close();
    // An empty result here has two meanings: the CST is not active, or it is active and its
    // CCLASSTRIB is NULL. The COUNT that follows separates them.
    const Value classe = Escalar(QStringLiteral("SELECT CCLASSTRIB FROM CAD_CST_IBS_CBS WHERE ID = :ID AND ATIVO = 'SIM'"),
                                 {{QStringLiteral("ID"), r.IdCst}});
    const bool listada = Escalar(QStringLiteral("SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE ID = :ID AND ATIVO = 'SIM'"),
                                 {{QStringLiteral("ID"), r.IdCst}})
                             .toInt()
                         > 0;
    // An active CST keeps its own class even when that is NULL. An inactive one still supplied its
    // code and name through the join, but gets the fixed text in place of a class.
    r.Valores.ClassTrib = listada ? classe : Value(QStringLiteral("Padrão NCM"));
    return r;
}

// IdCst takes the lowest ID among the active '000' rows and stays empty when there is none. The
// rates are written with a decimal comma, the form given to Money::parse. The fields not set here
// keep the defaults of TValoresReforma.
TValoresReforma TProdutoDados::ValoresPadrao()
{
    TValoresReforma v;
    v.IdCst =
        Escalar(QStringLiteral("SELECT FIRST 1 ID FROM CAD_CST_IBS_CBS WHERE CST_CODIGO = '000' AND ATIVO = 'SIM' ORDER BY ID"));
    v.AliqIbsUf = Money::parse(QStringLiteral("0,1"));
    v.AliqCbs = Money::parse(QStringLiteral("0,9"));
    return v;
}

namespace {

// Names the product that already holds the value, so the user can find it. Both the reference and
// the barcode check build their message here.
QString duplicado(const QString& titulo, const TProdutoEncontrado& p)
{
    return titulo + QStringLiteral("\r\n\r\nCódigo: ") + QString::number(p.Codigo) + QStringLiteral("\r\nDescrição: ")
           + p.Descricao;
}

// Builds a plain validation failure tied to one dataset field. The closing false sets it apart
// from the duplicate reference and duplicate barcode results, which pass true.
TFalhaProduto aviso(const QString& mensagem, const char* campo)
{
    return {TFalhaProduto::Tipo::Aviso, mensagem, QString::fromLatin1(campo), false};
}

} // namespace

// Runs one block that returns a single row through its SUSPEND. A SELECT INTO that finds nothing
// leaves its variable NULL, which is how the block knows to try the extra barcodes after the main
// ones. FIRST 1 keeps each product look-up to one row; the regime look-up has none, so it relies
// on one CONFIG_EMPRESAS row per company, as several would make the block fail.
TProdutoDados::Consultas TProdutoDados::Consultar(const zorv::db::Dataset& q, const QString& aCodigoBarrasDigitado)
{
    // The same texts the checks look up on their own (see ReferenciaEmUso, CodigoBarraEmUso and
    // NCMCadastrado); NULL: not looked up. "+ 0" keeps the ordering off the primary key's index.
    auto texto = [&q](const char* campo) { return q.value(QString::fromLatin1(campo)).toString().trimmed(); };
    auto ouNulo = [](const QString& s) { return s.isEmpty() ? Value() : Value(s); };
    // "SEM GTIN" becomes blank and then NULL, so the block skips it just as CodigoBarraEmUso does.
    auto codigoBarra = [](const QString& s) { return s.compare(SemGtin, Qt::CaseInsensitive) == 0 ? QString() : s; };
    const QString principal = texto("CODIGO_BARRA");
    // When the typed barcode equals the main one, CB2 is bound as NULL and the search runs once.
    // ChecarProduto skips its second barcode under the same condition, so the empty answer is not
    // taken for a free barcode.
    const QString digitado = aCodigoBarrasDigitado.trimmed();
    Query& c = Comando(QStringLiteral(
        "EXECUTE BLOCK (PRODUTO INTEGER = :CODIGO, REF TYPE OF COLUMN CAD_PRODUTOS.REFERENCIA = :REFERENCIA, "
        "CB1 TYPE OF COLUMN CAD_PRODUTOS.CODIGO_BARRA = :CB1, CB2 TYPE OF COLUMN CAD_PRODUTOS.CODIGO_BARRA = :CB2, "
        "NCM TYPE OF COLUMN CAD_NCM.CODIGO = :NCM, EMP INTEGER = :EMPRESA) "
        "RETURNS (REF_CODIGO INTEGER, REF_DESCRICAO TYPE OF COLUMN CAD_PRODUTOS.DESCRICAO, "
        "CB1_CODIGO INTEGER, CB1_DESCRICAO TYPE OF COLUMN CAD_PRODUTOS.DESCRICAO, "
        "CB2_CODIGO INTEGER, CB2_DESCRICAO TYPE OF COLUMN CAD_PRODUTOS.DESCRICAO, NCM_OK INTEGER, REGIME INTEGER) AS "
        "BEGIN "
        "  SELECT REGIME_TRIB FROM CONFIG_EMPRESAS WHERE EMPRESA = :EMP INTO :REGIME; "
        "  IF (REF IS NOT NULL) THEN "
        "    SELECT FIRST 1 CODIGO, DESCRICAO FROM CAD_PRODUTOS WHERE REFERENCIA = :REF AND CODIGO <> :PRODUTO "
        "    INTO :REF_CODIGO, :REF_DESCRICAO; "
        "  IF (CB1 IS NOT NULL) THEN BEGIN "
        "    SELECT FIRST 1 CODIGO, DESCRICAO FROM CAD_PRODUTOS WHERE CODIGO_BARRA = :CB1 AND CODIGO <> :PRODUTO "
        "    ORDER BY CODIGO + 0 INTO :CB1_CODIGO, :CB1_DESCRICAO; "
        "    IF (CB1_CODIGO IS NULL) THEN "
        "      SELECT FIRST 1 P.CODIGO, P.DESCRICAO FROM CAD_PRODUTOS_CODBARRAS CB JOIN CAD_PRODUTOS P ON P.CODIGO = CB.ID_PRODUTO "
        "      WHERE NULLIF(CB.COD_BARRAS, 'SEM GTIN') = :CB1 AND CB.ID_PRODUTO <> :PRODUTO "
        "      ORDER BY P.CODIGO + 0 INTO :CB1_CODIGO, :CB1_DESCRICAO; "
        "  END "
        "  IF (CB2 IS NOT NULL) THEN BEGIN "
        "    SELECT FIRST 1 CODIGO, DESCRICAO FROM CAD_PRODUTOS WHERE CODIGO_BARRA = :CB2 AND CODIGO <> :PRODUTO "
        "    ORDER BY CODIGO + 0 INTO :CB2_CODIGO, :CB2_DESCRICAO; "
        "    IF (CB2_CODIGO IS NULL) THEN "
        "      SELECT FIRST 1 P.CODIGO, P.DESCRICAO FROM CAD_PRODUTOS_CODBARRAS CB JOIN CAD_PRODUTOS P ON P.CODIGO = CB.ID_PRODUTO "
        "      WHERE NULLIF(CB.COD_BARRAS, 'SEM GTIN') = :CB2 AND CB.ID_PRODUTO <> :PRODUTO "
        "      ORDER BY P.CODIGO + 0 INTO :CB2_CODIGO, :CB2_DESCRICAO; "
        "  END "
        "  NCM_OK = 0; "
        "  IF (NCM IS NOT NULL AND EXISTS (SELECT 1 FROM CAD_NCM WHERE CODIGO = :NCM)) THEN NCM_OK = 1; "
        "  SUSPEND; "
        "END"));
    // The NCM is sent only when TIPO is PRODUTO. For other types NCM_OK comes back 0, which does
    // no harm because ChecarProduto reads it only under the same test.
    c.bind(QStringLiteral("CODIGO"), q.value(QStringLiteral("CODIGO")).toInt())
        .bind(QStringLiteral("REFERENCIA"), ouNulo(texto("REFERENCIA").toUpper()))
        .bind(QStringLiteral("CB1"), ouNulo(codigoBarra(principal)))
        .bind(QStringLiteral("CB2"), ouNulo(digitado == principal ? QString() : codigoBarra(digitado)))
        .bind(QStringLiteral("NCM"), ouNulo(texto("TIPO") == QLatin1String("PRODUTO") ? LimparNCM(texto("ID_NCM")) : QString()))
        .bind(QStringLiteral("EMPRESA"), q.value(QStringLiteral("EMPRESA")).toInt())
        .open();
    if (!c.next()) throw zorv::Exception(QStringLiteral("Consulta do produto sem resposta."));
    Consultas r;
    // Each match takes two neighbouring columns, code then description, and a NULL code means no
    // match. The indexes below follow the order of the RETURNS list: reference at 0, main barcode
    // at 2, typed barcode at 4, NCM at 6 and regime at 7. Changing that list means changing these
    // numbers.
    auto encontrado = [&c](int i) {
        return c.value(i).isNull() ? std::nullopt
                                   : std::optional<TProdutoEncontrado>({c.value(i).toInt(), c.value(i + 1).toString()});
    };
    r.Referencia = encontrado(0);
    r.CodigoBarra[0] = encontrado(2);
    r.CodigoBarra[1] = encontrado(4);
    r.NCMCadastrado = c.value(6).toInt() == 1;
    // A missing company or a NULL regime becomes 0, the same answer RegimeEmpresa gives.
    r.Regime = c.value(7).isNull() ? 0 : c.value(7).toInt();
    c.close();
    return r;
}

std::optional<TFalhaProduto> TProdutoDados::ChecarReferencia(const zorv::db::Dataset& q)
{
    return ChecarReferencia(q, nullptr);
}

// With c the answer is already known and no query runs; with null the look-up happens here. A
// database error is turned into a failure of type Erro, so it stops the save like any other
// failure and does not reach the caller as an exception.
std::optional<TFalhaProduto> TProdutoDados::ChecarReferencia(const zorv::db::Dataset& q, const Consultas* c)
{
    try {
        const auto outro =
            c ? c->Referencia
              : ReferenciaEmUso(q.value(QStringLiteral("REFERENCIA")).toString(), q.value(QStringLiteral("CODIGO")).toInt());
        if (!outro) return std::nullopt;
        return TFalhaProduto{TFalhaProduto::Tipo::Informacao, duplicado(QStringLiteral("REFERÊNCIA já cadastrada!"), *outro),
                             QStringLiteral("REFERENCIA"), true};
    } catch (const std::exception& e) {
        return TFalhaProduto{TFalhaProduto::Tipo::Erro, QStringLiteral("Erro ao verificar referência: ") + zorv::messageOf(e),
                             QStringLiteral("REFERENCIA"), false};
    }
}

std::optional<TFalhaProduto> TProdutoDados::ChecarProduto(const zorv::db::Dataset& q, const QString& aCodigoBarrasDigitado)
{
    return ChecarProduto(q, aCodigoBarrasDigitado, nullptr);
}

// Reports the first problem found and stops. Tests on the row alone come before those that may
// need the database, and the order also decides which message a user sees when several fields are
// wrong.
std::optional<TFalhaProduto> TProdutoDados::ChecarProduto(const zorv::db::Dataset& q, const QString& aCodigoBarrasDigitado,
                                                          const Consultas* c)
{
    auto texto = [&q](const char* campo) { return q.value(QString::fromLatin1(campo)).toString().trimmed(); };
    auto valor = [&q](const char* campo) { return q.value(QString::fromLatin1(campo)).toMoney(); };
    if (texto("REFERENCIA").isEmpty()) return aviso(QStringLiteral("O campo REFERÊNCIA é obrigatório!"), "REFERENCIA");
    if (texto("DESCRICAO").isEmpty()) return aviso(QStringLiteral("O campo DESCRIÇÃO é obrigatório!"), "DESCRICAO");
    if (texto("UNIDADE").isEmpty()) return aviso(QStringLiteral("O campo UNIDADE é obrigatório!"), "UNIDADE");
    if (valor("PRC_CUSTO").isNegative()) return aviso(QStringLiteral("O PREÇO DE CUSTO não pode ser negativo!"), "PRC_CUSTO");
    if (valor("PRC_VENDA").isNegative()) return aviso(QStringLiteral("O PREÇO DE VENDA não pode ser negativo!"), "PRC_VENDA");
    if (texto("CONTROLA_ESTOQUE") == QLatin1String("SIM")) {
        const Money maximo = valor("ESTOQUEMAXIMO");
        // A maximum of zero or less means no upper limit. With a minimum of 5, a maximum of 0
        // passes, 3 is refused and 5 passes.
        if (maximo > Money() && maximo < valor("ESTOQUEMINIMO"))
            return aviso(QStringLiteral("O ESTOQUE MÍNIMO não pode ser maior que o ESTOQUE MÁXIMO!"), "ESTOQUEMINIMO");
        // Only the exact text NAO forbids a negative balance; a blank field allows it.
        if (texto("PERMITE_ESTOQUE_NEGATIVO") == QLatin1String("NAO") && valor("ESTOQUESALDO").isNegative())
            return aviso(QStringLiteral("O ESTOQUE SALDO não pode ser negativo!"), "ESTOQUESALDO");
    }
    // Stands outside the block above on purpose of effect: a negative minimum is refused even when
    // the product does not control stock.
    if (valor("ESTOQUEMINIMO").isNegative())
        return aviso(QStringLiteral("O ESTOQUE MÍNIMO não pode ser negativo!"), "ESTOQUEMINIMO");
    const int codigo = q.value(QStringLiteral("CODIGO")).toInt();
    // The order matters: position 0 is the main barcode and 1 the typed one, matching the
    // CodigoBarra slots filled by Consultar. The field name beside each tells the caller which
    // input to point at.
    const std::pair<QString, const char*> codigos[] = {{texto("CODIGO_BARRA"), "CODIGO_BARRA"},
                                                       {aCodigoBarrasDigitado.trimmed(), "GTIN"}};
    for (int k = 0; k < 2; ++k) {
        const auto& [cod, campo] = codigos[k];
        // The barcode typed is often the main GTIN: checked once.
        if (cod.isEmpty() || (k == 1 && cod == codigos[0].first)) continue;
        try {
            if (const auto outro = c ? c->CodigoBarra[k] : CodigoBarraEmUso(cod, codigo))
                return TFalhaProduto{TFalhaProduto::Tipo::Atencao,
                                     duplicado(QStringLiteral("CÓDIGO DE BARRAS já cadastrado!"), *outro),
                                     QString::fromLatin1(campo), true};
        } catch (const std::exception& e) {
            return TFalhaProduto{TFalhaProduto::Tipo::Erro,
                                 QStringLiteral("Erro ao verificar código de barras: ") + zorv::messageOf(e),
                                 QString::fromLatin1(campo), false};
        }
    }
    // NCM and tax codes are required of goods only; a row with any other TIPO has passed once its
    // barcodes are clear.
    if (texto("TIPO") == QLatin1String("PRODUTO")) {
        const QString ncm = texto("ID_NCM");
        if (ncm.isEmpty()) return aviso(QStringLiteral("O campo NCM é obrigatório para produtos!"), "ID_NCM");
        try {
            // Despite its name, ID_NCM holds the NCM code as text, since it is compared with
            // CAD_NCM.CODIGO. The message shows it as entered, while the look-up uses it without
            // punctuation.
            if (!(c ? c->NCMCadastrado : NCMCadastrado(ncm)))
                return aviso(QStringLiteral("NCM %1 não encontrado na tabela NCM!").arg(ncm), "ID_NCM");
        } catch (const std::exception& e) {
            return TFalhaProduto{TFalhaProduto::Tipo::Erro, QStringLiteral("Erro ao verificar NCM: ") + zorv::messageOf(e),
                                 QStringLiteral("ID_NCM"), false};
        }
        int regime = 0;
        try {
            regime = c ? c->Regime : RegimeEmpresa(q.value(QStringLiteral("EMPRESA")).toInt());
        } catch (const std::exception& e) {
            return TFalhaProduto{TFalhaProduto::Tipo::Erro,
                                 QStringLiteral("Erro ao verificar o regime tributário da empresa: ") + zorv::messageOf(e),
                                 QStringLiteral("ID_CST_ICMS"), false};
        }
        if (auto falha = ChecarTributacao(q, regime)) return falha;
    }
    return std::nullopt;
}

// No row and a NULL regime both give 0, which lies outside 1 to 4 and makes ChecarTributacao
// accept the product without judging its codes.
int TProdutoDados::RegimeEmpresa(int aEmpresa)
{
    const Value v =
        Escalar(QStringLiteral("SELECT REGIME_TRIB FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"), {{QStringLiteral("E"), aEmpresa}});
    return v.isNull() ? 0 : v.toInt();
}

std::optional<TFalhaProduto> TProdutoDados::ChecarTributacao(const zorv::db::Dataset& q, int aRegime)
{
    // Keeps a blank field apart from the code 0. CST 00 is a valid code, so reading blank as 0
    // would let a product with no CST through this test.
    auto codigo = [&q](const char* campo) -> std::optional<int> {
        const Value v = q.value(QString::fromLatin1(campo));
        if (v.isNull() || v.toString().trimmed().isEmpty()) return std::nullopt;
        return v.toInt();
    };
    auto valor = [&q](const char* campo) { return q.value(QString::fromLatin1(campo)).toMoney(); };
    // Codes are stored as numbers but shown as in the tax tables, so 0 appears as 00 and 20 stays
    // 20.
    auto doisDigitos = [](int c) { return QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0')); };
    // A company without a regime gives nothing to judge the codes by (the sale still checks them).
    if (aRegime < 1 || aRegime > 4) return std::nullopt;
    // The Simples Nacional and its MEI write their ICMS by CSOSN; the other regimes by the CST
    // of Tabela B.
    if (zorv::fiscal::crtTakesCsosn(aRegime)) {
        const auto csosn = codigo("ID_CSOSN_ICMS");
        if (!csosn || !zorv::fiscal::isCsosn(*csosn))
            return aviso(QStringLiteral("O campo CSOSN (aba Tributação) é obrigatório para empresas do Simples Nacional!"),
                         "ID_CSOSN_ICMS");
    } else {
        const auto cst = codigo("ID_CST_ICMS");
        if (!cst || !zorv::fiscal::isIcmsCst(*cst))
            return aviso(QStringLiteral("O campo CST ICMS (aba Tributação) é obrigatório!"), "ID_CST_ICMS");
        // A CST that taxes the ICMS of the operation itself needs its rate.
        if ((*cst == 0 || *cst == 10 || *cst == 20 || *cst == 70) && valor("ALIQ_ICMS") <= Money())
            return aviso(QStringLiteral("O CST ICMS %1 tributa o ICMS: informe a Alíquota do ICMS (aba Alíquotas)!")
                             .arg(doisDigitos(*cst)),
                         "ALIQ_ICMS");
    }
    const std::pair<const char*, const char*> contribuicoes[] = {{"PIS", "PIS"}, {"COFINS", "COFINS"}};
    for (const auto& [nome, sufixo] : contribuicoes) {
        const QString campoCst = QStringLiteral("ID_CST_") + QLatin1String(sufixo);
        const auto cst = codigo(campoCst.toLatin1().constData());
        // Codes above 49 are refused even when isPisCofinsCst knows them: in the official table 01
        // to 49 cover outgoing operations, and those from 50 on are mainly for incoming ones,
        // which do not suit a product being sold.
        if (!cst || !zorv::fiscal::isPisCofinsCst(*cst) || *cst > 49)
            return TFalhaProduto{TFalhaProduto::Tipo::Aviso,
                                 QStringLiteral("O campo CST %1 (aba Tributação) é obrigatório!").arg(QLatin1String(nome)),
                                 campoCst, false};
        // The taxed codes by rate (01, 02) need the rate.
        const QString campoAliquota = QStringLiteral("ALIQ_") + QLatin1String(sufixo);
        // CST 01 with a rate of 0 is refused, while CST 04 with a rate of 0 passes.
        if ((*cst == 1 || *cst == 2) && q.value(campoAliquota).toMoney() <= Money())
            return TFalhaProduto{TFalhaProduto::Tipo::Aviso,
                                 QStringLiteral("O CST %1 %2 tributa pela alíquota: informe a alíquota do %1 (aba Alíquotas)!")
                                     .arg(QLatin1String(nome), doisDigitos(*cst)),
                                 campoAliquota, false};
    }
    return std::nullopt;
}

// For callers that have already done their checks or need none: it supplies the transaction that
// GravarNaTransacao expects to find open. Salvar has its own and calls the inner method directly.
void TProdutoDados::Gravar(zorv::db::Dataset& q, const std::optional<QString>& aCodigoBarras)
{
    zorv::db::TransactionGuard t(FConexao);
    GravarNaTransacao(q, aCodigoBarras);
    t.commit();
}

// aCodigoBarras has three meanings: absent leaves the barcode rows alone, blank or "SEM GTIN"
// removes the first one from an existing product, and any other text becomes the first one. Must
// run inside a transaction, since it writes to two tables.
void TProdutoDados::GravarNaTransacao(zorv::db::Dataset& q, const std::optional<QString>& aCodigoBarras)
{
    // The product row's main GTIN (CODIGO_BARRA, the one the documents, the labels and the
    // searches read) is always its first barcode, the one the register shows: the row is
    // posted carrying it.
    const auto principal = [&q](const QString& aCodigo) {
        // A blank code is stored as NULL. The field is set only when the value differs, so an
        // unchanged barcode does not touch the dataset.
        const Value v = aCodigo.isEmpty() ? Value() : Value(aCodigo);
        if (!(q.value(QStringLiteral("CODIGO_BARRA")) == v)) q.setValue(QStringLiteral("CODIGO_BARRA"), v);
    };
    const QString cod = aCodigoBarras ? aCodigoBarras->trimmed() : QString();
    // The state has to be read before post, which ends the insertion.
    if (q.state() != zorv::db::Dataset::State::Insert) {
        // A product that exists: its barcodes first, then the row with the first of them.
        const int codigo = q.value(QStringLiteral("CODIGO")).toInt();
        // Comes before the post because the first barcode is not known until the change is made.
        // This call may also update CODIGO_BARRA directly in the table while q still holds the old
        // value, so q is brought into line below before it is posted.
        if (aCodigoBarras) GravarPrimeiroCodigoBarras(codigo, cod);
        // Read back instead of using cod, since removing the first barcode may have moved another
        // into its place. With none left, the typed text is used if there was one; if no barcode
        // was given at all, the main one stays as it is.
        const QString primeiro = PrimeiroCodigoBarras(codigo).trimmed();
        if (!primeiro.isEmpty())
            principal(primeiro);
        else if (aCodigoBarras)
            principal(cod);
        q.post();
        return;
    }
    if (aCodigoBarras) principal(cod);
    // The product goes in before its barcode row, which takes its ID_PRODUTO from the CODIGO of
    // the posted row.
    q.post();
    // A product just inserted has no barcode row yet: the row is added without looking.
    if (!cod.isEmpty() && cod.compare(SemGtin, Qt::CaseInsensitive) != 0)
        Executar(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:CODIGO, :COD_BARRAS)"),
                 {{QStringLiteral("CODIGO"), q.value(QStringLiteral("CODIGO")).toInt()}, {QStringLiteral("COD_BARRAS"), cod}});
}

// Fills a new row with starting values. A field the dataset does not have is skipped, so queries
// that select fewer columns can use this too.
void TProdutoDados::ValoresNovoProduto(zorv::db::Dataset& q, int aEmpresa, int aRegime)
{
    // Read once, so that DATA and HORAS come from the same instant even around midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    const std::pair<const char*, Value> padroes[] = {
        {"EMPRESA", aEmpresa},
        {"DATA", agora.date()},
        {"HORAS", agora.time()},
        {"UNIDADE", QStringLiteral("UN")},
        {"ATIVO", QStringLiteral("SIM")},
        {"ETQ", QStringLiteral("SIM")},
        {"BALANCA", QStringLiteral("NAO")},
        {"PROMOCAO", QStringLiteral("NAO")},
        {"TIPO", QStringLiteral("PRODUTO")},
        {"PROMOCAODESCONTO", 0},
        {"ESTOQUEMINIMO", 0},
        {"ESTOQUEMAXIMO", 0},
        {"ESTOQUESALDO", 0},
        {"PRC_COMPRAS", 0},
        {"MG_CUSTO", 0},
        {"PRC_CUSTO", 0},
        {"MG_LUCRO", 0},
        {"PRC_VENDA", 0},
        {"PERC_FRETE", 0},
        {"PESO", 0},
        {"PESO_LIQUIDO", 0},
        {"ALIQ_ICMS", 0},
        {"ALIQ_ICMS_FCP", 0},
        {"ALIQ_IPI", 0},
        {"ALIQ_PIS", 0},
        {"ALIQ_COFINS", 0},
        {"QTD_FRACAO", 1},
        {"ID_CST_ORIGEM", 0},
        {"CONTROLA_ESTOQUE", QStringLiteral("SIM")},
        {"PERMITE_ESTOQUE_NEGATIVO", QStringLiteral("SIM")},
        {"REFORMA_PERSONALIZADA", QStringLiteral("NAO")},
        {"CUSTOM_ALIQ_IBS_UF", 0},
        {"CUSTOM_ALIQ_IBS_MUN", 0},
        {"CUSTOM_ALIQ_CBS", 0},
        {"CUSTOM_ALIQ_IS", 0},
    };
    for (const auto& [campo, v] : padroes) {
        const int i = q.fieldIndex(QLatin1String(campo));
        if (i >= 0) q.setValue(i, v);
    }
    // For regime 3 these set ICMS CST 00 and PIS/COFINS CST 01 while the rates above are 0.
    // ChecarTributacao refuses that combination, so the user must enter the rates before such a
    // product can be saved.
    for (const auto& [campo, v] : ValoresFiscaisNovoProduto(aRegime)) {
        const int i = q.fieldIndex(campo);
        if (i >= 0) q.setValue(i, v);
    }
}

std::vector<std::pair<QString, Value>> TProdutoDados::ValoresFiscaisNovoProduto(int aRegime)
{
    // PIS and COFINS as for a product resold with nothing stated by its supplier.
    const std::optional<int> pisCofins = CstPisCofinsRevenda(aRegime, -1);
    // A regime outside 1 to 4 gets no codes and the fields stay as they were. It also means that
    // the default branch below is reached only by 2 and 3.
    if (!pisCofins) return {};
    const std::pair<QString, Value> pis{QStringLiteral("ID_CST_PIS"), *pisCofins},
        cofins{QStringLiteral("ID_CST_COFINS"), *pisCofins};
    switch (aRegime) {
    case 1: // Simples Nacional (and its MEI, 4): the ICMS in the Simples without credit; PIS and COFINS
    case 4: // paid in the Simples
        return {{QStringLiteral("ID_CSOSN_ICMS"), 102}, pis, cofins};
    default: // over the sub-limit (2): the ICMS by its own CST, PIS and COFINS still in the Simples;
        // normal regime (3): ICMS, PIS and COFINS taxed, their rates the user's
        return {{QStringLiteral("ID_CST_ICMS"), 0}, pis, cofins};
    }
}

// Picks the PIS/COFINS code for reselling a product, from the company's regime and the supplier's
// code; -1 says the supplier gave none. Regimes 1, 2 and 4 ignore the supplier and use 49.
std::optional<int> TProdutoDados::CstPisCofinsRevenda(int aRegime, int aCstFornecedor)
{
    switch (aRegime) {
    case 1:
    case 2:
    case 4: return 49;
    case 3:
        // Under regime 3 the supplier's 4 to 9 carry over unchanged, so 6 stays 6. A supplier's 2
        // or 3 becomes 4, the table's code for reselling at zero rate goods taxed once earlier in
        // the chain. Everything else, including 1, 49 and -1, gives 1.
        if (aCstFornecedor >= 4 && aCstFornecedor <= 9) return aCstFornecedor;
        if (aCstFornecedor == 2 || aCstFornecedor == 3) return 4;
        return 1;
    default: return std::nullopt;
    }
}

// An empty result means the product was saved and committed; a failure means nothing was written.
// aReferenciaPorUltimo changes only the order of the two checks, and so which failure is reported
// when both would fail.
std::optional<TFalhaProduto> TProdutoDados::Salvar(zorv::db::Dataset& aProduto, const QString& aCodigoBarrasDigitado,
                                                   const std::optional<QString>& aCodigoBarras, bool aReferenciaPorUltimo)
{
    zorv::db::TransactionGuard t(FConexao);
    // The look-ups of every check in one statement; when it cannot run, each check asks on its
    // own and reports its own failure.
    std::optional<Consultas> consultas;
    try {
        consultas = Consultar(aProduto, aCodigoBarrasDigitado);
    } catch (const std::exception&) {
        consultas.reset(); // each check below runs its own look-up and tells its own failure
    }
    // Points into the local optional, so it is valid only during this call. Null tells the checks
    // to do their own look-ups.
    const Consultas* c = consultas ? &*consultas : nullptr;
    std::optional<TFalhaProduto> falha =
        aReferenciaPorUltimo ? ChecarProduto(aProduto, aCodigoBarrasDigitado, c) : ChecarReferencia(aProduto, c);
    if (!falha) falha = aReferenciaPorUltimo ? ChecarReferencia(aProduto, c) : ChecarProduto(aProduto, aCodigoBarrasDigitado, c);
    // Leaves without a commit. The checks only read, so there is nothing to undo.
    if (falha) return falha;
    // Within this transaction already: no savepoint of its own (the checks wrote nothing).
    GravarNaTransacao(aProduto, aCodigoBarras);
    // An exception from the writes above skips this commit and reaches the caller; it is not
    // turned into a TFalhaProduto.
    t.commit();
    return std::nullopt;
}
