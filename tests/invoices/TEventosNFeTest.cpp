// What follows an authorised NF-e, against the tax authority's stand-in on a fresh database:
// the cancellation (135, and 155 out of time) undoes the issue in one posting (the row, the
// unpaid instalments, the stock through the stock controller, exactly the cash and bank rows
// the issue booked, the order); a refused event leaves the note as it was; a posting that
// failed after the authority registered the event is finished from the saved answer; the
// correction letters go with sequences 1, 2, 3 kept in the database, their text escaped; the
// voiding refuses a range holding an issued note and records what it voided. Every event and
// voiding kept is checked against its schema and its signature; under ZORV_FISCAL_OUT they are
// written there as nfe-evento-*.xml / nfe-inut-*.xml.
#include "EmissaoNFeTeste.h"
#include "SefazTestDocs.h"
#include <gtest/gtest.h>

#include "invoices/TEventosNFe.h"
#include "platform/core/Exceptions.h"

#include <QDir>

using namespace zorv;
using namespace zorv::test;
using Svc = SefazStandIn::Service;
using Mode = SefazStandIn::Mode;

namespace {

void guardarArquivo(const QString& arquivo, const QString& nome)
{
    fiscal::test::keepDocument(nome, lerArquivo(arquivo));
}

} // namespace

class EventosNFeTest : public EmissaoNFeTest {
protected:
    TConfigEventosNFe eventos()
    {
        const TConfigEmissaoNFe e = configuracao();
        TConfigEventosNFe c;
        c.Contexto = e.Contexto;
        c.Contexto.Log = [this](const TEventoLog& l) { log.append(l); };
        c.WebServices = e.WebServices;
        return c;
    }
    // An open note of 2 x A1 paid by that form, issued and authorised.
    int autorizada(int forma, const db::Params& extras = {})
    {
        const int v = notaAberta(forma, extras);
        const TResultadoNFe r = emitir(v);
        EXPECT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
        return v;
    }
    Money somaCaixa(int v)
    {
        return conn
            .scalar(QStringLiteral("SELECT COALESCE(SUM(VLR_CREDITO), 0) - COALESCE(SUM(VLR_DEBITO), 0) FROM CAIXA_MOVIMENTO "
                                   "WHERE ID_VENDA = :V"),
                    {{QStringLiteral("V"), v}})
            .toMoney();
    }
    QStringList arquivos(const QString& filtro)
    {
        return QDir(pasta + QStringLiteral("/xml")).entryList({filtro}, QDir::Files, QDir::Name);
    }
    QString arquivo(const QString& nome) { return pasta + QStringLiteral("/xml/") + nome; }
    // The event kept: valid against its schema, its signature verified; kept under ZORV_FISCAL_OUT.
    void conferirEvento(const QString& nome, const QString& schema, const QString& idElemento, const QString& saida)
    {
        EXPECT_EQ(xmllintErrors(arquivo(nome), schema), QString()) << nome.toStdString();
        EXPECT_EQ(xmlsecVerifyErrors(arquivo(nome), idElemento), QString()) << nome.toStdString();
        guardarArquivo(arquivo(nome), saida);
    }
    // The columns the cancellation writes, to see that a refusal changed none of them.
    QStringList retrato(int v)
    {
        QStringList r;
        for (const char* c :
             {"OPERACAO", "STATUS", "CANCELAMENTO_MOTIVO", "CANCELAMENTO_DATA", "CANCELAMENTO_USUARIO",
              "CANCELAMENTO_CODIGORETORNO", "CANCELAMENTO_PROTOCOLO", "CANCELAMENTO_SITUACAO", "NFE_SITUACAOSEFAZ",
              "NFE_SITUACAOCODIGO", "NFE_NFECANCELADA", "ID_PLANO_CONTAS", "NFE_CCE_SEQUENCIA"})
            r << QString::fromLatin1(c) + QLatin1Char('=') + coluna(QStringLiteral("VENDAS"), v, c).toString();
        r << QStringLiteral("estoque=") + estoque().format(4) << QStringLiteral("caixa=") + somaCaixa(v).format(2)
          << QStringLiteral("pix=") + saldoPix().format(2);
        return r;
    }

    QList<TEventoLog> log;
};

