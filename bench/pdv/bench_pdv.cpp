// One item entered at the counter as the sale window enters it, on a database of P products
// (each with its barcode, stock and taxes: ICMS CST 00 at 18 %, PIS and COFINS on their
// basic-rate CST), through the sale data module on the program's connection:
//   - the product found by its barcode, its row read by reference, its scale flag and NCM
//     checked, its available stock read;
//   - one posting: the stock exit (the product's balance read locked), the item row, its
//     taxes and the sale's totals written on the sale row;
//   - the new item brought into the open item list (alone) and the open sale read again.
// Each of S sales takes N items (products spread over the whole register). Per mode
// (embedded, then the Firebird server when configured) it prints:
//   item_ms   the median time of one item;
//   floor_ms  the engine's commit floor on the same connection: one row inserted and
//             committed, measured between the sales;
//   item100_vs_1  the median time of the last items of a sale (the last 10 of the N) over
//             that of its first 10, over every sale;
// and the database pages the engine wrote per item and per floor row (each page is written
// and synced at commit: the item's cost is bound by them). Embedded, the pages of 20 more items
// by what they hold (`pages_changed_per_item`: the file compared before and after each item).
// Then, embedded, a sale of 100 scanned items through the real sale window (F3, then each
// barcode typed into the entry with Enter, as a scanner sends it: the window looks the code
// up, moves the stock, inserts the item with its taxes, recomputes the totals and shows the
// list and the boxes) against 100 items of the counter above on another sale, taken in turn
// with the window's:
//   scan100_ms  the window's 100 items;  item100_ms  the counter's 100 items;
//   ratio_window  scan100_ms / item100_ms.
// Then, embedded, 20 sales of 10 items concluded up to the tax authority's answer (the
// stand-in of the tests, answering at once), the time of the web-service exchange taken out:
//   conclude_ms  the median conclusion;  rsa_ms + commit_ms  its floor, one RSA signature with
//   the company's key and one committed row, measured in the same run;
//   ratio_conclude  conclude_ms / (rsa_ms + commit_ms).
// Then, embedded, the back office's NFC-e list on 200,000 sales of the last year (about 550 a
// day), opened as the window opens it (this month, "Transmitidos"), against the same SELECT
// with the same parameters run and fetched directly:
//   list_ms  the median list;  select_ms  the median direct run;  ratio_list  list_ms / select_ms.
// And 1,000 sales paid in cash and by debit card, their payments posted in an open register,
// then cancelled one by one through the cancellation's posting (cancel_ms, the median):
//   cash_drift  the register's summary (cash expected, cash and debit totals) less what its
//               movement rows add up to, in centavos: 0 when every reversal landed.
// Last `item100_vs_1`, `ratio_window`, `ratio_conclude`, `ratio_list`, `cash_drift` and `ratio`
// (item_ms / floor_ms), each the larger of the modes.
//
//   QT_QPA_PLATFORM=offscreen bench_pdv [products = 100000] [items per sale = 100] [sales = 5]
//
// The server is the one of the network-mode tests: ZORV_TEST_FB_HOST, ZORV_TEST_FB_PORT,
// ZORV_TEST_FB_DIR (a folder the server can write) and ZORV_TEST_FB_PASSWORD.
#include "BenchDatabase.h"
#include "BenchStandIn.h"
#include "domain/TEstoqueController.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TUtilitarios.h"
#include "foundation/ui/TfrmUniversal.h"
#include "platform/db/Query.h"
#include "platform/fiscal/Certificate.h"
#include "platform/ui/Modal.h"
#include "pos/TCaixaSessao.h"
#include "pos/TManutencaoNFCe.h"
#include "pos/TModuloPDV.h"
#include "pos/TNFCeService.h"
#include "pos/TRegistraPgtPDV.h"
#include "pos/ui/TFrmPDV.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

using zorv::Money;
using zorv::bench::serverParams;
using zorv::db::Value;

