#include "TImportacaoNFeEntrada.h"

#include "TItensCompra.h"

#include "platform/core/Cnpj.h"
#include "platform/core/DataRoot.h"
#include "platform/core/ExactDecimal.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/SchemaValidator.h"
#include "platform/fiscal/XmlDoc.h"

#include <QFileInfo>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using zorv::db::Value;
using zorv::fiscal::Decimal;
using zorv::fiscal::SignatureCheck;
using Motivo = ECompraRecusada::Motivo;

namespace {

// Letters and digits only: how documents, IEs and keys are compared.
QString alfanumericos(const QString& texto)
{
    QString r;
    for (const QChar c : texto)
        if (c.isLetterOrNumber()) r += c.toUpper();
    return r;
}

// A value of the document in four decimals; an absent or unreadable one is zero.
Money valor(const Decimal& d)
{
    if (d.isNull() || !d.isValid()) return Money();
    return d.toMoney();
}

// The exact decimal of a document's text as units and scale (digits after the point).
bool decompor(const Decimal& d, __int128& unidades, int& escala)
{
    if (d.isNull() || !d.isValid()) return false;
    const QString t = d.text();
    const bool negativo = t.startsWith(u'-');
    unidades = 0;
    escala = 0;
    bool ponto = false;
    for (const QChar c : t) {
        if (c == u'.') {
            ponto = true;
            continue;
        }
        if (!c.isDigit()) continue;
        unidades = unidades * 10 + (c.unicode() - u'0');
        if (ponto) ++escala;
    }
    if (negativo) unidades = -unidades;
    return true;
}

// a x b, exact, rounded once by ABNT NBR 5891 (half to even) to four decimals. A unit price
// may have ten decimals: rounding it first would move the product.
Money produto(const Decimal& a, const Decimal& b)
{
    __int128 ua = 0, ub = 0;
    int ea = 0, eb = 0;
    if (!decompor(a, ua, ea) || !decompor(b, ub, eb)) return Money();
    __int128 u = ua * ub;
    int escala = ea + eb;
    while (escala < Money::Decimals) {
        u *= 10;
        ++escala;
    }
    if (escala > Money::Decimals) {
        __int128 divisor = 1;
        for (int i = Money::Decimals; i < escala; ++i) divisor *= 10;
        const bool negativo = u < 0;
        const __int128 absoluto = negativo ? -u : u;
        __int128 q = absoluto / divisor;
        const __int128 resto = absoluto % divisor;
        if (resto * 2 > divisor || (resto * 2 == divisor && (q % 2) == 1)) ++q;
        u = negativo ? -q : q;
    }
    return Money::fromScaled(std::int64_t(u));
}

int numeroOu(const QString& texto, int padrao)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : padrao;
}

// "2018-09-25T00:00:00-03:00" as the time written (the emitter's local time), without its
// offset; a date alone gives midnight.
QDateTime dataHora(const QString& texto)
{
    const QString t = texto.trimmed();
    QDateTime d = QDateTime::fromString(t.left(19), Qt::ISODate);
    if (!d.isValid()) {
        const QDate dia = QDate::fromString(t.left(10), Qt::ISODate);
        if (dia.isValid()) d = QDateTime(dia, QTime(0, 0));
    }
    return d;
}

QDate data(const QString& texto)
{
    return QDate::fromString(texto.trimmed().left(10), Qt::ISODate);
}