// 135 and 155 (accepted out of time) with each way of paying: the note's row, exactly the
// money the issue booked reversed, the unpaid instalments cancelled (a paid one kept), the
// stock back through the controller, the order cancelled, all at once; a second cancellation
// sends nothing.
TEST_F(EventosNFeTest, AcceptedCancellationUndoesTheIssueInOnePosting)
{
    struct Caso {
        const char* nome;
        Mode modo;
        int codigo;
        int forma;
    } casos[] = {
        {"dinheiro 135", Mode::Normal, 135, 1},
        {"pix 155", Mode::LateEvent, 155, 6},
        {"crediario 135", Mode::Normal, 135, 4},
    };
    empresa(QStringLiteral("PLA_CONTAS_VENDACANCELADA = 99"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"),
                     {{QStringLiteral("P"), prod}});
        const int pedido = conn.scalar(QStringLiteral("INSERT INTO PEDIDOS (EMPRESA, CLIENTE, STATUS, APROVADO) "
                                                      "VALUES (1, :C, 'ABERTO', 'SIM') RETURNING CODIGO"),
                                       {{QStringLiteral("C"), cli}})
                               .toInt();
        const int v = notaAberta(c.forma, {{QStringLiteral("ID_PEDIDO"), pedido}});
        if (c.forma == 4) parcelas(v);
        ASSERT_EQ(emitir(v).Desfecho, TDesfechoNFe::Autorizada);
        ASSERT_EQ(estoque(), Money(48));
        if (c.forma == 4)
            conn.execute(QStringLiteral("UPDATE FIN_CTARECEBER SET QUITADO = 'SIM', VALOR_PAGO = VALOR, VALOR_SALDO = 0, "
                                        "DATA_PAGTO = CURRENT_DATE WHERE IDVENDA = :V AND PARCELA = 1"),
                         {{QStringLiteral("V"), v}});
        const QString chave = col(v, "NFE_CHAVEACESSO");
        const int numero = col(v, "NUMERO_NOTAFISCAL").toInt();
        const int enviados = sefaz.count(Svc::Event);

        sefaz.setMode(Svc::Event, c.modo);
        TEventosNFe ev(conn, eventos());
        QStringList passos;
        ev.OnStatusChange = [&passos](const QString& t) { passos << t; };
        const TResultadoEventoNFe r = ev.Cancelar(v, QStringLiteral("  mercadoria devolvida  "));
        sefaz.setMode(Svc::Event, Mode::Normal);
        ASSERT_TRUE(r.Ok) << r.Mensagem.toStdString();
        EXPECT_TRUE(passos.contains(QStringLiteral("Enviando cancelamento de NFe..."))) << passos.join(u'|').toStdString();
        EXPECT_EQ(r.Mensagem, QStringLiteral("Nota Fiscal %1 cancelada com sucesso.").arg(numero, 6, 10, QLatin1Char('0')));
        EXPECT_EQ(sefaz.count(Svc::Event), enviados + 1);
        EXPECT_TRUE(sefaz.received().last().body.contains("<xJust>MERCADORIA DEVOLVIDA</xJust>"));

        EXPECT_EQ(col(v, "OPERACAO"), QStringLiteral("CANCELADO"));
        EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
        EXPECT_EQ(col(v, "NFE_SITUACAOCODIGO"), QStringLiteral("3"));
        EXPECT_EQ(col(v, "NFE_NFECANCELADA"), QStringLiteral("SIM"));
        EXPECT_EQ(col(v, "NFE_SITUACAOSEFAZ"), QStringLiteral("Cancelada na SEFAZ"));
        EXPECT_EQ(col(v, "CANCELAMENTO_CODIGORETORNO").toInt(), c.codigo);
        EXPECT_EQ(col(v, "CANCELAMENTO_PROTOCOLO"), r.Protocolo);
        EXPECT_EQ(col(v, "CANCELAMENTO_PROTOCOLO").size(), 15);
        EXPECT_EQ(col(v, "CANCELAMENTO_MOTIVO"), QStringLiteral("MERCADORIA DEVOLVIDA"));
        EXPECT_EQ(col(v, "CANCELAMENTO_USUARIO"), QStringLiteral("ADMINISTRADOR"));
        EXPECT_FALSE(col(v, "CANCELAMENTO_SITUACAO").isEmpty());
        EXPECT_FALSE(col(v, "CANCELAMENTO_DATA").isEmpty());
        EXPECT_EQ(col(v, "ID_PLANO_CONTAS"), QStringLiteral("99"));
        EXPECT_EQ(col(v, "NFE_APROVADA"), QStringLiteral("NAO"));
        EXPECT_EQ(coluna(QStringLiteral("PEDIDOS"), pedido, "STATUS").toString().trimmed(), QStringLiteral("CANCELADO"));
        EXPECT_EQ(coluna(QStringLiteral("PEDIDOS"), pedido, "APROVADO").toString().trimmed(), QStringLiteral("NAO"));

        EXPECT_EQ(estoque(), Money(50));
        EXPECT_EQ(
            contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :V AND DOCUMENTO = 'CANCEL-NFE-%1'")
                       .arg(v),
                   v),
            1);
        EXPECT_EQ(somaCaixa(v), Money());
        EXPECT_EQ(saldoPix(), Money());
        if (c.forma == 1) {
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V AND DC = 'DEBITO' "
                                            "AND TIPO_MOVIMENTO = 'ESTORNO' AND ID_CAIXA = ")
                                 + QString::number(caixa),
                             v),
                      1);
        }
        if (c.forma == 6) {
            EXPECT_EQ(
                contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE DC = 'DEBITO' AND CTA_CORRENTE = :V "
                                      "AND HISTORICO = 'ESTORNO PIX | VENDA CANCELADA: %1'")
                           .arg(v),
                       contaPix),
                1);
        }
        if (c.forma == 4) {
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND QUITADO = 'CENCELADO' "
                                            "AND VALOR_SALDO = 0 AND MOTIVO_BAIXA = 999 AND PARCELA = 2"),
                             v),
                      1);
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND QUITADO = 'SIM' "
                                            "AND VALOR_PAGO = VALOR AND PARCELA = 1"),
                             v),
                      1);
        }

        const QStringList procs = arquivos(QStringLiteral("110111%1*-procEventoNFe*.xml").arg(chave));
        ASSERT_EQ(procs.size(), 1);
        EXPECT_EQ(r.Arquivo, arquivo(procs.first()));
        conferirEvento(procs.first(), QStringLiteral("procEventoCancNFe_v1.00.xsd"), QStringLiteral("infEvento"),
                       QStringLiteral("nfe-evento-%1").arg(procs.first()));

        const QStringList antes = retrato(v);
        const TResultadoEventoNFe outra = TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("MERCADORIA DEVOLVIDA"));
        EXPECT_FALSE(outra.Ok);
        EXPECT_EQ(outra.Mensagem, QStringLiteral("Essa Nota Fiscal já foi cancelada."));
        EXPECT_EQ(outra.Titulo, QStringLiteral("Aviso"));
        EXPECT_EQ(sefaz.count(Svc::Event), enviados + 1);
        EXPECT_EQ(retrato(v), antes);
    }
}