namespace {

QString barcode(int produto)
{
    return QStringLiteral("789%1").arg(produto, 10, 10, QLatin1Char('0'));
}

void fillDatabase(zorv::db::Connection& c, int products)
{
    c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, CONF_ESTOQUENEGATIVO, NFCE_SERIE, "
                             "NFCE_CFOP_DENTRO_ET, REGIME_TRIB, GERA_REFORMA_TRIBUTARIA, END_UF) "
                             "VALUES (1, 'MERCADO BENCH LTDA', '11.222.333/0001-81', 'NAO', '1', 5102, 3, 'NAO', 'SP')"));
    c.execute(QStringLiteral(
        "INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP, PDVTIPOFISCAL) VALUES ('CAIXA01', 1, '127.0.0.1', 'FISCAL')"));
    c.execute(QStringLiteral(
        "UPDATE OR INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('22021000', 'AGUAS MINERAIS') MATCHING (CODIGO)"));
    c.startTransaction();
    zorv::db::Query prod(
        c,
        QStringLiteral(
            "INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA, DESCRICAO, UNIDADE, PRC_VENDA, PRC_CUSTO, ESTOQUESALDO, "
            "CODIGO_BARRA, ID_NCM, ID_CST_ORIGEM, ID_CST_ICMS, ALIQ_ICMS, ID_CST_PIS, ALIQ_PIS, ID_CST_COFINS, ALIQ_COFINS, "
            "ATIVO, BALANCA) VALUES (:C, 1, :R, :D, 'UN', :P, 2.5, 1000000, :B, '22021000', 0, 0, 18, 1, 1.65, 1, 7.6, 'SIM', 'NAO')"));
    zorv::db::Query cb(c, QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:C, :B)"));
    for (int i = 1; i <= products; ++i) {
        prod.bind(QStringLiteral("C"), i)
            .bind(QStringLiteral("R"), QString::number(100000 + i))
            .bind(QStringLiteral("D"), QStringLiteral("PRODUTO %1").arg(i, 6, 10, QLatin1Char('0')))
            .bind(QStringLiteral("P"), Money(3) + Money::fromScaled(qint64(i % 997) * 100))
            .bind(QStringLiteral("B"), barcode(i))
            .exec();
        cb.bind(QStringLiteral("C"), i).bind(QStringLiteral("B"), barcode(i)).exec();
    }
    c.commit();
}

void copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy the database to " + to.toStdString());
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                  | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The sale window's counter, reduced to what one item goes through.
class Balcao {
public:
    explicit Balcao(TModuloPDV& m) : pdv(m)
    {
        // A scanned code is looked up whole: barcode first (the search of a typed text is the
        // window's, not the counter's per-item work).
        barras.setSql(QStringLiteral("SELECT PRO.REFERENCIA FROM CAD_PRODUTOS_CODBARRAS CB JOIN CAD_PRODUTOS PRO "
                                     "ON PRO.CODIGO = CB.ID_PRODUTO WHERE CB.COD_BARRAS = :COD AND PRO.EMPRESA = :EMP "
                                     "AND PRO.ATIVO = 'SIM'"));
    }

    int novaVenda()
    {
        const int v = dmConexao->DBConexao
                          .scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, NOME_TERMINAL, ID_USUARIO, STATUS, EMISSAO) "
                                                 "VALUES (1, 'CAIXA01', 1, 'ABERTO', CURRENT_DATE) RETURNING CODIGO"))
                          .toInt();
        pdv.QryVenda.close();
        pdv.QryVenda.bind(QStringLiteral("NOME_TERMINAL"), QStringLiteral("CAIXA01"))
            .bind(QStringLiteral("ID_USUARIO"), 1)
            .bind(QStringLiteral("EMPRESA"), 1)
            .open();
        pdv.QryVendaItem.close();
        pdv.QryVendaItem.bind(QStringLiteral("ID"), v).open();
        item = 0;
        return v;
    }

    void encerrarVenda(int v)
    {
        pdv.QryVenda.close();
        pdv.QryVendaItem.close();
        dmConexao->DBConexao.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'FECHADO' WHERE CODIGO = :V"),
                                     {{QStringLiteral("V"), v}});
    }

    void adicionar(int venda, const QString& codigo)
    {
        barras.close();
        barras.bind(QStringLiteral("COD"), codigo).bind(QStringLiteral("EMP"), 1).open();
        if (barras.isEmpty()) throw std::runtime_error("barcode not found");
        const QString referencia = barras.value(QStringLiteral("REFERENCIA")).toString();
        barras.close();

        const QString balanca = TUtilitarios::GetProdutoCampo(referencia, QStringLiteral("BALANCA"));
        if (balanca == u"S" || balanca == u"SIM") throw std::runtime_error("scale product");
        auto& produto = pdv.QryFBProduto;
        produto.close();
        produto.bind(QStringLiteral("CBARRA"), referencia).bind(QStringLiteral("EMP"), 1).open();
        if (produto.isEmpty()) throw std::runtime_error("product not found");
        if (TUtilitarios::ChecarNCMProduto(referencia)) throw std::runtime_error("NCM");
        const Money quantidade(1);
        const int id = produto.value(QStringLiteral("CODIGO")).toInt();
        {
            TEstoqueController estoque(dmConexao->DBConexao, true, false);
            if (estoque.ConsultarEstoqueDisponivel(id) < quantidade) throw std::runtime_error("no stock");
        }
        ++item;
        // The item as one posting, as the window enters it: its stock exit, its row with its
        // taxes and the sale's totals.
        pdv.RegistrarItem(venda, item, quantidade, produto, false, Money(), 1, QStringLiteral("PDV"));
        produto.close();
        // What the window shows: the new item in the list and the sale with its totals.
        if (!pdv.AbrirItem(venda, item)) throw std::runtime_error("item not in the list");
        pdv.QryVenda.refresh();
    }

    TModuloPDV& pdv;
    zorv::db::Dataset barras{&dmConexao->DBConexao};
    int item = 0;
};

