/*
 * Brings a Firebird database up to the program's schema, one numbered version at a time.
 * CarregarAtualizacoes builds the catalogue of scripts, each with the objects or counts it must
 * leave behind; ExecutarAtualizacoes walks it from the version stored in CONFIG_VERSAO. For each
 * newer version, AplicarNaTransacao locks that row, splits and runs the script, checks the result
 * and records the number in the same transaction, so that several terminals may start at once.
 * After the versions come the refresh of the tax classification rows and the measuring of new
 * indexes. Executar wraps a whole run and turns its exceptions into a result.
 */
#include "TFrmAtualizaBanco.h"

#include "TFrmAtualizaBancoScripts.h"
#include "TSistemaMensagens.h"
#include "TTabelaClassificacaoTributaria.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

using zorv::db::Connection;
using zorv::db::Query;

namespace {

// Both ExecutarScriptMemo and ExecutarScript put this before the first 100 characters of the text
// left without its end.
const QString kSemPontoEVirgula = QStringLiteral("Comando SQL incompleto (falta ponto-e-vírgula no final): ");

// Looks at the last character alone, so it needs a trimmed line. "X = 1; -- nota" does not count
// as an end, and the statement runs on into the next line.
bool TerminaEmPontoEVirgula(const QString& ALinha) { return !ALinha.isEmpty() && ALinha.back() == u';'; }

// The frame the three splitters share: each line trimmed, empty lines and "--" lines skipped.
template <typename F>
void ParaCadaLinha(const QStringList& ALinhas, F&& AFazer)
{
    for (const QString& bruta : ALinhas) {
        const QString linha = bruta.trimmed();
        // Only a "--" that opens the line is dropped. A comment after some SQL stays in the
        // statement, which matters to ExecutarScriptMemo: it joins lines with blanks, so such a
        // comment would swallow the lines that follow it. Blank lines are lost inside a quoted
        // text too.
        if (linha.isEmpty() || linha.startsWith(QLatin1String("--"))) continue;
        AFazer(linha);
    }
}

// The line breaks are kept so that a comment at the end of one line stops there and does not hide
// the next one.
QString Juntar(const QStringList& ALista) { return ALista.join(u'\n'); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Catalogue entries

TAtualizacaoInfo TAtualizacaoInfo::Create(int AVersao, const QString& AMemo, const QString& ADescricao,
                                          TTipoExecucao ATipo, std::function<void()> AAcao)
{
    // Fills what every entry has. The expected result and the skip mark are set by poe in
    // CarregarAtualizacoes, and Preparo and Indisponivel by the versions that need them. An empty
    // AMemo becomes one empty line, which the splitters pass over.
    TAtualizacaoInfo i;
    i.Versao = AVersao;
    i.Memo = AMemo.split(u'\n');
    i.Descricao = ADescricao;
    i.TipoExecucao = ATipo;
    i.AcaoEspecial = std::move(AAcao);
    return i;
}

namespace {

using Tipo = TObjetoEsperado::Tipo;

// With presente false the check is reversed: VerificarResultado then reports the object if it
// still exists. That is how a version states what its script must remove.
TObjetoEsperado Obj(Tipo t, const QString& n, bool presente = true)
{
    TObjetoEsperado o;
    o.tipo = t;
    o.nome = n;
    o.presente = presente;
    return o;
}
TObjetoEsperado Tab(const QString& n) { return Obj(Tipo::Tabela, n); }
TObjetoEsperado SemTab(const QString& n) { return Obj(Tipo::Tabela, n, false); }
TObjetoEsperado Vis(const QString& n) { return Obj(Tipo::Visao, n); }
// Takes "TABLE.COLUMN"; VerificarResultado cuts the name at the first dot. The other kinds take a
// plain name. Names go in capitals, since they are compared with the system tables, where Firebird
// keeps unquoted names in capitals.
TObjetoEsperado Col(const QString& n) { return Obj(Tipo::Coluna, n); }
TObjetoEsperado SemCol(const QString& n) { return Obj(Tipo::Coluna, n, false); }
TObjetoEsperado Res(const QString& n) { return Obj(Tipo::Restricao, n); }
TObjetoEsperado SemRes(const QString& n) { return Obj(Tipo::Restricao, n, false); }
TObjetoEsperado Ind(const QString& n) { return Obj(Tipo::Indice, n); }
TObjetoEsperado SemInd(const QString& n) { return Obj(Tipo::Indice, n, false); }
TObjetoEsperado Gat(const QString& n) { return Obj(Tipo::Gatilho, n); }
TObjetoEsperado Proc(const QString& n) { return Obj(Tipo::Procedimento, n); }
// Here the name field holds the SQL itself, a query whose first value is a number. The number must
// equal esperado exactly; more is a failure as much as less. Since the SQL would say little in an
// error message, descricao stands in for it there.
TObjetoEsperado Cons(const QString& sql, qint64 esperado, const QString& descricao)
{
    TObjetoEsperado o = Obj(Tipo::Consulta, sql);
    o.esperado = esperado;
    o.descricao = descricao;
    return o;
}

// Decodes the text as UTF-8, so that accented letters in scripts and descriptions do not depend on
// the system's code page.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The cClassTrib codes a part of the classification table inserts (third value of each row).
QStringList CodigosDaParte(const QString& AScript)
{
    // Captures the first and third values and steps over the quoted text between them, where a
    // doubled quote does not end the text. "VALUES ('000', 'Caixa d''água', '000001'" gives 000
    // and 000001, joined below into '000000001'. A row with another column order or with unquoted
    // codes would not be found.
    static const QRegularExpression re(QStringLiteral(R"(VALUES\s*\(\s*'(\d+)',\s*'(?:[^']|'')*',\s*'(\d+)')"));
    QStringList codigos;
    auto it = re.globalMatch(AScript);
    while (it.hasNext()) {
        const auto m = it.next();
        codigos << QStringLiteral("'%1%2'").arg(m.captured(1), m.captured(2));
    }
    return codigos;
}

// The script is its own yardstick: as many rows must be found as it has codes, so the same code
// twice in one part could not pass. With an empty script the IN list is empty too, which is no
// valid SQL; AplicarNaTransacao throws the Indisponivel text before that query could run.
TObjetoEsperado LinhasDaParte(const QString& AScript)
{
    const QStringList codigos = CodigosDaParte(AScript);
    return Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE CST_CODIGO || CCLASSTRIB IN (%1)")
                    .arg(codigos.join(QLatin1String(", "))),
                codigos.size(), QStringLiteral("%1 linhas da tabela de classificação tributária").arg(codigos.size()));
}

// The sizes of the five parts of versions 30 to 34; the last takes the rest of the table.
const std::vector<int> kPartesClassificacao = {30, 40, 25, 21, 0};

} // namespace

// Fills the catalogue in the order in which versions are applied. The slot is the version less 2
// (version 2 in slot 0, version 51 in slot 49), and the numbers must rise with the slots, because
// ExecutarAtualizacoes stops at the first one above the limit. A new version goes into its own
// slot; the entries before it stay as they are, for databases that have not reached them yet.
void TFrmAtualizaBanco::CarregarAtualizacoes()
{
    using namespace uAtualizarBanco;
    // Clears what an earlier load or AjustarCatalogo left, so that a slot not filled below does
    // not keep an old entry. The runner passes over slots whose Versao is 0.
    for (auto& a : FAtualizacoes) a = TAtualizacaoInfo{};

    // Stores an entry together with its expected result. With pular true, a database that already
    // meets the whole result gets the version recorded without running the script; with false the
    // script runs in any case, even where the objects exist. It replaces the entire slot, so
    // anything else set on the slot must come after the call.
    auto poe = [this](int slot, TAtualizacaoInfo info, std::vector<TObjetoEsperado> resultado,
                      bool pular = false) {
        info.Resultado = std::move(resultado);
        info.PularSeJaAplicada = pular;
        FAtualizacoes[std::size_t(slot)] = std::move(info);
    };
    // The mode has to fit the script. L keeps triggers and EXECUTE BLOCK whole up to their "END;",
    // P does so for procedures, and M knows no blocks, so in it any line ending in ";" ends a
    // statement.
    const auto L = teLinhaALinha;
    const auto P = teFDScript;
    const auto M = teScriptMemo3;

    // The result names what must be gone as well as what must be there. A database with the new
    // column but still with the old IDVENDA therefore fails the skip test, and the script runs.
    poe(0, TAtualizacaoInfo::Create(2, S(ScriptV002), S("Correção FK IDCOMPRA na tabela FIN_CTAPAGAR"), L),
        {Col("FIN_CTAPAGAR.IDCOMPRA"), SemCol("FIN_CTAPAGAR.IDVENDA"), Res("FK_FIN_CTAPAGAR_IDCOMPRA"),
         SemRes("FK_FIN_CTAPAGAR_IDVENDA")},
        true);
    poe(1, TAtualizacaoInfo::Create(3, S(ScriptV003), S("ALTERAÇÕES NA TABELA DE CAD_PRODUTOS"), L),
        {Col("CAD_PRODUTOS.DT_ULT_MOVIMENTACAO"), Col("CAD_PRODUTOS.USUARIO_ULT_ALTERACAO"),
         Col("CAD_PRODUTOS.CONTROLA_ESTOQUE"), Col("CAD_PRODUTOS.PERMITE_ESTOQUE_NEGATIVO"),
         Res("CHK_ESTOQUE_POSITIVO"), Res("CHK_ESTOQUE_MINIMO_POSITIVO"), Res("CHK_ESTOQUE_MAXIMO_VALIDO")},
        true);
    poe(2, TAtualizacaoInfo::Create(4, S(ScriptV004), S("CRIAÇÃO DA TABELA DE MOVIMENTAÇÕES"), L),
        {Tab("MOV_ESTOQUE"), Res("PK_MOV_ESTOQUE"), Res("FK_MOV_ESTOQUE_PRODUTO"), Res("FK_MOV_ESTOQUE_EMPRESA"),
         Res("CHK_TIPO_MOVIMENTO"), Res("CHK_QUANTIDADE_POSITIVA"), Res("CHK_SUBTIPO_MOVIMENTO"),
         Ind("MOV_ESTOQUE_IDX_PRODUTO"), Ind("MOV_ESTOQUE_IDX_DATA"), Ind("MOV_ESTOQUE_IDX_TIPO"),
         Ind("MOV_ESTOQUE_IDX_DOCUMENTO"), Ind("MOV_ESTOQUE_IDX_USUARIO"), Ind("MOV_ESTOQUE_IDX_EMPRESA_PRODUTO"),
         Ind("MOV_ESTOQUE_IDX_ORIGEM"), Ind("MOV_ESTOQUE_IDX_CANCELADO")});
    // Slot 3: there is no version 5.
    poe(4, TAtualizacaoInfo::Create(6, S(ScriptV006), S("CRIAÇÃO DA TABELAS DE INVENTÁRIO"), L),
        {Tab("INVENTARIO"), Tab("INVENTARIO_ITENS"), Res("FK_INVENTARIO_EMPRESA"), Res("CHK_INVENTARIO_STATUS"),
         Res("FK_INVENTARIO_ITENS_INV"), Res("FK_INVENTARIO_ITENS_PRODUTO"), Ind("INVENTARIO_IDX_NUMERO"),
         Ind("INVENTARIO_IDX_DATA"), Ind("INVENTARIO_IDX_STATUS"), Ind("INVENTARIO_ITENS_IDX_UNICO")});
    poe(5, TAtualizacaoInfo::Create(7, S(ScriptV007), S("CRIAÇÃO DA TABELA DE BLOQUEIOS"), L),
        {Tab("ESTOQUE_BLOQUEIOS"), Res("FK_ESTOQUE_BLOQUEIOS_EMPRESA"), Res("FK_ESTOQUE_BLOQUEIOS_PRODUTO"),
         Res("CHK_QTD_BLOQUEIO_POSITIVA"), Res("CHK_TIPO_BLOQUEIO"), Res("CHK_STATUS_BLOQUEIO"),
         Ind("ESTOQUE_BLOQUEIOS_IDX_PRODUTO"), Ind("ESTOQUE_BLOQUEIOS_IDX_STATUS"), Ind("ESTOQUE_BLOQUEIOS_IDX_TIPO"),
         Ind("ESTOQUE_BLOQUEIOS_IDX_DATA")});
    poe(6, TAtualizacaoInfo::Create(8, S(ScriptV008), S("CRIAÇÃO DA TABELA DE LOTES "), L),
        {Tab("CONTROLE_LOTES"), Res("FK_CONTROLE_LOTES_PRODUTO"), Ind("CONTROLE_LOTES_IDX_UNICO"),
         Ind("CONTROLE_LOTES_IDX_VALIDADE"), Ind("CONTROLE_LOTES_IDX_STATUS")});
    // The skip test goes by name, so triggers that already bear these names are kept whatever
    // their body holds. Version 45 looks into the source text for that reason.
    poe(7, TAtualizacaoInfo::Create(9, S(ScriptV009), S("Criação dos triggers de controle de estoque"), L),
        {Gat("TRG_MOV_ESTOQUE_VALIDACAO"), Gat("TRG_MOV_ESTOQUE_ATUALIZA_SALDO")}, true);
    poe(8, TAtualizacaoInfo::Create(10, S(ScriptV010), S("CRIAÇÃO DA VIEWS PARA CONSULTAS OTIMIZADAS"), L),
        {Vis("VW_ESTOQUE_ATUAL"), Vis("VW_MOVIMENTACOES_DETALHADA")});
    // This version changes rows, not structure, so its result is two counts that must come to 0:
    // active products with stock but no migration movement, and products whose CONTROLA_ESTOQUE is
    // still null.
    poe(9, TAtualizacaoInfo::Create(11, S(ScriptV011), S("ATUALIZAÇÃO DO SALDO INICIAL DO ESTOQUE"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS P WHERE P.ESTOQUESALDO > 0 "
                             "AND (P.ATIVO = 'SIM' OR P.ATIVO IS NULL) AND NOT EXISTS (SELECT 1 FROM MOV_ESTOQUE M "
                             "WHERE M.PRODUTO_CODIGO = P.CODIGO AND M.ORIGEM_MOVIMENTO = 'MIGRACAO')"),
              0, QStringLiteral("produtos com saldo sem movimento de migração")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE CONTROLA_ESTOQUE IS NULL"), 0,
              QStringLiteral("produtos sem CONTROLA_ESTOQUE"))});
    poe(10, TAtualizacaoInfo::Create(12, S(ScriptV012), S("ATUALIZAÇÃO DA PROCEDURE SPNFE_PROCESSAR"), P),
        {Proc("SPNFE_PROCESSAR")});
    poe(11, TAtualizacaoInfo::Create(13, S(ScriptV013), S("ATUALIZAÇÃO DA PROCEDURE SPCOMPRA_ESTOQUE"), P),
        {Proc("SPCOMPRA_ESTOQUE")});
    // A column that accepts nulls has RDB$NULL_FLAG null or 0, hence the COALESCE. The expected 1
    // is the column itself: 0 would mean that it is missing or still NOT NULL.
    poe(12, TAtualizacaoInfo::Create(14, S(ScriptV014), S("CORREÇÃO COMPRAS_ITENS IDPRODUTO NOT NULL"), L),
        {Res("FK_COMPRAS_ITENS_IDPRODUTO"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'COMPRAS_ITENS' "
                             "AND RDB$FIELD_NAME = 'IDPRODUTO' AND COALESCE(RDB$NULL_FLAG, 0) = 0"),
              1, QStringLiteral("COMPRAS_ITENS.IDPRODUTO aceitando nulo"))});
    // The index is asked for with its unique flag and an expression, because a plain index of the
    // same name would satisfy a test by name.
    poe(13, TAtualizacaoInfo::Create(15, S(ScriptV015), S("ALTER TABLE CAD_PRODUTOS_CODBARRAS"), L),
        {Res("CHK_CAD_PRODUTOS_CODBARRAS_COD"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_CAD_PRODUTOS_CODBARRAS_COD' "
                             "AND RDB$UNIQUE_FLAG = 1 AND RDB$EXPRESSION_SOURCE IS NOT NULL"),
              1, QStringLiteral("índice único IDX_CAD_PRODUTOS_CODBARRAS_COD sobre NULLIF(COD_BARRAS, 'SEM GTIN')"))});
    // The constraint's name says nothing about what a delete does, so the rule is read from
    // RDB$REF_CONSTRAINTS.
    poe(14, TAtualizacaoInfo::Create(16, S(ScriptV016), S("ALTER TABLE CAD_PRODUTOS_CODBARRAS2"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$REF_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = "
                             "'FK_CAD_PRODUTOS_CODBARRAS_1' AND RDB$DELETE_RULE = 'CASCADE'"),
              1, QStringLiteral("FK_CAD_PRODUTOS_CODBARRAS_1 com exclusão em cascata"))});
    poe(15, TAtualizacaoInfo::Create(17, S(ScriptV017), S("ALTER VIEW VIEW_PEDIDOSVENDAS"), L),
        {Vis("VIEW_PEDIDOSVENDAS")});
    poe(16, TAtualizacaoInfo::Create(18, S(ScriptV018), S("ADD CAMPO REFORMA TRIBUTARIA"), P),
        {Col("CONFIG_EMPRESAS.GERA_REFORMA_TRIBUTARIA")}, true);
    poe(17, TAtualizacaoInfo::Create(19, S(ScriptV019), S("UPDADE CAMPO REFORMA TRIBUTARIA"), P),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM CONFIG_EMPRESAS WHERE GERA_REFORMA_TRIBUTARIA IS NULL"), 0,
              QStringLiteral("empresas sem GERA_REFORMA_TRIBUTARIA"))});
    poe(18, TAtualizacaoInfo::Create(20, S(ScriptV020), S("CAD_CST_IBS_CBS"), L),
        {Tab("CAD_CST_IBS_CBS"), Ind("IDX_CAD_CST_IBS_CBS_CODIGO")});
    poe(19, TAtualizacaoInfo::Create(21, S(ScriptV021), S("REFORMA_TRIBUTARIA_NCM"), L),
        {Tab("REFORMA_TRIBUTARIA_NCM"), Res("FK_REFORMA_NCM_CAD_NCM"), Res("FK_REFORMA_NCM_CST_IBS_CBS"),
         Res("CHK_REFORMA_NCM_IS"), Res("CHK_REFORMA_NCM_ATIVO"), Ind("IDX_REFORMA_NCM_UNICO"),
         Ind("IDX_REFORMA_NCM_CST")});
    poe(20, TAtualizacaoInfo::Create(22, S(ScriptV022), S("Adicionar campos na CAD_PRODUTOS"), L),
        {Col("CAD_PRODUTOS.REFORMA_PERSONALIZADA"), Col("CAD_PRODUTOS.CUSTOM_ID_CST_IBS_CBS"),
         Col("CAD_PRODUTOS.CUSTOM_ALIQ_IBS_UF"), Col("CAD_PRODUTOS.CUSTOM_ALIQ_IBS_MUN"),
         Col("CAD_PRODUTOS.CUSTOM_ALIQ_CBS"), Col("CAD_PRODUTOS.CUSTOM_ALIQ_IS"), Col("CAD_PRODUTOS.CUSTOM_CCLASS_TRIB"),
         Res("CHK_PRODUTOS_REFORMA_PERS"), Res("FK_PRODUTOS_CST_IBS_CBS")},
        true);
    // The classification table's rows come from the official files the program ships.
    const TTabelaClassificacaoTributaria* tabela = nullptr;
    QString semTabela;
    // A failure to load the official table is kept as text and not thrown here, so that the
    // versions that do not need the table can still be applied. Versions 23, 30 to 34 and 41 carry
    // the text in Indisponivel, and AplicarNaTransacao throws it when it reaches one of them.
    try {
        tabela = &TTabelaClassificacaoTributaria::Oficial();
    } catch (const std::exception& e) {
        semTabela = zorv::messageOf(e);
    }
    {
        // Without the table the script is empty and the count 0. Neither is used, since
        // Indisponivel stops the version first.
        const qsizetype n = tabela ? qsizetype(tabela->Csts().size()) : 0;
        TAtualizacaoInfo v23 = TAtualizacaoInfo::Create(23, tabela ? tabela->ScriptListaCst() : QString(),
                                                        S("Popular tabela CAD_CST_IBS_CBS"), L);
        v23.Indisponivel = semTabela;
        poe(21, std::move(v23),
            {Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_CST_IBS_CBS"), n,
                  QStringLiteral("%1 linhas de CST em CAD_CST_IBS_CBS").arg(n))});
    }
    // An expected result holds right after its own version, not for good: version 35 removes
    // VLR_BASE_IBS_UF, VLR_BASE_IBS_MUN and VLR_BASE_CBS again. Results are therefore checked only
    // for the version being applied, and a later change must not be written back into this list.
    poe(22,
        TAtualizacaoInfo::Create(24, S(ScriptV024),
                                 S("Adicionando campos para totalizadores dos novos impostos na tabela VENDAS"), L),
        {Col("VENDAS.VLR_BASE_IBS_UF"), Col("VENDAS.VLR_BASE_IBS_MUN"), Col("VENDAS.VLR_BASE_CBS"),
         Col("VENDAS.VLR_BASE_IS"), Col("VENDAS.VLR_IBS_UF"), Col("VENDAS.VLR_IBS_MUN"), Col("VENDAS.VLR_CBS"),
         Col("VENDAS.VLR_IS")},
        true);
    poe(23,
        TAtualizacaoInfo::Create(25, S(ScriptV025), S("Adicionando campos para os novos impostos na tabela VENDAS_ITENS"),
                                 L),
        {Col("VENDAS_ITENS.ID_CST_IBS_CBS"), Col("VENDAS_ITENS.ALIQ_IBS_UF"), Col("VENDAS_ITENS.ALIQ_IBS_MUN"),
         Col("VENDAS_ITENS.ALIQ_CBS"), Col("VENDAS_ITENS.ALIQ_IS"), Col("VENDAS_ITENS.VLR_BASE_IBS_UF"),
         Col("VENDAS_ITENS.VLR_BASE_IBS_MUN"), Col("VENDAS_ITENS.VLR_BASE_CBS"), Col("VENDAS_ITENS.VLR_BASE_IS"),
         Col("VENDAS_ITENS.VLR_IBS_UF"), Col("VENDAS_ITENS.VLR_IBS_MUN"), Col("VENDAS_ITENS.VLR_CBS"),
         Col("VENDAS_ITENS.VLR_IS"), Col("VENDAS_ITENS.CCLASS_TRIB"), Col("VENDAS_ITENS.CST_IS"),
         Col("VENDAS_ITENS.CCLASS_TRIB_IS"), Res("FK_VENDAS_ITENS_CST_IBS_CBS"), Ind("IDX_VENDAS_ITENS_CST_IBS_CBS")},
        true);
    // Versions 26 to 29 rebuild CAD_CST_IBS_CBS: foreign keys off, table dropped, table created
    // anew, foreign keys back. The order is forced, because Firebird refuses to drop a table that
    // a foreign key still refers to. Each step is a version with its own commit, so an interrupted
    // rebuild goes on from the step it had reached.
    poe(24, TAtualizacaoInfo::Create(26, S(ScriptV026), S("ETAPA 1: Remover Foreign Keys da tabela CAD_CST_IBS_CBS"), L),
        {SemRes("FK_PRODUTOS_CST_IBS_CBS"), SemRes("FK_REFORMA_NCM_CST_IBS_CBS"), SemRes("FK_VENDAS_ITENS_CST_IBS_CBS")});
    poe(25, TAtualizacaoInfo::Create(27, S(ScriptV027), S("ETAPA 2: Limpar dados e dropar tabela CAD_CST_IBS_CBS"), L),
        {SemTab("CAD_CST_IBS_CBS")});
    // Set after poe, which would overwrite it. AplicarNaTransacao runs these lines in a commit of
    // their own, ahead of the version's script.
    FAtualizacoes[25].Preparo = S(PreparoV027).split(u'\n');
    poe(26, TAtualizacaoInfo::Create(28, S(ScriptV028), S("ETAPA 3: Criar tabela CAD_CST_IBS_CBS com constraints"), L),
        {Tab("CAD_CST_IBS_CBS"), Col("CAD_CST_IBS_CBS.CCLASSTRIB"), Col("CAD_CST_IBS_CBS.DATA_ATUALIZACAO"),
         Col("CAD_CST_IBS_CBS.IND_DERE"), Res("PK_CAD_CST_IBS_CBS"), Res("CHK_CAD_CST_IBS_CBS_ATIVO"),
         Res("CHK_CAD_CST_IBS_CBS_PRED_IBS"), Res("CHK_CAD_CST_IBS_CBS_PRED_CBS"), Res("CHK_CST_IND_TRIB_REGULAR"),
         Res("CHK_CST_IND_CRED_PRES_OPER"), Res("CHK_CST_IND_MONO_PADRAO"), Res("CHK_CST_IND_MONO_RETEN"),
         Res("CHK_CST_IND_MONO_RET"), Res("CHK_CST_IND_MONO_DIF"), Res("CHK_CST_IND_ESTORNO_CRED"),
         Ind("IDX_CAD_CST_IBS_CBS_ATIVO"), Ind("IDX_CAD_CST_IBS_CBS_CST_CODIGO"), Ind("IDX_CAD_CST_IBS_CBS_CCLASSTRIB"),
         Ind("UNQ_CAD_CST_IBS_CBS_CST_CCLASS"), Ind("IDX_CAD_CST_IBS_CBS_TIPO_ALIQ"), Ind("IDX_CAD_CST_IBS_CBS_VIGENCIA")});
    poe(27, TAtualizacaoInfo::Create(29, S(ScriptV029), S("ETAPA 4: Recriar Foreign Keys e adicionar comentários"), L),
        {Res("FK_PRODUTOS_CST_IBS_CBS"), Res("FK_REFORMA_NCM_CST_IBS_CBS"), Res("FK_VENDAS_ITENS_CST_IBS_CBS")}, true);
    // Five empty texts stand in for a table that could not be loaded, so that partes[i] below
    // stays valid. The first four parts take 30 + 40 + 25 + 21 = 116 rows, and the fifth takes
    // what remains.
    const QStringList partes = tabela ? tabela->ScriptsPartes(kPartesClassificacao) : QStringList(5, QString());
    for (int i = 0; i < 5; ++i) {
        // The loop gives version 30 in slot 28 up to version 34 in slot 32. Each part checks its
        // own codes and is skipped by itself, so a table filled halfway receives just the parts
        // that are incomplete.
        TAtualizacaoInfo parte = TAtualizacaoInfo::Create(30 + i, partes[i], S("Pupolar tabela CAD_CST_IBS_CBS"), M);
        parte.Indisponivel = semTabela;
        poe(28 + i, std::move(parte), {LinhasDaParte(partes[i])}, true);
    }
    poe(33, TAtualizacaoInfo::Create(35, S(ScriptV035), S("CORRIGIR TABELA VENDAS IBS e CBS"), L),
        {Col("VENDAS.VLR_BASE_IBS_CBS"), SemCol("VENDAS.VLR_BASE_IBS_UF"), SemCol("VENDAS.VLR_BASE_IBS_MUN"),
         SemCol("VENDAS.VLR_BASE_CBS")});
    poe(34, TAtualizacaoInfo::Create(36, S(ScriptV036), S("CORRIGIR TABELA VENDAS_ITENS IBS e CBS"), L),
        {Col("VENDAS_ITENS.VLR_BASE_IBS_CBS"), Col("VENDAS_ITENS.CST_IBS_CBS"), SemCol("VENDAS_ITENS.VLR_BASE_IBS_UF"),
         SemCol("VENDAS_ITENS.VLR_BASE_IBS_MUN"), SemCol("VENDAS_ITENS.VLR_BASE_CBS"),
         Ind("IDX_VENDAS_ITENS_CST_CODIGO")});
    // The procedure has had this name since version 12, so finding it proves nothing. The second
    // test tells the forms apart by the ACAO parameter, which must no longer be declared on the
    // FCODIGO domain.
    poe(35, TAtualizacaoInfo::Create(37, S(ScriptV037), S("CORRIGIR SPNFE_PROCESSAR"), P),
        {Proc("SPNFE_PROCESSAR"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'SPNFE_PROCESSAR' "
                             "AND RDB$PARAMETER_NAME = 'ACAO' AND RDB$FIELD_SOURCE <> 'FCODIGO'"),
              1, QStringLiteral("SPNFE_PROCESSAR na forma final (ACAO VARCHAR(30))"))});
    poe(36, TAtualizacaoInfo::Create(38, S(ScriptV038), S("ADD LOTE_DOCUMENTO EM FIN_CARTAO"), P),
        {Col("FIN_CARTAO.LOTE_DOCUMENTO")}, true);
    // As with version 37, the name is not enough, because version 17 already leaves a view called
    // that. The length of STATUS_PEDIDO shows which form the database has.
    poe(37, TAtualizacaoInfo::Create(39, S(ScriptV039), S("CORRIGIR VIEW_PEDIDOSVENDAS"), P),
        {Vis("VIEW_PEDIDOSVENDAS"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                             "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'VIEW_PEDIDOSVENDAS' "
                             "AND RF.RDB$FIELD_NAME = 'STATUS_PEDIDO' AND F.RDB$CHARACTER_LENGTH = 50"),
              1, QStringLiteral("VIEW_PEDIDOSVENDAS na forma final (STATUS_PEDIDO de 50 caracteres)"))});
    poe(38, TAtualizacaoInfo::Create(40, S(ScriptV040), S("CORRIGIR VIEW_FIN_CARTAO"), P), {Vis("VIEW_FIN_CARTAO")});
    // Databases that ran versions 30 to 34 before they were loaded from the official table
    // hold rows written from memory: bring them to the official table (see SincronizarClassificacao).
    {
        // Uses the same script as SincronizarClassificacao, which repeats the work later when a
        // program ships a newer table. This version covers databases that have not reached 41 yet.
        TAtualizacaoInfo v41 = TAtualizacaoInfo::Create(41, tabela ? tabela->ScriptSincronizacao() : QString(),
                                                        S("Atualizar tabela CAD_CST_IBS_CBS pela tabela oficial"), M);
        v41.Indisponivel = semTabela;
        const qsizetype n = tabela ? qsizetype(tabela->Linhas().size()) : 0;
        const QString pares = tabela ? tabela->ListaPares() : QStringLiteral("''");
        // Two counts are needed: the first shows that the official pairs are active, the second
        // that no other row is. The "/" keeps pairs apart that would read alike when joined, such
        // as 1 with 23 and 12 with 3. The COALESCE matters in the second: a null CCLASSTRIB would
        // make the whole text null, NOT IN would not be true, and the row would go uncounted.
        poe(39, std::move(v41),
            {Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE ATIVO = 'SIM' AND "
                                 "CST_CODIGO || '/' || CCLASSTRIB IN (%1)").arg(pares),
                  n, QStringLiteral("linhas ativas da tabela oficial de classificação tributária")),
             Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE ATIVO = 'SIM' AND "
                                 "CST_CODIGO || '/' || COALESCE(CCLASSTRIB, '') NOT IN (%1)").arg(pares),
                  0, QStringLiteral("linhas ativas fora da tabela oficial de classificação tributária"))});
    }
    // One active link per NCM, any number of inactive ones: the index over (ID_NCM, ATIVO)
    // refused deactivating a second old link of the same NCM.
    poe(40, TAtualizacaoInfo::Create(42, S(ScriptV042), S("REFORMA_TRIBUTARIA_NCM: um vínculo ativo por NCM"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_REFORMA_NCM_UNICO' "
                             "AND RDB$UNIQUE_FLAG = 1 AND RDB$EXPRESSION_SOURCE IS NOT NULL"),
              1, QStringLiteral("índice único IDX_REFORMA_NCM_UNICO sobre o vínculo ativo"))});
    // Firebird builds an index of its own for every foreign key, so one created by hand over the
    // same columns only adds work to each write. The two removed here come from versions 4 and 25.
    poe(41, TAtualizacaoInfo::Create(43, S(ScriptV043), S("ÍNDICES: código de barras; índices repetidos de chaves estrangeiras"), L),
        {Ind("IDX_CAD_PRODUTOS_CODBARRAS_BAR"), SemInd("MOV_ESTOQUE_IDX_PRODUTO"), SemInd("IDX_VENDAS_ITENS_CST_IBS_CBS")},
        true);
    poe(42, TAtualizacaoInfo::Create(44, S(ScriptV044), S("MOV_ESTOQUE: índice repetido de empresa e produto"), L),
        {SemInd("MOV_ESTOQUE_IDX_EMPRESA_PRODUTO")}, true);
    // The trigger dates from version 9, so this test searches its source. CONTAINING ignores case
    // but not spacing: the text here must stay exactly as the script writes it, or the version
    // would fail its own check.
    poe(43, TAtualizacaoInfo::Create(45, S(ScriptV045), S("MOV_ESTOQUE: índices sem consulta; saldo do produto num só UPDATE"), L),
        {SemInd("MOV_ESTOQUE_IDX_DATA"), SemInd("MOV_ESTOQUE_IDX_TIPO"), SemInd("MOV_ESTOQUE_IDX_USUARIO"),
         SemInd("MOV_ESTOQUE_IDX_ORIGEM"), SemInd("MOV_ESTOQUE_IDX_CANCELADO"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRG_MOV_ESTOQUE_ATUALIZA_SALDO' "
                             "AND RDB$TRIGGER_SOURCE CONTAINING 'DT_ULTIMA_VENDA = CASE'"),
              1, QStringLiteral("gatilho TRG_MOV_ESTOQUE_ATUALIZA_SALDO com um só UPDATE do produto"))},
        true);
    // IDX_VENDAS_ITENS_CST_CODIGO is created by version 36 and removed here. A new database goes
    // through both steps, so the earlier entry has to go on expecting the index.
    poe(44, TAtualizacaoInfo::Create(46, S(ScriptV046), S("VENDAS_ITENS: índices que nenhuma consulta usa"), L),
        {SemInd("IDX_VENDAS_ITENS_ID_PRODUTO"), SemInd("IDX_VENDAS_ITENS_CST_CODIGO")}, true);
    // The rights rows are part of the result: the three form names must give exactly 3 rows, so a
    // missing or a repeated row fails the version.
    poe(45, TAtualizacaoInfo::Create(47, S(ScriptV047), S("ETIQUETAS: modelos, campos, fila de impressão e etiquetas de volumes"), L),
        {Tab("ETIQUETAS"), Tab("ETIQUETA_CAMPOS"), Tab("ETIQUETA_IMPRESSAO"), Col("ETIQUETA_IMPRESSAO.NOME_TERMINAL"),
         Col("CAD_PRODUTOS.PRECO_ATACADO"), Vis("VIEW_ROMANEIO"), Vis("VIEW_NOTAFISCAL"), Ind("IDX_ETIQUETA_IMPRESSAO_FILA"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(NOME_FORMULARIO) IN "
                             "('FRMETIQUETAS', 'FRMCONFIGETIQUETA', 'FRMETIQUETACAIXA')"),
              3, QStringLiteral("direitos das janelas de etiquetas em FORMULARIO"))},
        true);
    // Sales orders: the lines table, the finalised mark, the lines' view, the totals procedure
    // and the order list's rights row (version 47 is the labels').
    poe(46, TAtualizacaoInfo::Create(48, S(ScriptV048), S("PEDIDOS: itens, finalização, VIEW_PEDIDOSITENS e SPPEDIDOS_CALCULA"), P),
        {Tab("PEDIDOS_ITENS"), Res("PK_PEDIDOS_ITENS"), Col("PEDIDOS.FINALIZADO"), Vis("VIEW_PEDIDOSITENS"),
         Proc("SPPEDIDOS_CALCULA"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'SPPEDIDOS_CALCULA' "
                             "AND RDB$PROCEDURE_SOURCE CONTAINING 'PEDIDOS_ITENS'"),
              1, QStringLiteral("SPPEDIDOS_CALCULA com o cálculo dos itens")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMPEDIDOVENDAS'"), 1,
              QStringLiteral("formulário FrmPedidoVendas"))});
    // The preparation is committed before the version's script starts. If the script then fails,
    // the preparation stays done and runs again at the next attempt, so its statements must bear
    // being repeated.
    FAtualizacoes[46].Preparo = S(PreparoV048).split(u'\n');
    // Deliveries: the routes, their neighbourhoods and CEP ranges, the orders' deliveries, and
    // the box labels' view with the state of each note's delivery (versions 49 and 50 are the
    // NF-e's and the purchases').
    poe(49, TAtualizacaoInfo::Create(51, S(ScriptV051), S("ENTREGAS: rotas, bairros das rotas e entregas dos pedidos"), L),
        {Tab("ROTAS_ENTREGA"), Tab("ROTA_BAIRROS"), Tab("ENTREGAS"), Res("PK_ROTAS_ENTREGA"), Res("CHK_ROTAS_ATIVA"),
         Res("CHK_ROTAS_PRIORIDADE"), Res("PK_ROTA_BAIRROS"), Res("FK_ROTA_BAIRROS_ROTA"), Res("PK_ENTREGAS"),
         Res("FK_ENTREGAS_VENDA"), Res("FK_ENTREGAS_PEDIDO"), Res("FK_ENTREGAS_ENTREGADOR"), Res("FK_ENTREGAS_ROTA"),
         Res("FK_ENTREGAS_CLIENTE"), Res("CHK_ENTREGAS_STATUS"), Res("CHK_ENTREGAS_PRIORIDADE"),
         Res("CHK_ENTREGAS_AVALIACAO"), Ind("IDX_ENTREGAS_VENDA"), Ind("IDX_ENTREGAS_ENTREGADOR"),
         Ind("IDX_ENTREGAS_STATUS"), Ind("IDX_ENTREGAS_DATA_AGENDADA"), Ind("IDX_ENTREGAS_ROTA"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VIEW_ROMANEIO' "
                             "AND RDB$VIEW_SOURCE CONTAINING 'ENTREGAS'"),
              1, QStringLiteral("VIEW_ROMANEIO com a situação da entrega"))},
        true);
}

