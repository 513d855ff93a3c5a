// A small run of the kill benchmark on the Firebird server: terminal processes selling against
// the tax authority's stand-in, killed at random and started again through the program's
// start-up recovery; nothing authorised is lost, every concluded sale is posted, no number is
// held twice or left unlisted, and stock and cash do not drift.
#include "DbSupport.h"
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(PdvKill, KilledTerminalsLoseNothing)
{
#ifndef ZORV_BENCH_PDV_KILL
    GTEST_SKIP() << "the benchmarks are not built (ZORV_BUILD_BENCH)";
#else
    if (qEnvironmentVariable("ZORV_TEST_FB_HOST").isEmpty() || qEnvironmentVariable("ZORV_TEST_FB_DIR").isEmpty()) {
        if (zorv::test::inCI()) FAIL() << zorv::test::serverUnavailableReason().toStdString();
        GTEST_SKIP() << zorv::test::serverUnavailableReason().toStdString();
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZORV_BENCH_PDV_KILL), {QStringLiteral("6"), QStringLiteral("2")});
    ASSERT_TRUE(p.waitForFinished(540000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    const QRegularExpression figuras(
        QStringLiteral("^authorised_lost (\\d+) unposted (\\d+) dup_numbers (\\d+) stock_drift (\\S+) "
                       "cash_drift (\\S+) payments_drift (\\S+)$"),
        QRegularExpression::MultilineOption);
    const auto m = figuras.match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("0")) << out.toStdString();
    EXPECT_EQ(m.captured(2), QStringLiteral("0")) << out.toStdString();
    EXPECT_EQ(m.captured(3), QStringLiteral("0")) << out.toStdString();
    EXPECT_EQ(m.captured(4), QStringLiteral("0,00")) << out.toStdString();
    EXPECT_EQ(m.captured(5), QStringLiteral("0,00")) << out.toStdString();
    // Each sale's receivables, card rows and cheques exist once and add up to what was paid.
    EXPECT_EQ(m.captured(6), QStringLiteral("0,00")) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("numbers_unlisted 0\\b")))) << out.toStdString();
#endif
}