// The moment the note says it was signed, for judging its certificate's validity.
QDateTime momentoAssinatura(const QString& dhEmi)
{
    QDateTime d = QDateTime::fromString(dhEmi.trimmed(), Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(dhEmi.trimmed(), Qt::ISODate);
    return d;
}

Value textoOuNulo(const QString& t)
{
    return t.trimmed().isEmpty() ? Value() : Value(t.trimmed());
}

Value dataOuNula(const QDate& d)
{
    return d.isValid() ? Value(d) : Value();
}

[[noreturn]] void recusar(Motivo m, const QString& texto)
{
    throw ECompraRecusada(m, texto);
}

TAssinaturaNFe avaliarAssinatura(const QByteArray& xml, const TContextoCompra& contexto, const QString& dhEmi)
{
    TAssinaturaNFe a;
    try {
        zorv::fiscal::ChainSources fontes;
        fontes.roots = contexto.Autoridades;
        fontes.fetch = contexto.BuscarAutoridades;
        const SignatureCheck c = zorv::fiscal::verifySignatures(xml, fontes, momentoAssinatura(dhEmi));
        a.Integra = c.intact;
        a.Cadeia = c.chain;
        a.Problemas = c.integrityFindings + c.chainFindings;
        a.ProblemasCadeia = c.chainFindings;
        a.Certificado = c.subjects.value(0);
    } catch (const std::exception& e) {
        a.Problemas << QStringLiteral("Não foi possível verificar a assinatura digital: %1").arg(zorv::messageOf(e));
    }
    return a;
}

// The addressee check of both import paths.
void conferirDestinatario(const zorv::fiscal::InfNFe& inf, const TContextoCompra& contexto)
{
    const QString cnpjXml = inf.dest ? (!inf.dest->CNPJ.isEmpty() ? inf.dest->CNPJ : inf.dest->CPF) : QString();
    if (cnpjXml.isEmpty() || alfanumericos(cnpjXml) != alfanumericos(contexto.CNPJ))
        recusar(Motivo::OutroDestinatario,
                QStringLiteral("CNPJ do destinatário no XML não corresponde ao CNPJ da empresa!\r\nCNPJ Empresa: ")
                    + contexto.CNPJ + QStringLiteral("\r\n") + QStringLiteral("CNPJ XML: ") + cnpjXml + QStringLiteral("\r\n")
                    + QStringLiteral("Processo cancelado."));
    const QString ieXml = inf.dest->IE.trimmed();
    if (!ieXml.isEmpty() && ieXml.toUpper() != QLatin1String("ISENTO")
        && alfanumericos(ieXml) != alfanumericos(contexto.InscricaoEstadual))
        recusar(Motivo::OutraInscricao,
                QStringLiteral("Inscrição Estadual do destinatário no XML não corresponde à IE da empresa!\r\nIE Empresa: ")
                    + contexto.InscricaoEstadual + QStringLiteral("\r\n") + QStringLiteral("IE XML: ") + ieXml
                    + QStringLiteral("\r\n") + QStringLiteral("Processo cancelado."));
}

// A note off the official schema (nfe_v4.00.xsd, or procNFe_v4.00.xsd for an nfeProc) is
// refused with the schema's first findings.
void conferirSchema(const zorv::fiscal::XmlDoc& doc, bool soNFe, const QString& invalido)
{
    const QString schema = soNFe ? QStringLiteral("nfe_v4.00.xsd") : QStringLiteral("procNFe_v4.00.xsd");
    const QList<zorv::fiscal::SchemaAlert> alertas = zorv::fiscal::SchemaValidator::validate(doc.get(), schema);
    if (alertas.isEmpty()) return;
    QStringList linhas;
    for (qsizetype i = 0; i < alertas.size() && i < 10; ++i) linhas << alertas[i].format();
    if (alertas.size() > 10) linhas << QStringLiteral("(e mais %1)").arg(alertas.size() - 10);
    recusar(Motivo::ArquivoInvalido, invalido + QStringLiteral(": o XML não segue o schema oficial da NF-e (%1):\r\n").arg(schema)
                                         + linhas.join(QStringLiteral("\r\n")));
}

TNotaEntrada lerNota(const QByteArray& xml, const TContextoCompra& contexto, const QString& origem, const QString& invalido)
{
    TNotaEntrada nota;
    nota.Arquivo = origem;
    try {
        const zorv::fiscal::XmlDoc doc = zorv::fiscal::XmlDoc::parse(xml);
        const auto tipo = zorv::fiscal::NFeXml::kindOf(doc.root());
        if (tipo != zorv::fiscal::DocumentKind::NFe && tipo != zorv::fiscal::DocumentKind::NFeProc)
            recusar(Motivo::NaoENFe, QStringLiteral("Arquivo não é uma NF-e. Processo cancelado."));
        // The official schema first: nothing off it is read, nor has its signature checked.
        conferirSchema(doc, tipo == zorv::fiscal::DocumentKind::NFe, invalido);
        nota.Documento = zorv::fiscal::NFeXml::readNFeProc(doc.root());
    } catch (const ECompraRecusada&) {
        throw;
    } catch (const std::exception& e) {
        recusar(Motivo::ArquivoInvalido, invalido + QStringLiteral(": ") + zorv::messageOf(e));
    }
    const QString id = nota.Inf().Id.trimmed();
    if (id.left(3).toLower() != QLatin1String("nfe"))
        recusar(Motivo::NaoENFe, QStringLiteral("Arquivo não é uma NF-e. Processo cancelado."));
    nota.Chave = id.mid(3, 44);
    if (nota.Chave.size() != 44)
        recusar(Motivo::ArquivoInvalido,
                invalido + QStringLiteral(": a chave de acesso do Id \"%1\" não tem 44 caracteres.").arg(id));
    conferirDestinatario(nota.Inf(), contexto);
    nota.Assinatura = avaliarAssinatura(xml, contexto, nota.Inf().ide.dhEmi);
    return nota;
}

QByteArray lerBytes(const QString& arquivo, const QString& invalido)
{
    try {
        return zorv::fiscal::XmlDoc::readFile(arquivo);
    } catch (const std::exception& e) {
        recusar(Motivo::ArquivoInvalido, invalido + QStringLiteral(": ") + zorv::messageOf(e));
    }
}

const QString kXmlInvalido = QStringLiteral("Arquivo XML Inválido");
const QString kNFeInvalida = QStringLiteral("Arquivo NF-e Inválido");

// ---- writing --------------------------------------------------------------------------------

int compraDaChave(Connection& c, const QString& chave)
{
    const Value v = c.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM COMPRAS WHERE NULLIF(TRIM(CHAVE_NFE), '') = :CHAVE"),
                             {{QStringLiteral("CHAVE"), chave}});
    return v.isNull() ? 0 : v.toInt();
}