// ---------------------------------------------------------------------------------------------
// Splitters

// Line splitter: statements end on a line ending in ";". CREATE TRIGGER, CREATE EXCEPTION and
// EXECUTE BLOCK start a block that ends on a line "END;" (or "COMMIT;"). "COMMIT;" is never
// sent. Failures ignored: a block whose text contains DROP TRIGGER; a statement that contains
// CREATE EXCEPTION or whose message contains "already exists".
QString TFrmAtualizaBanco::ExecutarLinhaALinha(const QStringList& ALinhas, const ExecutorSQL& AExecutar)
{
    // Collects the lines since the last finished statement. What remains at the end is returned
    // and not run; ExecutarScript treats a remainder as an error, while Comandos ignores it.
    QStringList lista;
    bool bloco = false;
    ParaCadaLinha(ALinhas, [&](const QString& linha) {
        // The test looks at one line at a time, so the opening words must stand together on one
        // line with single blanks. "RECREATE TRIGGER" opens a block as well, since it contains the
        // words; "CREATE OR ALTER TRIGGER" does not.
        const QString maiuscula = linha.toUpper();
        if (maiuscula.contains(QLatin1String("CREATE TRIGGER")) || maiuscula.contains(QLatin1String("CREATE EXCEPTION"))
            || maiuscula.contains(QLatin1String("EXECUTE BLOCK"))) {
            // Lines still waiting are dropped when a block starts, so the statement before it must
            // already have ended in ";".
            lista.clear();
            lista << linha;
            bloco = true;
            if (!TerminaEmPontoEVirgula(linha)) return;
            // A one-line block ends only on "END;" / "COMMIT;" like any other line.
        } else {
            lista << linha;
        }
        if (!TerminaEmPontoEVirgula(linha)) return;
        if (bloco) {
            // Inside a block, lines such as "NEW.X = 1;" also end in ";" and must not cut it. Only
            // a line that is "END;" and nothing else closes the body, so an inner END has to be
            // written without the semicolon.
            if (maiuscula != QLatin1String("END;") && maiuscula != QLatin1String("COMMIT;")) return;
            bloco = false;
            if (maiuscula != QLatin1String("COMMIT;")) {
                const QString comando = Juntar(lista);
                try {
                    // The text goes out with its closing ";" still on it; AExecutar has to accept
                    // it that way.
                    AExecutar(comando);
                } catch (const std::exception&) {
                    // Tested on the whole text of the block, so a guard block that drops a trigger
                    // may fail without stopping the script. Any other block's failure goes up to
                    // the caller.
                    if (!comando.toUpper().contains(QLatin1String("DROP TRIGGER"))) throw;
                }
            }
            lista.clear();
            return;
        }
        const QString comando = Juntar(lista);
        lista.clear();
        // A COMMIT sent from here would end the transaction that holds the lock on the version
        // row, before the script's result had been checked and recorded.
        if (comando.trimmed().toUpper() == QLatin1String("COMMIT;")) return;
        try {
            AExecutar(comando);
        } catch (const std::exception& e) {
            // Lets a script run again over objects that are already there. The second test depends
            // on the English wording of the server's message; a text without "already exists"
            // counts as a real failure.
            if (!comando.toUpper().contains(QLatin1String("CREATE EXCEPTION"))
                && !zorv::messageOf(e).contains(QLatin1String("already exists")))
                throw;
        }
    });
    return Juntar(lista);
}

