// Real suppliers' documents imported into purchases and every imported figure compared with
// the file: the authorised NF-e among the fiscal layer's samples (and the shared samples folder
// when this checkout has one beside it), and, when ZORV_IMPORT_SAMPLES names a folder, every
// NF-e (model 55, nfeProc or NFe) found in it, each into a company made its addressee. One line
// per file: "<file> ok" or "<file> differs: <figure>"; other files are skipped saying why. Any
// difference fails.
//
// The file's values are read here on their own (the element paths of the document, not the
// fiscal layer's model), so a field the import maps wrongly shows as a difference.
#include "ComprasTeste.h"
#include <gtest/gtest.h>

#include "platform/db/Query.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRegularExpression>

#include <iostream>

using namespace zorv;
using namespace zorv::test;
using zorv::db::Value;

namespace {

// The document's leaf values by element path ("nfeProc/NFe[1]/infNFe[1]/det[2]/prod[1]/qCom[1]").
class ValoresXml {
public:
    // documentValues gives one "path=value" line per leaf. Path and value go to the same index of
    // two parallel lists, which valor relies on to find a value from its path.
    explicit ValoresXml(const QByteArray& xml)
    {
        for (const QString& linha : fiscal::test::documentValues(xml)) {
            // The split is at the first '=', so a value that itself has one keeps it:
            // "a/b[1]=xyz=" gives the path "a/b[1]" and the value "xyz=".
            const qsizetype igual = linha.indexOf(u'=');
            FCaminhos << linha.left(igual);
            FValores << linha.mid(igual + 1);
        }
    }
    // The value of the first path that ends as the pattern says ("" when none).
    QString valor(const QString& padrao) const
    {
        // The pattern is a regular expression, so callers escape the brackets of the indexes. It
        // is tied to the end of the path but not to its start, which lets "/infNFe\[1\]/..." match
        // both under an nfeProc root and under a bare NFe.
        const QRegularExpression re(padrao + QStringLiteral("$"));
        for (qsizetype i = 0; i < FCaminhos.size(); ++i)
            if (re.match(FCaminhos[i]).hasMatch()) return FValores[i];
        // An absent element and an empty one read the same, so a field the file lacks is expected
        // to be imported as empty text, as zero through dinheiro, or as the default given to
        // codigo.
        return {};
    }
    // How many distinct elements the pattern names (the paths are of leaves: an element with
    // children is the start of theirs).
    int contar(const QString& padrao) const
    {
        // The lookahead ends the match at an element boundary without taking the slash in, so
        // captured(0) is the element's own path. Two items of twenty leaves each give forty
        // matches but two distinct strings, ".../det[1]" and ".../det[2]", and the result is 2.
        const QRegularExpression re(padrao + QStringLiteral("(?=/|$)"));
        QSet<QString> vistos;
        for (const QString& c : FCaminhos) {
            const auto m = re.match(c);
            if (m.hasMatch()) vistos.insert(m.captured(0));
        }
        return int(vistos.size());
    }

private:
    QStringList FCaminhos;
    QStringList FValores;
};

// An absent amount counts as zero, so a column must hold zero where the file has no such element.
Money dinheiro(const QString& texto)
{
    return texto.isEmpty() ? Money() : Money::parse(texto, true);
}

// The figures of one imported purchase that differ from its file.
QStringList diferencas(db::Connection& conn, int compra, const ValoresXml& x)
{
    // Differences are gathered rather than returned at the first one, so a single run names all
    // the figures that are wrong in a purchase.
    QStringList d;
    const auto comparar = [&](const QString& figura, const QString& importado, const QString& doXml) {
        if (importado != doXml) d << QStringLiteral("%1 (XML %2, importado %3)").arg(figura, doXml, importado);
    };
    // Amounts are compared as Money and not as text, so "5" and "5.00" in the file agree with the
    // same stored figure. The four decimals are just for the message.
    const auto compararValor = [&](const QString& figura, Money importado, Money doXml) {
        if (importado != doXml)
            d << QStringLiteral("%1 (XML %2, importado %3)").arg(figura, doXml.toPlainString(4), importado.toPlainString(4));
    };
    // Common start of the paths below, already escaped for use as a pattern.
    const QString inf = QStringLiteral("/infNFe\\[1\\]");
    db::Query c(conn, QStringLiteral("SELECT * FROM COMPRAS WHERE CODIGO = :C"));
    c.bind(QStringLiteral("C"), compra).open();
    // Without the header row there is nothing to compare, so this is the one difference reported.
    if (!c.next()) return {QStringLiteral("compra não gravada")};
    comparar(QStringLiteral("NOTAFISCAL"), c.value(QStringLiteral("NOTAFISCAL")).toString(),
             x.valor(inf + QStringLiteral("/ide\\[1\\]/nNF\\[1\\]")));
    comparar(QStringLiteral("SERIE"), c.value(QStringLiteral("SERIE")).toString(),
             x.valor(inf + QStringLiteral("/ide\\[1\\]/serie\\[1\\]")));
    // The Id attribute is "NFe" followed by the 44 digits of the key, while the column keeps the
    // digits alone. The prefix is put back before comparing.
    comparar(QStringLiteral("CHAVE_NFE"), QStringLiteral("NFe") + c.value(QStringLiteral("CHAVE_NFE")).toString(),
             x.valor(inf + QStringLiteral("/@Id")));
    const QString tot = inf + QStringLiteral("/total\\[1\\]/ICMSTot\\[1\\]/");
    // What the note charges: vNFTot when it carries it (the IBS and CBS on top), else vNF.
    const QString vNFTot = x.valor(inf + QStringLiteral("/total\\[1\\]/vNFTot\\[1\\]"));
    // The choice rests on the text being present and not on its amount: with vNF 100.00 and vNFTot
    // 101.00 the column must be 101.00, and a vNFTot written as 0.00 would still win over vNF.
    compararValor(QStringLiteral("TOTAL_NF"), c.value(QStringLiteral("TOTAL_NF")).toMoney(),
                  dinheiro(!vNFTot.isEmpty() ? vNFTot : x.valor(tot + QStringLiteral("vNF\\[1\\]"))));
    compararValor(QStringLiteral("FRETE_VALOR"), c.value(QStringLiteral("FRETE_VALOR")).toMoney(),
                  dinheiro(x.valor(tot + QStringLiteral("vFrete\\[1\\]"))));
    comparar(QStringLiteral("MODELO"), c.value(QStringLiteral("MODELO")).toString(),
             x.valor(inf + QStringLiteral("/ide\\[1\\]/mod\\[1\\]")));
    // The first 19 characters of dhEmi are the date and time without the UTC offset:
    // "2024-05-10T14:30:00-03:00" is compared as "2024-05-10T14:30:00". The column must therefore
    // hold the emitter's local time, not one converted to another zone.
    comparar(QStringLiteral("DATA"), c.value(QStringLiteral("DATA")).toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
             x.valor(inf + QStringLiteral("/ide\\[1\\]/dhEmi\\[1\\]")).left(19));
    // The authorisation protocol, when the file carries one of its key.
    const QString protocolo = x.valor(QStringLiteral("protNFe\\[1\\]/infProt\\[1\\]/nProt\\[1\\]"));
    // A bare NFe has no protNFe. The column is then left unchecked instead of being required to be
    // empty.
    if (!protocolo.isEmpty())
        comparar(QStringLiteral("NFE_PROTOCOLO"), c.value(QStringLiteral("NFE_PROTOCOLO")).toString(), protocolo);

    const int itens = x.contar(inf + QStringLiteral("/det\\[\\d+\\]"));
    // Rows are paired with the file's items by position, the nth row with det[n], so the order by
    // ID has to be the order in which the items were imported. Another order would report
    // differences in nearly all the fields.
    db::Query i(conn, QStringLiteral("SELECT * FROM COMPRAS_ITENS WHERE CODIGO = :C ORDER BY ID"));
    i.bind(QStringLiteral("C"), compra).open();
    // Sums the file's qCom, not the imported quantities, so that the header's QTDE_PRODUTOS is
    // checked against the document and not against the import's own rows.
    Money quantidade;
    // Each item's freight as the file gives it, when it gives it per item.
    const bool fretePorItem = x.contar(inf + QStringLiteral("/det\\[\\d+\\]/prod\\[1\\]/vFrete")) > 0;
    int n = 0;
    while (i.next()) {
        // Raised before use because the indexes in the paths start at 1.
        ++n;
        const QString det = inf + QStringLiteral("/det\\[%1\\]").arg(n);
        const QString prod = det + QStringLiteral("/prod\\[1\\]/");
        // Between ICMS and its fields stands one group whose name depends on the taxation, such as
        // ICMS00, ICMS60 or ICMSSN102. "[^/]+" accepts whichever is there, and one level only,
        // since it cannot cross a slash.
        const QString icms = det + QStringLiteral("/imposto\\[1\\]/ICMS\\[1\\]/[^/]+\\[1\\]/");
        // The IPI fields sit in IPITrib when the item is taxed and in IPINT when it is not. IPINT
        // has a CST but no amounts, so base, rate and value are then expected to be zero.
        const QString ipi = det + QStringLiteral("/imposto\\[1\\]/IPI\\[1\\]/IPI(Trib|NT)\\[1\\]/");
        // Reads from the row the cursor is on, so it is valid only inside this loop.
        const auto v = [&](const char* coluna) { return i.value(QString::fromLatin1(coluna)); };
        const QString item = QStringLiteral("item %1 ").arg(n);
        comparar(item + QStringLiteral("CODPRODFOR"), v("CODPRODFOR").toString(), x.valor(prod + QStringLiteral("cProd\\[1\\]")));
        comparar(item + QStringLiteral("DESCRICAO"), v("DESCRICAO").toString(), x.valor(prod + QStringLiteral("xProd\\[1\\]")));
        comparar(item + QStringLiteral("UND"), v("UND").toString(), x.valor(prod + QStringLiteral("uCom\\[1\\]")));
        comparar(item + QStringLiteral("CEAN"), v("CEAN").toString(), x.valor(prod + QStringLiteral("cEAN\\[1\\]")));
        comparar(item + QStringLiteral("IDNCM"), v("IDNCM").toString(), x.valor(prod + QStringLiteral("NCM\\[1\\]")));
        comparar(item + QStringLiteral("IDCEST"), v("IDCEST").toString(), x.valor(prod + QStringLiteral("CEST\\[1\\]")));
        // An item may carry several rastro groups. The first one is compared, here and in the
        // lot's quantity and dates below.
        comparar(item + QStringLiteral("LOTE"), v("LOTE").toString(),
                 x.valor(prod + QStringLiteral("rastro\\[1\\]/nLote\\[1\\]")));
        comparar(item + QStringLiteral("IDANP"), v("IDANP").toString(),
                 x.valor(prod + QStringLiteral("comb\\[1\\]/cProdANP\\[1\\]")));
        const Money qCom = dinheiro(x.valor(prod + QStringLiteral("qCom\\[1\\]")));
        const Money vUnCom = dinheiro(x.valor(prod + QStringLiteral("vUnCom\\[1\\]")));
        const Money vDesc = dinheiro(x.valor(prod + QStringLiteral("vDesc\\[1\\]")));
        quantidade += qCom;
        compararValor(item + QStringLiteral("QUANTIDADE"), v("QUANTIDADE").toMoney(), qCom);
        compararValor(item + QStringLiteral("VL_UNITARIO"), v("VL_UNITARIO").toMoney(), vUnCom);
        compararValor(item + QStringLiteral("DESCONTO_VLR"), v("DESCONTO_VLR").toMoney(), vDesc);
        // The item's total is the emitter's own vProd.
        compararValor(item + QStringLiteral("VL_TOTAL"), v("VL_TOTAL").toMoney(),
                      dinheiro(x.valor(prod + QStringLiteral("vProd\\[1\\]"))));
        // Columns with the ICMS field each must equal. Groups carry different fields, and one that
        // is missing is expected as zero: an item in ICMS00 has no vBCST, so its VBCST must be 0.
        const struct {
            const char* coluna;
            const char* campo;
        } impostos[] = {{"ICMS_BASECALCULO", "vBC"},
                        {"ICMS", "pICMS"},
                        {"ICMS_VALOR", "vICMS"},
                        {"PREDBCST", "pRedBCST"},
                        {"VBCST", "vBCST"},
                        {"PICMSST", "pICMSST"},
                        {"VICMSST", "vICMSST"},
                        {"PST", "pST"},
                        {"VBCSTRET", "vBCSTRet"},
                        {"VICMSSTRET", "vICMSSTRet"},
                        {"VICMSSUBSTITUTO", "vICMSSubstituto"},
                        {"VBCEFET", "vBCEfet"},
                        {"PICMSEFET", "pICMSEfet"},
                        {"VICMSEFET", "vICMSEfet"}};
        // The "[1]" after the field name, with the slash before it, makes the match exact: vBC
        // does not pick up vBCST or vBCSTRet.
        for (const auto& t : impostos)
            compararValor(item + QString::fromLatin1(t.coluna), v(t.coluna).toMoney(),
                          dinheiro(x.valor(icms + QString::fromLatin1(t.campo) + QStringLiteral("\\[1\\]"))));
        compararValor(item + QStringLiteral("IPI_BASECALCULO"), v("IPI_BASECALCULO").toMoney(),
                      dinheiro(x.valor(ipi + QStringLiteral("vBC\\[1\\]"))));
        compararValor(item + QStringLiteral("IPI"), v("IPI").toMoney(), dinheiro(x.valor(ipi + QStringLiteral("pIPI\\[1\\]"))));
        compararValor(item + QStringLiteral("IPI_VALOR"), v("IPI_VALOR").toMoney(),
                      dinheiro(x.valor(ipi + QStringLiteral("vIPI\\[1\\]"))));
        // The rate and the value of the ICMS are stored twice in the row, as ICMS and ICMS_VALOR
        // in the table above and as PICMS and VICMS here. Both copies must agree with the same
        // elements.
        compararValor(item + QStringLiteral("PICMS"), v("PICMS").toMoney(),
                      dinheiro(x.valor(icms + QStringLiteral("pICMS\\[1\\]"))));
        compararValor(item + QStringLiteral("VICMS"), v("VICMS").toMoney(),
                      dinheiro(x.valor(icms + QStringLiteral("vICMS\\[1\\]"))));
        compararValor(item + QStringLiteral("PREDBCEFET"), v("PREDBCEFET").toMoney(),
                      dinheiro(x.valor(icms + QStringLiteral("pRedBCEfet\\[1\\]"))));
        // The codes: a CST absent (a Simples Nacional CSOSN instead) is -1, PIS's is 0.
        const auto codigo = [](const QString& t, int padrao) { return t.isEmpty() ? padrao : t.toInt(); };
        // Codes are compared as numbers, so the file's "00" equals a stored 0. With -1 as the
        // default, a CST 00 stays distinct from no CST at all.
        const auto compararCodigo = [&](const QString& figura, const Value& importado, int doXml) {
            if (importado.toInt() != doXml)
                d << QStringLiteral("%1 (XML %2, importado %3)").arg(figura).arg(doXml).arg(importado.toString());
        };
        compararCodigo(item + QStringLiteral("IDCSTORIGEM"), v("IDCSTORIGEM"),
                       codigo(x.valor(icms + QStringLiteral("orig\\[1\\]")), -1));
        // An item with a CSOSN has no element named CST in its group, so -1 is expected here,
        // while its origin is still read from orig.
        compararCodigo(item + QStringLiteral("IDCSTICMS"), v("IDCSTICMS"),
                       codigo(x.valor(icms + QStringLiteral("CST\\[1\\]")), -1));
        compararCodigo(item + QStringLiteral("IDCSTIPI"), v("IDCSTIPI"), codigo(x.valor(ipi + QStringLiteral("CST\\[1\\]")), -1));
        compararCodigo(item + QStringLiteral("IDCSTPIS"), v("IDCSTPIS"),
                       codigo(x.valor(det + QStringLiteral("/imposto\\[1\\]/PIS\\[1\\]/[^/]+\\[1\\]/CST\\[1\\]")), 0));
        compararCodigo(item + QStringLiteral("IDCSTCOFINS"), v("IDCSTCOFINS"),
                       codigo(x.valor(det + QStringLiteral("/imposto\\[1\\]/COFINS\\[1\\]/[^/]+\\[1\\]/CST\\[1\\]")), -1));
        compararCodigo(item + QStringLiteral("CFOP_NOTA"), v("CFOP_NOTA"),
                       codigo(x.valor(prod + QStringLiteral("CFOP\\[1\\]")), 0));
        comparar(item + QStringLiteral("INDESCALA"), v("INDESCALA").toString(),
                 x.valor(prod + QStringLiteral("indEscala\\[1\\]")));
        compararValor(item + QStringLiteral("LOTE_QTD"), v("LOTE_QTD").toMoney(),
                      dinheiro(x.valor(prod + QStringLiteral("rastro\\[1\\]/qLote\\[1\\]"))));
        // An invalid QDate prints as an empty string, which is also what valor gives when the file
        // has no dVal, so an item without an expiry date compares equal.
        comparar(item + QStringLiteral("VALIDADE"), v("VALIDADE").toDate().toString(Qt::ISODate),
                 x.valor(prod + QStringLiteral("rastro\\[1\\]/dVal\\[1\\]")));
        comparar(item + QStringLiteral("LOT_FAB"), v("LOT_FAB").toDate().toString(Qt::ISODate),
                 x.valor(prod + QStringLiteral("rastro\\[1\\]/dFab\\[1\\]")));
        if (fretePorItem)
            compararValor(item + QStringLiteral("PFRETE_VALOR"), v("PFRETE_VALOR").toMoney(),
                          dinheiro(x.valor(prod + QStringLiteral("vFrete\\[1\\]"))));
    }
    // The loop walks the imported rows, so an item that was not imported is noticed here and
    // nowhere above: with three det and two rows, two are compared and this line reports 3 against
    // 2.
    if (n != itens) d << QStringLiteral("itens (XML %1, importados %2)").arg(itens).arg(n);
    // Items of 2 and 3.5 must give 5.5 in the header, whatever their units. The sum covers the
    // items that had a row, so a missing one shows in the count above.
    compararValor(QStringLiteral("QTDE_PRODUTOS"), c.value(QStringLiteral("QTDE_PRODUTOS")).toMoney(), quantidade);
    // The header's products and discounts are the note's own totals.
    compararValor(QStringLiteral("VLR_DESCONTO"), c.value(QStringLiteral("VLR_DESCONTO")).toMoney(),
                  dinheiro(x.valor(tot + QStringLiteral("vDesc\\[1\\]"))));
    compararValor(QStringLiteral("VALOR_PRODUTOS"), c.value(QStringLiteral("VALOR_PRODUTOS")).toMoney(),
                  dinheiro(x.valor(tot + QStringLiteral("vProd\\[1\\]"))));

    // A note without cobr gives 0, and any payable created for the purchase is then a difference
    // in the final count.
    const int parcelas = x.contar(inf + QStringLiteral("/cobr\\[1\\]/dup\\[\\d+\\]"));
    // Instalments are paired by position like the items, the kth payable with dup[k], so CODIGO
    // must follow the order of the file.
    db::Query p(conn, QStringLiteral("SELECT * FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C AND ORIGEM = 'COMPRA' ORDER BY CODIGO"));
    p.bind(QStringLiteral("C"), compra).open();
    int k = 0;
    while (p.next()) {
        ++k;
        const QString dup = inf + QStringLiteral("/cobr\\[1\\]/dup\\[%1\\]/").arg(k);
        const QString parcela = QStringLiteral("parcela %1 ").arg(k);
        comparar(parcela + QStringLiteral("DOCUMENTO"), p.value(QStringLiteral("DOCUMENTO")).toString(),
                 x.valor(dup + QStringLiteral("nDup\\[1\\]")));
        const QString vencimento = x.valor(dup + QStringLiteral("dVenc\\[1\\]"));
        // Where the file gives no due date, whatever date the import chose is accepted.
        if (!vencimento.isEmpty())
            comparar(parcela + QStringLiteral("VENCIMENTO"), p.value(QStringLiteral("VENCIMENTO")).toDate().toString(Qt::ISODate),
                     vencimento);
        compararValor(parcela + QStringLiteral("VALOR"), p.value(QStringLiteral("VALOR")).toMoney(),
                      dinheiro(x.valor(dup + QStringLiteral("vDup\\[1\\]"))));
    }
    if (k != parcelas) d << QStringLiteral("parcelas (XML %1, importadas %2)").arg(parcelas).arg(k);
    return d;
}

// Fixture for both tests: importarPastas finds the files and calls importarAmostra for each, which
// imports the note and hands the new purchase to diferencas. The connection and the base context
// come from ComprasTest.
class AmostrasTest : public ComprasTest {
protected:
    // Imports a file into a company made its addressee; the line to print, and whether it was imported.
    QString importarAmostra(const QString& arquivo, bool& importada, bool& diferente)
    {
        // Cleared first so that each early return below counts as a skip: neither imported nor a
        // failure.
        importada = diferente = false;
        const QString nome = QFileInfo(arquivo).fileName();
        QByteArray xml;
        // Reading, parsing and recognising the root come under one handler because a folder may
        // hold other XML, or broken files, which are to be skipped and not to fail the run.
        try {
            xml = fiscal::XmlDoc::readFile(arquivo);
            const fiscal::XmlDoc doc = fiscal::XmlDoc::parse(xml);
            const auto tipo = fiscal::NFeXml::kindOf(doc.root());
            if (tipo != fiscal::DocumentKind::NFe && tipo != fiscal::DocumentKind::NFeProc)
                return nome + QStringLiteral(" skipped: not an NF-e (root ") + fiscal::localName(doc.root()) + u')';
        } catch (const std::exception& e) {
            return nome + QStringLiteral(" skipped: not readable XML (") + messageOf(e) + u')';
        }
        const ValoresXml x(xml);
        const QString inf = QStringLiteral("/infNFe\\[1\\]");
        const QString modelo = x.valor(inf + QStringLiteral("/ide\\[1\\]/mod\\[1\\]"));
        // The root is not enough to tell: a consumer's NFC-e, model 65, has the same NFe element,
        // so the model is read from the document itself.
        if (modelo != u"55")
            return nome + QStringLiteral(" skipped: model ") + modelo + QStringLiteral(", not an NF-e of model 55");
        const QString cnpj = x.valor(inf + QStringLiteral("/dest\\[1\\]/CNPJ\\[1\\]"));
        if (cnpj.isEmpty()) return nome + QStringLiteral(" skipped: its addressee has no CNPJ (not a company's purchase)");

        // The company the note is addressed to.
        TContextoCompra c = ctx();
        // The context is this file's own variable, so the changes below do not carry over to the
        // next file.
        c.Autoridades.clear();
        c.CNPJ = cnpj;
        c.InscricaoEstadual = x.valor(inf + QStringLiteral("/dest\\[1\\]/IE\\[1\\]"));
        // A company that already has this CNPJ is reused, so files for the same addressee go into
        // the same one. When no row is found the number is 0, which leads to the insert below.
        c.Empresa = conn.scalar(QStringLiteral("SELECT FIRST 1 EMPRESA FROM CONFIG_EMPRESAS WHERE CNPJ = :C"),
                                {{QStringLiteral("C"), cnpj}})
                        .toInt();
        if (c.Empresa == 0) {
            // The new company must exist before the import, which works with its number and CNPJ
            // through the context.
            c.Empresa = conn.scalar(QStringLiteral("SELECT MAX(EMPRESA) + 1 FROM CONFIG_EMPRESAS")).toInt();
            conn.execute(
                QStringLiteral(
                    "INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, INSC_ESTADUAL) VALUES (:E, 'DESTINATARIO', :C, :I)"),
                {{QStringLiteral("E"), c.Empresa}, {QStringLiteral("C"), cnpj}, {QStringLiteral("I"), c.InscricaoEstadual}});
        }
        // LerXml turns the file into a note, Importar records it and returns the purchase's code,
        // and that code is what diferencas reads back from the database.
        try {
            const TNotaEntrada nota = TImportacaoNFeEntrada::LerXml(xml, c, arquivo);
            const TResultadoImportacao r = TImportacaoNFeEntrada::Importar(conn, c, nota, true);
            // Set before the comparison, so a note that was recorded with wrong figures counts as
            // imported and as different.
            importada = true;
            const QStringList d = diferencas(conn, r.Compra, x);
            diferente = !d.isEmpty();
            // The state of the signature is part of the printed line and does not make the file a
            // failure.
            const QString assinatura = nota.Assinatura.Confiavel()
                                           ? QStringLiteral("assinatura íntegra")
                                           : QStringLiteral("assinatura não confiável: ") + nota.Assinatura.Problemas.join(u' ');
            return d.isEmpty() ? nome + QStringLiteral(" ok (%1 itens, %2)").arg(nota.Inf().det.size()).arg(assinatura)
                               : nome + QStringLiteral(" differs: ") + d.join(QStringLiteral("; "));
        } catch (const ECompraRecusada& e) {
            // Two files can differ in bytes and still be one note, for instance with and without
            // its protocol, which the content hash in importarPastas cannot tell. This refusal is
            // a skip; for any other the note should have been imported, so it counts as a
            // difference.
            if (e.motivo() == ECompraRecusada::Motivo::JaImportada)
                return nome + QStringLiteral(" skipped: the same note as an earlier file");
            diferente = true;
            return nome + QStringLiteral(" differs: not imported (") + e.message() + u')';
        }
    }