constexpr int kAmostra = 10; // items timed at each end of a sale

// The pages one item changes in the database file, by what they hold. The embedded engine
// writes every page a transaction dirtied, each synchronously, at its commit: the file read
// before and after an item shows which ones. The page's kind and owner come from its header
// (page type at byte 0; the relation of a data page at byte 20, of an index page at byte 28
// with the index at byte 32, of a pointer page at byte 26).
class PageCensus {
public:
    PageCensus(zorv::db::Connection& c, QString file) : m_file(std::move(file))
    {
        c.startTransaction();
        m_pageSize = c.scalar(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).toInt();
        zorv::db::Query r(c, QStringLiteral("SELECT RDB$RELATION_ID, TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"));
        for (r.open(); r.next();) m_relations[r.value(0).toInt()] = r.value(1).toString();
        zorv::db::Query i(c, QStringLiteral("SELECT R.RDB$RELATION_ID, I.RDB$INDEX_ID, TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I "
                                            "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME"));
        for (i.open(); i.next();) m_indexes[{i.value(0).toInt(), i.value(1).toInt() - 1}] = i.value(2).toString();
        c.commit();
    }

    void before() { m_before = read(); }

    void after()
    {
        const QByteArray now = read();
        const qsizetype pages = std::min(m_before.size(), now.size()) / m_pageSize;
        for (qsizetype n = 0; n < pages; ++n) {
            const char* a = m_before.constData() + n * m_pageSize;
            const char* b = now.constData() + n * m_pageSize;
            if (std::memcmp(a, b, size_t(m_pageSize)) != 0) ++m_tally[kind(reinterpret_cast<const uchar*>(b))];
        }
        m_tally[QStringLiteral("new page")] += int((now.size() - m_before.size()) / m_pageSize);
        ++m_items;
    }

    void print(const char* mode) const
    {
        std::vector<std::pair<int, QString>> kinds;
        int total = 0;
        for (const auto& [k, n] : m_tally)
            if (n > 0) {
                kinds.push_back({n, k});
                total += n;
            }
        std::sort(kinds.begin(), kinds.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        std::printf("%s pages_changed_per_item %.1f:", mode, double(total) / m_items);
        for (const auto& [n, k] : kinds) std::printf(" %s %.1f;", qPrintable(k), double(n) / m_items);
        std::printf("\n");
        std::fflush(stdout);
    }

private:
    QByteArray read() const
    {
        QFile f(m_file);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + m_file.toStdString());
        return f.readAll();
    }

    QString kind(const uchar* page) const
    {
        const auto u16 = [page](int at) { return int(page[at] | (page[at + 1] << 8)); };
        const auto relation = [this](int id) { return m_relations.count(id) ? m_relations.at(id) : QString::number(id); };
        switch (page[0]) {
        case 1: return QStringLiteral("header");
        case 2: return QStringLiteral("page inventory");
        case 3: return QStringLiteral("transaction inventory");
        case 4: return relation(u16(26)) + QStringLiteral(" pointer");
        case 5: return relation(u16(20)) + QStringLiteral(" data");
        case 6: return QStringLiteral("index root");
        case 7: {
            const auto i = m_indexes.find({u16(28), int(page[32])});
            return (i != m_indexes.end() ? i->second : relation(u16(28)) + QStringLiteral(" index"));
        }
        case 8: return QStringLiteral("blob");
        case 9: return QStringLiteral("generator");
        default: return QStringLiteral("type %1").arg(page[0]);
        }
    }