// Procedure splitter: CREATE [OR ALTER] PROCEDURE starts a block that only a line "END;" ends;
// other statements end on a line ending in ";". Only a DROP PROCEDURE of a procedure that
// does not exist is ignored.
QString TFrmAtualizaBanco::ExecutarFDScript(const QStringList& ALinhas, const ExecutorSQL& AExecutar)
{
    // Works like the line splitter, with two differences in its blocks: procedures open them, and
    // "COMMIT;" does not close them. Outside a block there is no special case for "COMMIT;", which
    // would be sent like any other statement, so these scripts must not contain one.
    QStringList lista;
    bool bloco = false;
    ParaCadaLinha(ALinhas, [&](const QString& linha) {
        const QString maiuscula = linha.toUpper();
        if (maiuscula.contains(QLatin1String("CREATE PROCEDURE"))
            || maiuscula.contains(QLatin1String("CREATE OR ALTER PROCEDURE"))) {
            // Drops unfinished lines as the line splitter does. The opening line itself is added
            // just below, by the same statement that adds ordinary lines.
            lista.clear();
            bloco = true;
        }
        lista << linha;
        if (!TerminaEmPontoEVirgula(linha)) return;
        if (bloco) {
            // A procedure's inner statements end in ";" too, so the body is held together until
            // the lone "END;". Without such a line the rest of the script stays in lista and comes
            // back as the remainder.
            if (maiuscula != QLatin1String("END;")) return;
            bloco = false;
            const QString comando = Juntar(lista).trimmed();
            lista.clear();
            AExecutar(comando);
            return;
        }
        const QString comando = Juntar(lista).trimmed();
        lista.clear();
        if (comando.isEmpty()) return;
        try {
            AExecutar(comando);
        } catch (const std::exception& e) {
            // Both tests must hold. A DROP PROCEDURE refused for another reason, for example
            // because something depends on the procedure, still stops the version.
            if (!(comando.toUpper().contains(QLatin1String("DROP PROCEDURE"))
                  && zorv::messageOf(e).contains(QLatin1String("does not exist"))))
                throw;
        }
    });
    return Juntar(lista);
}

