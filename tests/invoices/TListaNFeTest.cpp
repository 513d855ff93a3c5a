// The NF-e list on a fresh database: every stored code under a tab (a rejection and a note sent
// without an answer under "Rejeitada/Pendente"), the filters as parameters (an apostrophe is a
// letter, a "Total" that is not a number or a half-typed date is left out), the items of a
// note, the cash-register precondition by the terminal of the context, what may be altered,
// and the DANFE of a note for printing (the cancelled mark on a cancelled one).
#include "BancoDominio.h"
#include "FiscalTestSupport.h"
#include "PrintChecks.h"
#include <gtest/gtest.h>

#include "invoices/TListaNFe.h"
#include "platform/report/PagedDocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <set>

using namespace zorv;
using namespace zorv::test;

namespace {

class ListaNFeTest : public DominioTest {
protected:
    void SetUp() override
    {
        DominioTest::SetUp();
        lista = std::make_unique<TListaNFe>(conn, contextoDaEmpresa());
    }

    // A note of the company: number, code, total, customer, emission day offset; extras override.
    int nota(int numero, const char* codigo, const char* total, int cliente = 0, int dias = 0, const db::Params& extras = {})
    {
        db::Params p = {{QStringLiteral("EMPRESA"), 1},
                        {QStringLiteral("TIPO_NF"), QStringLiteral("NFE")},
                        {QStringLiteral("MODELO"), QStringLiteral("55")},
                        {QStringLiteral("SERIE"), QStringLiteral("1")},
                        {QStringLiteral("NUMERO_NOTAFISCAL"), numero},
                        {QStringLiteral("STATUS"), QStringLiteral("FECHADO")},
                        {QStringLiteral("NFE_SITUACAOCODIGO"), codigo ? db::Value(QString::fromLatin1(codigo)) : db::Value()},
                        {QStringLiteral("EMISSAO"), QDate::currentDate().addDays(dias)},
                        {QStringLiteral("DATA_ENTRADASAIDA"), QDate::currentDate().addDays(dias)},
                        {QStringLiteral("TOTAL_NF"), m(total)},
                        {QStringLiteral("NFE_CHAVEACESSO"), QStringLiteral("3526%1").arg(numero, 6, 10, QLatin1Char('0'))},
                        {QStringLiteral("NFE_PROTOCOLOUSO"), QStringLiteral("1352%1").arg(numero)},
                        {QStringLiteral("ID_CLIENTE"), cliente}};
        for (const auto& [n, v] : extras) {
            auto it = std::find_if(p.begin(), p.end(), [&](const auto& x) { return x.first == n; });
            if (it != p.end())
                it->second = v;
            else
                p.emplace_back(n, v);
        }
        QStringList colunas, valores;
        for (const auto& [n, v] : p) {
            colunas << n;
            valores << QLatin1Char(':') + n;
        }
        return conn
            .scalar(QStringLiteral("INSERT INTO VENDAS (%1) VALUES (%2) RETURNING CODIGO")
                        .arg(colunas.join(u','), valores.join(u',')),
                    p)
            .toInt();
    }
    int cliente(const QString& nome, const char* ativo = "SIM", const QString& cpf = {})
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, ATIVO, CPF_CNPJ) VALUES (:N, :A, :C) RETURNING CODIGO"),
                    {{QStringLiteral("N"), nome},
                     {QStringLiteral("A"), QString::fromLatin1(ativo)},
                     {QStringLiteral("C"), cpf.isEmpty() ? db::Value() : db::Value(cpf)}})
            .toInt();
    }
    QList<int> codigos(const TFiltroNFe& f)
    {
        QList<int> out;
        for (const TNotaListada& l : lista->Listar(f)) out << l.Codigo;
        return out;
    }
    TFiltroNFe hoje(TAbaNFe aba)
    {
        TFiltroNFe f;
        f.Aba = aba;
        f.De = f.Ate = QDate::currentDate();
        return f;
    }

    std::unique_ptr<TListaNFe> lista;
};