    QString m_file;
    int m_pageSize = 0;
    std::map<int, QString> m_relations;
    std::map<std::pair<int, int>, QString> m_indexes;
    std::map<QString, int> m_tally;
    QByteArray m_before;
    int m_items = 0;
};

struct Figures {
    double itemMs = 0;
    double floorMs = 0;
    double item100Vs1 = 0;
    double itemWrites = 0; // database pages written per item
    double floorWrites = 0; // and per floor row
};

// The pages the engine has written to the database so far (a transaction of its own: the
// monitoring tables are read as of the transaction's start).
qint64 pageWrites(zorv::db::Connection& c)
{
    c.startTransaction();
    const qint64 w = c.scalar(QStringLiteral("SELECT MON$PAGE_WRITES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0")).toInt64();
    c.commit();
    return w;
}

// The program's connection and the administrator's session on the company's terminal CAIXA01,
// as the sale window has them; let go when the run ends.
struct Terminal {
    TdmConexao dm;
    explicit Terminal(const zorv::db::ConnectionParams& p)
    {
        dm.DBConexao.open(p);
        dmConexao = &dm;
        TGerenciadorLog::DefinirConexao(&dm.DBConexao);
        CriarSessaoUsuario();
        if (!SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")))
            throw std::runtime_error("no session");
        CriarSessaoEmpresa();
        if (!SessaoEmpresa->DefinirEmpresaAtiva(1)) throw std::runtime_error("no company");
        SessaoEmpresa->SelecionarTerminal(QStringLiteral("CAIXA01"));
    }
    ~Terminal()
    {
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
    }
};

// `census`: the database file when the engine is embedded, for the pages of a last sale's items.
Figures run(const zorv::db::ConnectionParams& p, int products, int items, int sales, const QString& census = {})
{
    Terminal terminal(p);
    TdmConexao& dm = terminal.dm;

    Figures f;
    {
        TModuloPDV modulo(dm.DBConexao, ContextoDaSessao());
        ModuloPDV = &modulo;
        Balcao balcao(modulo);
        dm.DBConexao.execute(QStringLiteral("CREATE TABLE BENCH_PISO (ID INTEGER NOT NULL PRIMARY KEY, VALOR NUMERIC(18,4))"));
        zorv::db::Query piso(dm.DBConexao, QStringLiteral("INSERT INTO BENCH_PISO (ID, VALOR) VALUES (:ID, 1)"));
        int pisoId = 0;

        std::vector<double> all, first, last, floor;
        qint64 itemWrites = 0, floorWrites = 0;
        unsigned seed = 12345;
        auto proximo = [&] {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % unsigned(products)) + 1;
        };
        // A first sale warms the statements and the caches; it is not counted.
        for (int s = -1; s < sales; ++s) {
            const int v = balcao.novaVenda();
            const qint64 w0 = pageWrites(dm.DBConexao);
            for (int i = 1; i <= (s < 0 ? 10 : items); ++i) {
                const QString codigo = barcode(proximo());
                QElapsedTimer t;
                t.start();
                balcao.adicionar(v, codigo);
                const double tempo = ms(t);
                if (s < 0) continue;
                all.push_back(tempo);
                // the first and the last items of the sale, a few of each against the noise of
                // a shared machine
                if (i <= kAmostra) first.push_back(tempo);
                if (i > items - kAmostra) last.push_back(tempo);
            }
            const qint64 w1 = pageWrites(dm.DBConexao);
            balcao.encerrarVenda(v);
            const qint64 w2 = pageWrites(dm.DBConexao);
            for (int i = 0; i < items; ++i) {
                QElapsedTimer t;
                t.start();
                dm.DBConexao.startTransaction();
                piso.bind(QStringLiteral("ID"), ++pisoId);
                piso.exec();
                dm.DBConexao.commit();
                if (s >= 0) floor.push_back(ms(t));
            }
            if (s >= 0) {
                itemWrites += w1 - w0;
                floorWrites += pageWrites(dm.DBConexao) - w2;
            }
        }
        if (!census.isEmpty()) {
            // A last sale, not timed: each item between two readings of the file.
            PageCensus paginas(dm.DBConexao, census);
            const int v = balcao.novaVenda();
            for (int i = 0; i < std::min(items, 20); ++i) {
                const QString codigo = barcode(proximo());
                paginas.before();
                balcao.adicionar(v, codigo);
                paginas.after();
            }
            balcao.encerrarVenda(v);
            paginas.print("embedded");
        }
        f.itemMs = median(all);
        f.floorMs = median(floor);
        f.item100Vs1 = median(last) / median(first);
        f.itemWrites = double(itemWrites) / (double(sales) * items);
        f.floorWrites = double(floorWrites) / (double(sales) * items);
        ModuloPDV = nullptr;
    }
    return f;
}

