#pragma once
// Small routines shared by the engine, the reader, the writers, the expression
// functions and the user interface.

#include "QelTypes.h"

#include <QDateTime>
#include <QByteArrayView>
#include <QLocale>
#include <QStringView>

#include <exception>
#include <functional>

// The one exception type of the engine; caught where a record or a run is
// handled, never let out of a public operation.
class EQelError : public std::exception {
public:
    explicit EQelError(QString message) : Message(std::move(message)), Utf8(Message.toUtf8()) {}
    const char *what() const noexcept override { return Utf8.constData(); }
    QString Message;

private:
    QByteArray Utf8;
};

// The message of any exception: an engine error's own text, else what().
QString ExceptionText(const std::exception &E);

// Runs F, which returns a success flag; an exception becomes a false result
// with its message in Msg.
template <class Fn> bool Guarded(QString &Msg, Fn &&F)
{
    try {
        return F();
    } catch (const std::exception &e) {
        Msg = ExceptionText(e);
        return false;
    }
}

// Locale and clock as the engine sees them. The process default follows the
// system locale; tests install fixed settings so results never depend on LANG
// or the time of day.
struct TFormatSettings {
    QStringList LongMonthNames;  // 12 names, January first
    QStringList ShortMonthNames; // 12 names
    QStringList LongDayNames;    // 7 names, Sunday first
    QStringList ShortDayNames;   // 7 names, Sunday first
    QString AMString = QStringLiteral("AM");
    QString PMString = QStringLiteral("PM");
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy"); // pattern letters of FormatDateTime
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    int TwoDigitYearCenturyWindow = 50;
    std::function<QDateTime()> Now; // empty: the system clock

    QDateTime CurrentDateTime() const { return Now ? Now() : QDateTime::currentDateTime(); }
    // The short date follows the locale's order of day, month and year and
    // its separator, always as dd, mm and yyyy (a two-digit year would lose
    // the century); without a country (the C or POSIX locale) it is ISO
    // 8601, yyyy-mm-dd. The long time is hh:nn:ss on the 24-hour clock.
    static TFormatSettings FromLocale(const QLocale &Locale);
    static TFormatSettings FromSystemLocale();
    static TFormatSettings Invariant(); // English names, "/" ":" "." separators
};

// The settings every routine without an explicit argument uses.
const TFormatSettings &FormatSettings();
void SetFormatSettings(const TFormatSettings &Settings);

// Names of the computer and the logged-on user, read once; "Unknown" when empty.
const QString &LocalComputerName();
const QString &LocalUserName();
// The login name as the system gives it, empty when it gives none.
QString SystemUserName();

// --- conversions between wide and 8-bit text (system code page) ---
inline QString AnsiToWide(const QByteArray &S) { return QString::fromLocal8Bit(S); }
inline QByteArray WideToAnsi(const QString &S) { return S.toLocal8Bit(); }

// --- string routines with the original's exact rules ---
// Strips every character up to code 32 (control characters too) at both ends.
QString TrimCtl(const QString &S);
QString TrimLeftCtl(const QString &S);
QString TrimRightCtl(const QString &S);
QByteArray TrimCtl(const QByteArray &S);
// Folds ASCII letters only, independent of the locale.
QString AsciiUpper(const QString &S);
QString AsciiLower(const QString &S);
QByteArray AsciiUpper(const QByteArray &S);
bool SameTextAscii(QStringView A, QStringView B);
// Decimal integer, also "$" or "0x" hexadecimal; leading blanks and a sign
// allowed; nothing after the digits. False when out of range.
bool TryStrToInt(const QString &S, int &Value);
bool TryStrToInt64(const QString &S, int64_t &Value);
// A value read from a source is decimal only ("$10" and "0x10" are no
// numbers): one sign, digits, and characters up to code 32 around them.
// False when out of range.
bool TryDecimalToInt64(QStringView S, int64_t &Value);
int StrToIntDef(const QString &S, int Default);
// Optional sign, digits with an optional decimal separator and fraction, an
// optional exponent (E or e, sign, digits); no blanks. False for anything else
// and for values beyond a double.
bool TryStrToFloat(QStringView S, double &Value, QChar DecimalSeparator);
// The same form checked as text, so that no digit of a long DECIMAL or BIGINT
// value is lost on the way: a sign, digits with at most one decimal
// separator, an exponent; nothing else.
bool IsNumberText(QStringView S, QChar DecimalSeparator);
bool IsNumberText(QByteArrayView S, char DecimalSeparator = '.');
// General format with up to 15 significant digits and the locale's decimal
// separator ("1.5", "1E20", "1.5E-7").
QString FloatToStr(double V, const TFormatSettings &FS = FormatSettings());
// Date-time with the pattern letters d m y h n s z and am/pm, "/" and ":" as
// the locale's separators, text in quotes literally.
QString FormatDateTime(const QString &Format, const QDateTime &DT, const TFormatSettings &FS = FormatSettings());
// The locale's short date, a blank and its long time.
QString DateTimeText(const QDateTime &DT, const TFormatSettings &FS = FormatSettings());
// A span of time as "hh:nn:ss" with the locale's separator (0 for a negative span).
QString FormatTimeSpan(double Msecs);
// Records per second over a span, cut to two decimals, as FloatToStr text;
// "1" when no time has passed.
QString RecordsPerSecondText(int64_t Count, double Msecs);

