/*
 * Bridges the session and the sale windows: it supplies the cash context, previews a DANFCe and
 * shows a non-fiscal receipt, taking the terminal name or column count from shared data when the
 * context lacks it.
 */
#include "pos/ui/TSessaoPDV.h"

#include "domain/TSituacaoVenda.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/db/Connection.h"
#include "platform/ui/PrintPreview.h"

TContextoCaixa ContextoCaixaDaSessao()
{
    TContextoCaixa c = ContextoCaixa(ContextoDaSessao());
    if (c.Terminal.isEmpty() && dmConexao) c.Terminal = dmConexao->NomeTerminal;
    return c;
}

void VisualizarDanfce(const QByteArray& aXml, zorv::report::DanfceSettings aLayout, QWidget* aJanela)
{
    aLayout.consumerCopy = true;
    const zorv::report::Danfce danfce(aXml, aLayout);
    zorv::ui::showPrintPreview(danfce, aJanela, QStringLiteral("Salvar PDF"));
}

void MostrarCupom(zorv::db::Connection& c, int aCodigoVenda, const TTextosPDV::TContexto& aContexto, bool aVendaEmAndamento)
{
    TTextosPDV::TContexto ctx = aContexto;
    // A column count already above zero is kept; otherwise the terminal's NFCE_DANFE setting
    // decides, or the count stays as given when there is no session.
    if (ctx.Colunas <= 0 && SessaoEmpresa) ctx.Colunas = TTextosPDV::ColunasCupom(SessaoEmpresa->TerminalAtual().NFCE_DANFE);
    const QStringList linhas = TTextosPDV::CupomNaoFiscal(c, aCodigoVenda, ctx);
    // The receipt is built and shown before the sale is changed, so an exception from either step
    // leaves the row untouched.
    TUtilitarios::PDVVisualizar(linhas);
    if (aVendaEmAndamento)
        c.execute(QStringLiteral("UPDATE VENDAS SET STATUS = :S, NFE_TRANSMITIDO = 'NAO' WHERE CODIGO = :V"),
                  {{QStringLiteral("S"), TextoSituacao(TSituacaoVenda::Faturado)}, {QStringLiteral("V"), aCodigoVenda}});
}
