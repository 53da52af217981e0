#include "QelFileReader.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

namespace {

// Encodes code points in one of the file encodings, with or without its mark.
QByteArray encode(const std::u32string &text, int enc, bool mark)
{
    QByteArray out;
    auto unit = [&](uint32_t v, int size, bool big) {
        for (int i = 0; i < size; ++i) {
            const int shift = big ? 8 * (size - 1 - i) : 8 * i;
            out.append(char((v >> shift) & 0xFF));
        }
    };
    switch (enc) {
    case feUtf8:
        if (mark)
            out.append("\xEF\xBB\xBF");
        [[fallthrough]];
    case feAnsi:
        out.append(QString::fromUcs4(text.data(), qsizetype(text.size())).toUtf8());
        break;
    case feUtf16LE:
    case feUtf16BE: {
        const bool big = enc == feUtf16BE;
        if (mark)
            unit(0xFEFF, 2, big);
        for (QChar c : QString::fromUcs4(text.data(), qsizetype(text.size())))
            unit(c.unicode(), 2, big);
        break;
    }
    default: {
        const bool big = enc == feUtf32BE;
        if (mark)
            unit(0xFEFF, 4, big);
        for (char32_t c : text)
            unit(c, 4, big);
    }
    }
    return out;
}

std::u32string terminatorOf(int kind)
{
    switch (kind) {
    case reCR: return U"\r";
    case reLF: return U"\n";
    case reCRLF: return U"\r\n";
    case reLFCR: return U"\n\r";
    default: return U"";
    }
}

// The lines a text splits into: terminators matched left to right, the end
// of the text ends the last line, a final terminator adds no empty line.
std::vector<QString> referenceLines(const std::u32string &text, int kind)
{
    std::vector<QString> lines;
    const std::u32string t = terminatorOf(kind);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t hit = t.empty() ? std::u32string::npos : text.find(t, pos);
        const size_t end = hit == std::u32string::npos ? text.size() : hit;
        const std::u32string line = text.substr(pos, end - pos);
        lines.push_back(QString::fromUcs4(line.data(), qsizetype(line.size())));
        pos = hit == std::u32string::npos ? text.size() : hit + t.size();
    }
    return lines;
}

struct Reader {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TqelFileReader> r;

    Reader(const QByteArray &bytes, int kind, int forced = feDetect, int header = 0, int footer = 0,
           int buffer = 512)
    {
        path = vxtest::WriteFile(dir.path() + QStringLiteral("/f.txt"), bytes);
        r = std::make_unique<TqelFileReader>(path, buffer);
        r->HeaderLines = header;
        r->FooterLines = footer;
        r->ForcedEncoding = uint8_t(forced);
        r->SetLineEnd(kind);
        r->PrepareRead();
    }

    // Every line with the position after it and its header/footer flags.
    struct Line {
        QString text;
        int64_t end;
        bool header, footer;
    };
    std::vector<Line> readAll()
    {
        std::vector<Line> lines;
        QString s;
        while (!r->Eof()) {
            r->ReadTextLine(s);
            lines.push_back({s, r->Position(), r->InHeader(), r->InFooter()});
        }
        return lines;
    }
};

std::vector<QString> texts(const std::vector<Reader::Line> &lines)
{
    std::vector<QString> out;
    for (const auto &l : lines)
        out.push_back(l.text);
    return out;
}

} // namespace

TEST(QelFileReader, DetectsMarksAndForcedEncodings)
{
    struct Case {
        QByteArray bytes;
        int forced;
        int encoding;
        QString firstLine;
        int64_t start; // position after PrepareRead
    };
    const Case cases[] = {
        {"ab\r\n", 0, feAnsi, "ab", 0},
        {"\xEF\xBB\xBF" "ab", 0, feUtf8, "ab", 3},
        {QByteArray("\xFF\xFE" "a\0b\0", 6), 0, feUtf16LE, "ab", 2},
        {QByteArray("\xFE\xFF\0a\0b", 6), 0, feUtf16BE, "ab", 2},
        {QByteArray("\xFF\xFE\0\0" "a\0\0\0", 8), 0, feUtf32LE, "a", 4},
        {QByteArray("\0\0\xFE\xFF\0\0\0a", 8), 0, feUtf32BE, "a", 4},
        // Forced: the mark is still skipped, a file without one starts at 0.
        {"\xEF\xBB\xBF" "\xE9\x80", feAnsi, feAnsi, QString::fromUtf8("é€"), 3},
        {QByteArray("a\0b\0", 4), feUtf16LE, feUtf16LE, "ab", 0},
        {"\xC3\xA9", feUtf8, feUtf8, QString::fromUtf8("é"), 0},
        {"\xC3\xA9", 0, feAnsi, QString::fromUtf8("é"), 0}, // valid UTF-8 without a mark
        {"\xE9t\xE9", 0, feAnsi, QString::fromUtf8("été"), 0}, // otherwise Windows-1252
        {"", 0, feAnsi, "", 0},
        {"\xFF", 0, feAnsi, QString::fromUtf8("ÿ"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        Reader rd(c.bytes, reCRLF, c.forced);
        EXPECT_EQ(rd.r->Encoding, c.encoding);
        EXPECT_EQ(rd.r->Position(), c.start);
        const auto lines = rd.readAll();
        if (c.bytes.isEmpty()) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].text, c.firstLine);
    }
}