// --- the routines of the utility unit ---
// Splits a delimited line (no delimiter appended) into exactly Count values;
// the quote is trimmed of blanks and control characters first.
void SplitQuotedLine(const QString &Line, const QString &Delimiter, const QString &Quote, int Count,
                     StringArray &Values);

// Field walk shared with the source reader. Calls Emit(index, text) for each
// field in order, at most MaxCount times; returns how many were emitted.
// A field starting with Q ends at the next Q immediately followed by D, any
// other at the next D; matches never overlap. A quoted last field loses its
// closing Q when it has one. An empty D yields nothing.
template <class EmitFn>
int SplitFields(QStringView L, QStringView D, QStringView Q, int MaxCount, EmitFn &&Emit)
{
    if (D.isEmpty() || MaxCount <= 0)
        return 0;
    int n = 0;
    qsizetype pos = 0;
    const qsizetype len = L.size();
    while (n < MaxCount && pos < len) {
        if (!Q.isEmpty() && L.mid(pos).startsWith(Q)) {
            const qsizetype start = pos + Q.size();
            qsizetype p = start;
            qsizetype end = -1;
            while (p < len) {
                const qsizetype q = L.indexOf(Q, p);
                if (q < 0)
                    break;
                if (L.mid(q + Q.size()).startsWith(D)) {
                    end = q;
                    break;
                }
                p = q + 1;
            }
            if (end >= 0) {
                Emit(n++, L.mid(start, end - start));
                pos = end + Q.size() + D.size();
            } else {
                QStringView rest = start <= len ? L.mid(start) : QStringView();
                if (rest.size() >= Q.size() && rest.endsWith(Q))
                    rest.chop(Q.size());
                Emit(n++, rest);
                pos = len;
            }
        } else {
            const qsizetype d = L.indexOf(D, pos);
            if (d < 0) {
                Emit(n++, L.mid(pos));
                pos = len;
            } else {
                Emit(n++, L.mid(pos, d - pos));
                pos = d + D.size();
            }
        }
    }
    return n;
}

// Count characters from Start (1-based); a Start below 1 counts from the end.
QString CopyFromEnd(const QString &S, int Start, int Count);
QString RemoveControlChars(const QString &S);
bool IsBlankText(const QString &S);

QString TransformationTypeText(TTransformationType T);
QString MappingKindText(TMappingType K);
QString NullActionText(TIfNullAction A);
QString ErrorActionText(TIfErrorAction A);
// Captions compared without regard to case. A text outside the list gives the
// first value (Not Mapped, Ignore, Reject) and sets *Ok to false.
TMappingType MappingKindFromText(const QString &S, bool *Ok = nullptr);
TIfNullAction NullActionFromText(const QString &S, bool *Ok = nullptr);
TIfErrorAction ErrorActionFromText(const QString &S, bool *Ok = nullptr);

// Script words of the transformation types ("ADD", "ADDONLY", ...).
QString TransformationTypeWord(TTransformationType T);

QString DelimiterFromName(const QString &Name);
// Line terminator kinds of the line reader.
enum TRecordEnd : int { reEOF = 0, reCR = 2, reLF = 3, reCRLF = 4, reLFCR = 5 };
int RecordEndFromName(const QString &Name);