// Each stored code is listed under exactly the tab the window shows for it; a rejection (225),
// a note without a code and an open note numbered and sent without an answer go under
// "Rejeitada/Pendente"; another company's notes and other documents never show.
TEST_F(ListaNFeTest, EveryStoredCodeIsListedUnderATab)
{
    std::map<TAbaNFe, QList<int>> esperado;
    const auto poe = [&](TAbaNFe aba, int v) {
        esperado[aba] << v;
        return v;
    };
    poe(TAbaNFe::Aberta, nota(0, "1", "10", 0, 0, {{QStringLiteral("STATUS"), QStringLiteral("ABERTO")}}));
    poe(TAbaNFe::Transmitida, nota(11, "100", "20"));
    poe(TAbaNFe::Transmitida, nota(12, "150", "30"));
    poe(TAbaNFe::Cancelada, nota(13, "3", "40"));
    poe(TAbaNFe::Duplicidade, nota(14, "4", "50"));
    poe(TAbaNFe::Inutilizada, nota(15, "5", "0"));
    int numero = 16;
    for (const char* c : {"110", "301", "302"}) poe(TAbaNFe::Denegada, nota(numero++, c, "60"));
    poe(TAbaNFe::Contingencia, nota(20, "7", "70"));
    poe(TAbaNFe::SemValorFiscal, nota(21, "0", "80"));
    poe(TAbaNFe::RejeitadaPendente, nota(22, "225", "90", 0, 0, {{QStringLiteral("STATUS"), QStringLiteral("ABERTO")}}));
    poe(TAbaNFe::RejeitadaPendente, nota(23, nullptr, "91"));
    // Sent, no answer: still "1", numbered and open; listed with the open notes and the pending ones.
    const int pendente = nota(24, "1", "92", 0, 0, {{QStringLiteral("STATUS"), QStringLiteral("ABERTO")}});
    poe(TAbaNFe::Aberta, pendente);
    poe(TAbaNFe::RejeitadaPendente, pendente);
    nota(30, "100", "99", 0, 0, {{QStringLiteral("EMPRESA"), 2}});
    nota(31, "100", "99", 0, 0, {{QStringLiteral("TIPO_NF"), QStringLiteral("NFCE")}});

    std::set<int> vistos;
    for (int a = 0; a <= int(TAbaNFe::RejeitadaPendente); ++a) {
        const TAbaNFe aba = TAbaNFe(a);
        SCOPED_TRACE(TListaNFe::TituloDaAba(aba).toStdString());
        TFiltroNFe f = hoje(aba);
        f.Coluna = TColunaDocumento::Numero;
        const QList<int> obtido = codigos(f);
        EXPECT_EQ(obtido, esperado[aba]);
        vistos.insert(obtido.begin(), obtido.end());
    }
    EXPECT_EQ(int(vistos.size()), contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE EMPRESA = 1 AND TIPO_NF = 'NFE'")));
}

// The filters as a table: the customer, the period (a half-typed date sets no bound), the
// search from the start of the clicked column, "Total" as a number from that value up (any
// other text left out), "Dt. Saída" bounding the exit date, and the direction of the sort.
TEST_F(ListaNFeTest, FiltersAreParametersAsTyped)
{
    const int joana = cliente(QStringLiteral("JOANA D'AVILA"));
    const int pedro = cliente(QStringLiteral("PEDRO SOUZA"));
    const int a = nota(101, "100", "100,00", joana);
    const int b = nota(102, "100", "150,50", pedro);
    const int c = nota(113, "100", "200,00", joana, 0, {{QStringLiteral("DATA_ENTRADASAIDA"), QDate::currentDate().addDays(3)}});
    const int velha = nota(90, "100", "500,00", pedro, -40);
    const QDate h = QDate::currentDate();
    struct Caso {
        const char* nome;
        TColunaDocumento coluna;
        const char* busca;
        int cliente;
        QDate de, ate;
        bool desc;
        QList<int> esperado;
    } casos[] = {
        {"total with comma", TColunaDocumento::Total, "150,5", 0, h, h, false, {b, c}},
        {"total with point", TColunaDocumento::Total, "150.51", 0, h, h, false, {c}},
        {"total not a number is left out", TColunaDocumento::Total, "15a", 0, h, h, false, {a, b, c}},
        {"total with SQL is text", TColunaDocumento::Total, "0 OR 1=1", 0, h, h, false, {a, b, c}},
        {"total sorted down", TColunaDocumento::Total, "", 0, h, h, true, {c, b, a}},
        {"apostrophe is a letter", TColunaDocumento::Cliente, "joana d'a", 0, h, h, false, {a, c}},
        {"apostrophe alone", TColunaDocumento::Cliente, "'", 0, h, h, false, {}},
        {"customer sorted down", TColunaDocumento::Cliente, "", 0, h, h, true, {b, c, a}},
        {"number prefix", TColunaDocumento::Numero, "10", 0, h, h, false, {a, b}},
        {"number with quote", TColunaDocumento::Numero, "1' OR '1'='1", 0, h, h, false, {}},
        {"key prefix", TColunaDocumento::Chave, "3526000113", 0, h, h, false, {c}},
        {"protocol prefix", TColunaDocumento::Protocolo, "1352102", 0, h, h, false, {b}},
        {"customer filter", TColunaDocumento::Numero, "", pedro, h.addDays(-60), h, false, {velha, b}},
        {"half-typed start date", TColunaDocumento::Numero, "", 0, QDate(), h, false, {velha, a, b, c}},
        {"exit period", TColunaDocumento::Saida, "", 0, h, h, false, {a, b}},
        {"exit period, text ignored", TColunaDocumento::Saida, "XYZ", 0, h, h.addDays(3), false, {a, b, c}},
        {"emission search is the period", TColunaDocumento::Emissao, "XYZ", 0, h, h, false, {a, b, c}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        TFiltroNFe f;
        f.Aba = TAbaNFe::Transmitida;
        f.Coluna = k.coluna;
        f.Busca = QString::fromUtf8(k.busca);
        f.Cliente = k.cliente;
        f.De = k.de;
        f.Ate = k.ate;
        f.Descendente = k.desc;
        EXPECT_EQ(codigos(f), k.esperado);
    }
    // The statement carries no typed text.
    db::Params p;
    TFiltroNFe f = hoje(TAbaNFe::Transmitida);
    f.Coluna = TColunaDocumento::Cliente;
    f.Busca = QStringLiteral("D'AVILA");
    EXPECT_FALSE(lista->SqlLista(f, p).contains(QStringLiteral("AVILA")));
}

// The row's values, the items in their order with the product's description (the item's own
// when the product is gone), and the customers offered: active ones by name.
TEST_F(ListaNFeTest, RowItemsAndCustomers)
{
    const int joana = cliente(QStringLiteral("JOANA D'AVILA"), "SIM", QStringLiteral("123.456.789-09"));
    cliente(QStringLiteral("ANA INATIVA"), "NAO");
    cliente(QStringLiteral("BRUNO"));
    conn.execute(QStringLiteral("UPDATE CAD_CLIENTES SET EMAIL = 'joana@example.com' WHERE CODIGO = :C"),
                 {{QStringLiteral("C"), joana}});
    const int v = nota(55, "100", "35,90", joana, 0,
                       {{QStringLiteral("NFE_RECIBO"), QStringLiteral("351000000012345")},
                        {QStringLiteral("NFE_ARQUIVO"), QStringLiteral("/tmp/x-procNFe.xml")}});
    const int p = produto(QStringLiteral("A1"), "5");
    conn.execute(
        QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, ID_PRODUTO, CODIGOBARRA, UND, VLR_UNIT, QUANTIDADE, VLR_TOTAL, "
                       "DESCRICAO) VALUES (:V, 2, 999999, '789', 'CX', 5.9, 1, 5.9, 'ITEM SEM CADASTRO')"),
        {{QStringLiteral("V"), v}});
    conn.execute(
        QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, ID_PRODUTO, CODIGOBARRA, UND, VLR_UNIT, QUANTIDADE, VLR_TOTAL) "
                       "VALUES (:V, 1, :P, '123', 'UN', 10, 3, 30)"),
        {{QStringLiteral("V"), v}, {QStringLiteral("P"), p}});

    const QList<TNotaListada> linhas = lista->Listar(hoje(TAbaNFe::Transmitida));
    ASSERT_EQ(linhas.size(), 1);
    const TNotaListada& l = linhas.first();
    EXPECT_EQ(l.Numero, 55);
    EXPECT_EQ(l.Cliente, QStringLiteral("JOANA D'AVILA"));
    EXPECT_EQ(l.Email, QStringLiteral("joana@example.com"));
    EXPECT_EQ(l.Total, m("35,90"));
    EXPECT_EQ(l.Recibo, QStringLiteral("351000000012345"));
    EXPECT_EQ(l.Arquivo, QStringLiteral("/tmp/x-procNFe.xml"));
    EXPECT_EQ(l.Saida, QDate::currentDate());

    const QList<TItemDocumento> itens = lista->Itens(v);
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0].Item, 1);
    EXPECT_EQ(itens[0].Descricao, QStringLiteral("PRODUTO A1"));
    EXPECT_EQ(itens[0].Quantidade, Money(3));
    EXPECT_EQ(itens[0].Total, Money(30));
    EXPECT_EQ(itens[1].Descricao, QStringLiteral("ITEM SEM CADASTRO"));
    EXPECT_EQ(itens[1].Preco, m("5,9"));

    const auto clientes = lista->Clientes();
    ASSERT_EQ(clientes.size(), 2);
    EXPECT_EQ(clientes[0].second, QStringLiteral("BRUNO | Sem CPF/CNPJ"));
    EXPECT_EQ(clientes[1], std::make_pair(joana, QStringLiteral("JOANA D'AVILA | 123.456.789-09")));
}

