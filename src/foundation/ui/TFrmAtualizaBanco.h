#pragma once
// The schema update as the start-up runs it: the runner (domain/schema/TAtualizacaoBanco) with
// the two messages of a failure shown as information boxes (TSistemaMensagens). The start-up
// shows the progress on its splash and then the result's message in the standard error box:
//
//   const auto r = TFrmAtualizaBanco::Executar(dmConexao->DBConexao,
//       [](int v, const QString& d) { FrmSplash->AtualizarMensagem(...); });
//   if (!r.Sucesso) TSistemaMensagens::Erro(r.Mensagem, ...);   // then start-up goes on
#include "domain/schema/TAtualizacaoBanco.h"

class TFrmAtualizaBanco {
public:
    TFrmAtualizaBanco() = delete;

    static constexpr int VersaoPrograma = TAtualizacaoBanco::VersaoPrograma;

    // Runs the update; the failure's messages go to AOpcoes.Mensagem, the information boxes
    // when it is empty.
    static ResultadoAtualizacao Executar(zorv::db::Connection& AConexao, TAtualizacaoBanco::ProgressoAtualizacao AProgresso = {},
                                         TOpcoesAtualizacao AOpcoes = {});
};
