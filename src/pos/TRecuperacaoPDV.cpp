#include "pos/TRecuperacaoPDV.h"

#include "domain/TSituacaoVenda.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <vector>

using zorv::messageOf;

QString TResultadoRecuperacao::Mensagem() const
{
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
        zorv::db::Query q(m_conexao, QStringLiteral("SELECT CODIGO FROM VENDAS WHERE EMPRESA = :E AND NOME_TERMINAL = :T "
                                                    "AND STATUS = :S AND NFE_CHAVEACESSO IS NOT NULL ORDER BY CODIGO"));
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
        case TSituacaoChave::Indefinida: r.Falhas << QStringLiteral("Venda %1: %2").arg(venda).arg(erro); break;
        }
    }
    if (OnStatusChange) OnStatusChange(QStringLiteral("Registrando pagamentos pendentes..."));
    for (const TPagamentoPendente& p : TRegistraPgtPDV::RegistrarPendentes(m_conexao, c.Empresa, c.Terminal, 0, &r.Registradas))
        r.Falhas << QStringLiteral("Pagamentos da venda %1: %2").arg(p.Venda).arg(p.Erro);
    r.AInutilizar = TVendaPDV::NumerosAInutilizar(m_conexao, c.Empresa);
    return r;
}

TResultadoDescarte TRecuperacaoPDV::Descartar(const TContextoVenda& c, int aVenda)
{
    TResultadoDescarte r;
    const QString chave =
        m_conexao.scalar(QStringLiteral("SELECT NFE_CHAVEACESSO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), aVenda}})
            .toString()
            .trimmed();
    bool desconhecida = false;
    if (!chave.isEmpty()) {
        QString erro;
        switch (Consultar(aVenda, erro)) {
        case TSituacaoChave::Autorizada: {
            r.Acao = TAcaoDescarte::Concluida;
            r.Mensagem = QStringLiteral("A NFC-e desta venda (chave %1) já estava autorizada pela SEFAZ.\r"
                                        "A venda foi concluída e não pode ser descartada; para desfazê-la, cancele a NFC-e.")
                             .arg(chave);
            const auto falhas = TRegistraPgtPDV::RegistrarPendentes(m_conexao, c.Empresa, c.Terminal, 0);
            for (const TPagamentoPendente& p : falhas)
                if (p.Venda == aVenda)
                    r.Mensagem += QStringLiteral("\r\rOs pagamentos da venda não foram registrados: ") + p.Erro;
            return r;
        }
        case TSituacaoChave::Indefinida:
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
    if (d == TDescarte::Excluida) {
        r.Acao = TAcaoDescarte::Excluida;
        return r;
    }
    r.Acao = TAcaoDescarte::RetidaParaInutilizar;
    const int numero =
        m_conexao
            .scalar(QStringLiteral("SELECT NUMERO_NOTAFISCAL FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), aVenda}})
            .toInt();
    r.Mensagem = QStringLiteral("Venda cancelada. A NFC-e nº %1 não foi autorizada pela SEFAZ: o número fica reservado e deve "
                                "ser inutilizado.")
                     .arg(numero);
    return r;
}
