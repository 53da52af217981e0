/*
 * Implements the expression language's built-in functions and the lookup of them by name. Each
 * handler takes the result, the argument count and array and the format settings, reads its
 * arguments through helpers that convert them in place with ConvertKind, and returns false when
 * the count or an argument's kind does not fit; bad values raise EQelError or go through
 * CheckTextLength and RaiseExprError. functionTable pairs each name with its handler, help text
 * and category character. RegisteredFunctions sorts that table once and drops duplicates, and
 * FindFunction, FunctionHelp and FunctionCategory look names up through a hash index built from
 * that sorted copy.
 */
#include "ParsFunc.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// --------------------------------------------------------------- argument helpers

const QString &asString(TExpr &A)
{
    // ConvertKind changes the argument itself, so afterwards it is a string and the returned
    // reference lives as long as the argument does.
    ConvertKind(A, ekString);
    return A.Text;
}

int32_t asInteger(TExpr &A)
{
    ConvertKind(A, ekInteger);
    return A.Integer;
}

// Arguments marked "int" must already be boolean or integer.
bool intArgs(TExpr *Args, int From, int To)
{
    // From and To are both included; the check runs before any conversion, so a text argument
    // fails even when it holds digits.
    for (int i = From; i <= To; ++i)
        if (!Args[i].IsBoolOrInt())
            return false;
    return true;
}

// Characters from a 1-based Index: an Index below 1 counts as 1, a Count past
// the end stops there, an Index past the end or a Count of 0 or less takes none.
QString copyChars(const QString &S, int64_t Index, int64_t Count)
{
    // Example: S "abcdef", Index 5, Count 10 copies min(10, 6 - 5 + 1) = 2 characters, "ef"; an
    // Index of 0 starts at "a".
    const int64_t len = S.size();
    if (Index < 1)
        Index = 1;
    if (Index > len || Count <= 0)
        return {};
    return S.mid(qsizetype(Index - 1), qsizetype(std::min(Count, len - Index + 1)));
}

// The run time's text-to-number reading: blanks around, the locale's decimal separator.
double localeTextToFloat(const QString &S, const TFormatSettings &FS)
{
    // Only spaces are trimmed; a tab at either end makes the text fail.
    qsizetype b = 0, e = S.size();
    while (b < e && S.at(b).unicode() == ' ')
        ++b;
    while (e > b && S.at(e - 1).unicode() == ' ')
        --e;
    double v;
    // The error quotes the whole untrimmed text.
    if (!TryStrToFloat(QStringView(S).mid(b, e - b), v, FS.DecimalSeparator))
        throw EQelError(QStringLiteral("'%1' is not a valid floating point value").arg(S));
    return v;
}

// --------------------------------------------------------------- source fields, variables

const TFieldMap *sourceField(int ArgCount, TExpr *Args)
{
    // The second argument carries the field list in its List pointer; a null pointer, a wrong
    // count or an index outside the list gives nullptr and so a failed call.
    if (ArgCount != 2 || !Args[1].List)
        return nullptr;
    const auto &fields = *static_cast<const TFieldMaps *>(Args[1].List);
    // The index is 0-based; Args[0] is converted to an integer in place.
    const int32_t i = asInteger(Args[0]);
    if (i < 0 || size_t(i) >= fields.size())
        return nullptr;
    return &fields[size_t(i)];
}

bool fnGetSFF(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &FS)
{
    const TFieldMap *f = sourceField(ArgCount, Args);
    if (!f)
        return false;
    // The field's text is read with the locale's decimal separator; text that is not a number
    // raises EQelError rather than failing the call.
    Result.SetFloat(localeTextToFloat(f->Value, FS));
    return true;
}

bool fnGetSFS(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    const TFieldMap *f = sourceField(ArgCount, Args);
    if (!f)
        return false;
    Result.SetString(f->Value);
    return true;
}

