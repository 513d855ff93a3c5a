#include "FileNames.h"

#include "Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace zorv {

namespace {

constexpr qsizetype kMaximo = 200;

[[noreturn]] void recusar(const QString& nome, const QString& motivo)
{
    throw InOutError(QStringLiteral("O nome de arquivo \"%1\" não é aceito: %2.").arg(nome.left(80), motivo));
}

// The canonical form of the deepest part of `path` that exists (a folder about to be created
// is judged by the folder it goes into).
QString canonicoExistente(const QString& path)
{
    QString atual = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString resto;
    while (!QFileInfo::exists(atual)) {
        const qsizetype barra = atual.lastIndexOf(QLatin1Char('/'));
        if (barra <= 0) return atual + resto;
        resto = atual.mid(barra) + resto;
        atual = atual.left(barra);
    }
    return QFileInfo(atual).canonicalFilePath() + resto;
}

} // namespace

bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaximo || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

QString pathInside(const QString& dir, const QString& relative)
{
    if (dir.isEmpty()) recusar(relative, QStringLiteral("a pasta não foi informada"));
    const QStringList partes = relative.split(QLatin1Char('/'));
    for (const QString& parte : partes)
        if (!isPlainFileName(parte)) recusar(relative, QStringLiteral("ele sairia da pasta %1").arg(dir));
    const QString caminho = QDir::cleanPath(dir) + QLatin1Char('/') + relative;
    // A folder that is a link elsewhere takes the file out of the folder too.
    const QString base = canonicoExistente(dir);
    const QString alvo = canonicoExistente(caminho);
    if (!alvo.startsWith(base + QLatin1Char('/'))) recusar(relative, QStringLiteral("ele sairia da pasta %1").arg(dir));
    return caminho;
}

} // namespace zorv