// Joined-lines splitter: the lines of a statement are joined with one blank, so a quoted text
// may run over several lines; a line ending in ";" ends the statement.
void TFrmAtualizaBanco::ExecutarScriptMemo(const QStringList& ALinhas, const ExecutorSQL& AExecutar)
{
    // "INSERT INTO T" and "VALUES (1);" become "INSERT INTO T VALUES (1);". A quoted text broken
    // over two lines gets one blank at the break, whatever spaces stood there, because the lines
    // arrive trimmed.
    QString acumulado;
    ParaCadaLinha(ALinhas, [&](const QString& linha) {
        if (acumulado.isEmpty())
            acumulado = linha;
        else {
            if (!acumulado.endsWith(u' ')) acumulado += u' ';
            acumulado += linha;
        }
        // Quotes are not followed, so a line inside a quoted text that happens to end in ";" would
        // cut the statement there. Texts in these scripts must not break at such a point.
        if (!TerminaEmPontoEVirgula(linha)) return;
        const QString comando = acumulado.trimmed();
        acumulado.clear();
        if (comando.isEmpty()) return;
        try {
            AExecutar(comando);
        } catch (const std::exception& e) {
            // The failing statement is added because a long script would otherwise give no hint of
            // the place. The new exception is a DatabaseError carrying text, so callers can no
            // longer ask it what kind of database error it was.
            throw zorv::DatabaseError(
                QStringLiteral("Erro ao executar comando SQL:\r\n%1\r\n\r\nSQL (primeiros 500 caracteres):\r\n%2...")
                    .arg(zorv::messageOf(e), comando.left(500)));
        }
    });
    // Unlike the other two splitters, this one refuses an unfinished statement itself, so it has
    // no remainder to return. The statements before it have been run by then; undoing them is left
    // to the caller's rollback.
    if (!acumulado.trimmed().isEmpty()) throw zorv::DatabaseError(kSemPontoEVirgula + acumulado.left(100));
}

