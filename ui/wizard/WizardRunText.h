#pragma once
// Texts of the wizard's run pages, made without a window: the Ready page's
// summary, the progress page's status lines, the split of a log line, and
// the file an exported table is written to.

#include "QelTypes.h"

#include <QString>
#include <QStringList>

// What the Ready page sums up.
struct TReadySummary {
    bool Export = false;
    bool OpenConf = false; // "Open configuration" chosen on the load page
    QString ConfigFile;
    TReaderConnection Source;
    TDataTargetRec Target;
    TDataTargetType TargetType = dtODBC;
    bool Rejected = false;
    QString RejectedFile;
    bool ExportToDirectory = true;
    QString ExportDirectory, ExportFile;
    bool Log = false;
    QString LogFile;
};
// One item per line, the texts with their blanks as the page shows them.
// Server names pass through MaskPasswords: a data source given as a
// connection string may hold a password.
QStringList ReadySummaryLines(const TReadySummary &In);

// The status lines of one progress report.
QStringList ProgressStatusLines(const TStatusInfo &Value, bool Export, const QString &ExportFile);

// A file an export wrote, with the records the engine reported for it.
struct TExportedFile {
    QString File;
    QByteArray Records;
};
// The status lines of an export that writes one file after another: those
// of the report on the file being written (CurrentFile; empty between
// files), its records counted with those of the files done, then a line
// for each file done.
QStringList ExportStatusLines(const TStatusInfo &Value, const QString &CurrentFile,
                              const QList<TExportedFile> &Done);

// Where a run on the progress page stands, as the page's subtitle says.
enum TRunState : uint8_t { rsRunning, rsStopped, rsFinished, rsFailed };
QString ProgressSubtitle(bool Export, TRunState State);
// A run stopped, or its page left, before it started.
QString StoppedBeforeStartText();
// An export its user stopped: the last file it wrote (none: empty) and the
// records that file holds.
QString ExportStoppedText(const QString &LastFile, const QByteArray &Records);

// One line of a log file: status word, time and message, split at the first
// two tabs; a line without a tab is all message.
struct TLogLine {
    QString Type, Time, Description;
};
TLogLine SplitLogLine(const QString &Line);
// Image of a status word in the log image list (TLogImage); its first
// letter's case does not matter; anything else shows as information.
int LogTypeImage(const QString &Type);

// The file a table of a multi-table export is written to: the folder, a path
// separator when it has none at its end, the table name with path separators
// and control characters replaced by "_", and ".txt". No table name can
// write outside the folder.
QString ExportTableFileName(const QString &Directory, const QString &Table);