const QString kJaImportada = QStringLiteral("Nota Fiscal ja foi importada. Clique no botão \"Procurar\"");

// The register's row of a document (CAD_FORNECEDOR or CAD_TRANSPORTADORA) by its characters,
// whatever mask it was stored with; 0 when none.
int codigoPorDocumento(Connection& c, const QString& tabela, const QString& documento)
{
    const QString chars = alfanumericos(documento);
    if (chars.isEmpty()) return 0;
    const Value v = c.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM %1 WHERE UPPER(REPLACE(REPLACE(REPLACE(REPLACE("
                                            "CPF_CNPJ, '.', ''), '/', ''), '-', ''), ' ', '')) = :DOC ORDER BY CODIGO")
                                 .arg(tabela),
                             {{QStringLiteral("DOC"), chars}});
    return v.isNull() ? 0 : v.toInt();
}

int inserirFornecedor(Connection& c, const TContextoCompra& contexto, const zorv::fiscal::InfNFe& inf, int transportadora)
{
    const auto& e = inf.emitente;
    const auto& end = e.enderEmit;
    const QString documento = !e.CNPJ.isEmpty() ? e.CNPJ : e.CPF;
    Query q(c, QStringLiteral(
                   "INSERT INTO CAD_FORNECEDOR (DATA_CADASTRO, CPF_CNPJ, RG_IE, TIPO, NOME, NOME_FANTASIA, FONE, END_ENDERECO, "
                   "END_NUMERO, END_COMPLEMENTO, END_BAIRRO, END_CEP, END_IDCIDADE, END_IDUF, END_CIDADE, END_UF, "
                   "IDTRANSPORTADORA) VALUES (:DATA, :CPF_CNPJ, :RG_IE, :TIPO, :NOME, :NOME_FANTASIA, :FONE, :ENDERECO, "
                   ":NUMERO, :COMPLEMENTO, :BAIRRO, :CEP, :IDCIDADE, :CODIGOUF, :NOMECIDADE, :UF, :TRANSPORTADORA) "
                   "RETURNING CODIGO"));
    q.bind(QStringLiteral("DATA"), contexto.DataEntrada())
        .bind(QStringLiteral("CPF_CNPJ"), TImportacaoNFeEntrada::FormatarDocumento(documento))
        .bind(QStringLiteral("RG_IE"), textoOuNulo(e.IE))
        .bind(QStringLiteral("TIPO"), e.CNPJ.isEmpty() && !e.CPF.isEmpty() ? QStringLiteral("F") : QStringLiteral("J"))
        .bind(QStringLiteral("NOME"), e.xNome.trimmed())
        .bind(QStringLiteral("NOME_FANTASIA"), QString())
        .bind(QStringLiteral("FONE"), textoOuNulo(end.fone))
        .bind(QStringLiteral("ENDERECO"), textoOuNulo(end.xLgr))
        .bind(QStringLiteral("NUMERO"), textoOuNulo(end.nro))
        .bind(QStringLiteral("COMPLEMENTO"), textoOuNulo(end.xCpl))
        .bind(QStringLiteral("BAIRRO"), textoOuNulo(end.xBairro))
        .bind(QStringLiteral("CEP"), textoOuNulo(end.CEP))
        .bind(QStringLiteral("IDCIDADE"), numeroOu(end.cMun, 0))
        .bind(QStringLiteral("CODIGOUF"), numeroOu(inf.ide.cUF, 0))
        .bind(QStringLiteral("NOMECIDADE"), textoOuNulo(end.xMun))
        .bind(QStringLiteral("UF"), textoOuNulo(end.UF))
        .bind(QStringLiteral("TRANSPORTADORA"), transportadora > 0 ? Value(transportadora) : Value());
    q.exec();
    return q.value(0).toInt();
}

// The product of the supplier that carries this supplier's code, in the company.
struct ProdutoDoFornecedor {
    int codigo = 0;
    QString referencia;
    Money margem;
    Money preco;
    Money fracao;
};

const QString kColunasItem = QStringLiteral(
    "CODIGO, FORNECEDOR, NOTAFISCAL, MODELO, SERIE, DATA, DATAENTRADA, IDPRODUTO, ASSOCIAR_AUTO, PRODUTO, CODPRODFOR, "
    "DESCRICAO, DESCPRODFOR, UND, QUANTIDADE, CEAN, VL_UNITARIO, DESCONTO_VLR, VL_TOTAL, PFRETE_VALOR, PFRETE, LOTE, "
    "LOTE_QTD, VALIDADE, LOT_FAB, ICMS_BASECALCULO, ICMS, ICMS_VALOR, IPI_BASECALCULO, IPI, IPI_VALOR, PICMS, VICMS, "
    "PREDBCST, VBCST, PICMSST, VICMSST, PST, VBCSTRET, VICMSSTRET, VICMSSUBSTITUTO, PREDBCEFET, VBCEFET, PICMSEFET, "
    "VICMSEFET, IDNCM, IDCEST, IDCSTORIGEM, IDCSTICMS, IDCSOSNICMS, IDANP, IDCSTIPI, IDCSTCOFINS, IDCSTPIS, INDESCALA, "
    "CFOP, CFOP_ENTRADA, MG_LUCRO, PRC_VENDA, QTDE_FRACIONADO, VLR_FRACIONADO, QTD_SALDO");

QString marcadores(const QString& colunas)
{
    QStringList m;
    for (const QString& c : colunas.split(u',')) m << QLatin1Char(':') + c.trimmed();
    return m.join(QStringLiteral(", "));
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString TAssinaturaNFe::Confianca() const
{
    if (Confiavel()) return QStringLiteral("CONFIAVEL");
    if (CadeiaNaoVerificada()) return QStringLiteral("CADEIA_NAO_VERIFICADA");
    return QStringLiteral("NAO_CONFIAVEL");
}

QString TAssinaturaNFe::Resumo() const
{
    QStringList partes;
    if (Confiavel())
        partes << QStringLiteral("Assinatura digital íntegra, do emitente.")
               << QStringLiteral("Cadeia do certificado verificada até a ICP-Brasil.");
    else if (CadeiaNaoVerificada())
        partes << QStringLiteral("Assinatura digital íntegra, do emitente, porém %1:")
                      .arg(QString::fromUtf8(zorv::fiscal::ChainNotVerifiedText))
               << ProblemasCadeia.join(QLatin1Char(' '));
    else
        partes << QStringLiteral("Assinatura digital não confiável: %1").arg(Problemas.join(QLatin1Char(' ')));
    if (!Certificado.isEmpty()) partes << QStringLiteral("Certificado: %1").arg(Certificado);
    return partes.join(QLatin1Char(' '));
}

TNotaEntrada TImportacaoNFeEntrada::LerArquivo(const QString& AArquivo, const TContextoCompra& AContexto)
{
    return lerNota(lerBytes(AArquivo, kXmlInvalido), AContexto, AArquivo, kXmlInvalido);
}

TNotaEntrada TImportacaoNFeEntrada::LerXml(const QByteArray& AXml, const TContextoCompra& AContexto, const QString& AOrigem)
{
    return lerNota(AXml, AContexto, AOrigem, kXmlInvalido);
}

TImportacaoNFeEntrada::TConversaoCFOP TImportacaoNFeEntrada::ConverterCFOP(const QString& ACFOPNota)
{
    switch (numeroOu(ACFOPNota, 0)) {
    case 5101:
    case 5102: return {5102, 102, 1102};
    case 6101:
    case 6102: return {5102, 102, 2102};
    case 5401:
    case 5403:
    case 5405: return {5405, 500, 1403};
    case 6401:
    case 6403:
    case 6405: return {5405, 500, 2403};
    default: return {5102, 102, 1102};
    }
}

std::vector<Money> TImportacaoNFeEntrada::RatearFrete(Money AFrete, const std::vector<Money>& ATotais)
{
    std::vector<Money> partes(ATotais.size());
    if (ATotais.empty() || AFrete.isZero()) return partes;
    Money soma;
    for (const Money& t : ATotais) soma += t;
    Money distribuido;
    for (std::size_t i = 0; i + 1 < ATotais.size(); ++i) {
        partes[i] = soma.isZero() ? zorv::ExactDecimal::quotient(AFrete, Money(int(ATotais.size())), 2)
                                  : Money::mulDiv(AFrete, ATotais[i], soma).rounded(2);
        distribuido += partes[i];
    }
    partes.back() = AFrete - distribuido;
    return partes;
}

QString TImportacaoNFeEntrada::FormatarDocumento(const QString& ADocumento)
{
    const QString chars = alfanumericos(ADocumento);
    if (chars.size() == 14) return zorv::cnpj::format(chars);
    if (chars.size() == 11 && chars.toULongLong() > 0)
        return QStringLiteral("%1.%2.%3-%4").arg(chars.mid(0, 3), chars.mid(3, 3), chars.mid(6, 3), chars.mid(9, 2));
    return ADocumento;
}

QString TImportacaoNFeEntrada::ArquivoDaChave(const QString& ANomeArquivo)
{
    const QString nome = ANomeArquivo.trimmed();
    if (nome.size() < 44) return {};
    const QString chave = nome.left(44);
    const QString pasta = zorv::DataRoot::path(QStringLiteral("ENTRADA"));
    const QString porEmitente =
        QStringLiteral("%1/%2/20%3/%4/%5").arg(pasta, chave.mid(6, 14), chave.mid(2, 2), chave.mid(4, 2), nome);
    if (QFileInfo(porEmitente).isFile()) return porEmitente;
    const QString direto = pasta + QLatin1Char('/') + nome;
    if (QFileInfo(direto).isFile()) return direto;
    return {};
}

TResultadoImportacao TImportacaoNFeEntrada::ImportarXMLChave(Connection& AConexao, const TContextoCompra& AContexto,
                                                             const QString& ANomeArquivo,
                                                             const std::function<bool(const TNotaEntrada&)>& AConfirmar)
{
    const QString arquivo = ArquivoDaChave(ANomeArquivo);
    if (arquivo.isEmpty()) recusar(Motivo::ArquivoNaoEncontrado, QStringLiteral("Arquivo XML não encontrado: ") + ANomeArquivo);
    const TNotaEntrada nota = lerNota(lerBytes(arquivo, kNFeInvalida), AContexto, arquivo, kNFeInvalida);
    bool confirmado = nota.Assinatura.Confiavel();
    if (!confirmado && AConfirmar) confirmado = AConfirmar(nota);
    return Importar(AConexao, AContexto, nota, confirmado);
}

// ---------------------------------------------------------------------------------------------

namespace {

TResultadoImportacao gravar(Connection& c, const TContextoCompra& contexto, const TNotaEntrada& nota)
{
    const zorv::fiscal::InfNFe& inf = nota.Inf();
    TResultadoImportacao r;
    if (compraDaChave(c, nota.Chave) > 0) recusar(Motivo::JaImportada, kJaImportada);

    // The carrier is the registered one of the note's CNPJ or CPF, or none.
    if (inf.transp.transporta) {
        const auto& t = *inf.transp.transporta;
        r.Transportadora = codigoPorDocumento(c, QStringLiteral("CAD_TRANSPORTADORA"), !t.CNPJ.isEmpty() ? t.CNPJ : t.CPF);
    }

    // The supplier: the registered emitter, or a new row.
    const QString documentoEmitente = !inf.emitente.CNPJ.isEmpty() ? inf.emitente.CNPJ : inf.emitente.CPF;
    r.Fornecedor = codigoPorDocumento(c, QStringLiteral("CAD_FORNECEDOR"), documentoEmitente);
    if (r.Fornecedor <= 0) {
        r.Fornecedor = inserirFornecedor(c, contexto, inf, r.Transportadora);
        r.FornecedorNovo = true;
    }

    const QString numero = inf.ide.nNF.trimmed();
    const QString serie = inf.ide.serie.trimmed();
    if (!r.FornecedorNovo) {
        const Value mesma = c.scalar(QStringLiteral("SELECT COUNT(NOTAFISCAL) FROM COMPRAS WHERE EMPRESA = :EMPRESA "
                                                    "AND FORNECEDOR = :FORNECEDOR AND NOTAFISCAL = :NOTA AND SERIE = :SERIE"),
                                     {{QStringLiteral("EMPRESA"), contexto.Empresa},
                                      {QStringLiteral("FORNECEDOR"), r.Fornecedor},
                                      {QStringLiteral("NOTA"), numero},
                                      {QStringLiteral("SERIE"), serie}});
        if (mesma.toInt() > 0) recusar(Motivo::JaImportada, kJaImportada);
    }

    // The totals of the header.
    std::vector<Money> totais;
    totais.reserve(inf.det.size());
    Money quantidade, produtos, desconto;
    for (const auto& d : inf.det) {
        const Money total = produto(d.prod.vUnCom, d.prod.qCom);
        totais.push_back(total);
        quantidade += valor(d.prod.qCom);
        produtos += total;
        desconto += valor(d.prod.vDesc);
    }
    const Money frete = valor(inf.total.ICMSTot.vFrete);
    const std::vector<Money> fretes = TImportacaoNFeEntrada::RatearFrete(frete, totais);
    const QDateTime emissao = dataHora(inf.ide.dhEmi);
    const QDate entrada = contexto.DataEntrada();

    Query cab(c, QStringLiteral(
                     "INSERT INTO COMPRAS (EMPRESA, FORNECEDOR, NOTAFISCAL, MODELO, SERIE, CHAVE_NFE, DATA, DATAENTRADA, CFOP, "
                     "TRANSPORTADORA, FRETE_VALOR, ID_PLANO_CONTAS, QTDE_PRODUTOS, VALOR_PRODUTOS, VLR_DESCONTO, TOTAL_NF, "
                     "ORIGEM, ATUALIZADO, NFE_ASSINADA, NFE_CADEIA_ICP, NFE_ASSINATURA, NFE_CONFIANCA) VALUES (:EMPRESA, "
                     ":FORNECEDOR, :NOTA, :MODELO, :SERIE, :CHAVE, :DATA, :ENTRADA, 1102, :TRANSPORTADORA, :FRETE, :PLANO, "
                     ":QTDE, :PRODUTOS, :DESCONTO, :TOTAL, :ORIGEM, :ATUALIZADO, :ASSINADA, :CADEIA, :ASSINATURA, "
                     ":CONFIANCA) RETURNING CODIGO"));
    cab.bind(QStringLiteral("EMPRESA"), contexto.Empresa)
        .bind(QStringLiteral("FORNECEDOR"), r.Fornecedor)
        .bind(QStringLiteral("NOTA"), numero)
        .bind(QStringLiteral("MODELO"), inf.ide.mod.trimmed())
        .bind(QStringLiteral("SERIE"), serie)
        .bind(QStringLiteral("CHAVE"), nota.Chave)
        .bind(QStringLiteral("DATA"), emissao)
        .bind(QStringLiteral("ENTRADA"), entrada)
        .bind(QStringLiteral("TRANSPORTADORA"), r.Transportadora > 0 ? Value(r.Transportadora) : Value())
        .bind(QStringLiteral("FRETE"), frete)
        .bind(QStringLiteral("PLANO"), contexto.PlanoContasFornecedor > 0 ? Value(contexto.PlanoContasFornecedor) : Value())
        .bind(QStringLiteral("QTDE"), quantidade)
        .bind(QStringLiteral("PRODUTOS"), produtos)
        .bind(QStringLiteral("DESCONTO"), desconto)
        .bind(QStringLiteral("TOTAL"), valor(inf.total.ICMSTot.vNF))
        .bind(QStringLiteral("ORIGEM"), compra::OrigemXml)
        .bind(QStringLiteral("ATUALIZADO"), compra::Nao)
        .bind(QStringLiteral("ASSINADA"), nota.Assinatura.Confiavel() ? compra::Sim : compra::Nao)
        .bind(QStringLiteral("CADEIA"), nota.Assinatura.CadeiaVerificada() ? compra::Sim : compra::Nao)
        .bind(QStringLiteral("ASSINATURA"), nota.Assinatura.Resumo().left(1000))
        .bind(QStringLiteral("CONFIANCA"), nota.Assinatura.Confianca());
    cab.exec();
    r.Compra = cab.value(0).toInt();

    // The items, in the note's order; each linked at once when the supplier's code is a
    // product of this supplier in the company.
    Query busca(c, QStringLiteral("SELECT FIRST 1 CODIGO, REFERENCIA, MG_LUCRO, PRC_VENDA, QTD_FRACAO FROM CAD_PRODUTOS "
                                  "WHERE FORNECEDOR = :FORNECEDOR AND CODIGO_FABRICANTE = :CODIGO "
                                  "AND COALESCE(EMPRESA, 1) = :EMPRESA ORDER BY CODIGO"));
    Query item(c, QStringLiteral("INSERT INTO COMPRAS_ITENS (%1) VALUES (%2)").arg(kColunasItem, marcadores(kColunasItem)));
    for (std::size_t i = 0; i < inf.det.size(); ++i) {
        const auto& det = inf.det[i];
        const auto& p = det.prod;
        const QString codigoFornecedor = p.cProd.trimmed();

        ProdutoDoFornecedor achado;
        busca.bind(QStringLiteral("FORNECEDOR"), r.Fornecedor)
            .bind(QStringLiteral("CODIGO"), codigoFornecedor)
            .bind(QStringLiteral("EMPRESA"), contexto.Empresa)
            .open();
        if (busca.next()) {
            achado.codigo = busca.value(0).toInt();
            achado.referencia = busca.value(1).toString().trimmed();
            achado.margem = busca.value(2).toMoney();
            achado.preco = busca.value(3).toMoney();
            achado.fracao = busca.value(4).toMoney();
        }
        busca.close();
        const bool vinculado = achado.codigo > 0 && !achado.referencia.isEmpty();

        TPrecosItem precos;
        precos.VlUnitario = valor(p.vUnCom);
        precos.Quantidade = valor(p.qCom);
        precos.DescontoVlr = valor(p.vDesc);
        if (vinculado) {
            precos.MgLucro = achado.margem;
            precos.PrcVenda = achado.preco;
            if (achado.fracao > Money()) precos.QtdeFracionado = achado.fracao;
        }
        precos.VlrFracionado = TItensCompra::CustoFracao(precos);

        const zorv::fiscal::Icms icms = det.imposto.ICMS.value_or(zorv::fiscal::Icms{});
        const zorv::fiscal::IpiTax ipi = det.imposto.IPI ? det.imposto.IPI->tax : zorv::fiscal::IpiTax{};
        const auto conversao = TImportacaoNFeEntrada::ConverterCFOP(p.CFOP);
        const zorv::fiscal::Rastro* lote = p.rastro.empty() ? nullptr : &p.rastro.front();
        const Money totalItem = totais[i];

        item.clearParams();
        item.bind(QStringLiteral("CODIGO"), r.Compra)
            .bind(QStringLiteral("FORNECEDOR"), r.Fornecedor)
            .bind(QStringLiteral("NOTAFISCAL"), numero)
            .bind(QStringLiteral("MODELO"), inf.ide.mod.trimmed())
            .bind(QStringLiteral("SERIE"), serie)
            .bind(QStringLiteral("DATA"), emissao)
            .bind(QStringLiteral("DATAENTRADA"), entrada)
            .bind(QStringLiteral("IDPRODUTO"), vinculado ? Value(achado.codigo) : Value())
            .bind(QStringLiteral("ASSOCIAR_AUTO"), vinculado ? compra::Sim : compra::Nao)
            .bind(QStringLiteral("PRODUTO"), vinculado ? achado.referencia : codigoFornecedor)
            .bind(QStringLiteral("CODPRODFOR"), codigoFornecedor)
            .bind(QStringLiteral("DESCRICAO"), p.xProd.trimmed())
            .bind(QStringLiteral("DESCPRODFOR"), p.xProd.trimmed())
            .bind(QStringLiteral("UND"), p.uCom.trimmed())
            .bind(QStringLiteral("QUANTIDADE"), precos.Quantidade)
            .bind(QStringLiteral("CEAN"), textoOuNulo(p.cEAN))
            .bind(QStringLiteral("VL_UNITARIO"), precos.VlUnitario)
            .bind(QStringLiteral("DESCONTO_VLR"), precos.DescontoVlr)
            .bind(QStringLiteral("VL_TOTAL"), totalItem)
            .bind(QStringLiteral("PFRETE_VALOR"), fretes[i])
            .bind(QStringLiteral("PFRETE"),
                  totalItem > Money() ? zorv::ExactDecimal::quotient(fretes[i] * 100, totalItem, 4) : Money())
            .bind(QStringLiteral("LOTE"), lote ? textoOuNulo(lote->nLote) : Value())
            .bind(QStringLiteral("LOTE_QTD"), lote && !lote->qLote.isNull() ? Value(valor(lote->qLote)) : Value())
            .bind(QStringLiteral("VALIDADE"), lote ? dataOuNula(data(lote->dVal)) : Value())
            .bind(QStringLiteral("LOT_FAB"), lote ? dataOuNula(data(lote->dFab)) : Value())
            .bind(QStringLiteral("ICMS_BASECALCULO"), valor(icms.vBC))
            .bind(QStringLiteral("ICMS"), valor(icms.pICMS))
            .bind(QStringLiteral("ICMS_VALOR"), valor(icms.vICMS))
            .bind(QStringLiteral("IPI_BASECALCULO"), valor(ipi.vBC))
            .bind(QStringLiteral("IPI"), valor(ipi.pIPI))
            .bind(QStringLiteral("IPI_VALOR"), valor(ipi.vIPI))
            .bind(QStringLiteral("PICMS"), valor(icms.pICMS))
            .bind(QStringLiteral("VICMS"), valor(icms.vICMS))
            .bind(QStringLiteral("PREDBCST"), valor(icms.pRedBCST))
            .bind(QStringLiteral("VBCST"), valor(icms.vBCST))
            .bind(QStringLiteral("PICMSST"), valor(icms.pICMSST))
            .bind(QStringLiteral("VICMSST"), valor(icms.vICMSST))
            .bind(QStringLiteral("PST"), valor(icms.pST))
            .bind(QStringLiteral("VBCSTRET"), valor(icms.vBCSTRet))
            .bind(QStringLiteral("VICMSSTRET"), valor(icms.vICMSSTRet))
            .bind(QStringLiteral("VICMSSUBSTITUTO"), valor(icms.vICMSSubstituto))
            .bind(QStringLiteral("PREDBCEFET"), valor(icms.pRedBCEfet))
            .bind(QStringLiteral("VBCEFET"), valor(icms.vBCEfet))
            .bind(QStringLiteral("PICMSEFET"), valor(icms.pICMSEfet))
            .bind(QStringLiteral("VICMSEFET"), valor(icms.vICMSEfet))
            .bind(QStringLiteral("IDNCM"), textoOuNulo(p.NCM))
            .bind(QStringLiteral("IDCEST"), textoOuNulo(p.CEST))
            .bind(QStringLiteral("IDCSTORIGEM"), numeroOu(icms.orig, -1))
            .bind(QStringLiteral("IDCSTICMS"), numeroOu(icms.CST, -1))
            .bind(QStringLiteral("IDCSOSNICMS"), conversao.CSOSN)
            .bind(QStringLiteral("IDANP"), p.comb ? textoOuNulo(p.comb->cProdANP) : Value())
            .bind(QStringLiteral("IDCSTIPI"), numeroOu(ipi.CST, -1))
            .bind(QStringLiteral("IDCSTCOFINS"), numeroOu(det.imposto.COFINS ? det.imposto.COFINS->CST : QString(), -1))
            .bind(QStringLiteral("IDCSTPIS"), numeroOu(det.imposto.PIS ? det.imposto.PIS->CST : QString(), 0))
            .bind(QStringLiteral("INDESCALA"), textoOuNulo(p.indEscala))
            .bind(QStringLiteral("CFOP"), conversao.CFOP)
            .bind(QStringLiteral("CFOP_ENTRADA"), conversao.CFOPEntrada)
            .bind(QStringLiteral("MG_LUCRO"), precos.MgLucro)
            .bind(QStringLiteral("PRC_VENDA"), precos.PrcVenda)
            .bind(QStringLiteral("QTDE_FRACIONADO"), precos.QtdeFracionado)
            .bind(QStringLiteral("VLR_FRACIONADO"), precos.VlrFracionado)
            .bind(QStringLiteral("QTD_SALDO"), Money());
        item.exec();
        ++r.Itens;
        if (vinculado) ++r.ItensVinculados;
    }

    // One payable per instalment of the note.
    const QString historico = QStringLiteral("(NOTA FISCAL DE COMPRA: %1)").arg(numero);
    const QDateTime agora = QDateTime::currentDateTime();
    if (inf.cobr) {
        Query parcela(
            c, QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, FORNECEDOR, NOTAFISCAL, SERIENF, DATA, VENCIMENTO, "
                              "DOCUMENTO, TIPO, VALOR, VALOR_SALDO, QUITADO, HISTORICO, ORIGEM, USUARIO_CRIACAO, DATA_CRIACAO, "
                              "DATA_ATUALIZACAO) VALUES (:EMPRESA, :COMPRA, :FORNECEDOR, :NOTA, :SERIE, :DATA, :VENCIMENTO, "
                              ":DOCUMENTO, 'PAGAR', :VALOR, :VALOR, 'NAO', :HISTORICO, 'COMPRA', :USUARIO, :AGORA, :AGORA)"));
        for (const auto& dup : inf.cobr->dup) {
            const QDate vencimento = data(dup.dVenc);
            parcela.bind(QStringLiteral("EMPRESA"), contexto.Empresa)
                .bind(QStringLiteral("COMPRA"), r.Compra)
                .bind(QStringLiteral("FORNECEDOR"), r.Fornecedor)
                .bind(QStringLiteral("NOTA"), numero)
                .bind(QStringLiteral("SERIE"), serie)
                .bind(QStringLiteral("DATA"), emissao.date())
                .bind(QStringLiteral("VENCIMENTO"), vencimento.isValid() ? vencimento : emissao.date())
                .bind(QStringLiteral("DOCUMENTO"), dup.nDup.trimmed())
                .bind(QStringLiteral("VALOR"), valor(dup.vDup))
                .bind(QStringLiteral("HISTORICO"), historico)
                .bind(QStringLiteral("USUARIO"), contexto.Usuario)
                .bind(QStringLiteral("AGORA"), agora);
            parcela.exec();
            ++r.Parcelas;
        }
    }

    // The freight payable, to the registered carrier of the note.
    if (r.Transportadora > 0 && frete > Money()) {
        c.execute(
            QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, FORNECEDOR, NOTAFISCAL, SERIENF, DATA, VENCIMENTO, "
                           "DOCUMENTO, TIPO, VALOR, VALOR_SALDO, QUITADO, HISTORICO, ORIGEM, USUARIO_CRIACAO, "
                           "DATA_CADASTRO, DATA_ALTERACAO) VALUES (:EMPRESA, :COMPRA, :TRANSPORTADORA, :NOTA, :SERIE, "
                           ":DATA, :HOJE, :DOCUMENTO, 'PAGAR', :VALOR, :VALOR, 'NAO', :HISTORICO, 'FRETE', :USUARIO, "
                           ":AGORA, :AGORA)"),
            {{QStringLiteral("EMPRESA"), contexto.Empresa},
             {QStringLiteral("COMPRA"), r.Compra},
             {QStringLiteral("TRANSPORTADORA"), r.Transportadora},
             {QStringLiteral("NOTA"), numero},
             {QStringLiteral("SERIE"), serie},
             {QStringLiteral("DATA"), emissao.date()},
             {QStringLiteral("HOJE"), entrada},
             {QStringLiteral("DOCUMENTO"), QStringLiteral("FRETE-") + numero},
             {QStringLiteral("VALOR"), frete},
             {QStringLiteral("HISTORICO"), QStringLiteral("FRETE/DESPESA ") + historico},
             {QStringLiteral("USUARIO"), contexto.Usuario},
             {QStringLiteral("AGORA"), agora}});
        r.FretePagar = true;
    }
    return r;
}

} // namespace

TResultadoImportacao TImportacaoNFeEntrada::Importar(Connection& AConexao, const TContextoCompra& AContexto,
                                                     const TNotaEntrada& ANota, bool AConfirmadoSemAssinatura)
{
    if (!ANota.Assinatura.Confiavel() && !AConfirmadoSemAssinatura)
        recusar(Motivo::AssinaturaNaoConfirmada,
                QStringLiteral("A assinatura digital da NF-e não é confiável e a importação não foi confirmada."));
    try {
        TransactionGuard lancamento(AConexao);
        const TResultadoImportacao r = gravar(AConexao, AContexto, ANota);
        lancamento.commit();
        return r;
    } catch (const ECompraRecusada&) {
        throw;
    } catch (const std::exception& e) {
        // Another terminal may have imported the same note meanwhile: the unique key refused
        // this one, and the other's purchase is there now.
        const auto* erro = dynamic_cast<const zorv::db::Error*>(&e);
        if (erro && (erro->isUniqueViolation() || erro->isLockConflict())) {
            bool existe = false;
            try {
                existe = compraDaChave(AConexao, ANota.Chave) > 0;
            } catch (const std::exception&) {}
            if (existe) recusar(Motivo::JaImportada, kJaImportada);
        }
        recusar(Motivo::Falha, QStringLiteral("Erro ao importar XML: ") + zorv::messageOf(e));
    }
}