// The sale window's 100 scans against the counter's 100 items, in turn (a machine whose load
// changes meanwhile weighs on both alike).
struct WindowFigures {
    double scanMs = 0;
    double itemMs = 0;
};

WindowFigures runWindow(const zorv::db::ConnectionParams& p, int products, int items)
{
    Terminal terminal(p);
    TdmConexao& dm = terminal.dm;
    dm.DBConexao.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                        "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE)"));
    WindowFigures f;
    {
        zorv::ui::ModalScript script; // a box shown is answered, not waited on
        auto* janela = TfrmUniversal::Criar<TFrmPDV>();
        janela->show();
        janela->activateWindow();
        if (!QTest::qWaitForWindowActive(janela)) throw std::runtime_error("the window did not become active");
        QTest::keyClick(janela, Qt::Key_F3);
        if (!janela->FVendaIniciada) throw std::runtime_error("the sale did not start");
        const int vendaJanela = janela->VendaAtual();
        script.clear(); // the missing certificate's warning of F3

        TModuloPDV modulo(dm.DBConexao, ContextoDaSessao());
        Balcao balcao(modulo);
        const int v = balcao.novaVenda();
        for (int i = 0; i < items; ++i) {
            const QString codigo = barcode(1 + (i * 37) % products);
            QElapsedTimer t;
            t.start();
            QTest::keyClicks(janela->EdtProdutoP, codigo);
            QTest::keyClick(janela->EdtProdutoP, Qt::Key_Return);
            f.scanMs += ms(t);

            t.restart();
            balcao.adicionar(v, codigo);
            f.itemMs += ms(t);
        }
        const int feitos = dm.DBConexao
                               .scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"),
                                       {{QStringLiteral("V"), vendaJanela}})
                               .toInt();
        if (feitos != items || !script.shown().empty())
            throw std::runtime_error(
                "the window added " + std::to_string(feitos) + " items"
                + (script.shown().empty() ? std::string() : ", showing " + script.last().texts.join(u' ').toStdString()));
        delete janela;
    }
    return f;
}

// The conclusion of a 10-item sale up to the authority's answer: the sale checked, numbered,
// its NFC-e built, signed, validated, saved and its key stored, sent to the stand-in (which
// answers at once), the answer saved and the result stored in the sale. The time spent in the
// web-service exchange (network and the stand-in) is taken out. The floor: one RSA signature
// with the company's key plus one committed row, measured in the same run.
struct Conclusao {
    double concludeMs = 0;
    double rsaMs = 0;
    double commitMs = 0;
};