// The engine's system variables, by index.
const char *const systemVariableNames[] = {"COMPUTERNAME", "OSUSERNAME", "DBUSERNAME",
                                           "BLOCKNUMBER", "LINENUMBER", "RECORDNUMBER",
                                           "SYSTEM_DATE", "SOURCE_FILE_NAME", "SOURCE_TABLE_NAME"};

bool fnGetSystemVariable(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 2 || !Args[1].List)
        return false;
    // The values lie at the same positions as the names in systemVariableNames, so LINENUMBER is
    // vars[4].
    const auto &vars = *static_cast<const StringArray *>(Args[1].List);
    const QString &name = asString(Args[0]);
    if (name.isEmpty() || vars.empty())
        return false;
    // Names match case-sensitively; a known name whose position lies beyond the list fails the
    // call.
    for (size_t i = 0; i < std::size(systemVariableNames); ++i)
        if (name == QLatin1String(systemVariableNames[i])) {
            if (i >= vars.size())
                return false;
            Result.SetString(vars[i]);
            return true;
        }
    // An unknown name is not an error: it gives an empty text.
    Result.SetString(QString());
    return true;
}

// --------------------------------------------------------------- strings

template <QString (*Fn)(const QString &)>
bool fnText(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 1)
        return false;
    Result.SetString(Fn(asString(Args[0])));
    return true;
}

// Case forms may be longer than the text: the result is held to the cap.
template <QString (*Fn)(const QString &)>
bool fnCaseText(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 1)
        return false;
    QString s = Fn(asString(Args[0]));
    CheckTextLength(s.size());
    Result.SetString(std::move(s));
    return true;
}

// Finds a pattern in time linear in text and pattern. A search that
// compares back over the pattern at every position (Qt's, for a long
// pattern) is quadratic on texts such as 'b' + 'aaa...' in 'aaaa...':
// patterns longer than a few words go through the failure table of
// Knuth, Morris and Pratt.
class TTextSearch {
public:
    // For a pattern longer than kShort, Fail[i] is the length of the longest proper prefix of the
    // first i units that is also their suffix, with -1 at Fail[0]; "abab" would give -1, 0, 0, 1,
    // 2.
    explicit TTextSearch(QStringView Pattern) : P(Pattern)
    {
        if (P.size() <= kShort)
            return;
        Fail.resize(size_t(P.size()) + 1);
        Fail[0] = -1;
        qsizetype k = -1;
        for (qsizetype i = 0; i < P.size(); ++i) {
            // On a mismatch k falls back along the table; it reaches -1 only through Fail[0], and
            // ++k then restarts the match at 0.
            while (k >= 0 && P[k] != P[i])
                k = Fail[size_t(k)];
            Fail[size_t(i) + 1] = ++k;
        }
    }
    // First position of the pattern at or after From; -1 when none.
    qsizetype IndexIn(QStringView Text, qsizetype From) const
    {
        // Short patterns use Qt's own search and have no table.
        if (P.size() <= kShort)
            return Text.indexOf(P, From, Qt::CaseSensitive);
        qsizetype k = 0;
        for (qsizetype i = From; i < Text.size(); ++i) {
            // The text index never moves back, and each fallback undoes an earlier advance of k,
            // so the whole search is linear.
            while (k >= 0 && P[k] != Text[i])
                k = Fail[size_t(k)];
            // k counts matched units, so a full match that ends at i starts at i - k + 1.
            if (++k == P.size())
                return i - k + 1;
        }
        return -1;
    }

private:
    static constexpr qsizetype kShort = 32;
    // Only a view: the pattern's storage must outlive the searcher.
    QStringView P;
    std::vector<qsizetype> Fail;
};

