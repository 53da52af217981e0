/*
 * Reads the records of one configured source and hands each record to onSetData and to the
 * listener nodes as the shared FValues array, which is reused from record to record. Run resets
 * the counters, logs on to Oracle when needed, expands a file mask into files or a table list or
 * mask into tables, and reads each in turn through ReadTextFile, ReadOdbcSource or
 * ReadOracleSource. Each record of these three ends in HandOut. When a listener sets
 * CurrentRejected, the record is written as UTF-8 to a rejected-records file, which is opened on
 * the first write. RecordTick and UpdateStatus keep the progress figures that are passed to
 * onProgress.
 */
#include "qelDataReaderUn.h"

#include "FileMask.h"
#include "OracleSql.h"
#include "impDMun.h"
#include "qelfiles.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Large enough that reading is not bound by system calls.
constexpr int kReadBufferSize = 65536;
// RecordTick calls UpdateStatus on every 600th record of the current source, as counted by
// FCurRecNo.
constexpr int kProgressEvery = 600;
// WriteRejectedLine closes the rejected file when FCurRecNo is a multiple of this; the next write
// reopens it for appending.
constexpr int kRejectedCloseEvery = 100;
constexpr int kOracleReadBuffer = 1000;

// An EQelError gives its Message; any other exception gives its what() text, read as UTF-8.
QString exceptionText(const std::exception &e)
{
    if (auto *q = dynamic_cast<const EQelError *>(&e))
        return q->Message;
    return QString::fromUtf8(e.what());
}

// Overwrites a value in place, reusing its storage.
void setValue(TTrValue &V, QStringView S)
{
    // AssignValue writes into the existing storage of V.Value; an empty text is stored as null, so
    // an empty field and an absent one look alike to the listeners.
    AssignValue(V.Value, S);
    V.IsNull = S.isEmpty();
}

// A value of a line that is valid UTF-8, decoded into its own storage.
void setValue(TTrValue &V, QByteArrayView Utf8)
{
    // Only for bytes already known to be valid UTF-8, that is, from a line for which ReadUtf8Line
    // returned true.
    FromValidUtf8Into(Utf8, V.Value);
    V.IsNull = Utf8.isEmpty();
}

void setNull(TTrValue &V)
{
    // resize(0) keeps the capacity for the next record's value.
    V.Value.resize(0);
    V.IsNull = true;
}

QDateTime now() { return FormatSettings().CurrentDateTime(); }

