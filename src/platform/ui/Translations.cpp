/*
 * Loads Qt's Brazilian Portuguese texts and installs them in the application at most once at a
 * time.
 */
#include "platform/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace zorv::ui {

QString qtTranslationsPath()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool installQtTranslations()
{
    // Turns null when the application frees the translator, its child, so a later application
    // loads it again. A failed load leaves it null, and the next call retries.
    static QPointer<QTranslator> instalado;
    if (instalado) return true;
    if (!QCoreApplication::instance()) return false;
    auto* tradutor = new QTranslator(QCoreApplication::instance());
    if (!tradutor->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        qtTranslationsPath())) {
        delete tradutor;
        return false;
    }
    QCoreApplication::installTranslator(tradutor);
    instalado = tradutor;
    return true;
}

} // namespace zorv::ui