// Every non-overlapping occurrence, left to right, case-sensitive.
bool fnReplace(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 3)
        return false;
    const QString &s = asString(Args[0]);
    // An empty text returns before the other two arguments are converted.
    if (s.isEmpty()) {
        Result.SetString(QString());
        return true;
    }
    const QString &from = asString(Args[1]);
    const QString &to = asString(Args[2]);
    if (from.isEmpty()) // would match everywhere
        return false;
    QString out;
    qsizetype done = 0;
    const TTextSearch search(from);
    // done moves past each match, so matches never overlap: "aaa" with "aa" replaced by "b" gives
    // "ba".
    for (qsizetype at; (at = search.IndexIn(s, done)) >= 0; done = at + from.size()) {
        // The check uses the length the result will have once this match is appended.
        CheckTextLength(int64_t(out.size()) + (at - done) + to.size());
        out += QStringView(s).mid(done, at - done);
        out += to;
    }
    // The part after the last match is appended; with no match the result is a copy of the text.
    out += QStringView(s).mid(done);
    Result.SetString(std::move(out));
    return true;
}

bool fnSubString(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    // Index and Count must already be integer or boolean; only the text is converted.
    if (ArgCount != 3 || !intArgs(Args, 1, 2))
        return false;
    Result.SetString(copyChars(asString(Args[0]), asInteger(Args[1]), asInteger(Args[2])));
    return true;
}

bool fnRightString(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 2 || !intArgs(Args, 1, 1))
        return false;
    const QString &s = asString(Args[0]);
    const int64_t count = asInteger(Args[1]);
    // The start is len + 1 - Count: "abcdef" with Count 2 starts at 5 and gives "ef"; a Count
    // beyond the length gives the whole text, and 0 or less gives none.
    Result.SetString(copyChars(s, int64_t(s.size()) + 1 - count, count));
    return true;
}

bool fnLeftString(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 2 || !intArgs(Args, 1, 1))
        return false;
    Result.SetString(copyChars(asString(Args[0]), 1, asInteger(Args[1])));
    return true;
}

// The padding character must already be a text: a number there fails.
template <bool Left>
bool fnAddChar(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    // Only the first character of the pad text counts: AddCharLeft('0', '42', 5) gives "00042".
    if (ArgCount != 3 || Args[0].Kind != ekString || Args[0].Text.isEmpty() || !intArgs(Args, 2, 2))
        return false;
    const QString &s = asString(Args[1]);
    const int32_t count = asInteger(Args[2]);
    // A Count at or below the length, negative ones included, returns the text unchanged.
    if (s.size() >= count) {
        Result.SetString(s);
        return true;
    }
    CheckTextLength(count);
    const QString pad(count - s.size(), Args[0].Text.at(0));
    Result.SetString(Left ? pad + s : s + pad);
    return true;
}

bool fnMakeString(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 2 || !intArgs(Args, 1, 1))
        return false;
    // c is converted in place and only its first character is repeated, so MakeString('xy', 3)
    // gives "xxx".
    const QString &c = asString(Args[0]);
    if (c.isEmpty())
        return false;
    const int32_t count = asInteger(Args[1]);
    CheckTextLength(count);
    // A Count of 0 or less gives an empty text, after the length check.
    Result.SetString(count > 0 ? QString(count, c.at(0)) : QString());
    return true;
}

bool fnDelete(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 3 || !intArgs(Args, 1, 2))
        return false;
    QString s = asString(Args[0]);
    const int64_t index = asInteger(Args[1]), count = asInteger(Args[2]);
    const int64_t len = s.size();
    // An index outside 1..len or a Count of 0 or less leaves the text as it is; Delete('abcdef',
    // 2, 3) gives "aef".
    if (index >= 1 && index <= len && count > 0)
        s.remove(qsizetype(index - 1), qsizetype(std::min(count, len - index + 1)));
    Result.SetString(std::move(s));
    return true;
}

bool fnInsert(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 3 || !intArgs(Args, 2, 2))
        return false;
    const QString &source = asString(Args[0]);
    QString s = asString(Args[1]);
    // The position is clamped: Insert('XY', 'abc', 10) inserts at 4 and gives "abcXY", and 0 or
    // less inserts at the front.
    const int64_t index = std::clamp<int64_t>(asInteger(Args[2]), 1, int64_t(s.size()) + 1);
    CheckTextLength(int64_t(s.size()) + source.size());
    s.insert(qsizetype(index - 1), source);
    Result.SetString(std::move(s));
    return true;
}

