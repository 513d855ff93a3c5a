#pragma once
// The states of a sale (VENDAS.STATUS), named once. The rules use the enum and bind its stored
// word; nothing else spells them.
#include <QString>

#include <initializer_list>
#include <optional>

enum class TSituacaoVenda {
    Aberto, // "ABERTO": being sold at the counter, its items and payments may change
    Faturado, // "FATURADO": concluded by a non-fiscal receipt
    Transmitido, // "TRANSMITIDO": its NFC-e authorised (or its use denied)
    Contingencia, // "CONTIGENCIA": its NFC-e issued offline, to be sent later
    Cancelado, // "CANCELADO"
};

// The stored word ("CONTIGENCIA" as the table has always spelled it).
QString TextoSituacao(TSituacaoVenda aSituacao);
// The state a stored word names (blanks around it ignored); none for any other word.
std::optional<TSituacaoVenda> SituacaoDoTexto(const QString& aTexto);
// A concluded sale: its document issued (authorised or in contingency) or its receipt printed.
// Only such a sale has its payments posted and counts in the cash summary.
bool VendaConcluida(TSituacaoVenda aSituacao);
// The stored words of the states as an SQL list ("'TRANSMITIDO', 'CONTIGENCIA'"), for an IN
// or = of a statement: our own words, never a user's text.
QString SituacoesSql(std::initializer_list<TSituacaoVenda> aSituacoes);
// SituacoesSql of the states VendaConcluida counts.
QString SituacoesConcluidasSql();
// The states of a sale the business figures count (dashboard, demonstratives): the concluded
// ones and "FECHADO", an NF-e authorised by the tax authority. The same list everywhere.
QString SituacoesVendaSql();
// The condition a VENDAS row of the counter's own meets, for a statement: its kind (TIPO_NF) is
// one the counter writes ("NFCE", "PDV", or none on a fiscal terminal of another kind). A row of
// another document (an NF-e's "NFE") never meets it. aAlias: the table's alias ("" none).
QString SqlVendaDoPDV(const QString& aAlias = {});
