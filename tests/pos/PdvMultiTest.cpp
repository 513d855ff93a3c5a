// A small run of the many-terminal benchmark on the Firebird server: terminal processes
// selling at once, each figure that counts a fault (duplicated numbers, lost sales, stock and
// cash drift) zero at every count of terminals.
#include "DbSupport.h"
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(PdvMulti, TerminalsSellingTogetherLoseNothing)
{
#ifndef ZORV_BENCH_PDV_MULTI
    GTEST_SKIP() << "the benchmarks are not built (ZORV_BUILD_BENCH)";
#else
    if (qEnvironmentVariable("ZORV_TEST_FB_HOST").isEmpty() || qEnvironmentVariable("ZORV_TEST_FB_DIR").isEmpty()) {
        // Without a server the test fails in CI, where a skip could go unnoticed, and is skipped
        // elsewhere.
        if (zorv::test::inCI()) FAIL() << zorv::test::serverUnavailableReason().toStdString();
        GTEST_SKIP() << zorv::test::serverUnavailableReason().toStdString();
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The third argument lists the terminal counts; the last check expects the same three, so
    // change them together.
    p.start(QStringLiteral(ZORV_BENCH_PDV_MULTI),
            {QStringLiteral("6"), QStringLiteral("3"), QStringLiteral("1,2,4"), QStringLiteral("1")});
    // Waits up to eight minutes; a program that could not be started also ends the test here.
    ASSERT_TRUE(p.waitForFinished(480000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // The multiline option lets ^ and $ match at each line of the output. The count is a single
    // digit, so a line for 10 terminals would not match.
    const QRegularExpression linha(
        QStringLiteral("^N (\\d) sales_per_s \\S+ dup_numbers (\\d+) lost_sales (\\d+) stock_drift (\\S+) "
                       "cash_drift (\\S+)$"),
        QRegularExpression::MultilineOption);
    // Without this list, output with no matching line would pass, as the loop would check nothing.
    QStringList vistos;
    for (auto it = linha.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        vistos << m.captured(1);
        EXPECT_EQ(m.captured(2), QStringLiteral("0")) << m.captured(0).toStdString();
        EXPECT_EQ(m.captured(3), QStringLiteral("0")) << m.captured(0).toStdString();
        // Compared as text, so the decimal comma and both decimals must be there.
        EXPECT_EQ(m.captured(4), QStringLiteral("0,00")) << m.captured(0).toStdString();
        EXPECT_EQ(m.captured(5), QStringLiteral("0,00")) << m.captured(0).toStdString();
    }
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")})) << out.toStdString();
#endif
}