// A field of the Oracle client as a target should get it: the client's own
// texts round doubles to 15 digits and drop the fraction of a second.
QString oracleWholeText(const TOracleQuery &Query, int Index)
{
    // Only doubles and date-times get a text of their own; every other type keeps the client's
    // text.
    const QVariant v = Query.Field(Index);
    switch (v.typeId()) {
    case QMetaType::Double:
        return ShortestFloatText(v.toDouble(), FormatSettings().DecimalSeparator);
    case QMetaType::QDateTime: {
        // ISO 8601, which the engine reads whatever the locale; the time
        // left out at midnight, as the client's text does.
        const QDateTime d = v.toDateTime();
        const QTime t = d.time();
        // Examples: a time of exactly midnight gives yyyy-MM-dd alone, 13:45:10 gives yyyy-MM-dd
        // HH:mm:ss, and 13:45:10.250 keeps its .250 milliseconds.
        return d.toString(t == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                          : t.msec() == 0  ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                           : QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    default:
        return Query.FieldAsString(Index);
    }
}

QString openErrorText(const QByteArray &File, const std::exception &e)
{
    // The same text serves ReadTextFile, which fails the run with it, and GetFieldCount, which
    // only logs it.
    return QStringLiteral("Cannot open source file ") + AnsiToWide(File) + QStringLiteral(" Or file name is empty  ") +
           exceptionText(e);
}

// Upper case, with a bracket added on each side that lacks one.
QString ColumnValueName(const QString &Column)
{
    // Examples: id gives [ID]; a lone [ also gets a ], because one character cannot both open and
    // close; a lone ] becomes [].
    QString n = Column.toUpper();
    if (!n.startsWith(QLatin1Char('[')))
        n.prepend(QLatin1Char('['));
    if (n.size() < 2 || !n.endsWith(QLatin1Char(']')))
        n.append(QLatin1Char(']'));
    return n;
}

} // namespace

namespace {
// Whether JoinTableList writes an item in quotes.
bool needsListQuotes(QStringView Item)
{
    // True for any code unit up to 32 (the control characters and the blank), a ; or a double
    // quote.
    return std::any_of(Item.cbegin(), Item.cend(),
                       [](QChar c) { return c.unicode() <= 32 || c == QLatin1Char(';') || c == QLatin1Char('"'); });
}

// The end of a name written without list quotes, from I: at a blank or
// ";" outside the quotes of its parts ("Sales Dept".q1, [Order Lines]);
// a quote never closed is an ordinary character.
qsizetype nameEnd(QStringView T, qsizetype I)
{
    const qsizetype n = T.size();
    // The loop stops at the first blank, control character or ;, but not inside a quoted part.
    // Example: starting at 0 in "Sales Dept".q1 x, the quote at 0 jumps to its partner at 11, then
    // .q1 is walked, and the blank after it ends the name.
    while (I < n && T[I].unicode() > 32 && T[I] != QLatin1Char(';')) {
        const QChar open = T[I];
        const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
        if (open == QLatin1Char('"') || open == QLatin1Char('[') || open == QLatin1Char('`')) {
            // The search starts at I + 1, so a found close is always past 0 and shut > 0 just
            // means found; an opener with no close is stepped over like any other character.
            const qsizetype shut = T.indexOf(close, I + 1);
            if (shut > 0) {
                I = shut + 1;
                continue;
            }
        }
        ++I;
    }
    return I;
}
} // namespace

// Splits a ;-separated list of table names, and the text ends at its first NUL. Examples: a; b
// gives a and b; "x;y" gives x;y, with the list quotes taken off and doubled quotes made single;
// "Orders" keeps its quotes; ;a gives an empty item and then a.
QStringList SplitTableList(const QString &Text)
{
    QStringList out;
    const qsizetype nul = Text.indexOf(QChar(0));
    const QStringView t = QStringView(Text).left(nul < 0 ? Text.size() : nul);
    const qsizetype n = t.size();
    // Blanks are code units 1 to 32; the text has already been cut at its first NUL.
    auto blank = [&](qsizetype i) { return i < n && t[i].unicode() >= 1 && t[i].unicode() <= 32; };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        const qsizetype start = i;
        if (t[i] == QLatin1Char('"')) {
            bool closed = false;
            for (++i; i < n; ++i) {
                if (t[i] == QLatin1Char('"')) {
                    // A doubled quote inside the quotes is one quote of the item.
                    if (i + 1 < n && t[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                item += t[i];
            }
            // Only a quote that closes and is followed by more of the name keeps the whole written
            // text, as in "Sales Dept".q1. An unclosed quote keeps what it collected, without the
            // opening quote.
            if (closed && i < n && t[i].unicode() > 32 && t[i] != QLatin1Char(';')) {
                // More of the name after its quoted part ("Sales Dept".q1):
                // the item is the name as written.
                i = nameEnd(t, i);
                item = t.mid(start, i - start).toString();
            } else if (closed && !item.isEmpty() && !needsListQuotes(item)) {
                // Quotes the list does not need are the name's own: "Orders"
                // is not orders.
                item = t.mid(start, i - start).toString();
            }
        } else {
            i = nameEnd(t, i);
            item = t.mid(start, i - start).toString();
        }
        out << item;
        while (blank(i))
            ++i;
        if (i < n && t[i] == QLatin1Char(';')) {
            // Only a ; that is the very last character adds a final empty item. So a; gives a and
            // an empty name, while a; followed by a blank gives a alone.
            if (i + 1 == n)
                out << QString();
            do
                ++i;
            while (blank(i));
        }
    }
    return out;
}

// Reverses SplitTableList for the items it produces. An item holding a blank, a control character,
// a ; or a quote is quoted with its quotes doubled, so "Orders" is written """Orders""" and reads
// back as "Orders". A lone empty item is written as two quotes so that it reads back as one empty
// item. An empty list gives an empty text.
QString JoinTableList(const QStringList &Items)
{
    if (Items.size() == 1 && Items.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    parts.reserve(Items.size());
    for (const QString &item : Items) {
        const bool quote = std::any_of(item.cbegin(), item.cend(), [](QChar c) {
            return c.unicode() <= 32 || c == QLatin1Char(';') || c == QLatin1Char('"');
        });
        if (!quote) {
            parts << item;
            continue;
        }
        QString q = item;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        parts << QLatin1Char('"') + q + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(';'));
}

// Matching is by wildcard and case-sensitive. A name that ParseSqlName rejects counts as one part
// holding its whole text.
bool TableMatchesMask(const QString &Table, const QString &Mask)
{
    TSqlNameParts table, mask;
    if (!ParseSqlName(Table, table))
        table = {{Table, false, QChar()}};
    if (!ParseSqlName(Mask, mask))
        mask = {{Mask, false, QChar()}};
    // A mask with a dot of its own may be meant whole (a table named a.b).
    if (WildcardMatch(table.last().Text, Mask, Qt::CaseSensitive))
        return true;
    // Otherwise the mask's parts are matched against the table's last parts. For example, dbo.*
    // matches sales.dbo.orders, while a three-part mask cannot match a two-part name.
    if (mask.size() > table.size())
        return false;
    const qsizetype first = table.size() - mask.size();
    for (qsizetype i = 0; i < mask.size(); ++i)
        if (!WildcardMatch(table[first + i].Text, mask[i].Text, Qt::CaseSensitive))
            return false;
    return true;
}

TDataReader::TDataReader() : ConnectionDM(std::make_unique<TimpDM>()), OracleQuery(&OracleSession)
{
    OracleQuery.ReadBuffer = kOracleReadBuffer;
}

TDataReader::~TDataReader()
{
    CloseRejectedFile();
}

void TDataReader::SetConnection(const TReaderConnection &Value)
{
    FConnection = Value;
    // Each delimiter is stored as the text that DelimiterFromName gives for the configured one.
    FConnection.Delimiter = WideToAnsi(DelimiterFromName(AnsiToWide(Value.Delimiter)));
    FConnection.RejectedDelimiter = DelimiterFromName(Value.RejectedDelimiter);
}

void TDataReader::SetSourceFields(const TFieldMaps &Value)
{
    FSourceFields = Value;
    // One value per source field, named after that field; the fixed-width path and
    // SplitDelimitedLine fill them by index.
    FValues.resize(FSourceFields.size());
    for (size_t i = 0; i < FSourceFields.size(); ++i)
        FValues[i].Name = AnsiToWide(FSourceFields[i].Name);
}

void TDataReader::SetRejectedFile(const QString &Name)
{
    // Any open file is closed, so the next rejected record opens the new name.
    CloseRejectedFile();
    FRejectedFile = Name;
}

void TDataReader::Fail(const QString &Message)
{
    // Only the first failure of a run is kept in FFirstError; every failure is logged as an error.
    if (!FFailed)
        FFirstError = Message;
    FFailed = true;
    Log('E', Message);
}

void TDataReader::Log(char Level, const QString &Message)
{
    if (!onWriteToLog)
        return;
    if (ReaderDriven) {
        onWriteToLog(QString(QLatin1Char(Level)),
                     QStringLiteral("Reader:{") + FConnection.Name + QStringLiteral("}\t") + Message);
        return;
    }
    const char *status = Level == 'I' ? "Information" : Level == 'E' ? "Error" : "Warning";
    onWriteToLog(QString::fromLatin1(status), Message);
}

// ---------------------------------------------------------------- the run

bool TDataReader::Run()
{
    // FRunning stays set for the whole run and is cleared by the guard below.
    if (FRunning)
        return false; // a handler must not start a second run inside this one
    FRunning = true;
    // Whatever way the run ends, the rejected-records file is closed.
    struct RunGuard {
        TDataReader *R;
        // Runs on every return, and also when an exception leaves Run, for instance from an empty
        // table mask or a failure of the rejected file.
        ~RunGuard()
        {
            R->CloseRejectedFile();
            R->FRunning = false;
        }
    } guard{this};

    // Every counter, error and value is reset, so a second run of the same reader starts from
    // zero.
    Cancel = false;
    FSummaryPending = false;
    FFailed = false;
    FFirstError.clear();
    FWarnings.clear();
    FRecordError.clear();
    FRejectedCount = 0;
    FRejectedFileError.clear();
    FReadCount = 0;
    for (TTrValue &v : FValues)
        setNull(v);
    FRunStart = now();
    FClockStart = FRunStart;
    FStatusInfo.Started = WideToAnsi(DateTimeText(FRunStart));
    FStatusInfo.RecPerSec = "0";
    FStatusInfo.Records = "0";
    FStatusInfo.Errors = "0";

    const TDataSourceType type = FConnection.SourceType;
    // Rejected lines end the way the text source's lines do; every other source, and any other
    // terminator kind, gets CR LF.
    switch (type == dsText ? RecordEndFromName(AnsiToWide(FConnection.LineTerminator)) : reCRLF) {
    case reLF: FRejectedLineEnd = "\n"; break;
    case reCR: FRejectedLineEnd = "\r"; break;
    case reLFCR: FRejectedLineEnd = "\n\r"; break;
    default: FRejectedLineEnd = "\r\n"; break;
    }
    // Oracle is logged on once per run, before any table is looked up or read; a failure ends the
    // run with a masked message.
    if (type == dsOracle) {
        QString err;
        if (!LogonOracle(err)) {
            Fail(QStringLiteral("Could not connect to oracle database: ") + MaskPasswords(err));
            return false;
        }
    }

    if (type == dsText || type == dsAccess || type == dsExcel) {
        const QString source = AnsiToWide(FConnection.SourceFile);
        // Example: /data/in/a*.txt without FileUseMask gives the folder /data/in/ and the mask
        // a*.txt; a name without a slash gives an empty folder.
        const QString folder = source.left(source.lastIndexOf(QLatin1Char('/')) + 1);
        const QString mask = FConnection.FileUseMask ? AnsiToWide(FConnection.FileMask)
                                                     : source.mid(folder.size());
        const QStringList files = ListMatchingFiles(folder, mask);
        if (files.isEmpty()) {
            Fail(QStringLiteral("Could not find any files to read: ") + folder + mask);
            Log('I', QStringLiteral("Path: ") + folder);
            Log('I', QStringLiteral("Mask: ") + mask);
            return false;
        }
        Log('I', QStringLiteral("Found: %1 File(s) to read").arg(files.size()));
        Log('I', QStringLiteral("Path: ") + folder);
        Log('I', QStringLiteral("Mask: ") + mask);
        for (const QString &name : files) {
            if (Cancel)
                break;
            // Each file in turn becomes SourceFile, which the readers and onSourceChanged read;
            // after the loop it names the last file read.
            FConnection.SourceFile = WideToAnsi(folder + name);
            if (onSourceChanged)
                onSourceChanged();
            if (type == dsText)
                ReadTextFile();
            else
                ReadTables();
        }
    } else {
        ReadTables();
    }

    // The final status covers the whole run, timed from its start.
    FCurRecNo = 0;
    // Finish runs with FCurRecNo at 0. Then FCurRecNo is set to the run's total and the clock to
    // the run's start, so the last rate and time cover every source.
    Finish();
    FCurRecNo = FReadCount;
    FClockStart = FRunStart;
    UpdateStatus();
    FCurRecNo = 0;

    // With DeferSummary set, the caller logs the summary itself through LogSummary, passing in the
    // final counts of its targets.
    FSummaryPending = true;
    if (!DeferSummary)
        LogSummary(FStatusInfo);
    // True unless Fail was called; a run stopped by Cancel without a failure still returns true.
    return !FFailed;
}

void TDataReader::LogSummary(const TStatusInfo &Final)
{
    // Logs at most once per run, because Run arms FSummaryPending and the first call disarms it.
    // Inserted, Updated, Deleted and Filtered come from Final; the other figures are the reader's
    // own.
    if (!FSummaryPending)
        return;
    FSummaryPending = false;
    Log('I', QStringLiteral("Processed : %1 Record(s)").arg(FReadCount));
    Log('I', QStringLiteral("Records per second : ") + AnsiToWide(FStatusInfo.RecPerSec));
    Log('I', QStringLiteral("Rejected : %1 Record(s)").arg(FRejectedCount));
    if (!ReaderDriven) {
        Log('I', QStringLiteral("Inserted : ") + AnsiToWide(Final.Inserted) + QStringLiteral(" Record(s)"));
        Log('I', QStringLiteral("Updated : ") + AnsiToWide(Final.Updated) + QStringLiteral(" Record(s)"));
        Log('I', QStringLiteral("Deleted : ") + AnsiToWide(Final.Deleted) + QStringLiteral(" Record(s)"));
        Log('I', QStringLiteral("Filtered : ") + AnsiToWide(Final.Filtered) + QStringLiteral(" Record(s)"));
    }
    Log('I', QStringLiteral("Time Taken : ") + AnsiToWide(FStatusInfo.TimeTaken));
}

void TDataReader::ReadSource()
{
    if (FConnection.SourceType == dsOracle)
        ReadOracleSource();
    else
        ReadOdbcSource();
}

void TDataReader::ReadTables()
{
    // A select statement is read as one source.
    if (!FConnection.SourceIsTable) {
        ReadSource();
        return;
    }
    QStringList tables;
    // A listed source reads the names in SourceTables; a masked source lists the connection's
    // tables and keeps the ones TableMatchesMask accepts.
    if (!FConnection.OdbcUseMask) {
        // A stray ";" names no table.
        for (const QString &t : SplitTableList(AnsiToWide(FConnection.SourceTables)))
            if (!IsBlankText(t))
                tables << t;
        // A source that lists no tables reads its one table.
        const QString single = AnsiToWide(FConnection.SourceTable);
        if (tables.isEmpty() && !IsBlankText(single))
            tables << single;
        if (tables.isEmpty()) {
            Fail(QStringLiteral("The configuration names no source table"));
            return;
        }
    } else {
        const QString mask = AnsiToWide(FConnection.OdbcMask);
        // An empty mask is thrown rather than failed, so it leaves Run as an exception.
        if (mask.isEmpty())
            throw EQelError(QStringLiteral("The table mask is empty: give a mask such as * to read every table"));
        QStringList all;
        try {
            GetTableList(all);
        } catch (const std::exception &e) {
            Fail(MaskPasswords(exceptionText(e)));
            return;
        }
        for (const QString &t : all)
            if (TableMatchesMask(t, mask))
                tables << t;
        if (tables.isEmpty()) {
            Fail(QStringLiteral("Could not find any tables to read"));
            Log('I', QStringLiteral("Mask: ") + mask);
            return;
        }
        Log('I', QStringLiteral("Found: %1 Tables(s) to read").arg(tables.size()));
        Log('I', QStringLiteral("Mask: ") + mask);
    }
    // Every table is looked up before any is read.
    QList<TSqlTable> found;
    // One failing lookup ends the source with nothing read from any of its tables.
    QString err;
    if (!FindSourceTables(tables, found, err)) {
        Fail(MaskPasswords(err));
        return;
    }
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (Cancel)
            break;
        FConnection.SourceTable = WideToAnsi(tables[i]);
        // found holds one entry per name once FindSourceTables succeeds; value(i) would give an
        // empty TSqlTable for an index it lacks.
        FTableSql = found.value(i).Sql;
        if (!found.value(i).Note.isEmpty())
            Log('W', found.value(i).Note);
        if (onSourceChanged)
            onSourceChanged();
        ReadSource();
    }
}

// Builds one lookup function for the source kind and runs it on every name in order, stopping at
// the first failure with its message in Err. Oracle uses the logged-on session. The other kinds
// connect once for the catalogue, and env and dbc stay open until this method returns, which is as
// long as the lambdas that capture them are used.
bool TDataReader::FindSourceTables(const QStringList &Names, QList<TSqlTable> &Tables, QString &Err)
{
    Tables.clear();
    const TDataSourceType type = FConnection.SourceType;
    const bool byDsn = type == dsODBC;
    const QString target = byDsn ? AnsiToWide(FConnection.ServerName) : ReaderConnectionToOdbc(FConnection);
    std::function<bool(const QString &, TSqlTable &, QString &)> find;
    TOdbcEnv env;
    TOdbcDbc dbc;
    const QString noun = QStringLiteral("The table");
    if (type == dsOracle) {
        find = [&](const QString &Name, TSqlTable &Table, QString &Msg) {
            return FindSqlTable(Name, OracleTableLookup(OracleSession), noun, Table, Msg);
        };
    } else if (TrimCtl(target).isEmpty()) {
        // Reading says what is missing.
        for (const QString &n : Names)
            Tables << SqlTableAsWritten(n, QStringLiteral("\""), nfAsWritten);
        // The names are passed on as written, without any lookup, and success is returned.
        return true;
    } else {
        const QString user = byDsn ? AnsiToWide(FConnection.UserName) : QString();
        const QString password = byDsn ? AnsiToWide(FConnection.Password) : QString();
        if (!Guarded(Err, [&] { return ConnectForCatalogue(target, {}, user, password, env, dbc, Err); }))
            return false;
        find = [&](const QString &Name, TSqlTable &Table, QString &Msg) {
            return Guarded(Msg, [&] { return FindOdbcTable(dbc, Name, noun, Table, Msg); });
        };
    }
    for (const QString &name : Names) {
        TSqlTable table;
        // The lookup fills Err; the loop stops at the first name it cannot find.
        if (!find(name, table, Err))
            return false;
        // A source is read: a table the login may not read cannot be one.
        if (!table.Unreadable.isEmpty()) {
            Err = noun + QLatin1Char(' ') + name + QStringLiteral(" cannot be read:") + table.Unreadable;
            return false;
        }
        Tables << table;
    }
    return true;
}

// ---------------------------------------------------------------- databases

QString TDataReader::BuildCountSql()
{
    // Uses FTableSql, the table's SQL name from FindSourceTables; a select statement is counted as
    // a subquery, as in select count(*) rec_count from (select ...) a.
    if (FConnection.SourceIsTable) {
        Log('I', QStringLiteral("Source Table: ") + AnsiToWide(FConnection.SourceTable));
        return QStringLiteral("select count(*) from ") + FTableSql;
    }
    const QString select = AnsiToWide(FConnection.SelectStatement);
    Log('I', QStringLiteral("Source Select Statement: ") + select);
    return QStringLiteral("select count(*) rec_count from (") + select + QStringLiteral(") a");
}

QString TDataReader::BuildSelectSql()
{
    // The label is read by people: a table without its SQL quotes.
    const QByteArray what = FConnection.SourceIsTable ? WideToAnsi(SqlNameCaption(AnsiToWide(FConnection.SourceTable)))
                                                      : FConnection.SelectStatement;
    // FStatusInfo.Source becomes the server, directory or file with passwords masked, then a
    // colon, then the table's caption or the statement.
    QByteArray where;
    switch (FConnection.SourceType) {
    case dsODBC:
    case dsSqlServer:
    case dsOracle: where = FConnection.ServerName; break;
    case dsDbf: where = FConnection.SourceDirectory; break;
    default: where = FConnection.SourceFile; break;
    }
    // A data source may be given as a connection string holding a password.
    FStatusInfo.Source = WideToAnsi(MaskPasswords(AnsiToWide(where))) + ':' + what;
    return FConnection.SourceIsTable ? QStringLiteral("select * from ") + FTableSql
                                     : AnsiToWide(FConnection.SelectStatement);
}

void TDataReader::TakeCount(const QString &Text)
{
    int64_t n = 0;
    // Only a whole number of 0 or more, after trimming, is taken. Any other count leaves Total at
    // 0, which UpdateStatus reads as no estimate of the time left.
    if (TryStrToInt64(TrimCtl(Text), n) && n >= 0) {
        FStatusInfo.Total = n;
        Log('I', QStringLiteral("Data Source has: ") + Text + QStringLiteral(" Records"));
        return;
    }
    FStatusInfo.Total = 0;
    Log('W', QStringLiteral("Unable to determine number of records in the Data Source: ") +
                 QStringLiteral("the count \"") + Text + QStringLiteral("\" is not a number"));
}

void TDataReader::NameColumns(const QStringList &Names)
{
    // The result's columns replace the configured source fields, so a column amount becomes the
    // field [AMOUNT]; every value starts as null.
    FSourceFields.assign(size_t(Names.size()), TFieldMap());
    FValues.resize(size_t(Names.size()));
    for (qsizetype i = 0; i < Names.size(); ++i) {
        const QString name = ColumnValueName(Names[i]);
        FSourceFields[size_t(i)].Name = WideToAnsi(name);
        FValues[size_t(i)].Name = name;
        setNull(FValues[size_t(i)]);
    }
}

void TDataReader::ReadOdbcSource()
{
    // FCurRecNo and the clock restart for each source, so the rate and progress are per source
    // until Run's final status.
    FCurRecNo = 0;
    FClockStart = now();
    const TDataSourceType type = FConnection.SourceType;
    // A data source name with its own credentials, or a driver's connection string.
    const bool byDsn = type == dsODBC;
    const QString target = byDsn ? AnsiToWide(FConnection.ServerName) : ReaderConnectionToOdbc(FConnection);
    const QString user = byDsn ? AnsiToWide(FConnection.UserName) : QString();
    const QString password = byDsn ? AnsiToWide(FConnection.Password) : QString();
    // Built before the target check, so its log line names the table or statement even when the
    // source then fails.
    const QString countSql = CountFirst ? BuildCountSql() : QString();
    if (type == dsDbf)
        Log('I', QStringLiteral("Source Directory: ") + AnsiToWide(FConnection.SourceDirectory));
    else if (type == dsAccess || type == dsExcel)
        Log('I', QStringLiteral("Source File: ") + AnsiToWide(FConnection.SourceFile));

    const bool wide = type == dsAccess;
    FStatusInfo.Total = 0;
    // In this case no connection is tried and the source fails with nothing read.
    if (TrimCtl(target).isEmpty()) {
        Fail(byDsn ? QStringLiteral("No data source name is given for the source")
                       : QStringLiteral("This source type cannot be read through ODBC"));
        return;
    }

    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt stmt;
    QString msg;
    // A count that cannot be run or fetched only gives a warning; the select is read anyway, with
    // Total left at 0.
    if (CountFirst) {
        if (!OpenOdbcQuery(env, dbc, stmt, target, {}, user, password, countSql, ColumnDescs, msg, false, wide,
                           vtDisplay, WrittenDatabaseFile)) {
            Log('W', QStringLiteral("Unable to determine number of records in the Data Source: ") +
                         MaskPasswords(msg));
        } else {
            const TOdbcFetch r = FetchOdbcRow(stmt, ColumnDescs, msg);
            if (r == ofRow && !ColumnDescs.empty())
                TakeCount(ColumnDescs[0].Value);
            else
                Log('W', QStringLiteral("Unable to determine number of records in the Data Source: ") +
                             MaskPasswords(msg));
        }
        // The count's statement is closed before the select is opened on the same env, dbc and
        // stmt objects.
        CloseOdbcStatement(env, dbc, stmt, ColumnDescs);
        msg.clear();
    }

    const QString selectSql = BuildSelectSql();
    if (!OpenOdbcQuery(env, dbc, stmt, target, {}, user, password, selectSql, ColumnDescs, msg, false, wide,
                       vtWhole, WrittenDatabaseFile)) {
        Fail(MaskPasswords(msg));
        return;
    }
    // A message after a successful open is a warning, not a failure.
    if (!msg.isEmpty())
        Log('W', MaskPasswords(msg));
    msg.clear();
    QStringList names;
    for (const TODBCFieldDesc &d : ColumnDescs)
        names << d.Name;
    NameColumns(names);

    TOdbcRowBuffer block;
    SQLULEN blockRows = 0;
    // Bulk fetch is used unless DisableBulkFetch is set or HasUnboundedField is true for the
    // columns.
    const bool bulk = !FConnection.DisableBulkFetch && !HasUnboundedField(ColumnDescs);
    if (bulk) {
        if (!SetupBulkFetch(stmt, ColumnDescs, msg, block, &blockRows)) {
            Fail(MaskPasswords(msg));
            CloseOdbcStatement(env, dbc, stmt, ColumnDescs);
            return;
        }
        Log('I', QStringLiteral("Using Bulk Fetch"));
    }
    FStatusInfo.Position = 0;

    // A fetch ends in a row (a warning with it is logged and the row kept),
    // at the end of data, or in an error that ends this source. A warning
    // that repeats row after row is logged once.
    QString lastWarning;
    // A failure names the record the reading stopped at.
    auto failAtRecord = [&] {
        Fail(FetchFailText(QStringLiteral("Reading stopped at record %1").arg(FCurRecNo + 1), MaskPasswords(msg)));
    };
    // Returns true only for a row. An error fails the run at record FCurRecNo + 1, and the end of
    // data simply stops the loop.
    auto fetched = [&](TOdbcFetch R) {
        if (R == ofError) {
            failAtRecord();
        } else if (R == ofRow && !msg.isEmpty() && msg != lastWarning) {
            lastWarning = msg;
            Log('W', MaskPasswords(msg));
        }
        return R == ofRow;
    };
    if (!bulk) {
        while (!Cancel && fetched(FetchOdbcRow(stmt, ColumnDescs, msg))) {
            // For a database source the progress position is the record number, measured against
            // Total, the count.
            FProgressPos = FCurRecNo + 1;
            EmitOdbcRow();
        }
    } else {
        bool more = true;
        // Once a row of a block cannot be read, more stops the outer loop as well as the inner
        // one.
        while (more && !Cancel && fetched(FetchOdbcBulk(stmt, ColumnDescs, block, msg))) {
            for (SQLULEN k = 0; k < blockRows && !Cancel; ++k) {
                if (!GetBulkRow(stmt, ColumnDescs, block, int(k), msg)) {
                    failAtRecord();
                    more = false;
                    break;
                }
                FProgressPos = FCurRecNo + 1;
                EmitOdbcRow();
            }
        }
    }
    CloseOdbcStatement(env, dbc, stmt, ColumnDescs);
    // One last status for this source, timed from the start of this source.
    UpdateStatus();
}

void TDataReader::EmitOdbcRow()
{
    // Columns and values pair by index; a value past the result's columns becomes null text.
    for (size_t i = 0; i < FValues.size(); ++i) {
        TTrValue &v = FValues[i];
        if (i >= ColumnDescs.size()) {
            setNull(v);
            v.Kind = vkText;
            continue;
        }
        const TODBCFieldDesc &d = ColumnDescs[i];
        setValue(v, QStringView(d.Value));
        v.Kind = d.Kind;
        // A binary column also passes its bytes alongside its text.
        if (d.Kind == vkBytes)
            v.Bytes = d.Bytes;
    }
    HandOut(false);
}

void TDataReader::ReadOracleSource()
{
    FCurRecNo = 0;
    FClockStart = now();
    FStatusInfo.Total = 0;
    // When the count fails, the count SQL is logged as a warning and the masked error as an error;
    // Total stays at 0 and the select still runs.
    if (CountFirst) {
        try {
            OracleQuery.SQL = QStringList{BuildCountSql()};
            OracleQuery.Execute();
            TakeCount(OracleQuery.FieldAsString(0));
        } catch (const EQelError &e) {
            Log('W', QStringLiteral("Unable to determine number of records in the Data Source: ") +
                         OracleQuery.SQL.join(QLatin1Char('\n')));
            Log('E', MaskPasswords(e.Message)); // the reading goes on without a total
        }
    }
    OracleQuery.SQL = QStringList{BuildSelectSql()};
    // Describe gives the column names and types before any row is fetched, so the values are named
    // and ColumnDescs takes the same shape an ODBC source gives it.
    OracleQuery.Describe();
    const int n = OracleQuery.FieldCount();
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << OracleQuery.FieldName(i);
    NameColumns(names);
    ColumnDescs.assign(size_t(n), TODBCFieldDesc());
    for (int i = 0; i < n; ++i) {
        TODBCFieldDesc &d = ColumnDescs[size_t(i)];
        d.ColumnNo = i + 1;
        d.Name = FValues[size_t(i)].Name;
        d.TypeName = OracleTypeName(OracleQuery.FieldType(i));
        d.ColumnSize = OracleQuery.FieldSize(i);
        d.Precision = OracleQuery.FieldPrecision(i);
        // A negative scale from the client is stored as 0.
        d.Scale = std::max(OracleQuery.FieldScale(i), 0);
        d.Mandatory = !OracleQuery.FieldOptional(i);
    }
    FStatusInfo.Position = 0;
    OracleQuery.Execute();
    while (!OracleQuery.Eof()) {
        FProgressPos = FCurRecNo + 1;
        EmitOracleRow();
        // Cancel is checked after the row is handed out, so the row being read when Cancel is set
        // still reaches the listeners.
        if (Cancel)
            break;
        OracleQuery.Next();
    }
}

void TDataReader::EmitOracleRow()
{
    for (size_t i = 0; i < FValues.size(); ++i) {
        TTrValue &v = FValues[i];
        // Unlike on the ODBC path, a non-null Oracle value whose text is empty stays not null.
        if (OracleQuery.FieldIsNull(int(i))) {
            setNull(v);
        } else {
            v.Value = oracleWholeText(OracleQuery, int(i));
            v.IsNull = false;
        }
    }
    HandOut(false);
}

// Oracle tables come through ConnectionDM with views included, and that call raises its own
// errors; the ODBC kinds throw an EQelError with the masked message when listing fails.
void TDataReader::GetTableList(QStringList &List)
{
    QString msg;
    bool ok;
    switch (FConnection.SourceType) {
    case dsOracle:
        ConnectionDM->ListTables(QStringLiteral("ORACLE"), AnsiToWide(FConnection.OracleDatabase), QString(),
                                 AnsiToWide(FConnection.UserName), AnsiToWide(FConnection.Password), List,
                                 FConnection.ShowSystemTables, true);
        return;
    case dsODBC:
        ok = ListOdbcTables(AnsiToWide(FConnection.ServerName), AnsiToWide(FConnection.UserName),
                            AnsiToWide(FConnection.Password), List, msg, FConnection.ShowSystemTables);
        break;
    default:
        ok = ListOdbcTables(ReaderConnectionToOdbc(FConnection), QString(), QString(), List, msg,
                            FConnection.ShowSystemTables);
        break;
    }
    if (!ok)
        throw EQelError(MaskPasswords(msg));
}

bool TDataReader::LogonOracle(QString &ErrorMessage)
{
    // Any earlier session is logged off first; a logon error comes back unmasked in ErrorMessage,
    // and Run masks it.
    try {
        OracleSession.LogOff();
        OracleSession.LogonUsername = AnsiToWide(FConnection.UserName);
        OracleSession.SetLogonPassword(AnsiToWide(FConnection.Password));
        OracleSession.LogonDatabase = AnsiToWide(FConnection.OracleDatabase);
        OracleSession.LogOn();
    } catch (const EQelError &e) {
        ErrorMessage = e.Message;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- text files

namespace {
QString terminatorName(int Kind)
{
    // Any kind other than CR, LF and LF CR is named as CR LF.
    switch (Kind) {
    case reCR: return QStringLiteral("{CR}");
    case reLF: return QStringLiteral("{LF}");
    case reLFCR: return QStringLiteral("{LF}+{CR}");
    default: return QStringLiteral("{CR}+{LF}");
    }
}
} // namespace

void TDataReader::Warn(const QString &Warning)
{
    // Each warning is logged and also kept in FWarnings for the run's caller.
    Log('W', Warning);
    FWarnings << Warning;
}

// Called only for an unterminated first line, which therefore holds the whole file. CR LF is
// looked for before a single LF or CR, so a CR LF file is reported as such. Returns true when a
// warning was given.
bool TDataReader::CheckLineTerminator(const TqelFileReader &Reader)
{
    // The first line ran to the end of the file: the chosen terminator
    // never occurs. Reading goes on as configured; the user is told.
    if (Reader.LineEnd == reEOF)
        return false;
    const auto has = [this](const char *Text) {
        // The line is searched as it was read: as bytes when ReadUtf8Line returned bytes,
        // otherwise as text.
        return FLineInBytes ? QByteArrayView(FRawBytes).contains(QByteArrayView(Text))
                            : FRawLine.contains(QLatin1String(Text));
    };
    int found = -1;
    if (has("\r\n"))
        found = reCRLF;
    else if (has("\n"))
        found = reLF;
    else if (has("\r"))
        found = reCR;
    if (found < 0)
        return false;
    Warn(QStringLiteral("The line terminator ") + terminatorName(Reader.LineEnd) +
         QStringLiteral(" does not occur in file ") + AnsiToWide(FConnection.SourceFile) +
         QStringLiteral(": its lines end with ") + terminatorName(found));
    return true;
}

void TDataReader::WarnOddRecords(int LineEnd)
{
    // Values stay as read; the user learns where the file and the settings disagree.
    const QString file = AnsiToWide(FConnection.SourceFile);
    // Each counter holds how many records were affected and the number of the first one; a counter
    // with no records gives no warning.
    if (FLoneEnds.Count > 0)
        Warn(QStringLiteral("%1 record(s) of file %2 hold a lone CR or LF, the first at record %3: the line "
                            "terminator %4 ends a record only where both stand together, so they stay in the values")
                 .arg(FLoneEnds.Count)
                 .arg(file)
                 .arg(FLoneEnds.First)
                 .arg(terminatorName(LineEnd)));
    if (FExtraValues.Count > 0) {
        QString w = QStringLiteral("%1 record(s) of file %2 hold more values than the %3 source field(s), the first "
                                   "at record %4: the values after the last source field are not read")
                        .arg(FExtraValues.Count)
                        .arg(file)
                        .arg(FValues.size())
                        .arg(FExtraValues.First);
        // The doubled-quote note is added only inside the extra-values warning, because only
        // records with extra values are counted for it.
        if (FQuoteCuts.Count > 0)
            w += QStringLiteral(". In %1 of them, the first at record %2, a quoted value ends at a doubled quote "
                                "followed by the delimiter (%3): such a value is cut there, and the rest of it "
                                "becomes values of its own")
                     .arg(FQuoteCuts.Count)
                     .arg(FQuoteCuts.First)
                     .arg(LogValue(FQuoteText + FQuoteText + FDelimiterText));
        Warn(w);
    }
    if (FHalfPairs.Count > 0) {
        // With {LF}, the CR of each pair stays at the end of a line; with {CR}, the LF stays at
        // the start of the next line.
        const bool cr = LineEnd == reLF;
        Warn(QStringLiteral("%1 record(s) of file %2 %3, the first at record %4: the line terminator %5 ends a "
                            "record at the %6 of a CR LF pair, so the %7 stays in the record; for a file whose "
                            "lines end with CR LF, use LineTerminator={CR}+{LF}")
                 .arg(FHalfPairs.Count)
                 .arg(file)
                 .arg(cr ? QStringLiteral("end with a CR") : QStringLiteral("begin with an LF"))
                 .arg(FHalfPairs.First)
                 .arg(terminatorName(LineEnd))
                 .arg(cr ? QStringLiteral("LF") : QStringLiteral("CR"), cr ? QStringLiteral("CR") : QStringLiteral("LF")));
    }
}

std::unique_ptr<TqelFileReader> TDataReader::OpenTextSource()
{
    // Throws when the file cannot be opened or read, and both callers catch it. Before it returns,
    // PrepareRead has detected the encoding, found the footer and skipped the byte-order mark.
    auto r = std::make_unique<TqelFileReader>(AnsiToWide(FConnection.SourceFile), kReadBufferSize);
    r->HeaderLines = FConnection.HeaderLines;
    r->FooterLines = FConnection.FooterLines;
    r->ForcedEncoding = FConnection.FileEncoding;
    r->SetLineEnd(RecordEndFromName(AnsiToWide(FConnection.LineTerminator)));
    r->PrepareRead();
    return r;
}

void TDataReader::ReadTextFile()
{
    FCurRecNo = 0;
    FClockStart = now();
    FProgressPos = 0;
    const QString source = AnsiToWide(FConnection.SourceFile);
    Log('I', QStringLiteral("Source File: ") + source);
    std::unique_ptr<TqelFileReader> reader;
    try {
        reader = OpenTextSource();
    } catch (const std::exception &e) {
        Fail(openErrorText(FConnection.SourceFile, e));
        return;
    }
    // The delimiter and quote are kept both as text and as UTF-8 bytes, for lines split as text
    // and for lines split as bytes; the quote is trimmed.
    if (FConnection.Delimited) {
        FDelimiterText = AnsiToWide(FConnection.Delimiter);
        FQuoteText = TrimCtl(AnsiToWide(FConnection.Quote));
        FDelimiterBytes = FDelimiterText.toUtf8();
        FQuoteBytes = FQuoteText.toUtf8();
    }
    FStatusInfo.Source = FConnection.SourceFile;
    // For a text file, Total and Position are byte counts, so progress and time left follow the
    // position in the file.
    FStatusInfo.Total = reader->Size();
    FStatusInfo.Position = 0;
    // The odd-record counters are kept per file; WarnOddRecords reports them once the file is
    // done.
    FLoneEnds = {};
    FExtraValues = {};
    FQuoteCuts = {};
    FHalfPairs = {};
    // Only a two-unit terminator can leave a lone CR or LF inside a line.
    FCheckLoneEnds = reader->LineEnd == reCRLF || reader->LineEnd == reLFCR;
    FLineEnd = reader->LineEnd;
    bool wrongTerminator = false;

    while (!reader->Eof() && !Cancel) {
        // A delimited line of UTF-8 is split as it was read, and each value
        // decoded on its own: the line is not decoded and copied first.
        FLineInBytes = false;
        try {
            if (FConnection.Delimited)
                FLineInBytes = reader->ReadUtf8Line(FRawBytes, FRawLine);
            else
                reader->ReadTextLine(FRawLine);
        } catch (const EFileReadError &e) {
            // Nothing past the file's real end is handed out, and the run
            // does not go on as if the file had ended there.
            throw EQelError(FetchFailText(QStringLiteral("Reading stopped at record %1").arg(FCurRecNo + 1),
                                          QString::fromUtf8(e.what())));
        }
        // LineNo counts every line read, header lines included, so 1 means the first line of the
        // file.
        if (reader->LineNo == 1 && !reader->Terminated)
            wrongTerminator = CheckLineTerminator(*reader);
        FProgressPos = reader->Position();
        // Header and footer lines are read but never handed out.
        if (!reader->InHeader() && !reader->InFooter())
            ProcessTextLine();
    }
    const int lineEnd = reader->LineEnd;
    reader.reset();
    // FitStorage with 0 releases the storage of a long line once the file is done.
    FitStorage(FRawBytes, 0);
    FitStorage(FRawLine, 0);
    // A file read as one line has its warning already.
    if (!wrongTerminator)
        WarnOddRecords(lineEnd);
    // FCurRecNo counts the records handed out from this file, so header and footer lines are not
    // included.
    Log('I', QStringLiteral("Read %1 Line(s)").arg(FCurRecNo));
    FCurRecNo = 0;
}

void TDataReader::ProcessTextLine()
{
    FRecordError.clear();
    // Notes a CR or LF left inside a record read with a two-unit terminator, such as a lone LF
    // inside a CR LF file.
    if (FCheckLoneEnds && (FLineInBytes ? QByteArrayView(FRawBytes).contains('\r') || QByteArrayView(FRawBytes).contains('\n')
                                        : FRawLine.contains(QLatin1Char('\r')) || FRawLine.contains(QLatin1Char('\n'))))
        FLoneEnds.Note(FCurRecNo + 1);
    // A CR LF file read with {LF} keeps the CR at every record's end, with
    // {CR} the LF at its start.
    if (FLineEnd == reLF && (FLineInBytes ? FRawBytes.endsWith('\r') : FRawLine.endsWith(QLatin1Char('\r'))))
        FHalfPairs.Note(FCurRecNo + 1);
    else if (FLineEnd == reCR && (FLineInBytes ? FRawBytes.startsWith('\n') : FRawLine.startsWith(QLatin1Char('\n'))))
        FHalfPairs.Note(FCurRecNo + 1);
    if (FConnection.Delimited) {
        SplitDelimitedLine();
    } else {
        const size_t n = std::min(FSourceFields.size(), FValues.size());
        const qsizetype len = FRawLine.size();
        for (size_t i = 0; i < n; ++i) {
            // 1-based, inclusive; positions past the end give less or nothing.
            const qsizetype start = std::max(FSourceFields[i].StartPos, 1) - 1;
            const qsizetype end = std::min<qsizetype>(FSourceFields[i].EndPos, len);
            setValue(FValues[i], start < end ? QStringView(FRawLine).mid(start, end - start) : QStringView());
        }
    }
    // Without a rejected-records file the line itself is no longer needed:
    // a long one is let go before its values are worked on.
    if (!WriteRejected) {
        FitStorage(FRawBytes, 0);
        FitStorage(FRawLine, 0);
    }
    HandOut(true);
}

void TDataReader::HandOut(bool FromLine)
{
    // Listeners set CurrentRejected while they take the record; it is reset here so that each
    // record starts out not rejected.
    CurrentRejected = false;
    FHandedFromLine = FromLine;
    // onSetData sees the values before any listener node does.
    if (onSetData)
        onSetData(FValues);
    for (TTrO *l : Listeners)
        l->SetData(FValues);
    if (CurrentRejected) {
        // A line read as UTF-8 bytes is written as it was read. Any other record is turned into
        // text only while a file is being written, and it is counted even when its text is left
        // empty.
        if (FromLine && FLineInBytes) {
            WriteRejectedLine(FRawBytes);
        } else {
            QByteArray text;
            if (WriteRejected)
                RejectedText(text);
            WriteRejectedLine(text);
        }
    }
    // Long values are let go once handed out: their takers share what they keep.
    for (TTrValue &v : FValues)
        if (v.Value.size() > kLongValue)
            v.Value = QString();
    // Counted after any rejected write, so WriteRejectedLine still sees the count from before this
    // record.
    RecordTick();
}

void TDataReader::SplitDelimitedLine()
{
    const int n = int(FValues.size());
    TSplitEnd end;
    // SplitFields stops after n values and reports through end: More when values remain,
    // DoubledQuoteEnd when a quoted value ended at a doubled quote before the delimiter, and
    // Unclosed as the index of a value whose quote was not closed, or below 0 when there is none.
    const int filled =
        FLineInBytes ? SplitFields(
                           QByteArrayView(FRawBytes), FDelimiterBytes, FQuoteBytes, n,
                           [this](int i, QByteArrayView v) { setValue(FValues[size_t(i)], v); }, &end)
                     : SplitFields(
                           FRawLine, FDelimiterText, FQuoteText, n,
                           [this](int i, QStringView v) { setValue(FValues[size_t(i)], v); }, &end);
    // Fields the line does not reach are set to null.
    for (size_t i = size_t(filled); i < FValues.size(); ++i)
        setNull(FValues[i]);
    if (end.More) {
        FExtraValues.Note(FCurRecNo + 1);
        if (end.DoubledQuoteEnd)
            FQuoteCuts.Note(FCurRecNo + 1);
    }
    if (end.Unclosed >= 0) {
        // The value ran to the end of the line and took the fields after it.
        const size_t i = size_t(end.Unclosed);
        // The message names the field by its configured name, or by its 1-based number when it has
        // none, and shows the value with its opening quote.
        const QByteArray name = i < FSourceFields.size() ? FSourceFields[i].Name : QByteArray();
        FRecordError = QStringLiteral("Source field ") +
                       (name.isEmpty() ? QString::number(i + 1) : AnsiToWide(name)) + QStringLiteral(": the quote ") +
                       FQuoteText + QStringLiteral(" is not closed before the end of the line: ") +
                       LogValue(FQuoteText + FValues[i].Value);
    }
}

// Guesses the number of fields of a delimited text file from its first 100 lines. Any other source
// gives 4, and a file that cannot be opened gives 0, with the error logged.
int TDataReader::GetFieldCount()
{
    if (FConnection.SourceType != dsText || !FConnection.Delimited)
        return 4;
    std::unique_ptr<TqelFileReader> reader;
    try {
        reader = OpenTextSource();
    } catch (const std::exception &e) {
        Log('E', openErrorText(FConnection.SourceFile, e));
        return 0;
    }
    const QString delimiter = AnsiToWide(FConnection.Delimiter);
    const QString quote = AnsiToWide(FConnection.Quote);
    // The first pass counts only the delimiter's first character, and it ignores quotes, so a;b;;
    // counts 3.
    const QChar first = delimiter.isEmpty() ? QChar() : delimiter.at(0);
    constexpr int kLines = 100;
    QString line;
    qsizetype most = 0;
    for (int i = 0; i < kLines && !reader->Eof(); ++i) {
        reader->ReadTextLine(line);
        most = std::max(most, line.count(first));
    }
    // Rewound and prepared again, so the second pass reads the same lines from just after the
    // byte-order mark.
    reader->SetPosition(0);
    reader->PrepareRead();
    int result = 0;
    StringArray values;
    for (int i = 0; i < kLines && !reader->Eof(); ++i) {
        reader->ReadTextLine(line);
        // Each line is split into at most most + 1 values, and trailing empty values are not
        // counted, so a;b;; gives 2. A result still at 0 after a line becomes 4, and an empty file
        // gives 0.
        SplitQuotedLine(line, delimiter, quote, int(most) + 1, values);
        int count = int(values.size());
        while (count > 0 && values[size_t(count) - 1].isEmpty())
            --count;
        result = std::max(result, count);
        if (result == 0)
            result = 4;
    }
    return result;
}

// ---------------------------------------------------------------- status

void TDataReader::RecordTick()
{
    // FReadCount counts records over the whole run, FCurRecNo over the current source.
    ++FReadCount;
    ++FCurRecNo;
    if (FCurRecNo % kProgressEvery == 0)
        UpdateStatus();
}

void TDataReader::UpdateStatus()
{
    const QDateTime t = now();
    // elapsed is in milliseconds since FClockStart and is never negative.
    const double elapsed = double(std::max<qint64>(0, FClockStart.msecsTo(t)));
    FStatusInfo.RecPerSec = WideToAnsi(RecordsPerSecondText(FCurRecNo, elapsed));
    FStatusInfo.Records = QByteArray::number(FReadCount);
    FStatusInfo.Rejected = QByteArray::number(FRejectedCount);
    FStatusInfo.TimeTaken = WideToAnsi(FormatTimeSpan(elapsed));
    FStatusInfo.Position = FProgressPos;
    // The time left scales the time so far by the part still to go: 20000 ms at position 250 of
    // 1000 gives 60000 ms. When there is no total, the position is 0 or at or past the total, or
    // the run was cancelled, it is 00:00:00.
    const int64_t total = FStatusInfo.Total, pos = FStatusInfo.Position;
    // A reading that was stopped has nothing left to do.
    FStatusInfo.TimeLeft = !Cancel && total > 0 && pos > 0 && pos < total
                               ? WideToAnsi(FormatTimeSpan(elapsed / double(pos) * double(total - pos)))
                               : QByteArray("00:00:00");
    if (onProgress)
        onProgress(FStatusInfo, Cancel);
}

// ---------------------------------------------------------------- rejected records

void TDataReader::WriteRejectedLine(QByteArrayView Utf8Line)
{
    // Counted before the checks, so a rejected record is counted even when no file is written.
    ++FRejectedCount;
    if (!WriteRejected)
        return;
    AppendRejected(Utf8Line);
    // The file is closed now and then so its content is on disk during long runs.
    if (FRejected && FCurRecNo % kRejectedCloseEvery == 0)
        CloseRejectedFile();
}

// Each value between the rejected-file quotes, joined by its delimiter.
void TDataReader::RowText(QString &Line) const
{
    // Example: with quote " and delimiter ; the values a and b give "a";"b", and a null value
    // gives an empty pair of quotes.
    const QString &q = FConnection.RejectedQuote;
    Line.resize(0);
    for (size_t i = 0; i < FValues.size(); ++i) {
        if (i > 0)
            Line += FConnection.RejectedDelimiter;
        Line += q;
        Line += FValues[i].Value;
        Line += q;
    }
}

// A line read as bytes is copied as it was read, a line read as text is encoded back to UTF-8, and
// a database record is rebuilt by RowText.
void TDataReader::RejectedText(QByteArray &Text) const
{
    // Into Text's own storage: the line's is read into again.
    if (FHandedFromLine && FLineInBytes) {
        AssignValue(Text, FRawBytes);
    } else if (FHandedFromLine) {
        ToUtf8Into(FRawLine, Text);
    } else {
        QString row;
        RowText(row);
        ToUtf8Into(row, Text);
    }
}

void TDataReader::AppendRejected(QByteArrayView Utf8Line)
{
    // Opened on the first rejected record, and again after each periodic close.
    if (!FRejected)
        OpenRejectedFile();
    if (!FRejected)
        return; // no file name: counted, not written
    // The line as it is, then its end: a long line is not copied to be
    // written. A failure takes back what of the two went in.
    const qint64 before = FRejected->size();
    QString msg;
    if (!WriteWhole(*FRejected, Utf8Line, msg) || !WriteWhole(*FRejected, FRejectedLineEnd, msg)) {
        // The partial record is cut off and the file closed; RejectedFileFailed then cancels the
        // run and throws.
        FRejected->resize(before);
        CloseRejectedFile();
        RejectedFileFailed(msg);
    }
}

void TDataReader::OpenRejectedFile()
{
    // Without WriteRejected or a file name nothing is opened, and FRejected stays empty.
    if (!WriteRejected)
        return;
    CloseRejectedFile();
    if (FRejectedFile.isEmpty())
        return;
    // Unbuffered, so a failed write is seen at once and nothing is lost.
    auto f = std::make_unique<QFile>(FRejectedFile);
    // NewOnly makes this open fail when the file already exists. A new file starts with the UTF-8
    // byte-order mark; an existing file is appended to without one.
    bool ok = f->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    QString msg;
    if (ok) {
        ok = WriteWhole(*f, "\xEF\xBB\xBF", msg);
    } else if (f->exists()) {
        ok = f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
    // RejectedFileFailed always throws, so FRejected is only set for a file that opened.
    if (!ok)
        RejectedFileFailed(msg.isEmpty() ? f->errorString() : msg);
    FRejected = std::move(f);
}

void TDataReader::RejectedFileFailed(const QString &Message)
{
    // Cancel is set before the throw so the reading stops; the message is kept in
    // FRejectedFileError and thrown as an EQelError.
    Cancel = true;
    FRejectedFileError = QStringLiteral("Cannot access(Create) file of rejected records") + FRejectedFile +
                         QLatin1Char(' ') + Message;
    // Names the record that did not get into the file, when FRejectedRecordNo holds one.
    if (FRejectedRecordNo > 0)
        FRejectedFileError += QStringLiteral(". Record/Line:%1 is not in it; the reading stopped there.")
                                  .arg(FRejectedRecordNo);
    throw EQelError(FRejectedFileError);
}

void TDataReader::CloseRejectedFile()
{
    // Resetting the pointer closes the file; the next rejected record opens it again.
    FRejected.reset();
}