bool fnPos(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 2)
        return false;
    const QString &sub = asString(Args[0]);
    if (sub.isEmpty())
        return false;
    // A pattern not found gives -1 + 1 = 0, positions being 1-based.
    Result.SetInteger(int32_t(TTextSearch(sub).IndexIn(asString(Args[1]), 0) + 1));
    return true;
}

// --------------------------------------------------------------- numbers

bool fnAbs(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 1)
        return false;
    const int32_t v = asInteger(Args[0]);
    // Negating through uint32 keeps the arithmetic defined for every value.
    Result.SetInteger(v < 0 ? int32_t(0u - uint32_t(v)) : v); // the lowest value stays itself
    return true;
}

bool fnSign(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 1)
        return false;
    const int32_t v = asInteger(Args[0]);
    Result.SetInteger(v < 0 ? -1 : v > 0 ? 1 : 0);
    return true;
}

// Rounds to a multiple of 10 to the power d, halves to the even multiple.
bool fnRound(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 2)
        return false;
    ConvertKind(Args[0], ekFloat);
    // Only the low byte of the integer counts, read as signed: 258 acts as 2 and 255 as -1.
    const int8_t digits = int8_t(uint8_t(asInteger(Args[1]) & 0xFF));
    const double factor = std::pow(10.0, digits);
    // A positive digits rounds to tens: Round(250, 2) divides by 100, rounds 2.5 to 2 and gives
    // 200; a negative one rounds to decimal places.
    const double v = RoundHalfEven(Args[0].Float / factor) * factor;
    // A result beyond a double raises SFloatOverflow instead of being stored.
    if (!std::isfinite(v))
        RaiseExprError(SFloatOverflow);
    Result.SetFloat(v);
    return true;
}

// --------------------------------------------------------------- dates

enum TDatePart { dpYear, dpMonth, dpDay, dpHour, dpMinute, dpSecond };

// Parses the first argument with the second as its format; both arguments are converted to strings
// in place.
TTimeStampRec readDate(TExpr *Args, const TFormatSettings &FS)
{
    TTimeStampRec r;
    const QString &text = asString(Args[0]);
    StrToDateTimeByFormat(text, asString(Args[1]), r, FS);
    return r;
}

template <TDatePart Part, bool AsText>
bool fnDatePart(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &FS)
{
    if (ArgCount != 2)
        return false;
    const TTimeStampRec r = readDate(Args, FS);
    int32_t v = 0;
    switch (Part) {
    case dpYear: v = r.Year; break;
    case dpMonth: v = r.Month; break;
    case dpDay: v = r.Day; break;
    case dpHour: v = r.Hour; break;
    case dpMinute: v = r.Minute; break;
    case dpSecond: v = r.Second; break;
    }
    // The text form is plain decimal, so a month of 3 gives "3", not "03".
    if (AsText)
        Result.SetString(QString::number(v));
    else
        Result.SetInteger(v);
    return true;
}

[[noreturn]] void invalidDate() { throw EQelError(QStringLiteral("Invalid argument to date encode")); }

QDate checkedDate(int64_t Year, int Month, int Day)
{
    // Years outside 1..9999 raise "Invalid argument to date encode".
    if (Year < 1 || Year > 9999)
        invalidDate();
    // The day is held to the month's length: 31 January 2003 moved by one month gives 28 February
    // 2003.
    return QDate(int(Year), Month, std::min(Day, QDate(int(Year), Month, 1).daysInMonth()));
}

// Moves the date by whole months; the day is clamped to the target month.
QDate addMonths(QDate D, int64_t Months)
{
    // Counts months from year 0: 15 November 2003 plus 3 gives total 2003 * 12 + 10 + 3 = 24049,
    // year 2004 and month 24049 - 24048 + 1 = 2, so 15 February 2004.
    const int64_t total = int64_t(D.year()) * 12 + (D.month() - 1) + Months;
    // Floor division, so a negative total still leaves a month of 1..12; such a year is then
    // rejected by checkedDate.
    const int64_t year = total >= 0 ? total / 12 : -((-total + 11) / 12);
    return checkedDate(year, int(total - year * 12) + 1, D.day());
}