TEST(QelFileReader, EveryEncodingAndTerminator)
{
    // Lines holding the terminator's parts alone, which must stay in the line.
    const std::vector<std::pair<int, std::u32string>> kinds = {
        {reCR, U"a\nb"}, {reLF, U"a\rb"}, {reCRLF, U"a\rb\nc\r"}, {reLFCR, U"a\nb\rc\n"}, {reEOF, U"x\r\ny"}};
    for (int enc = feAnsi; enc <= feUtf32BE; ++enc)
        for (bool mark : {false, true}) {
            if (enc == feAnsi && mark)
                continue;
            for (const auto &[kind, odd] : kinds)
                for (bool lastTerminated : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "enc " << enc << " mark " << mark << " kind " << kind
                                                    << " last " << lastTerminated);
                    const std::u32string t = kind == reEOF ? U"\r\n" : terminatorOf(kind);
                    std::u32string text = U"first" + t + U"s\u00e9c\u20ac\U0001F600nd" + t + t + odd + t + U"last";
                    if (lastTerminated)
                        text += t;
                    Reader rd(encode(text, enc, mark), kind, mark ? feDetect : enc);
                    EXPECT_EQ(rd.r->Encoding, enc);
                    const auto lines = rd.readAll();
                    EXPECT_EQ(texts(lines), referenceLines(text, kind));
                    EXPECT_EQ(rd.r->LineNo, int64_t(lines.size()));
                    EXPECT_EQ(lines.back().end, rd.r->Size());
                }
        }
}

TEST(QelFileReader, TerminatorAcrossTheBufferBoundary)
{
    // CR at byte 511, LF at byte 512 of a 512-byte buffer; the same for UTF-16.
    const QByteArray first(511, 'x');
    Reader eight(first + "\r\nnext", reCRLF);
    EXPECT_EQ(texts(eight.readAll()), (std::vector<QString>{QString(first), "next"}));

    const std::u32string wide = std::u32string(255, U'y') + U"\r\nz";
    Reader sixteen(encode(wide, feUtf16LE, true), reCRLF);
    EXPECT_EQ(texts(sixteen.readAll()), referenceLines(wide, reCRLF));
}

TEST(QelFileReader, HeaderAndFooterCounts)
{
    // Five lines "1".."5", with and without a final terminator.
    struct Case {
        int header, footer;
        std::vector<bool> header_flags, footer_flags;
        int64_t endPos;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 15},
        {2, 2, {1, 1, 0, 0, 0}, {0, 0, 0, 1, 1}, 9},
        {5, 5, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 0}, // exactly the lines
        {9, 9, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 0}, // more than the lines
        {0, 1, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, 12},
        {INT_MAX, INT_MAX, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 0}, // no overflow counting them
        {INT_MIN, INT_MIN, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0},
    };
    for (const Case &c : cases)
        for (bool lastTerminated : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.header << "/" << c.footer << " last " << lastTerminated);
            QByteArray bytes = "1\r\n2\r\n3\r\n4\r\n5";
            if (lastTerminated)
                bytes += "\r\n";
            Reader rd(bytes, reCRLF, feDetect, c.header, c.footer);
            EXPECT_EQ(rd.r->EndPos, c.footer <= 0 ? rd.r->Size() : c.endPos);
            const auto lines = rd.readAll();
            ASSERT_EQ(lines.size(), 5u);
            for (size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(lines[i].header, c.header_flags[i]) << i;
                EXPECT_EQ(lines[i].footer, c.footer_flags[i]) << i;
            }
        }
}

TEST(QelFileReader, EmptyFileAndWholeFileLine)
{
    Reader empty(QByteArray(), reCRLF, feDetect, 0, 3);
    EXPECT_EQ(empty.r->Encoding, feAnsi);
    EXPECT_EQ(empty.r->EndPos, 0);
    EXPECT_TRUE(empty.r->Eof());

    Reader whole("\xEF\xBB\xBF" "a\r\nb\rc\n", reEOF, feDetect, 0, 1);
    const auto lines = whole.readAll();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral("a\r\nb\rc\n"));
    EXPECT_TRUE(lines[0].footer);
}

TEST(QelFileReader, Utf16CrLfFooterKeepsEveryDataLine)
{
    for (int enc : {feUtf16LE, feUtf16BE, feUtf32LE, feUtf32BE}) {
        SCOPED_TRACE(enc);
        Reader rd(encode(U"H\r\nd1\r\nd2\r\nd3\r\nF1\r\nF2\r\n", enc, true), reCRLF, feDetect, 1, 2);
        std::vector<QString> data;
        for (const auto &l : rd.readAll())
            if (!l.header && !l.footer)
                data.push_back(l.text);
        EXPECT_EQ(data, (std::vector<QString>{"d1", "d2", "d3"}));
    }
}

