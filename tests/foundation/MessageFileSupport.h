#pragma once
// Reading today's message file (<root>/Logs/yyyy-mm-dd_sistema.log) in tests.
#include "foundation/ui/TSistemaMensagens.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace zorv::test {

// The entries of today's message file as "[KIND] text", the time checked and cut off. A text
// with line breaks spans several lines of the file; it comes back whole.
inline QStringList messageFileEntries()
{
    QFile f(TSistemaMensagens::ArquivoMensagens());
    if (!f.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression head(QStringLiteral(R"(^\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\] )"));
    QStringList entries;
    const QString all = QString::fromUtf8(f.readAll());
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (i == lines.size() - 1 && line.isEmpty()) break; // the final line break
        const auto m = head.match(line);
        if (m.hasMatch())
            entries << line.mid(m.capturedLength());
        else if (!entries.isEmpty())
            entries.last() += QLatin1Char('\n') + line;
        else
            entries << QStringLiteral("<no time> ") + line;
    }
    return entries;
}

inline void removeMessageFile()
{
    QFile::remove(TSistemaMensagens::ArquivoMensagens());
}

} // namespace zorv::test
