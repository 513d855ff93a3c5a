// The catalogue of the schema update: each version's description, its script (a file of
// scripts/, compiled in as ":/schema/<version>.sql"), its splitter, what the database must
// hold once it is applied and whether it is skipped when already there. The rows of the
// IBS/CBS classification table (versions 23, 30 to 34 and 41) are built from the official
// files the program ships (see TTabelaClassificacaoTributaria), and so are the states and
// countries of version 74 and the NCM codes of version 81: those parts are made by the entry's
// Montar (poeDosArquivos below), which runs only for a database below the version.
//
// A version whose script is a file of scripts/ is added as the others are:
//   poe(<slot: version - 2>, TAtualizacaoInfo::Create(<version>, Script(QStringLiteral("<version>")),
//       S("<description>"), L), {<what it leaves: Tab(...), Col(...), ...>}, <skip when there>);
//
// How the splitters read the scripts (see TAtualizacaoBanco): lines are trimmed; a line
// starting with "--" is a comment; a statement ends on a line whose last character is ";".
// Line-splitter blocks (CREATE TRIGGER, EXECUTE BLOCK) and procedure-splitter blocks
// (CREATE [OR ALTER] PROCEDURE) end only on a line that is exactly "END;", so inner ENDs of
// those bodies are written without a semicolon.
//
// Firebird 3 keeps names to 31 characters; where a name was longer it is shortened:
//   IDX_CAD_PRODUTOS_CODBARRAS_COD    (barcode index, versions 15 and base schema)
//   IDX_VENDAS_ITENS_CST_CODIGO       (index on VENDAS_ITENS.CST_IBS_CBS, version 36)
//   CHK_QTD_BLOQUEIO_POSITIVA         (ESTOQUE_BLOQUEIOS, version 7)
//   CHK_CST_<indicator column>        (the seven indicator checks of CAD_CST_IBS_CBS, version 28)
//   TRANSPORTADORA_END_COMPLETO       (the carrier's full address in VIEW_ROMANEIO, version 47)
#include "domain/schema/TAtualizacaoBanco.h"

#include "domain/TTabelaClassificacaoTributaria.h"
#include "platform/core/Csv.h"
#include "platform/core/Exceptions.h"
#include "platform/db/TextSearch.h"
#include "platform/fiscal/FiscalPaths.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

QString TAtualizacaoBanco::Script(const QString& ANome)
{
    QFile f(QStringLiteral(":/schema/%1.sql").arg(ANome));
    if (!f.open(QIODevice::ReadOnly))
        throw zorv::InOutError(QStringLiteral("Script de atualização %1 não encontrado no programa.").arg(ANome));
    return QString::fromUtf8(f.readAll());
}

namespace {

using Tipo = TObjetoEsperado::Tipo;

TObjetoEsperado Obj(Tipo t, const QString& n, bool presente = true)
{
    TObjetoEsperado o;
    o.tipo = t;
    o.nome = n;
    o.presente = presente;
    return o;
}
TObjetoEsperado Tab(const QString& n)
{
    return Obj(Tipo::Tabela, n);
}
TObjetoEsperado SemTab(const QString& n)
{
    return Obj(Tipo::Tabela, n, false);
}
TObjetoEsperado Vis(const QString& n)
{
    return Obj(Tipo::Visao, n);
}
TObjetoEsperado Col(const QString& n)
{
    return Obj(Tipo::Coluna, n);
}
TObjetoEsperado SemCol(const QString& n)
{
    return Obj(Tipo::Coluna, n, false);
}
TObjetoEsperado Res(const QString& n)
{
    return Obj(Tipo::Restricao, n);
}
TObjetoEsperado SemRes(const QString& n)
{
    return Obj(Tipo::Restricao, n, false);
}
TObjetoEsperado Ind(const QString& n)
{
    return Obj(Tipo::Indice, n);
}
TObjetoEsperado SemInd(const QString& n)
{
    return Obj(Tipo::Indice, n, false);
}
TObjetoEsperado Gat(const QString& n)
{
    return Obj(Tipo::Gatilho, n);
}
TObjetoEsperado Proc(const QString& n)
{
    return Obj(Tipo::Procedimento, n);
}
TObjetoEsperado Cons(const QString& sql, qint64 esperado, const QString& descricao)
{
    TObjetoEsperado o = Obj(Tipo::Consulta, sql);
    o.esperado = esperado;
    o.descricao = descricao;
    return o;
}

QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The cClassTrib codes a part of the classification table inserts (third value of each row).
QStringList CodigosDaParte(const QString& AScript)
{
    static const QRegularExpression re(QStringLiteral(R"(VALUES\s*\(\s*'(\d+)',\s*'(?:[^']|'')*',\s*'(\d+)')"));
    QStringList codigos;
    auto it = re.globalMatch(AScript);
    while (it.hasNext()) {
        const auto m = it.next();
        codigos << QStringLiteral("'%1%2'").arg(m.captured(1), m.captured(2));
    }
    return codigos;
}

TObjetoEsperado LinhasDaParte(const QString& AScript)
{
    const QStringList codigos = CodigosDaParte(AScript);
    return Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE CST_CODIGO || CCLASSTRIB IN (%1)")
                    .arg(codigos.join(QLatin1String(", "))),
                codigos.size(), QStringLiteral("%1 linhas da tabela de classificação tributária").arg(codigos.size()));
}

// The rows of a shipped reference table (share/fiscal/reference/<name>, fields separated by
// ";", a header line), each with as many fields as the header.
QList<QStringList> TabelaReferencia(const QString& ANome)
{
    const QString arquivo = zorv::fiscal::FiscalPaths::dataFile(QStringLiteral("reference/") + ANome);
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw zorv::InOutError(QStringLiteral("Não foi possível ler a tabela %1: %2").arg(arquivo, f.errorString()));
    zorv::CsvReader r(QString::fromUtf8(f.readAll()), u';');
    QStringList campos;
    if (!r.next(campos)) throw zorv::InOutError(QStringLiteral("%1: arquivo vazio").arg(arquivo));
    const qsizetype colunas = campos.size();
    QList<QStringList> linhas;
    while (r.next(campos)) {
        if (campos.size() == 1 && campos[0].trimmed().isEmpty()) continue;
        if (r.lastRecordBroken() || campos.size() != colunas)
            throw zorv::InOutError(QStringLiteral("%1, linha %2: %3 campos em vez de %4")
                                       .arg(arquivo)
                                       .arg(r.lineNumber())
                                       .arg(campos.size())
                                       .arg(colunas));
        linhas << campos;
    }
    return linhas;
}

QString Texto(const QString& AValor)
{
    return QLatin1Char('\'') + QString(AValor).replace(u'\'', QLatin1String("''")) + QLatin1Char('\'');
}

int Numero(const QString& AValor, const QString& ATabela)
{
    bool ok = false;
    const int n = AValor.trimmed().toInt(&ok);
    if (!ok) throw zorv::InOutError(QStringLiteral("%1: código inválido \"%2\"").arg(ATabela, AValor));
    return n;
}

// The states (ufs.csv: IBGE code, abbreviation, name, region) and countries (paises.csv:
// code, name) the program ships, as blocks that add each one the database lacks, and the region
// of a state that has none; what the database holds stays as it is. A block holds at most 60
// rows: the whole table would be one statement too large for the engine.
struct EstadosEPaises {
    QStringList linhas; // the blocks, as lines
    QStringList ufs; // the abbreviations, quoted
    QStringList paises; // the country codes
};

EstadosEPaises ScriptEstadosEPaises()
{
    EstadosEPaises r;
    QStringList comandos;
    for (const QStringList& e : TabelaReferencia(QStringLiteral("ufs.csv"))) {
        const QString uf = Texto(e[1].trimmed().toUpper());
        const QString regiao = Texto(e[3].trimmed());
        r.ufs << uf;
        comandos << QStringLiteral("  IF (NOT EXISTS(SELECT 1 FROM ESTADOS WHERE UF = %1)) THEN "
                                   "INSERT INTO ESTADOS (COD_UF, UF, NOME, REGIAO) VALUES (%2, %1, %3, %4);")
                        .arg(uf)
                        .arg(Numero(e[0], QStringLiteral("ufs.csv")))
                        .arg(Texto(e[2].trimmed()), regiao);
        comandos << QStringLiteral("  UPDATE ESTADOS SET REGIAO = %1 WHERE UF = %2 AND REGIAO IS NULL;").arg(regiao, uf);
    }
    for (const QStringList& p : TabelaReferencia(QStringLiteral("paises.csv"))) {
        const int codigo = Numero(p[0], QStringLiteral("paises.csv"));
        r.paises << QString::number(codigo);
        comandos << QStringLiteral("  IF (NOT EXISTS(SELECT 1 FROM PAISES WHERE CODIGO = %1)) THEN "
                                   "INSERT INTO PAISES (CODIGO, NOME) VALUES (%1, %2);")
                        .arg(codigo)
                        .arg(Texto(p[1].trimmed()));
    }
    for (qsizetype i = 0; i < comandos.size(); i += 60) {
        r.linhas << QStringLiteral("EXECUTE BLOCK AS") << QStringLiteral("BEGIN") << comandos.mid(i, 60)
                 << QStringLiteral("END;");
    }
    return r;
}

