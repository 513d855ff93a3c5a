/*
 * Reads the tax-burden table into memory. open() loads the file and hands its bytes to parse(),
 * which settles the encoding, walks the records and turns each into an item or passes it to
 * refuse() with a reason. The handler must be set before open() or parse(), since refusals are
 * reported during the run and not stored.
 */
#include "platform/fiscal/IbptTable.h"

#include "platform/core/Csv.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>

namespace zorv::fiscal {

namespace {

constexpr int kFields = 13;

// UTF-8 is tried first because it is the stricter test: in Windows-1252 "çã" is the bytes E7 E3,
// which no valid UTF-8 text contains, so such a file falls through to the second decoder.
QString decode(const QByteArray& bytes)
{
    // Published files are Windows-1252; one saved again as UTF-8 (without a single invalid
    // sequence) is read as such.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString runs the conversion; hasError() has nothing to report before that.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return decodeWindows1252(bytes);
}

// A blank rate counts as zero; nullopt means unreadable. The flag follows the decimal mark:
// "13,45" passes false, "13.45" passes true.
std::optional<Money> rate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return Money();
    return Money::tryParse(t, !t.contains(u','));
}

} // namespace

void IbptTable::refuse(const QString& line, const QString& error)
{
    if (m_onError) m_onError(line, error);
}

bool IbptTable::open(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_items.clear();
        refuse(path, QStringLiteral("Não foi possível abrir o arquivo: %1").arg(f.errorString()));
        return false;
    }
    return parse(f.readAll());
}

bool IbptTable::parse(const QByteArray& bytes)
{
    m_items.clear();
    m_versao.clear();
    m_chave.clear();
    m_fonte.clear();
    m_inicio = m_fim = QDate();

    CsvReader reader(decode(bytes), u';');
    QStringList f;
    bool header = true;
    bool fileValues = false;
    while (reader.next(f)) {
        if (header) {
            header = false;
            continue;
        }
        if (f.size() == 1 && f[0].trimmed().isEmpty()) continue; // blank line
        const QString line = reader.rawRecord();
        if (f.size() != kFields) {
            refuse(line, QStringLiteral("Quantidade de campos inválida: %1 (esperado %2)").arg(f.size()).arg(kFields));
            continue;
        }
        IbptItem item;
        item.ncm = f[0].trimmed();
        item.excecao = f[1].trimmed();
        const QString kind = f[2].trimmed();
        if (kind == QLatin1String("0"))
            item.tabela = IbptKind::Ncm;
        else if (kind == QLatin1String("1"))
            item.tabela = IbptKind::Nbs;
        else if (kind == QLatin1String("2"))
            item.tabela = IbptKind::Lst;
        else {
            refuse(line, kind.isEmpty() ? QStringLiteral("Tipo não informado") : QStringLiteral("Tipo inválido: %1").arg(kind));
            continue;
        }
        item.descricao = f[3].trimmed();
        Money* rates[] = {&item.federalNacional, &item.federalImportado, &item.estadual, &item.municipal};
        bool ok = true;
        // Stops at the first bad rate, so a line is refused once even when several are unreadable.
        for (int i = 0; i < 4 && ok; ++i) {
            const auto r = rate(f[4 + i]);
            if (!r) {
                refuse(line, QStringLiteral("Alíquota inválida: %1").arg(f[4 + i]));
                ok = false;
            } else {
                *rates[i] = *r;
            }
        }
        if (!ok) continue;
        // Taken from the first line that passed the checks above, so a refused line never supplies
        // them. An unreadable date becomes a null QDate and does not refuse the line.
        if (!fileValues) {
            fileValues = true;
            m_inicio = QDate::fromString(f[8].trimmed(), QStringLiteral("dd/MM/yyyy"));
            m_fim = QDate::fromString(f[9].trimmed(), QStringLiteral("dd/MM/yyyy"));
            m_chave = f[10].trimmed();
            m_versao = f[11].trimmed();
            m_fonte = f[12].trimmed();
        }
        m_items.push_back(std::move(item));
    }
    return !m_items.empty();
}

} // namespace zorv::fiscal
