#include "qeltools.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

// ---------------------------------------------------------------- settings

QString ExceptionText(const std::exception &E)
{
    if (auto *q = dynamic_cast<const EQelError *>(&E))
        return q->Message;
    return QString::fromUtf8(E.what());
}

TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings FS;
    QLocale c = QLocale::c();
    for (int m = 1; m <= 12; ++m) {
        FS.LongMonthNames << c.monthName(m, QLocale::LongFormat);
        FS.ShortMonthNames << c.monthName(m, QLocale::ShortFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qd = d == 0 ? 7 : d; // Qt counts Monday as 1, Sunday as 7
        FS.LongDayNames << c.dayName(qd, QLocale::LongFormat);
        FS.ShortDayNames << c.dayName(qd, QLocale::ShortFormat);
    }
    return FS;
}

TFormatSettings TFormatSettings::FromSystemLocale() { return FromLocale(QLocale::system()); }

TFormatSettings TFormatSettings::FromLocale(const QLocale &Locale)
{
    TFormatSettings FS = Invariant();
    const QLocale &loc = Locale;
    if (loc.language() == QLocale::C) {
        FS.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        FS.DateSeparator = QLatin1Char('-');
        return FS;
    }
    FS.LongMonthNames.clear();
    FS.ShortMonthNames.clear();
    FS.LongDayNames.clear();
    FS.ShortDayNames.clear();
    for (int m = 1; m <= 12; ++m) {
        FS.LongMonthNames << loc.monthName(m, QLocale::LongFormat);
        FS.ShortMonthNames << loc.monthName(m, QLocale::ShortFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qd = d == 0 ? 7 : d;
        FS.LongDayNames << loc.dayName(qd, QLocale::LongFormat);
        FS.ShortDayNames << loc.dayName(qd, QLocale::ShortFormat);
    }
    if (!loc.amText().isEmpty())
        FS.AMString = loc.amText();
    if (!loc.pmText().isEmpty())
        FS.PMString = loc.pmText();
    const QString dp = loc.decimalPoint();
    if (dp.size() == 1)
        FS.DecimalSeparator = dp.at(0);
    const QString gs = loc.groupSeparator();
    if (gs.size() == 1)
        FS.ThousandSeparator = gs.at(0);
    // The short date pattern's first non-letter is the date separator; the
    // order of its first d, M and y letters is the order of the parts.
    const QString sd = loc.dateFormat(QLocale::ShortFormat);
    for (QChar ch : sd)
        if (!ch.isLetter() && !ch.isSpace()) {
            FS.DateSeparator = ch;
            break;
        }
    std::pair<qsizetype, QString> parts[] = {{sd.indexOf(QLatin1Char('d')), QStringLiteral("dd")},
                                             {sd.indexOf(QLatin1Char('M')), QStringLiteral("mm")},
                                             {sd.indexOf(QLatin1Char('y')), QStringLiteral("yyyy")}};
    if (std::all_of(std::begin(parts), std::end(parts), [](const auto &p) { return p.first >= 0; })) {
        std::sort(std::begin(parts), std::end(parts));
        FS.ShortDateFormat = parts[0].second + QLatin1Char('/') + parts[1].second + QLatin1Char('/') + parts[2].second;
    }
    FS.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return FS;
}

namespace {
std::mutex settingsMutex;
TFormatSettings *currentSettings = nullptr;
}

const TFormatSettings &FormatSettings()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    if (!currentSettings)
        currentSettings = new TFormatSettings(TFormatSettings::FromSystemLocale());
    return *currentSettings;
}

void SetFormatSettings(const TFormatSettings &Settings)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    if (!currentSettings)
        currentSettings = new TFormatSettings(Settings);
    else
        *currentSettings = Settings;
}

static QString orUnknown(QString s)
{
    s = s.trimmed();
    return s.isEmpty() ? QStringLiteral("Unknown") : s;
}

const QString &LocalComputerName()
{
    static const QString name = orUnknown(QSysInfo::machineHostName());
    return name;
}

QString SystemUserName()
{
    QString n;
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        n = QString::fromLocal8Bit(pw->pw_name);
    if (n.isEmpty())
        n = qEnvironmentVariable("USER");
    return n.trimmed();
}