// Rounds toward minus infinity: floorDiv(-1, 86400) is -1, where -1 / 86400 would be 0.
int64_t floorDiv(int64_t A, int64_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

bool moveDate(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &FS, bool Backwards)
{
    // Arguments: the date text, its format, the change type and the amount.
    if (ArgCount != 4)
        return false;
    const TTimeStampRec r = readDate(Args, FS);
    const QString &type = asString(Args[2]);
    int64_t amount = asInteger(Args[3]);
    // Negated in 64 bits, so the lowest 32-bit amount does not overflow.
    if (Backwards)
        amount = -amount;
    // A time without a date stands on the run time's day zero.
    QDate date = r.Year == 0 && r.Month == 0 && r.Day == 0 ? QDate(1899, 12, 30) : QDate(r.Year, r.Month, r.Day);
    int64_t seconds = int64_t(r.Hour) * 3600 + r.Minute * 60 + r.Second;
    int64_t unit = 0; // seconds per step of a fixed-length move
    // Type words match in upper case only; an unknown word fails the call after the date has been
    // read.
    if (type == QLatin1String("YEAR"))
        date = addMonths(date, amount * 12);
    else if (type == QLatin1String("MONTH"))
        date = addMonths(date, amount);
    else if (type == QLatin1String("WEEK"))
        unit = 7 * 86400;
    else if (type == QLatin1String("DAY"))
        unit = 86400;
    else if (type == QLatin1String("HOUR"))
        unit = 3600;
    else if (type == QLatin1String("MINUTE"))
        unit = 60;
    else if (type == QLatin1String("SECOND"))
        unit = 1;
    else
        return false;
    if (unit) {
        // Fixed-length steps work on seconds counted from Julian day 0: 00:00:30 on 1 January 2003
        // minus one MINUTE is 30 seconds short of that day, so floorDiv gives the day before and
        // 86370 seconds, 23:59:30 on 31 December 2002.
        const int64_t total = date.toJulianDay() * 86400 + seconds + amount * unit;
        const int64_t day = floorDiv(total, 86400);
        seconds = total - day * 86400;
        date = QDate::fromJulianDay(day);
        if (date.year() < 1 || date.year() > 9999)
            invalidDate();
    }
    // For YEAR and MONTH moves the time of day stays as it was read.
    const QDateTime moved(date, QTime(0, 0).addSecs(int(seconds)), Qt::UTC); // no daylight-saving gaps
    // The result is written in the same format the date was read with, Args[1] being text by now.
    QString text = FormatDateTime(Args[1].Text, moved, FS);
    CheckTextLength(text.size());
    Result.SetString(std::move(text));
    return true;
}

bool fnIncDateS(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &FS)
{
    return moveDate(Result, ArgCount, Args, FS, false);
}

bool fnDecDateS(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &FS)
{
    return moveDate(Result, ArgCount, Args, FS, true);
}

bool fnGetSystemDate(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &FS)
{
    if (ArgCount != 1)
        return false;
    QString format = asString(Args[0]);
    // An empty format means the locale's short date and long time, joined by a blank.
    if (format.isEmpty())
        format = FS.ShortDateFormat + QLatin1Char(' ') + FS.LongTimeFormat;
    QString text = FormatDateTime(format, FS.CurrentDateTime(), FS);
    CheckTextLength(text.size()); // names of days and months are longer than their letters
    Result.SetString(std::move(text));
    return true;
}

// --------------------------------------------------------------- conversions, other

bool fnStringToNumber(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &FS)
{
    // An empty text fails the call rather than giving 0; text that is not a number raises
    // EQelError.
    if (ArgCount != 1 || asString(Args[0]).isEmpty())
        return false;
    Result.SetFloat(localeTextToFloat(Args[0].Text, FS));
    return true;
}

bool fnNumberToString(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 1 || asString(Args[0]).isEmpty())
        return false;
    // The argument, already converted to text by asString, becomes the result itself.
    Result = std::move(Args[0]);
    return true;
}

