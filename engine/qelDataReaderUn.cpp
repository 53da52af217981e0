/*
 * TDataReader reads records from text files (delimited or fixed-width) or from table sources,
 * fills one TTrValue per source field, and hands each record to the onSetData callback and every
 * listener. Run resets counters, resolves the files by folder and mask, and sends each file to
 * ReadTextFile or ReadTables. For each line, ProcessTextLine splits the fields, runs the handlers,
 * and writes the raw line to the rejected-records file when a handler marks it. RecordTick and
 * UpdateStatus keep the counters and report progress. Database sources only log "Source type not
 * supported" and set Cancel. The rejected file opens lazily, is closed from time to time, and is
 * closed at the end of Run.
 */
#include "qelDataReaderUn.h"

#include "FileMask.h"

#include <QFile>

#include <cmath>
#include <cstring>

namespace {

// Large enough that reading is not bound by system calls.
constexpr int kReadBufferSize = 65536;
constexpr int kProgressEvery = 600;
constexpr int kRejectedCloseEvery = 100;

// EQelError carries its text in Message, so that is used in preference to what(). For any other
// exception, what() is decoded as UTF-8.
QString exceptionText(const std::exception &e)
{
    if (auto *q = dynamic_cast<const EQelError *>(&e))
        return q->Message;
    return QString::fromUtf8(e.what());
}

// Overwrites a value in place, reusing its storage.
void setValue(TTrValue &V, QStringView S)
{
    // The value is resized and copied in place. An empty view leaves IsNull set, so an empty field
    // and a missing one both read as null.
    V.Value.resize(S.size());
    if (!S.isEmpty())
        memcpy(V.Value.data(), S.data(), size_t(S.size()) * sizeof(QChar));
    V.IsNull = S.isEmpty();
}

void setNull(TTrValue &V)
{
    V.Value.resize(0);
    V.IsNull = true;
}

QDateTime now() { return FormatSettings().CurrentDateTime(); }

QString openErrorText(const QByteArray &File, const std::exception &e)
{
    return QStringLiteral("Cannot open source file ") + AnsiToWide(File) + QStringLiteral(" Or file name is empty  ") +
           exceptionText(e);
}

} // namespace

