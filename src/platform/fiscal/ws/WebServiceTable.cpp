/*
 * Reads three CSV files into hash tables and answers look-ups of authorizers, addresses and state
 * codes from them. An address is found in two steps: the state, model and emission type give an
 * authorizer, and this with the model, environment and service name forms the key of the endpoint
 * table. State names are upper-cased both when stored and when looked up, so their case does not
 * matter. An unknown state or code gives an empty string or 0, while endpoint() throws.
 */
#include "platform/fiscal/ws/WebServiceTable.h"

#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalPaths.h"

#include <QFileInfo>

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace zorv::fiscal::ws {

QString serviceName(Service service)
{
    switch (service) {
    case Service::StatusServico: return QStringLiteral("NFeStatusServico4");
    case Service::Autorizacao: return QStringLiteral("NFeAutorizacao4");
    case Service::RetAutorizacao: return QStringLiteral("NFeRetAutorizacao4");
    case Service::ConsultaProtocolo: return QStringLiteral("NFeConsultaProtocolo4");
    case Service::RecepcaoEvento: return QStringLiteral("NFeRecepcaoEvento4");
    case Service::Inutilizacao: return QStringLiteral("NFeInutilizacao4");
    case Service::DistribuicaoDFe: return QStringLiteral("NFeDistribuicaoDFe");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

namespace {

// The rows of a CSV file without quoted commas (the shipped tables have none in the columns
// read here), header checked and dropped.
QList<QStringList> readCsv(const QString& file, const QStringList& header)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw FiscalError(QStringLiteral("Arquivo de dados fiscais não encontrado: %1").arg(file));
    QList<QStringList> rows;
    int line = 0;
    while (!f.atEnd()) {
        // The trim also takes off the line ending, which readLine() keeps.
        const QString text = QString::fromUtf8(f.readLine()).trimmed();
        ++line;
        // Blank lines are skipped after being counted, so the line number in an error is the one
        // an editor shows.
        if (text.isEmpty()) continue;
        QStringList cols = text.split(QLatin1Char(','));
        if (line == 1) {
            // Only the leading columns are compared: a file may carry more on the right, as
            // ufs.csv does with its name column.
            if (cols.mid(0, header.size()) != header)
                throw FiscalError(QStringLiteral("Cabeçalho inesperado em %1: %2").arg(file, text));
            continue;
        }
        // Lets load() index a row up to the last column of the header it asked for without
        // checking again.
        if (cols.size() < header.size()) throw FiscalError(QStringLiteral("Linha %1 incompleta em %2").arg(line).arg(file));
        for (QString& c : cols) c = c.trimmed();
        rows.append(cols);
    }
    return rows;
}

// Used both to fill the table and to search it, so the two cannot differ. Model 55, SVRS,
// homologation and NFeAutorizacao4 give "55|SVRS|2|NFeAutorizacao4".
QString endpointKey(int model, const QString& authorizer, Environment environment, const QString& service)
{
    return QStringLiteral("%1|%2|%3|%4").arg(model).arg(authorizer).arg(int(environment)).arg(service);
}

} // namespace

QString WebServiceTable::defaultDir()
{
    // The folder is taken from the place of this one file; load() then expects the other two
    // beside it.
    return QFileInfo(FiscalPaths::dataFile(QStringLiteral("nfe-webservices.csv"))).path();
}

WebServiceTable WebServiceTable::load(const QString& dir)
{
    WebServiceTable t;
    for (const QStringList& r : readCsv(dir + QStringLiteral("/ufs.csv"), {QStringLiteral("uf"), QStringLiteral("cuf")}))
        t.m_ufCodes.insert(r[0].toUpper(), r[1].toInt());
    for (const QStringList& r : readCsv(dir + QStringLiteral("/nfe-authorizers.csv"),
                                        {QStringLiteral("uf"), QStringLiteral("cuf"), QStringLiteral("authorizer_mod55"),
                                         QStringLiteral("authorizer_mod65"), QStringLiteral("svc_mod55")}))
        t.m_authorizers.insert(r[0].toUpper(), Authorizers{r[2], r[3], r[4]});
    const QString servicesFile = dir + QStringLiteral("/nfe-webservices.csv");
    for (const QStringList& r :
         readCsv(servicesFile, {QStringLiteral("model"), QStringLiteral("authorizer"), QStringLiteral("environment"),
                                QStringLiteral("service"), QStringLiteral("version"), QStringLiteral("url")})) {
        // Text that is no number becomes 0 and is refused by the check below, so the cast to
        // Environment only sees 1 or 2. One bad row makes the whole load fail.
        const int env = r[2].toInt();
        if ((r[0] != QLatin1String("55") && r[0] != QLatin1String("65")) || (env != 1 && env != 2)
            || !r[5].startsWith(QLatin1String("https://")))
            throw FiscalError(QStringLiteral("Linha inválida em %1: %2").arg(servicesFile, r.join(QLatin1Char(','))));
        // A later row with the same model, authorizer, environment and service replaces the
        // earlier one.
        t.m_endpoints.insert(endpointKey(r[0].toInt(), r[1], Environment(env), r[3]), Endpoint{r[1], r[4], r[5]});
    }
    return t;
}

// The state must be known even in contingency, though its own SVC column is not consulted: tpEmis
// 6 or 7 alone picks the SVC, and svcEmissionType() tells which one belongs to the state. Outside
// contingency, a model other than 65 takes the model 55 column.
QString WebServiceTable::authorizer(const QString& uf, int model, int tpEmis) const
{
    const auto it = m_authorizers.constFind(uf.toUpper());
    if (it == m_authorizers.constEnd()) return {};
    if (tpEmis == 6 || tpEmis == 7) { // SVC contingency exists for model 55 only
        if (model != 55) return {};
        return tpEmis == 6 ? QStringLiteral("SVC-AN") : QStringLiteral("SVC-RS");
    }
    return model == 65 ? it->mod65 : it->mod55;
}

Endpoint WebServiceTable::endpoint(const QString& uf, int model, Environment environment, Service service, int tpEmis) const
{
    const QString name = serviceName(service);
    QString auth;
    int tableModel = model;
    // The distribution, and any service asked for the "state" AN (the addressee's events), are
    // the Ambiente Nacional's.
    if (service == Service::DistribuicaoDFe || uf.compare(QLatin1String("AN"), Qt::CaseInsensitive) == 0) {
        auth = QStringLiteral("AN");
        tableModel = 55; // one national service for both models
    } else {
        auth = authorizer(uf, model, tpEmis);
    }
    // For "sp", model 55, homologation, the status service and tpEmis 6, the authorizer is SVC-AN
    // and the key "55|SVC-AN|2|NFeStatusServico4".
    const auto it = m_endpoints.constFind(endpointKey(tableModel, auth, environment, name));
    // An empty authorizer means an unknown state, a contingency asked for a model other than 55,
    // or an empty cell in the table.
    if (auth.isEmpty() || it == m_endpoints.constEnd()) {
        throw FiscalError(
            QStringLiteral("Não há endereço de web service para UF %1, modelo %2, ambiente %3 (%4), "
                           "serviço %5.")
                .arg(uf)
                .arg(model)
                .arg(int(environment))
                .arg(environment == Environment::Production ? QStringLiteral("produção") : QStringLiteral("homologação"))
                .arg(name));
    }
    return *it;
}

int WebServiceTable::svcEmissionType(const QString& uf) const
{
    // An unknown state yields a default entry with an empty svc55, which falls through to 0.
    const QString svc = m_authorizers.value(uf.toUpper()).svc55;
    return svc == QLatin1String("SVC-AN") ? 6 : svc == QLatin1String("SVC-RS") ? 7 : 0;
}

int WebServiceTable::ufCode(const QString& uf) const
{
    return m_ufCodes.value(uf.toUpper(), 0);
}

// A scan of the whole table, as the hash is keyed by state and not by code.
QString WebServiceTable::ufOf(int code) const
{
    for (auto it = m_ufCodes.constBegin(); it != m_ufCodes.constEnd(); ++it)
        if (it.value() == code) return it.key();
    return {};
}

} // namespace zorv::fiscal::ws

namespace zorv::fiscal::ws {

QStringList WebServiceTable::hosts() const
{
    QStringList out;
    for (const Endpoint& e : m_endpoints) {
        // Many addresses share a server, so path and port are dropped and a host already listed is
        // skipped.
        const QString host = QUrl(e.url).host().toLower();
        if (!host.isEmpty() && !out.contains(host)) out << host;
    }
    // A QHash has no fixed order; sorting gives the same list on every run.
    out.sort();
    return out;
}

} // namespace zorv::fiscal::ws
