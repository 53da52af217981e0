#pragma once
// The source side of every transfer: reads text files (and, through the
// database read routines, tables and statements) record by record and hands
// each record to onSetData, with progress, status texts, log lines and the
// rejected-records file.

#include "TrOUn.h"
#include "ODBCHUn.h"
#include "OracleClient.h"
#include "QelFileReader.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

class QFile;
class TimpDM;

class TDataReader : public TTrO {
public:
    TDataReader();
    ~TDataReader() override;

    // Copies the source description; delimiter names become their characters.
    void SetConnection(const TReaderConnection &Value);
    const TReaderConnection &Connection() const { return FConnection; }
    // Keeps the field list and sizes the values to it, named after the fields.
    void SetSourceFields(const TFieldMaps &Value);
    const TFieldMaps &SourceFields() const { return FSourceFields; }
    // Closes the rejected-records file if it is open, then takes the new name.
    void SetRejectedFile(const QString &Name);
    const QString &RejectedFile() const { return FRejectedFile; }

    // Reads the whole source. False when the reading met an error (each one
    // is logged with "E"). Exceptions of the onSetData handler, Oracle errors
    // while reading, a text file that cannot be read to its end and a
    // rejected-records file that cannot be written reach the caller.
    bool Run();
    // The first error the last run logged (empty when it logged none).
    const QString &FirstError() const { return FFirstError; }
    // Warnings of the last run the caller should pass on (a line terminator
    // that never occurs in a file holding another one, lone CR or LF inside
    // records, records with more values than source fields).
    const QStringList &Warnings() const { return FWarnings; }
    // From inside onSetData: why the record cannot be taken as read (a
    // quote the line never closes), naming the source field and the value
    // as read; empty when it can. Its values are handed out as read.
    const QString &RecordError() const { return FRecordError; }
    void Stop() { Cancel = true; }
    // Called from inside onSetData: the record goes to the rejected-records
    // file. RecordNo: the caller's number of the record, named when the file
    // cannot take it.
    void MarkRejected(int64_t RecordNo = 0)
    {
        CurrentRejected = true;
        FRejectedRecordNo = RecordNo;
    }
    // From inside onSetData: the current record as the rejected-records file
    // takes it (UTF-8), kept by a caller that learns of its rejection later.
    void RejectedText(QByteArray &Text) const;
    // A record handed out earlier is rejected: its text from RejectedText.
    void RejectEarlier(const QByteArray &Text, int64_t RecordNo = 0)
    {
        FRejectedRecordNo = RecordNo;
        WriteRejectedLine(Text);
    }
    // Why the rejected-records file failed in the last run (empty: it did not).
    const QString &RejectedFileError() const { return FRejectedFileError; }
    // Columns of a delimited text source for the source preview grid.
    int GetFieldCount();

    int64_t CurRecNo() const { return FCurRecNo; }
    int64_t ReadCount() const { return FReadCount; }
    int64_t RejectedCount() const { return FRejectedCount; }
    const TStatusInfo &StatusInfo() const { return FStatusInfo; }
    const TTrValues &Values() const { return FValues; }

    bool WriteRejected = false;
    bool CountFirst = false;   // count database records before reading them
    bool ReaderDriven = false; // log in the reader's own name
    // Run leaves its closing summary (counts, speed, time taken) to
    // LogSummary: for an owner whose writes are settled only after the
    // reading, so that the counts say what they came to.
    bool DeferSummary = false;
    // The summary of the last run that read to its end, once: the counts of
    // the owner's writes from Final, the rest the reader's own.
    void LogSummary(const TStatusInfo &Final);
    // Columns of the database source being read.
    TODBCFieldDescs ColumnDescs;
    // A SQLite database file written while the source is read (the run's
    // target): a source on it is read without holding it locked.
    QString WrittenDatabaseFile;
    TSetDataEvent onSetData;
    TProgresEvent onProgress;
    TOnChangeProperties onSourceChanged;

protected:
    // Database sources: one table or statement of the connection.
    virtual void ReadOdbcSource();
    virtual void ReadOracleSource();
    // Every table of a database source; throws on failure.
    virtual void GetTableList(QStringList &List);
    // The tables Names stand for, as statements name them, in order; false
    // with the reason of the first that cannot be read (Err names it).
    virtual bool FindSourceTables(const QStringList &Names, QList<TSqlTable> &Tables, QString &Err);
    // Logs on to the Oracle source; false with a message on failure.
    virtual bool LogonOracle(QString &ErrorMessage);
    // The count statement (logs the source table or statement) and the
    // select statement (sets the status's source label). A table is named
    // as FTableSql has it, found before either is built.
    QString BuildCountSql();
    QString BuildSelectSql();
    void EmitOdbcRow();
    void EmitOracleRow();

