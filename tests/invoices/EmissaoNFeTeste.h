#pragma once
// The fixture of the NF-e issue and of what follows it (cancellation, correction letters,
// voiding): company 1 with an open cash register, a PIX account, a customer and product A1
// with 50 in stock; open notes of 2 x A1 issued through TEmissaoNFe against the tax-authority
// stand-in, their documents kept in a folder of the test's own.
#include "NFeTeste.h"
#include "SefazSettings.h"
#include "invoices/TEmissaoNFe.h"

#include <QFile>

namespace zorv::test {

inline QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EmissaoNFeTest : public NFeTest {
protected:
    void SetUp() override
    {
        NFeTest::SetUp();
        pasta = makeTempDir(QStringLiteral("nfe"));
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                           "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                    .toInt();
        contaPix =
            conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, AGENCIA, CTA_CORRENTE, SALDO) "
                                       "VALUES (1, 'LOJA TESTE', '0001', '12345', 0) RETURNING CODIGO"))
                .toInt();
        empresa(QStringLiteral("NFE_SEQUENCIA = 10, PIX_IDBANCO = :P, PLA_CONTAS_VENDASPADRAO = 7"),
                {{QStringLiteral("P"), contaPix}});
        cli = cliente();
        prod = produto(QStringLiteral("A1"), {{QStringLiteral("ESTOQUESALDO"), Money(50)}});
    }

    TConfigEmissaoNFe configuracao(int timeoutMs = 5000)
    {
        TConfigEmissaoNFe c;
        c.Contexto.Empresa = CarregarDadosEmpresa(conn, 1);
        c.Contexto.Terminal = QStringLiteral("CAIXA01");
        c.Contexto.Usuario = 1;
        c.Contexto.NomeUsuario = QStringLiteral("ADMINISTRADOR");
        c.WebServices = standInSettings(sefaz, pasta + QStringLiteral("/xml"), 55);
        c.WebServices.timeoutMs = timeoutMs;
        return c;
    }

    // An open invoice of 2 x A1 (10,00) to the customer, paid by that form, on the open register.
    int notaAberta(int forma, const db::Params& extras = {})
    {
        const int v =
            nota(cli, forma, 0,
                 com({{QStringLiteral("ID_CAIXA"), caixa}, {QStringLiteral("NFE_SITUACAOCODIGO"), QStringLiteral("1")}}, extras));
        EXPECT_EQ(itens(v, {TNovoItemNFe(QStringLiteral("A1"), Money(2))}), QString());
        return v;
    }

    TResultadoNFe emitir(int v, const TConfigEmissaoNFe& c, TFormaEmissaoNFe forma = TFormaEmissaoNFe::Normal)
    {
        TEmissaoNFe e(conn, c);
        e.OnStatusChange = [this](const QString& t) { textos << t; };
        const TResultadoNFe r = e.Emitir(v, forma);
        guardar(r);
        return r;
    }
    // Under ZORV_FISCAL_OUT, the authorised document as nfe-<key>-procNFe.xml.
    static void guardar(const TResultadoNFe& r)
    {
        if (r.Desfecho == TDesfechoNFe::Autorizada && !r.Arquivo.isEmpty())
            fiscal::test::keepDocument(QStringLiteral("nfe-%1-procNFe.xml").arg(r.Chave), lerArquivo(r.Arquivo));
    }
    TResultadoNFe emitir(int v) { return emitir(v, configuracao()); }

    QString col(int v, const char* nome) { return coluna(QStringLiteral("VENDAS"), v, nome).toString().trimmed(); }
    int sequencia() { return conn.scalar(QStringLiteral("SELECT NFE_SEQUENCIA FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")).toInt(); }
    int contar(const QString& sql, int v) { return conn.scalar(sql, {{QStringLiteral("V"), v}}).toInt(); }
    int caixaRows(int v) { return contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), v); }
    int bancoRows(int v)
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE HISTORICO STARTING WITH "
                                     "'ORIGEM: NFE | CÓDIGO DA VENDA: ' || :V || ' |'"),
                      v);
    }
    int saidas(int v)
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :V AND DOCUMENTO = 'VENDA-NFE'"), v);
    }
    Money estoque() { return coluna(QStringLiteral("CAD_PRODUTOS"), prod, "ESTOQUESALDO").toMoney(); }
    // The cash a register's drawer should hold, counted as its closing counts it: the opening
    // balance, plus the cash credits other than the opening row, less the cash debits.
    Money gaveta(int idCaixa)
    {
        return conn
            .scalar(QStringLiteral("SELECT COALESCE(C.VLR_ABRE_CAIXA, 0) + COALESCE((SELECT SUM(CASE WHEN M.DC = 'CREDITO' AND "
                                   "COALESCE(M.TIPO_MOVIMENTO, '') <> 'ABERTURA' THEN M.VLR_CREDITO WHEN M.DC = 'DEBITO' THEN "
                                   "-M.VLR_DEBITO ELSE 0 END) FROM CAIXA_MOVIMENTO M WHERE M.ID_CAIXA = C.ID AND M.ESPECIE = "
                                   "'DINHEIRO' AND M.ESTORNADO = 'NAO' AND M.STATUS_MOVIMENTO = 'ATIVO'), 0) FROM CAIXA C "
                                   "WHERE C.ID = :C"),
                    {{QStringLiteral("C"), idCaixa}})
            .toMoney();
    }

    // The sale's total on two store-credit instalments of the customer, before it is issued.
    void parcelas(int v)
    {
        const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
        for (int i = 1; i <= 2; ++i)
            conn.execute(
                QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, CLIENTE, NOTAFISCAL, DATA, VALOR, VALOR_SALDO, "
                               "PARCELA, DOCUMENTO, VENCIMENTO, QUITADO, ESPECIE, TIPO) VALUES (1, :V, :C, :V, CURRENT_DATE, "
                               ":VALOR, :VALOR, :I, :D, :VENC, 'NAO', 'CREDITOLOJA', 'RECEBER')"),
                {{QStringLiteral("V"), v},
                 {QStringLiteral("C"), cli},
                 {QStringLiteral("VALOR"), i == 1 ? total - Money(5) : Money(5)},
                 {QStringLiteral("I"), i},
                 {QStringLiteral("VENC"), QDate::currentDate().addDays(30 * i)},
                 {QStringLiteral("D"), QStringLiteral("%1/%2").arg(v).arg(i, 3, 10, QLatin1Char('0'))}});
    }
    // The balance of the company's PIX account.
    Money saldoPix() { return coluna(QStringLiteral("CONTA_CORRENTE"), contaPix, "SALDO").toMoney(); }

    // The authorised note as stored: result columns, the nfeProc with its protocol, closed.
    void esperarAutorizada(int v, int numero)
    {
        EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QString::number(numero));
        EXPECT_EQ(col(v, "NFE_SITUACAOCODIGO"), QStringLiteral("100"));
        EXPECT_EQ(col(v, "NFE_TRANSMITIDO"), QStringLiteral("SIM"));
        EXPECT_EQ(col(v, "NFE_ASSINADO"), QStringLiteral("SIM"));
        EXPECT_EQ(col(v, "NFE_VALIDADO"), QStringLiteral("SIM"));
        EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
        const QString chave = col(v, "NFE_CHAVEACESSO");
        ASSERT_EQ(chave.size(), 44);
        EXPECT_EQ(chave.mid(25, 9).toInt(), numero);
        EXPECT_TRUE(sefaz.isAuthorised(chave));
        EXPECT_EQ(col(v, "NFE_PROTOCOLOUSO"), sefaz.protocolOf(chave));
        EXPECT_EQ(col(v, "NFE_RECIBO"), sefaz.protocolOf(chave));
        const QByteArray proc = lerArquivo(col(v, "NFE_ARQUIVO"));
        EXPECT_TRUE(proc.contains("<nfeProc")) << col(v, "NFE_ARQUIVO").toStdString();
        EXPECT_TRUE(proc.contains(sefaz.protocolOf(chave).toLatin1()));
        EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "EMISSAO").toDate(), QDate::currentDate());
        EXPECT_EQ(saidas(v), 1);
        EXPECT_EQ(estoque(), Money(48));
    }

    SefazStandIn sefaz;
    QString pasta;
    int caixa = 0, contaPix = 0, cli = 0, prod = 0;
    QStringList textos;
};

} // namespace zorv::test
