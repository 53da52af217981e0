#pragma once
// The table browser: a connection's tables in a list with an incremental
// search box, a table's rows in a grid (sorting, filter row, find, add and
// delete in memory, print and preview), an SQL box that runs one statement
// ("Run Sql") or a script ("Run as script"), and a log.
//
// Use (the caller owns the window):
//   TTableBrowserFrm b(this);
//   b.SetConnectionString(adoConnectionString);
//   b.SetTables(names);          // into the full list lb and the shown list
//   b.SetTheme(theme);
//   if (b.exec() == mrOk && !b.SelectedTable().isEmpty()) use(b.SelectedTable());
//
// Enter anywhere but in the SQL box and the grid's filter row closes it with
// OK. Its placement and the "Show Sql Statement", "Show Tables" and "Show Log"
// toggles are kept under "TableBrowser\".

#include "AdoConnection.h"
#include "DefEditorFrmUn.h"
#include "DgUn.h"
#include "EditorPrintUn.h"
#include "GridPrinterUn.h"
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPrinter;
class QSpinBox;
class QSplitter;
class QToolBar;
class QToolButton;
class QsciScintilla;
class TDataGrid;
class TRecordsetModel;

// A catalogue name ready for "select * from": each part of a qualified name
// not already quoted (", ` or [) gets Quote, its own quote characters
// doubled; a part in double quotes, as the table lists write names, is
// quoted with Quote instead; parts in brackets or backquotes stay as they
// are. A name that is no well-formed list of parts is quoted whole. A blank
// Quote quotes nothing and leaves every quoted part as it is.
QString QuoteTableName(const QString &Name, const QString &Quote);
// Whether a statement opens rows: its first six characters after trimming, ASCII upper-cased, are "SELECT".
bool IsSelectStatement(const QString &Sql);
// The names of All that match "*" + Typed + "*" ("?" any one character), case ignored, in All's order.
QStringList FilterTableNames(const QStringList &All, const QString &Typed);

class TTableBrowserFrm : public TDlgFrm {
    Q_OBJECT
public:
    explicit TTableBrowserFrm(QWidget *Owner = nullptr);
    ~TTableBrowserFrm() override;

    void SetConnectionString(const QString &ConnectionString);
    QString ConnectionString() const { return FConnectionString; }
    void SetTables(const QStringList &Names);
    QString SelectedTable() const; // empty when none is selected
    void SetTheme(int Theme);
    int Theme() const { return FTheme; }

    // The handlers, for callers and tests.
    void OpenTable();   // the table list's selected table into the grid
    void RunSql();      // "Run Sql"
    void RunScript();   // "Run as script"
    void ShowLogPanel();
    // The panels as the three toggles say.
    void ApplyToggles();
    bool Running() const { return FRunning; }

    // "Sql Builder" runs this: the visual query builder unless a caller or test puts another in.
    std::function<bool(const QString &ConnectionString, const QString &Sql, int Theme, QString &Result)>
        QueryBuilder;

    QWidget *CB;
    QToolBar *tb1, *tb2, *TB3, *ToolBar4;
    QAction *tbShowSql, *tbShowConnections, *tbShowLog;
    QAction *acOpen, *acSave, *acPrint, *acPreview, *acCut, *acCopy, *acPaste, *acSelectAll, *acUndo, *acRedo,
        *acSearch, *acFindNext, *acReplace, *cbAutoClearLog;
    QComboBox *peSeparator;
    QSpinBox *seRecords;
    QAction *ToolButton14, *ToolButton15, *tbSqlBuilder;
    QSplitter *Spliter, *TablesSplitter, *SqlSplitter;
    QWidget *Panel5;
    QToolButton *btnCloseTables;
    QLineEdit *JvIncSearch;
    QListWidget *lbTablesList;
    QStringList lb; // every table name, as the caller gave them
    QWidget *SqlPanel;
    QsciScintilla *se;
    QWidget *Panel4;
    QAction *tbRefresh, *tbReadOnly, *tbAdd, *tbDelete, *tbFind, *tbPrint, *tbPreview;
    TDataGrid *DBGridEh1;
    TRecordsetModel *mds;
    QWidget *LogPanel;
    QsciScintilla *seLog;
    QWidget *LogStrip;
    QToolButton *JvXPToolButton2;
    QMenu *pmGrid, *pmSql, *pmLog;
    QAction *miSaveLog, *miClearLog;
    TAdoConnection adc;
    // The query behind the grid.
    struct {
        QString CommandText;
        int MaxRecords = 1000;
    } ads;
    TFileDialogSettings od{QStringLiteral("All Files [*.*]|*.*|SQL Scripts  [*.sql]|*.sql"), QStringLiteral("sql"),
                           QString()};
    TFileDialogSettings sd = od; // takes the name of the file opened
    TEditorPrint SynEditPrint;
    TGridPrinter PrintDBGridEh1;

    void setVisible(bool Visible) override;
    void done(int Result) override;

private:
    void ShowSqlPanel();
    void ShowTablesPanel();
    // The log shown (its toggle down) when it is hidden.
    void RevealLog();
    // lbTablesList := the names of lb that match the search box.
    void FillTablesList();
    bool Reconnect(bool Pumped);
    bool OpenAds(QString &Msg);
    void LogErrorAtTop(int At, const QString &Msg);
    void SetRunning(bool Running);
    QString IdentifierQuote();
    QPrinter &Printer();
    void PrintSql(bool Preview);
    void BuildSql();
    void DeleteRecord();
    void AddRecord();

    QString FConnectionString;
    QString FFindText;
    int FTheme = 0;
    bool FRunning = false;
    bool FRestored = false;
    bool FRefilling = false;
    bool FOpenedOnPress = false;
    std::unique_ptr<QPrinter> FPrinter;
};
