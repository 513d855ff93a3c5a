/*
 * Feeds printed output to external command-line programs and turns what they print into values a
 * test can compare. The PDF functions write the bytes to a temporary file, pass it to a tool
 * through run, and parse its standard output; the symbol functions end in zbar, which reads an
 * image file. parseEscPos walks a receipt stream itself and uses a tool only at the end, to decode
 * the collected text. A tool's nonzero exit becomes a test failure inside run, while callers still
 * get whatever was printed, so tests call requirePrintTool first.
 */
#include "PrintChecks.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>

namespace zorv::test {

namespace {

// The defaults describe a program that did not start: no output and exit code -1.
struct Run {
    bool ran = false;
    int exitCode = -1;
    QByteArray out;
};

Run run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    Run r;
    QProcess p;
    // Keeps error messages out of the output being parsed; they are read only for the failure
    // text.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return r;
    if (!input.isEmpty()) p.write(input);
    // Signals end of input. A filter such as iconv reads until then and would otherwise keep
    // waiting.
    p.closeWriteChannel();
    r.ran = p.waitForFinished(120000);
    // A crashed program has no meaningful exit code, so it is mapped to -1 and reported like any
    // other failure.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    if (r.exitCode != 0) ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return r;
}

// The file is closed when f goes out of scope, so its bytes are written out before the caller
// starts a tool on the path.
QString tempFile(const QByteArray& bytes, const QString& suffix)
{
    static int counter = 0;
    const QString path = makeTempDir(QStringLiteral("print")) + QStringLiteral("/f%1%2").arg(++counter).arg(suffix);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QStringList zbar(const QString& imagePath)
{
    // zbarimg exits 4 when it finds nothing: not a failure of the tool.
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), imagePath});
    p.waitForFinished(60000);
    QStringList out;
    // One entry per nonblank output line, with the symbol type kept as prefix. Data that itself
    // contains a line break is spread over several entries.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) out << QString::fromUtf8(line);
    return out;
}

} // namespace

bool requirePrintTool(const QString& program)
{
    if (!QStandardPaths::findExecutable(program).isEmpty()) return true;
    if (inCI())
        ADD_FAILURE() << program.toStdString() << " is missing (scripts/install-deps.sh installs it)";
    else
        std::fprintf(stderr, "[ NOTE ] %s is missing: this check is left out\n", qPrintable(program));
    return false;
}

QString pdfText(const QByteArray& pdf, bool layout)
{
    QStringList args;
    if (layout) args << QStringLiteral("-layout");
    // The final "-" makes pdftotext write to standard output instead of a file beside the PDF.
    args << tempFile(pdf, QStringLiteral(".pdf")) << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), args).out);
}

int pdfPages(const QByteArray& pdf)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {tempFile(pdf, QStringLiteral(".pdf"))}).out);
    // The multiline option lets ^ match at the start of any line, since the page count is not on
    // the first one. Without a match the result is -1.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto m = pages.match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList pdfFonts(const QByteArray& pdf)
{
    const QStringList lines =
        QString::fromUtf8(run(QStringLiteral("pdffonts"), {tempFile(pdf, QStringLiteral(".pdf"))}).out).split(QLatin1Char('\n'));
    QStringList names;
    for (int i = 2; i < lines.size(); ++i) // two header lines
        if (!lines[i].trimmed().isEmpty()) names << lines[i].section(QLatin1Char(' '), 0, 0);
    return names;
}

int pdfImages(const QByteArray& pdf)
{
    const QStringList lines =
        QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), tempFile(pdf, QStringLiteral(".pdf"))}).out)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two lines are the table's header: five nonempty lines mean three images. The lower bound of
    // 0 covers a run that printed nothing.
    return std::max(0, int(lines.size()) - 2);
}

QStringList pdfSymbols(const QByteArray& pdf, int page, int dpi)
{
    const QString dir = makeTempDir(QStringLiteral("ppm"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), QStringLiteral("-gray"),
                                     tempFile(pdf, QStringLiteral(".pdf")), dir + QStringLiteral("/p")});
    // pdftoppm appends a page number whose zero padding depends on the document, so the file is
    // looked up rather than its name built. Only one page was requested.
    const QStringList pngs = QDir(dir).entryList({QStringLiteral("*.png")});
    if (pngs.isEmpty()) return {};
    return zbar(dir + QLatin1Char('/') + pngs.first());
}

QStringList imageSymbols(const QImage& image)
{
    const QString path = makeTempDir(QStringLiteral("img")) + QStringLiteral("/code.png");
    image.save(path);
    return zbar(path);
}

void expectInOrder(const QString& text, const QStringList& parts)
{
    int at = 0;
    for (const QString& p : parts) {
        const int found = text.indexOf(p, at);
        EXPECT_GE(found, 0) << "missing after position " << at << ": " << p.toStdString();
        // Continues after the match, so one occurrence cannot serve two parts: in "10 10", the
        // parts "10", "10" match at 0 and 3. A missing part leaves the position alone and the
        // later parts are still checked.
        if (found >= 0) at = found + int(p.size());
    }
}

