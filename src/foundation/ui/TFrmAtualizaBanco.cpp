/*
 * Hands the schema update on to TAtualizacaoBanco::Executar, filling in a message callback first
 * when the caller gave none.
 */
#include "TFrmAtualizaBanco.h"

#include "TSistemaMensagens.h"

ResultadoAtualizacao TFrmAtualizaBanco::Executar(zorv::db::Connection& AConexao,
                                                 TAtualizacaoBanco::ProgressoAtualizacao AProgresso, TOpcoesAtualizacao AOpcoes)
{
    // The callback gets title first; Informar takes text first.
    if (!AOpcoes.Mensagem)
        AOpcoes.Mensagem = [](const QString& ATitulo, const QString& ATexto) { TSistemaMensagens::Informar(ATexto, ATitulo); };
    return TAtualizacaoBanco::Executar(AConexao, std::move(AProgresso), std::move(AOpcoes));
}