    // Imports every *.xml of the folders (a file's copy in a later folder once), printing a line each.
    void importarPastas(const QStringList& pastas, int& importadas)
    {
        // Shared by all the folders, and keyed by content: a copy under another name or in a later
        // folder is passed over without a line.
        QSet<QByteArray> vistos;
        int diferentes = 0;
        for (const QString& dir : pastas) {
            QDirIterator it(dir, {QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDirIterator::Subdirectories);
            QStringList arquivos;
            while (it.hasNext()) arquivos << it.next();
            // QDirIterator promises no order. Sorting makes the purchases' codes come out the same
            // in each run, which the first test needs when it looks at the lowest one.
            arquivos.sort();
            for (const QString& arquivo : arquivos) {
                QFile f(arquivo);
                f.open(QIODevice::ReadOnly);
                const QByteArray soma = QCryptographicHash::hash(f.read(64LL * 1024 * 1024), QCryptographicHash::Sha256);
                if (vistos.contains(soma)) continue;
                vistos.insert(soma);
                bool importada = false, diferente = false;
                const QString linha = importarAmostra(arquivo, importada, diferente);
                std::cout << linha.toStdString() << std::endl;
                // Adds to the caller's counter, which has to start at zero.
                if (importada) ++importadas;
                if (diferente) ++diferentes;
                // EXPECT and not ASSERT, so the remaining files are still imported and reported
                // after one differs.
                EXPECT_FALSE(diferente) << linha.toStdString();
            }
        }
        EXPECT_EQ(diferentes, 0);
    }
};

} // namespace

TEST_F(AmostrasTest, TheAuthorisedSamplesImportWithEveryFigureAsInTheFile)
{
    // The repository's own samples come first in the list, so their notes get the lowest codes
    // whether or not a shared folder is found.
    QStringList pastas = {sourceDir() + QStringLiteral("/tests/platform/fiscal/samples")};
    // The two places are tried in turn and the first that exists is used. With neither, the test
    // runs on the repository's samples alone.
    for (const QString& compartilhada : {sourceDir() + QStringLiteral("/../shared/fiscal/samples"),
                                         sourceDir() + QStringLiteral("/../../shared/fiscal/samples")})
        if (QDir(compartilhada).exists()) {
            pastas << QDir(compartilhada).absolutePath();
            break;
        }
    // The count guards against an empty pass: a missing or empty folder yields no files and hence
    // no differences.
    int importadas = 0;
    importarPastas(pastas, importadas);
    // nfe_layout4_com_prot.xml, the authorised NF-e of the samples.
    EXPECT_GE(importadas, 1);
    // The lowest CODIGO is the first note imported, so this pins both the order of the files and
    // the key being stored as bare digits, without "NFe".
    EXPECT_EQ(texto(QStringLiteral("SELECT FIRST 1 CHAVE_NFE FROM COMPRAS ORDER BY CODIGO")),
              QStringLiteral("43180906929383000163550010000000261000010301"));
}

TEST_F(AmostrasTest, EveryNFeOfTheFolderNamedByZORV_IMPORT_SAMPLES)
{
    const QString pasta = QFile::decodeName(qgetenv("ZORV_IMPORT_SAMPLES"));
    if (pasta.isEmpty()) GTEST_SKIP() << "ZORV_IMPORT_SAMPLES names no folder";
    // Without this a mistyped path would yield no files and the test would pass having checked
    // nothing.
    ASSERT_TRUE(QDir(pasta).exists()) << pasta.toStdString();
    int importadas = 0;
    // No minimum is asked of this folder: if all its files are skipped the test passes, and the
    // count printed below shows 0.
    importarPastas({pasta}, importadas);
    std::cout << importadas << " NF-e imported from " << pasta.toStdString() << std::endl;
}