QString iconvDecode(const QByteArray& bytes, const QString& table)
{
    return QString::fromUtf8(
        run(QStringLiteral("iconv"), {QStringLiteral("-f"), table, QStringLiteral("-t"), QStringLiteral("UTF-8")}, bytes).out);
}

EscPosStream parseEscPos(const QByteArray& b, const QString& table)
{
    EscPosStream s;
    const int n = int(b.size());
    auto at = [&](int i) { return static_cast<unsigned char>(b.at(i)); };
    // Counts from the first byte of the command, not from the current parameter. With 10 bytes in
    // all, a three-byte command at 8 is cut short. The error it sets also ends the main loop.
    auto need = [&](int i, int count) {
        if (i + count > n) {
            s.error = QStringLiteral("command cut short at byte %1").arg(i);
            return false;
        }
        return true;
    };
    int i = 0;
    while (i < n && s.error.isEmpty()) {
        const unsigned char c = at(i);
        if (c == 0x1B) { // ESC
            if (!need(i, 2)) break;
            const unsigned char cmd = at(i + 1);
            if (cmd == '@') {
                ++s.resets;
                i += 2;
                continue;
            }
            // ESC @ is complete in two bytes; the commands below have at least one parameter.
            if (!need(i, 3)) break;
            switch (cmd) {
            case 't':
                s.codeTables << at(i + 2);
                i += 3;
                break;
            case 'E':
            case 'M':
            case 'a': i += 3; break;
            case 'd':
                s.feeds += at(i + 2);
                i += 3;
                break;
            case 'p':
                // This break leaves only the switch; the loop then stops because need has set the
                // error.
                if (!need(i, 5)) break;
                s.drawerPulses << b.mid(i + 2, 3);
                i += 5;
                break;
            default: s.error = QStringLiteral("unknown ESC %1 at %2").arg(cmd).arg(i);
            }
        } else if (c == 0x1D) { // GS
            if (!need(i, 3)) break;
            const unsigned char cmd = at(i + 1);
            if (cmd == 'V') {
                const unsigned char m = at(i + 2);
                if (m == 0 || m == '0')
                    ++s.fullCuts;
                else if (m == 1 || m == '1')
                    ++s.partialCuts;
                else {
                    s.error = QStringLiteral("cut mode %1").arg(m);
                    break;
                }
                i += 3;
            } else if (cmd == 'h' || cmd == 'w' || cmd == 'H') {
                i += 3;
            } else if (cmd == 'k') {
                // The length byte must be present before it can be read; the second check then
                // covers the data. A length of 5 makes a command of 9 bytes and an entry of 6, the
                // type byte first.
                if (!need(i, 4)) break;
                const int len = at(i + 3);
                if (!need(i, 4 + len)) break;
                s.barcodes << (QByteArray(1, char(at(i + 2))) + b.mid(i + 4, len));
                i += 4 + len;
            } else if (cmd == '(' && at(i + 2) == 'k') {
                if (!need(i, 8)) break;
                // Low byte first, counting everything after the two length bytes, including cn, fn
                // and one parameter. Ten bytes of QR data give a length of 13, hence len - 3 when
                // storing and 5 + 13 = 18 bytes to skip.
                const int len = at(i + 3) | (at(i + 4) << 8);
                if (!need(i, 5 + len)) break;
                const unsigned char cn = at(i + 5), fn = at(i + 6);
                if (cn != '1') {
                    s.error = QStringLiteral("QR cn %1").arg(cn);
                    break;
                }
                if (fn == 'P')
                    s.qrStored << b.mid(i + 8, len - 3);
                else if (fn == 'Q')
                    ++s.qrPrinted;
                else if (fn == 'C')
                    s.qrModules << at(i + 7);
                else if (fn == 'E')
                    s.qrLevels << at(i + 7);
                i += 5 + len;
            } else if (cmd == 'v' && at(i + 2) == '0') {
                if (!need(i, 8)) break;
                // The width is given in bytes of eight dots, the height in dots, both low byte
                // first. The highest bit is the leftmost dot: x = 10 reads byte 1 of the row with
                // mask 0x20.
                const int xBytes = at(i + 4) | (at(i + 5) << 8);
                const int rows = at(i + 6) | (at(i + 7) << 8);
                if (!need(i, 8 + xBytes * rows)) break;
                QImage img(xBytes * 8, rows, QImage::Format_RGB32);
                img.fill(Qt::white);
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < xBytes * 8; ++x)
                        if (at(i + 8 + y * xBytes + x / 8) & (0x80 >> (x % 8))) img.setPixel(x, y, qRgb(0, 0, 0));
                s.rasters << img;
                i += 8 + xBytes * rows;
            } else {
                s.error = QStringLiteral("unknown GS %1 at %2").arg(cmd).arg(i);
            }
        } else if (c < 0x20 && c != '\n' && c != '\r') {
            s.error = QStringLiteral("control byte %1 at %2").arg(c).arg(i);
        } else {
            // Line breaks and bytes from 0x80 up are kept raw, because only the character table
            // can tell what the latter mean.
            s.textBytes += char(c);
            ++i;
        }
    }
    // Decoded in one go with the caller's table, whatever ESC t selected in the stream. After an
    // error this holds the text collected before it.
    s.text = iconvDecode(s.textBytes, table);
    return s;
}

} // namespace zorv::test