// Shows what a version would send without touching a database: the same splitters run with an
// executor that only collects. No statement fails here, so the list also holds those whose errors
// a real run would forgive.
QStringList TFrmAtualizaBanco::Comandos(const TAtualizacaoInfo& AInfo)
{
    QStringList comandos;
    const ExecutorSQL guardar = [&](const QString& sql) { comandos << sql; };
    switch (AInfo.TipoExecucao) {
    case teLinhaALinha: ExecutarLinhaALinha(AInfo.Memo, guardar); break;
    case teFDScript: ExecutarFDScript(AInfo.Memo, guardar); break;
    case teScriptMemo3: ExecutarScriptMemo(AInfo.Memo, guardar); break;
    }
    return comandos;
}

// ---------------------------------------------------------------------------------------------
// Runner

TFrmAtualizaBanco::TFrmAtualizaBanco(Connection& AConexao, ProgressoAtualizacao AProgresso)
    : TFrmAtualizaBanco(AConexao, std::move(AProgresso), TOpcoes{})
{
}

TFrmAtualizaBanco::TFrmAtualizaBanco(Connection& AConexao, ProgressoAtualizacao AProgresso, TOpcoes AOpcoes)
    : FConexao(AConexao), FProgresso(std::move(AProgresso)), FOpcoes(AOpcoes)
{
}

