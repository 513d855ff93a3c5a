/*
 * Settles open sales whose NFC-e may have reached SEFAZ without the program learning the result.
 * Recuperar asks about each such sale of the terminal, then registers payments still missing from
 * the cash register, and last collects the numbers left to void. Descartar handles a single sale
 * and discards it only when it has no access key or SEFAZ answers that it does not know the key.
 * Both ask through Consultar, and the order matters: the answer may conclude a sale, which changes
 * what the later steps find.
 */
#include "pos/TRecuperacaoPDV.h"

#include "domain/TSituacaoVenda.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <vector>

using zorv::messageOf;

QString TResultadoRecuperacao::Mensagem() const
{
    // A part is added only when it has something to tell, so a recovery that found nothing gives
    // an empty text. With Autorizadas 2, one entry in Falhas and the rest empty, the result is two
    // paragraphs separated by a blank line.
    QStringList partes;
    if (Autorizadas > 0)
        partes << QStringLiteral("%1 venda(s) em aberto já estavam autorizadas pela SEFAZ e foram concluídas.").arg(Autorizadas);
    if (Registradas > 0)
        partes << QStringLiteral("Pagamentos de %1 venda(s) concluída(s) foram registrados no caixa.").arg(Registradas);
    if (!Falhas.isEmpty()) partes << QStringLiteral("Não foi possível concluir:\r") + Falhas.join(QStringLiteral("\r"));
    if (!AInutilizar.isEmpty())
        partes << QStringLiteral("Números de NFC-e não autorizados, a inutilizar na SEFAZ:\r")
                      + TVendaPDV::TextoNumeros(AInutilizar);
    return partes.join(QStringLiteral("\r\r"));
}

TRecuperacaoPDV::TRecuperacaoPDV(zorv::db::Connection& aConexao, TConfigNFCe aConfig)
    : m_conexao(aConexao), m_config(std::move(aConfig))
{}

TSituacaoChave TRecuperacaoPDV::Consultar(int aVenda, QString& aErro)
{
    // A new service for each sale, so MensagemFinal speaks of this sale alone. It is copied to
    // aErro whatever the answer; the callers use it only for Indefinida.
    TNFCeService servico(m_conexao, m_config);
    servico.OnStatusChange = OnStatusChange;
    const TSituacaoChave s = servico.ConsultarVenda(aVenda);
    aErro = servico.MensagemFinal;
    return s;
}

TResultadoRecuperacao TRecuperacaoPDV::Recuperar(const TContextoVenda& c)
{
    TResultadoRecuperacao r;
    // The terminal's open sales whose document may have reached the authority.
    std::vector<int> comChave;
    {
        // The codes are read to the end and the query closed with its block before SEFAZ is asked,
        // because an answer may change the STATUS this selection filters on. A sale without a key
        // is left out: there is no document to ask about.
        zorv::db::Query q(m_conexao, QStringLiteral("SELECT CODIGO FROM VENDAS WHERE EMPRESA = :E AND NOME_TERMINAL = :T "
                                                    "AND STATUS = :S AND NFE_CHAVEACESSO IS NOT NULL AND %1 ORDER BY CODIGO")
                                         .arg(TVendaPDV::SqlVendaDoPDV()));
        q.bind(QStringLiteral("E"), c.Empresa)
            .bind(QStringLiteral("T"), c.Terminal)
            .bind(QStringLiteral("S"), TextoSituacao(TSituacaoVenda::Aberto))
            .open();
        while (q.next()) comChave.push_back(q.value(0).toInt());
    }
    for (const int venda : comChave) {
        QString erro;
        switch (Consultar(venda, erro)) {
        case TSituacaoChave::Autorizada: ++r.Autorizadas; break;
        case TSituacaoChave::Desconhecida: break; // stays open: restored and sent again, or discarded for voiding
        // An unclear answer is noted and the loop goes on, so one sale without an answer does not
        // hold back the others.
        case TSituacaoChave::Indefinida: r.Falhas << QStringLiteral("Venda %1: %2").arg(venda).arg(erro); break;
        }
    }
    if (OnStatusChange) OnStatusChange(QStringLiteral("Registrando pagamentos pendentes..."));
    // Runs after the loop so that sales concluded there have their payments registered in the same
    // pass. The count comes back through the last argument, while the returned list holds the
    // sales that failed.
    for (const TPagamentoPendente& p : TRegistraPgtPDV::RegistrarPendentes(m_conexao, c.Empresa, c.Terminal, 0, &r.Registradas))
        r.Falhas << QStringLiteral("Pagamentos da venda %1: %2").arg(p.Venda).arg(p.Erro);
    // Read last, to reflect the answers received above, and for the whole company, whereas the
    // sales asked about are those of this terminal.
    r.AInutilizar = TVendaPDV::NumerosAInutilizar(m_conexao, c.Empresa);
    return r;
}