bool fnStringToInteger(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 1 || asString(Args[0]).isEmpty())
        return false;
    // The argument is converted to an integer in place, and that integer is the result.
    Result.SetInteger(asInteger(Args[0]));
    return true;
}

bool fnIntegerToString(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    if (ArgCount != 1)
        return false;
    Result.SetString(QString::number(asInteger(Args[0])));
    return true;
}

// Both branches have been evaluated already; the condition is not converted.
bool fnIif(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &)
{
    // The condition must already be boolean; an integer or a text fails the call.
    if (ArgCount != 3 || Args[0].Kind != ekBoolean)
        return false;
    Result = std::move(Args[0].Boolean ? Args[1] : Args[2]);
    return true;
}

// Succeeds only with no arguments and leaves Result as the caller passed it.
bool fnNull(TExpr &, int ArgCount, TExpr *, const TFormatSettings &) { return ArgCount == 0; }

template <bool Value>
bool fnBoolean(TExpr &Result, int ArgCount, TExpr *, const TFormatSettings &)
{
    if (ArgCount != 0)
        return false;
    Result.SetBoolean(Value);
    return true;
}

// --------------------------------------------------------------- registry

const TFunctionDef functionTable[] = {
    {"GetSFF", fnGetSFF, nullptr, '0', haSourceFields},
    {"GetSFS", fnGetSFS, nullptr, '0', haSourceFields},
    {"Trim", fnText<TrimCtl>, "Trim(String):String", '1', haNone},
    {"TrimLeft", fnText<TrimLeftCtl>, "TrimLeft(String):String", '1', haNone},
    {"TrimRight", fnText<TrimRightCtl>, "TrimRight(String):String", '1', haNone},
    {"UpperCase", fnCaseText<AnsiUpperCase>, "UpperCase(String):String", '1', haNone},
    {"LowerCase", fnCaseText<AnsiLowerCase>, "LowerCase(String):String", '1', haNone},
    {"Replace", fnReplace, "Replace(String,OldPattern,NewPattern):String", '1', haNone},
    {"SubString", fnSubString, "SubString(String,Index,Count):String", '1', haNone},
    {"RightString", fnRightString, "RightString(String,Count):String", '1', haNone},
    {"LeftString", fnLeftString, "LeftString(String,Count):String", '1', haNone},
    {"AddCharLeft", fnAddChar<true>, "AddCharLeft(Char,String,Count):String", '1', haNone},
    {"AddCharRight", fnAddChar<false>, "AddCharRight(Char,String,Count):String", '1', haNone},
    {"MakeString", fnMakeString, "MakeString(Char,Count):String", '1', haNone},
    {"DeleteSpaces", fnText<CollapseSpaces>, "DeleteSpaces(String):String \"two  spaces\"->\"two spaces\"", '1', haNone},
    {"ProperCase", fnCaseText<ProperCase>, "ProperCase(String):String \"proper case\"->\"Proper Case\"", '1', haNone},
    {"Delete", fnDelete, "Delete(String,Index,Count):String", '1', haNone},
    {"Insert", fnInsert, "Insert(Source,S,Index):String", '1', haNone},
    {"Abs", fnAbs, "Abs(Integer):Integer", '2', haNone},
    {"Sign", fnSign, "Sign(Integer):Integer", '2', haNone},
    {"Round", fnRound, "Round(Float,Integer):Float", '2', haNone},
    {"Year", fnDatePart<dpYear, false>, "Year(Date,Format):Integer, Year('01012003','DDMMYYYY')", '3', haNone},
    {"Month", fnDatePart<dpMonth, false>, "Month(Date,Format):Integer, Month('01012003','DDMMYYYY')", '3', haNone},
    {"Day", fnDatePart<dpDay, false>, "Day(Date,Format):Integer, Day('01012003','DDMMYYYY')", '3', haNone},
    {"Hour", fnDatePart<dpHour, false>, "Hour(Date,Format):Integer, Hour('01012003','YYYYMMDDHHNNSS')", '3', haNone},
    {"Minute", fnDatePart<dpMinute, false>, "Minute(Date,Format):Integer, Minute('01012003','YYYYMMDDHHNNSS')", '3', haNone},
    {"Second", fnDatePart<dpSecond, false>, "Second(Date,Format):Integer, Second('01012003','YYYYMMDDHHNNSS')", '3', haNone},
    {"YearS", fnDatePart<dpYear, true>, "YearS(Date,Format):String, YearS('01012003','DDMMYYYY')", '3', haNone},
    {"MonthS", fnDatePart<dpMonth, true>, "MonthS(Date,Format):String, MonthS('01012003','DDMMYYYY')", '3', haNone},
    {"DayS", fnDatePart<dpDay, true>, "DayS(Date,Format):String, DayS('01012003','DDMMYYYY')", '3', haNone},
    {"HourS", fnDatePart<dpHour, true>, "HourS(Date,Format):String, HourS('01012003','YYYYMMDDHHNNSS')", '3', haNone},
    {"MinuteS", fnDatePart<dpMinute, true>, "MinuteS(Date,Format):String, MinuteS('01012003','YYYYMMDDHHNNSS')", '3', haNone},
    {"SecondS", fnDatePart<dpSecond, true>, "SecondS(Date,Format):String, SecondS('01012003','YYYYMMDDHHNNSS')", '3', haNone},
    {"IncDateS", fnIncDateS, "IncDateS(Date,Format,ChangeType,Increment):String, IncDateS('01012003','YYYYMMDDHHNNSS','YEAR',1) ChangeType in YEAR,MONTH,WEEK,DAY,HOUR,MINUTE,SECOND", '3', haNone},
    {"DecDateS", fnDecDateS, "DecDateS(Date,Format,ChangeType,Decrement):String, DecDateS('01012003','YYYYMMDDHHNNSS','YEAR',1) ChangeType in YEAR,MONTH,WEEK,DAY,HOUR,MINUTE,SECOND", '3', haNone},
    {"GetSystemDate", fnGetSystemDate, "GetSystemDate(Format):String, Returns Current system date/time in format specified", '3', haNone, true},
    {"StringToNumber", fnStringToNumber, "StringToNumber(String):Float", '4', haNone},
    {"NumberToString", fnNumberToString, "NumberToString(Float):String", '4', haNone},
    {"StringToInteger", fnStringToInteger, "StringToInteger(String):Integer", '4', haNone},
    {"IntegerToString", fnIntegerToString, "IntegerToString(Integer):String", '4', haNone},
    {"Iif", fnIif, "Iif(expr1==expr2,expr3,expr4)", '5', haNone},
    {"Null", fnNull, "Null", '5', haNone},
    {"True", fnBoolean<true>, "True", '5', haNone},
    {"False", fnBoolean<false>, "False", '5', haNone},
    {"GetSystemVariable", fnGetSystemVariable, "GetSystemVariable('VARIABLENAME'):string  COMPUTERNAME,OSUSERNAME,DBUSERNAME,BLOCKNUMBER,LINENUMBER,RECORDNUMBER,SYSTEM_DATE,SOURCE_FILE_NAME,SOURCE_TABLE_NAME", '5', haSystemVariables},
    {"Pos", fnPos, "Pos(Substr,String):Integer", '5', haNone},
};