// Failures come back as Sucesso false with a message, so the caller must look at the result. The
// runner lives outside the try block, which keeps its FResultado readable after an exception: the
// versions applied before the failure and the one that failed are still in it.
ResultadoAtualizacao TFrmAtualizaBanco::Executar(Connection& AConexao, ProgressoAtualizacao AProgresso, TOpcoes AOpcoes)
{
    TFrmAtualizaBanco runner(AConexao, std::move(AProgresso), AOpcoes);
    try {
        runner.ExecutarAtualizacoes();
    } catch (const std::exception& e) {
        runner.FResultado.Sucesso = false;
        runner.FResultado.Mensagem = zorv::messageOf(e);
    }
    return runner.FResultado;
}

void TFrmAtualizaBanco::VerificarConexao()
{
    if (!FConexao.isOpen()) throw zorv::DatabaseError(QStringLiteral("Conexão com banco de dados não está ativa"));
}

void TFrmAtualizaBanco::Progresso(int AVersao, const QString& ADescricao)
{
    if (FProgresso) FProgresso(AVersao, ADescricao);
}

void TFrmAtualizaBanco::MostrarMensagem(const QString& ATitulo, const QString& ATexto)
{
    if (FOpcoes.MostrarMensagens) TSistemaMensagens::Informar(ATexto, ATitulo);
}

// Applies what is missing in order and stops at the first failure, so no version is built on one
// that did not complete. Versions already committed stay, and the next start goes on from there.
// Unlike Executar, it reports a failure by throwing as well as in FResultado.
void TFrmAtualizaBanco::ExecutarAtualizacoes()
{
    FResultado = ResultadoAtualizacao{};
    try {
        VerificarConexao();
        CarregarAtualizacoes();
        // The hook sees the complete catalogue before anything has been applied, so it can change
        // entries; what it leaves there is what runs.
        if (FOpcoes.AjustarCatalogo) FOpcoes.AjustarCatalogo(FAtualizacoes);
        // Must come before the loop: the lock, the recording of a version and the classification
        // refresh all find the row by this code.
        FCodigoLinha = GarantirLinhaVersao();
        int atual = ObterVersaoAtual();
        FResultado.VersaoInicial = atual;
        FResultado.VersaoFinal = atual;
        for (const TAtualizacaoInfo& info : FAtualizacoes) {
            if (info.Versao == 0) continue;
            // Leaving the loop is right only because the versions rise with the slots. A limit of
            // 0 means none; with a limit of 30, version 31 ends the loop.
            if (FOpcoes.VersaoLimite > 0 && info.Versao > FOpcoes.VersaoLimite) break;
            if (atual < info.Versao) {
                AplicarAtualizacao(info);
                // Moves on even when another terminal applied the version. Starting from 46, the
                // loop takes 47, 48 and then 51, since the slots of 49 and 50 are empty. The local
                // number may lag behind the database, which does no harm: each attempt reads the
                // row again under its lock.
                atual = info.Versao;
                FResultado.VersaoFinal = atual;
            }
        }
        // A run limited to a version below 41 leaves the rows alone, because the refresh counts on
        // the table as version 41 leaves it.
        if (FOpcoes.VersaoLimite == 0 || FOpcoes.VersaoLimite >= 41) SincronizarClassificacao();
        // Limited runs skip the measuring; it belongs to a complete update.
        if (FOpcoes.VersaoLimite == 0) MedirIndicesNovos();
        FResultado.Sucesso = true;
    } catch (const std::exception& e) {
        const QString msg = zorv::messageOf(e);
        FResultado.Sucesso = false;
        FResultado.Mensagem = msg;
        MostrarMensagem(QStringLiteral("ERRO"), QStringLiteral("ERRO: %1").arg(msg));
        throw zorv::DatabaseError(msg);
    }
}

// Firebird keeps an index's selectivity as it was measured when the index was built; an index
// built on an empty table (every index of a new database) keeps 0, which the optimizer takes
// for a perfect index: "EMPRESA = :E AND REFERENCIA = :R" then also walks the whole company
// index. Indexes never measured are measured once their table holds rows. A failure here only
// leaves the old figures: the start goes on.
void TFrmAtualizaBanco::MedirIndicesNovos()
{
    try {
        std::vector<std::pair<QString, QString>> indices;  // table, index
        {
            // Picks active indexes of user tables whose statistic is 0 or null. The order by table
            // lets the loop below look for rows once per table and not once per index.
            Query q(FConexao, QStringLiteral(
                "SELECT TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I "
                "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME "
                "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                "AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 AND COALESCE(I.RDB$STATISTICS, 0) = 0 ORDER BY 1, 2"));
            q.open();
            while (q.next()) indices.emplace_back(q.value(0).toString(), q.value(1).toString());
        }
        // Quoted names are taken literally, so lower case, blanks or $ do no harm. A quote within
        // the name is doubled: A"B becomes "A""B".
        const auto nome = [](QString n) { return QLatin1Char('"') + n.replace(u'"', QLatin1String("\"\"")) + QLatin1Char('"'); };
        QString tabela;
        bool temLinhas = false;
        for (const auto& [t, indice] : indices) {
            if (t != tabela) {
                tabela = t;
                // Fetches at most one row; counting a large table just to learn whether it is
                // empty would slow the start. The indexes of an empty table keep their 0 and are
                // looked at again in the next complete run.
                temLinhas = !FConexao.scalar(QStringLiteral("SELECT FIRST 1 1 FROM ") + nome(t)).isNull();
            }
            if (temLinhas) FConexao.execute(QStringLiteral("SET STATISTICS INDEX ") + nome(indice));
        }
    } catch (const std::exception&) {
    }
}

// The active version row, created ("001") when there is none. The base schema's unique index
// on the active row makes a second terminal's insert fail; it then reads the first one's row.
int TFrmAtualizaBanco::GarantirLinhaVersao()
{
    // Returns the row's CODIGO. The INSERT does not supply that code, so even the terminal that
    // creates the row goes round the loop once more and reads it with the SELECT.
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        {
            Query q(FConexao, QStringLiteral("SELECT FIRST 1 CODIGO, VERSAO_BANCO, VERSAO_SISTEMA, DATA_VERSAO_SISTEMA, "
                                             "DATA_VERSAO_BANCO, OBSERVACOES, ATIVO FROM CONFIG_VERSAO "
                                             "WHERE ATIVO = 'SIM' ORDER BY CODIGO"));
            q.open();
            if (q.next()) return q.value(0).toInt();
        }
        const QDate hoje = QDate::currentDate();
        try {
            FConexao.startTransaction();
            // Version '001' lies below the first entry of the catalogue, so a database without a
            // version row goes through every version, from 2 on.
            Query ins(FConexao, QStringLiteral("INSERT INTO CONFIG_VERSAO (VERSAO_BANCO, VERSAO_SISTEMA, "
                                               "DATA_VERSAO_SISTEMA, DATA_VERSAO_BANCO, ATIVO, OBSERVACOES) "
                                               "VALUES ('001', '6.0.0.1', :HOJE, :AGORA, 'SIM', :OBS)"));
            ins.bind(QStringLiteral("HOJE"), hoje)
                .bind(QStringLiteral("AGORA"), QDateTime(hoje, QTime(0, 0)))
                .bind(QStringLiteral("OBS"), QStringLiteral("Configuração inicial do sistema"));
            ins.exec();
            FConexao.commit();
        } catch (const zorv::db::Error& e) {
            // The failed INSERT leaves its transaction open. It must be ended before the loop
            // starts again, both to read what the other terminal committed and to allow a new
            // startTransaction.
            if (FConexao.inTransaction()) FConexao.rollback();
            if (!(e.isUniqueViolation() || e.isLockConflict())
                || relogio.elapsed() > qint64(FOpcoes.EsperaMaximaSegundos) * 1000)
                throw;
            // Another terminal created the row at the same moment: read it.
        } catch (...) {
            if (FConexao.inTransaction()) FConexao.rollback();
            throw;
        }
    }
}

// A program killed while a version's CREATE TABLE was committing can leave the new table's
// pages registered (RDB$PAGES is written outside any transaction) for a relation id that no
// table holds: the table itself was rolled back, and so was the database's counter of
// relation ids (RDB$DATABASE.RDB$RELATION_ID, the next id to give). The next CREATE TABLE
// takes that id again and its primary key fails ("cannot create index"). The failed attempt
// moves the counter on, and so does a throw-away table, which, when it takes a stale id,
// releases that id's pages as it is dropped. Stale ids behind the counter are harmless.
bool TFrmAtualizaBanco::HaPaginasOrfas()
{
    // Looks for stale ids anywhere, including those the counter has already passed. It only
    // decides whether a failed version deserves a repair and a new attempt; RepararPaginasOrfas
    // then deals with the ids still ahead.
    return FConexao
               .scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$PAGES P WHERE P.RDB$RELATION_ID IS NOT NULL AND NOT EXISTS "
                                      "(SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)"))
               .toInt()
           > 0;
}

