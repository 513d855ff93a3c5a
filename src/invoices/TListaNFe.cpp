/*
 * Lists a company's NF-e by status tab and decides, for a listed row, whether an action on it can
 * start. SqlLista turns a filter into SQL and parameters, Listar runs it and copies each record
 * into a TNotaListada, and RecusaAlteracao, RecusaArquivoXML and Danfe then judge such a row
 * without reading the database again. The tab codes, the known codes and the refusal rules depend
 * on one another, so a new status code has to be considered in all of them.
 */
#include "invoices/TListaNFe.h"

#include "platform/db/Query.h"

#include <QFile>
#include <QFileInfo>

using zorv::db::Params;
using zorv::db::Query;

namespace {

// The codes that have a tab of their own; any other is a rejection.
const QStringList kCodigosConhecidos = {QStringLiteral("1"),   QStringLiteral("100"), QStringLiteral("150"),
                                        QStringLiteral("3"),   QStringLiteral("4"),   QStringLiteral("5"),
                                        QStringLiteral("110"), QStringLiteral("301"), QStringLiteral("302"),
                                        QStringLiteral("7"),   QStringLiteral("0")};

// Codes are quoted as they stand, with no escaping, so only this file's fixed codes may come here;
// typed text goes through Params. The codes 302, 110 and 301 give '302', '110', '301'.
QString lista(const QStringList& codigos)
{
    QStringList q;
    for (const QString& c : codigos) q << QLatin1Char('\'') + c + QLatin1Char('\'');
    return q.join(QStringLiteral(", "));
}

} // namespace

// The connection is kept by reference and has to outlive this object.
TListaNFe::TListaNFe(zorv::db::Connection& aConexao, TContextoOperacao aContexto)
    : m_conexao(aConexao), m_contexto(std::move(aContexto))
{}

QString TListaNFe::TituloDaAba(TAbaNFe aAba)
{
    switch (aAba) {
    case TAbaNFe::Aberta: return QStringLiteral("Aberta");
    case TAbaNFe::Transmitida: return QStringLiteral("Transmitida");
    case TAbaNFe::Cancelada: return QStringLiteral("Cancelada");
    case TAbaNFe::Duplicidade: return QStringLiteral("Duplicidade");
    case TAbaNFe::Inutilizada: return QStringLiteral("Inutilizada");
    case TAbaNFe::Denegada: return QStringLiteral("Denegada");
    case TAbaNFe::Contingencia: return QStringLiteral("Contingência");
    case TAbaNFe::SemValorFiscal: return QStringLiteral("Sem Valor Fiscal");
    case TAbaNFe::RejeitadaPendente: return QStringLiteral("Rejeitada/Pendente");
    }
    return {};
}

// The number of codes picks the branch in SqlLista: one becomes a parameter, several an IN list,
// none the catch-all condition. A code added here must also go in kCodigosConhecidos, or its notes
// would show in Rejeitada/Pendente as well.
QStringList TListaNFe::CodigosDaAba(TAbaNFe aAba)
{
    switch (aAba) {
    case TAbaNFe::Aberta: return {QStringLiteral("1")};
    case TAbaNFe::Transmitida: return {QStringLiteral("100"), QStringLiteral("150")};
    case TAbaNFe::Cancelada: return {QStringLiteral("3")};
    case TAbaNFe::Duplicidade: return {QStringLiteral("4")};
    case TAbaNFe::Inutilizada: return {QStringLiteral("5")};
    case TAbaNFe::Denegada: return {QStringLiteral("302"), QStringLiteral("110"), QStringLiteral("301")};
    case TAbaNFe::Contingencia: return {QStringLiteral("7")};
    case TAbaNFe::SemValorFiscal: return {QStringLiteral("0")};
    case TAbaNFe::RejeitadaPendente: return {};
    }
    return {};
}