// A new note, an alteration and the events need the operator's register open on this terminal
// (the context's); what may be altered; the XML file a reprint, a mail or a query needs.
TEST_F(ListaNFeTest, PreconditionsOfTheActions)
{
    const QString semCaixa = QStringLiteral(
        "Usuario não e operador de caixa ou nao possui um caixa abero\rPara poder fazer uma venda abra o Caixa primeiro");
    EXPECT_EQ(lista->RecusaCaixa(), semCaixa);
    conn.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                "VALUES (2, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE)"));
    EXPECT_EQ(lista->RecusaCaixa(), semCaixa) << "another company's register";
    conn.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                "VALUES (1, 1, 'CAIXA02', 'ABERTO', CURRENT_DATE)"));
    EXPECT_EQ(lista->RecusaCaixa(), QStringLiteral("Usuario com CAIXA aberto em outro terminal, imposivel venda"));
    conn.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE - 1)"));
    EXPECT_EQ(lista->RecusaCaixa(), QString());

    const QString transmitida = QStringLiteral("Não é possivel alterar NFe Transmitida!");
    struct Caso {
        const char* codigo;
        const char* status;
        bool pode;
    } casos[] = {{"1", "ABERTO", true},   {"4", "ABERTO", true},     {"7", "ABERTO", true},     {"225", "ABERTO", true},
                 {"0", "FECHADO", false}, {"100", "FECHADO", false}, {"3", "CANCELADO", false}, {"302", "DENEGADO", false},
                 {"5", "ABERTO", false},  {"539", "FECHADO", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        TNotaListada l;
        l.SituacaoCodigo = QString::fromLatin1(c.codigo);
        l.Status = QString::fromLatin1(c.status);
        EXPECT_EQ(TListaNFe::RecusaAlteracao(l), c.pode ? QString() : transmitida);
    }

    TNotaListada l;
    EXPECT_EQ(TListaNFe::RecusaArquivoXML(l), QStringLiteral("Arquivo XML não foi encontrado.\r\nArquivo: <não encontrado>"));
    l.Arquivo = QStringLiteral("/tmp/nao-existe-procNFe.xml");
    EXPECT_EQ(TListaNFe::RecusaArquivoXML(l),
              QStringLiteral("Arquivo XML não foi encontrado.\r\nArquivo: /tmp/nao-existe-procNFe.xml"));
    l.Arquivo = fiscal::test::samplePath(QStringLiteral("nfe_layout4_com_prot.xml"));
    EXPECT_EQ(TListaNFe::RecusaArquivoXML(l), QString());
}

