#pragma once
// The wizard's decisions without a window: its 23 pages in order with their
// titles, which of them a user passes (the page rule), where Next, Back,
// Start and Last lead, the Next checks with their messages, and the names
// the log and rejected-records files get by default.

#include "QelTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

enum TWizardPage : int {
    wpWelcome, wpOpen, wpOperationType, wpDSType, wpUseMask, wpTextExcel, wpCrossTable, wpOdbcSource,
    wpODBCSourceType, wpSourceIsTableOrSql, wpTargetConnection, wpTransformations, wpMapping, wpDataPreview,
    wpSqlBefore, wpSqlAfter, wpTargetFile, wpLogging, wpReady, wpProgress, wpLog, wpRejected, wpSave,
    wpCount
};

// Object name, title and subtitle of a page as first shown (some change at run time).
struct TWizardPageText {
    const char *Name;
    const char *Title;
    const char *Subtitle;
};
const TWizardPageText &WizardPageText(TWizardPage Page);

// Which pages a user passes. A page shows when the host allows it (the
// control switches the welcome, load, save and SQL pages), the operation
// allows it and the source type allows it. An export reads a database
// through the database tab, whatever source button was chosen before.
class TWizardNavigator {
public:
    TWizardNavigator() { HostEnabled.fill(true); }

    std::array<bool, wpCount> HostEnabled{};
    bool ExportMode = false;
    TDataSourceType SourceType = dsText;

    bool IsPageEnabled(TWizardPage Page) const;
    // The next or previous page that shows; -1 when there is none.
    int NextPage(int From) const;
    int PriorPage(int From) const;
    int FirstPage() const { return NextPage(-1); }
    int LastPage() const { return PriorPage(wpCount); }
    // Every page that shows, in order.
    QList<TWizardPage> Route() const;

    static bool IsDatabaseSource(TDataSourceType T) { return T == dsODBC || T == dsSqlServer || T == dsOracle; }
};

// --- Next checks: the message of the first failing condition, empty when all pass ---
QString OpenPageCheck(bool OpenConf, bool OpenRun, const QString &FileName);
QString SourceFilePageCheck(bool UseMask, const QString &Mask, bool FileTab, const QString &FileName);
QString SourceTablesPageCheck(bool TablesTab, bool UseMask, const QString &Mask, int TableCount,
                              const QString &Statement);
QString TargetTablePageCheck(const QString &TargetTable);
QString LoggingPageCheck(bool LogFile, const QString &LogName, bool Rejected, const QString &RejectedName);
extern const char *const kSourceConnectFailed; // source connection page
extern const char *const kTargetConnectFailed; // target connection page

// Path with its extension (the text after the last dot of the file's name)
// replaced by Ext, or Ext added when the name has none: "a.tar.gz" gives
// "a.tar.log", "/x.y/file" gives "/x.y/file.log".
QString ChangeFileExt(const QString &Path, const QString &Ext);

// The host program's arguments, the program first; tests replace it.
extern std::function<QStringList()> HostArguments;
// The host program's path (the default log and rejected names are made from it).
QString HostProgramPath();
// The configuration a host was started with: its first argument when that
// names an existing file, else empty (hosts and test programs pass other
// arguments too).
QString HostConfigArgument();