// Nothing changes when the authority refuses the event (217) or when the note cannot be
// cancelled at all: the reason is not stored, no money, stock or order moves.
// What an authorised note does to the stock follows its purpose and its item's operation, and
// its cancellation puts back exactly that: a sale and its delivery take the goods out, a return
// to the supplier too; a complementary or adjustment note, a "simples faturamento", a
// remittance for repair and its return move nothing; the shop's own entry notes (a customer's
// return, a producer's goods) bring them in. A company that refuses negative stock is stopped
// only by a note that takes the goods out.
TEST_F(EventosNFeTest, TheStockMovesByThePurposeAndOperationAndTheCancellationUndoesIt)
{
    const QString chave = QStringLiteral("35-24/01-12.345.678/0001-95-55-001-000.000.123-100.000.123-9");
    struct Caso {
        const char* nome;
        const char* operacao;
        const char* finalidade;
        int cfop;
        int saldo; // after the issue (50 before)
        int linhas; // MOV_ESTOQUE rows of the issue
    } casos[] = {
        {"venda", "SAIDA", "0", 5102, 48, 1},
        {"complementar", "SAIDA", "1", 5102, 50, 0},
        {"ajuste", "SAIDA", "2", 5102, 50, 0},
        {"simples faturamento", "SAIDA", "0", 5922, 50, 0},
        {"entrega da venda futura", "SAIDA", "0", 5117, 48, 1},
        {"remessa para conserto", "SAIDA", "0", 5915, 50, 0},
        {"retorno de conserto", "SAIDA", "0", 5916, 50, 0},
        {"devolucao ao fornecedor", "SAIDA", "3", 5202, 48, 1},
        {"devolucao do cliente", "ENTRADA", "3", 1202, 52, 1},
        {"compra de produtor", "ENTRADA", "0", 1102, 52, 1},
        {"retorno de demonstracao", "ENTRADA", "0", 1913, 50, 0},
    };
    // The purchase from a producer is paid in cash out of the drawer: it opened with 100,00.
    conn.execute(QStringLiteral("UPDATE CAIXA SET VLR_ABRE_CAIXA = 100 WHERE ID = :C"), {{QStringLiteral("C"), caixa}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"),
                     {{QStringLiteral("P"), prod}});
        db::Params extras{{QStringLiteral("OPERACAO"), QString::fromLatin1(c.operacao)},
                          {QStringLiteral("FINALIDADE"), QString::fromLatin1(c.finalidade)},
                          {QStringLiteral("CFOP"), c.cfop}};
        if (QByteArray(c.finalidade) != "0") extras.push_back({QStringLiteral("CHAVE_NFE_REFERENCIADA"), chave});
        const int v = notaAberta(1, extras);
        conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = :C WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), c.cfop}, {QStringLiteral("V"), v}});
        const TResultadoNFe r = emitir(v);
        ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
        EXPECT_EQ(estoque(), Money(c.saldo));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :V AND DOCUMENTO IN "
                                        "('VENDA-NFE', 'ENTRADA-NFE')"),
                         v),
                  c.linhas);
        EXPECT_TRUE(r.Mensagem.endsWith(c.saldo < 50   ? QStringLiteral("Os itens foram baixados do estoque.")
                                        : c.saldo > 50 ? QStringLiteral("Os itens entraram no estoque.")
                                                       : QStringLiteral("A operação da nota não movimenta o estoque.")))
            << r.Mensagem.toStdString();

        const TResultadoEventoNFe cancelada = TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("nota emitida por engano"));
        ASSERT_TRUE(cancelada.Ok) << cancelada.Mensagem.toStdString();
        EXPECT_EQ(estoque(), Money(50));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :V AND DOCUMENTO = "
                                        "'CANCEL-NFE-%1'")
                             .arg(v),
                         v),
                  c.linhas);
    }

    // Refusing negative stock with 1 unit: the "simples faturamento" of 2 goes, the sale of 2
    // is stopped before its number.
    empresa(QStringLiteral("CONF_ESTOQUENEGATIVO = 'NAO'"));
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 1 WHERE CODIGO = :P"), {{QStringLiteral("P"), prod}});
    for (const auto& [cfop, desfecho] : {std::pair{5922, TDesfechoNFe::Autorizada}, {5102, TDesfechoNFe::Recusada}}) {
        SCOPED_TRACE(cfop);
        const int v = notaAberta(1, {{QStringLiteral("CFOP"), cfop}});
        conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = :C WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), cfop}, {QStringLiteral("V"), v}});
        const TResultadoNFe r = emitir(v);
        EXPECT_EQ(r.Desfecho, desfecho) << r.Mensagem.toStdString();
        EXPECT_EQ(estoque(), Money(1));
    }
}

