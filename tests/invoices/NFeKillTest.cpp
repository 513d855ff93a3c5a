// A small run of the NF-e kill benchmark: the issuing process killed at random against the
// tax authority's stand-in and started again; no authorised note lost, no number held twice,
// no money or stock booked for a note the authority did not authorise.
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(NFeKill, KilledIssueLosesNothing)
{
#ifndef ZORV_BENCH_NFE_KILL
    GTEST_SKIP() << "the benchmarks are not built (ZORV_BUILD_BENCH)";
#else
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZORV_BENCH_NFE_KILL), {QStringLiteral("12")});
    ASSERT_TRUE(p.waitForFinished(540000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    const QRegularExpression figuras(QStringLiteral("^lost_authorised (\\d+) dup_numbers (\\d+) booked_unauthorised (\\d+)$"),
                                     QRegularExpression::MultilineOption);
    const auto m = figuras.match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("0")) << out.toStdString();
    EXPECT_EQ(m.captured(2), QStringLiteral("0")) << out.toStdString();
    EXPECT_EQ(m.captured(3), QStringLiteral("0")) << out.toStdString();
#endif
}
