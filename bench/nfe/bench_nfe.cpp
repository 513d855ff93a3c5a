// One invoice's NF-e from its database rows, against the fiscal layer alone, on a database
// of P products (each with its barcode and taxes: ICMS CST 00 at 18 %, IPI 5 % on CST 50,
// PIS and COFINS on their basic-rate CST; every tenth product CST 10 with a 40 % margin),
// through the same routines the data module runs (TdmNFe::GerarNFe, then AssinarNota):
//   gen_ms    the invoice of N items read from VENDAS / VENDAS_ITENS with the company,
//             customer and products, built into the document model, signed and validated
//             against the official schema;
//   layer_ms  the fiscal layer building the same document from its model in memory, signing
//             and validating it (what gen_ms does after reading the rows);
//   ratio     gen_ms / layer_ms.
// Then the entry of 300 items one by one through the posting the entry window runs for each
// (TNotaNFe::InserirItens: the item, its taxes and the note's totals), on a new note each run:
//   item1_ms, item100_ms  the 1st and the 100th item's posting;
//   item100_vs_1          their ratio (goal <= 1.3: an item costs the same on a long note);
//   delete_first_ms       deleting item 1 of the 300 (the rest renumbered, the totals
//                         recomputed: TEntradaNFe::ExcluirItem);
//   delete_vs_item        delete_first_ms over the median item's posting (goal <= 5).
// The same entry through the entry window's own step (TEntradaNFe::ValidarProduto: the NCM
// and duplicate checks, then the posting), 300 items on a new note each run:
//   window_item1_ms, window_item100_ms, window_item100_vs_1 (goal <= 1.3).
// After each entry the totals the postings moved must equal the whole note's (else it fails).
// The invoice's items are entered first through the invoice's tax engine (TNotaNFe), which
// is not timed. Each figure is the median of R runs, the two taken in turn.
// Then the NF-e list (TListaNFe) of the company with L notes more (3,000 a month, this month's
// listed under "Transmitida", 2,000 customers), against the same statement run directly:
//   list_ms       this month's list read into its rows;
//   search_ms     the same with a search typed in "Cliente" ("M": a customer's first letter);
//   ratio_list    list_ms over the statement run directly, reading every column (goal <= 1.3);
//   ratio_search  the same for the search.
//
//   bench_nfe [products = 100000] [items = 990] [runs = 5] [notes = 100000]
#include "BenchDatabase.h"
#include "BenchTiming.h"
#include "TestPki.h"
#include "domain/TCriptografia.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "invoices/TEntradaNFe.h"
#include "invoices/TGeradorNFe.h"
#include "invoices/TImpostoNFe.h"
#include "invoices/TListaNFe.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/SchemaValidator.h"
#include "platform/fiscal/Signer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

using zorv::Money;