const QString &LocalUserName()
{
    static const QString name = orUnknown(SystemUserName());
    return name;
}

// ---------------------------------------------------------------- strings

QString TrimLeftCtl(const QString &S)
{
    qsizetype i = 0;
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
    while (i < n && static_cast<unsigned char>(S.at(i)) <= 32)
        ++i;
    while (n > i && static_cast<unsigned char>(S.at(n - 1)) <= 32)
        --n;
    return S.mid(i, n - i);
}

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

namespace {
// An integer from position I of S to its end; Hex: "$" or "0x" after the
// sign starts hexadecimal digits.
bool readInt64(QStringView S, qsizetype I, bool Hex, int64_t &Value)
{
    const qsizetype n = S.size();
    bool neg = false;
    if (I < n && (S.at(I) == QLatin1Char('-') || S.at(I) == QLatin1Char('+'))) {
        neg = S.at(I) == QLatin1Char('-');
        ++I;
    }
    int base = 10;
    if (Hex && I < n && S.at(I) == QLatin1Char('$')) {
        base = 16;
        ++I;
    } else if (Hex && I + 1 < n && S.at(I) == QLatin1Char('0')
               && (S.at(I + 1) == QLatin1Char('x') || S.at(I + 1) == QLatin1Char('X'))) {
        base = 16;
        I += 2;
    }
    if (I >= n)
        return false;
    // Accumulate as unsigned magnitude; the limit allows INT64_MIN.
    const uint64_t limit = neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t v = 0;
    for (; I < n; ++I) {
        const char16_t c = S.at(I).unicode();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (v > (limit - uint64_t(d)) / uint64_t(base))
            return false;
        v = v * uint64_t(base) + uint64_t(d);
    }
    Value = neg ? int64_t(0 - v) : int64_t(v);
    return true;
}
} // namespace

bool TryStrToInt64(const QString &S, int64_t &Value)
{
    qsizetype i = 0;
    while (i < S.size() && S.at(i).unicode() == ' ')
        ++i;
    return readInt64(S, i, true, Value);
}

bool TryDecimalToInt64(QStringView S, int64_t &Value)
{
    qsizetype first = 0, end = S.size();
    while (first < end && S.at(first).unicode() <= ' ')
        ++first;
    while (end > first && S.at(end - 1).unicode() <= ' ')
        --end;
    return readInt64(S.first(end), first, false, Value);
}

