// main() of every test executable: a QApplication (offscreen unless told otherwise), a
// temporary data root for the whole process, and the Firebird lock folder inside it. The rules'
// tests get a QGuiApplication instead (built with ZORV_TEST_WITHOUT_WIDGETS): they receive no
// Qt Widgets, and a rule that still made a widget (a box, a dialog) would abort its test.
#include "TestSupport.h"

#ifdef ZORV_TEST_WITHOUT_WIDGETS
#include <QGuiApplication>
using Aplicacao = QGuiApplication;
#else
#include <QApplication>
using Aplicacao = QApplication;
#endif
#include <QDir>
#include <gtest/gtest.h>

namespace zorv::test {
void initDataRoot();
void cleanupDataRoot();
} // namespace zorv::test

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString root = zorv::test::dataRoot();
    qputenv("ZORV_HOME", QFile::encodeName(root));
    // The embedded engine reads its lock folder once, at its first use in the process.
    QDir().mkpath(root + QStringLiteral("/lock"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(root + QStringLiteral("/lock")));

    // No test may reach the real update manifest: a closed local port instead.
    qputenv("ZORV_ATUALIZACAO_URL", "http://127.0.0.1:9/config.dat");

    Aplicacao app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    zorv::test::cleanupDataRoot();
    return rc;
}