namespace {

void fillDatabase(zorv::db::Connection& c, int products, const QString& pfx, const QString& senhaCifrada)
{
    c.execute(
        QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, INSC_ESTADUAL, REGIME_TRIB, "
                       "END_ENDERECO, END_NUMERO, END_BAIRRO, END_IDCIDADE, END_CIDADE, END_UF, END_CEP, NFE_MODELO, NFE_SERIE, "
                       "NFE_AMBIENTE, NFE_SSL_TIPO, NFE_CERTIFICADO_LOCAL, NFE_CERTIFICADO_SENHA, GERA_REFORMA_TRIBUTARIA) "
                       "VALUES (1, 'ATACADO BENCH LTDA', 'ATACADO BENCH', '11.222.333/0001-81', '111111111111', 3, "
                       "'RUA DAS FLORES', '100', 'CENTRO', 3550308, 'SAO PAULO', 'SP', '01001-000', 55, 1, '1', 'OPENSSL', "
                       ":PFX, :SENHA, 'NAO')"),
        {{QStringLiteral("PFX"), pfx}, {QStringLiteral("SENHA"), senhaCifrada}});
    c.execute(QStringLiteral(
        "INSERT INTO CAD_CLIENTES (CODIGO, NOME, TIPO, CPF_CNPJ, INSC_ESTADUAL, CONTRIBUINTE_ICMS, END_ENDERECO, END_NUMERO, "
        "END_BAIRRO, END_IDCIDADE, END_CIDADE, END_UF, END_CEP) VALUES (1, 'CLIENTE BENCH LTDA', 'JURIDICA', "
        "'12.345.678/0001-95', '110042490114', '1', 'AVENIDA PAULISTA', '1000', 'BELA VISTA', 3550308, 'SAO PAULO', 'SP', "
        "'01310-100')"));
    c.startTransaction();
    zorv::db::Query prod(
        c,
        QStringLiteral(
            "INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA, DESCRICAO, UNIDADE, PRC_VENDA, PRC_CUSTO, CODIGO_BARRA, "
            "ID_NCM, ID_CST_ORIGEM, ID_CST_ICMS, ALIQ_ICMS, ALIQ_ICMS1, ALIQ_IPI, ID_CST_IPI, ID_CST_PIS, ALIQ_PIS, "
            "ID_CST_COFINS, ALIQ_COFINS, CFOP_DENTRO_ESTADO, CFOP_FORA_ESTADO, ATIVO) "
            "VALUES (:C, 1, :R, :D, 'UN', :P, 2.5, :B, '22021000', 0, :CST, 18, :MVA, 5, 50, 1, 1.65, 1, 7.6, 5102, 6102, 'SIM')"));
    for (int i = 1; i <= products; ++i) {
        const bool st = i % 10 == 0;
        prod.bind(QStringLiteral("C"), i)
            .bind(QStringLiteral("R"), QString::number(100000 + i))
            .bind(QStringLiteral("D"), QStringLiteral("PRODUTO DE TESTE %1").arg(i, 6, 10, QLatin1Char('0')))
            .bind(QStringLiteral("P"), Money(3) + Money::fromScaled(qint64(i % 997) * 100))
            .bind(QStringLiteral("B"), QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0')))
            .bind(QStringLiteral("CST"), st ? 10 : 0)
            .bind(QStringLiteral("MVA"), st ? Money(40) : Money())
            .exec();
    }
    c.execute(QStringLiteral("INSERT INTO CAD_NCM (CODIGO, DESCRICAO) SELECT '22021000', 'AGUAS MINERAIS' FROM RDB$DATABASE "
                             "WHERE NOT EXISTS (SELECT 1 FROM CAD_NCM WHERE CODIGO = '22021000')"));
    c.commit();
}

// L notes of company 1, 3,000 a month back from this one (this month's up to today), for 2,000
// customers whose names start with every letter; every tenth note of the earlier months is
// cancelled.
void fillNotes(zorv::db::Connection& c, int notes)
{
    c.startTransaction();
    zorv::db::Query cli(c, QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, ATIVO) VALUES (:C, :N, 'SIM')"));
    for (int i = 2; i <= 2001; ++i)
        cli.bind(QStringLiteral("C"), i)
            .bind(QStringLiteral("N"),
                  QStringLiteral("%1%2 CLIENTE %3").arg(QChar(u'A' + i % 26)).arg(QChar(u'A' + (i / 26) % 26)).arg(i))
            .exec();
    zorv::db::Query nota(
        c,
        QStringLiteral(
            "INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, EMISSAO, DATA_ENTRADASAIDA, OPERACAO, STATUS, "
            "ID_CLIENTE, TOTAL_NF, NFE_SITUACAOCODIGO, NFE_CHAVEACESSO, NFE_PROTOCOLOUSO, NFE_TRANSMITIDO, NFE_ARQUIVO) "
            "VALUES (1, 'NFE', '55', '1', :N, :D, :D, 'SAIDA', :S, :C, :T, :K, :CH, :P, 'SIM', :A)"));
    const QDate hoje = QDate::currentDate();
    const QDate inicio(hoje.year(), hoje.month(), 1);
    for (int i = 0; i < notes; ++i) {
        const int mes = i / 3000;
        const QDate dia = mes == 0 ? inicio.addDays(i % hoje.day()) : inicio.addMonths(-mes).addDays(i % 28);
        const bool cancelada = mes > 0 && i % 10 == 0;
        const QString chave = QStringLiteral("3526011122233300018155001%1%2")
                                  .arg(i + 1000, 9, 10, QLatin1Char('0'))
                                  .arg(i % 10000000, 10, 10, QLatin1Char('0'));
        nota.bind(QStringLiteral("N"), i + 1000)
            .bind(QStringLiteral("D"), dia)
            .bind(QStringLiteral("S"), cancelada ? QStringLiteral("CANCELADO") : QStringLiteral("FECHADO"))
            .bind(QStringLiteral("C"), 2 + i % 2000)
            .bind(QStringLiteral("T"), Money(50) + Money::fromScaled(qint64(i % 9973) * 100))
            .bind(QStringLiteral("K"), cancelada ? QStringLiteral("3") : QStringLiteral("100"))
            .bind(QStringLiteral("CH"), chave.left(44))
            .bind(QStringLiteral("P"), QStringLiteral("135%1").arg(i, 12, 10, QLatin1Char('0')))
            .bind(QStringLiteral("A"), QStringLiteral("/var/lib/zorv/NFE/Salvar/%1-procNFe.xml").arg(chave.left(44)))
            .exec();
    }
    c.commit();
}

// The list through TListaNFe and the same statement run directly (every column read), the
// median of `runs` each, taken in turn.
std::pair<double, double> timeList(zorv::db::Connection& c, const TFiltroNFe& filtro, int runs, int& rows)
{
    TContextoOperacao contexto;
    contexto.Empresa = CarregarDadosEmpresa(c, 1);
    TListaNFe lista(c, contexto);
    zorv::db::Params p;
    const QString sql = lista.SqlLista(filtro, p);
    std::vector<double> viaLista, direto;
    for (int r = 0; r < runs; ++r) {
        viaLista.push_back(zorv::bench::medianMs(1, [&] { rows = int(lista.Listar(filtro).size()); }));
        direto.push_back(zorv::bench::medianMs(1, [&] {
            zorv::db::Query q(c, sql);
            q.bind(p).open();
            int n = 0;
            while (q.next()) {
                for (int k = 0; k < 16; ++k) (void)q.value(k);
                ++n;
            }
            if (n != rows) throw std::runtime_error("the list and the statement disagree");
        }));
    }
    std::sort(viaLista.begin(), viaLista.end());
    std::sort(direto.begin(), direto.end());
    return {viaLista[viaLista.size() / 2], direto[direto.size() / 2]};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int products = args.size() > 0 ? std::max(100, args[0].toInt()) : 100000;
    const int items = args.size() > 1 ? std::clamp(args[1].toInt(), 1, 990) : 990;
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    const int notes = args.size() > 3 ? std::max(3000, args[3].toInt()) : 100000;
    try {
        const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_nfe"));
        const QString file = dir.filePath(QStringLiteral("nfe.fdb"));
        zorv::bench::createDatabase(file);
        zorv::db::ConnectionParams p;
        p.database = file;
        zorv::db::Connection c;
        c.open(p);
        if (const auto r = TAtualizacaoBanco::Executar(c); !r.Sucesso)
            throw std::runtime_error("schema update failed: " + r.Mensagem.toStdString());
        const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
        fillDatabase(c, products, pki.clientPfxFile, TCriptografia::Criptografar(QString::fromUtf8(pki.pfxPassword)));

        // The invoice: N items of products spread over the register, through its tax engine.
        const int venda =
            c.scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, EMISSAO, OPERACAO, "
                                    "FINALIDADE, STATUS, ID_CLIENTE, CFOP, ID_FORMAPAGTO, FRETE) VALUES (1, 'NFE', '55', '1', "
                                    "1, CURRENT_DATE, 'SAIDA', '0', 'ABERTO', 1, 5102, 1, 9) RETURNING CODIGO"))
                .toInt();
        std::vector<TNovoItemNFe> novos;
        for (int k = 0; k < items; ++k) {
            const int produto = 1 + int((qint64(k) * 7919) % products);
            novos.push_back({QString::number(100000 + produto), Money(1 + k % 5), Money(k % 3 == 0 ? 5 : 0)});
        }
        TNotaNFe nota(c, venda);
        nota.InserirItens(novos);
        if (!nota.Aviso().isEmpty()) throw std::runtime_error("items: " + nota.Aviso().toStdString());