int TFrmAtualizaBanco::RepararPaginasOrfas()
{
    // Stale ids the counter has not passed yet.
    const QString adiante = QStringLiteral(
        "SELECT COUNT(*) FROM RDB$PAGES P WHERE P.RDB$RELATION_ID >= (SELECT RDB$RELATION_ID FROM RDB$DATABASE) "
        "AND NOT EXISTS (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)");
    int tabelas = 0;
    // Each throw-away table uses up one id. With the counter at 200 and a stale id 201, the first
    // table takes 200 and the second 201; the count ahead is then 0 and the loop ends with 2. The
    // limit of 16 keeps a database with many stale ids from holding the start in this loop.
    for (; tabelas < 16 && FConexao.scalar(adiante).toInt() > 0; ++tabelas) {
        Progresso(0, QStringLiteral("Reparando o banco de dados após uma atualização interrompida..."));
        const QString tabela = QStringLiteral("ZORV_REPARO_%1").arg(tabelas);
        // A repair that was itself interrupted may have left a table of this name. It is then only
        // dropped, since creating it again would fail.
        if (FConexao.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N"),
                            {{QStringLiteral("N"), tabela}})
                .toInt()
            == 0)
            FConexao.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(tabela));
        FConexao.execute(QStringLiteral("DROP TABLE %1").arg(tabela));
    }
    // Asked again after the loop, because the loop also ends on reaching its limit.
    if (FConexao.scalar(adiante).toInt() > 0)
        throw zorv::DatabaseError(QStringLiteral("o banco de dados guarda páginas de uma tabela que não existe mais e não "
                                                 "pôde ser reparado; faça um backup e uma restauração do banco."));
    return tabelas;
}