TEST_F(EventosNFeTest, RefusalsLeaveTheNoteAsItWas)
{
    const int v = autorizada(1);
    const int naoEnviada = notaAberta(1);
    struct Caso {
        const char* nome;
        int venda;
        QString justificativa;
        bool recusaSefaz;
        QString mensagem;
    } casos[] = {
        {"217", v, QStringLiteral("MERCADORIA DEVOLVIDA"), true,
         QStringLiteral("Ocorreu o seguinte erro ao cancelar a nota fiscal eletrônica:\r\nCódigo:217\r\n"
                        "Motivo: Rejeição: NF-e não consta na base de dados da SEFAZ")},
        {"15 caracteres", v, QStringLiteral(" 123456789012345 "), false,
         QStringLiteral("Escreva uma justificativa válida para o cancelamento da Nota Fiscal.\r\n\r\nO minimo é 16 caracteres.")},
        {"não enviada", naoEnviada, QStringLiteral("MERCADORIA DEVOLVIDA"), false,
         QStringLiteral("Essa Nota Fiscal não foi enviada para a SEFAZ. \rNão há necessidade de cancelar na SEFAZ.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList antes = retrato(c.venda);
        const int enviados = sefaz.count(Svc::Event);
        if (c.recusaSefaz) sefaz.setMode(Svc::Event, Mode::RefusedEvent);
        const TResultadoEventoNFe r = TEventosNFe(conn, eventos()).Cancelar(c.venda, c.justificativa);
        sefaz.setMode(Svc::Event, Mode::Normal);
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Pendente);
        EXPECT_EQ(r.Mensagem, c.mensagem);
        EXPECT_EQ(retrato(c.venda), antes);
        EXPECT_EQ(sefaz.count(Svc::Event), enviados + (c.recusaSefaz ? 1 : 0));
    }
    EXPECT_TRUE(arquivos(QStringLiteral("110111*-procEventoNFe*.xml")).isEmpty());
    // The same note is then cancelled with the authority's agreement.
    EXPECT_TRUE(TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("MERCADORIA DEVOLVIDA")).Ok);
    EXPECT_EQ(estoque(), Money(50));
}

