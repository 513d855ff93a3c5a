#include "domain/TTabelaClassificacaoTributaria.h"

#include "platform/core/Csv.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/FiscalPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <mutex>
#include <optional>

namespace {

using zorv::InOutError;

QString Literal(const QString& AValor)
{
    if (AValor.isEmpty()) return QStringLiteral("NULL");
    QString t = AValor;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    t.replace(u'\'', QLatin1String("''"));
    t = QLatin1Char('\'') + t + QLatin1Char('\'');
    t.replace(u'\n', QLatin1String("' || ASCII_CHAR(10) || '"));
    return t;
}

QString LerTexto(const QString& AArquivo)
{
    QFile f(AArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw InOutError(
            QStringLiteral("Não foi possível ler a tabela de classificação tributária %1: %2").arg(AArquivo, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

std::mutex g_mutex;
std::optional<TTabelaClassificacaoTributaria> g_tabela; // the table read, under g_mutex
QString g_pasta; // DefinirPasta's folder, under g_mutex

// The newest share/fiscal/reforma/<prefixo>-*.csv of the first share folder that has one (or
// of the folder DefinirPasta gave).
QString ArquivoMaisNovo(const QString& APrefixo)
{
    QStringList procuradas;
    QStringList pastas;
    if (!g_pasta.isEmpty())
        pastas << g_pasta;
    else
        for (const QString& share : zorv::fiscal::FiscalPaths::shareDirs()) pastas << share + QStringLiteral("/fiscal/reforma");
    for (const QString& pasta : pastas) {
        const QDir dir(pasta);
        procuradas << dir.path();
        QStringList nomes = dir.entryList({APrefixo + QStringLiteral("-*.csv")}, QDir::Files, QDir::Name);
        if (!nomes.isEmpty()) return dir.filePath(nomes.last());
    }
    throw InOutError(QStringLiteral("Tabela de classificação tributária (%1-*.csv) não encontrada em: %2")
                         .arg(APrefixo, procuradas.join(QLatin1String(", "))));
}

// Rows of a comma-separated file with a header, each as a map from header to value.
class Tabela {
public:
    explicit Tabela(const QString& AArquivo) : FArquivo(AArquivo)
    {
        zorv::CsvReader r(LerTexto(AArquivo), u',');
        QStringList campos;
        if (!r.next(campos)) throw InOutError(QStringLiteral("%1: arquivo vazio").arg(AArquivo));
        FCabecalho = campos;
        while (r.next(campos)) {
            if (campos.size() == 1 && campos[0].trimmed().isEmpty()) continue;
            if (r.lastRecordBroken() || campos.size() != FCabecalho.size())
                throw InOutError(QStringLiteral("%1, linha %2: %3 campos em vez de %4")
                                     .arg(AArquivo)
                                     .arg(r.lineNumber())
                                     .arg(campos.size())
                                     .arg(FCabecalho.size()));
            FLinhas << campos;
            FLinhasArquivo << r.lineNumber();
        }
    }
    int Coluna(const QString& ANome) const
    {
        const int i = int(FCabecalho.indexOf(ANome));
        if (i < 0) throw InOutError(QStringLiteral("%1: falta a coluna \"%2\"").arg(FArquivo, ANome));
        return i;
    }
    QString Erro(qsizetype ALinha, const QString& ACampo, const QString& AValor) const
    {
        return QStringLiteral("%1, linha %2: valor inválido em \"%3\": \"%4\"")
            .arg(FArquivo)
            .arg(FLinhasArquivo[ALinha])
            .arg(ACampo, AValor);
    }
    QString FArquivo;
    QStringList FCabecalho;
    QList<QStringList> FLinhas;
    QList<int> FLinhasArquivo;
};

enum class Forma { Texto, Codigo, Indicador, Percentual, Data };

struct ColunaOficial {
    const char* coluna; // CAD_CST_IBS_CBS
    const char* origem; // header of the official file
    Forma forma;
};

// CAD_CST_IBS_CBS's columns in table order and where the official table has each.
// DESCRICAO_DETALHADA repeats the CST's description, the only CST text the table has.
const ColunaOficial kColunas[] = {
    {"CST_CODIGO", "CST-IBS/CBS", Forma::Codigo},
    {"NOME", "Descrição CST-IBS/CBS", Forma::Texto},
    {"CCLASSTRIB", "cClassTrib", Forma::Codigo},
    {"NOME_CCLASSTRIB", "Nome cClassTrib", Forma::Texto},
    {"DESCRICAO_DETALHADA", "Descrição CST-IBS/CBS", Forma::Texto},
    {"DESCRICAO_CCLASSTRIB", "Descrição cClassTrib", Forma::Texto},
    {"LC_REDACAO", "LC Redação", Forma::Texto},
    {"LC_214_25", "LC 214/25", Forma::Texto},
    {"TIPO_ALIQUOTA", "Tipo de Alíquota", Forma::Texto},
    {"PRED_IBS", "pRedIBS", Forma::Percentual},
    {"PRED_CBS", "pRedCBS", Forma::Percentual},
    {"IND_TRIB_REGULAR", "ind_gTribRegular", Forma::Indicador},
    {"IND_CRED_PRES_OPER", "ind_gCredPresOper", Forma::Indicador},
    {"IND_MONO_PADRAO", "ind_gMonoPadrao", Forma::Indicador},
    {"IND_MONO_RETEN", "ind_gMonoReten", Forma::Indicador},
    {"IND_MONO_RET", "ind_gMonoRet", Forma::Indicador},
    {"IND_MONO_DIF", "ind_gMonoDif", Forma::Indicador},
    {"IND_ESTORNO_CRED", "ind_gEstornoCred", Forma::Indicador},
    {"DATA_INICIO_VIG", "dIniVig", Forma::Data},
    {"DATA_FIM_VIG", "dFimVig", Forma::Data},
    {"DATA_ATUALIZACAO", "DataAtualização", Forma::Data},
    {"IND_NFE_ABI", "indNFeABI", Forma::Indicador},
    {"IND_NFE", "indNFe", Forma::Indicador},
    {"IND_NFCE", "indNFCe", Forma::Indicador},
    {"IND_CTE", "indCTe", Forma::Indicador},
    {"IND_CTE_OS", "indCTeOS", Forma::Indicador},
    {"IND_BPE", "indBPe", Forma::Indicador},
    {"IND_BPE_TA", "indBPeTA", Forma::Indicador},
    {"IND_BPE_TM", "indBPeTM", Forma::Indicador},
    {"IND_NF3E", "indNF3e", Forma::Indicador},
    {"IND_NFSE", "indNFSe", Forma::Indicador},
    {"IND_NFSE_VIA", "indNFSe Via", Forma::Indicador},
    {"IND_NFCOM", "indNFCom", Forma::Indicador},
    {"IND_NFAG", "indNFAg", Forma::Indicador},
    {"IND_NFGAS", "indNFGas", Forma::Indicador},
    {"IND_DERE", "indDERE", Forma::Indicador},
    {"ANEXO", "ANEXO", Forma::Texto},
    {"LINK", "Link", Forma::Texto},
};

// The SQL literal of an official value in its form; nullopt when the value is out of form.
std::optional<QString> Valor(const QString& AValor, Forma AForma)
{
    static const QRegularExpression codigo(QStringLiteral("^\\d{3,6}$"));
    static const QRegularExpression percentual(QStringLiteral("^\\d{1,3}(\\.\\d{1,4})?$"));
    const QString v = AValor.trimmed();
    switch (AForma) {
    case Forma::Texto: return Literal(v);
    case Forma::Codigo:
        if (!codigo.match(v).hasMatch()) return std::nullopt;
        return Literal(v);
    case Forma::Indicador:
        if (v.isEmpty()) return QStringLiteral("0");
        if (v != QLatin1String("0") && v != QLatin1String("1")) return std::nullopt;
        return v;
    case Forma::Percentual: {
        if (v.isEmpty()) return QStringLiteral("0");
        if (!percentual.match(v).hasMatch()) return std::nullopt;
        return v;
    }
    case Forma::Data: {
        if (v.isEmpty()) return QStringLiteral("NULL");
        const QDate d = QDate::fromString(v, Qt::ISODate);
        if (!d.isValid()) return std::nullopt;
        return QStringLiteral("DATE '%1'").arg(d.toString(Qt::ISODate));
    }
    }
    return std::nullopt;
}

// The latest date of update among the classification file's rows (invalid when none has one).
QDate DataMaisNova(const Tabela& ATabela)
{
    const int colData = ATabela.Coluna(QStringLiteral("DataAtualização"));
    QDate data;
    for (const QStringList& campos : ATabela.FLinhas) {
        const QDate d = QDate::fromString(campos[colData].trimmed(), Qt::ISODate);
        if (d.isValid() && (!data.isValid() || d > data)) data = d;
    }
    return data;
}

} // namespace

TTabelaClassificacaoTributaria TTabelaClassificacaoTributaria::Ler(const QString& AArquivoClassificacao,
                                                                   const QString& AArquivoCst)
{
    TTabelaClassificacaoTributaria t;
    t.FArquivo = AArquivoClassificacao;
    {
        const Tabela tab(AArquivoClassificacao);
        std::vector<int> indices;
        for (const ColunaOficial& c : kColunas) indices.push_back(tab.Coluna(QString::fromUtf8(c.origem)));
        for (qsizetype l = 0; l < tab.FLinhas.size(); ++l) {
            const QStringList& campos = tab.FLinhas[l];
            Linha linha;
            for (std::size_t i = 0; i < std::size(kColunas); ++i) {
                const QString bruto = campos[indices[i]];
                const auto v = Valor(bruto, kColunas[i].forma);
                if (!v) throw InOutError(tab.Erro(l, QString::fromUtf8(kColunas[i].origem), bruto));
                linha.colunas.emplace_back(QString::fromLatin1(kColunas[i].coluna), *v);
            }
            linha.cst = campos[indices[0]].trimmed();
            linha.cclasstrib = campos[indices[2]].trimmed();
            if (linha.cst.size() != 3 || linha.cclasstrib.size() != 6)
                throw InOutError(tab.Erro(l, QStringLiteral("cClassTrib"), linha.cclasstrib));
            t.FPares.insert(linha.cst + u'/' + linha.cclasstrib);
            t.FLinhas.push_back(std::move(linha));
        }
        if (t.FLinhas.empty()) throw InOutError(QStringLiteral("%1: nenhuma linha").arg(AArquivoClassificacao));
        t.FData = DataMaisNova(tab);
    }
    {
        const Tabela tab(AArquivoCst);
        const int codigo = tab.Coluna(QStringLiteral("CST-IBS/CBS"));
        const int descricao = tab.Coluna(QStringLiteral("Descrição CST-IBS/CBS"));
        const int regular = tab.Coluna(QStringLiteral("ind_gIBSCBS"));
        const int mono = tab.Coluna(QStringLiteral("ind_gIBSCBSMono"));
        const int credPres = tab.Coluna(QStringLiteral("ind_gCredPresIBSZFM"));
        const int redutor = tab.Coluna(QStringLiteral("ind_RedutorBC"));
        for (qsizetype l = 0; l < tab.FLinhas.size(); ++l) {
            const QStringList& c = tab.FLinhas[l];
            Cst cst;
            cst.codigo = c[codigo].trimmed();
            if (!Valor(cst.codigo, Forma::Codigo) || cst.codigo.size() != 3)
                throw InOutError(tab.Erro(l, QStringLiteral("CST-IBS/CBS"), cst.codigo));
            cst.descricao = c[descricao].trimmed();
            cst.tribRegular = c[regular].trimmed() == QLatin1String("1");
            cst.mono = c[mono].trimmed() == QLatin1String("1");
            cst.credPres = c[credPres].trimmed() == QLatin1String("1");
            cst.redutorBC = c[redutor].trimmed() == QLatin1String("1");
            t.FCsts.push_back(cst);
        }
    }
    return t;
}

const TTabelaClassificacaoTributaria& TTabelaClassificacaoTributaria::Oficial()
{
    std::lock_guard lock(g_mutex);
    if (!g_tabela) {
        // The classification file first: a fault is told in the order the files are named.
        const QString classificacao = ArquivoMaisNovo(QStringLiteral("cclasstrib"));
        g_tabela = Ler(classificacao, ArquivoMaisNovo(QStringLiteral("cst-ibs-cbs")));
    }
    return *g_tabela;
}

QDate TTabelaClassificacaoTributaria::DataOficial()
{
    QString arquivo;
    {
        std::lock_guard lock(g_mutex);
        if (g_tabela) return g_tabela->Data();
        arquivo = ArquivoMaisNovo(QStringLiteral("cclasstrib"));
    }
    return DataMaisNova(Tabela(arquivo));
}

void TTabelaClassificacaoTributaria::DefinirPasta(const QString& APasta)
{
    std::lock_guard lock(g_mutex);
    g_pasta = APasta;
    g_tabela.reset();
}

bool TTabelaClassificacaoTributaria::TemCst(const QString& ACst) const
{
    for (const Cst& c : FCsts)
        if (c.codigo == ACst) return true;
    return false;
}

QString TTabelaClassificacaoTributaria::ScriptListaCst() const
{
    QStringList s;
    s << QStringLiteral("DELETE FROM CAD_CST_IBS_CBS;");
    int id = 0;
    const auto sn = [](bool b) { return b ? QStringLiteral("'SIM'") : QStringLiteral("'NAO'"); };
    for (const Cst& c : FCsts) {
        s << QStringLiteral("INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, IND_REDUTOR_BC, "
                            "IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO) VALUES "
                            "(%1, %2, %3, %3, %4, %5, %6, %7, 'SIM', CURRENT_DATE);")
                 .arg(++id)
                 .arg(Literal(c.codigo), Literal(c.descricao), sn(c.redutorBC), sn(c.tribRegular), sn(c.credPres), sn(c.mono));
    }
    return s.join(u'\n');
}

QString TTabelaClassificacaoTributaria::Insercao(const Linha& ALinha, bool AUpdateOrInsert) const
{
    QStringList colunas, valores;
    for (const auto& [c, v] : ALinha.colunas) {
        colunas << c;
        valores << v;
    }
    if (AUpdateOrInsert) {
        colunas << QStringLiteral("ATIVO") << QStringLiteral("OBSERVACOES") << QStringLiteral("DATA_ALTERACAO");
        valores << QStringLiteral("'SIM'") << QStringLiteral("NULL") << QStringLiteral("CURRENT_DATE");
        return QStringLiteral("UPDATE OR INSERT INTO CAD_CST_IBS_CBS (%1) VALUES (%2) MATCHING (CST_CODIGO, CCLASSTRIB);")
            .arg(colunas.join(QLatin1String(", ")), valores.join(QLatin1String(", ")));
    }
    colunas << QStringLiteral("ATIVO") << QStringLiteral("DATA_CADASTRO");
    valores << QStringLiteral("'SIM'") << QStringLiteral("CURRENT_DATE");
    return QStringLiteral("INSERT INTO CAD_CST_IBS_CBS (%1) VALUES (%2);")
        .arg(colunas.join(QLatin1String(", ")), valores.join(QLatin1String(", ")));
}

QStringList TTabelaClassificacaoTributaria::ScriptsPartes(const std::vector<int>& APartes) const
{
    QStringList partes;
    std::size_t i = 0;
    for (std::size_t p = 0; p < APartes.size(); ++p) {
        const std::size_t fim = p + 1 == APartes.size() ? FLinhas.size() : std::min(FLinhas.size(), i + std::size_t(APartes[p]));
        QStringList s;
        for (; i < fim; ++i) s << Insercao(FLinhas[i], false);
        partes << s.join(u'\n');
    }
    return partes;
}

QString TTabelaClassificacaoTributaria::ListaPares() const
{
    QStringList pares;
    for (const Linha& l : FLinhas) pares << QStringLiteral("'%1/%2'").arg(l.cst, l.cclasstrib);
    return pares.join(QLatin1String(", "));
}

QString TTabelaClassificacaoTributaria::ScriptSincronizacao() const
{
    QStringList s;
    for (const Linha& l : FLinhas) s << Insercao(l, true);
    s << QStringLiteral("UPDATE CAD_CST_IBS_CBS SET ATIVO = 'NAO', DATA_ALTERACAO = CURRENT_DATE, "
                        "OBSERVACOES = 'Fora da tabela oficial de %1' WHERE ATIVO = 'SIM' "
                        "AND CST_CODIGO || '/' || COALESCE(CCLASSTRIB, '') NOT IN (%2);")
             .arg(FData.toString(QStringLiteral("dd/MM/yyyy")), ListaPares());
    return s.join(u'\n');
}