// Reads without a lock, so the number is a starting point and not a decision. "046" gives 46; a
// missing row, a text that is no number or a failed query gives 0. From 0 the runner tries every
// version, and TravarLinhaVersao reads the row again before anything is changed.
int TFrmAtualizaBanco::ObterVersaoAtual()
{
    try {
        Query q(FConexao, QStringLiteral("SELECT FIRST 1 VERSAO_BANCO FROM CONFIG_VERSAO WHERE ATIVO = 'SIM' ORDER BY CODIGO"));
        q.open();
        if (!q.next()) return 0;
        bool ok = false;
        const int v = q.value(0).toString().trimmed().toInt(&ok);
        return ok ? v : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

namespace {
// Another transaction holds the version row: another terminal is applying this version.
struct ConflitoNaLinhaVersao : std::exception {
    // As it derives from std::exception, its handler in AplicarAtualizacao has to stand before the
    // general one; otherwise waiting for another terminal would be handled as a failure.
    const char* what() const noexcept override { return "version row locked"; }
};
} // namespace

// Repeats AplicarNaTransacao until the version is in place, here or through another terminal. A
// locked row means waiting, stale pages mean a repair and another try, and anything else ends in
// one DatabaseError that names the version.
void TFrmAtualizaBanco::AplicarAtualizacao(const TAtualizacaoInfo& AInfo)
{
    Progresso(AInfo.Versao, AInfo.Descricao);
    QElapsedTimer relogio;
    relogio.start();
    int reparos = 0;
    try {
        for (;;) {
            try {
                // False means that the row already held this version or a later one when it was
                // locked. Such versions are listed apart from those applied here.
                if (AplicarNaTransacao(AInfo))
                    FResultado.Aplicadas.push_back(AInfo.Versao);
                else
                    FResultado.FeitasPorOutro.push_back(AInfo.Versao);
                break;
            } catch (const ConflitoNaLinhaVersao&) {
                // The clock starts with the version, so repairs count towards the limit too. With
                // EsperaMaximaSegundos at 600 it gives up after 600000 ms and the message speaks
                // of 10 minutes.
                if (relogio.elapsed() > qint64(FOpcoes.EsperaMaximaSegundos) * 1000)
                    throw zorv::DatabaseError(
                        QStringLiteral("outro terminal está atualizando o banco de dados há mais de %1 minutos.")
                            .arg(FOpcoes.EsperaMaximaSegundos / 60));
                Progresso(AInfo.Versao,
                          QStringLiteral("Aguardando outro terminal atualizar o banco de dados (versão %1)...")
                              .arg(AInfo.Versao));
                // TravarLinhaVersao has already rolled back, so nothing is held during the pause.
                // Without it the loop would ask the server again without a break.
                QThread::msleep(100);
            } catch (const std::exception&) {
                // A version that fails on a database left by a program killed in the middle of
                // an update (stale pages, see RepararPaginasOrfas) is tried again after the
                // repair, a few times at most; any other failure stands.
                if (FConexao.inTransaction()) FConexao.rollback();
                // The failed transaction is rolled back first, so the search for stale pages does
                // not run inside it. The plain throw passes the original exception to the outer
                // handler, which adds the version number to its message.
                if (reparos >= 3 || !HaPaginasOrfas()) throw;
                ++reparos;
                RepararPaginasOrfas();
                Progresso(AInfo.Versao, AInfo.Descricao);
            }
        }
    } catch (const std::exception& e) {
        // Covers failures that left a transaction open, including one raised during the repair. An
        // error in the rollback itself is swallowed, as it would hide the message that explains
        // the failure.
        if (FConexao.inTransaction()) {
            try {
                FConexao.rollback();
            } catch (...) {
            }
        }
        FResultado.VersaoComFalha = AInfo.Versao;
        const QString msg = QStringLiteral("Erro na atualização para versão %1: %2").arg(AInfo.Versao).arg(zorv::messageOf(e));
        MostrarMensagem(QStringLiteral("Erro na atualização"), msg);
        throw zorv::DatabaseError(msg);
    }
    // Runs after the commit and outside the try block, also when another terminal applied the
    // version. An exception here does not undo the version, which counts as applied at the next
    // start, so the action would not be repeated.
    if (AInfo.AcaoEspecial) AInfo.AcaoEspecial();
}

// One attempt: (the version's preparation, committed apart under the row's lock), lock the
// row, re-read the version, run, check, record, commit. False when
// another terminal had applied the version already; ConflitoNaLinhaVersao while another
// terminal holds the row (the caller waits and tries again).
bool TFrmAtualizaBanco::AplicarNaTransacao(const TAtualizacaoInfo& AInfo)
{
    // A table's indexes dropped in the same commit as the table itself: the commit releases
    // the table's pages and erases its rows of RDB$PAGES outside the transaction, and writes
    // them to disk before the transaction is committed. A program killed in between leaves the
    // table and its indexes (the transaction is rolled back) without an index root page; every
    // later drop of those indexes, and of the table, then fails ("page 0 is of wrong type"), and
    // no statement can give the table its pages back. A table without indexes is dropped again
    // without trouble after such a kill, so the versions that drop a table first drop its indexes
    // in a commit of their own (the version's preparation); a failure is rolled back by the
    // caller.
    if (!AInfo.Preparo.isEmpty()) {
        FConexao.startTransaction();
        // The row is locked for the preparation too: a terminal that comes late must not drop the
        // indexes of a table that another one has already rebuilt.
        if (TravarLinhaVersao() >= AInfo.Versao) {
            FConexao.rollback();
            return false;
        }
        ExecutarScript(AInfo.Preparo, teLinhaALinha);
        FConexao.commit();
    }
    // The preparation's commit released the lock, and another terminal may have applied the
    // version in between. That is why the row is locked and its version compared a second time.
    FConexao.startTransaction();
    const int versaoNaLinha = TravarLinhaVersao();
    if (versaoNaLinha >= AInfo.Versao) {
        FConexao.rollback();
        return false;
    }
    // Must come before the result check, because the expected queries of these versions are built
    // from the table that could not be loaded. The open transaction is rolled back by the caller.
    if (!AInfo.Indisponivel.isEmpty()) throw zorv::DatabaseError(AInfo.Indisponivel);
    // The check costs several queries, so it runs beforehand only for versions that allow
    // skipping. An empty list means that nothing is missing; then the version is just recorded.
    const bool jaAplicada = AInfo.PularSeJaAplicada && VerificarResultado(AInfo).isEmpty();
    if (!jaAplicada) {
        ExecutarScript(AInfo.Memo, AInfo.TipoExecucao);
        // Done before the commit, so a script that ran without errors but left something out is
        // undone as a whole. This also catches the failures that the splitters let pass.
        const QStringList faltas = VerificarResultado(AInfo);
        if (!faltas.isEmpty())
            throw zorv::DatabaseError(QStringLiteral("o banco de dados não ficou como a versão exige: %1.")
                                          .arg(faltas.join(QLatin1String("; "))));
    }
    Query grava(FConexao, QStringLiteral("UPDATE CONFIG_VERSAO SET VERSAO_BANCO = :VERSAO, DATA_VERSAO_BANCO = :AGORA, "
                                         "OBSERVACOES = :OBS WHERE CODIGO = :CODIGO"));
    // Padded to three digits, in the form of the first row's "001": 7 becomes "007" and 48 becomes
    // "048". The number is written in the script's own transaction, so neither can be committed
    // without the other.
    grava.bind(QStringLiteral("VERSAO"), QStringLiteral("%1").arg(AInfo.Versao, 3, 10, QLatin1Char('0')))
        .bind(QStringLiteral("AGORA"), QDateTime::currentDateTime())
        .bind(QStringLiteral("OBS"), AInfo.Descricao)
        .bind(QStringLiteral("CODIGO"), FCodigoLinha);
    grava.exec();
    FConexao.commit();
    return true;
}

// Locks the version row in the open transaction and returns the version it holds (0 when
// it is not a number); rolls back and throws ConflitoNaLinhaVersao while another terminal
// holds the row, rolls back and rethrows on any other failure.
int TFrmAtualizaBanco::TravarLinhaVersao()
{
    // Needs an open transaction, because the lock lasts until that transaction is committed or
    // rolled back. On any exception the transaction is already closed when the caller sees it.
    try {
        Query trava(FConexao, QStringLiteral("SELECT VERSAO_BANCO FROM CONFIG_VERSAO WHERE CODIGO = :CODIGO WITH LOCK"));
        trava.bind(QStringLiteral("CODIGO"), FCodigoLinha).open();
        if (!trava.next()) throw zorv::DatabaseError(QStringLiteral("a linha de versão do banco de dados não existe mais."));
        bool ok = false;
        const int versao = trava.value(0).toString().trimmed().toInt(&ok);
        // Closes the cursor, not the lock: the row stays held while the caller works on the
        // version.
        trava.close();
        return ok ? versao : 0;
    } catch (const zorv::db::Error& e) {
        // The rollback comes first so that the caller can wait and begin a new transaction. Only a
        // lock conflict becomes ConflitoNaLinhaVersao; other database errors keep their type and
        // end the attempt.
        FConexao.rollback();
        if (e.isLockConflict()) throw ConflitoNaLinhaVersao();
        throw;
    } catch (...) {
        FConexao.rollback();
        throw;
    }
}

// Runs a script in the transaction the caller has opened, and neither commits nor rolls back. One
// Query serves for all the statements, its text being replaced each time.
void TFrmAtualizaBanco::ExecutarScript(const QStringList& ALinhas, TTipoExecucao ATipo)
{
    Query q(FConexao);
    const ExecutorSQL executar = [&](const QString& sql) {
        q.setSql(sql);
        q.exec();
    };
    QString restante;
    switch (ATipo) {
    case teLinhaALinha: restante = ExecutarLinhaALinha(ALinhas, executar); break;
    case teFDScript: restante = ExecutarFDScript(ALinhas, executar); break;
    case teScriptMemo3: ExecutarScriptMemo(ALinhas, executar); break;
    }
    // The catalogue's splitters drop what is left after the last statement; here it stops the
    // version instead, so a script cut short is never recorded as applied.
    if (!restante.trimmed().isEmpty()) throw zorv::DatabaseError(kSemPontoEVirgula + restante.left(100));
}

// Returns one phrase per unmet expectation, and an empty list when everything holds.
// AplicarNaTransacao uses it twice, before the script to see whether it can be skipped and after
// it to decide on the commit. It goes through the whole list and does not stop at the first gap,
// so the error names them together.
QStringList TFrmAtualizaBanco::VerificarResultado(const TAtualizacaoInfo& AInfo)
{
    QStringList faltas;
    Query q(FConexao);
    // A query without a row counts as 0. The cursor is closed before the next expectation gives
    // the same Query another text.
    auto conta = [&](const QString& sql, const zorv::db::Params& params) {
        q.setSql(sql);
        q.bind(params);
        q.open();
        const qint64 n = q.next() ? q.value(0).toInt64() : 0;
        q.close();
        return n;
    };
    for (const TObjetoEsperado& o : AInfo.Resultado) {
        using T = TObjetoEsperado::Tipo;
        if (o.tipo == T::Consulta) {
            const qint64 n = conta(o.nome, {});
            // Gives, for instance, "produtos sem CONTROLA_ESTOQUE: 3 em vez de 0".
            if (n != o.esperado) faltas << QStringLiteral("%1: %2 em vez de %3").arg(o.descricao).arg(n).arg(o.esperado);
            continue;
        }
        QString sql;
        QString nomeTipo;
        // Serves the kinds that look up a single name; a column replaces it with its table and
        // column.
        zorv::db::Params params{{QStringLiteral("N"), o.nome}};
        switch (o.tipo) {
        case T::Tabela:
            // Firebird keeps tables and views together in RDB$RELATIONS, and only a view has
            // RDB$VIEW_BLR filled. Without that test a view could pass for a table of the same
            // name.
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N AND RDB$VIEW_BLR IS NULL");
            nomeTipo = QStringLiteral("a tabela");
            break;
        case T::Visao:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N AND RDB$VIEW_BLR IS NOT NULL");
            nomeTipo = QStringLiteral("a visão");
            break;
        case T::Coluna: {
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C");
            // In "VENDAS.VLR_IS" the dot is at 6, which gives the table "VENDAS" and the column
            // "VLR_IS".
            const int ponto = o.nome.indexOf(u'.');
            params = {{QStringLiteral("T"), o.nome.left(ponto)}, {QStringLiteral("C"), o.nome.mid(ponto + 1)}};
            nomeTipo = QStringLiteral("a coluna");
            break;
        }
        case T::Restricao:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = :N");
            nomeTipo = QStringLiteral("a restrição");
            break;
        case T::Indice:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :N");
            nomeTipo = QStringLiteral("o índice");
            break;
        case T::Gatilho:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :N");
            nomeTipo = QStringLiteral("o gatilho");
            break;
        case T::Procedimento:
            sql = QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :N");
            nomeTipo = QStringLiteral("o procedimento");
            break;
        // Queries were dealt with before the switch; the case is here so that the switch names
        // every kind.
        case T::Consulta: break;
        }
        // One comparison serves both directions: an object that is missing but wanted gives "falta
        // a tabela X", one that is present but unwanted gives "ainda existe o índice X".
        const bool existe = conta(sql, params) > 0;
        if (existe != o.presente)
            faltas << (o.presente ? QStringLiteral("falta %1 %2") : QStringLiteral("ainda existe %1 %2")).arg(nomeTipo, o.nome);
    }
    return faltas;
}

// A program that ships a newer classification table than the one the database holds (by the
// table's date in DATA_ATUALIZACAO) brings the rows to it, once, under the version row's lock
// so terminals starting together do it one after the other. Nothing happens before version 41.
void TFrmAtualizaBanco::SincronizarClassificacao()
{
    if (ObterVersaoAtual() < 41) return;
    if (FConexao.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CAD_CST_IBS_CBS'")).toInt() == 0)
        return;
    const TTabelaClassificacaoTributaria& tabela = TTabelaClassificacaoTributaria::Oficial();
    // Compares the newest date among the active rows with the date of the shipped table. No active
    // row, or none with a date, counts as outdated. A database with an equal or newer date is left
    // alone, so an older program on another terminal does not take the rows back.
    const auto desatualizada = [&] {
        Query q(FConexao, QStringLiteral("SELECT CAST(MAX(DATA_ATUALIZACAO) AS DATE) FROM CAD_CST_IBS_CBS WHERE ATIVO = 'SIM'"));
        q.open();
        const QDate d = q.next() ? q.value(0).toDate() : QDate();
        return !d.isValid() || d < tabela.Data();
    };
    // A first look without a lock, which spares the usual start, where the rows are current, from
    // touching the version row.
    if (!desatualizada()) return;
    const QString descricao = QStringLiteral("Atualizar tabela CAD_CST_IBS_CBS pela tabela oficial de %1")
                                  .arg(tabela.Data().toString(QStringLiteral("dd/MM/yyyy")));
    Progresso(41, descricao);
    FConexao.startTransaction();
    try {
        Query trava(FConexao, QStringLiteral("SELECT VERSAO_BANCO FROM CONFIG_VERSAO WHERE CODIGO = :CODIGO WITH LOCK"));
        // The version read here is not used; the statement is run for its lock. Closing the cursor
        // keeps the row held until the commit or rollback below.
        trava.bind(QStringLiteral("CODIGO"), FCodigoLinha).open();
        trava.close();
        // Asked again under the lock, since another terminal may have brought the rows up to date
        // while this one waited. In that case the commit just releases the lock.
        if (desatualizada()) {
            Query q(FConexao);
            ExecutarScriptMemo(tabela.ScriptSincronizacao().split(u'\n'), [&](const QString& sql) {
                q.setSql(sql);
                q.exec();
            });
        }
        FConexao.commit();
    } catch (const std::exception& e) {
        // Undoes a partial refresh, so the rows remain those of the older table. The versions
        // applied earlier in the run were committed on their own and stay, although the exception
        // marks the run as failed.
        if (FConexao.inTransaction()) FConexao.rollback();
        const QString msg = QStringLiteral("Erro na atualização da tabela de classificação tributária: %1")
                                .arg(zorv::messageOf(e));
        MostrarMensagem(QStringLiteral("Erro na atualização"), msg);
        throw zorv::DatabaseError(msg);
    }
}