Conclusao concludeRun(const zorv::db::ConnectionParams& p, int products, int sales)
{
    using namespace zorv;
    Terminal terminal(p);
    TdmConexao& dm = terminal.dm;
    dm.DBConexao.execute(
        QStringLiteral("UPDATE CONFIG_EMPRESAS SET CONF_ESTOQUENEGATIVO = 'SIM', RAZAO_SOCIAL = 'MERCADO BENCH LTDA', "
                       "INSC_ESTADUAL = '123456789012', END_ENDERECO = 'RUA A', END_NUMERO = '1', "
                       "END_BAIRRO = 'CENTRO', END_CIDADE = 'SAO PAULO', END_IDCIDADE = 3550308, "
                       "END_CEP = '01001000' WHERE EMPRESA = 1"));
    SessaoEmpresa->DefinirEmpresaAtiva(1);
    SessaoEmpresa->SelecionarTerminal(QStringLiteral("CAIXA01"));

    zorv::test::SefazStandIn sefaz;
    const zorv::test::TestPki& pki = zorv::test::TestPki::instance();
    const TConfigNFCe c = zorv::bench::standInNfce(sefaz, QFileInfo(p.database).absolutePath());

    Conclusao f;
    std::vector<double> tempos, rsa, commit;
    {
        TModuloPDV modulo(dm.DBConexao, ContextoDaSessao());
        ModuloPDV = &modulo;
        Balcao balcao(modulo);
        TNFCeService servico(dm.DBConexao, c);
        QElapsedTimer relogio;
        double respondida = 0;
        servico.OnStatusChange = [&](const QString& t) {
            if (t.startsWith(QStringLiteral("Documento processado"))) respondida = ms(relogio);
        };
        const fiscal::Certificate certificado = fiscal::Certificate::fromPfx(pki.clientPfx, pki.pfxPassword);
        dm.DBConexao.execute(QStringLiteral("CREATE TABLE BENCH_PISO_NFCE (ID INTEGER NOT NULL PRIMARY KEY)"));
        zorv::db::Query piso(dm.DBConexao, QStringLiteral("INSERT INTO BENCH_PISO_NFCE (ID) VALUES (:ID)"));
        unsigned seed = 777;
        for (int s = -2; s < sales; ++s) {
            const int v = balcao.novaVenda();
            for (int i = 0; i < 10; ++i) {
                seed = seed * 1103515245u + 12345u;
                balcao.adicionar(v, barcode(int((seed >> 8) % unsigned(products)) + 1));
            }
            dm.DBConexao.execute(QStringLiteral("UPDATE VENDAS SET VALORRECEBIDO = TOTAL_NF, VALORDINHEIRO = TOTAL_NF, "
                                                "TROCO = 0 WHERE CODIGO = :V"),
                                 {{QStringLiteral("V"), v}});
            TVendaFiscalInfo info;
            info.IDVenda = v;
            info.TipoVendaFiscal = true;
            info.NaturezaFiscal = QStringLiteral("NFCE");
            respondida = 0;
            relogio.start();
            if (!servico.NFCeEnviar(info) || servico.Codigo != 100)
                throw std::runtime_error("NFC-e not authorised: " + servico.MensagemFinal.toStdString());
            if (s >= 0) tempos.push_back(respondida - double(servico.TempoWebServiceMs));
            balcao.encerrarVenda(v);

            QElapsedTimer t;
            t.start();
            (void)certificado.signSha1(QByteArray::number(s) + "<SignedInfo/>");
            if (s >= 0) rsa.push_back(ms(t));
            t.start();
            dm.DBConexao.startTransaction();
            piso.bind(QStringLiteral("ID"), s + 10);
            piso.exec();
            dm.DBConexao.commit();
            if (s >= 0) commit.push_back(ms(t));
        }
        ModuloPDV = nullptr;
    }
    f.concludeMs = median(tempos);
    f.rsaMs = median(rsa);
    f.commitMs = median(commit);
    return f;
}

struct Manutencao {
    double listMs = 0, selectMs = 0, cancelMs = 0;
    int linhas = 0;
    qint64 driftCentavos = 0;
};