TResultadoDescarte TRecuperacaoPDV::Descartar(const TContextoVenda& c, int aVenda)
{
    TResultadoDescarte r;
    QString chave;
    {
        // The condition is selected as 1 or 0 instead of filtering, so a record that is not a
        // counter sale is still read and can be named in the refusal.
        zorv::db::Query q(m_conexao, QStringLiteral("SELECT NFE_CHAVEACESSO, CASE WHEN %1 THEN 1 ELSE 0 END, TIPO_NF, MODELO, "
                                                    "SERIE, NUMERO_NOTAFISCAL FROM VENDAS WHERE CODIGO = :V")
                                         .arg(TVendaPDV::SqlVendaDoPDV()));
        q.bind(QStringLiteral("V"), aVenda).open();
        if (q.next()) {
            chave = q.value(0).toString().trimmed();
            // Another document of the terminal (an NF-e waiting to be sent) is neither asked
            // about as an NFC-e nor discarded here.
            if (q.value(1).toInt() != 1) {
                r.Acao = TAcaoDescarte::Recusada;
                r.Mensagem = QStringLiteral("O registro %1 (%2) não é uma venda do PDV e não pode ser descartado aqui.")
                                 .arg(aVenda)
                                 .arg(TVendaPDV::Documento(q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                                                           q.value(5).toInt()));
                return r;
            }
        }
    }
    // Stays false for a sale without a key; it becomes true only after SEFAZ has answered, which
    // lets DescartarVenda tell the two cases apart.
    bool desconhecida = false;
    if (!chave.isEmpty()) {
        QString erro;
        switch (Consultar(aVenda, erro)) {
        case TSituacaoChave::Autorizada: {
            r.Acao = TAcaoDescarte::Concluida;
            r.Mensagem = QStringLiteral("A NFC-e desta venda (chave %1) já estava autorizada pela SEFAZ.\r"
                                        "A venda foi concluída e não pode ser descartada; para desfazê-la, cancele a NFC-e.")
                             .arg(chave);
            // Registers what is pending for the whole terminal, not just this sale, hence the test
            // on p.Venda: failures of other sales are not reported in this message.
            const auto falhas = TRegistraPgtPDV::RegistrarPendentes(m_conexao, c.Empresa, c.Terminal, 0);
            for (const TPagamentoPendente& p : falhas)
                if (p.Venda == aVenda)
                    r.Mensagem += QStringLiteral("\r\rOs pagamentos da venda não foram registrados: ") + p.Erro;
            return r;
        }
        case TSituacaoChave::Indefinida:
            // Without a clear answer the document may be authorised, and discarding would undo a
            // sale that is valid for SEFAZ; so nothing is touched and the user may try again.
            r.Acao = TAcaoDescarte::Recusada;
            r.Mensagem = QStringLiteral("A venda %1 tem NFC-e com chave e a SEFAZ não pôde confirmar a sua situação.\r%2\r"
                                        "A venda não foi descartada: tente novamente quando houver conexão.")
                             .arg(aVenda)
                             .arg(erro);
            return r;
        case TSituacaoChave::Desconhecida: desconhecida = true; break;
        }
    }
    const TDescarte d = TVendaPDV(m_conexao).DescartarVenda(c, aVenda, desconhecida);
    // The row is gone and no number needs voiding, so Mensagem stays empty.
    if (d == TDescarte::Excluida) {
        r.Acao = TAcaoDescarte::Excluida;
        return r;
    }
    r.Acao = TAcaoDescarte::RetidaParaInutilizar;
    // The document the row holds, by its own model, series and number.
    zorv::db::Query q(m_conexao,
                      QStringLiteral("SELECT TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL FROM VENDAS WHERE CODIGO = :V"));
    // Read again after the discard, since the sale's row remains and holds the number to void;
    // should it not be found, the message goes out without the document's name.
    q.bind(QStringLiteral("V"), aVenda).open();
    const QString documento =
        q.next() ? TVendaPDV::Documento(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt())
                 : QString();
    r.Mensagem = QStringLiteral("Venda cancelada. A %1 não foi autorizada pela SEFAZ: o número fica reservado e deve "
                                "ser inutilizado.")
                     .arg(documento);
    return r;
}
