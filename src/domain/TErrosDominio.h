#pragma once
// The refusals the shop's rules raise. Each carries the text a window shows and the title of
// its box; the rule that raises it has already undone what it wrote (its posting rolled back),
// so the window shows it without holding any row.
#include "platform/core/Exceptions.h"

#include <QString>

class TErroDominio : public zorv::Exception {
public:
    TErroDominio(QString aMensagem, QString aTitulo = {}) : zorv::Exception(std::move(aMensagem)), m_titulo(std::move(aTitulo)) {}
    // The title of the box that shows the message; empty: the window's own.
    const QString& Titulo() const { return m_titulo; }
    QString className() const override { return QStringLiteral("EDominio"); }

private:
    QString m_titulo;
};

#define ZORV_ERRO_DOMINIO(Name, ClassText)                                                                                       \
    class Name : public TErroDominio {                                                                                           \
    public:                                                                                                                      \
        using TErroDominio::TErroDominio;                                                                                        \
        QString className() const override { return QStringLiteral(ClassText); }                                                 \
    };
// A product the sale cannot take until its register is completed (the IBS/CBS setting of the
// tax reform). Titled "Configuração Obrigatória".
ZORV_ERRO_DOMINIO(TErroConfiguracaoObrigatoria, "EConfiguracaoObrigatoria")
// A stock movement refused or failed ("Erro ao movimentar estoque: ...", "Erro ao estornar
// estoque: ...", "Erro ao cancelar estoque: ...").
ZORV_ERRO_DOMINIO(TErroEstoque, "EEstoque")
// The row a routine works on does not exist ("Item 3 não encontrado na venda 12").
ZORV_ERRO_DOMINIO(TErroNaoEncontrado, "ENaoEncontrado")
// A value the caller passed that the rule refuses ("Quantidade inválida: -2,0000").
ZORV_ERRO_DOMINIO(TErroValorInvalido, "EValorInvalido")
// A cash register that cannot take the movement: closed (a closed register is never written),
// none open for the operator on this terminal, or without the cash to pay out.
ZORV_ERRO_DOMINIO(TErroCaixa, "ECaixa")
#undef ZORV_ERRO_DOMINIO
