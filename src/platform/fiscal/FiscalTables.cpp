#include "platform/fiscal/FiscalTables.h"

#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalPaths.h"

#include <QFile>
#include <QHash>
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
    std::call_once(once, [] {
        for (const QStringList& row : readCsv(QStringLiteral("ufs.csv"))) {
            if (row.size() < 2) continue;
            const int code = row[1].toInt();
            t.codeByUf.insert(row[0].trimmed().toUpper(), code);
            t.ufByCode.insert(code, row[0].trimmed().toUpper());
        }
        for (const QStringList& row : readCsv(QStringLiteral("nfce-qrcode-urls.csv"))) {
            if (row.size() < 5) continue;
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
    return *it;
}

} // namespace

int ufCode(const QString& abbreviation)
{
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