Manutencao maintenanceRun(const zorv::db::ConnectionParams& p)
{
    using namespace zorv;
    Terminal terminal(p);
    db::Connection& c = terminal.dm.DBConexao;
    Manutencao m;
    // 200,000 authorised NFC-e of the last 365 days, written by the engine itself.
    c.execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 200000) DO BEGIN "
        "INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, STATUS, OPERACAO, NFE_SITUACAOCODIGO, "
        "NFE_TRANSMITIDO, EMISSAO, DATA_ENTRADASAIDA, TOTAL_NF, NFE_CHAVEACESSO, NFE_PROTOCOLOUSO, NFE_ARQUIVO, QTDE_PRODUTOS) "
        "VALUES (1, 'NFCE', '65', '1', :I + 1, 'TRANSMITIDO', 'SAIDA', '100', 'SIM', CURRENT_DATE - MOD(:I, 365), "
        "CURRENT_DATE - MOD(:I, 365), 10 + MOD(:I, 90), '3526121122233300018165001' || LPAD(:I + 1, 9, '0') || '1' || "
        "LPAD(:I, 9, '0'), '13526' || LPAD(:I, 10, '0'), '/var/nfce/' || :I || '-procNFe.xml', 1 + MOD(:I, 7)); "
        "I = I + 1; END END"));
    c.commit();

    TContextoOperacao contexto = ContextoDaSessao();
    TManutencaoNFCe regras(c, contexto);
    TFiltroNFCe f;
    const QDate hoje = QDate::currentDate();
    f.De = QDate(hoje.year(), hoje.month(), 1);
    f.Ate = hoje;
    std::vector<double> lista, direta;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        m.linhas = int(regras.Listar(f).size());
        lista.push_back(ms(t));
        db::Params parametros;
        const QString sql = regras.SqlLista(f, parametros);
        t.start();
        db::Query q(c, sql);
        q.bind(parametros).open();
        int n = 0;
        while (q.next()) ++n;
        direta.push_back(ms(t));
        if (n != m.linhas) throw std::runtime_error("list and direct select differ");
    }
    m.listMs = median(lista);
    m.selectMs = median(direta);

    // 1,000 sales paid and posted in an open register, then cancelled.
    const int caixa =
        c.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA, "
                                "VLR_ABRE_CAIXA) VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE, 200) RETURNING ID"))
            .toInt();
    std::vector<int> vendas;
    for (int i = 0; i < 1000; ++i) {
        const Money dinheiro = Money::parse(QStringLiteral("%1,%2").arg(5 + i % 40).arg(i % 100, 2, 10, QLatin1Char('0')));
        const Money debito = Money(i % 3 == 0 ? 7 : 0);
        const int v =
            c.scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, STATUS, OPERACAO, "
                                    "NFE_SITUACAOCODIGO, NFE_TRANSMITIDO, EMISSAO, ID_CAIXA, ID_USUARIO, NOME_TERMINAL, "
                                    "TOTAL_NF, VALORDINHEIRO, VALORCARTAODEBITO, VALORRECEBIDO) VALUES (1, 'PDV', 'PDV', "
                                    "'PDV', 'FATURADO', 'SAIDA', 'A', 'NAO', CURRENT_DATE, :C, 1, 'CAIXA01', :T, :D, :CD, :T) "
                                    "RETURNING CODIGO"),
                     {{QStringLiteral("C"), caixa},
                      {QStringLiteral("T"), dinheiro + debito},
                      {QStringLiteral("D"), dinheiro},
                      {QStringLiteral("CD"), debito}})
                .toInt();
        c.execute(QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, EMPRESA, ID_PRODUTO, QUANTIDADE, VLR_UNIT, VLR_TOTAL) "
                                 "VALUES (:V, 1, 1, 1, 1, :T, :T)"),
                  {{QStringLiteral("V"), v}, {QStringLiteral("T"), dinheiro + debito}});
        TRegistraPgtPDV r(c);
        r.Registrar(v);
        vendas.push_back(v);
    }
    std::vector<double> cancelamentos;
    for (int v : vendas) {
        QElapsedTimer t;
        t.start();
        const TResultadoNFCe r = regras.Cancelar(v, {}, nullptr);
        cancelamentos.push_back(ms(t));
        if (!r.Ok) throw std::runtime_error("cancellation refused: " + r.Mensagem.toStdString());
    }
    m.cancelMs = median(cancelamentos);
    TContextoCaixa cc;
    cc.Empresa = 1;
    cc.UsuarioID = 1;
    cc.Terminal = QStringLiteral("CAIXA01");
    const TTotaisCaixa totais = TCaixaSessao(c, cc).CalcularTotais(caixa);
    auto soma = [&](const char* especie) {
        return c
            .scalar(QStringLiteral("SELECT COALESCE(SUM(VLR_CREDITO), 0) - COALESCE(SUM(VLR_DEBITO), 0) FROM CAIXA_MOVIMENTO "
                                   "WHERE ID_CAIXA = :C AND ESPECIE = :E AND COALESCE(TIPO_MOVIMENTO, '') <> 'ABERTURA'"),
                    {{QStringLiteral("C"), caixa}, {QStringLiteral("E"), QString::fromLatin1(especie)}})
            .toMoney();
    };
    const Money dinheiro = soma("DINHEIRO"), debito = soma("C-DEBITO");
    const Money drift = (totais.SaldoCalculado - (Money(200) + dinheiro)).abs() + (totais.Debito - debito).abs()
                        + (totais.Dinheiro - dinheiro).abs();
    m.driftCentavos = drift.scaled() / 100;
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int products = args.size() > 0 ? std::max(1000, args[0].toInt()) : 100000;
    const int items = args.size() > 1 ? std::max(2 * kAmostra, args[1].toInt()) : 100;
    const int sales = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    try {
        const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_pdv"), true);
        const QString model = dir.filePath(QStringLiteral("model.fdb"));
        zorv::bench::createDatabase(model);
        {
            zorv::db::ConnectionParams p;
            p.database = model;
            zorv::db::Connection c;
            c.open(p);
            TOpcoesAtualizacao opcoes;
            if (const auto r = TAtualizacaoBanco::Executar(c, {}, opcoes); !r.Sucesso)
                throw std::runtime_error("schema update failed: " + r.Mensagem.toStdString());
            fillDatabase(c, products);
            // The program's start on the filled register (what a shop's first start after
            // registering its products goes through).
            if (const auto r = TAtualizacaoBanco::Executar(c, {}, opcoes); !r.Sucesso)
                throw std::runtime_error("start-up update failed: " + r.Mensagem.toStdString());
        }
        std::printf("products %d items_per_sale %d sales %d\n", products, items, sales);
        std::fflush(stdout);

        double ratio = 0, growth = 0;
        auto report = [&](const char* mode, const Figures& f) {
            std::printf("%s pages_written_per_item %.1f per_floor_row %.1f\n", mode, f.itemWrites, f.floorWrites);
            std::printf("%s item_ms %.3f floor_ms %.3f item%d_vs_1 %.2f ratio %.2f\n", mode, f.itemMs, f.floorMs, items,
                        f.item100Vs1, f.itemMs / f.floorMs);
            std::fflush(stdout);
            growth = std::max(growth, f.item100Vs1);
            ratio = std::max(ratio, f.itemMs / f.floorMs);
        };
        // A copy of the model in the benchmark's folder, opened embedded.
        const auto copia = [&](const QString& nome) {
            zorv::db::ConnectionParams p;
            p.database = dir.filePath(nome);
            copyFile(model, p.database);
            return p;
        };
        {
            const zorv::db::ConnectionParams p = copia(QStringLiteral("embedded.fdb"));
            const Figures f = run(p, products, items, sales, p.database);
            report("embedded", f);
        }
        double ratioWindow = 0;
        {
            const zorv::db::ConnectionParams p = copia(QStringLiteral("window.fdb"));
            const WindowFigures w = runWindow(p, products, 100);
            ratioWindow = w.scanMs / w.itemMs;
            std::printf("window scan100_ms %.1f item100_ms %.1f ratio_window %.2f\n", w.scanMs, w.itemMs, ratioWindow);
            std::fflush(stdout);
        }
        if (!qEnvironmentVariableIsEmpty("ZORV_TEST_FB_HOST") && !qEnvironmentVariableIsEmpty("ZORV_TEST_FB_DIR")) {
            const QString file = qEnvironmentVariable("ZORV_TEST_FB_DIR") + QStringLiteral("/bench-pdv-")
                                 + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".fdb");
            copyFile(model, file);
            try {
                report("server", run(serverParams(file), products, items, sales));
            } catch (...) {
                QFile::remove(file);
                throw;
            }
            QFile::remove(file);
        } else if (const int s = zorv::bench::serverMissing("skipped"); s != zorv::bench::kSkipped) {
            return s;
        }
        double ratioConclude = 0;
        {
            const zorv::db::ConnectionParams p = copia(QStringLiteral("conclude.fdb"));
            const Conclusao c = concludeRun(p, products, 20);
            ratioConclude = c.concludeMs / (c.rsaMs + c.commitMs);
            std::printf("conclude_ms %.3f rsa_ms %.3f commit_ms %.3f\n", c.concludeMs, c.rsaMs, c.commitMs);
        }
        double ratioList = 0;
        qint64 drift = 0;
        {
            const zorv::db::ConnectionParams p = copia(QStringLiteral("maintenance.fdb"));
            const Manutencao m = maintenanceRun(p);
            ratioList = m.listMs / m.selectMs;
            drift = m.driftCentavos;
            std::printf("list_rows %d list_ms %.1f select_ms %.1f cancel_ms %.2f\n", m.linhas, m.listMs, m.selectMs, m.cancelMs);
        }
        std::printf("item%d_vs_1 %.2f\n", items, growth);
        std::printf("ratio_window %.2f\n", ratioWindow);
        std::printf("ratio_conclude %.2f\n", ratioConclude);
        std::printf("ratio_list %.2f\n", ratioList);
        std::printf("cash_drift %lld\n", static_cast<long long>(drift));
        std::printf("ratio %.2f\n", ratio);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pdv: %s\n", e.what());
        return 1;
    }
}