    void Log(char Level, const QString &Message);
    // Logs an error; the run will report failure.
    void Fail(const QString &Message);
    // After every record handed out: counters, and the status every 600 records.
    void RecordTick();
    void UpdateStatus();
    // Appends one line to the rejected-records file (UTF-8, the source's
    // line end); throws when the file cannot be created, opened or written.
    void AppendRejected(QByteArrayView Utf8Line);
    void OpenRejectedFile();
    void CloseRejectedFile();
    // Stops the reader and raises the rejected-records file's error, naming
    // the record that is not in it.
    [[noreturn]] void RejectedFileFailed(const QString &Message);

    TReaderConnection FConnection;
    QString FTableSql; // the current source table as statements name it
    TFieldMaps FSourceFields;
    TTrValues FValues;
    int64_t FCurRecNo = 0;
    int64_t FReadCount = 0;
    int64_t FRejectedCount = 0;
    bool FSummaryPending = false; // the last run's summary is not logged yet
    int64_t FProgressPos = 0;
    QDateTime FClockStart;
    TStatusInfo FStatusInfo;
    std::unique_ptr<TimpDM> ConnectionDM; // Oracle table lists
    TOracleSession OracleSession;
    TOracleQuery OracleQuery;

private:
    void ReadSource();
    void ReadTables();
    void ReadTextFile();
    void ProcessTextLine();
    void SplitDelimitedLine();
    void WriteRejectedLine(QByteArrayView Utf8Line);
    void RowText(QString &Line) const;
    // Hands the filled values out; a rejected one goes to the rejected-records
    // file, as the text line it came from (FromLine) or as its values.
    void HandOut(bool FromLine);
    // Names values and source fields after the result columns.
    void NameColumns(const QStringList &Names);
    // Total := the counted records; a text that is no count is warned about.
    void TakeCount(const QString &Text);
    std::unique_ptr<TqelFileReader> OpenTextSource();

    // The current text line: its bytes when it is valid UTF-8 of an 8-bit
    // or UTF-8 file read for its delimited fields (FLineInBytes), else as text.
    QString FRawLine;
    QByteArray FRawBytes;
    bool FLineInBytes = false;
    bool FHandedFromLine = false; // the record handed out came from the current line
    QString FDelimiterText;
    QString FQuoteText;
    QByteArray FDelimiterBytes, FQuoteBytes; // the same in UTF-8
    QString FRejectedFile;
    std::unique_ptr<QFile> FRejected; // open while rejected records are being written
    int64_t FRejectedRecordNo = 0;    // the caller's number of the record being written there
    QString FRejectedFileError;
    QDateTime FRunStart;
    bool FRunning = false;
    bool FFailed = false; // an error was logged during this run
    QString FFirstError;  // the first of them, for the caller's message
    QStringList FWarnings;
    QString FRecordError;
    // Records of the current file that are read as configured but may not be
    // what the file meant: how many, and the first one's number.
    struct TOddRecords {
        int64_t Count = 0;
        int64_t First = 0;
        void Note(int64_t RecNo)
        {
            if (Count++ == 0)
                First = RecNo;
        }
    };
    TOddRecords FLoneEnds;    // a lone CR or LF inside a record (two-character terminator)
    TOddRecords FExtraValues; // more values than source fields
    TOddRecords FQuoteCuts;   // of those, records with a quoted value ended at a doubled quote
    TOddRecords FHalfPairs;   // the CR of a CR LF pair read with {LF}, or its LF read with {CR}
    bool FCheckLoneEnds = false;
    int FLineEnd = reCRLF; // the terminator of the text file being read
    // The end of a line of the rejected-records file: that of the text
    // source, so that its own settings read the file back; CR LF else.
    QByteArray FRejectedLineEnd = "\r\n";
    // Warns when a file read as one line holds a terminator other than the
    // chosen one; true when it did.
    bool CheckLineTerminator(const TqelFileReader &Reader);
    void Warn(const QString &Warning);
    void WarnOddRecords(int LineEnd);
};

// A list of table names as written in a source's table setting: items
// separated by ";" or blanks, blanks around items dropped, an item may be
// in double quotes (a doubled one stands for one), a ";" at the very end
// adds an empty item. Quotes the list does not need (around a name without
// blank, ";" or quote) are the name's own and stay: "Orders" names the
// table Orders, not orders; so does a name's quoted part followed by more
// of it ("Sales Dept".q1), and a blank inside a part's quotes or brackets
// does not end the item.
QStringList SplitTableList(const QString &Text);
// The inverse of SplitTableList: items joined with ";", an item holding a
// blank, a control character, ";" or a double quote written in double quotes
// (inner ones doubled); a list of one empty item is "\"\"".
QString JoinTableList(const QStringList &Items);
// Whether a table is one a source's table mask chooses, with case: the
// table's own name, without its quotes and without the catalog and schema
// a list gives it in (db.public.mx1 is mx1), against the wildcard mask; a
// mask of several parts (public.mx*) against as many last parts. The
// wizard's lists and the reader's runs both choose with it.
bool TableMatchesMask(const QString &Table, const QString &Mask);
