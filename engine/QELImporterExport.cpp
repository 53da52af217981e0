#include "QELImporter.h"

#include "qelfiles.h"
#include "qeltools.h"

#include <QFile>
#include <QScopeGuard>

namespace {

// "_" and the part number before the extension: out.txt gives out_0.txt.
QString partFileName(const QString &FileName, int Part)
{
    qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= FileName.lastIndexOf(QLatin1Char('/')))
        dot = FileName.size();
    return FileName.left(dot) + QLatin1Char('_') + QString::number(Part) + FileName.mid(dot);
}

// The open export cursor of a writer, closed on every way out.
class TExportCursor {
public:
    explicit TExportCursor(TImporterDM &Writer) : FWriter(Writer) {}
    ~TExportCursor() { Close(); }
    TExportCursor(const TExportCursor &) = delete;
    TExportCursor &operator=(const TExportCursor &) = delete;

    TODBCFieldDescs Fields;

    bool Open(const QString &Sql, QString &Err)
    {
        FOpen = FWriter.OpenExport(Sql, Fields, Err);
        return FOpen;
    }
    // The next row into Fields; False at the end (Err empty) or on an error.
    bool Fetch(QString &Err)
    {
        bool stop = false;
        FOpen = FWriter.FetchExportRow(Fields, stop, Err);
        return FOpen;
    }
    void Close() noexcept
    {
        if (!FOpen)
            return;
        FOpen = false;
        bool stop = true;
        QString ignored;
        try {
            FWriter.FetchExportRow(Fields, stop, ignored);
        } catch (...) {
        }
    }

private:
    TImporterDM &FWriter;
    bool FOpen = false;
};

// One export file, or its numbered parts. Lines are written without
// escaping: a quote or delimiter inside a value stays as it is. Lines are
// gathered and written a block at a time; a block the disk does not take
// is cut back whole, so the file holds whole rows, and the error says
// which.
class TExportFile {
public:
    TExportFile(const QString &FileName, bool Split, bool Append, const QString &Delimiter, const QString &Quote,
                bool Header)
        : FFileName(FileName), FSplit(Split), FAppend(Append), FDelimiter(Delimiter), FQuote(TrimCtl(Quote)),
          FHeader(Header)
    {
    }

    // Opens the file of the part, whose first row is row FirstRow of the
    // export (from 1), and writes its header line.
    void Open(int Part, const TODBCFieldDescs &Fields, int64_t FirstRow)
    {
        FFile.setFileName(FSplit ? partFileName(FFileName, Part) : FFileName);
        const QIODevice::OpenMode mode = FAppend && FFile.exists() ? QIODevice::WriteOnly | QIODevice::Append
                                                                   : QIODevice::WriteOnly | QIODevice::Truncate;
        if (!FFile.open(mode | QIODevice::Unbuffered))
            throw EQelError(QStringLiteral("Cannot create file ") + FFile.fileName() + QStringLiteral(": ") +
                            FFile.errorString());
        FFirstRow = FirstRow;
        FRowsInFile = FRowsInBlock = 0;
        if (FHeader)
            WriteLine(Fields, [](const TODBCFieldDesc &F) -> const QString & { return F.Name; });
    }
    void WriteRow(const TODBCFieldDescs &Fields)
    {
        WriteLine(Fields, [](const TODBCFieldDesc &F) -> const QString & { return F.Value; });
        ++FRowsInBlock;
        if (FBlock.size() >= kBlockBytes)
            WriteBlock();
    }
    // Writes what is gathered and closes the file; raises when it did not
    // reach the file.
    void Close()
    {
        if (!FFile.isOpen())
            return;
        WriteBlock();
        FFile.close();
    }

private:
    static constexpr qsizetype kBlockBytes = 64 * 1024;

    template <class Text> void WriteLine(const TODBCFieldDescs &Fields, Text &&TextOf)
    {
        FLine.clear();
        for (size_t i = 0; i < Fields.size(); ++i) {
            if (i > 0)
                FLine += FDelimiter;
            FLine += FQuote;
            FLine += TextOf(Fields[i]);
            FLine += FQuote;
        }
        FLine += QStringLiteral("\r\n");
        FBlock += WideToAnsi(FLine);
    }
    void WriteBlock()
    {
        QString error;
        if (!WriteWhole(FFile, FBlock, error)) {
            const int64_t stopped = FFirstRow + FRowsInFile;
            const QString held = FRowsInFile == 0 ? QStringLiteral("none of its rows")
                                 : FRowsInFile == 1 ? QStringLiteral("row %1").arg(FFirstRow)
                                                    : QStringLiteral("rows %1 to %2").arg(FFirstRow).arg(stopped - 1);
            const QString name = FFile.fileName();
            FBlock.clear();
            FFile.close(); // nothing more goes into it
            throw EQelError(QStringLiteral("Cannot write file ") + name + QStringLiteral(": ") + error +
                            QStringLiteral(". The export stopped at row %1; the file holds ").arg(stopped) + held +
                            QLatin1Char('.'));
        }
        FBlock.clear();
        FRowsInFile += FRowsInBlock;
        FRowsInBlock = 0;
    }

