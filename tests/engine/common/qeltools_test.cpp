/*
 * Tests the string helpers used on the record path and in configuration. They cover splitting
 * delimited lines with quotes, trimming and removing control characters, ASCII-only case handling,
 * UTF-8 conversion into reused buffers, sharing long values, keeping log values to one bounded
 * line, masking passwords in connection strings, and mapping captions and names to codes. Each
 * test compares a helper's result with the expected text or code.
 */
#include "qeltools.h"

#include <gtest/gtest.h>

namespace {

// SplitQuotedLine fills an output array. This wrapper gives it a fresh one each time and returns
// it, so each table row compares one whole array.
StringArray split(const QString &line, const QString &d, const QString &q, int count)
{
    StringArray v;
    SplitQuotedLine(line, d, q, count, v);
    return v;
}

} // namespace

TEST(SplitQuotedLine, Cases)
{
    struct Case {
        const char *line, *delim, *quote;
        int count;
        std::vector<QString> expected;
    };
    // In a worked row, "a|||b" split on "||" takes "a" before the first match. "|b" has no further
    // match, and the third field is empty.
    const Case cases[] = {
        {"a,b,c", ",", "", 3, {"a", "b", "c"}},
        {"a,b,c", ",", "", 2, {"a", "b"}},             // further fields ignored
        {"a,b", ",", "", 4, {"a", "b", "", ""}},       // unreached entries empty
        {"a,,c", ",", "", 3, {"a", "", "c"}},          // empty field
        {"a,b,", ",", "", 3, {"a", "b", ""}},
        {"\"a,b\",c", ",", "\"", 2, {"a,b", "c"}},     // delimiter inside quotes
        {"\"a\"\"b\",c", ",", "\"", 2, {"a\"\"b", "c"}}, // doubled quote kept as written
        {"x\"y,z", ",", "\"", 2, {"x\"y", "z"}},       // quote inside unquoted field
        {" \"a\",b", ",", "\"", 2, {" \"a\"", "b"}},   // blank before quote: unquoted
        {"a,\"b\"", ",", "\"", 2, {"a", "b"}},         // quoted last field
        {"a,\"bc", ",", "\"", 2, {"a", "bc"}},         // unclosed quote keeps its text
        {"a||b||c", "||", "", 3, {"a", "b", "c"}},     // multi-character delimiter
        {"a|||b", "||", "", 3, {"a", "|b", ""}},       // delimiter matches never overlap
        {"'a'||'b'", "||", "' ", 2, {"a", "b"}},       // quote is trimmed of blanks
        {"a,b", "", "", 2, {"", ""}},                  // no delimiter: nothing split
        {"", ",", "\"", 2, {"", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(split(QString::fromUtf8(c.line), QString::fromUtf8(c.delim), QString::fromUtf8(c.quote), c.count),
                  c.expected);
    }
}

TEST(SplitQuotedLine, KeepsCountEvenWhenArrayWasLonger)
{
    StringArray v{"old1", "old2", "old3"};
    // A count of 2 cuts the three old entries down to two. The unreached second entry becomes
    // empty rather than keeping "old2".
    SplitQuotedLine(QStringLiteral("x"), QStringLiteral(","), QString(), 2, v);
    EXPECT_EQ(v, (StringArray{"x", ""}));
}

TEST(Strings, TrimAndControlCharacters)
{
    // TrimCtl drops blanks and control characters at both ends only; the inner blank stays.
    EXPECT_EQ(TrimCtl(QStringLiteral("\t\x01 a b \r\n")), QStringLiteral("a b"));
    // RemoveControlChars drops blanks as well as control characters, anywhere in the text.
    EXPECT_EQ(RemoveControlChars(QStringLiteral(" \tA B\x02" "C \n")), QStringLiteral("ABC"));
    // DEL (0x7f) and non-ASCII letters are left as they are.
    for (const char *clean : {"", "1234.56", "Zoë", "\x7f!"})
        EXPECT_EQ(RemoveControlChars(QString::fromUtf8(clean)), QString::fromUtf8(clean));
    EXPECT_EQ(RemoveControlChars(QStringLiteral("1 234\x1f")), QStringLiteral("1234"));
    EXPECT_TRUE(IsBlankText(QString()));
    EXPECT_TRUE(IsBlankText(QStringLiteral(" \t\r\n")));
    EXPECT_FALSE(IsBlankText(QStringLiteral(" x ")));
    // Only ASCII letters change case. é is neither raised by AsciiUpper nor matched to É by
    // SameTextAscii.
    EXPECT_EQ(AsciiUpper(QStringLiteral("abcé")), QStringLiteral("ABCé"));
    EXPECT_TRUE(SameTextAscii(u"Key", u"KEY"));
    EXPECT_FALSE(SameTextAscii(u"Keé", u"KEÉ"));
}

// The record path's own UTF-8 conversions give what Qt's do, into storage
// reused from value to value: longer after shorter, shorter after longer.
TEST(Strings, Utf8IntoReusedStorage)
{
    // Each of these holds an unpaired surrogate: a high one at the start, a low one at the end,
    // and a high one at the end.
    const QString lone[] = {QString(QChar(0xD800)) + QStringLiteral("b"), QStringLiteral("a") + QChar(0xDC00),
                            QStringLiteral("a") + QChar(0xD83D)};
    // The sizes alternate, for example a 70000-unit text followed by "ü", so reused buffers are
    // checked for both growing and shrinking with no stale bytes left.
    const QString texts[] = {QString(), QStringLiteral("plain ASCII"), QStringLiteral("Zoë Straße"),
                             QStringLiteral("日本語 and €"), QStringLiteral("a😀b𝄞"), QStringLiteral("x"),
                             QString(70000, QLatin1Char('l')) + QStringLiteral("ü"), QStringLiteral("ü"),
                             lone[0], lone[1], lone[2]};
    QByteArray utf8;
    QString text;
    for (const QString &t : texts) {
        SCOPED_TRACE(t.left(20).toStdString());
        ToUtf8Into(t, utf8);
        EXPECT_EQ(utf8, t.toUtf8()); // a lone surrogate becomes '?'
        // A text with '?' from a lone surrogate cannot come back unchanged, so the round trip is
        // checked only for the others.
        if (!utf8.contains('?')) {
            FromValidUtf8Into(utf8, text);
            EXPECT_EQ(text, t);
        }
    }
}

// A long value is not copied on the record path, and the storage that held
// one is let go once shorter values follow: memory stays flat.
TEST(Strings, LongValuesAreSharedAndTheirStorageLetGo)
{
    const QString longText(3 * kLongValue, QLatin1Char('x'));
    QString value = QStringLiteral("short");
    AssignValue(value, longText);
    // Equal data pointers show the long value was shared, not copied.
    EXPECT_EQ(value.constData(), longText.constData());
    value.detach(); // as if it had been copied after all
    AssignValue(value, QStringLiteral("next"));
    EXPECT_EQ(value, QStringLiteral("next"));
    // After a copy of the long value, a short assignment leaves capacity below kLongValue, so the
    // large buffer was let go rather than kept for reuse.
    EXPECT_LT(value.capacity(), kLongValue);
    const QByteArray longBytes(3 * kLongValue, 'x');
    QByteArray bytes;
    AssignValue(bytes, longBytes);
    EXPECT_EQ(bytes.constData(), longBytes.constData());
    bytes.detach();
    AssignValue(bytes, QByteArrayLiteral("next"));
    EXPECT_EQ(bytes, QByteArrayLiteral("next"));
    EXPECT_LT(bytes.capacity(), kLongValue);
}

// A value in a log line stays on that line and within bounds, whatever it holds.
TEST(Strings, LogValueIsOneBoundedLine)
{
    // Worked case: 150 + 2 + 148 = 300 units. The first 200 source units are kept, with CR LF
    // written as four characters, followed by "…[300 characters]".
    const QString longText = QString(150, QLatin1Char('a')) + QStringLiteral("\r\n") + QString(148, QLatin1Char('b'));
    // 199 + 2 + 1 = 202 units. A cut at 200 would split the surrogate pair, so the kept text stops
    // at 199.
    const QString emoji = QString(199, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("y");
    const struct {
        QString value, shown;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("plain 'quoted' Zo\u00eb"), QStringLiteral("plain 'quoted' Zo\u00eb")},
        {QStringLiteral("a\tb\r\nc\nd\x01" "e\x7f"), QStringLiteral("a\\tb\\r\\nc\\nd\\x01e\\x7f")},
        {QString(200, QLatin1Char('z')), QString(200, QLatin1Char('z'))},
        {longText, QString(150, QLatin1Char('a')) + QStringLiteral("\\r\\n") + QString(48, QLatin1Char('b')) +
                       QStringLiteral("\u2026[300 characters]")},
        // A character of two UTF-16 units is never cut in half.
        {emoji, QString(199, QLatin1Char('x')) + QStringLiteral("\u2026[202 characters]")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.left(20).toStdString());
        EXPECT_EQ(LogValue(c.value), c.shown);
    }
    // A whole message: line breaks become blanks; a TAB, which would split
    // the log's fields, and other control characters are written as a value's.
    const struct {
        QString message, line;
    } lines[] = {
        {QStringLiteral("a\r\nb\nc\rd"), QStringLiteral("a b c d")},
        {QStringLiteral("x\ty\x01z\x7f"), QStringLiteral("x\\ty\\x01z\\x7f")},
        {QStringLiteral("\t"), QStringLiteral("\\t")},
        {QStringLiteral("value \\t as read"), QStringLiteral("value \\t as read")},
    };
    for (const auto &l : lines)
        EXPECT_EQ(OneLogLine(l.message), l.line);
}

TEST(Strings, CopyFromEnd)
{
    const QString s = QStringLiteral("abcdef");
    // Positive starts count from 1: 2 with 3 gives "bcd". -2 takes the last two characters, and
    // -10 clamps to the start. A start of 0 or past the end gives empty text.
    EXPECT_EQ(CopyFromEnd(s, 2, 3), QStringLiteral("bcd"));
    EXPECT_EQ(CopyFromEnd(s, -2, 5), QStringLiteral("ef"));
    EXPECT_EQ(CopyFromEnd(s, -10, 2), QStringLiteral("ab"));
    EXPECT_EQ(CopyFromEnd(s, 0, 3), QString());
    EXPECT_EQ(CopyFromEnd(s, 9, 3), QString());
}

TEST(Strings, ProperCaseAndCollapseSpaces)
{
    // ProperCase raises each word's first letter, lowers the rest and keeps the spacing.
    // CollapseSpaces shrinks runs of spaces only, and tabs stay.
    EXPECT_EQ(ProperCase(QStringLiteral("hELLO   wORLD")), QStringLiteral("Hello   World"));
    EXPECT_EQ(CollapseSpaces(QStringLiteral("hELLO   wORLD")), QStringLiteral("hELLO wORLD"));
    EXPECT_EQ(CollapseSpaces(QStringLiteral("a\t\tb")), QStringLiteral("a\t\tb"));
    EXPECT_EQ(ProperCase(QString()), QString());
}

TEST(Strings, MaskPasswords)
{
    // Values of PWD and Password keys are replaced with "***". The keys match in any case, as
    // "pwd" shows, and the other keys are kept.
    EXPECT_EQ(MaskPasswords(QStringLiteral("DSN=x;UID=u;PWD=secret;X=1")), QStringLiteral("DSN=x;UID=u;PWD=***;X=1"));
    EXPECT_EQ(MaskPasswords(QStringLiteral("Password=a;b")), QStringLiteral("Password=***;b"));
    // A braced value runs to its closing brace. A doubled "}}" inside does not end it, so the ';'
    // within is masked too.
    EXPECT_EQ(MaskPasswords(QStringLiteral("pwd={se;c}}ret};DSN=d")), QStringLiteral("pwd=***;DSN=d"));
    EXPECT_EQ(MaskPasswords(QStringLiteral("DSN=plain")), QStringLiteral("DSN=plain"));
    // OLE DB strings quote a password that holds ";"
    EXPECT_EQ(MaskPasswords(QStringLiteral("Provider=P;Password=\"se;\"\"c\";User ID=u")),
              QStringLiteral("Provider=P;Password=***;User ID=u"));
    // Single quotes enclose a value the same way double quotes do.
    EXPECT_EQ(MaskPasswords(QStringLiteral("Password='a;b';X=1")), QStringLiteral("Password=***;X=1"));
}

TEST(Captions, RoundTrips)
{
    for (TMappingType k = 0; k <= 4; ++k) {
        bool ok = false;
        // Captions read back in lower case too, so MappingKindFromText ignores case.
        EXPECT_EQ(MappingKindFromText(MappingKindText(k).toLower(), &ok), k);
        EXPECT_TRUE(ok);
    }
    for (TIfNullAction a = 0; a <= 3; ++a)
        EXPECT_EQ(NullActionFromText(NullActionText(a)), a);
    // Only 0, 1, 2 and 5 round trip: 3 and 4 are both written "Abort", which reads back as 5.
    for (TIfErrorAction a : {0, 1, 2, 5})
        EXPECT_EQ(ErrorActionFromText(ErrorActionText(a)), a);
    EXPECT_EQ(ErrorActionFromText(QStringLiteral("abort")), 5);
    EXPECT_EQ(ErrorActionText(3), QStringLiteral("Abort"));
    EXPECT_EQ(ErrorActionText(4), QStringLiteral("Abort"));
    EXPECT_EQ(MappingKindFromText(QStringLiteral("Mapped to")), mtMappedTo);
    EXPECT_EQ(MappingKindFromText(QStringLiteral("SQL Function")), mtSqlFunction);
    bool ok = true;
    // Unknown text gives mtNotMapped and clears ok.
    EXPECT_EQ(MappingKindFromText(QStringLiteral("bogus"), &ok), mtNotMapped);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TransformationTypeText(ttADDUPDATE), QStringLiteral("ADD New and UPDATE Old Records"));
    EXPECT_EQ(TransformationTypeText(TTransformationType(9)), QStringLiteral("DELETE Records"));
}

TEST(Captions, DelimitersAndTerminators)
{
    // "TAB" is a name, but "tab" comes back as written. Two blanks give one blank, ", " loses its
    // blank, and "||" stays as a two-character delimiter.
    EXPECT_EQ(DelimiterFromName(QStringLiteral("TAB")), QStringLiteral("\t"));
    EXPECT_EQ(DelimiterFromName(QStringLiteral("tab")), QStringLiteral("tab"));
    EXPECT_EQ(DelimiterFromName(QStringLiteral("  ")), QStringLiteral(" "));
    EXPECT_EQ(DelimiterFromName(QStringLiteral("SPACE")), QStringLiteral(" "));
    EXPECT_EQ(DelimiterFromName(QStringLiteral("CR+LF")), QStringLiteral("\r\n"));
    EXPECT_EQ(DelimiterFromName(QStringLiteral(", ")), QStringLiteral(","));
    EXPECT_EQ(DelimiterFromName(QStringLiteral("||")), QStringLiteral("||"));
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{CR}+{LF}")), 4);
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{LF}")), 3);
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{CR}")), 2);
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{EOF}")), 0);
    // The order of the names matters: {LF}+{CR} gives a different code from {CR}+{LF}.
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{LF}+{CR}")), 5);
    EXPECT_EQ(RecordEndFromName(QStringLiteral("{lf}")), 4);
}

TEST(Captions, SqlTypeToFieldKind)
{
    // Type names match in any case, as "varchar" shows. "GEOMETRY" gets the same kind as VARCHAR,
    // and "D" the same as DATETIME.
    const std::pair<const char *, int> cases[] = {
        {"VARCHAR", 3},   {"varchar", 3},      {"NVARCHAR2", 4},     {"NUMERIC", 2}, {"BIGINT", 1},
        {"SMALLINT", 5},  {"TINYINT", 6},      {"DATETIME", 7},      {"SMALLDATETIME", 8},
        {"TIMESTAMP WITH TIME ZONE", 9},       {"D", 7},             {"GEOMETRY", 3},
        // PostgreSQL's own names
        {"INT2", 5},      {"INT4", 1},         {"INT8", 1},          {"SERIAL", 1},  {"BOOL", 1},
        {"FLOAT4", 2},    {"FLOAT8", 2},       {"TIMESTAMPTZ", 9},   {"BPCHAR", 3}};
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(SqlTypeToFieldKind(QString::fromLatin1(name)), kind) << name;
}

TEST(Names, ComputerAndUser)
{
    // The names differ from machine to machine, so only their presence is checked.
    EXPECT_FALSE(LocalComputerName().isEmpty());
    EXPECT_FALSE(LocalUserName().isEmpty());
}
