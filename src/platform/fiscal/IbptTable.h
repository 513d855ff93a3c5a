#pragma once
// The IBPT tax-burden table file ("De Olho no Imposto"): text lines, the first a header,
// fields separated by ";" and optionally enclosed in double quotes, 13 fields per line:
// code; exception; kind; description; federal national %; federal imported %; state %;
// municipal %; validity start; validity end (dd/mm/yyyy); key; version; source. The published
// files are Windows-1252 with CRLF lines; a file that is valid UTF-8 is read as UTF-8.
// The file-level values are those of the first data line.
//
//   IbptTable t;
//   t.setErrorHandler([](const QString& line, const QString& error) { ... });
//   if (t.open(path)) for (const IbptItem& i : t.items()) ...
#include "platform/core/Money.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace zorv::fiscal {

enum class IbptKind { Ncm = 0, Nbs = 1, Lst = 2 };

struct IbptItem {
    QString ncm; // the code as written (8 digits for an NCM, leading zeros kept)
    QString excecao; // TIPI exception, empty when none
    IbptKind tabela = IbptKind::Ncm;
    QString descricao;
    Money federalNacional;
    Money federalImportado;
    Money estadual;
    Money municipal;
};

class IbptTable {
public:
    using ErrorHandler = std::function<void(const QString& line, const QString& error)>;

    // Called for every line that is refused (wrong field count, blank or unknown kind,
    // unreadable rate); the line is left out and reading goes on.
    void setErrorHandler(ErrorHandler h) { m_onError = std::move(h); }

    // Reads the file; true when it yielded at least one line. A file that cannot be read
    // gives false and one call of the error handler.
    bool open(const QString& path);
    // The same from the file's bytes.
    bool parse(const QByteArray& bytes);

    const std::vector<IbptItem>& items() const { return m_items; }
    const QString& versao() const { return m_versao; }
    const QDate& vigenciaInicio() const { return m_inicio; }
    const QDate& vigenciaFim() const { return m_fim; }
    const QString& chave() const { return m_chave; }
    const QString& fonte() const { return m_fonte; }

private:
    void refuse(const QString& line, const QString& error);

    ErrorHandler m_onError;
    std::vector<IbptItem> m_items;
    QString m_versao, m_chave, m_fonte;
    QDate m_inicio, m_fim;
};

} // namespace zorv::fiscal
