#pragma once
// Small routines shared by the engine, the reader, the writers, the expression
// functions and the user interface: text, captions, connection strings. The
// locale, numbers and dates have headers of their own, included here.

#include "QelTypes.h"
#include "qeldates.h"
#include "qelnumbers.h"
#include "qelsettings.h"

#include <QDateTime>
#include <QByteArrayView>
#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <cstring>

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

// --- conversions between wide and 8-bit text (system code page) ---
// Every character is kept, a U+FEFF at the start too: a file's own
// byte-order mark is for its reader to skip.
QString AnsiToWide(QByteArrayView S);
inline QByteArray WideToAnsi(const QString &S) { return S.toLocal8Bit(); }
// UTF-8 of S in Out's own storage, as QString::toUtf8 gives it (a lone
// surrogate becomes '?'). The system code page is UTF-8 here, so this is
// WideToAnsi without a new array per call.
void ToUtf8Into(QStringView S, QByteArray &Out);

// Text of bytes known to be valid UTF-8, in Out's own storage.
void FromValidUtf8Into(QByteArrayView Utf8, QString &Out);

// --- values on the record path ---
// Values reused from record to record are overwritten in their own storage,
// so they cost no allocation. A value longer than this is shared instead of
// copied, and storage that grew for one is let go once a shorter value comes.
constexpr qsizetype kLongValue = qsizetype(1) << 16;
// Lets go of S's storage when it is far larger than Needed units.
template <class T> void FitStorage(T &S, qsizetype Needed)
{
    if (S.capacity() > std::max(kLongValue, 4 * Needed))
        S = T();
}
// Dst := Src as described above.
void AssignValue(QString &Dst, const QString &Src);
void AssignValue(QString &Dst, QStringView Src);
void AssignValue(QByteArray &Dst, const QByteArray &Src);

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

// --- the routines of the utility unit ---
// Splits a delimited line (no delimiter appended) into exactly Count values;
// the quote is trimmed of blanks and control characters first.
void SplitQuotedLine(const QString &Line, const QString &Delimiter, const QString &Quote, int Count,
                     StringArray &Values);

// How a field walk ended: the index of the field whose opening quote the
// line never closes (-1 when none), whether anything but delimiters
// follows the last field taken, and whether a quoted field ended at a
// doubled quote before the delimiter (which may have cut its value short).
struct TSplitEnd {
    int Unclosed = -1;
    bool More = false;
    bool DoubledQuoteEnd = false;
};

// Where the unit C next occurs in L from From on; -1 when it does not.
inline qsizetype IndexOfUnit(QStringView L, QChar C, qsizetype From) { return L.indexOf(C, From); }
inline qsizetype IndexOfUnit(QByteArrayView L, char C, qsizetype From)
{
    const void *p = memchr(L.data() + From, C, size_t(L.size() - From));
    return p ? static_cast<const char *>(p) - L.data() : -1;
}

// Field walk shared with the source reader. Calls Emit(index, text) for each
// field in order, at most MaxCount times; returns how many were emitted.
// A field starting with Q ends at the next Q immediately followed by D, any
// other at the next D; matches never overlap. A quoted last field loses its
// closing Q when it has one. An empty D yields nothing.
// The same walk over UTF-8 bytes (with the delimiter and quote as UTF-8)
// finds the same fields in valid UTF-8 as in its text: a character's bytes
// never match inside another's.
template <class View, class EmitFn>
int SplitViewFields(View L, View D, View Q, int MaxCount, EmitFn &&Emit, TSplitEnd *End = nullptr)
{
    if (D.isEmpty() || MaxCount <= 0)
        return 0;
    // A one-unit delimiter, the common case, is looked for as a unit.
    const auto nextDelimiter = [&](qsizetype From) {
        return D.size() == 1 ? IndexOfUnit(L, D[0], From) : L.indexOf(D, From);
    };
    int n = 0;
    qsizetype pos = 0;
    const qsizetype len = L.size();
    while (n < MaxCount && pos < len) {
        if (!Q.isEmpty() && L.sliced(pos).startsWith(Q)) {
            const qsizetype start = pos + Q.size();
            qsizetype p = start;
            qsizetype end = -1;
            while (p < len) {
                const qsizetype q = L.indexOf(Q, p);
                if (q < 0)
                    break;
                if (L.sliced(q + Q.size()).startsWith(D)) {
                    end = q;
                    break;
                }
                p = q + 1;
            }
            if (end >= 0) {
                if (End && end - start >= Q.size() && L.sliced(end - Q.size()).startsWith(Q))
                    End->DoubledQuoteEnd = true;
                Emit(n++, L.sliced(start, end - start));
                pos = end + Q.size() + D.size();
            } else {
                View rest = start <= len ? L.sliced(start) : View();
                if (rest.size() >= Q.size() && rest.endsWith(Q))
                    rest.chop(Q.size());
                else if (End)
                    End->Unclosed = n;
                Emit(n++, rest);
                pos = len;
            }
        } else {
            const qsizetype d = nextDelimiter(pos);
            if (d < 0) {
                Emit(n++, L.sliced(pos));
                pos = len;
            } else {
                Emit(n++, L.sliced(pos, d - pos));
                pos = d + D.size();
            }
        }
    }
    if (End) {
        while (pos < len && L.sliced(pos).startsWith(D))
            pos += D.size();
        End->More = pos < len;
    }
    return n;
}
template <class EmitFn>
int SplitFields(QStringView L, QStringView D, QStringView Q, int MaxCount, EmitFn &&Emit, TSplitEnd *End = nullptr)
{
    return SplitViewFields(L, D, Q, MaxCount, Emit, End);
}
template <class EmitFn>
int SplitFields(QByteArrayView L, QByteArrayView D, QByteArrayView Q, int MaxCount, EmitFn &&Emit,
                TSplitEnd *End = nullptr)
{
    return SplitViewFields(L, D, Q, MaxCount, Emit, End);
}

// Count characters from Start (1-based); a Start below 1 counts from the end.
QString CopyFromEnd(const QString &S, int Start, int Count);
QString RemoveControlChars(const QString &S);
bool IsBlankText(const QString &S);
// A value as a log line names it: on one line (CR, LF and TAB written as \r,
// \n and \t, other control characters as \xNN) and cut after
// kLogValueChars characters, the length of the whole said in brackets.
constexpr qsizetype kLogValueChars = 200;
QString LogValue(QStringView Value);
// A message as one line of the log, whose fields TABs separate: every line
// break becomes a blank, a TAB or other control character is written as
// LogValue writes it. Values in it are to be put through LogValue first.
QString OneLogLine(QString Message);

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
// MONEY or SMALLMONEY, in any case, with or without a size.
bool IsMoneyTypeName(const QString &TypeName);

QString CollapseSpaces(const QString &S);
// Upper and lower case by the full Unicode rules (a character may become
// several, as "ß" becomes "SS"), in time linear in the text.
QString AnsiUpperCase(const QString &S);
QString AnsiLowerCase(const QString &S);
QString ProperCase(const QString &S);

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