        const zorv::fiscal::Certificate certificado = zorv::fiscal::Certificate::fromPfxFile(pki.clientPfxFile, pki.pfxPassword);
        const zorv::fiscal::Signer signer(certificado);
        zorv::fiscal::SchemaValidator::preload(QStringLiteral("nfe_v4.00.xsd"));
        TGeradorNFe gerador(c, 1);
        const QDateTime agora = QDateTime::currentDateTime();

        // One of each first: the document must pass every check before anything is timed.
        zorv::fiscal::NFe modelo = gerador.Gerar(venda, QStringLiteral("SAIDA"), agora);
        if (int(modelo.infNFe.det.size()) != items) throw std::runtime_error("wrong number of items");
        zorv::fiscal::NFe primeira = modelo;
        const zorv::fiscal::SignedDocument doc = zorv::fiscal::DocumentSigner::sign(primeira, signer);
        if (!zorv::fiscal::verifySignatures(doc.xml, pki.caFile).valid) throw std::runtime_error("signature does not verify");
        if (!zorv::fiscal::totalsFindings(primeira).isEmpty())
            throw std::runtime_error("totals: "
                                     + zorv::fiscal::totalsFindings(primeira).join(QStringLiteral("; ")).toStdString());

        std::vector<double> gen, layer;
        for (int r = 0; r < runs; ++r) {
            gen.push_back(zorv::bench::medianMs(1, [&] {
                zorv::fiscal::NFe n = gerador.Gerar(venda, QStringLiteral("SAIDA"), agora);
                zorv::fiscal::DocumentSigner::sign(n, signer);
            }));
            layer.push_back(zorv::bench::medianMs(1, [&] {
                zorv::fiscal::NFe n = modelo;
                zorv::fiscal::DocumentSigner::sign(n, signer);
            }));
        }
        std::sort(gen.begin(), gen.end());
        std::sort(layer.begin(), layer.end());
        const double genMs = gen[gen.size() / 2];
        const double layerMs = layer[layer.size() / 2];
        std::printf("products %d items %d runs %d xml_bytes %lld\n", products, items, runs, qlonglong(doc.xml.size()));
        std::printf("gen_ms %.1f\nlayer_ms %.1f\nratio %.2f\n", genMs, layerMs, genMs / layerMs);