// The database fails after the authority registered the cancellation: nothing is posted, and
// the saved answer is posted later, at the next try or at the next start, never sent again.
TEST_F(EventosNFeTest, FailedPostingIsFinishedFromTheSavedAnswer)
{
    for (const bool noInicio : {false, true}) {
        SCOPED_TRACE(noInicio ? "na próxima partida" : "na próxima tentativa");
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 50 WHERE CODIGO = :P"),
                     {{QStringLiteral("P"), prod}});
        const int v = autorizada(1);
        const QStringList antes = retrato(v);
        {
            TEventosNFe ev(conn, eventos());
            ev.AntesDeConfirmar = [] { throw InvalidOperation(QStringLiteral("disco cheio")); };
            const TResultadoEventoNFe r = ev.Cancelar(v, QStringLiteral("MERCADORIA DEVOLVIDA"));
            EXPECT_FALSE(r.Ok);
            EXPECT_TRUE(r.Pendente);
            EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("disco cheio"))) << r.Mensagem.toStdString();
            EXPECT_TRUE(r.Mensagem.contains(r.Protocolo));
        }
        EXPECT_EQ(retrato(v), antes);
        const int enviados = sefaz.count(Svc::Event), consultas = sefaz.count(Svc::ProtocolQuery);
        TEventosNFe ev(conn, eventos());
        if (noInicio) {
            EXPECT_EQ(ev.ConcluirPendentes(), 1);
            EXPECT_EQ(ev.ConcluirPendentes(), 0);
        } else {
            const TResultadoEventoNFe r = ev.Cancelar(v, QStringLiteral("OUTRO MOTIVO QUALQUER"));
            EXPECT_TRUE(r.Ok) << r.Mensagem.toStdString();
        }
        EXPECT_EQ(sefaz.count(Svc::Event), enviados);
        EXPECT_EQ(sefaz.count(Svc::ProtocolQuery), consultas);
        EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
        EXPECT_EQ(col(v, "CANCELAMENTO_MOTIVO"), QStringLiteral("MERCADORIA DEVOLVIDA")); // as the authority registered it
        EXPECT_EQ(estoque(), Money(50));
        EXPECT_EQ(somaCaixa(v), Money());
    }
}

