#include "qeltools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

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

// Reads Text against the format C. Stop, when given, receives the position
// in Text where the reading stopped.
bool readByFormat(QStringView Text, const TCompiledFormat &C, TTimeStampRec &R, QString &Msg,
                  const TFormatSettings &FS, qsizetype *Stop)
{
    // Text and format are compared in upper case, a character at a time:
    // no copy of either per value.
    const QStringView T = Text;
    const QString &Format = C.Format;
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

// A zone from I to the end of T, after blanks or not: "Z", "+02", "+0200"
// or "+02:00". False for anything else; I then stands after the blanks.
bool readZone(QStringView T, qsizetype &I, int &Minutes)
{
    while (I < T.size() && T.at(I) == QLatin1Char(' '))
        ++I;
    if (I == T.size())
        return false;
    qsizetype i = I;
    const QChar sign = T.at(i++);
    if (sign == QLatin1Char('Z') || sign == QLatin1Char('z')) {
        Minutes = 0;
        return i == T.size();
    }
    if (sign != QLatin1Char('+') && sign != QLatin1Char('-'))
        return false;
    int zh = 0, zm = 0;
    if (!isoNumber(T, i, 2, 2, zh))
        return false;
    if ((isoChar(T, i, ':') || i < T.size()) && !isoNumber(T, i, 2, 2, zm))
        return false;
    Minutes = (sign == QLatin1Char('-') ? -1 : 1) * (zh * 60 + zm);
    return i == T.size() && zh <= 23 && zm <= 59;
}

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
    P.Zone = readZone(T, I, P.ZoneMinutes);
    return P.Zone || I == T.size();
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
    if (!readByFormat(t, compiledFormat(ShortDate), date, msg, FS, &stop))
        return false;
    TTimeParts time;
    return readTimeRest(t, stop, false, time)
           && storeDateTime(date.Year, date.Month, date.Day, time, R);
}

bool TryStrToDateTimeByFormat(const QString &Text, const QString &Format, TTimeStampRec &R, QString &Msg,
                              const TFormatSettings &FS)
{
    const TCompiledFormat &C = compiledFormat(Format);
    qsizetype i = 0;
    if (!readByFormat(Text, C, R, Msg, FS, &i))
        return false;
    // A zone written after a date and time the format reads places the
    // moment, as it does without a format ("...13.840Z" with an unread
    // fraction before it too); other text after the format is ignored.
    if (R.Year == 0 || !C.Holds[sH])
        return true;
    const QStringView T(Text);
    if (i + 1 < T.size() && (T.at(i) == QLatin1Char('.') || T.at(i) == QLatin1Char(',')) && isDigit(T.at(i + 1))) {
        i += 2;
        while (i < T.size() && isDigit(T.at(i)))
            ++i;
    }
    int minutes = 0;
    if (readZone(T, i, minutes)) {
        R.HasZone = true;
        R.ZoneMinutes = int16_t(minutes);
    }
    return true;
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

