#pragma once
// The schema update as the start-up runs it: the runner (domain/schema/TAtualizacaoBanco) with
// the two messages of a failure shown as information boxes (TSistemaMensagens). The start-up
// shows the progress on its splash; a failed update is logged, told in an error box
// ("[Fechando sistema]" with the result's message) and ends the program, which never goes on
// below its version (TfrmPrincipal::AtualizarBancoDados):
//
//   const auto r = TFrmAtualizaBanco::Executar(dmConexao->DBConexao,
//       [](int v, const QString& d) { FrmSplash->AtualizarMensagem(...); });
//   if (!r.Sucesso) { TSistemaMensagens::Erro(...r.Mensagem...); /* the program closes */ }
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