// Three letters go with sequences 1, 2 and 3 kept in the note; their text reaches the
// authority escaped and in UTF-8; a letter the database missed is recorded before the next
// one; a sequence the authority holds already (573) is an error with its log line, and the
// letters the authority holds are then fetched, so the next try goes on.
TEST_F(EventosNFeTest, CorrectionLettersTakeTheNextSequence)
{
    const int v = autorizada(1);
    const QString situacao = col(v, "NFE_SITUACAOSEFAZ");
    const QString chave = col(v, "NFE_CHAVEACESSO");
    const int numero = col(v, "NUMERO_NOTAFISCAL").toInt();
    const QString textos[] = {QStringLiteral("Onde se lê Caixa & Cia <10>, leia-se Caixa & Cia <11>"),
                              QStringLiteral("Peso bruto correto:\r\n  12,5 kg"),
                              QStringLiteral("Endereço de entrega: Rua São João, 100")};
    for (int i = 0; i < 3; ++i) {
        TEventosNFe ev(conn, eventos());
        QStringList passos;
        ev.OnStatusChange = [&passos](const QString& t) { passos << t; };
        const TResultadoEventoNFe r = ev.EnviarCartaCorrecao(v, textos[i]);
        ASSERT_TRUE(r.Ok) << r.Mensagem.toStdString();
        EXPECT_EQ(passos, QStringList{QStringLiteral("Enviando carta de correção eletrônica...")});
        EXPECT_EQ(r.Sequencia, i + 1);
        EXPECT_EQ(r.Mensagem,
                  QStringLiteral("Nota Fiscal %1 Carta de Correção enviada com sucesso.").arg(numero, 6, 10, QLatin1Char('0')));
        EXPECT_EQ(col(v, "NFE_CCE_SEQUENCIA").toInt(), i + 1);
        EXPECT_TRUE(sefaz.received().last().body.contains(QStringLiteral("<nSeqEvento>%1</nSeqEvento>").arg(i + 1).toUtf8()));
    }
    const QByteArray primeira = sefaz.received()[sefaz.received().size() - 3].body;
    EXPECT_TRUE(primeira.contains("<xCorrecao>Onde se l\xc3\xaa Caixa &amp; Cia &lt;10")) << primeira.toStdString();
    EXPECT_TRUE(primeira.contains("leia-se Caixa &amp; Cia &lt;11")) << primeira.toStdString();
    EXPECT_TRUE(
        sefaz.received()[sefaz.received().size() - 2].body.contains("<xCorrecao>Peso bruto correto: 12,5 kg</xCorrecao>"));
    EXPECT_EQ(col(v, "NFE_SITUACAOSEFAZ"), situacao + QStringLiteral(" [Carta de Correção Enviada]"));
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
    const QStringList procs = arquivos(QStringLiteral("110110%1*-procEventoNFe*.xml").arg(chave));
    ASSERT_EQ(procs.size(), 3);
    for (const QString& p : procs)
        conferirEvento(p, QStringLiteral("procCCeNFe_v1.00.xsd"), QStringLiteral("infEvento"),
                       QStringLiteral("nfe-evento-%1").arg(p));

    // The third one's posting lost (its answer kept): recorded first, the next goes as 4.
    conn.execute(QStringLiteral("UPDATE VENDAS SET NFE_CCE_SEQUENCIA = 2 WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
    const TResultadoEventoNFe quarta =
        TEventosNFe(conn, eventos()).EnviarCartaCorrecao(v, QStringLiteral("Quantidade correta: 3 volumes"));
    ASSERT_TRUE(quarta.Ok) << quarta.Mensagem.toStdString();
    EXPECT_EQ(quarta.Sequencia, 4);
    EXPECT_EQ(col(v, "NFE_CCE_SEQUENCIA").toInt(), 4);

    // A database restored from before the letters, the answers gone: the authority refuses 1.
    conn.execute(QStringLiteral("UPDATE VENDAS SET NFE_CCE_SEQUENCIA = 0 WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
    for (const QString& p : arquivos(QStringLiteral("110110*-procEventoNFe*.xml"))) QFile::remove(arquivo(p));
    const TResultadoEventoNFe repetida =
        TEventosNFe(conn, eventos()).EnviarCartaCorrecao(v, QStringLiteral("Quantidade correta: 3 volumes"));
    EXPECT_FALSE(repetida.Ok);
    EXPECT_EQ(repetida.Codigo, 573);
    EXPECT_TRUE(
        repetida.Mensagem.startsWith(QStringLiteral("Ocorreu o seguinte erro ao enviar a correção da nota fiscal eletrônica:\r\n"
                                                    "Código: 573\r\nMotivo: Rejeição: Duplicidade de Evento")))
        << repetida.Mensagem.toStdString();
    // The letters the authority holds were fetched and recorded: the next one goes as 5.
    EXPECT_TRUE(repetida.Mensagem.contains(QStringLiteral("(última sequência: 4)"))) << repetida.Mensagem.toStdString();
    EXPECT_EQ(col(v, "NFE_CCE_SEQUENCIA").toInt(), 4);
    const TResultadoEventoNFe quinta =
        TEventosNFe(conn, eventos()).EnviarCartaCorrecao(v, QStringLiteral("Quantidade correta: 3 volumes"));
    EXPECT_TRUE(quinta.Ok) << quinta.Mensagem.toStdString();
    EXPECT_EQ(quinta.Sequencia, 5);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first().Nivel, TNivelLog::nlInfo);
    EXPECT_TRUE(
        log.first().Detalhes.startsWith(QStringLiteral("Nota Fiscal | Carta de Correção\r\nNão foi possível enviar Carta de "
                                                       "Correção para NF-e %1")
                                            .arg(numero, 6, 10, QLatin1Char('0'))));
    EXPECT_TRUE(log.first().Detalhes.endsWith(QStringLiteral("Rejeição: Duplicidade de Evento")));

    // Refusals before anything is sent.
    const int naoEnviada = notaAberta(1);
    const int antes = sefaz.count(Svc::Event);
    EXPECT_EQ(TEventosNFe(conn, eventos()).EnviarCartaCorrecao(naoEnviada, QStringLiteral("Texto com mais de quinze")).Mensagem,
              QStringLiteral("Essa Nota Fiscal não foi enviada para a SEFAZ. \rNão há necessidade de emitir Carta de Correção."));
    EXPECT_EQ(TEventosNFe(conn, eventos()).EnviarCartaCorrecao(v, QStringLiteral("a  bcdefghijklm")).Mensagem,
              QStringLiteral("O motivo deve ter no mínimo 15 caracteres!\r\nAtualmente: 14 caracteres (faltam 1)"));
    EXPECT_EQ(sefaz.count(Svc::Event), antes);
}

// The voiding: the range checked on this company's NF-e of the series (an issued note, even
// cancelled, holds its number; a refused one does not), 102 recorded on the range, 563 (voided
// before) recorded too.
TEST_F(EventosNFeTest, VoidingChecksTheRangeAndRecordsIt)
{
    const int emitida = autorizada(1); // number 11
    ASSERT_EQ(col(emitida, "NUMERO_NOTAFISCAL"), QStringLiteral("11"));
    const int cancelada = nota(cli, 1, 20,
                               {{QStringLiteral("STATUS"), QStringLiteral("CANCELADO")},
                                {QStringLiteral("OPERACAO"), QStringLiteral("CANCELADO")},
                                {QStringLiteral("NFE_TRANSMITIDO"), QStringLiteral("SIM")}});
    const int recusada = nota(cli, 1, 31, {{QStringLiteral("NFE_SITUACAOCODIGO"), QStringLiteral("225")}});
    const int outraSerie =
        nota(cli, 1, 32, {{QStringLiteral("SERIE"), QStringLiteral("2")}, {QStringLiteral("STATUS"), QStringLiteral("FECHADO")}});
    const int nfce =
        nota(cli, 1, 33, {{QStringLiteral("TIPO_NF"), QStringLiteral("NFCE")}, {QStringLiteral("MODELO"), QStringLiteral("65")}});
    const QString just = QStringLiteral("quebra de sequência");
    const int ano = QDate::currentDate().year();

    struct Caso {
        const char* nome;
        int ano, inicial, final_;
        bool aceita;
        QString inicio; // of the message
    } casos[] = {
        {"invertida", ano, 10, 9, false, QStringLiteral("NUMERAÇÃO INVÁLIDA!")},
        {"ano 2009", 2009, 1, 1, false, QStringLiteral("NUMERAÇÃO INVÁLIDA!")},
        {"autorizada", ano, 5, 12, false,
         QStringLiteral(
             "⚠️ NUMERAÇÃO JÁ UTILIZADA!\r\n\r\nNão é possível inutilizar esta faixa de numeração!\r\n\r\nSérie: 1\r\n"
             "Faixa solicitada: 000005 a 000012\r\n\r\nForam encontradas 1 nota(s) fiscal(is) emitida(s):\r\n\r\n"
             "  • NFe 000011 | Venda: %1 | Data: %2 | Status: FECHADO\r\n")
             .arg(emitida)
             .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))},
        {"cancelada", ano, 20, 20, false, QStringLiteral("⚠️ NUMERAÇÃO JÁ UTILIZADA!")},
        {"livre", ano, 30, 33, true, QStringLiteral("INUTILIZAÇÃO REALIZADA COM SUCESSO!\r\n\r\nProtocolo: ")},
        {"de novo", ano, 30, 33, true, QStringLiteral("NUMERAÇÃO JÁ ESTAVA INUTILIZADA NA SEFAZ!")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int antes = sefaz.count(Svc::Voiding);
        TEventosNFe ev(conn, eventos());
        QStringList passos;
        ev.OnStatusChange = [&passos](const QString& t) { passos << t; };
        const TResultadoEventoNFe r = ev.Inutilizar(c.ano, 1, c.inicial, c.final_, just);
        EXPECT_EQ(r.Ok, c.aceita) << r.Mensagem.toStdString();
        if (c.aceita) {
            EXPECT_EQ(passos, QStringList{QStringLiteral("Enviando pedido de inutilização...")});
        }
        EXPECT_TRUE(r.Mensagem.startsWith(c.inicio)) << r.Mensagem.toStdString();
        EXPECT_EQ(sefaz.count(Svc::Voiding), antes + (c.aceita ? 1 : 0));
    }
    // The range recorded: the refused note and the free numbers, "5" and out of the sending.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE EMPRESA = 1 AND TIPO_NF = 'NFE' AND TRIM(SERIE) = '1' "
                              "AND NUMERO_NOTAFISCAL BETWEEN 30 AND 33 AND NFE_SITUACAOCODIGO = '5' AND STATUS = 'INUTILIZADO' "
                              "AND CODIGO <> :V"),
               nfce),
        4);
    EXPECT_EQ(col(recusada, "NFE_SITUACAOCODIGO"), QStringLiteral("5"));
    EXPECT_EQ(col(outraSerie, "STATUS"), QStringLiteral("FECHADO"));
    EXPECT_EQ(col(nfce, "NFE_SITUACAOCODIGO"), QString());
    EXPECT_EQ(col(cancelada, "STATUS"), QStringLiteral("CANCELADO"));
    EXPECT_TRUE(TEmissaoNFe(conn, configuracao()).Pendentes().empty());

    const QStringList procs = arquivos(QStringLiteral("*-procInutNFe*.xml"));
    ASSERT_EQ(procs.size(), 1);
    conferirEvento(procs.first(), QStringLiteral("procInutNFe_v4.00.xsd"), QStringLiteral("infInut"),
                   QStringLiteral("nfe-inut-%1").arg(procs.first()));
}