// Splits a list of table names. Items are separated by ';' or by blanks, meaning characters 1 to
// 32, and anything after the first NUL is ignored. A quoted item may hold ';' and blanks, and ""
// inside quotes gives one quote. Example: ` a ; "b;""c" ;` gives "a", `b;"c` and "".
QStringList SplitTableList(const QString &Text)
{
    QStringList out;
    const qsizetype nul = Text.indexOf(QChar(0));
    const QStringView t = QStringView(Text).left(nul < 0 ? Text.size() : nul);
    const qsizetype n = t.size();
    auto blank = [&](qsizetype i) { return i < n && t[i].unicode() >= 1 && t[i].unicode() <= 32; };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (t[i] == QLatin1Char('"')) {
            for (++i; i < n; ++i) {
                if (t[i] == QLatin1Char('"')) {
                    if (i + 1 < n && t[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += t[i];
            }
        } else {
            const qsizetype start = i;
            while (i < n && t[i].unicode() > 32 && t[i] != QLatin1Char(';'))
                ++i;
            item = t.mid(start, i - start).toString();
        }
        out << item;
        while (blank(i))
            ++i;
        if (i < n && t[i] == QLatin1Char(';')) {
            // An empty last item is added only when ';' is the very last character. For "a; " the
            // trailing blank makes i+1 differ from n, so only "a" is returned.
            if (i + 1 == n)
                out << QString();
            do
                ++i;
            while (blank(i));
        }
    }
    return out;
}

TDataReader::TDataReader() = default;

TDataReader::~TDataReader()
{
    CloseRejectedFile();
}

// Delimiters are stored by name and replaced here by the characters DelimiterFromName gives for
// them. The rest of the connection is copied unchanged.
void TDataReader::SetConnection(const TReaderConnection &Value)
{
    FConnection = Value;
    FConnection.Delimiter = WideToAnsi(DelimiterFromName(AnsiToWide(Value.Delimiter)));
    FConnection.RejectedDelimiter = DelimiterFromName(Value.RejectedDelimiter);
}

// FValues gets one entry per source field, named after it, so index i means the same field in both
// vectors.
void TDataReader::SetSourceFields(const TFieldMaps &Value)
{
    FSourceFields = Value;
    FValues.resize(FSourceFields.size());
    for (size_t i = 0; i < FSourceFields.size(); ++i)
        FValues[i].Name = AnsiToWide(FSourceFields[i].Name);
}

// Any open file is closed first, so the next rejected record opens the new name.
void TDataReader::SetRejectedFile(const QString &Name)
{
    CloseRejectedFile();
    FRejectedFile = Name;
}

// In reader-driven mode the level letter is passed through and the message is prefixed with the
// connection name. Otherwise 'I' and 'E' map to words, and every other letter is logged as
// Warning.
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

void TDataReader::Run()
{
    if (FRunning)
        return; // a handler must not start a second run inside this one
    FRunning = true;
    // Whatever way the run ends, the rejected-records file is closed.
    struct RunGuard {
        TDataReader *R;
        ~RunGuard()
        {
            R->CloseRejectedFile();
            R->FRunning = false;
        }
    } guard{this};

    // Counters and values are cleared so nothing from a previous run reaches the first record.
    Cancel = false;
    FRejectedCount = 0;
    FReadCount = 0;
    for (TTrValue &v : FValues)
        setNull(v);
    FRunStart = now();
    FClockStart = FRunStart;
    FStatusInfo.Started = WideToAnsi(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), FRunStart));
    FStatusInfo.RecPerSec = "0";
    FStatusInfo.Records = "0";
    FStatusInfo.Errors = "0";

    const TDataSourceType type = FConnection.SourceType;
    // A failed Oracle logon ends the run before Finish and the final status. The guard still
    // closes the rejected file.
    if (type == dsOracle) {
        QString err;
        if (!LogonOracle(err)) {
            Log('E', QStringLiteral("Could not connect to oracle database: ") + err);
            return;
        }
    }

    if (type == dsText || type == dsAccess || type == dsExcel) {
        const QString source = AnsiToWide(FConnection.SourceFile);
        // The folder is everything up to and including the last '/'. Example: "/data/in/a.txt"
        // gives folder "/data/in/" and mask "a.txt". With no '/', the folder is empty and the mask
        // is the whole path.
        const QString folder = source.left(source.lastIndexOf(QLatin1Char('/')) + 1);
        const QString mask = FConnection.FileUseMask ? AnsiToWide(FConnection.FileMask)
                                                     : source.mid(folder.size());
        const QStringList files = ListMatchingFiles(folder, mask);
        if (files.isEmpty()) {
            Log('E', QStringLiteral("Could not find any files to read"));
            Log('I', QStringLiteral("Path: ") + folder);
            Log('I', QStringLiteral("Mask: ") + mask);
            return;
        }
        Log('I', QStringLiteral("Found: %1 File(s) to read").arg(files.size()));
        Log('I', QStringLiteral("Path: ") + folder);
        Log('I', QStringLiteral("Mask: ") + mask);
        for (const QString &name : files) {
            if (Cancel)
                break;
            // SourceFile is overwritten for each match, so after the loop it names the last file
            // read.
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
    Finish();
    // UpdateStatus computes the rate from FCurRecNo, so it holds the run total just for this call
    // and is cleared afterwards.
    FCurRecNo = FReadCount;
    FClockStart = FRunStart;
    UpdateStatus();
    FCurRecNo = 0;

    Log('I', QStringLiteral("Processed : %1 Record(s)").arg(FReadCount));
    Log('I', QStringLiteral("Records per second : ") + AnsiToWide(FStatusInfo.RecPerSec));
    Log('I', QStringLiteral("Rejected : %1 Record(s)").arg(FRejectedCount));
    // The insert, update, delete and filter counts are logged only when the reader is not the
    // driver.
    if (!ReaderDriven) {
        Log('I', QStringLiteral("Inserted : ") + AnsiToWide(FStatusInfo.Inserted) + QStringLiteral(" Record(s)"));
        Log('I', QStringLiteral("Updated : ") + AnsiToWide(FStatusInfo.Updated) + QStringLiteral(" Record(s)"));
        Log('I', QStringLiteral("Deleted : ") + AnsiToWide(FStatusInfo.Deleted) + QStringLiteral(" Record(s)"));
        Log('I', QStringLiteral("Filtered : ") + AnsiToWide(FStatusInfo.Filtered) + QStringLiteral(" Record(s)"));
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
    // When the source is not a table, one ReadSource call covers it.
    if (!FConnection.SourceIsTable) {
        ReadSource();
        return;
    }
    QStringList tables;
    if (!FConnection.OdbcUseMask) {
        tables = SplitTableList(AnsiToWide(FConnection.SourceTables));
    } else {
        QStringList all;
        try {
            // GetTableList here always throws, so the mask path logs that error and reads nothing.
            GetTableList(all);
        } catch (const std::exception &e) {
            Log('E', exceptionText(e));
            return;
        }
        const QString mask = AnsiToWide(FConnection.OdbcMask);
        // An empty mask throws instead of logging, so the exception leaves Run. The guard still
        // closes the rejected file.
        if (mask.isEmpty())
            throw EQelError(QStringLiteral("The table mask is empty"));
        for (const QString &t : all)
            if (WildcardMatch(t, mask, Qt::CaseSensitive))
                tables << t;
        if (tables.isEmpty()) {
            Log('E', QStringLiteral("Could not find any tables to read"));
            Log('I', QStringLiteral("Mask: ") + mask);
            return;
        }
        Log('I', QStringLiteral("Found: %1 Tables(s) to read").arg(tables.size()));
        Log('I', QStringLiteral("Mask: ") + mask);
    }
    for (const QString &t : tables) {
        if (Cancel)
            break;
        // The table name is set before onSourceChanged so the handler sees the table about to be
        // read.
        FConnection.SourceTable = WideToAnsi(t);
        if (onSourceChanged)
            onSourceChanged();
        ReadSource();
    }
}

// Database sources are read through the ODBC layer and the Oracle client;
// until those are in place such a source stops the run with an error.
void TDataReader::ReadOdbcSource()
{
    // Setting Cancel stops the file and table loops after the current source.
    Log('E', QStringLiteral("Source type not supported"));
    Cancel = true;
}

void TDataReader::ReadOracleSource()
{
    ReadOdbcSource();
}

void TDataReader::GetTableList(QStringList &List)
{
    throw EQelError(QStringLiteral("Source type not supported"));
}

bool TDataReader::LogonOracle(QString &ErrorMessage)
{
    ErrorMessage = QStringLiteral("Source type not supported");
    return false;
}

// ---------------------------------------------------------------- text files

std::unique_ptr<TqelFileReader> TDataReader::OpenTextSource()
{
    // Header, footer, encoding and line end are set before PrepareRead. Exceptions from
    // construction or PrepareRead reach the callers, which log them.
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
    // The record number and clock restart for each file, so progress rates during a file cover
    // that file only. FReadCount keeps the run total.
    FCurRecNo = 0;
    FClockStart = now();
    FProgressPos = 0;
    const QString source = AnsiToWide(FConnection.SourceFile);
    Log('I', QStringLiteral("Source File: ") + source);
    std::unique_ptr<TqelFileReader> reader;
    try {
        reader = OpenTextSource();
    } catch (const std::exception &e) {
        Log('E', openErrorText(FConnection.SourceFile, e));
        return;
    }
    // The delimiter and quote are converted once per file rather than once per line. Control
    // characters are trimmed from the quote.
    if (FConnection.Delimited) {
        FDelimiterText = AnsiToWide(FConnection.Delimiter);
        FQuoteText = TrimCtl(AnsiToWide(FConnection.Quote));
    }
    FStatusInfo.Source = FConnection.SourceFile;
    FStatusInfo.Total = reader->Size();
    FStatusInfo.Position = 0;

    // Header and footer lines are still read so the position advances, but they are not processed
    // or counted.
    while (!reader->Eof() && !Cancel) {
        reader->ReadTextLine(FRawLine);
        FProgressPos = reader->Position();
        if (!reader->InHeader() && !reader->InFooter())
            ProcessTextLine();
    }
    reader.reset();
    Log('I', QStringLiteral("Read %1 Line(s)").arg(FCurRecNo));
    FCurRecNo = 0;
}

void TDataReader::ProcessTextLine()
{
    if (FConnection.Delimited) {
        SplitDelimitedLine();
    } else {
        // Using the smaller size keeps both vectors in range. Example: StartPos 3 and EndPos 5 on
        // "abcdefg" give start 2, end 5 and "cde". A StartPos of 0 counts as 1, and start >= end
        // gives null.
        const size_t n = std::min(FSourceFields.size(), FValues.size());
        const qsizetype len = FRawLine.size();
        for (size_t i = 0; i < n; ++i) {
            // 1-based, inclusive; positions past the end give less or nothing.
            const qsizetype start = std::max(FSourceFields[i].StartPos, 1) - 1;
            const qsizetype end = std::min<qsizetype>(FSourceFields[i].EndPos, len);
            setValue(FValues[i], start < end ? QStringView(FRawLine).mid(start, end - start) : QStringView());
        }
    }
    // CurrentRejected is cleared before the handlers run, and any of them may set it to send this
    // raw line to the rejected file.
    CurrentRejected = false;
    if (onSetData)
        onSetData(FValues);
    for (TTrO *l : Listeners)
        l->SetData(FValues);
    if (CurrentRejected)
        WriteRejectedLine(FRawLine);
    // Every processed line is counted, whether rejected or not.
    RecordTick();
}

void TDataReader::SplitDelimitedLine()
{
    // SplitFields is given FValues.size() as its limit. Fields past the count it returns are
    // nulled, so a short line does not keep values from a longer one.
    const int filled = SplitFields(FRawLine, FDelimiterText, FQuoteText, int(FValues.size()),
                                   [this](int i, QStringView v) { setValue(FValues[size_t(i)], v); });
    for (size_t i = size_t(filled); i < FValues.size(); ++i)
        setNull(FValues[i]);
}

int TDataReader::GetFieldCount()
{
    // Sources that are not delimited text report 4 fields.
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
    // The most copies of the delimiter's first character on any of the first 100 lines, plus one,
    // caps the number of fields each line is split into.
    const QChar first = delimiter.isEmpty() ? QChar() : delimiter.at(0);
    constexpr int kLines = 100;
    QString line;
    qsizetype most = 0;
    for (int i = 0; i < kLines && !reader->Eof(); ++i) {
        reader->ReadTextLine(line);
        most = std::max(most, line.count(first));
    }
    // The reader is rewound and prepared again so the second pass reads the same lines.
    reader->SetPosition(0);
    reader->PrepareRead();
    int result = 0;
    StringArray values;
    for (int i = 0; i < kLines && !reader->Eof(); ++i) {
        reader->ReadTextLine(line);
        SplitQuotedLine(line, delimiter, quote, int(most) + 1, values);
        int count = int(values.size());
        // Trailing empty values are not counted. Example: "a,b,," counts 2.
        while (count > 0 && values[size_t(count) - 1].isEmpty())
            --count;
        result = std::max(result, count);
        // Only a result still 0 after a line becomes 4, so a blank first line gives at least 4. A
        // file with no lines returns 0.
        if (result == 0)
            result = 4;
    }
    return result;
}

// ---------------------------------------------------------------- status

void TDataReader::RecordTick()
{
    ++FReadCount;
    ++FCurRecNo;
    // Status is reported on every 600th record of the current file.
    if (FCurRecNo % kProgressEvery == 0)
        UpdateStatus();
}

void TDataReader::UpdateStatus()
{
    const QDateTime t = now();
    // Elapsed milliseconds are clamped at 0. Time left scales elapsed by the bytes remaining.
    // Example: 2000 ms at position 25 of 100 gives 2000/25*75 = 6000 ms.
    const double elapsed = double(std::max<qint64>(0, FClockStart.msecsTo(t)));
    FStatusInfo.RecPerSec = WideToAnsi(RecordsPerSecondText(FCurRecNo, elapsed));
    FStatusInfo.Records = QByteArray::number(FReadCount);
    FStatusInfo.Rejected = QByteArray::number(FRejectedCount);
    FStatusInfo.TimeTaken = WideToAnsi(FormatTimeSpan(elapsed));
    FStatusInfo.Position = FProgressPos;
    const int64_t total = FStatusInfo.Total, pos = FStatusInfo.Position;
    FStatusInfo.TimeLeft = total > 0 && pos > 0 && pos < total
                               ? WideToAnsi(FormatTimeSpan(elapsed / double(pos) * double(total - pos)))
                               : QByteArray("00:00:00");
    if (onProgress)
        onProgress(FStatusInfo, Cancel);
}

// ---------------------------------------------------------------- rejected records

void TDataReader::WriteRejectedLine(const QString &Line)
{
    // Rejected records are counted even when writing them is off.
    ++FRejectedCount;
    if (!WriteRejected)
        return;
    AppendRejected(Line);
    // The file is closed now and then so its content is on disk during long runs.
    if (FRejected && FCurRecNo % kRejectedCloseEvery == 0)
        CloseRejectedFile();
}

void TDataReader::AppendRejected(const QString &Line)
{
    if (!FRejected)
        OpenRejectedFile();
    if (!FRejected)
        return; // no file name: counted, not written
    // Each line is written as UTF-8 ending in CRLF. A short write closes the file and throws
    // through RejectedFileFailed.
    const QByteArray bytes = Line.toUtf8() + "\r\n";
    if (FRejected->write(bytes) != bytes.size()) {
        const QString msg = FRejected->errorString();
        CloseRejectedFile();
        RejectedFileFailed(msg);
    }
}

void TDataReader::OpenRejectedFile()
{
    if (!WriteRejected)
        return;
    CloseRejectedFile();
    if (FRejectedFile.isEmpty())
        return;
    // Unbuffered, so a failed write is seen at once and nothing is lost.
    auto f = std::make_unique<QFile>(FRejectedFile);
    // A new file gets a UTF-8 byte order mark. An existing file is opened for appending without
    // one, so a reopened file simply continues. On failure RejectedFileFailed throws and FRejected
    // is not assigned.
    bool ok = f->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    if (ok) {
        static const char bom[] = "\xEF\xBB\xBF";
        ok = f->write(bom, 3) == 3;
    } else if (f->exists()) {
        ok = f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
    if (!ok)
        RejectedFileFailed(f->errorString());
    FRejected = std::move(f);
}

void TDataReader::RejectedFileFailed(const QString &Message)
{
    // Cancel is set before the throw so the read loops stop as well.
    Cancel = true;
    throw EQelError(QStringLiteral("Cannot access(Create) file of rejected records") + FRejectedFile +
                    QLatin1Char(' ') + Message);
}

void TDataReader::CloseRejectedFile()
{
    // Destroying the QFile closes it. Nothing happens when no file is open.
    FRejected.reset();
}