// Field kinds: 1 integer, 2 decimal/float, 3 character, 4 national character,
// 5 small integer, 6 tiny integer, 7 date, 8 small date-time, 9 time stamp.
enum : uint8_t {
    fkInteger = 1, fkFloat = 2, fkChar = 3, fkWideChar = 4, fkSmallInt = 5, fkTinyInt = 6,
    fkDate = 7, fkSmallDateTime = 8, fkTimeStamp = 9
};
uint8_t SqlTypeToFieldKind(const QString &TypeName);

// The local year, or that of the settings' clock; the time zone is looked up
// only when the year may have changed.
int16_t CurrentYear(const TFormatSettings &FS = FormatSettings());
bool IsEmptyTimeStamp(const TTimeStampRec &R);
QString CollapseSpaces(const QString &S);
// Upper and lower case by the full Unicode rules (a character may become
// several, as "ß" becomes "SS"), in time linear in the text.
QString AnsiUpperCase(const QString &S);
QString AnsiLowerCase(const QString &S);
QString ProperCase(const QString &S);

// Reads Text against an explicit date-time format. False with a message when
// the text does not match, does not fill the format, or a field is out of range.
// Fractions are nanoseconds, whatever the number of F digits.
bool TryStrToDateTimeByFormat(const QString &Text, const QString &Format, TTimeStampRec &R,
                              QString &Msg, const TFormatSettings &FS = FormatSettings());
// The same, raising EQelError on failure.
void StrToDateTimeByFormat(const QString &Text, const QString &Format, TTimeStampRec &R,
                           const TFormatSettings &FS = FormatSettings());
// A date written in ISO 8601, the whole text: "2024-03-01", optionally
// followed by a "T" or blanks and a time "12:34", "12:34:56" or
// "12:34:56.123456" (any number of digits; nanoseconds kept), then
// optionally a zone "Z", "+02", "+0200" or "+02:00". 24:00:00 is the next
// day's midnight. False for anything else: an hour of 25, a day the month
// does not have, a year before 1 or after 9999, text after the value ("BC").
bool TryReadIsoDateTime(QStringView Text, TTimeStampRec &R);
// A date column's value without a format: ISO 8601 as above, or a date in
// the ShortDate format followed by nothing or by blanks, a time and a zone
// as above. The whole text must be the value.
bool TryReadDateTimeValue(QStringView Text, const QString &ShortDate, TTimeStampRec &R,
                          const TFormatSettings &FS = FormatSettings());
// The digits of a fraction of a second given in nanoseconds: MaxDigits of
// them (cut, not rounded), less the zeros at the end down to MinDigits.
// FractionDigits(123450000, 3, 9) is "12345", (0, 3, 9) "000", (5, 0, 6) "".
QByteArray FractionDigits(uint32_t Nanos, int MinDigits, int MaxDigits);
// An offset from UTC in minutes as "+02:00" or "-05:30".
QByteArray ZoneText(int Minutes);

// Masks the values of PWD=, Pwd=, Password= (any case) in a connection string
// or message so no password reaches a log or a screen.
QString MaskPasswords(const QString &S);

// --- connection strings and Oracle client names ---
// Values that hold ";", "{", "}" or "=" are braced ("}" doubled); every other
// value is written as it is.
QString OdbcValue(const QString &V);
// OLE DB form: a value that holds ";" or starts with a quote or a blank is
// double-quoted, inner double quotes doubled.
QString OleDbValue(const QString &V);
QString ReaderConnectionToOdbc(const TReaderConnection &C);
QString WriterConnectionToOdbc(const TWriterConnection &C);
QString ReaderConnectionToAdo(const TReaderConnection &C);
QString WriterConnectionToAdo(const TWriterConnection &C);
// Folder of the Oracle client: ORACLE_HOME, else the registry's record of it.
QString FindOracleHome();
// The net service names of the client's tnsnames.ora, each followed by "=".
QString GetTnsAliases();
QString ExtractTnsAliases(const QString &Text);
// Whole file as 8-bit text in the system code page; raises EQelError when it
// cannot be opened.
QString LoadTextFile(const QString &FileName);