// Two terminals cancel the same note at the same moment: both asked the authority and found it
// authorised; one terminal's event is registered and recorded while the other's is on its way.
// The second is answered 573 (the event exists): it takes the registered cancellation and is
// told the note was already cancelled; nothing is reversed twice.
TEST_F(EventosNFeTest, ASecondTerminalsCancellationOfACancelledNoteIsToldSo)
{
    const int v = autorizada(1);
    const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
    db::Connection outro;
    outro.open(params);
    TEventosNFe segundo(outro, eventos());
    bool primeiroFeito = false;
    TResultadoEventoNFe primeiro;
    // The meeting point: the second terminal has asked the authority and is about to send.
    segundo.OnStatusChange = [&](const QString& t) {
        if (t != QStringLiteral("Enviando cancelamento de NFe...") || primeiroFeito) return;
        primeiroFeito = true;
        primeiro = TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("cliente desistiu da compra"));
    };
    const TResultadoEventoNFe r = segundo.Cancelar(v, QStringLiteral("cliente desistiu da compra"));
    ASSERT_TRUE(primeiroFeito);
    EXPECT_TRUE(primeiro.Ok) << primeiro.Mensagem.toStdString();
    EXPECT_EQ(sefaz.count(Svc::Event), 2);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Pendente);
    EXPECT_EQ(r.Titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(r.Mensagem, QStringLiteral("Essa Nota Fiscal já foi cancelada.")) << r.Mensagem.toStdString();
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
    EXPECT_EQ(estoque(), Money(50));
    EXPECT_EQ(somaCaixa(v), Money());
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V AND TIPO_MOVIMENTO = 'ESTORNO'"), v), 1);
    EXPECT_GT(total, Money());
}
