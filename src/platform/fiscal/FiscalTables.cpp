/*
 * Answers lookups of states, NFC-e addresses and CFOPs from CSV files found through FiscalPaths.
 * Two static tables, one for states and addresses and one for CFOPs, are each filled by the first
 * call that needs them and not changed afterwards, so later calls read them without a lock. An
 * unknown state or CFOP gives 0 or an empty text, while an NFC-e address that is not listed throws
 * FiscalError.
 */
#include "platform/fiscal/FiscalTables.h"

#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalPaths.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QStringList>

#include <mutex>

namespace zorv::fiscal::FiscalTables {

namespace {

struct NfceUrls {
    QString qrCode;
    QString urlChave;
};

struct Tables {
    QHash<QString, int> codeByUf;
    QHash<int, QString> ufByCode;
    QHash<int, NfceUrls> nfce; // key: cUF * 10 + tpAmb
};

// Rows of a simple CSV (no quoted fields; the shipped tables have none), header skipped.
QList<QStringList> readCsv(const QString& name)
{
    const QString path = FiscalPaths::dataFile(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw FiscalError(QStringLiteral("Não foi possível ler a tabela fiscal %1: %2").arg(path, file.errorString()));
    QList<QStringList> rows;
    bool header = true;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Blank lines are passed over before the header test, so one at the top is not taken for
        // the header.
        if (line.isEmpty()) continue;
        if (header) {
            header = false;
            continue;
        }
        rows << line.split(QLatin1Char(','));
    }
    return rows;
}

const Tables& tables()
{
    static Tables t;
    static std::once_flag once;
    // If readCsv throws, the flag stays unset and the next call loads again; rows already inserted
    // are simply overwritten with the same keys.
    std::call_once(once, [] {
        for (const QStringList& row : readCsv(QStringLiteral("ufs.csv"))) {
            if (row.size() < 2) continue;
            const int code = row[1].toInt();
            t.codeByUf.insert(row[0].trimmed().toUpper(), code);
            t.ufByCode.insert(code, row[0].trimmed().toUpper());
        }
        for (const QStringList& row : readCsv(QStringLiteral("nfce-qrcode-urls.csv"))) {
            if (row.size() < 5) continue;
            // State 35 in environment 1 is stored under 351. The environment must stay a single
            // digit for keys not to collide.
            t.nfce.insert(row[1].toInt() * 10 + row[2].toInt(), {row[3].trimmed(), row[4].trimmed()});
        }
    });
    return t;
}

const NfceUrls& nfceUrls(int cUF, int tpAmb)
{
    const auto& nfce = tables().nfce;
    const auto it = nfce.find(cUF * 10 + tpAmb);
    if (it == nfce.end())
        throw FiscalError(QStringLiteral("Endereço do QR Code da NFC-e não cadastrado para a UF %1 (%2) no ambiente %3.")
                              .arg(ufAbbreviation(cUF))
                              .arg(cUF)
                              .arg(tpAmb == 1 ? QStringLiteral("de produção") : QStringLiteral("de homologação")));
    // The reference points into the static table, so it outlives the call.
    return *it;
}

// The CFOP table: "codigo;descricao", a description quoted when it holds the separator.
const QMap<int, QString>& cfops()
{
    static QMap<int, QString> t;
    static std::once_flag once;
    static QString erro;
    // Reads the file itself because readCsv splits at commas and knows no quotes. A file that
    // cannot be opened ends this block normally, so the flag is set and the kept message is thrown
    // again on later calls.
    std::call_once(once, [] {
        const QString path = FiscalPaths::dataFile(QStringLiteral("reference/cfop.csv"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            erro = QStringLiteral("Não foi possível ler a tabela de CFOP %1: %2").arg(path, file.errorString());
            return;
        }
        bool header = true;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty()) continue;
            if (header) {
                header = false;
                continue;
            }
            // Only the first separator splits the line, so a description may hold more of them. A
            // line without one, or with nothing before it, is skipped.
            const qsizetype sep = line.indexOf(QLatin1Char(';'));
            if (sep <= 0) continue;
            bool ok = false;
            const int code = line.left(sep).trimmed().toInt(&ok);
            if (!ok) continue;
            QString description = line.mid(sep + 1).trimmed();
            // Outer quotes go and doubled ones become single: "Venda ""A""" is stored as Venda
            // "A".
            if (description.size() >= 2 && description.startsWith(u'"') && description.endsWith(u'"'))
                description = description.mid(1, description.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            t.insert(code, description);
        }
    });
    if (!erro.isEmpty()) throw FiscalError(erro);
    return t;
}

} // namespace

QString cfopDescription(int code)
{
    return cfops().value(code);
}

QList<int> cfopCodes()
{
    // QMap keeps its keys sorted, so the codes come in ascending order.
    return cfops().keys();
}

QDate cfopTableInForceUntil()
{
    // The shipped table is the CONFAZ page revoked by Ajuste SINIEF 03/22 from 01.06.2022.
    return QDate(2022, 5, 31);
}

int ufCode(const QString& abbreviation)
{
    // Trimmed and upper-cased as the keys were on loading, so " sp " finds SP.
    return tables().codeByUf.value(abbreviation.trimmed().toUpper(), 0);
}

QString ufAbbreviation(int code)
{
    return tables().ufByCode.value(code);
}

QString nfceQrCodeUrl(int cUF, int tpAmb)
{
    return nfceUrls(cUF, tpAmb).qrCode;
}

QString nfceUrlChave(int cUF, int tpAmb)
{
    return nfceUrls(cUF, tpAmb).urlChave;
}

} // namespace zorv::fiscal::FiscalTables