TEST(QelFileReader, FooterOfManyShortLinesFromTheTail)
{
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += QByteArray::number(i % 10) + "\r\n";
    Reader rd(bytes, reCRLF, feDetect, 0, 2);
    EXPECT_EQ(rd.r->EndPos, bytes.size() - 6); // the second-to-last line starts there
    EXPECT_EQ(rd.r->Position(), 0);
}

// Random texts in every encoding, terminator and buffer size: the lines equal
// those of a plain split, and the footer start equals the position after the
// line before the last FooterLines lines, as a forward scan finds it.
TEST(QelFileReader, RandomFilesMatchAForwardScan)
{
    std::mt19937 rng(20240611);
    const char32_t alphabet[] = {U'a', U'b', U' ', U'\u00e9', U'\u20ac', U'\U0001F600', U'\r', U'\n', U'\r', U'\n'};
    const int kinds[] = {reCR, reLF, reCRLF, reLFCR, reEOF};
    for (int iter = 0; iter < 400; ++iter) {
        const int enc = feAnsi + int(rng() % 6);
        const bool mark = enc != feAnsi && rng() % 2;
        const int kind = kinds[rng() % 5];
        // Mostly small files; some cross several 64 KiB footer windows.
        const size_t len = iter % 40 == 0 ? 70000 + rng() % 60000 : rng() % 1500;
        const bool sparse = iter % 80 == 0; // long stretches without a terminator
        std::u32string text;
        for (size_t i = 0; i < len; ++i) {
            char32_t c = alphabet[rng() % std::size(alphabet)];
            if (sparse && (c == U'\r' || c == U'\n') && rng() % 5000)
                c = U'a';
            text += c;
        }
        const QByteArray bytes = encode(text, enc, mark);
        const int forced = mark ? feDetect : enc;
        const int buffer = iter % 2 ? 512 : 16;
        SCOPED_TRACE(testing::Message() << "iter " << iter << " enc " << enc << " kind " << kind);

        Reader plain(bytes, kind, forced, 0, 0, buffer);
        const auto lines = plain.readAll();
        ASSERT_EQ(texts(lines), referenceLines(text, kind));
        for (int footer : {1, 2, 3, 7}) {
            Reader rd(bytes, kind, forced, 0, footer, buffer);
            const int64_t expected = int64_t(lines.size()) > footer ? lines[lines.size() - 1 - footer].end : 0;
            ASSERT_EQ(rd.r->EndPos, expected) << "footer " << footer;
        }
    }
}

TEST(QelFileReader, RawLinesAndWideChars)
{
    Reader rd("ab\ncd", reLF);
    QByteArray raw;
    rd.r->ReadRawLine(raw);
    EXPECT_EQ(raw, "ab");
    EXPECT_EQ(rd.r->LineNo, 1);

    Reader be(QByteArray("\xFE\xFF\x12\x34", 4), reLF);
    EXPECT_EQ(be.r->ReadWideChar(), char16_t(0x1234));
    Reader le(QByteArray("\x34\x12\x7F", 3), reLF);
    EXPECT_EQ(le.r->ReadWideChar(), char16_t(0x1234));
    EXPECT_EQ(le.r->ReadWideChar(), char16_t(0xFFFD)); // a cut-off unit
}

TEST(QelFileReader, MissingFileRaises)
{
    EXPECT_THROW(TqelFileReader(QStringLiteral("/nonexistent/x.txt")), EFileReadError);
    QTemporaryDir dir;
    EXPECT_THROW(TqelFileReader(dir.path()), EFileReadError); // a folder
}

// The file changes size after the first line was read (its buffer then holds
// bytes 0 to 511). Every line that ends before the file's new end comes
// back; the first read that finds the end early throws, naming both sizes.
// A file that grows is read as far as it reached when it was opened.
TEST(QelFileReader, AFileThatChangesSizeWhileReadEndsAtItsRealEnd)
{
    QByteArray bytes;
    for (int i = 1; i <= 100; ++i)
        bytes += QByteArray::number(10000000 + i) + "\r\n"; // 10 bytes a line
    struct Case {
        qint64 newSize;
        size_t lines; // lines returned
        bool throws;
    };
    const Case cases[] = {
        {700, 70, true}, // at a line end, past the buffer
        {705, 70, true}, // in the middle of a line: its start is not a line
        {300, 51, true}, // the buffer was read while it was there
        {1500, 100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.newSize);
        Reader rd(bytes, reCRLF);
        QString line;
        std::vector<QString> lines;
        rd.r->ReadTextLine(line);
        lines.push_back(line);
        QByteArray changed = bytes.left(c.newSize);
        while (changed.size() < c.newSize)
            changed += "9999999\r\n";
        vxtest::WriteFile(rd.path, changed);
        try {
            while (!rd.r->Eof()) {
                rd.r->ReadTextLine(line);
                lines.push_back(line);
            }
            EXPECT_FALSE(c.throws);
        } catch (const EFileReadError &e) {
            EXPECT_TRUE(c.throws);
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("The file \"%1\" became shorter while it was read: it held 1000 bytes when it "
                                     "was opened, %2 now")
                          .arg(rd.path)
                          .arg(c.newSize));
        }
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.back(), QString::number(10000000 + c.lines));
    }
}