// The official NCM table (ncm.csv: code with its dots, description, dates and act; chapters,
// headings and subheadings among the eight-digit codes). A code's own text often reads only
// "-- Outros": what it is comes from its subheadings ("0101.2", "0101.29", "0101.29.0") and its
// own text joined by " - ", the heading ("01.01") first only when every one of them reads
// "Outros", a letter the database cannot hold without its accent, cut to the column's 500
// characters; a new database's seed
// (scripts/reference-seed.py) writes the same text.
struct TabelaNCM {
    QStringList linhas; // blocks that add each code the database lacks
    QList<QStringList> partes; // the codes, quoted, a thousand a part
};

QString ParteNCM(const QString& ATexto)
{
    static const QRegularExpression traco(QStringLiteral("^[\\s\\-\\x{2013}]+"));
    QString t = QString(ATexto).remove(traco).trimmed();
    while (t.endsWith(u':')) t.chop(1);
    return t.trimmed();
}

QString DescricaoNCM(const QString& ACodigo, const QHash<QString, QString>& ATextos)
{
    static const QStringList genericos = {QStringLiteral("outros"), QStringLiteral("outras"), QStringLiteral("outro"),
                                          QStringLiteral("outra")};
    const QString d = QString(ACodigo).remove(u'.');
    QStringList partes;
    for (const QString& nivel :
         {d.left(4) + u'.' + d.mid(4, 1), d.left(4) + u'.' + d.mid(4, 2), d.left(4) + u'.' + d.mid(4, 2) + u'.' + d.mid(6, 1)}) {
        if (nivel != ACodigo && ATextos.contains(nivel)) partes << ParteNCM(ATextos.value(nivel));
    }
    partes << ParteNCM(ATextos.value(ACodigo));
    partes.removeAll(QString());
    const QString posicao = d.left(2) + u'.' + d.mid(2, 2);
    const bool soGenericos =
        std::all_of(partes.cbegin(), partes.cend(), [](const QString& p) { return genericos.contains(p.toLower()); });
    if (soGenericos && ATextos.contains(posicao)) partes.prepend(ParteNCM(ATextos.value(posicao)));
    QString texto;
    for (const QChar c : partes.join(QLatin1String(" - "))) {
        if (zorv::db::storableText(QString(c))) {
            texto += c;
            continue;
        }
        // A letter the database's texts cannot hold ("ẽ") without its accent.
        for (const QChar d : QString(c).normalized(QString::NormalizationForm_D))
            if (d.category() != QChar::Mark_NonSpacing && zorv::db::storableText(QString(d))) texto += d;
    }
    if (texto.size() > 500) texto = texto.left(499).trimmed() + QChar(0x2026);
    return texto;
}

TabelaNCM ScriptTabelaNCM()
{
    TabelaNCM r;
    QHash<QString, QString> textos;
    QStringList codigos;
    for (const QStringList& l : TabelaReferencia(QStringLiteral("ncm.csv"))) {
        const QString codigo = l[0].trimmed();
        textos.insert(codigo, l[1].trimmed());
        if (QString(codigo).remove(u'.').size() == 8) codigos << codigo;
    }
    if (codigos.isEmpty()) throw zorv::InOutError(QStringLiteral("ncm.csv: nenhum código NCM de oito dígitos"));
    QStringList comandos;
    for (const QString& codigo : codigos) {
        const QString c = Texto(QString(codigo).remove(u'.'));
        comandos << QStringLiteral("  IF (NOT EXISTS(SELECT 1 FROM CAD_NCM WHERE CODIGO = %1)) THEN "
                                   "INSERT INTO CAD_NCM (CODIGO, DESCRICAO, ATIVO, INDESCALA) VALUES (%1, %2, 'SIM', 'NAO');")
                        .arg(c, Texto(DescricaoNCM(codigo, textos)));
    }
    // At most 40 codes a block: a statement of the engine holds 64 KB.
    for (qsizetype i = 0; i < comandos.size(); i += 40) {
        r.linhas << QStringLiteral("EXECUTE BLOCK AS") << QStringLiteral("BEGIN") << comandos.mid(i, 40)
                 << QStringLiteral("END;");
    }
    for (qsizetype i = 0; i < codigos.size(); i += 1000) {
        QStringList parte;
        for (const QString& codigo : codigos.mid(i, 1000)) parte << Texto(QString(codigo).remove(u'.'));
        r.partes << parte;
    }
    return r;
}

// The sizes of the five parts of versions 30 to 34; the last takes the rest of the table.
const std::vector<int> kPartesClassificacao = {30, 40, 25, 21, 0};

} // namespace

