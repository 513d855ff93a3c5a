// A supplier's NF-e of 990 items imported into a purchase (the rules of the supplier NF-e
// window: the file read and checked, its signature verified, the supplier found, each item
// linked by the supplier's code, the purchase, items and payables written in one posting), on
// a register of 100,000 products of which the supplier's are 2,000, in one run:
//   - a fresh database (scripts/create-db.sh) at the program's schema version with the
//     products (not timed); `notes` notes of the same 990 items, numbered apart, signed by the
//     supplier's certificate of the tests' PKI, with an authorisation protocol, in files (not
//     timed);
//   - one note imported to warm up, then the others, each timed from the file's name to the
//     committed purchase: import_ms is their median;
//   - the floor, measured in the same run on the same notes: the file read and parsed by the
//     fiscal layer into its model, and the same rows (the purchase, its 990 items, its
//     payables) inserted with statements prepared once, in one transaction: floor_ms is its
//     median.
//
// Then each imported purchase posted to stock (TBaixaCompra::ConfirmarCompra: 990 entries
// through the stock controller, the prices, the purchase marked, one posting): post_ms is their
// median; against the stock controller's floor measured in the same run, 990 movements of the
// same products in one transaction (post_floor_ms).
//
// Prints "import_ms <n>", "floor_ms <n>", "post_ms <n>", "post_floor_ms <n>", "ratio_post
// <post/floor>" (goal: at most 1.5) and "ratio <import/floor>" (goal: at most 2).
//
// Then the kill rounds: each round a process of this program posts one of the purchases (the
// parent closed its attachment: the embedded engine opens a file for one process at a time)
// and is killed (SIGKILL) at a random moment of the posting, after it said it started; the
// parent opens the file again and checks the purchase. Each of these must be 0:
//   kill_partial      purchases left with some of their items entered, or marked posted
//                     without their movements (or the other way round);
//   kill_stock_drift  units between each product's balance and its movements;
//   kill_price_drift  products of a purchase left not posted whose cost, price or margin moved;
// and, for information, kill_rounds, kill_before_commit (rounds that left the purchase not
// posted) and kill_after_commit (posted whole before the kill). A purchase left not posted is
// posted by the next round; a posted one is reversed by the parent first.
//
//   bench_purchase [products] [items] [notes] [kill_rounds = 10] [--seed N]
#include "BenchDatabase.h"
#include "SefazTestDocs.h"
#include "TestPki.h"
#include "domain/TEstoqueController.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "invoices/TBaixaCompra.h"
#include "invoices/TImportacaoNFeEntrada.h"
#include "platform/db/Query.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/XmlDoc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <vector>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using namespace zorv::fiscal;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

Decimal dec(const char* t)
{
    return Decimal::parse(QString::fromLatin1(t));
}

// The company, the supplier and the register: `count` products of company 1, the supplier's
// codes on the first 2,000 (the ones the notes sell).
int fill(Connection& c, int count)
{
    c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, INSC_ESTADUAL, END_UF, "
                             "PLA_CONTAS_FORNECEDOR) VALUES (1, 'LOJA DO BENCH LTDA', '99.888.777/0001-66', "
                             "'987654321098', 'SP', 229)"));
    const int fornecedor = c.scalar(QStringLiteral("INSERT INTO CAD_FORNECEDOR (NOME, CPF_CNPJ, TIPO) VALUES "
                                                   "('EMPRESA TESTE LTDA', '11.222.333/0001-81', 'J') RETURNING CODIGO"))
                               .toInt();
    c.execute(
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                       "  WHILE (I < %1) DO BEGIN "
                       "    INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, PRC_VENDA, MG_LUCRO, ID_NCM, ATIVO, "
                       "      FORNECEDOR, CODIGO_FABRICANTE, UNIDADE) "
                       "    VALUES (1, 'P' || LPAD(:I, 6, '0'), 'PRODUTO ' || :I, MOD(:I, 5000) / 100.0 + 1, 30, '09012100', "
                       "      'SIM', IIF(:I < 2000, %2, NULL), IIF(:I < 2000, 'F' || LPAD(:I, 6, '0'), NULL), 'UN'); "
                       "    I = I + 1; "
                       "  END "
                       "END")
            .arg(count)
            .arg(fornecedor));
    return fornecedor;
}