QString TListaNFe::SqlLista(const TFiltroNFe& f, Params& p) const
{
    // Listar reads these columns by position, so their order here and the indexes there change
    // together. The LEFT JOIN keeps notes whose customer record does not exist.
    QString sql = QStringLiteral(
        "SELECT V.CODIGO, V.NUMERO_NOTAFISCAL, V.SERIE, V.EMISSAO, V.DATA_ENTRADASAIDA, C.NOME, C.EMAIL, V.NFE_CHAVEACESSO, "
        "V.NFE_PROTOCOLOUSO, V.NFE_RECIBO, V.TOTAL_NF, V.STATUS, V.NFE_SITUACAOCODIGO, V.NFE_SITUACAOSEFAZ, V.NFE_TRANSMITIDO, "
        "V.NFE_ARQUIVO FROM VENDAS V LEFT JOIN CAD_CLIENTES C ON C.CODIGO = V.ID_CLIENTE "
        "WHERE V.EMPRESA = :EMPRESA AND V.TIPO_NF = 'NFE' ");
    p.clear();
    p.emplace_back(QStringLiteral("EMPRESA"), m_contexto.IDEmpresa());
    const QStringList codigos = CodigosDaAba(f.Aba);
    if (codigos.size() == 1) {
        sql += QStringLiteral("AND V.NFE_SITUACAOCODIGO = :CODIGO ");
        p.emplace_back(QStringLiteral("CODIGO"), codigos.first());
    } else if (!codigos.isEmpty()) {
        sql += QStringLiteral("AND V.NFE_SITUACAOCODIGO IN (%1) ").arg(lista(codigos));
    } else {
        // A stored code without a tab, or a note sent without an answer (open, numbered).
        sql += QStringLiteral("AND (COALESCE(V.NFE_SITUACAOCODIGO, '') NOT IN (%1) OR (V.NFE_SITUACAOCODIGO = '1' "
                              "AND V.STATUS = 'ABERTO' AND COALESCE(V.NUMERO_NOTAFISCAL, 0) > 0)) ")
                   .arg(lista(kCodigosConhecidos));
    }
    AcrescentarFiltroDocumentos(sql, p, f, TTotalInvalido::Ignorado);
    return sql;
}

QList<TNotaListada> TListaNFe::Listar(const TFiltroNFe& aFiltro) const
{
    Params p;
    // SqlLista fills p while the query is being built, so bind has to come in a later statement.
    Query q(m_conexao, SqlLista(aFiltro, p));
    q.bind(p).open();
    QList<TNotaListada> linhas;
    while (q.next()) {
        TNotaListada l;
        l.Codigo = q.value(0).toInt();
        l.Numero = q.value(1).toInt();
        l.Serie = q.value(2).toString().trimmed();
        l.Emissao = q.value(3).toDate();
        l.Saida = q.value(4).toDate();
        l.Cliente = q.value(5).toString().trimmed();
        l.Email = q.value(6).toString().trimmed();
        l.Chave = q.value(7).toString().trimmed();
        l.Protocolo = q.value(8).toString().trimmed();
        l.Recibo = q.value(9).toString().trimmed();
        l.Total = q.value(10).toMoney();
        // Capitals and trimming matter here and for the situation code: RecusaAlteracao and Danfe
        // compare them exactly, with ABERTO or 3 for example.
        l.Status = q.value(11).toString().trimmed().toUpper();
        l.SituacaoCodigo = q.value(12).toString().trimmed();
        l.SituacaoSefaz = q.value(13).toString().trimmed();
        l.Transmitido = q.value(14).toString().trimmed().toUpper();
        l.Arquivo = q.value(15).toString().trimmed();
        linhas.append(l);
    }
    return linhas;
}

QList<TItemDocumento> TListaNFe::Itens(int aVenda) const
{
    return ItensDoDocumento(m_conexao, aVenda);
}

QList<std::pair<int, QString>> TListaNFe::Clientes() const
{
    return ClientesDoFiltro(m_conexao, QStringLiteral("Sem CPF/CNPJ"), true);
}