// Folds only a to z; other Latin-1 letters keep their case.
char16_t foldAscii(char16_t C) { return C >= 'a' && C <= 'z' ? char16_t(C - 32) : C; }

// Case-insensitive order of function names.
int compareName(QStringView A, const char *B)
{
    // Example: "trim" against "TrimLeft" matches four letters and then runs out, giving -1, so the
    // shorter name sorts first.
    qsizetype i = 0;
    for (; i < A.size() && B[i]; ++i) {
        // B's bytes are taken as Latin-1 units.
        const char16_t a = foldAscii(A[i].unicode()), b = foldAscii(char16_t(uint8_t(B[i])));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (i < A.size())
        return 1;
    return B[i] ? -1 : 0;
}

// Adds a function in sorted position; a name already there is ignored.
void RegisterFunction(std::vector<TFunctionDef> &Registry, const TFunctionDef &Def)
{
    const QString name = QString::fromLatin1(Def.Name);
    // lower_bound needs "entry before name", which the lambda gives as compareName(name, entry) >
    // 0, so at is the first entry not before the name.
    const auto at = std::lower_bound(Registry.begin(), Registry.end(), name, [](const TFunctionDef &d, const QString &n) {
        return compareName(n, d.Name) > 0;
    });
    // Two names equal apart from case count as one; the first in functionTable stays.
    if (at != Registry.end() && compareName(name, at->Name) == 0)
        return;
    Registry.insert(at, Def);
}

} // namespace