// A supplier's note of `items` items, number `numero`: ICMS 18 %, PIS and COFINS, a batch on
// every tenth item, freight, three instalments.
NFe note(int items, int numero)
{
    NFe n;
    InfNFe& inf = n.infNFe;
    Ide& ide = inf.ide;
    ide.cUF = QStringLiteral("35");
    ide.cNF = QStringLiteral("1%1").arg(numero, 7, 10, QLatin1Char('0'));
    ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    ide.mod = QStringLiteral("55");
    ide.serie = QStringLiteral("1");
    ide.nNF = QString::number(numero);
    // An hour ago in the emitter's time (UTC-3): the tests' certificates, made a day ago, were
    // valid when it was signed.
    ide.dhEmi = ide.dhSaiEnt = QDateTime::currentDateTimeUtc().addSecs(-4 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                               + QStringLiteral("-03:00");
    ide.tpNF = QStringLiteral("1");
    ide.idDest = QStringLiteral("1");
    ide.cMunFG = QStringLiteral("3550308");
    ide.tpImp = QStringLiteral("1");
    ide.tpEmis = QStringLiteral("1");
    ide.tpAmb = QStringLiteral("2");
    ide.finNFe = QStringLiteral("1");
    ide.indFinal = QStringLiteral("0");
    ide.indPres = QStringLiteral("1");
    ide.procEmi = QStringLiteral("0");
    ide.verProc = QStringLiteral("BENCH 1.0");
    Emit& e = inf.emitente;
    e.CNPJ = QStringLiteral("11222333000181");
    e.xNome = QStringLiteral("EMPRESA TESTE LTDA");
    e.enderEmit = {QStringLiteral("RUA DAS FLORES"),
                   QStringLiteral("100"),
                   {},
                   QStringLiteral("CENTRO"),
                   QStringLiteral("3550308"),
                   QStringLiteral("SAO PAULO"),
                   QStringLiteral("SP"),
                   QStringLiteral("01001000"),
                   QStringLiteral("1058"),
                   QStringLiteral("BRASIL"),
                   {},
                   {}};
    e.IE = QStringLiteral("123456789012");
    e.CRT = QStringLiteral("3");
    Dest& d = inf.dest.emplace();
    d.CNPJ = QStringLiteral("99888777000166");
    d.xNome = QStringLiteral("LOJA DO BENCH LTDA");
    d.enderDest = e.enderEmit;
    d.indIEDest = QStringLiteral("1");
    d.IE = QStringLiteral("987654321098");
    Money total;
    for (int i = 0; i < items; ++i) {
        Det det;
        det.nItem = QString::number(i + 1);
        Prod& p = det.prod;
        p.cProd = QStringLiteral("F%1").arg(i, 6, 10, QLatin1Char('0'));
        p.cEAN = p.cEANTrib = QStringLiteral("SEM GTIN");
        p.xProd = QStringLiteral("PRODUTO DO FORNECEDOR %1").arg(i);
        p.NCM = QStringLiteral("09012100");
        p.CFOP = i % 3 == 0 ? QStringLiteral("5405") : QStringLiteral("5102");
        p.uCom = p.uTrib = QStringLiteral("UN");
        p.qCom = p.qTrib = dec("2.0000");
        const Money unit = Money::fromCents(100 + i);
        p.vUnCom = p.vUnTrib = Decimal(unit, 4);
        p.vProd = Decimal(unit * 2, 2);
        p.indTot = QStringLiteral("1");
        if (i % 10 == 0) {
            Rastro r;
            r.nLote = QStringLiteral("L%1").arg(i);
            r.qLote = dec("2");
            r.dFab = QStringLiteral("2026-11-01");
            r.dVal = QStringLiteral("2027-11-01");
            p.rastro.push_back(r);
        }
        Icms& icms = det.imposto.ICMS.emplace();
        icms.group = QStringLiteral("ICMS00");
        icms.orig = QStringLiteral("0");
        icms.CST = QStringLiteral("00");
        icms.modBC = QStringLiteral("3");
        icms.vBC = p.vProd;
        icms.pICMS = dec("18.00");
        icms.vICMS = Decimal((unit * 2).percent(Money(18)), 2);
        Pis& pis = det.imposto.PIS.emplace();
        pis.group = QStringLiteral("PISNT");
        pis.CST = QStringLiteral("04");
        Cofins& cofins = det.imposto.COFINS.emplace();
        cofins.group = QStringLiteral("COFINSNT");
        cofins.CST = QStringLiteral("04");
        inf.det.push_back(std::move(det));
        total += unit * 2;
    }
    // The freight of 50,00 shared by the items, as the layout carries it (each item's vFrete,
    // the total their sum).
    std::vector<Money> pesos;
    for (const Det& det : inf.det) pesos.push_back(det.prod.vProd.toMoney());
    const std::vector<Money> fretes = apportion(Money(50), pesos);
    for (std::size_t i = 0; i < inf.det.size(); ++i) inf.det[i].prod.vFrete = Decimal(fretes[i], 2);
    IcmsTot& t = inf.total.ICMSTot;
    t.vProd = Decimal(total, 2);
    t.vFrete = dec("50.00");
    t.vNF = Decimal(total + Money(50), 2);
    inf.transp.modFrete = QStringLiteral("0");
    Cobr& cobr = inf.cobr.emplace();
    const Money parcela = (total + Money(50)) / 3;
    for (int k = 0; k < 3; ++k)
        cobr.dup.push_back({QStringLiteral("00%1").arg(k + 1),
                            QStringLiteral("2027-0%1-05").arg(k + 1),
                            Decimal(k < 2 ? parcela.rounded(2) : total + Money(50) - parcela.rounded(2) * 2, 2),
                            {}});
    DetPag pag;
    pag.tPag = QStringLiteral("15");
    pag.vPag = t.vNF;
    inf.pag.detPag.push_back(pag);
    return n;
}

// The signed note with the authority's protocol of its key and content (signed by the tests'
// authority certificate), as suppliers send it.
QByteArray autorizada(const QByteArray& assinada, const QString& chave)
{
    const qsizetype i = assinada.indexOf("<DigestValue>");
    const qsizetype f = assinada.indexOf("</DigestValue>");
    const QByteArray digest = i < 0 || f < i ? QByteArray() : assinada.mid(i + 13, f - i - 13);
    // Received a minute after it was issued (an hour ago, as note() says).
    const QString recebimento =
        QDateTime::currentDateTimeUtc().addSecs(-4 * 3600 + 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + QStringLiteral("-03:00");
    return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + assinada
           + zorv::test::authorityProtocol(QStringLiteral("2"), chave, recebimento, QStringLiteral("135260000012345"),
                                           QString::fromLatin1(digest), 100, QStringLiteral("Autorizado o uso da NF-e"))
           + "</nfeProc>";
}

// The floor: the file parsed by the fiscal layer and the same rows inserted with statements
// prepared once, in one transaction.
void floorImport(Connection& c, const QString& arquivo, int fornecedor)
{
    const QByteArray bytes = XmlDoc::readFile(arquivo);
    const XmlDoc doc = XmlDoc::parse(bytes);
    const NFeProc proc = NFeXml::readNFeProc(doc.root());
    const InfNFe& inf = proc.nfe.infNFe;
    c.startTransaction();
    Query cab(c, QStringLiteral("INSERT INTO COMPRAS (EMPRESA, FORNECEDOR, NOTAFISCAL, MODELO, SERIE, CHAVE_NFE, DATA, "
                                "DATAENTRADA, CFOP, FRETE_VALOR, ID_PLANO_CONTAS, QTDE_PRODUTOS, VALOR_PRODUTOS, VLR_DESCONTO, "
                                "TOTAL_NF, ORIGEM, ATUALIZADO, NFE_ASSINADA, NFE_CADEIA_ICP, NFE_ASSINATURA) VALUES (1, :F, :N, "
                                ":M, :S, :C, :D, CURRENT_DATE, 1102, :FR, 229, :Q, :P, 0, :T, 'XML', 'NAO', 'SIM', 'NAO', "
                                "'BENCH') RETURNING CODIGO"));
    cab.bind(QStringLiteral("F"), fornecedor)
        .bind(QStringLiteral("N"), inf.ide.nNF)
        .bind(QStringLiteral("M"), inf.ide.mod)
        .bind(QStringLiteral("S"), inf.ide.serie)
        .bind(QStringLiteral("C"), QStringLiteral("X") + proc.nfe.accessKey().mid(1))
        .bind(QStringLiteral("D"), QDateTime::fromString(inf.ide.dhEmi.left(19), Qt::ISODate))
        .bind(QStringLiteral("FR"), inf.total.ICMSTot.vFrete.toMoney())
        .bind(QStringLiteral("Q"), Money(int(inf.det.size()) * 2))
        .bind(QStringLiteral("P"), inf.total.ICMSTot.vProd.toMoney())
        .bind(QStringLiteral("T"), inf.total.ICMSTot.vNF.toMoney());
    cab.exec();
    const int compra = cab.value(0).toInt();
    Query item(c, QStringLiteral(
                      "INSERT INTO COMPRAS_ITENS (CODIGO, FORNECEDOR, NOTAFISCAL, MODELO, SERIE, DATA, DATAENTRADA, IDPRODUTO, "
                      "ASSOCIAR_AUTO, PRODUTO, CODPRODFOR, DESCRICAO, DESCPRODFOR, UND, QUANTIDADE, CEAN, VL_UNITARIO, "
                      "DESCONTO_VLR, VL_TOTAL, PFRETE_VALOR, PFRETE, LOTE, LOTE_QTD, VALIDADE, LOT_FAB, ICMS_BASECALCULO, ICMS, "
                      "ICMS_VALOR, IPI_BASECALCULO, IPI, IPI_VALOR, PICMS, VICMS, PREDBCST, VBCST, PICMSST, VICMSST, PST, "
                      "VBCSTRET, VICMSSTRET, VICMSSUBSTITUTO, PREDBCEFET, VBCEFET, PICMSEFET, VICMSEFET, IDNCM, IDCEST, "
                      "IDCSTORIGEM, IDCSTICMS, IDCSOSNICMS, IDANP, IDCSTIPI, IDCSTCOFINS, IDCSTPIS, INDESCALA, CFOP, "
                      "CFOP_ENTRADA, MG_LUCRO, PRC_VENDA, QTDE_FRACIONADO, VLR_FRACIONADO, QTD_SALDO) VALUES (:C, :F, :N, :M, "
                      ":S, :D, CURRENT_DATE, NULL, 'NAO', :P, :P, :X, :X, :U, :Q, :E, :V, 0, :T, 0, 0, :L, :LQ, :LV, :LF, :B, "
                      ":A, :I, 0, 0, 0, :A, :I, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, :NCM, NULL, 0, 0, 102, NULL, -1, 4, 4, "
                      "NULL, 5102, 1102, 0, 0, 0, 0, 0)"));
    for (const Det& d : inf.det) {
        const Prod& p = d.prod;
        const Rastro* r = p.rastro.empty() ? nullptr : &p.rastro.front();
        item.bind(QStringLiteral("C"), compra)
            .bind(QStringLiteral("F"), fornecedor)
            .bind(QStringLiteral("N"), inf.ide.nNF)
            .bind(QStringLiteral("M"), inf.ide.mod)
            .bind(QStringLiteral("S"), inf.ide.serie)
            .bind(QStringLiteral("D"), QDateTime::fromString(inf.ide.dhEmi.left(19), Qt::ISODate))
            .bind(QStringLiteral("P"), p.cProd)
            .bind(QStringLiteral("X"), p.xProd)
            .bind(QStringLiteral("U"), p.uCom)
            .bind(QStringLiteral("Q"), p.qCom.toMoney())
            .bind(QStringLiteral("E"), p.cEAN)
            .bind(QStringLiteral("V"), p.vUnCom.toMoney())
            .bind(QStringLiteral("T"), p.vProd.toMoney())
            .bind(QStringLiteral("L"), r ? zorv::db::Value(r->nLote) : zorv::db::Value())
            .bind(QStringLiteral("LQ"), r ? zorv::db::Value(r->qLote.toMoney()) : zorv::db::Value())
            .bind(QStringLiteral("LV"), r ? zorv::db::Value(QDate::fromString(r->dVal, Qt::ISODate)) : zorv::db::Value())
            .bind(QStringLiteral("LF"), r ? zorv::db::Value(QDate::fromString(r->dFab, Qt::ISODate)) : zorv::db::Value())
            .bind(QStringLiteral("B"), d.imposto.ICMS->vBC.toMoney())
            .bind(QStringLiteral("A"), d.imposto.ICMS->pICMS.toMoney())
            .bind(QStringLiteral("I"), d.imposto.ICMS->vICMS.toMoney())
            .bind(QStringLiteral("NCM"), p.NCM);
        item.exec();
    }
    Query parcela(c, QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, FORNECEDOR, NOTAFISCAL, SERIENF, DATA, "
                                    "VENCIMENTO, DOCUMENTO, TIPO, VALOR, VALOR_SALDO, QUITADO, HISTORICO, ORIGEM) VALUES (1, :C, "
                                    ":F, :N, :S, CURRENT_DATE, :V, :D, 'PAGAR', :VL, :VL, 'NAO', 'BENCH', 'COMPRA')"));
    for (const Dup& dup : inf.cobr->dup) {
        parcela.bind(QStringLiteral("C"), compra)
            .bind(QStringLiteral("F"), fornecedor)
            .bind(QStringLiteral("N"), inf.ide.nNF)
            .bind(QStringLiteral("S"), inf.ide.serie)
            .bind(QStringLiteral("V"), QDate::fromString(dup.dVenc, Qt::ISODate))
            .bind(QStringLiteral("D"), dup.nDup)
            .bind(QStringLiteral("VL"), dup.vDup.toMoney());
        parcela.exec();
    }
    c.commit();
}

// The child of a kill round: posts the purchase, saying when it starts.
int postarFilho(const QString& banco, int compra)
{
    zorv::db::ConnectionParams p;
    p.database = banco;
    Connection c;
    c.open(p);
    TContextoCompra contexto;
    contexto.Empresa = 1;
    contexto.UsuarioID = 1;
    contexto.Usuario = QStringLiteral("ADMINISTRADOR");
    std::printf("INICIO\n");
    std::fflush(stdout);
    TBaixaCompra::ConfirmarCompra(c, contexto, compra);
    std::printf("POSTOU\n");
    std::fflush(stdout);
    return 0;
}

// The cost, price and margin of the products of a purchase, in one text.
QString precosDaCompra(Connection& c, int compra)
{
    Query q(c, QStringLiteral("SELECT LIST(P.CODIGO || ':' || P.PRC_COMPRAS || '/' || P.PRC_CUSTO || '/' || P.MG_LUCRO || '/' "
                              "|| P.PRC_VENDA, ' ') FROM (SELECT DISTINCT P.CODIGO, P.PRC_COMPRAS, P.PRC_CUSTO, P.MG_LUCRO, "
                              "P.PRC_VENDA FROM CAD_PRODUTOS P JOIN COMPRAS_ITENS I ON I.IDPRODUTO = P.CODIGO "
                              "WHERE I.CODIGO = :C ORDER BY P.CODIGO) P"));
    q.bind(QStringLiteral("C"), compra).open();
    return q.next() ? q.value(0).toString() : QString();
}

// Units between each product's balance and its movements (entries less exits).
Money desvioEstoque(Connection& c)
{
    return c
        .scalar(QStringLiteral("SELECT COALESCE(SUM(ABS(P.ESTOQUESALDO - COALESCE((SELECT SUM(IIF(M.TIPO_MOVIMENTO = 'E', "
                               "M.QUANTIDADE, -M.QUANTIDADE)) FROM MOV_ESTOQUE M WHERE M.PRODUTO_CODIGO = P.CODIGO), 0))), 0) "
                               "FROM CAD_PRODUTOS P"))
        .toMoney();
}

struct Rodadas {
    int rodadas = 0, antes = 0, depois = 0, parciais = 0, precos = 0;
    Money desvio;
};

// The kill rounds on the posted purchases `compras` (see the top of the file).
Rodadas rodadasDeMorte(const zorv::db::ConnectionParams& p, const std::vector<int>& compras, int itens, int rodadas,
                       double postMs, quint32 semente)
{
    Rodadas r;
    QRandomGenerator rng(semente);
    TContextoCompra contexto;
    contexto.Empresa = 1;
    contexto.UsuarioID = 1;
    for (int k = 0; k < rodadas; ++k) {
        const int compra = compras[std::size_t(k) % compras.size()];
        QString antes;
        {
            Connection c;
            c.open(p);
            if (c.scalar(QStringLiteral("SELECT ATUALIZADO FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), compra}})
                    .toString()
                    .trimmed()
                == u"SIM")
                TBaixaCompra::Estornar(c, contexto, compra);
            antes = precosDaCompra(c, compra);
        }
        QProcess filho;
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filho.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--post-child"), p.database, QString::number(compra)});
        if (!filho.waitForStarted(10000)) throw std::runtime_error("the posting process did not start");
        QByteArray saida;
        while (!saida.contains("INICIO") && filho.state() == QProcess::Running) {
            filho.waitForReadyRead(50);
            saida += filho.readAllStandardOutput();
        }
        if (!saida.contains("INICIO")) throw std::runtime_error("the posting process did not start posting");
        // Somewhere in the posting (and now and then just after it).
        QThread::msleep(quint32(rng.bounded(std::max(1.0, postMs * 1.2))));
        ::kill(pid_t(filho.processId()), SIGKILL);
        filho.waitForFinished(30000);
        ++r.rodadas;

        Connection c;
        c.open(p);
        const auto contar = [&](const QString& documento) {
            return c
                .scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :C AND DOCUMENTO = :D"),
                        {{QStringLiteral("C"), compra}, {QStringLiteral("D"), documento}})
                .toInt();
        };
        const int entradas = contar(TBaixaCompra::Documento(QStringLiteral("FECHAMENTO"), compra));
        const int saidas = contar(TBaixaCompra::Documento(QStringLiteral("ESTORNO"), compra));
        const bool postada =
            c.scalar(QStringLiteral("SELECT ATUALIZADO FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), compra}})
                .toString()
                .trimmed()
            == u"SIM";
        const int dentro = entradas - saidas;
        if ((postada && dentro != itens) || (!postada && dentro != 0)) ++r.parciais;
        if (postada)
            ++r.depois;
        else {
            ++r.antes;
            if (precosDaCompra(c, compra) != antes) ++r.precos;
        }
        r.desvio += desvioEstoque(c);
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args;
    const quint32 seed = zorv::bench::takeSeed(app.arguments().mid(1), args);
    if (args.size() == 3 && args[0] == u"--post-child") {
        try {
            return postarFilho(args[1], args[2].toInt());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_purchase (child): %s\n", e.what());
            return 1;
        }
    }
    const int products = args.size() > 0 ? std::max(2000, args[0].toInt()) : 100000;
    const int items = args.size() > 1 ? std::max(1, std::min(2000, args[1].toInt())) : 990;
    const int notes = args.size() > 2 ? std::max(2, args[2].toInt()) : 6;
    const int killRounds = args.size() > 3 ? std::max(0, args[3].toInt()) : 10;
    try {
        const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_purchase"));
        zorv::db::ConnectionParams p;
        p.database = dir.filePath(QStringLiteral("purchase.fdb"));
        zorv::bench::createDatabase(p.database);
        Connection c;
        c.open(p);
        if (const auto r = TAtualizacaoBanco::Executar(c); !r.Sucesso)
            throw std::runtime_error("schema update failed: " + r.Mensagem.toStdString());
        const int fornecedor = fill(c, products);

        // The notes, signed by the supplier's certificate (issued by the tests' authority), in
        // files.
        const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
        const Signer signer(Certificate::fromPfx(pki.clientPfx, pki.pfxPassword));
        QStringList arquivos;
        qint64 bytes = 0;
        for (int k = 0; k < notes; ++k) {
            NFe n = note(items, 1000 + k);
            const QByteArray assinada = DocumentSigner::sign(n, signer, {}, k == 0).xml;
            const QByteArray xml = withXmlDeclaration(autorizada(assinada, n.accessKey()));
            bytes = xml.size();
            const QString arquivo = dir.filePath(QStringLiteral("nota-%1.xml").arg(k));
            QFile f(arquivo);
            if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size()) throw std::runtime_error("cannot write a note");
            arquivos << arquivo;
        }
        std::printf("products %d items %d notes %d file_kb %lld\n", products, items, notes, bytes / 1024);
        std::fflush(stdout);

        TContextoCompra contexto;
        contexto.Empresa = 1;
        contexto.CNPJ = QStringLiteral("99.888.777/0001-66");
        contexto.InscricaoEstadual = QStringLiteral("987654321098");
        contexto.PlanoContasFornecedor = 229;
        contexto.UsuarioID = 1;
        contexto.Usuario = QStringLiteral("ADMINISTRADOR");
        // The signer's chain ends at the tests' authority, trusted here as the tests trust it (the
        // shipped ICP-Brasil roots do not know it): the note imports without a question, and
        // nothing is fetched.
        contexto.Autoridades = pki.caFile;
        contexto.BuscarAutoridades = false;

        std::vector<double> importacoes, pisos;
        std::vector<int> compras;
        for (int k = 0; k < notes; ++k) {
            QElapsedTimer t;
            t.start();
            const TNotaEntrada nota = TImportacaoNFeEntrada::LerArquivo(arquivos[k], contexto);
            const TResultadoImportacao r = TImportacaoNFeEntrada::Importar(c, contexto, nota, false);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (r.Itens != items || r.ItensVinculados != items) throw std::runtime_error("items missing or not linked");
            compras.push_back(r.Compra);
            QElapsedTimer f;
            f.start();
            floorImport(c, arquivos[k], fornecedor);
            const double pisoMs = double(f.nsecsElapsed()) / 1e6;
            if (k == 0) continue; // warm-up: statements prepared, caches filled
            importacoes.push_back(ms);
            pisos.push_back(pisoMs);
        }
        const double importMs = median(importacoes);
        const double floorMs = median(pisos);
        std::printf("import_ms %.1f\n", importMs);
        std::printf("floor_ms %.1f\n", floorMs);
        std::fflush(stdout);

        // Posting each purchase, against its floor: the same products moved through the stock
        // controller in one transaction.
        std::vector<double> postagens, pisosPostagem;
        for (std::size_t k = 0; k < compras.size(); ++k) {
            QElapsedTimer t;
            t.start();
            const TBaixaCompra::TResultadoBaixa b = TBaixaCompra::ConfirmarCompra(c, contexto, compras[k]);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (b.Itens != items) throw std::runtime_error("items not posted");
            std::vector<int> produtos;
            Query q(c, QStringLiteral("SELECT IDPRODUTO FROM COMPRAS_ITENS WHERE CODIGO = :C ORDER BY ID"));
            q.bind(QStringLiteral("C"), compras[k]).open();
            while (q.next()) produtos.push_back(q.value(0).toInt());
            QElapsedTimer f;
            f.start();
            c.startTransaction();
            TEstoqueController estoque(c, 1);
            TMovimentacaoEstoque m;
            m.Quantidade = Money(2);
            m.ValorUnitario = Money(1);
            m.Documento = QStringLiteral("BENCH");
            m.OrigemMovimento = TOrigemMovimento::omCompra;
            for (int produto : produtos) {
                m.ProdutoID = produto;
                estoque.MovimentarEstoque(m);
            }
            c.commit();
            const double pisoMs = double(f.nsecsElapsed()) / 1e6;
            if (k == 0) continue; // warm-up
            postagens.push_back(ms);
            pisosPostagem.push_back(pisoMs);
        }
        const double postMs = median(postagens);
        const double postFloorMs = median(pisosPostagem);
        std::printf("post_ms %.1f\n", postMs);
        std::printf("post_floor_ms %.1f\n", postFloorMs);
        std::printf("ratio_post %.2f\n", postMs / postFloorMs);
        std::printf("ratio %.2f\n", importMs / floorMs);
        std::fflush(stdout);

        if (killRounds > 0) {
            c.close();
            const Rodadas r = rodadasDeMorte(p, compras, items, killRounds, postMs, seed);
            std::printf("kill_seed %u\n", seed);
            std::printf("kill_rounds %d\n", r.rodadas);
            std::printf("kill_before_commit %d\n", r.antes);
            std::printf("kill_after_commit %d\n", r.depois);
            std::printf("kill_partial %d\n", r.parciais);
            std::printf("kill_stock_drift %s\n", qPrintable(r.desvio.toPlainString(4)));
            std::printf("kill_price_drift %d\n", r.precos);
            if (r.parciais > 0 || !r.desvio.isZero() || r.precos > 0) return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_purchase: %s\n", e.what());
        return 1;
    }
    return 0;
}