bool TryStrToInt(const QString &S, int &Value)
{
    int64_t v;
    if (!TryStrToInt64(S, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    Value = int(v);
    return true;
}

int StrToIntDef(const QString &S, int Default)
{
    int v;
    return TryStrToInt(S, v) ? v : Default;
}

namespace {
char16_t unitOf(QChar C) { return C.unicode(); }
char16_t unitOf(char C) { return char16_t(uchar(C)); }

template <class View> bool isNumberText(View S, char16_t DecimalSeparator)
{
    qsizetype i = 0;
    const qsizetype n = S.size();
    const auto at = [&](qsizetype k) { return unitOf(S[k]); };
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && at(i) >= '0' && at(i) <= '9')
            ++i;
        return i - start;
    };
    if (i < n && (at(i) == '+' || at(i) == '-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && at(i) == DecimalSeparator) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (at(i) == 'e' || at(i) == 'E')) {
        ++i;
        if (i < n && (at(i) == '+' || at(i) == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}
} // namespace

bool IsNumberText(QStringView S, QChar DecimalSeparator) { return isNumberText(S, DecimalSeparator.unicode()); }
bool IsNumberText(QByteArrayView S, char DecimalSeparator) { return isNumberText(S, unitOf(DecimalSeparator)); }

bool TryStrToFloat(QStringView S, double &Value, QChar DecimalSeparator)
{
    // Copy the accepted characters as ASCII for from_chars (no leading "+").
    QVarLengthArray<char, 64> buf;
    const qsizetype n = S.size();
    qsizetype i = 0;
    const auto digits = [&] {
        qsizetype count = 0;
        for (; i < n && S[i].unicode() >= '0' && S[i].unicode() <= '9'; ++i, ++count)
            buf.append(char(S[i].unicode()));
        return count;
    };
    if (i < n && (S[i].unicode() == '+' || S[i].unicode() == '-')) {
        if (S[i].unicode() == '-')
            buf.append('-');
        ++i;
    }
    qsizetype mantissa = digits();
    if (i < n && S[i] == DecimalSeparator) {
        buf.append('.');
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (S[i].unicode() == 'E' || S[i].unicode() == 'e')) {
        buf.append('e');
        ++i;
        if (i < n && (S[i].unicode() == '+' || S[i].unicode() == '-'))
            buf.append(char(S[i++].unicode()));
        if (digits() == 0)
            return false;
    }
    if (i != n)
        return false;
    double v = 0.0;
    const char *end = buf.data() + buf.size();
    const auto r = std::from_chars(buf.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

QString FloatToStr(double V, const TFormatSettings &FS)
{
    if (std::isnan(V))
        return QStringLiteral("NAN");
    if (std::isinf(V))
        return V < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (V == 0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", V); // 15 significant digits
    // Split into digits and exponent, then lay out in general format.
    QByteArray s(buf);
    const bool neg = s.startsWith('-');
    if (neg)
        s.remove(0, 1);
    const qsizetype e = s.indexOf('e');
    int exp = s.mid(e + 1).toInt();
    QByteArray digits = s.left(e);
    digits.remove(1, 1); // the '.'
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    QString out;
    const QString dec(FS.DecimalSeparator);
    if (exp >= 15 || std::fabs(V) < 0.00001) {
        out = QString::fromLatin1(digits.left(1));
        if (digits.size() > 1)
            out += dec + QString::fromLatin1(digits.mid(1));
        out += QLatin1Char('E') + QString::number(exp);
    } else if (exp < 0) {
        out = QLatin1Char('0') + dec + QString(-exp - 1, QLatin1Char('0')) + QString::fromLatin1(digits);
    } else {
        const int intDigits = exp + 1;
        if (digits.size() <= intDigits) {
            out = QString::fromLatin1(digits) + QString(intDigits - digits.size(), QLatin1Char('0'));
        } else {
            out = QString::fromLatin1(digits.left(intDigits)) + dec + QString::fromLatin1(digits.mid(intDigits));
        }
    }
    return neg ? QLatin1Char('-') + out : out;
}

namespace {
// Appends V in decimal with at least Width digits, zeros in front: a date's
// numbers without QString::arg, which costs more than the rest of the
// formatting.
void appendDigits(QString &Out, int V, int Width)
{
    if (V < 0) {
        Out += QStringLiteral("%1").arg(V, Width, 10, QLatin1Char('0'));
        return;
    }
    char buf[16];
    const char *end = std::to_chars(buf, buf + sizeof buf, V).ptr;
    for (qsizetype pad = Width - (end - buf); pad > 0; --pad)
        Out += QLatin1Char('0');
    Out += QLatin1String(buf, end - buf);
}
} // namespace

QString DateTimeText(const QDateTime &DT, const TFormatSettings &FS)
{
    return FormatDateTime(FS.ShortDateFormat + QLatin1Char(' ') + FS.LongTimeFormat, DT, FS);
}

QString FormatDateTime(const QString &Format, const QDateTime &DT, const TFormatSettings &FS)
{
    const QDate d = DT.date();
    const QTime t = DT.time();
    QString out;
    const qsizetype n = Format.size();
    out.reserve(n + 8);
    const bool ampm = Format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
                      || Format.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    auto run = [&](qsizetype i) {
        qsizetype j = i;
        const QChar c = Format.at(i).toLower();
        while (j < n && Format.at(j).toLower() == c)
            ++j;
        return j - i;
    };
    char16_t lastLetter = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar ch = Format.at(i);
        const char16_t c = ch.toLower().unicode();
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            const qsizetype close = Format.indexOf(ch, i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += Format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == 'a' && Format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? FS.AMString : FS.PMString;
            i += 5;
            continue;
        }
        if (ch == QLatin1Char('/')) {
            out += FS.DateSeparator;
            ++i;
            continue;
        }
        if (ch == QLatin1Char(':')) {
            out += FS.TimeSeparator;
            ++i;
            continue;
        }
        const qsizetype k = run(i);
        switch (c) {
        case 'd':
            if (k <= 2)
                appendDigits(out, d.day(), int(k));
            else if (k == 3)
                out += FS.ShortDayNames.value(d.dayOfWeek() % 7);
            else
                out += FS.LongDayNames.value(d.dayOfWeek() % 7);
            lastLetter = 'd';
            break;
        case 'm':
            if (lastLetter == 'h' && k <= 2) {
                appendDigits(out, t.minute(), int(k));
                lastLetter = 'n';
            } else {
                if (k <= 2)
                    appendDigits(out, d.month(), int(k));
                else if (k == 3)
                    out += FS.ShortMonthNames.value(d.month() - 1);
                else
                    out += FS.LongMonthNames.value(d.month() - 1);
                lastLetter = 'm';
            }
            break;
        case 'y':
            if (k <= 2)
                appendDigits(out, d.year() % 100, 2);
            else
                appendDigits(out, d.year(), 4);
            lastLetter = 'y';
            break;
        case 'h': {
            int h = t.hour();
            if (ampm) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            appendDigits(out, h, k == 1 ? 1 : 2);
            lastLetter = 'h';
            break;
        }
        case 'n':
            appendDigits(out, t.minute(), k == 1 ? 1 : 2);
            lastLetter = 'n';
            break;
        case 's':
            appendDigits(out, t.second(), k == 1 ? 1 : 2);
            lastLetter = 's';
            break;
        case 'z':
            appendDigits(out, t.msec(), k == 1 ? 1 : 3);
            break;
        default:
            out += Format.mid(i, k);
            break;
        }
        i += k;
    }
    return out;
}

QString FormatTimeSpan(double Msecs)
{
    static const QDateTime zero(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 ms = Msecs > 0 ? qint64(std::min(Msecs, 1e15)) : 0;
    return FormatDateTime(QStringLiteral("hh:nn:ss"), zero.addMSecs(ms));
}

QString RecordsPerSecondText(int64_t Count, double Msecs)
{
    if (!(Msecs > 0))
        return QStringLiteral("1");
    return FloatToStr(std::trunc(double(Count) / (Msecs / 1000.0) * 100.0) / 100.0);
}

// ---------------------------------------------------------------- utility unit

void SplitQuotedLine(const QString &Line, const QString &Delimiter, const QString &Quote, int Count,
                     StringArray &Values)
{
    if (Count < 0)
        Count = 0;
    Values.resize(size_t(Count));
    const QString q = TrimCtl(Quote);
    const int filled = SplitFields(Line, Delimiter, q, Count,
                                   [&](int i, QStringView v) { Values[size_t(i)] = v.toString(); });
    for (int i = filled; i < Count; ++i)
        Values[size_t(i)].clear();
}

QString CopyFromEnd(const QString &S, int Start, int Count)
{
    const int len = int(S.size());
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
    for (QChar c : t)
        if (c.unicode() >= 33)
            r += c;
    return r;
}

bool IsBlankText(const QString &S)
{
    for (QChar c : S)
        if (c.unicode() > 32)
            return false;
    return true;
}

QString TransformationTypeText(TTransformationType T)
{
    switch (T) {
    case ttADD: return QStringLiteral("ADD Records");
    case ttADDONLY: return QStringLiteral("ADD New Records");
    case ttADDUPDATE: return QStringLiteral("ADD New and UPDATE Old Records");
    case ttUPDATE: return QStringLiteral("UPDATE Records");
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
    if (T.contains(QLatin1String("TIMESTAMP")))
        return fkTimeStamp;
    if (T.contains(QLatin1String("SMALLDATETIME")))
        return fkSmallDateTime;
    if (T.contains(QLatin1String("DATE")) || T == QLatin1String("D"))
        return fkDate;
    return fkChar;
}

int16_t CurrentYear(const TFormatSettings &FS)
{
    if (FS.Now)
        return int16_t(FS.Now().date().year());
    // Date readers ask for every two-digit year: the local year is looked up
    // once, and again only when the clock leaves it.
    thread_local int64_t from = 0, until = 0;
    thread_local int16_t year = 0;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (now < from || now >= until) {
        const int y = QDateTime::currentDateTime().date().year();
        year = int16_t(y);
        from = QDate(y, 1, 1).startOfDay().toMSecsSinceEpoch();
        until = QDate(y + 1, 1, 1).startOfDay().toMSecsSinceEpoch();
    }
    return year;
}

bool IsEmptyTimeStamp(const TTimeStampRec &R)
{
    return R.Year == 0 && R.Month == 0 && R.Day == 0 && R.Hour == 0 && R.Minute == 0 && R.Second == 0
        && R.Fractions == 0;
}

QString CollapseSpaces(const QString &S)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S) {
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
    for (qsizetype i = 0; i < r.size(); ++i)
        if (r.at(i) != QLatin1Char(' ') && (i == 0 || r.at(i - 1) == QLatin1Char(' ')))
            r[i] = r.at(i).toUpper();
    return r;
}

// ---------------------------------------------------------------- dates

namespace {
enum Slot { sY, sM, sD, sH, sN, sS, sF, sT, SlotCount };

struct TDTItem {
    uint64_t value = 0;
    QString text;
    int digits = 0;
    bool seen = false;
};

int slotOf(QChar c)
{
    switch (c.unicode()) {
    case 'Y': return sY;
    case 'M': return sM;
    case 'D': return sD;
    case 'H': return sH;
    case 'N': return sN;
    case 'S': return sS;
    case 'F': return sF;
    case 'T': return sT;
    default: return -1;
    }
}

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Upper case of one character; ASCII without a table look-up.
QChar upperChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= 'a' && u <= 'z' ? QChar(char16_t(u - 32)) : c;
    return c.toUpper();
}

// Days of a month of the (proleptic Gregorian) calendar.
int daysInMonth(int Year, int Month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
    return Month == 2 && leap ? 29 : days[Month - 1];
}
}

namespace {
// A format as the reader walks it: quotes resolved, each letter with its
// slot (after the minutes rule) and whether it may take two digits.
struct TFormatToken {
    QChar Literal;         // the character to match, upper case; letters: none
    int8_t Slot = -1;      // a letter's slot; -1 for a literal
    bool TimeSep = false;  // ":" outside quotes: the locale's time separator
    bool OneOrTwo = false; // a letter not followed by the same letter
};
struct TCompiledFormat {
    QString Format;
    std::vector<TFormatToken> Tokens;
    std::vector<bool> LetterFrom; // some letter among the tokens from here on
    bool Holds[SlotCount] = {};   // the date letters the format holds
};

void compileFormat(const QString &F, TCompiledFormat &C)
{
    C.Format = F;
    C.Tokens.clear();
    std::fill(std::begin(C.Holds), std::end(C.Holds), false);
    bool single = false, dbl = false;
    int lastSlot = -1; // slot of the last format letter, for the minutes rule
    QChar lastRaw;     // its letter as written
    for (qsizetype f = 0; f < F.size(); ++f) {
        const QChar c = upperChar(F.at(f));
        if (c == QLatin1Char('\'') && !dbl) {
            single = !single;
            continue;
        }
        if (c == QLatin1Char('"') && !single) {
            dbl = !dbl;
            continue;
        }
        TFormatToken t;
        // Text in quotes is matched as written, letters included
        // ("YYYY-MM-DD'T'HH:NN:SS").
        int slot = single || dbl ? -1 : slotOf(c);
        if (slot < 0) {
            t.Literal = c;
            t.TimeSep = c == QLatin1Char(':') && !single && !dbl;
            C.Tokens.push_back(t);
            continue;
        }
        C.Holds[slot] = true;
        if (slot == sM && (lastSlot == sH || (lastSlot == sN && lastRaw == QLatin1Char('M'))))
            slot = sN; // "mm" right after an hour letter means minutes
        t.Slot = int8_t(slot);
        t.OneOrTwo = f + 1 >= F.size() || upperChar(F.at(f + 1)) != c;
        C.Tokens.push_back(t);
        lastSlot = slot;
        lastRaw = c;
    }
    C.LetterFrom.assign(C.Tokens.size() + 1, false);
    for (size_t k = C.Tokens.size(); k-- > 0;)
        C.LetterFrom[k] = C.LetterFrom[k + 1] || C.Tokens[k].Slot >= 0;
}

// The compiled form of a format, from a few kept per thread: a run reads
// every value of a field with the same format.
const TCompiledFormat &compiledFormat(const QString &Format)
{
    thread_local TCompiledFormat kept[4];
    thread_local unsigned next = 0;
    for (const TCompiledFormat &c : kept)
        if (c.Format.size() == Format.size() && c.Format == Format && !c.LetterFrom.empty())
            return c;
    TCompiledFormat &c = kept[next++ % 4];
    compileFormat(Format, c);
    return c;
}

// Reads Text against Format. Stop, when given, receives the position in
// Text where the reading stopped.
bool readByFormat(QStringView Text, const QString &Format, TTimeStampRec &R, QString &Msg,
                  const TFormatSettings &FS, qsizetype *Stop)
{
    // Text and format are compared in upper case, a character at a time:
    // no copy of either per value.
    const QStringView T = Text;
    const TCompiledFormat &C = compiledFormat(Format);
    const bool *holds = C.Holds;
    TDTItem items[SlotCount];
    const auto fail = [&] {
        Msg = QStringLiteral("'%1' is not a valid date and/or time (format: %2)")
                  .arg(AnsiUpperCase(Text.toString()), AnsiUpperCase(Format));
        return false;
    };

    qsizetype i = 0;
    while (i < T.size() && T.at(i) == QLatin1Char(' '))
        ++i;
    size_t k = 0;
    bool ok = true;
    while (ok && i < T.size() && k < C.Tokens.size()) {
        const TFormatToken &tok = C.Tokens[k++];
        if (tok.Slot >= 0) {
            const int slot = tok.Slot;
            TDTItem &it = items[slot];
            const QChar t = T.at(i);
            if (isDigit(t)) {
                it.value = it.value * 10 + uint64_t(t.unicode() - '0');
                if (it.value > 0xFFFFFFFFu)
                    ok = false; // out of every field's range
                ++it.digits;
                it.seen = true;
                if (it.digits == 1 && tok.OneOrTwo && i + 1 < T.size() && isDigit(T.at(i + 1))) {
                    it.value = it.value * 10 + uint64_t(T.at(i + 1).unicode() - '0');
                    ++it.digits;
                    ++i;
                }
            } else if (slot == sM || slot == sT) {
                it.text += upperChar(t);
            } else {
                ok = false;
            }
            if (ok)
                ++i;
            continue;
        }
        const QChar lit = tok.TimeSep ? FS.TimeSeparator : tok.Literal;
        if (upperChar(T.at(i)) == upperChar(lit))
            ++i;
        else
            ok = false;
    }
    if (!ok)
        return fail();
    if (Stop)
        *Stop = i;
    // The text must fill the format: no format letter may be left unread.
    if (C.LetterFrom[k])
        return fail();

    if (items[sY].value > 9999 || items[sM].value > 12 || items[sD].value > 31 || items[sH].value > 23
        || items[sN].value > 59 || items[sS].value > 59)
        return fail();
    int month = int(items[sM].value);
    if (!items[sM].text.isEmpty()) {
        month = 0;
        for (int m = 0; m < 12 && m < FS.LongMonthNames.size(); ++m)
            if (FS.LongMonthNames.at(m).toUpper().startsWith(items[sM].text)) {
                month = m + 1;
                break;
            }
        if (month == 0)
            return fail();
    }
    int hour = int(items[sH].value);
    if (!items[sT].text.isEmpty()) {
        const QChar marker = items[sT].text.at(0);
        const QString pm = FS.PMString.toUpper();
        const QString am = FS.AMString.toUpper();
        if (!pm.isEmpty() && marker == pm.at(0)) {
            if (hour < 12)
                hour += 12;
        } else if (!am.isEmpty() && marker == am.at(0)) {
            if (hour == 12)
                hour = 0;
        } else {
            return fail();
        }
    }
    int day = int(items[sD].value);
    int year = int(items[sY].value);
    const bool timeOnly = year == 0 && month == 0 && day == 0;
    if (timeOnly) {
        year = 0;
    } else {
        // A date letter the format does not hold takes its default: the
        // first day ("MM/YYYY"), the first month of a year alone ("YYYY").
        // A day without its month stays an error.
        if (!holds[sD])
            day = 1;
        if (!holds[sM] && !holds[sD])
            month = 1;
        if (!items[sY].seen)
            year = CurrentYear(FS);
        // Only a year written with one or two digits is in a century window:
        // "0001" is the year 1.
        if (year < 100 && items[sY].seen && items[sY].digits <= 2) {
            const int W = FS.TwoDigitYearCenturyWindow;
            const int c = CurrentYear(FS) - W;
            year += (c / 100) * 100;
            if (W > 0 && c > year)
                year += 100;
        }
        if (month < 1 || month > 12 || year > 9999 || day < 1 || day > daysInMonth(year, month))
            return fail();
    }
    if (hour > 23 || items[sN].value > 59 || items[sS].value > 59)
        return fail();
    R.Year = int16_t(year);
    R.Month = uint16_t(month);
    R.Day = uint16_t(day);
    R.Hour = uint16_t(hour);
    R.Minute = uint16_t(items[sN].value);
    R.Second = uint16_t(items[sS].value);
    // The fraction's digits as nanoseconds: ".5" is half a second.
    uint64_t nanos = items[sF].value;
    for (int d = items[sF].digits; d < 9; ++d)
        nanos *= 10;
    for (int d = items[sF].digits; d > 9; --d)
        nanos /= 10;
    R.Fractions = uint32_t(nanos);
    R.HasZone = false;
    R.ZoneMinutes = 0;
    return true;
}
} // namespace

bool TryStrToDateTimeByFormat(const QString &Text, const QString &Format, TTimeStampRec &R, QString &Msg,
                              const TFormatSettings &FS)
{
    return readByFormat(Text, Format, R, Msg, FS, nullptr);
}

namespace {
// Digits from I on, at least Min and at most Max of them; I moves past them.
bool isoNumber(QStringView T, qsizetype &I, int Min, int Max, int &Value)
{
    int n = 0, v = 0;
    while (n < Max && I < T.size() && isDigit(T.at(I))) {
        v = v * 10 + (T.at(I).unicode() - '0');
        ++I;
        ++n;
    }
    Value = v;
    return n >= Min;
}

bool isoChar(QStringView T, qsizetype &I, char C)
{
    if (I >= T.size() || T.at(I) != QLatin1Char(C))
        return false;
    ++I;
    return true;
}

struct TTimeParts {
    int Hour = 0, Minute = 0, Second = 0;
    uint32_t Nanos = 0;
    bool Zone = false;
    int ZoneMinutes = 0;
};

// What may follow a date, from I to the end of T: nothing, or a "T" (when
// AllowT) or blanks, then a time "12:34", "12:34:56" or "12:34:56.123456"
// and an optional zone "Z", "+02", "+0200" or "+02:00" (after blanks or not).
bool readTimeRest(QStringView T, qsizetype I, bool AllowT, TTimeParts &P)
{
    if (I >= T.size())
        return true;
    if (AllowT && (T.at(I) == QLatin1Char('T') || T.at(I) == QLatin1Char('t')))
        ++I;
    else if (T.at(I) == QLatin1Char(' '))
        while (I < T.size() && T.at(I) == QLatin1Char(' '))
            ++I;
    else
        return false;
    if (!isoNumber(T, I, 1, 2, P.Hour) || !isoChar(T, I, ':') || !isoNumber(T, I, 2, 2, P.Minute))
        return false;
    if (isoChar(T, I, ':')) {
        if (!isoNumber(T, I, 2, 2, P.Second))
            return false;
        if (I < T.size() && (T.at(I) == QLatin1Char('.') || T.at(I) == QLatin1Char(','))) {
            ++I;
            // Nanoseconds from the first nine digits; the rest are below them.
            int digits = 0;
            for (; I < T.size() && isDigit(T.at(I)); ++I, ++digits)
                if (digits < 9)
                    P.Nanos = P.Nanos * 10 + uint32_t(T.at(I).unicode() - '0');
            if (digits == 0)
                return false;
            for (; digits < 9; ++digits)
                P.Nanos *= 10;
        }
    }
    while (I < T.size() && T.at(I) == QLatin1Char(' '))
        ++I;
    if (I == T.size())
        return true;
    P.Zone = true;
    const QChar sign = T.at(I++);
    if (sign == QLatin1Char('Z') || sign == QLatin1Char('z'))
        return I == T.size();
    if (sign != QLatin1Char('+') && sign != QLatin1Char('-'))
        return false;
    int zh = 0, zm = 0;
    if (!isoNumber(T, I, 2, 2, zh))
        return false;
    if ((isoChar(T, I, ':') || I < T.size()) && !isoNumber(T, I, 2, 2, zm))
        return false;
    P.ZoneMinutes = (sign == QLatin1Char('-') ? -1 : 1) * (zh * 60 + zm);
    return I == T.size() && zh <= 23 && zm <= 59;
}

// The date and time into R when they are a real moment. 24:00:00 is the
// end of the day: the next day's midnight.
bool storeDateTime(int Year, int Month, int Day, TTimeParts P, TTimeStampRec &R)
{
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > daysInMonth(Year, Month)
        || P.Minute > 59 || P.Second > 59)
        return false;
    if (P.Hour == 24 && P.Minute == 0 && P.Second == 0 && P.Nanos == 0) {
        const QDate next = QDate(Year, Month, Day).addDays(1);
        Year = next.year();
        Month = next.month();
        Day = next.day();
        P.Hour = 0;
        if (Year > 9999)
            return false;
    } else if (P.Hour > 23) {
        return false;
    }
    R.Year = int16_t(Year);
    R.Month = uint16_t(Month);
    R.Day = uint16_t(Day);
    R.Hour = uint16_t(P.Hour);
    R.Minute = uint16_t(P.Minute);
    R.Second = uint16_t(P.Second);
    R.Fractions = P.Nanos;
    R.HasZone = P.Zone;
    R.ZoneMinutes = int16_t(P.ZoneMinutes);
    return true;
}

QStringView trimmedView(QStringView T)
{
    while (!T.isEmpty() && T.front().unicode() <= ' ')
        T = T.sliced(1);
    while (!T.isEmpty() && T.back().unicode() <= ' ')
        T.chop(1);
    return T;
}
} // namespace

bool TryReadIsoDateTime(QStringView Text, TTimeStampRec &R)
{
    const QStringView T = trimmedView(Text);
    qsizetype i = 0;
    int year, month, day;
    TTimeParts time;
    return isoNumber(T, i, 4, 4, year) && isoChar(T, i, '-') && isoNumber(T, i, 1, 2, month) && isoChar(T, i, '-')
           && isoNumber(T, i, 1, 2, day) && readTimeRest(T, i, true, time) && storeDateTime(year, month, day, time, R);
}

bool TryReadDateTimeValue(QStringView Text, const QString &ShortDate, TTimeStampRec &R, const TFormatSettings &FS)
{
    if (TryReadIsoDateTime(Text, R))
        return true;
    const QStringView t = trimmedView(Text);
    TTimeStampRec date;
    QString msg;
    qsizetype stop = 0;
    if (!readByFormat(t, ShortDate, date, msg, FS, &stop))
        return false;
    TTimeParts time;
    return readTimeRest(t, stop, false, time)
           && storeDateTime(date.Year, date.Month, date.Day, time, R);
}

QByteArray ZoneText(int Minutes)
{
    const int m = std::abs(Minutes);
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%c%02d:%02d", Minutes < 0 ? '-' : '+', m / 60 % 100, m % 60);
    return QByteArray(text, n);
}

QByteArray FractionDigits(uint32_t Nanos, int MinDigits, int MaxDigits)
{
    char digits[9];
    uint32_t v = Nanos % 1000000000u;
    for (int i = 8; i >= 0; --i, v /= 10)
        digits[i] = char('0' + v % 10);
    int n = std::clamp(MaxDigits, 0, 9);
    while (n > MinDigits && digits[n - 1] == '0')
        --n;
    return QByteArray(digits, n);
}

void StrToDateTimeByFormat(const QString &Text, const QString &Format, TTimeStampRec &R, const TFormatSettings &FS)
{
    QString msg;
    if (!TryStrToDateTimeByFormat(Text, Format, R, msg, FS))
        throw EQelError(msg);
}

QString MaskPasswords(const QString &S)
{
    // key=value up to ";" or, for a braced or quoted value, up to its close
    static const QRegularExpression re(
        QStringLiteral("(\\b(?:PWD|PASSWORD)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}?|\"(?:[^\"]|\"\")*\"?|'(?:[^']|'')*'?|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString r = S;
    return r.replace(re, QStringLiteral("\\1***"));
}