// The sort puts a register on this terminal before newer ones elsewhere, so one row is enough to
// decide. With registers open on CAIXA01 and, later, on CAIXA02, an operator at CAIXA01 is
// accepted.
QString TListaNFe::RecusaCaixa() const
{
    // The operator's newest open register in the company, wherever it was opened.
    Query q(m_conexao, QStringLiteral("SELECT FIRST 1 NOME_TERMINAL FROM CAIXA WHERE STATUS = 'ABERTO' AND ID_USUARIO = :U "
                                      "AND EMPRESA = :E ORDER BY IIF(NOME_TERMINAL = :T, 0, 1), DATA_ABRE_CAIXA DESC, ID DESC"));
    q.bind(QStringLiteral("U"), m_contexto.Usuario)
        .bind(QStringLiteral("E"), m_contexto.IDEmpresa())
        .bind(QStringLiteral("T"), m_contexto.Terminal)
        .open();
    if (!q.next())
        return QStringLiteral(
            "Usuario não e operador de caixa ou nao possui um caixa abero\rPara poder fazer uma venda abra o Caixa primeiro");
    if (q.value(0).toString().trimmed().compare(m_contexto.Terminal.trimmed(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Usuario com CAIXA aberto em outro terminal, imposivel venda");
    return {};
}

// Judges the row as it was listed, so a later change in the database is not seen. A known code
// other than 1, 4 and 7 refuses even with status ABERTO; an empty or unlisted code is accepted
// only with that status.
QString TListaNFe::RecusaAlteracao(const TNotaListada& l)
{
    const QString& c = l.SituacaoCodigo;
    if (c == u"1" || c == u"4" || c == u"7") return {};
    // A rejection stored by the issue: the note is still open, to be corrected.
    if (!kCodigosConhecidos.contains(c) && l.Status == u"ABERTO") return {};
    return QStringLiteral("Não é possivel alterar NFe Transmitida!");
}

QString TListaNFe::RecusaArquivoXML(const TNotaListada& l)
{
    const QString nome = l.Arquivo.isEmpty() ? QStringLiteral("<não encontrado>") : l.Arquivo;
    if (!l.Arquivo.trimmed().isEmpty() && QFileInfo(l.Arquivo.trimmed()).isFile()) return {};
    return QStringLiteral("Arquivo XML não foi encontrado.\r\nArquivo: ") + nome;
}

// Checks key, file and content in that order and stops at the first that fails. The settings come
// by value, so the changes made to them stay here.
std::unique_ptr<zorv::report::Danfe> TListaNFe::Danfe(const TNotaListada& l, zorv::report::DanfeSettings aAjustes, QString& aErro)
{
    aErro.clear();
    const QString arquivo = l.Arquivo.trimmed();
    if (l.Chave.trimmed().isEmpty()) {
        aErro = QStringLiteral("Chave de acesso da NFe não informada!");
        return {};
    }
    QFile f(arquivo);
    if (arquivo.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        aErro = QStringLiteral("Arquivo XML não encontrado: ") + arquivo;
        return {};
    }
    const QByteArray xml = f.readAll();
    // A plain text search, not a parse: an empty or unrelated file stops here, while malformed XML
    // that holds the tag goes on to the Danfe constructor.
    if (!xml.contains("<infNFe")) {
        aErro = QStringLiteral("Erro ao carregar o arquivo XML da NFe!");
        return {};
    }
    // Without a stored protocol the one the caller put in the settings stays; the cancelled flag
    // is overwritten in either case.
    if (!l.Protocolo.trimmed().isEmpty()) aAjustes.protocol = l.Protocolo.trimmed();
    aAjustes.cancelled = l.SituacaoCodigo == u"3";
    return std::make_unique<zorv::report::Danfe>(xml, std::move(aAjustes));
}

// Uses a client made for this one call and touches neither the list nor its database connection.
zorv::fiscal::ws::QueryResult TListaNFe::ConsultarSituacao(const zorv::fiscal::ws::Settings& aWebServices, const QString& aChave)
{
    zorv::fiscal::ws::SefazClient cliente(aWebServices);
    return cliente.query(aChave.trimmed());
}

QStringList TListaNFe::TextoSituacao(const zorv::fiscal::ws::QueryResult& r)
{
    if (!r.answered())
        return {QString(), QStringLiteral("SITUAÇÃO DA NOTA FICAL NA SEFAZ:"),
                QStringLiteral("Não foi possível consultar a SEFAZ: ") + r.error};
    const QString protocolo = r.protocol.nProt;
    // The key falls back to the protocol's when the answer itself brings none.
    return {QString(),
            QStringLiteral("SITUAÇÃO DA NOTA FICAL NA SEFAZ:"),
            QStringLiteral("Chave............: ") + (r.key.isEmpty() ? r.protocol.chNFe : r.key),
            QStringLiteral("Protocolo........: ") + protocolo,
            QStringLiteral("Código Retorno...: ") + QString::number(r.cStat),
            QStringLiteral("Situação.........: ") + r.xMotivo};
}