        // The entry: 300 items one by one, then item 1 deleted.
        constexpr int kEntrada = 300;
        TContextoOperacao contexto;
        contexto.Empresa = CarregarDadosEmpresa(c, 1);
        contexto.Usuario = 1;
        std::vector<double> primeiro, centesimo, todos, exclusao;
        for (int r = 0; r < runs; ++r) {
            const int nota =
                c.scalar(
                     QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, EMISSAO, OPERACAO, "
                                    "FINALIDADE, STATUS, ID_CLIENTE, CFOP, ID_FORMAPAGTO, FRETE) VALUES (1, 'NFE', '55', '1', "
                                    "0, CURRENT_DATE, 'SAIDA', '0', 'ABERTO', 1, 5102, 1, 9) RETURNING CODIGO"))
                    .toInt();
            TNotaNFe entrada(c, nota);
            for (int k = 0; k < kEntrada; ++k) {
                const int produto = 1 + int((qint64(k + r * kEntrada) * 7919) % products);
                const double ms = zorv::bench::medianMs(
                    1, [&] { entrada.InserirItens({TNovoItemNFe(QString::number(100000 + produto), Money(1 + k % 5))}); });
                if (k == 0) primeiro.push_back(ms);
                if (k == 99) centesimo.push_back(ms);
                todos.push_back(ms);
            }
            exclusao.push_back(zorv::bench::medianMs(1, [&] { TEntradaNFe(c, contexto).ExcluirItem(nota, 1); }));
            if (c.scalar(QStringLiteral("SELECT MAX(ITEM) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), nota}})
                    .toInt()
                != kEntrada - 1)
                throw std::runtime_error("the items were not renumbered");
        }
        auto mediana = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const double item1 = mediana(primeiro), item100 = mediana(centesimo), item = mediana(todos), excluir = mediana(exclusao);
        std::printf("item1_ms %.2f\nitem100_ms %.2f\nitem100_vs_1 %.2f\ndelete_first_ms %.2f\ndelete_vs_item %.2f\n", item1,
                    item100, item100 / item1, excluir, excluir / item);

        // The window's step, and the totals it moved against the whole note's.
        std::vector<double> janela1, janela100;
        for (int r = 0; r < runs; ++r) {
            TCabecalhoNFe cab;
            cab.Cliente = 1;
            cab.Cfop = 5102;
            TEntradaNFe entrada(c, contexto);
            const int nota = entrada.GravarCabecalho(0, cab);
            for (int k = 0; k < kEntrada; ++k) {
                const int produto = 1 + int((qint64(k + (r + runs) * kEntrada) * 7919) % products);
                bool ok = false;
                const double ms = zorv::bench::medianMs(
                    1, [&] { ok = entrada.ValidarProduto(nota, QString::number(100000 + produto)).Adicionado; });
                if (!ok) throw std::runtime_error("the window refused an item");
                if (k == 0) janela1.push_back(ms);
                if (k == 99) janela100.push_back(ms);
            }
            const QString seguido =
                c.scalar(QStringLiteral("SELECT TOTAL_NF || '/' || VALOR_PRODUTOS || '/' || ICMS_VALOR || '/' || "
                                        "IPI_VALOR || '/' || ICMS_BASECALCULO_SUBSTITUICAO_V FROM VENDAS WHERE CODIGO = :V"),
                         {{QStringLiteral("V"), nota}})
                    .toString();
            TNotaNFe(c, nota).AtualizarTotaisNota();
            const QString inteiro =
                c.scalar(QStringLiteral("SELECT TOTAL_NF || '/' || VALOR_PRODUTOS || '/' || ICMS_VALOR || '/' || "
                                        "IPI_VALOR || '/' || ICMS_BASECALCULO_SUBSTITUICAO_V FROM VENDAS WHERE CODIGO = :V"),
                         {{QStringLiteral("V"), nota}})
                    .toString();
            if (seguido != inteiro)
                throw std::runtime_error(("totals moved " + seguido + ", the whole note's " + inteiro).toStdString());
        }
        const double j1 = mediana(janela1), j100 = mediana(janela100);
        std::printf("window_item1_ms %.2f\nwindow_item100_ms %.2f\nwindow_item100_vs_1 %.2f\n", j1, j100, j100 / j1);

        // The NF-e list: this month's notes, then a search typed in "Cliente".
        fillNotes(c, notes);
        TFiltroNFe filtro;
        filtro.Aba = TAbaNFe::Transmitida;
        filtro.De = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        filtro.Ate = QDate::currentDate();
        int linhas = 0;
        const auto [listMs, listDireto] = timeList(c, filtro, std::max(runs, 5), linhas);
        if (linhas != 3000) throw std::runtime_error("this month's list has " + std::to_string(linhas) + " notes, not 3000");
        filtro.Coluna = TColunaDocumento::Cliente;
        filtro.Busca = QStringLiteral("M");
        int achadas = 0;
        const auto [searchMs, searchDireto] = timeList(c, filtro, std::max(runs, 5), achadas);
        if (achadas <= 0 || achadas >= linhas) throw std::runtime_error("the search found " + std::to_string(achadas) + " notes");
        std::printf("notes %d listed %d found %d\nlist_ms %.2f\nlist_direct_ms %.2f\nratio_list %.2f\n", notes, linhas, achadas,
                    listMs, listDireto, listMs / listDireto);
        std::printf("search_ms %.2f\nsearch_direct_ms %.2f\nratio_search %.2f\n", searchMs, searchDireto,
                    searchMs / searchDireto);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_nfe: %s\n", zorv::messageOf(e).toUtf8().constData());
        return 1;
    }
}