void TAtualizacaoBanco::CarregarCatalogo()
{
    for (auto& a : FAtualizacoes) a = TAtualizacaoInfo{};

    auto poe = [this](int slot, TAtualizacaoInfo info, std::vector<TObjetoEsperado> resultado, bool pular = false) {
        info.Resultado = std::move(resultado);
        info.PularSeJaAplicada = pular;
        FAtualizacoes[std::size_t(slot)] = std::move(info);
    };
    // A version that makes its statements (and the checks of what they leave) from the files
    // the program ships: montar adds them to the entry, for a database below the version only
    // (reading and composing the files is most of a start's work otherwise). A file it cannot
    // read leaves the version unavailable: applying it stops the update with the reason.
    auto poeDosArquivos = [&poe](int slot, TAtualizacaoInfo info, std::vector<TObjetoEsperado> resultado, bool pular,
                                 std::function<void(TAtualizacaoInfo&)> montar) {
        info.Montar = [montar = std::move(montar)](TAtualizacaoInfo& i) {
            try {
                montar(i);
            } catch (const std::exception& e) {
                i.Indisponivel = zorv::messageOf(e);
            }
        };
        poe(slot, std::move(info), std::move(resultado), pular);
    };
    const auto L = teLinhaALinha;
    const auto P = teFDScript;
    const auto M = teScriptMemo3;

    poe(0, TAtualizacaoInfo::Create(2, Script(QStringLiteral("002")), S("Correção FK IDCOMPRA na tabela FIN_CTAPAGAR"), L),
        {Col("FIN_CTAPAGAR.IDCOMPRA"), SemCol("FIN_CTAPAGAR.IDVENDA"), Res("FK_FIN_CTAPAGAR_IDCOMPRA"),
         SemRes("FK_FIN_CTAPAGAR_IDVENDA")},
        true);
    poe(1, TAtualizacaoInfo::Create(3, Script(QStringLiteral("003")), S("ALTERAÇÕES NA TABELA DE CAD_PRODUTOS"), L),
        {Col("CAD_PRODUTOS.DT_ULT_MOVIMENTACAO"), Col("CAD_PRODUTOS.USUARIO_ULT_ALTERACAO"), Col("CAD_PRODUTOS.CONTROLA_ESTOQUE"),
         Col("CAD_PRODUTOS.PERMITE_ESTOQUE_NEGATIVO"), Res("CHK_ESTOQUE_POSITIVO"), Res("CHK_ESTOQUE_MINIMO_POSITIVO"),
         Res("CHK_ESTOQUE_MAXIMO_VALIDO")},
        true);
    poe(2, TAtualizacaoInfo::Create(4, Script(QStringLiteral("004")), S("CRIAÇÃO DA TABELA DE MOVIMENTAÇÕES"), L),
        {Tab("MOV_ESTOQUE"), Res("PK_MOV_ESTOQUE"), Res("FK_MOV_ESTOQUE_PRODUTO"), Res("FK_MOV_ESTOQUE_EMPRESA"),
         Res("CHK_TIPO_MOVIMENTO"), Res("CHK_QUANTIDADE_POSITIVA"), Res("CHK_SUBTIPO_MOVIMENTO"), Ind("MOV_ESTOQUE_IDX_PRODUTO"),
         Ind("MOV_ESTOQUE_IDX_DATA"), Ind("MOV_ESTOQUE_IDX_TIPO"), Ind("MOV_ESTOQUE_IDX_DOCUMENTO"),
         Ind("MOV_ESTOQUE_IDX_USUARIO"), Ind("MOV_ESTOQUE_IDX_EMPRESA_PRODUTO"), Ind("MOV_ESTOQUE_IDX_ORIGEM"),
         Ind("MOV_ESTOQUE_IDX_CANCELADO")});
    // Slot 3: there is no version 5.
    poe(4, TAtualizacaoInfo::Create(6, Script(QStringLiteral("006")), S("CRIAÇÃO DA TABELAS DE INVENTÁRIO"), L),
        {Tab("INVENTARIO"), Tab("INVENTARIO_ITENS"), Res("FK_INVENTARIO_EMPRESA"), Res("CHK_INVENTARIO_STATUS"),
         Res("FK_INVENTARIO_ITENS_INV"), Res("FK_INVENTARIO_ITENS_PRODUTO"), Ind("INVENTARIO_IDX_NUMERO"),
         Ind("INVENTARIO_IDX_DATA"), Ind("INVENTARIO_IDX_STATUS"), Ind("INVENTARIO_ITENS_IDX_UNICO")});
    poe(5, TAtualizacaoInfo::Create(7, Script(QStringLiteral("007")), S("CRIAÇÃO DA TABELA DE BLOQUEIOS"), L),
        {Tab("ESTOQUE_BLOQUEIOS"), Res("FK_ESTOQUE_BLOQUEIOS_EMPRESA"), Res("FK_ESTOQUE_BLOQUEIOS_PRODUTO"),
         Res("CHK_QTD_BLOQUEIO_POSITIVA"), Res("CHK_TIPO_BLOQUEIO"), Res("CHK_STATUS_BLOQUEIO"),
         Ind("ESTOQUE_BLOQUEIOS_IDX_PRODUTO"), Ind("ESTOQUE_BLOQUEIOS_IDX_STATUS"), Ind("ESTOQUE_BLOQUEIOS_IDX_TIPO"),
         Ind("ESTOQUE_BLOQUEIOS_IDX_DATA")});
    poe(6, TAtualizacaoInfo::Create(8, Script(QStringLiteral("008")), S("CRIAÇÃO DA TABELA DE LOTES "), L),
        {Tab("CONTROLE_LOTES"), Res("FK_CONTROLE_LOTES_PRODUTO"), Ind("CONTROLE_LOTES_IDX_UNICO"),
         Ind("CONTROLE_LOTES_IDX_VALIDADE"), Ind("CONTROLE_LOTES_IDX_STATUS")});
    poe(7, TAtualizacaoInfo::Create(9, Script(QStringLiteral("009")), S("Criação dos triggers de controle de estoque"), L),
        {Gat("TRG_MOV_ESTOQUE_VALIDACAO"), Gat("TRG_MOV_ESTOQUE_ATUALIZA_SALDO")}, true);
    poe(8, TAtualizacaoInfo::Create(10, Script(QStringLiteral("010")), S("CRIAÇÃO DA VIEWS PARA CONSULTAS OTIMIZADAS"), L),
        {Vis("VW_ESTOQUE_ATUAL"), Vis("VW_MOVIMENTACOES_DETALHADA")});
    poe(9, TAtualizacaoInfo::Create(11, Script(QStringLiteral("011")), S("ATUALIZAÇÃO DO SALDO INICIAL DO ESTOQUE"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS P WHERE P.ESTOQUESALDO > 0 "
                             "AND (P.ATIVO = 'SIM' OR P.ATIVO IS NULL) AND NOT EXISTS (SELECT 1 FROM MOV_ESTOQUE M "
                             "WHERE M.PRODUTO_CODIGO = P.CODIGO AND M.ORIGEM_MOVIMENTO = 'MIGRACAO')"),
              0, QStringLiteral("produtos com saldo sem movimento de migração")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE CONTROLA_ESTOQUE IS NULL"), 0,
              QStringLiteral("produtos sem CONTROLA_ESTOQUE"))});
    poe(10, TAtualizacaoInfo::Create(12, Script(QStringLiteral("012")), S("ATUALIZAÇÃO DA PROCEDURE SPNFE_PROCESSAR"), P),
        {Proc("SPNFE_PROCESSAR")});
    poe(11, TAtualizacaoInfo::Create(13, Script(QStringLiteral("013")), S("ATUALIZAÇÃO DA PROCEDURE SPCOMPRA_ESTOQUE"), P),
        {Proc("SPCOMPRA_ESTOQUE")});
    poe(12, TAtualizacaoInfo::Create(14, Script(QStringLiteral("014")), S("CORREÇÃO COMPRAS_ITENS IDPRODUTO NOT NULL"), L),
        {Res("FK_COMPRAS_ITENS_IDPRODUTO"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'COMPRAS_ITENS' "
                             "AND RDB$FIELD_NAME = 'IDPRODUTO' AND COALESCE(RDB$NULL_FLAG, 0) = 0"),
              1, QStringLiteral("COMPRAS_ITENS.IDPRODUTO aceitando nulo"))});
    poe(13, TAtualizacaoInfo::Create(15, Script(QStringLiteral("015")), S("ALTER TABLE CAD_PRODUTOS_CODBARRAS"), L),
        {Res("CHK_CAD_PRODUTOS_CODBARRAS_COD"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_CAD_PRODUTOS_CODBARRAS_COD' "
                             "AND RDB$UNIQUE_FLAG = 1 AND RDB$EXPRESSION_SOURCE IS NOT NULL"),
              1, QStringLiteral("índice único IDX_CAD_PRODUTOS_CODBARRAS_COD sobre NULLIF(COD_BARRAS, 'SEM GTIN')"))});
    poe(14, TAtualizacaoInfo::Create(16, Script(QStringLiteral("016")), S("ALTER TABLE CAD_PRODUTOS_CODBARRAS2"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$REF_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = "
                             "'FK_CAD_PRODUTOS_CODBARRAS_1' AND RDB$DELETE_RULE = 'CASCADE'"),
              1, QStringLiteral("FK_CAD_PRODUTOS_CODBARRAS_1 com exclusão em cascata"))});
    poe(15, TAtualizacaoInfo::Create(17, Script(QStringLiteral("017")), S("ALTER VIEW VIEW_PEDIDOSVENDAS"), L),
        {Vis("VIEW_PEDIDOSVENDAS")});
    poe(16, TAtualizacaoInfo::Create(18, Script(QStringLiteral("018")), S("ADD CAMPO REFORMA TRIBUTARIA"), P),
        {Col("CONFIG_EMPRESAS.GERA_REFORMA_TRIBUTARIA")}, true);
    poe(17, TAtualizacaoInfo::Create(19, Script(QStringLiteral("019")), S("UPDADE CAMPO REFORMA TRIBUTARIA"), P),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM CONFIG_EMPRESAS WHERE GERA_REFORMA_TRIBUTARIA IS NULL"), 0,
              QStringLiteral("empresas sem GERA_REFORMA_TRIBUTARIA"))});
    poe(18, TAtualizacaoInfo::Create(20, Script(QStringLiteral("020")), S("CAD_CST_IBS_CBS"), L),
        {Tab("CAD_CST_IBS_CBS"), Ind("IDX_CAD_CST_IBS_CBS_CODIGO")});
    poe(19, TAtualizacaoInfo::Create(21, Script(QStringLiteral("021")), S("REFORMA_TRIBUTARIA_NCM"), L),
        {Tab("REFORMA_TRIBUTARIA_NCM"), Res("FK_REFORMA_NCM_CAD_NCM"), Res("FK_REFORMA_NCM_CST_IBS_CBS"),
         Res("CHK_REFORMA_NCM_IS"), Res("CHK_REFORMA_NCM_ATIVO"), Ind("IDX_REFORMA_NCM_UNICO"), Ind("IDX_REFORMA_NCM_CST")});
    poe(20, TAtualizacaoInfo::Create(22, Script(QStringLiteral("022")), S("Adicionar campos na CAD_PRODUTOS"), L),
        {Col("CAD_PRODUTOS.REFORMA_PERSONALIZADA"), Col("CAD_PRODUTOS.CUSTOM_ID_CST_IBS_CBS"),
         Col("CAD_PRODUTOS.CUSTOM_ALIQ_IBS_UF"), Col("CAD_PRODUTOS.CUSTOM_ALIQ_IBS_MUN"), Col("CAD_PRODUTOS.CUSTOM_ALIQ_CBS"),
         Col("CAD_PRODUTOS.CUSTOM_ALIQ_IS"), Col("CAD_PRODUTOS.CUSTOM_CCLASS_TRIB"), Res("CHK_PRODUTOS_REFORMA_PERS"),
         Res("FK_PRODUTOS_CST_IBS_CBS")},
        true);
    // The classification table's rows come from the official files the program ships.
    poeDosArquivos(21, TAtualizacaoInfo::Create(23, QString(), S("Popular tabela CAD_CST_IBS_CBS"), L), {}, false,
                   [](TAtualizacaoInfo& v) {
                       const TTabelaClassificacaoTributaria& tabela = TTabelaClassificacaoTributaria::Oficial();
                       const qsizetype n = qsizetype(tabela.Csts().size());
                       v.Memo = tabela.ScriptListaCst().split(u'\n');
                       v.Resultado = {Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_CST_IBS_CBS"), n,
                                           QStringLiteral("%1 linhas de CST em CAD_CST_IBS_CBS").arg(n))};
                   });
    poe(22,
        TAtualizacaoInfo::Create(24, Script(QStringLiteral("024")),
                                 S("Adicionando campos para totalizadores dos novos impostos na tabela VENDAS"), L),
        {Col("VENDAS.VLR_BASE_IBS_UF"), Col("VENDAS.VLR_BASE_IBS_MUN"), Col("VENDAS.VLR_BASE_CBS"), Col("VENDAS.VLR_BASE_IS"),
         Col("VENDAS.VLR_IBS_UF"), Col("VENDAS.VLR_IBS_MUN"), Col("VENDAS.VLR_CBS"), Col("VENDAS.VLR_IS")},
        true);
    poe(23,
        TAtualizacaoInfo::Create(25, Script(QStringLiteral("025")),
                                 S("Adicionando campos para os novos impostos na tabela VENDAS_ITENS"), L),
        {Col("VENDAS_ITENS.ID_CST_IBS_CBS"), Col("VENDAS_ITENS.ALIQ_IBS_UF"), Col("VENDAS_ITENS.ALIQ_IBS_MUN"),
         Col("VENDAS_ITENS.ALIQ_CBS"), Col("VENDAS_ITENS.ALIQ_IS"), Col("VENDAS_ITENS.VLR_BASE_IBS_UF"),
         Col("VENDAS_ITENS.VLR_BASE_IBS_MUN"), Col("VENDAS_ITENS.VLR_BASE_CBS"), Col("VENDAS_ITENS.VLR_BASE_IS"),
         Col("VENDAS_ITENS.VLR_IBS_UF"), Col("VENDAS_ITENS.VLR_IBS_MUN"), Col("VENDAS_ITENS.VLR_CBS"), Col("VENDAS_ITENS.VLR_IS"),
         Col("VENDAS_ITENS.CCLASS_TRIB"), Col("VENDAS_ITENS.CST_IS"), Col("VENDAS_ITENS.CCLASS_TRIB_IS"),
         Res("FK_VENDAS_ITENS_CST_IBS_CBS"), Ind("IDX_VENDAS_ITENS_CST_IBS_CBS")},
        true);
    poe(24,
        TAtualizacaoInfo::Create(26, Script(QStringLiteral("026")), S("ETAPA 1: Remover Foreign Keys da tabela CAD_CST_IBS_CBS"),
                                 L),
        {SemRes("FK_PRODUTOS_CST_IBS_CBS"), SemRes("FK_REFORMA_NCM_CST_IBS_CBS"), SemRes("FK_VENDAS_ITENS_CST_IBS_CBS")});
    poe(25,
        TAtualizacaoInfo::Create(27, Script(QStringLiteral("027")), S("ETAPA 2: Limpar dados e dropar tabela CAD_CST_IBS_CBS"),
                                 L),
        {SemTab("CAD_CST_IBS_CBS")});
    FAtualizacoes[25].Preparo = Script(QStringLiteral("027-preparo")).split(u'\n');
    poe(26,
        TAtualizacaoInfo::Create(28, Script(QStringLiteral("028")), S("ETAPA 3: Criar tabela CAD_CST_IBS_CBS com constraints"),
                                 L),
        {Tab("CAD_CST_IBS_CBS"),
         Col("CAD_CST_IBS_CBS.CCLASSTRIB"),
         Col("CAD_CST_IBS_CBS.DATA_ATUALIZACAO"),
         Col("CAD_CST_IBS_CBS.IND_DERE"),
         Res("PK_CAD_CST_IBS_CBS"),
         Res("CHK_CAD_CST_IBS_CBS_ATIVO"),
         Res("CHK_CAD_CST_IBS_CBS_PRED_IBS"),
         Res("CHK_CAD_CST_IBS_CBS_PRED_CBS"),
         Res("CHK_CST_IND_TRIB_REGULAR"),
         Res("CHK_CST_IND_CRED_PRES_OPER"),
         Res("CHK_CST_IND_MONO_PADRAO"),
         Res("CHK_CST_IND_MONO_RETEN"),
         Res("CHK_CST_IND_MONO_RET"),
         Res("CHK_CST_IND_MONO_DIF"),
         Res("CHK_CST_IND_ESTORNO_CRED"),
         Ind("IDX_CAD_CST_IBS_CBS_ATIVO"),
         Ind("IDX_CAD_CST_IBS_CBS_CST_CODIGO"),
         Ind("IDX_CAD_CST_IBS_CBS_CCLASSTRIB"),
         Ind("UNQ_CAD_CST_IBS_CBS_CST_CCLASS"),
         Ind("IDX_CAD_CST_IBS_CBS_TIPO_ALIQ"),
         Ind("IDX_CAD_CST_IBS_CBS_VIGENCIA")});
    poe(27,
        TAtualizacaoInfo::Create(29, Script(QStringLiteral("029")), S("ETAPA 4: Recriar Foreign Keys e adicionar comentários"),
                                 L),
        {Res("FK_PRODUTOS_CST_IBS_CBS"), Res("FK_REFORMA_NCM_CST_IBS_CBS"), Res("FK_VENDAS_ITENS_CST_IBS_CBS")}, true);
    // The five parts are cut once, by the first of them a database needs.
    const auto partes = std::make_shared<QStringList>();
    for (int i = 0; i < 5; ++i) {
        poeDosArquivos(28 + i, TAtualizacaoInfo::Create(30 + i, QString(), S("Pupolar tabela CAD_CST_IBS_CBS"), M), {}, true,
                       [partes, i](TAtualizacaoInfo& v) {
                           if (partes->isEmpty())
                               *partes = TTabelaClassificacaoTributaria::Oficial().ScriptsPartes(kPartesClassificacao);
                           v.Memo = partes->at(i).split(u'\n');
                           v.Resultado = {LinhasDaParte(partes->at(i))};
                       });
    }
    poe(33, TAtualizacaoInfo::Create(35, Script(QStringLiteral("035")), S("CORRIGIR TABELA VENDAS IBS e CBS"), L),
        {Col("VENDAS.VLR_BASE_IBS_CBS"), SemCol("VENDAS.VLR_BASE_IBS_UF"), SemCol("VENDAS.VLR_BASE_IBS_MUN"),
         SemCol("VENDAS.VLR_BASE_CBS")});
    poe(34, TAtualizacaoInfo::Create(36, Script(QStringLiteral("036")), S("CORRIGIR TABELA VENDAS_ITENS IBS e CBS"), L),
        {Col("VENDAS_ITENS.VLR_BASE_IBS_CBS"), Col("VENDAS_ITENS.CST_IBS_CBS"), SemCol("VENDAS_ITENS.VLR_BASE_IBS_UF"),
         SemCol("VENDAS_ITENS.VLR_BASE_IBS_MUN"), SemCol("VENDAS_ITENS.VLR_BASE_CBS"), Ind("IDX_VENDAS_ITENS_CST_CODIGO")});
    poe(35, TAtualizacaoInfo::Create(37, Script(QStringLiteral("037")), S("CORRIGIR SPNFE_PROCESSAR"), P),
        {Proc("SPNFE_PROCESSAR"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'SPNFE_PROCESSAR' "
                             "AND RDB$PARAMETER_NAME = 'ACAO' AND RDB$FIELD_SOURCE <> 'FCODIGO'"),
              1, QStringLiteral("SPNFE_PROCESSAR na forma final (ACAO VARCHAR(30))"))});
    poe(36, TAtualizacaoInfo::Create(38, Script(QStringLiteral("038")), S("ADD LOTE_DOCUMENTO EM FIN_CARTAO"), P),
        {Col("FIN_CARTAO.LOTE_DOCUMENTO")}, true);
    poe(37, TAtualizacaoInfo::Create(39, Script(QStringLiteral("039")), S("CORRIGIR VIEW_PEDIDOSVENDAS"), P),
        {Vis("VIEW_PEDIDOSVENDAS"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                             "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'VIEW_PEDIDOSVENDAS' "
                             "AND RF.RDB$FIELD_NAME = 'STATUS_PEDIDO' AND F.RDB$CHARACTER_LENGTH = 50"),
              1, QStringLiteral("VIEW_PEDIDOSVENDAS na forma final (STATUS_PEDIDO de 50 caracteres)"))});
    poe(38, TAtualizacaoInfo::Create(40, Script(QStringLiteral("040")), S("CORRIGIR VIEW_FIN_CARTAO"), P),
        {Vis("VIEW_FIN_CARTAO")});
    // Databases that ran versions 30 to 34 before they were loaded from the official table
    // hold rows written from memory: bring them to the official table (see SincronizarClassificacao).
    poeDosArquivos(39, TAtualizacaoInfo::Create(41, QString(), S("Atualizar tabela CAD_CST_IBS_CBS pela tabela oficial"), M), {},
                   false, [](TAtualizacaoInfo& v) {
                       const TTabelaClassificacaoTributaria& tabela = TTabelaClassificacaoTributaria::Oficial();
                       const QString pares = tabela.ListaPares();
                       v.Memo = tabela.ScriptSincronizacao().split(u'\n');
                       v.Resultado = {Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE ATIVO = 'SIM' AND "
                                                          "CST_CODIGO || '/' || CCLASSTRIB IN (%1)")
                                               .arg(pares),
                                           qsizetype(tabela.Linhas().size()),
                                           QStringLiteral("linhas ativas da tabela oficial de classificação tributária")),
                                      Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE ATIVO = 'SIM' AND "
                                                          "CST_CODIGO || '/' || COALESCE(CCLASSTRIB, '') NOT IN (%1)")
                                               .arg(pares),
                                           0,
                                           QStringLiteral("linhas ativas fora da tabela oficial de classificação tributária"))};
                   });
    // One active link per NCM, any number of inactive ones: the index over (ID_NCM, ATIVO)
    // refused deactivating a second old link of the same NCM.
    poe(40, TAtualizacaoInfo::Create(42, Script(QStringLiteral("042")), S("REFORMA_TRIBUTARIA_NCM: um vínculo ativo por NCM"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_REFORMA_NCM_UNICO' "
                             "AND RDB$UNIQUE_FLAG = 1 AND RDB$EXPRESSION_SOURCE IS NOT NULL"),
              1, QStringLiteral("índice único IDX_REFORMA_NCM_UNICO sobre o vínculo ativo"))});
    poe(41,
        TAtualizacaoInfo::Create(43, Script(QStringLiteral("043")),
                                 S("ÍNDICES: código de barras; índices repetidos de chaves estrangeiras"), L),
        {Ind("IDX_CAD_PRODUTOS_CODBARRAS_BAR"), SemInd("MOV_ESTOQUE_IDX_PRODUTO"), SemInd("IDX_VENDAS_ITENS_CST_IBS_CBS")}, true);
    poe(42,
        TAtualizacaoInfo::Create(44, Script(QStringLiteral("044")), S("MOV_ESTOQUE: índice repetido de empresa e produto"), L),
        {SemInd("MOV_ESTOQUE_IDX_EMPRESA_PRODUTO")}, true);
    poe(43,
        TAtualizacaoInfo::Create(45, Script(QStringLiteral("045")),
                                 S("MOV_ESTOQUE: índices sem consulta; saldo do produto num só UPDATE"), L),
        {SemInd("MOV_ESTOQUE_IDX_DATA"), SemInd("MOV_ESTOQUE_IDX_TIPO"), SemInd("MOV_ESTOQUE_IDX_USUARIO"),
         SemInd("MOV_ESTOQUE_IDX_ORIGEM"), SemInd("MOV_ESTOQUE_IDX_CANCELADO"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRG_MOV_ESTOQUE_ATUALIZA_SALDO' "
                             "AND RDB$TRIGGER_SOURCE CONTAINING 'DT_ULTIMA_VENDA = CASE'"),
              1, QStringLiteral("gatilho TRG_MOV_ESTOQUE_ATUALIZA_SALDO com um só UPDATE do produto"))},
        true);
    poe(44, TAtualizacaoInfo::Create(46, Script(QStringLiteral("046")), S("VENDAS_ITENS: índices que nenhuma consulta usa"), L),
        {SemInd("IDX_VENDAS_ITENS_ID_PRODUTO"), SemInd("IDX_VENDAS_ITENS_CST_CODIGO")}, true);
    poe(45,
        TAtualizacaoInfo::Create(47, Script(QStringLiteral("047")),
                                 S("ETIQUETAS: modelos, campos, fila de impressão e etiquetas de volumes"), L),
        {Tab("ETIQUETAS"), Tab("ETIQUETA_CAMPOS"), Tab("ETIQUETA_IMPRESSAO"), Col("ETIQUETA_IMPRESSAO.NOME_TERMINAL"),
         Col("CAD_PRODUTOS.PRECO_ATACADO"), Vis("VIEW_ROMANEIO"), Vis("VIEW_NOTAFISCAL"), Ind("IDX_ETIQUETA_IMPRESSAO_FILA"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(NOME_FORMULARIO) IN "
                             "('FRMETIQUETAS', 'FRMCONFIGETIQUETA', 'FRMETIQUETACAIXA')"),
              3, QStringLiteral("direitos das janelas de etiquetas em FORMULARIO"))},
        true);
    // Sales orders: the lines table, the finalised mark, the lines' view, the totals procedure
    // and the order list's rights row (version 47 is the labels').
    poe(46,
        TAtualizacaoInfo::Create(48, Script(QStringLiteral("048")),
                                 S("PEDIDOS: itens, finalização, VIEW_PEDIDOSITENS e SPPEDIDOS_CALCULA"), P),
        {Tab("PEDIDOS_ITENS"), Res("PK_PEDIDOS_ITENS"), Col("PEDIDOS.FINALIZADO"), Vis("VIEW_PEDIDOSITENS"),
         Proc("SPPEDIDOS_CALCULA"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'SPPEDIDOS_CALCULA' "
                             "AND RDB$PROCEDURE_SOURCE CONTAINING 'PEDIDOS_ITENS'"),
              1, QStringLiteral("SPPEDIDOS_CALCULA com o cálculo dos itens")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMPEDIDOVENDAS'"), 1,
              QStringLiteral("formulário FrmPedidoVendas"))});
    FAtualizacoes[46].Preparo = Script(QStringLiteral("048-preparo")).split(u'\n');
    // The rights rows of the windows that check a form code and had none.
    poe(47, TAtualizacaoInfo::Create(49, Script(QStringLiteral("049")), S("FORMULARIO: direitos de todas as janelas"), L),
        {Cons(QStringLiteral("SELECT COUNT(DISTINCT UPPER(TRIM(NOME_FORMULARIO))) FROM FORMULARIO WHERE "
                             "UPPER(TRIM(NOME_FORMULARIO)) IN ('FRMCADCLIENTES', 'FRMCADFORNECEDOR', "
                             "'FRMCADCOLABORADOR', 'FRMCADTRANSPORTADORA', 'FRMCADTABELANCM', 'FRMATUALIZARIBPT', "
                             "'FRMCCLASSTRIB', 'FRMREFORMATRIBUTARIANCM', 'FRMBALANCOESTOQUE', 'FRMPDV', 'FCFINCAIXA', "
                             "'FRMBACKUP', 'FRMSERVIDORSISTEMA', 'FRMATUALIZA')"),
              14, QStringLiteral("direitos das janelas em FORMULARIO"))},
        true);
    // The ICMS-ST of a sale item takes its value-added margin apart from its rate: ICMS_ST keeps
    // the rate, MVA_ST the margin the base grows by.
    poe(48,
        TAtualizacaoInfo::Create(50, Script(QStringLiteral("050")),
                                 S("VENDAS_ITENS: margem do ICMS-ST (MVA_ST) apartada da alíquota"), L),
        {Col("VENDAS_ITENS.MVA_ST")}, true);
    // Purchases from suppliers' NF-e: what the import records of the note's signature (whether
    // it was found trustworthy, whether its certificate chained to the ICP-Brasil roots, and
    // what the check found); the access key unique among the purchases (an empty key, as a
    // purchase entered by hand may have, repeats freely) so two terminals importing the same
    // note leave one purchase; the index the import links items by (a supplier's product by
    // the supplier's code); then the purchase list's view and the window's rights row. The
    // columns are committed before the view reads them.
    poe(49,
        TAtualizacaoInfo::Create(51, Script(QStringLiteral("051")), S("COMPRAS: assinatura da NF-e, chave única, VIEW_COMPRAS"),
                                 P),
        {Col("COMPRAS.NFE_ASSINADA"), Col("COMPRAS.NFE_CADEIA_ICP"), Col("COMPRAS.NFE_ASSINATURA"), Ind("UNQ_COMPRAS_CHAVE_NFE"),
         Ind("IDX_CAD_PRODUTOS_FORNEC_FABRIC"), Vis("VIEW_COMPRAS"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UNQ_COMPRAS_CHAVE_NFE' "
                             "AND RDB$UNIQUE_FLAG = 1"),
              1, QStringLiteral("índice único UNQ_COMPRAS_CHAVE_NFE sobre a chave de acesso")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMNFEENTRADA'"), 1,
              QStringLiteral("formulário FrmNfeEntrada"))});
    FAtualizacoes[49].Preparo = Script(QStringLiteral("051-preparo")).split(u'\n');
    // Deliveries: the routes, their neighbourhoods and CEP ranges, the orders' deliveries, and
    // the box labels' view with the state of each note's delivery.
    poe(50,
        TAtualizacaoInfo::Create(52, Script(QStringLiteral("052")),
                                 S("ENTREGAS: rotas, bairros das rotas e entregas dos pedidos"), L),
        {Tab("ROTAS_ENTREGA"),
         Tab("ROTA_BAIRROS"),
         Tab("ENTREGAS"),
         Res("PK_ROTAS_ENTREGA"),
         Res("CHK_ROTAS_ATIVA"),
         Res("CHK_ROTAS_PRIORIDADE"),
         Res("PK_ROTA_BAIRROS"),
         Res("FK_ROTA_BAIRROS_ROTA"),
         Res("PK_ENTREGAS"),
         Res("FK_ENTREGAS_VENDA"),
         Res("FK_ENTREGAS_PEDIDO"),
         Res("FK_ENTREGAS_ENTREGADOR"),
         Res("FK_ENTREGAS_ROTA"),
         Res("FK_ENTREGAS_CLIENTE"),
         Res("CHK_ENTREGAS_STATUS"),
         Res("CHK_ENTREGAS_PRIORIDADE"),
         Res("CHK_ENTREGAS_AVALIACAO"),
         Ind("IDX_ENTREGAS_VENDA"),
         Ind("IDX_ENTREGAS_ENTREGADOR"),
         Ind("IDX_ENTREGAS_STATUS"),
         Ind("IDX_ENTREGAS_DATA_AGENDADA"),
         Ind("IDX_ENTREGAS_ROTA"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VIEW_ROMANEIO' "
                             "AND RDB$VIEW_SOURCE CONTAINING 'ENTREGAS'"),
              1, QStringLiteral("VIEW_ROMANEIO com a situação da entrega"))},
        true);
    // Bank accounts and the safe: an account's balance follows its opening balance (a new
    // account starts at it; changing it moves the balance by the difference), the ledger's
    // period index, and the rights rows of the bank ledger and safe windows.
    poe(54,
        TAtualizacaoInfo::Create(56, Script(QStringLiteral("056")),
                                 S("CONTA_CORRENTE: saldo inicial no saldo; direitos do banco e do cofre"), L),
        {Gat("TRG_CONTA_CORRENTE_SALDOINICIAL"), Ind("IDX_CC_MOVIMENTO_EMPRESA_DATA"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) IN "
                             "('FRMMOVIMENTACOESBANCARIAS', 'FRMCOFRE')"),
              2, QStringLiteral("direitos das janelas de banco e cofre em FORMULARIO"))},
        true);
    // The rights row of the back office's NFC-e window.
    poe(55, TAtualizacaoInfo::Create(57, Script(QStringLiteral("057")), S("FORMULARIO: direitos da janela de NFC-e"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMMANUTENCAONFCE'"), 1,
              QStringLiteral("formulário FrmManutencaoNFCe"))},
        true);
    // Counter receivables: the part of the sale's total a card, store-credit or cheque row pays,
    // apart from what the customer owes on it; the card brands of the NFC-e layout when none
    // are registered.
    poe(56,
        TAtualizacaoInfo::Create(58, Script(QStringLiteral("058")),
                                 S("FIN_CARTAO e FIN_CTARECEBER: VALOR_VENDA; bandeiras de cartão"), L),
        {Col("FIN_CARTAO.VALOR_VENDA"), Col("FIN_CTARECEBER.VALOR_VENDA"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM CAD_BANDEIRACARTAO)"), 1,
              QStringLiteral("bandeiras de cartão cadastradas"))},
        true);
    // The distribution of suppliers' notes: the wait after "consumo indevido" and the summaries
    // received.
    poe(58,
        TAtualizacaoInfo::Create(60, Script(QStringLiteral("060")),
                                 S("CONFIG_EMPRESAS.NFE_DFE_ESPERA; NFE_DFE_RESUMOS (distribuição DF-e)"), L),
        {Col("CONFIG_EMPRESAS.NFE_DFE_ESPERA"), Tab("NFE_DFE_RESUMOS")}, true);
    // The rights row of the back office's cash screen.
    poe(59, TAtualizacaoInfo::Create(61, Script(QStringLiteral("061")), S("FORMULARIO: direitos da janela de caixa"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMCAIXA'"), 1,
              QStringLiteral("formulário FrmCaixa"))},
        true);
    // Receivables and payables: the settlement and reversal procedures (the money row of the
    // amount paid, the title closed or reopened, the balance instalment found by its title's
    // key), the open amount of every title, and the rights rows of the two windows.
    poe(60,
        TAtualizacaoInfo::Create(62, Script(QStringLiteral("062")),
                                 S("CONTAS A RECEBER E A PAGAR: baixa e estorno; saldo em aberto"), P),
        {Col("FIN_CTARECEBER.ID_TITULO_ORIGEM"), Col("FIN_CTAPAGAR.ID_TITULO_ORIGEM"), Ind("IDX_FIN_CTARECEBER_ORIGEM"),
         Ind("IDX_FIN_CTAPAGAR_ORIGEM"), Ind("IDX_FIN_CTARECEBER_CARTEIRA"), Ind("IDX_FIN_CTAPAGAR_CARTEIRA"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PARAMETER_NAME = 'MOV_BANCO' "
                             "AND RDB$PROCEDURE_NAME IN ('SPFIN_CTARECEBER_BAIXAR', 'SPCTAPAGAR_MOVTO')"),
              2, QStringLiteral("procedimentos de baixa e estorno de títulos")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) IN "
                             "('FRMCONTARECEBER', 'FRMCONTAPAGAR')"),
              2, QStringLiteral("direitos das janelas de contas a receber e a pagar em FORMULARIO"))},
        true);
    FAtualizacoes[60].Preparo = Script(QStringLiteral("062-preparo")).split(u'\n');
    // The rights row of the NF-e entry window.
    poe(61,
        TAtualizacaoInfo::Create(63, Script(QStringLiteral("063")), S("FORMULARIO: direitos da janela de emissão de NF-e"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'TFRMCADNFE'"), 1,
              QStringLiteral("formulário TFrmCadNFe"))},
        true);
    // The rights row of the NF-e list.
    poe(62, TAtualizacaoInfo::Create(64, Script(QStringLiteral("064")), S("FORMULARIO: direitos da lista de NF-e"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMNOTAFISCAL'"), 1,
              QStringLiteral("formulário FrmNotaFiscal"))},
        true);
    // The NF-e's correction letters: the sequence of the last one accepted, per note.
    poe(63,
        TAtualizacaoInfo::Create(65, Script(QStringLiteral("065")), S("VENDAS.NFE_CCE_SEQUENCIA (cartas de correção da NF-e)"),
                                 L),
        {Col("VENDAS.NFE_CCE_SEQUENCIA")}, true);
    // Card receivables: the fee of a card payment form, the bank credit's key on each card row,
    // the batch numbers' sequence and the rights row of the card window.
    poe(64,
        TAtualizacaoInfo::Create(66, Script(QStringLiteral("066")),
                                 S("FIN_CARTAO: baixa de cartões; taxa da forma de pagamento; lotes"), L),
        {Col("CAD_FORMAPAGTO.TAXA_CARTAO"), Col("FIN_CARTAO.ID_MOVIMENTO_BANCO"), Ind("IDX_FIN_CARTAO_LOTE"),
         Ind("IDX_FIN_CARTAO_MOV_BANCO"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_LOTE_CARTAO'"), 1,
              QStringLiteral("sequência dos lotes de cartão")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMCONTROLECARTAO'"), 1,
              QStringLiteral("formulário FrmControleCartao"))},
        true);
    // The dashboard and the demonstratives: the indexes of their figures and the rights row of
    // the demonstratives.
    poe(66, TAtualizacaoInfo::Create(68, Script(QStringLiteral("068")), S("DASHBOARD E DEMONSTRATIVOS: índices e direitos"), L),
        {Ind("IDX_COMPRAS_EMPRESA_DATA"), Ind("IDX_FIN_CTARECEBER_ABERTOS"), Ind("IDX_FIN_CTAPAGAR_ABERTOS"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMDEMONSTRATIVOS'"), 1,
              QStringLiteral("formulário FrmDemonstrativos"))},
        true);
    FAtualizacoes[66].Preparo = Script(QStringLiteral("068-preparo")).split(u'\n');
    // Purchases from suppliers' NF-e: the verdict on the note's signature in one word (trusted,
    // chain not verified, or not trusted).
    poe(70, TAtualizacaoInfo::Create(72, Script(QStringLiteral("072")), S("COMPRAS.NFE_CONFIANCA (assinatura da NF-e)"), L),
        {Col("COMPRAS.NFE_CONFIANCA")}, true);
    // Receivables reports and payment booklets: the receivables' view with the columns the
    // reports filter and print, the booklet's instalments, the wallets of collection, and the
    // rights rows of the two windows.
    poe(65, TAtualizacaoInfo::Create(67, Script(QStringLiteral("067")), S("RELATÓRIOS DE CONTAS A RECEBER E CARNÊS"), L),
        {Tab("CAD_CARTEIRA"), Vis("VIEW_BOLETOS"), Vis("VIEW_FIN_CTARECEBER"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'VIEW_FIN_CTARECEBER' "
                             "AND RDB$FIELD_NAME IN ('VALOR_TOTAL_TITULO', 'BLOQUEADO', 'DATA_PAGAMENTO')"),
              3, QStringLiteral("colunas dos relatórios em VIEW_FIN_CTARECEBER")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) IN "
                             "('FRMRELCTARECEBER', 'FRMCARNEIMPRIMIR')"),
              2, QStringLiteral("direitos das janelas de relatórios a receber e carnês em FORMULARIO"))},
        true);
    // Money rows: the kind of posting each register, safe and bank row belongs to and the key of
    // what it came from, and the sequence of the movements between holders.
    poe(67,
        TAtualizacaoInfo::Create(69, Script(QStringLiteral("069")),
                                 S("MOVIMENTOS DE CAIXA, COFRE E BANCO: origem de cada lançamento"), L),
        {Col("CAIXA_MOVIMENTO.ORIGEM"), Col("CAIXA_MOVIMENTO.ID_ORIGEM"), Col("COFRE_MOVIMENTO.ORIGEM"),
         Col("COFRE_MOVIMENTO.ID_ORIGEM"), Col("CONTA_CORRENTE_MOVIMENTO.ORIGEM"), Col("CONTA_CORRENTE_MOVIMENTO.ID_ORIGEM"),
         Ind("IDX_CAIXA_MOVIMENTO_ORIGEM"), Ind("IDX_COFRE_MOVIMENTO_ORIGEM"), Ind("IDX_CONTA_CORRENTE_MOV_ORIGEM"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_POSTAGEM_FINANCEIRA'"), 1,
              QStringLiteral("sequência das movimentações entre caixa, cofre e banco"))},
        true);
    FAtualizacoes[67].Preparo = Script(QStringLiteral("069-preparo")).split(u'\n');
    // The NF-e items: each one's share of its payment form's surcharge.
    poe(68,
        TAtualizacaoInfo::Create(70, Script(QStringLiteral("070")),
                                 S("VENDAS_ITENS.VLR_ACRESCIMO (acréscimo da forma de pagamento na NF-e)"), L),
        {Col("VENDAS_ITENS.VLR_ACRESCIMO")}, true);
    // Supplier notes: the authorisation protocol found at import; per item the supplier's CFOP,
    // whether it brings goods into stock, and the product's cost, price and margin before the
    // posting (restored by its reversal); a stock movement keeps the total its writer gives.
    poe(69,
        TAtualizacaoInfo::Create(71, Script(QStringLiteral("071")),
                                 S("COMPRAS: autorização da NF-e; COMPRAS_ITENS: CFOP da nota, estoque e preços anteriores"), L),
        {Col("COMPRAS.NFE_PROTOCOLO"), Col("COMPRAS.NFE_AUTORIZADA"), Col("COMPRAS.NFE_AUTORIZACAO"),
         Col("COMPRAS_ITENS.CFOP_NOTA"), Col("COMPRAS_ITENS.MOVIMENTA_ESTOQUE"), Col("COMPRAS_ITENS.PRECO_BAIXADO"),
         Col("COMPRAS_ITENS.PRC_COMPRAS_ANTERIOR"), Col("COMPRAS_ITENS.MG_CUSTO_ANTERIOR"),
         Col("COMPRAS_ITENS.PRC_CUSTO_ANTERIOR"), Col("COMPRAS_ITENS.MG_LUCRO_ANTERIOR"), Col("COMPRAS_ITENS.PRC_VENDA_ANTERIOR"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRG_MOV_ESTOQUE_VALIDACAO' "
                             "AND RDB$TRIGGER_SOURCE CONTAINING 'NEW.VALOR_TOTAL IS NULL'"),
              1, QStringLiteral("TRG_MOV_ESTOQUE_VALIDACAO mantendo o total dado pelo movimento"))},
        true);
    // The customers' view the customer searches run over (the order entry's).
    poe(71, TAtualizacaoInfo::Create(73, Script(QStringLiteral("073")), S("VIEW_CLIENTES: pesquisa de clientes"), L),
        {Vis("VIEW_CLIENTES")});
    // What the program adds to the tables a database holds before the update (and the tables
    // of its own), each when missing: a database made from the base tables alone, or by an
    // earlier build, reaches the schema every other has. The states and countries come from
    // the files the program ships. Every statement is guarded, so the version always runs them
    // (the municipalities' key to their state is made only when their rows allow it, and so is
    // not in the list below).
    poeDosArquivos(
        72,
        TAtualizacaoInfo::Create(74, Script(QStringLiteral("074")),
                                 S("TABELAS BASE: colunas e tabelas do sistema (VENDAS, BALANCO_ESTOQUE_ITENS, VENDAS_EMAIL, "
                                   "ESTADOS, PAISES, ESTOQUE_AUDITORIA)"),
                                 L),
        {Col("VENDAS.PGTO_REGISTRADO"), Col("VENDAS.NFCE_CNF"), Col("VENDAS.NFCE_CNF_NUMERO"), Col("BALANCO_ESTOQUE_ITENS.ID"),
         Col("BALANCO_ESTOQUE_ITENS.SALDO_FECHAMENTO"), Col("BALANCO_ESTOQUE_ITENS.SALDO_FINAL"),
         Col("BALANCO_ESTOQUE_ITENS.AUTOMATICO"), Res("PK_BALANCO_ESTOQUE_ITENS"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'BALANCO_ESTOQUE_ITENS' "
                             "AND RDB$FIELD_NAME = 'ID' AND RDB$NULL_FLAG = 1"),
              1, QStringLiteral("BALANCO_ESTOQUE_ITENS.ID obrigatório")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'VIEW_BALANCO_ESTOQUE' "
                             "AND RDB$FIELD_NAME IN ('ID', 'FK_PRODUTO', 'SALDO_FECHAMENTO', 'SALDO_FINAL', 'AUTOMATICO')"),
              5, QStringLiteral("colunas do balanço em VIEW_BALANCO_ESTOQUE")),
         Tab("VENDAS_EMAIL"), Res("UNQ_VENDAS_EMAIL"), Ind("IDX_VENDAS_EMAIL_SITUACAO"), Tab("ESTADOS"), Tab("PAISES"),
         Tab("ESTOQUE_AUDITORIA"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME STARTING WITH 'TMP_PREENCHER_'"), 0,
              QStringLiteral("colunas novas por preencher")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS F WHERE F.RDB$RELATION_NAME = 'VIEW_MUNICIPIO_ESTADO' "
                             "AND F.RDB$FIELD_NAME = 'NOME_UF' AND EXISTS (SELECT 1 FROM RDB$DEPENDENCIES D "
                             "WHERE D.RDB$DEPENDENT_NAME = 'VIEW_MUNICIPIO_ESTADO' AND D.RDB$DEPENDED_ON_NAME = 'ESTADOS')"),
              0, QStringLiteral("VIEW_MUNICIPIO_ESTADO na forma de um build anterior"))},
        false,
        // The states and countries: blocks after the program's own preparation, and their checks.
        [](TAtualizacaoInfo& v) {
            const EstadosEPaises referencia = ScriptEstadosEPaises();
            v.Preparo += referencia.linhas;
            v.Resultado.push_back(
                Cons(QStringLiteral("SELECT COUNT(*) FROM ESTADOS WHERE UF IN (%1) AND REGIAO IS NOT NULL")
                         .arg(referencia.ufs.isEmpty() ? QStringLiteral("''") : referencia.ufs.join(QLatin1String(", "))),
                     referencia.ufs.size(), QStringLiteral("estados com a região")));
            v.Resultado.push_back(
                Cons(QStringLiteral("SELECT COUNT(*) FROM PAISES WHERE CODIGO IN (%1)")
                         .arg(referencia.paises.isEmpty() ? QStringLiteral("0") : referencia.paises.join(QLatin1String(", "))),
                     referencia.paises.size(), QStringLiteral("países da tabela da NF-e")));
        });
    FAtualizacoes[72].Preparo = Script(QStringLiteral("074-preparo")).split(u'\n');
    // The rules two terminals acting at once rely on, each made when the rows allow it.
    const auto regra = [](const char* indice, const char* repetidos, const char* descricao) {
        return Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM RDB$INDICES WHERE "
                                   "RDB$INDEX_NAME = '%1' AND RDB$UNIQUE_FLAG = 1) OR EXISTS (%2)")
                        .arg(QLatin1String(indice), QLatin1String(repetidos)),
                    1, QString::fromUtf8(descricao));
    };
    poe(73,
        TAtualizacaoInfo::Create(75, Script(QStringLiteral("075")),
                                 S("REGRAS ÚNICAS: um caixa aberto por usuário e terminal, um balanço aberto por empresa, "
                                   "um usuário por login"),
                                 L),
        {regra("UNQ_CAIXA_ABERTO",
               "SELECT 1 FROM CAIXA WHERE STATUS = 'ABERTO' GROUP BY EMPRESA || '|' || ID_USUARIO || '|' || "
               "COALESCE(NOME_TERMINAL, '') HAVING COUNT(EMPRESA || '|' || ID_USUARIO || '|' || COALESCE(NOME_TERMINAL, '')) > 1",
               "índice UNQ_CAIXA_ABERTO (um caixa aberto por usuário e terminal)"),
         regra("UNQ_BALANCO_ESTOQUE_ABERTO",
               "SELECT 1 FROM BALANCO_ESTOQUE WHERE STATUS = 'ABERTO' GROUP BY FK_EMPRESA HAVING COUNT(FK_EMPRESA) > 1",
               "índice UNQ_BALANCO_ESTOQUE_ABERTO (um balanço aberto por empresa)"),
         regra("UNQ_CAD_USUARIO_USERNAME",
               "SELECT 1 FROM CAD_USUARIO GROUP BY UPPER(TRIM(USERNAME)) HAVING COUNT(UPPER(TRIM(USERNAME))) > 1",
               "índice UNQ_CAD_USUARIO_USERNAME (um usuário por login)")},
        true);
    // The products' main GTIN filled from their first barcode, as the product register keeps it.
    poe(74,
        TAtualizacaoInfo::Create(76, Script(QStringLiteral("076")),
                                 S("CAD_PRODUTOS.CODIGO_BARRA: o primeiro código de barras do produto"), L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS P WHERE EXISTS (SELECT 1 FROM CAD_PRODUTOS_CODBARRAS CB "
                             "WHERE CB.ID_PRODUTO = P.CODIGO) AND P.CODIGO_BARRA IS DISTINCT FROM (SELECT FIRST 1 "
                             "CB.COD_BARRAS FROM CAD_PRODUTOS_CODBARRAS CB WHERE CB.ID_PRODUTO = P.CODIGO ORDER BY CB.ID)"),
              0, QStringLiteral("CODIGO_BARRA igual ao primeiro código de barras de cada produto"))},
        true);
    // The open sale found by its status, not by reading every sale.
    poe(75, TAtualizacaoInfo::Create(77, Script(QStringLiteral("077")), S("VENDAS: índice IDX_VENDAS_STATUS"), L),
        {Ind(QStringLiteral("IDX_VENDAS_STATUS"))}, true);
    // Suppliers' notes cancelled by their issuer: the cancellations received by key, the
    // purchase marked, and the list's column.
    poe(76,
        TAtualizacaoInfo::Create(78, Script(QStringLiteral("078")),
                                 S("COMPRAS: NF-e cancelada pelo emitente; NFE_DFE_CANCELAMENTOS; VIEW_COMPRAS"), L),
        {Col("COMPRAS.NFE_CANCELADA"), Col("COMPRAS.NFE_CANCELAMENTO"), Tab("NFE_DFE_CANCELAMENTOS"),
         Res("PK_NFE_DFE_CANCELAMENTOS"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'VIEW_COMPRAS' "
                             "AND RDB$FIELD_NAME = 'CANCELADA'"),
              1, QStringLiteral("coluna CANCELADA em VIEW_COMPRAS"))},
        true);
    // A register's rows take the register's lock and are refused by a register that is not
    // open, whoever writes them; the closing holds the same lock until it commits.
    poe(77,
        TAtualizacaoInfo::Create(79, Script(QStringLiteral("079")),
                                 S("CAIXA_MOVIMENTO: nenhum lançamento entra ou sai de um caixa fechado ou em fechamento"), L),
        {Gat("TRG_CAIXA_MOV_CAIXA_ABERTO"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_CAIXA_NAO_ABERTO'"), 1,
              QStringLiteral("exceção E_CAIXA_NAO_ABERTO")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRG_CAIXA_MOV_CAIXA_ABERTO' "
                             "AND RDB$RELATION_NAME = 'CAIXA_MOVIMENTO' AND RDB$TRIGGER_INACTIVE = 0 "
                             "AND RDB$TRIGGER_SOURCE CONTAINING 'WITH LOCK'"),
              1, QStringLiteral("gatilho TRG_CAIXA_MOV_CAIXA_ABERTO ativo, travando o caixa"))},
        true);
    // The balance instalments of partial settlements belong to their title's sale or purchase;
    // the sale's document lists its own instalments only.
    poe(78,
        TAtualizacaoInfo::Create(80, Script(QStringLiteral("080")),
                                 S("FIN_CTARECEBER/FIN_CTAPAGAR: parcelas complementares ligadas à venda e à compra do título; "
                                   "VIEW_FATURAS"),
                                 L),
        {Cons(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER P JOIN FIN_CTARECEBER T ON T.CODIGO = P.ID_TITULO_ORIGEM "
                             "AND T.EMPRESA IS NOT DISTINCT FROM P.EMPRESA WHERE P.COMPLEMENTAR = 'SIM' AND P.IDVENDA IS NULL "
                             "AND T.IDVENDA IS NOT NULL"),
              0, QStringLiteral("parcelas complementares a receber sem a venda do seu título")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR P JOIN FIN_CTAPAGAR T ON T.CODIGO = P.ID_TITULO_ORIGEM "
                             "AND T.EMPRESA IS NOT DISTINCT FROM P.EMPRESA WHERE P.COMPLEMENTAR = 'SIM' AND P.IDCOMPRA IS NULL "
                             "AND T.IDCOMPRA IS NOT NULL"),
              0, QStringLiteral("parcelas complementares a pagar sem a compra do seu título")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM VIEW_FATURAS F JOIN FIN_CTARECEBER R ON R.CODIGO = F.CODIGO "
                             "WHERE R.COMPLEMENTAR = 'SIM'"),
              0, QStringLiteral("VIEW_FATURAS sem as parcelas complementares"))});
    // The official NCM table: the codes in force a database lacks, added with their text;
    // what the shop added or changed stays as it is.
    poeDosArquivos(
        79,
        TAtualizacaoInfo::Create(81, Script(QStringLiteral("081")),
                                 S("CAD_NCM: códigos da tabela NCM oficial em vigor (Siscomex) que faltavam, com a descrição"),
                                 L),
        {}, true, [](TAtualizacaoInfo& v) {
            const TabelaNCM ncm = ScriptTabelaNCM();
            v.Memo += ncm.linhas;
            // Every code of the table is there (LED lamps, 8539.52.00, among those the
            // IBPT tables the register was filled from lack); a database that holds them
            // all, as a new one does, skips the blocks.
            for (const QStringList& parte : ncm.partes)
                v.Resultado.push_back(
                    Cons(QStringLiteral("SELECT COUNT(DISTINCT CODIGO) FROM CAD_NCM WHERE CODIGO IN (%1)")
                             .arg(parte.join(QLatin1String(", "))),
                         int(parte.size()),
                         QStringLiteral("%1 códigos da tabela NCM oficial a partir de %2").arg(parte.size()).arg(parte.first())));
        });
    // The payables of an entry NF-e the shop issues, by the note.
    poe(80,
        TAtualizacaoInfo::Create(82, Script(QStringLiteral("082")),
                                 S("FIN_CTAPAGAR.ID_VENDA: contas a pagar da NF-e de entrada emitida pela loja"), L),
        {Col("FIN_CTAPAGAR.ID_VENDA"), Res("FK_FIN_CTAPAGAR_ID_VENDA")}, true);
    // The supplier row of a person without a document; the titles still owed of documents
    // cancelled or denied before, cancelled.
    poe(81,
        TAtualizacaoInfo::Create(83, Script(QStringLiteral("083")),
                                 S("CAD_FORNECEDOR.ID_CLIENTE: fornecedor da pessoa sem CPF/CNPJ; títulos em aberto de vendas "
                                   "e notas canceladas ou denegadas, cancelados"),
                                 L),
        {Col("CAD_FORNECEDOR.ID_CLIENTE"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER R JOIN VENDAS V ON V.CODIGO = R.IDVENDA WHERE "
                             "COALESCE(R.QUITADO, 'NAO') = 'NAO' AND COALESCE(R.VALOR_PAGO, 0) = 0 AND (TRIM(V.STATUS) IN "
                             "('CANCELADO', 'DENEGADO') OR TRIM(V.OPERACAO) = 'CANCELADO')"),
              0, QStringLiteral("títulos a receber em aberto de vendas canceladas ou NF-e denegadas")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR P JOIN COMPRAS C ON C.CODIGO = P.IDCOMPRA WHERE "
                             "TRIM(COALESCE(P.QUITADO, 'NAO')) = 'NAO' AND COALESCE(P.VALOR_PAGO, 0) = 0 AND "
                             "P.DATA_PAGTO IS NULL AND TRIM(C.NFE_CANCELADA) = 'SIM'"),
              0, QStringLiteral("títulos a pagar em aberto de notas canceladas pelo emitente")),
         Cons(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR P JOIN VENDAS V ON V.CODIGO = P.ID_VENDA WHERE "
                             "TRIM(COALESCE(P.QUITADO, 'NAO')) = 'NAO' AND COALESCE(P.VALOR_PAGO, 0) = 0 AND "
                             "(TRIM(V.STATUS) IN ('CANCELADO', 'DENEGADO') OR TRIM(V.OPERACAO) = 'CANCELADO')"),
              0, QStringLiteral("títulos a pagar em aberto de NF-e de entrada canceladas ou denegadas"))},
        true);
    // An NF-e's cancellation while the authority has it: the note's mark (when it was sent and
    // from which terminal); the payables' reversal leaves a balance instalment cancelled with its
    // note as it is.
    poe(82,
        TAtualizacaoInfo::Create(84, Script(QStringLiteral("084")),
                                 S("VENDAS: cancelamento da NF-e em curso na SEFAZ; SPCTAPAGAR_MOVTO: estorno de título de "
                                   "nota cancelada"),
                                 P),
        {Col("VENDAS.CANCELAMENTO_PEDIDO"), Col("VENDAS.CANCELAMENTO_TERMINAL"),
         Cons(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'SPCTAPAGAR_MOVTO' "
                             "AND RDB$PROCEDURE_SOURCE CONTAINING 'CENCELADO'"),
              1, QStringLiteral("SPCTAPAGAR_MOVTO mantendo a parcela complementar cancelada no estorno"))},
        true);
}