// The DANFE of a stored note: refused without a key or a file, or with a file that is no NF-e;
// drawn normal for an authorised note and with the cancelled mark for a cancelled one.
TEST_F(ListaNFeTest, DanfeOfANoteForPrinting)
{
    QTemporaryDir pasta;
    const QString outro = pasta.filePath(QStringLiteral("outro.xml"));
    {
        QFile f(outro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><retConsSitNFe/>");
    }
    const QString amostra = fiscal::test::samplePath(QStringLiteral("nfe_layout4_com_prot.xml"));
    const auto linha = [](const QString& chave, const QString& arquivo, const char* codigo) {
        TNotaListada l;
        l.Chave = chave;
        l.Arquivo = arquivo;
        l.SituacaoCodigo = QString::fromLatin1(codigo);
        l.Protocolo = QStringLiteral("135000000000001");
        return l;
    };
    struct Recusa {
        TNotaListada l;
        QString erro;
    } recusas[] = {
        {linha({}, amostra, "100"), QStringLiteral("Chave de acesso da NFe não informada!")},
        {linha(QStringLiteral("35"), pasta.filePath(QStringLiteral("sumiu.xml")), "100"),
         QStringLiteral("Arquivo XML não encontrado: ") + pasta.filePath(QStringLiteral("sumiu.xml"))},
        {linha(QStringLiteral("35"), outro, "100"), QStringLiteral("Erro ao carregar o arquivo XML da NFe!")},
    };
    for (const Recusa& r : recusas) {
        QString erro;
        EXPECT_FALSE(TListaNFe::Danfe(r.l, {}, erro));
        EXPECT_EQ(erro, r.erro);
    }
    if (!requirePrintTool(QStringLiteral("pdftotext"))) return;
    for (const char* codigo : {"100", "3"}) {
        SCOPED_TRACE(codigo);
        QString erro;
        const auto d = TListaNFe::Danfe(linha(QStringLiteral("35"), amostra, codigo), {}, erro);
        ASSERT_TRUE(d) << erro.toStdString();
        const QString texto = pdfText(report::toPdf(*d));
        EXPECT_EQ(texto.contains(QStringLiteral("NF-e CANCELADA")), QByteArray(codigo) == "3");
        EXPECT_TRUE(texto.contains(QStringLiteral("DANFE")));
    }
}

} // namespace
