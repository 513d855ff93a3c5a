#pragma once
// What the TUtilitarios routines share to reach the database: the program's connection, the
// writer wrapper that logs a failure under the routine's name, and one statement's execution.
#include "TUtilitarios.h"
#include "foundation/TConexaoPrograma.h"
#include "foundation/TdmConexao.h"

#include "platform/core/Exceptions.h"

namespace utilitarios {

using programa::conexao;

// A writer: its failure is logged under the routine's name and raised with that text.
template <typename F>
void escrever(const char* rotina, F&& corpo)
{
    try {
        corpo();
    } catch (const std::exception& e) {
        throw zorv::Exception(TUtilitarios::TratarErroSQL(QString::fromLatin1(rotina), e));
    }
}

inline qint64 executar(const QString& sql, const zorv::db::Params& params)
{
    return conexao().execute(sql, params);
}

} // namespace utilitarios