    const QString FFileName;
    const bool FSplit, FAppend;
    const QString FDelimiter, FQuote;
    const bool FHeader;
    QFile FFile;
    QString FLine;
    QByteArray FBlock;        // lines not written yet
    int64_t FFirstRow = 1;    // the export's number of the part's first row
    int64_t FRowsInFile = 0;  // rows of the part written to the file
    int64_t FRowsInBlock = 0; // rows in FBlock
};

} // namespace

bool tQELImporter::RunExport(const QString &Sql, const QString &FileName, const QString &DelimiterName,
                             const QString &Quote, bool Header, QString &ErrMsg, bool Append, bool Split,
                             int RowsPerFile)
{
    if (FileName.isEmpty()) {
        ErrMsg = QStringLiteral("Export File Was Not Specified");
        return false;
    }
    if (IsBlankText(Sql)) {
        ErrMsg = QStringLiteral("The export has no SQL statement");
        return false;
    }
    if (!BeginRun(ErrMsg))
        return false;
    // Runs after the cursor let go of its handles: the driver manager is
    // released as at the end of an import (it stays while others use it).
    const auto idle = qScopeGuard([this] {
        FBusy = false;
        QString ignored;
        Guarded(ignored, [] {
            UnloadOdbc();
            return true;
        });
    });

    TExportCursor cursor(*Writer);
    TExportFile file(FileName, Split, Append, DelimiterFromName(DelimiterName), Quote, Header);
    try {
        if (!cursor.Open(Sql, ErrMsg))
            return false;
        file.Open(0, cursor.Fields, 1);

        StopLoad = false;
        int64_t rows = 0;
        int part = 0;
        bool partFull = false;
        StatusInfo.Position = 0;
        StatusInfo.TimeLeft = "00:00:00";
        const QDateTime start = FormatSettings().CurrentDateTime();
        StatusInfo.Started = WideToAnsi(DateTimeText(start));
        auto report = [&] {
            const double msecs = double(start.msecsTo(FormatSettings().CurrentDateTime()));
            StatusInfo.RecPerSec = WideToAnsi(RecordsPerSecondText(rows, msecs));
            StatusInfo.Records = QByteArray::number(qlonglong(rows));
            StatusInfo.TimeTaken = WideToAnsi(FormatTimeSpan(msecs));
            if (onProgress)
                onProgress(StatusInfo, StopLoad);
        };

        QString fetchError;
        while (cursor.Fetch(fetchError)) {
            // A part is begun by its first row, so no part is left holding
            // only a header.
            if (partFull) {
                file.Close();
                file.Open(++part, cursor.Fields, rows + 1);
                partFull = false;
            }
            file.WriteRow(cursor.Fields);
            ++rows;
            partFull = Split && RowsPerFile > 0 && rows % RowsPerFile == 0;
            if ((rows == 1 || rows % 100 == 0) && onProgress) {
                report();
                ProcessMessages();
                if (StopLoad)
                    break;
            }
        }
        cursor.Close();
        report();
        file.Close();
        if (!fetchError.isEmpty() && !Writer->LostConnection().isEmpty())
            throw EQelError(QStringLiteral("The connection to the database was lost after row %1 of the export; the "
                                           "file holds the rows before it. Driver: ")
                                .arg(rows) +
                            TrimCtl(Writer->LostConnection()));
        if (!fetchError.isEmpty())
            throw EQelError(fetchError);
        return true;
    } catch (const std::exception &e) {
        ErrMsg = ExceptionText(e);
        cursor.Close();
        try {
            file.Close(); // the rows fetched before a fetch failed
        } catch (const std::exception &) {
            // the first failure is the one reported
        }
        WriteLogLine(QStringLiteral("Error"), QStringLiteral("Export failed"));
        WriteLogLine(QStringLiteral("Error"), ErrMsg);
        return false;
    }
}

bool tQELImporter::TableExportSql(const QString &Table, QString &Sql, QString &ErrMsg)
{
    if (!BeginRun(ErrMsg))
        return false;
    TSqlTable table;
    const bool found = Writer->FindExportTable(Table, table, ErrMsg);
    FBusy = false;
    QString ignored;
    Guarded(ignored, [] {
        UnloadOdbc(); // as after an export
        return true;
    });
    if (!found)
        return false;
    // An export reads the table.
    if (!table.Unreadable.isEmpty()) {
        ErrMsg = QStringLiteral("The table ") + Table + QStringLiteral(" cannot be read:") + table.Unreadable;
        return false;
    }
    if (!table.Note.isEmpty())
        WriteLogLine(QStringLiteral("Warning"), table.Note);
    Sql = QStringLiteral("select * from ") + table.Sql;
    return true;
}
