/*
 * String helpers shared by the engine. They cover UTF-16/UTF-8 conversion into caller-owned
 * buffers, assignment that calls FitStorage before resizing, trimming of characters up to code 32,
 * ASCII-only case changes, and making text safe for one log line. They also give the enum values
 * (transformation types, mapping kinds, null and error actions) their captions and parse those
 * captions back. SplitQuotedLine fills an array through SplitFields, SqlTypeToFieldKind sorts SQL
 * type names into field kinds, and MaskPasswords hides password values in key=value strings.
 */
#include "qeltools.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

QString ExceptionText(const std::exception &E)
{
    // An EQelError gives its Message; any other exception's what() is decoded as UTF-8.
    if (auto *q = dynamic_cast<const EQelError *>(&E))
        return q->Message;
    return QString::fromUtf8(E.what());
}

// ---------------------------------------------------------------- strings

void ToUtf8Into(QStringView S, QByteArray &Out)
{
    const qsizetype n = S.size();
    FitStorage(Out, n);
    // First sized at one byte a unit, which is exact while the text stays ASCII, the common case.
    Out.resize(n); // one byte a unit while the text is ASCII
    const char16_t *in = S.utf16();
    char *out = Out.data();
    qsizetype i = 0;
    while (i < n && in[i] < 0x80) {
        out[i] = char(in[i]);
        ++i;
    }
    if (i == n)
        return;
    // A BMP unit needs at most three bytes and a surrogate pair four bytes for two units, so three
    // a unit is always enough.
    Out.resize(i + 3 * (n - i)); // at most three bytes a unit
    unsigned char *o = reinterpret_cast<unsigned char *>(Out.data()) + i;
    for (; i < n; ++i) {
        char32_t c = in[i];
        if (c < 0x80) {
            *o++ = uchar(c);
        } else if (c < 0x800) {
            *o++ = uchar(0xC0 | (c >> 6));
            *o++ = uchar(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate, or a low surrogate with no high one before it, becomes a single
            // '?'.
            if (!QChar::isHighSurrogate(c) || i + 1 == n || !QChar::isLowSurrogate(in[i + 1])) {
                *o++ = '?';
                continue;
            }
            // The low unit is taken here, and the loop's ++i steps past it.
            c = QChar::surrogateToUcs4(char16_t(c), in[++i]);
            *o++ = uchar(0xF0 | (c >> 18));
            *o++ = uchar(0x80 | ((c >> 12) & 0x3F));
            *o++ = uchar(0x80 | ((c >> 6) & 0x3F));
            *o++ = uchar(0x80 | (c & 0x3F));
        } else {
            *o++ = uchar(0xE0 | (c >> 12));
            *o++ = uchar(0x80 | ((c >> 6) & 0x3F));
            *o++ = uchar(0x80 | (c & 0x3F));
        }
    }
    // Shrinks to the bytes actually written.
    Out.resize(reinterpret_cast<char *>(o) - Out.constData());
}

// Expects well-formed UTF-8: the lead byte alone decides how many bytes follow, and the
// continuation bytes are not checked.
void FromValidUtf8Into(QByteArrayView Utf8, QString &Out)
{
    const qsizetype n = Utf8.size();
    FitStorage(Out, n);
    // One byte never yields more than one UTF-16 unit, and a four-byte sequence yields two, so n
    // units always suffice.
    Out.resize(n); // never more units than bytes
    const unsigned char *in = reinterpret_cast<const unsigned char *>(Utf8.data());
    char16_t *out = reinterpret_cast<char16_t *>(Out.data());
    qsizetype i = 0, o = 0;
    while (i < n) {
        const char32_t b = in[i];
        if (b < 0x80) {
            out[o++] = char16_t(b);
            ++i;
        } else if (b < 0xE0) {
            out[o++] = char16_t(((b & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else if (b < 0xF0) {
            out[o++] = char16_t(((b & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
            i += 3;
        } else {
            const char32_t c = ((b & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) | ((in[i + 2] & 0x3F) << 6) |
                               (in[i + 3] & 0x3F);
            out[o++] = QChar::highSurrogate(c);
            out[o++] = QChar::lowSurrogate(c);
            i += 4;
        }
    }
    if (o != n)
        Out.resize(o);
}

void AssignValue(QString &Dst, QStringView Src)
{
    FitStorage(Dst, Src.size());
    Dst.resize(Src.size());
    if (!Src.isEmpty())
        memcpy(Dst.data(), Src.data(), size_t(Src.size()) * sizeof(QChar));
}

void AssignValue(QString &Dst, const QString &Src)
{
    // Texts longer than kLongValue are assigned whole; shorter ones are copied into Dst's own
    // storage.
    if (Src.size() > kLongValue)
        Dst = Src;
    else
        AssignValue(Dst, QStringView(Src));
}

void AssignValue(QByteArray &Dst, const QByteArray &Src)
{
    if (Src.size() > kLongValue) {
        Dst = Src;
        return;
    }
    FitStorage(Dst, Src.size());
    Dst.resize(Src.size());
    if (!Src.isEmpty())
        memcpy(Dst.data(), Src.constData(), size_t(Src.size()));
}

QString AnsiToWide(QByteArrayView S)
{
    // A null view gives a null QString, not an empty one.
    if (S.isNull())
        return QString();
    QStringDecoder decode(QStringDecoder::System,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decode(S);
}

QString TrimLeftCtl(const QString &S)
{
    qsizetype i = 0;
    // Code 32 and below covers the space and every C0 control character.
    while (i < S.size() && S.at(i).unicode() <= 32)
        ++i;
    return S.mid(i);
}

QString TrimRightCtl(const QString &S)
{
    qsizetype n = S.size();
    while (n > 0 && S.at(n - 1).unicode() <= 32)
        --n;
    return S.left(n);
}

QString TrimCtl(const QString &S)
{
    qsizetype i = 0, n = S.size();
    while (i < n && S.at(i).unicode() <= 32)
        ++i;
    while (n > i && S.at(n - 1).unicode() <= 32)
        --n;
    return S.mid(i, n - i);
}

QByteArray TrimCtl(const QByteArray &S)
{
    qsizetype i = 0, n = S.size();
    // Comparing as unsigned char keeps bytes above 127 from counting as controls.
    while (i < n && static_cast<unsigned char>(S.at(i)) <= 32)
        ++i;
    while (n > i && static_cast<unsigned char>(S.at(n - 1)) <= 32)
        --n;
    return S.mid(i, n - i);
}

// Only a–z change; accented and other non-ASCII letters stay as they are, whatever the locale.
QString AsciiUpper(const QString &S)
{
    QString r = S;
    for (QChar &c : r)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return r;
}

QString AsciiLower(const QString &S)
{
    QString r = S;
    for (QChar &c : r)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

QByteArray AsciiUpper(const QByteArray &S)
{
    QByteArray r = S;
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return r;
}

// Texts of different lengths never match; letters compare case-insensitively only in the ASCII
// range.
bool SameTextAscii(QStringView A, QStringView B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        char16_t a = A[i].unicode(), b = B[i].unicode();
        if (a >= 'a' && a <= 'z')
            a -= 32;
        if (b >= 'a' && b <= 'z')
            b -= 32;
        if (a != b)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- utility unit

void SplitQuotedLine(const QString &Line, const QString &Delimiter, const QString &Quote, int Count,
                     StringArray &Values)
{
    if (Count < 0)
        Count = 0;
    // A negative Count means no fields; Values always ends with exactly Count entries.
    Values.resize(size_t(Count));
    const QString q = TrimCtl(Quote);
    const int filled = SplitFields(Line, Delimiter, q, Count,
                                   [&](int i, QStringView v) { Values[size_t(i)] = v.toString(); });
    // Slots past the last field SplitFields reported are cleared, so they never hold text from an
    // earlier use of Values.
    for (int i = filled; i < Count; ++i)
        Values[size_t(i)].clear();
}

QString CopyFromEnd(const QString &S, int Start, int Count)
{
    const int len = int(S.size());
    // Start is 1-based, and a negative Start counts from the end. With a length of 5, -1 gives
    // position 5 and -10 is clamped to 1; 0 gives nothing.
    if (Start < 1) {
        if (Start == 0)
            return {};
        Start = std::max(1, len + Start + 1);
    }
    if (Count <= 0 || Start > len)
        return {};
    return S.mid(Start - 1, Count);
}

QString RemoveControlChars(const QString &S)
{
    // Most values hold none: those are handed back shared, not copied.
    if (std::none_of(S.begin(), S.end(), [](QChar c) { return c.unicode() < 33; }))
        return S;
    const QString t = TrimCtl(S);
    QString r;
    r.reserve(t.size());
    // Characters up to code 32 inside the text are dropped too, so "a b" becomes "ab".
    for (QChar c : t)
        if (c.unicode() >= 33)
            r += c;
    return r;
}

// An empty text counts as blank.
bool IsBlankText(const QString &S)
{
    for (QChar c : S)
        if (c.unicode() > 32)
            return false;
    return true;
}

QString LogValue(QStringView Value)
{
    qsizetype shown = std::min(Value.size(), kLogValueChars);
    // If the cut would fall between a high surrogate and its low half, one unit fewer is shown.
    if (shown < Value.size() && shown > 0 && Value.at(shown - 1).isHighSurrogate())
        --shown; // never half a character
    QString r;
    r.reserve(shown + 16);
    for (QChar c : Value.first(shown)) {
        switch (c.unicode()) {
        case '\r': r += QStringLiteral("\\r"); break;
        case '\n': r += QStringLiteral("\\n"); break;
        case '\t': r += QStringLiteral("\\t"); break;
        default:
            // Other controls and DEL appear as two-digit hex, for example 0x07 as "\x07".
            if (c.unicode() < 32 || c.unicode() == 127)
                r += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
            else
                r += c;
        }
    }
    if (shown < Value.size())
        r += QStringLiteral("\u2026[%1 characters]").arg(Value.size());
    return r;
}

QString OneLogLine(QString Message)
{
    // CRLF is replaced first so it becomes one space rather than two.
    Message.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    Message.replace(QLatin1Char('\r'), QLatin1Char(' '));
    Message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const auto control = [](QChar C) { return C.unicode() < 32 || C.unicode() == 127; };
    if (std::none_of(Message.cbegin(), Message.cend(), control))
        return Message;
    QString r;
    r.reserve(Message.size() + 16);
    for (qsizetype i = 0; i < Message.size();) {
        qsizetype j = i;
        while (j < Message.size() && !control(Message.at(j)))
            ++j;
        r += QStringView(Message).mid(i, j - i);
        if (j < Message.size())
            r += LogValue(QStringView(Message).mid(j, 1));
        i = j + 1;
    }
    return r;
}

QString TransformationTypeText(TTransformationType T)
{
    switch (T) {
    case ttADD: return QStringLiteral("ADD Records");
    case ttADDONLY: return QStringLiteral("ADD New Records");
    case ttADDUPDATE: return QStringLiteral("ADD New and UPDATE Old Records");
    case ttUPDATE: return QStringLiteral("UPDATE Records");
    // DELETE and any value outside the enum share the last caption.
    default: return QStringLiteral("DELETE Records");
    }
}

QString TransformationTypeWord(TTransformationType T)
{
    switch (T) {
    case ttADD: return QStringLiteral("ADD");
    case ttADDONLY: return QStringLiteral("ADDONLY");
    case ttADDUPDATE: return QStringLiteral("ADDUPDATE");
    case ttUPDATE: return QStringLiteral("UPDATE");
    case ttDELETE: return QStringLiteral("DELETE");
    }
    // A value outside the enum gives an empty word.
    return {};
}

QString MappingKindText(TMappingType K)
{
    switch (K) {
    case 0: return QStringLiteral("Not Mapped");
    case 1: return QStringLiteral("Mapped To");
    case 2: return QStringLiteral("Sql Function");
    case 3: return QStringLiteral("Calculated");
    default: return QStringLiteral("Script");
    }
}

QString NullActionText(TIfNullAction A)
{
    switch (A) {
    case 0: return QStringLiteral("Ignore");
    case 1: return QStringLiteral("Set To Default");
    case 2: return QStringLiteral("Reject");
    default: return QStringLiteral("Abort");
    }
}

QString ErrorActionText(TIfErrorAction A)
{
    switch (A) {
    case 0: return QStringLiteral("Reject");
    case 1: return QStringLiteral("Set To Null");
    case 2: return QStringLiteral("Set To Default");
    default: return QStringLiteral("Abort");
    }
}

namespace {
struct Caption {
    const char *text;
    uint8_t value;
};

template <size_t N>
uint8_t fromCaption(const QString &S, const Caption (&table)[N], bool *Ok)
{
    // Captions are matched after upper-casing, so "mapped to" is found. Unknown text gives the
    // table's first value, with *Ok false when Ok is not null.
    const QString u = S.toUpper();
    for (const Caption &c : table)
        if (u == QLatin1String(c.text)) {
            if (Ok)
                *Ok = true;
            return c.value;
        }
    if (Ok)
        *Ok = false;
    return table[0].value;
}

const Caption mappingCaptions[] = {
    {"NOT MAPPED", 0}, {"MAPPED TO", 1}, {"SQL FUNCTION", 2}, {"CALCULATED", 3}, {"SCRIPT", 4}};
const Caption nullCaptions[] = {{"IGNORE", 0}, {"SET TO DEFAULT", 1}, {"REJECT", 2}, {"ABORT", 3}};
const Caption errorCaptions[] = {{"REJECT", 0}, {"SET TO NULL", 1}, {"SET TO DEFAULT", 2}, {"ABORT", 5}};
}

TMappingType MappingKindFromText(const QString &S, bool *Ok) { return fromCaption(S, mappingCaptions, Ok); }
TIfNullAction NullActionFromText(const QString &S, bool *Ok) { return fromCaption(S, nullCaptions, Ok); }
TIfErrorAction ErrorActionFromText(const QString &S, bool *Ok) { return fromCaption(S, errorCaptions, Ok); }

QString DelimiterFromName(const QString &Name)
{
    QString n = Name;
    // Only trailing spaces are removed; the names match in exact case, and any other text is
    // itself the delimiter (";" stays ";").
    while (n.endsWith(QLatin1Char(' ')))
        n.chop(1);
    if (n == QLatin1String("SPACE") || n.isEmpty())
        return QStringLiteral(" ");
    if (n == QLatin1String("TAB"))
        return QStringLiteral("\t");
    if (n == QLatin1String("CR+LF"))
        return QStringLiteral("\r\n");
    if (n == QLatin1String("CR"))
        return QStringLiteral("\r");
    if (n == QLatin1String("LF"))
        return QStringLiteral("\n");
    return n;
}

int RecordEndFromName(const QString &Name)
{
    if (Name == QLatin1String("{CR}+{LF}"))
        return reCRLF;
    if (Name == QLatin1String("{LF}"))
        return reLF;
    if (Name == QLatin1String("{CR}"))
        return reCR;
    if (Name == QLatin1String("{EOF}"))
        return reEOF;
    if (Name == QLatin1String("{LF}+{CR}"))
        return reLFCR;
    // An unknown name falls back to CR+LF.
    return reCRLF;
}

uint8_t SqlTypeToFieldKind(const QString &T)
{
    static const char *const chars[] = {"C", "CHAR", "VARCHAR", "BINARY", "VARBINARY", "BINARY VARYNG",
                                        "CHAR VARYNG", "CHARACTER", "CHARACTER VARYNG", "FIXEDCHAR",
                                        "RAW", "TEXT", "VARCHAR2"};
    static const char *const wide[] = {"NVARCHAR", "NATIONAL CHARACTER", "NATIONAL CHAR",
                                       "NATIONAL CHARACTER VARYNG", "NATIONAL CHAR VARYNG", "NTEXT",
                                       "NCHAR", "NCLOB", "NVARCHAR2", "WIDESTRING"};
    // PostgreSQL names its types by their storage size (int4, float8) and
    // its Boolean "bool": an integer's checks (blank is null, the rest goes
    // to the binding) fit it.
    static const char *const floats[] = {"FLOAT", "NUMBER", "N", "REAL", "DECIMAL", "NUMERIC", "MONEY",
                                         "CURRENCY", "DEC", "DOUBLE PRECISION", "DOUBLE", "SMALLMONEY",
                                         "BCD", "FMTBCD", "FLOAT4", "FLOAT8"};
    static const char *const ints[] = {"INTEGER", "INT", "WORD", "BIGINT", "INT4", "INT8", "SERIAL", "SERIAL4",
                                       "BIGSERIAL", "SERIAL8", "BOOL", "BOOLEAN"};
    // Names match exactly and are case-sensitive, so only the upper-case spellings in the lists
    // are recognized.
    auto in = [&](const auto &list) {
        for (const char *s : list)
            if (T == QLatin1String(s))
                return true;
        return false;
    };
    if (in(chars))
        return fkChar;
    if (in(wide))
        return fkWideChar;
    if (in(floats))
        return fkFloat;
    if (in(ints))
        return fkInteger;
    if (T == QLatin1String("SMALLINT") || T == QLatin1String("INT2") || T == QLatin1String("SMALLSERIAL")
        || T == QLatin1String("SERIAL2"))
        return fkSmallInt;
    if (T == QLatin1String("TINYINT"))
        return fkTinyInt;
    // TIMESTAMP and SMALLDATETIME are tested before DATE: "SMALLDATETIME" also contains "DATE" and
    // would otherwise become fkDate.
    if (T.contains(QLatin1String("TIMESTAMP")))
        return fkTimeStamp;
    if (T.contains(QLatin1String("SMALLDATETIME")))
        return fkSmallDateTime;
    if (T.contains(QLatin1String("DATE")) || T == QLatin1String("D"))
        return fkDate;
    // Any unrecognized name is treated as character data.
    return fkChar;
}


bool IsMoneyTypeName(const QString &TypeName)
{
    // Example: " money(19,4)" becomes "MONEY" before the comparison.
    const QString base = AsciiUpper(TrimCtl(TypeName.section(QLatin1Char('('), 0, 0)));
    return base == QLatin1String("MONEY") || base == QLatin1String("SMALLMONEY");
}

QString CollapseSpaces(const QString &S)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S) {
        // Only runs of ' ' collapse to one; tabs and a single leading or trailing space stay.
        if (c == QLatin1Char(' ') && r.endsWith(QLatin1Char(' ')))
            continue;
        r += c;
    }
    return r;
}

namespace {
// Qt converts in place and moves the rest of the text for every character
// whose case form is longer, which is quadratic on a long text: convert in
// short pieces (never splitting a surrogate pair) and join them.
QString convertCase(const QString &S, QString (QString::*Convert)() const &)
{
    constexpr qsizetype kPiece = 256;
    if (S.size() <= kPiece)
        return (S.*Convert)();
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size();) {
        qsizetype n = std::min(kPiece, S.size() - i);
        // The piece is made one unit shorter when it would end on a high surrogate, so its pair
        // converts together.
        if (i + n < S.size() && S.at(i + n - 1).isHighSurrogate())
            --n;
        out += (S.mid(i, n).*Convert)();
        i += n;
    }
    return out;
}
} // namespace

QString AnsiUpperCase(const QString &S) { return convertCase(S, &QString::toUpper); }
QString AnsiLowerCase(const QString &S) { return convertCase(S, &QString::toLower); }

QString ProperCase(const QString &S)
{
    QString r = AnsiLowerCase(S);
    // After lower-casing, the first character of each space-separated word is raised with
    // QChar::toUpper, one UTF-16 unit at a time.
    for (qsizetype i = 0; i < r.size(); ++i)
        if (r.at(i) != QLatin1Char(' ') && (i == 0 || r.at(i - 1) == QLatin1Char(' ')))
            r[i] = r.at(i).toUpper();
    return r;
}

// The word boundary keeps keys such as "NEWPWD" from matching. A braced value may hold "}}" and a
// quoted value a doubled quote. A missing close masks to the end of the text, so "PWD={a;b}"
// becomes "PWD=***".
QString MaskPasswords(const QString &S)
{
    // key=value up to ";" or, for a braced or quoted value, up to its close
    static const QRegularExpression re(
        QStringLiteral("(\\b(?:PWD|PASSWORD)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}?|\"(?:[^\"]|\"\")*\"?|'(?:[^']|'')*'?|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString r = S;
    return r.replace(re, QStringLiteral("\\1***"));
}