const std::vector<TFunctionDef> &RegisteredFunctions()
{
    // Built on the first call only; C++ makes that initialization thread-safe, and the vector
    // never changes afterwards, so pointers into it stay valid.
    static const std::vector<TFunctionDef> registry = [] {
        std::vector<TFunctionDef> r;
        for (const TFunctionDef &def : functionTable)
            RegisterFunction(r, def);
        return r;
    }();
    return registry;
}

namespace {
// The registry by folded name. Every function call of every evaluation
// looks its name up: one hash probe instead of a search by comparisons.
struct TFunctionIndex {
    // Map's views are made in a second pass, after Keys is complete, and Keys never changes
    // afterwards, so they keep pointing at live text.
    std::vector<std::string> Keys; // the text the map's keys point into
    std::unordered_map<std::string_view, const TFunctionDef *> Map;
    // Length of the longest folded name; a longer lookup is rejected before any folding.
    size_t MaxLength = 0;

    TFunctionIndex()
    {
        const auto &r = RegisteredFunctions();
        Keys.reserve(r.size());
        for (const TFunctionDef &d : r) {
            std::string k(d.Name);
            for (char &c : k)
                c = char(foldAscii(char16_t(uint8_t(c))));
            MaxLength = std::max(MaxLength, k.size());
            Keys.push_back(std::move(k));
        }
        // Folded keys are unique, RegisterFunction having dropped names equal apart from case;
        // each entry points into the static registry.
        for (size_t i = 0; i < r.size(); ++i)
            Map.emplace(Keys[i], &r[i]);
    }
};
} // namespace

const TFunctionDef *FindFunction(QStringView Name)
{
    // Built on the first lookup, from RegisteredFunctions.
    static const TFunctionIndex index;
    const size_t n = size_t(Name.size());
    if (n == 0 || n > index.MaxLength)
        return nullptr;
    // Names up to 64 units are folded on the stack.
    QVarLengthArray<char, 64> key(qsizetype(n), '\0');
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = Name[qsizetype(i)].unicode();
        // A unit above 0xFF has no one-byte form; any other is folded as the keys were.
        if (c > 0xFF)
            return nullptr; // no name holds it
        key[qsizetype(i)] = char(foldAscii(c));
    }
    const auto it = index.Map.find(std::string_view(key.data(), n));
    return it != index.Map.end() ? it->second : nullptr;
}

QString FunctionHelp(const QString &Name)
{
    const TFunctionDef *def = FindFunction(Name);
    // GetSFF and GetSFS have no help text, so they give an empty text, as an unknown name does.
    return def && def->Help ? QString::fromLatin1(def->Help) : QString();
}

QString FunctionCategory(const QString &Name)
{
    const TFunctionDef *def = FindFunction(Name);
    // A name without help text reads as category '0', the same as an unknown name.
    return QString(QChar(def && def->Help ? def->Category : '0'));
}
