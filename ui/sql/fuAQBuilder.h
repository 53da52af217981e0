#pragma once
// The visual query builder dialog ("SQL Query Builder").
//
// Callers use RunQueryBuilder:
//
//     QString sql;
//     if (RunQueryBuilder(connectionString, editor->text(), theme, sql))
//         editor->setText(sql);
//
// It opens its own connection on the ADO-style connection string (the
// table browser, the source dialog and the wizard pass theirs), shows the
// dialog modally and returns True with the SQL editor's text when the user
// pressed OK (or Enter); on Cancel it returns False and Result is the Sql
// passed in, unchanged. A connection that cannot be opened throws EQelError
// (with a message that never shows a password) before any window is shown:
// call it inside GuardSlot, which shows the error, and Result is not set.
// Theme is the theme number of the calling window (0 to 3). The dialog
// opens over the active window.

#include "DgUn.h"
#include "GridPrinterUn.h"
#include "QbMetadata.h"
#include "QbSyntax.h"

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class TDataGrid;
class TRecordsetModel;
class TQueryBuilderWidget;
class TSqlEditorFrm;

bool RunQueryBuilder(const QString &ConnectionString, const QString &Sql, int Theme, QString &Result);

class TfmAQBuilder : public TDlgFrm {
    Q_OBJECT
public:
    // Metadata (owned by the caller) may be null or unconnected: the builder
    // then works offline. Code is the syntax code (QbProbeSyntaxCode).
    TfmAQBuilder(QWidget *Owner, TQbMetadata *Metadata, int Code);
    ~TfmAQBuilder() override;

    QTabWidget *PC;
    QWidget *tsQuery, *tsData;
    QWidget *pnlTop;
    QToolButton *sbShowQueryTree, *sbProperties;
    QComboBox *cbSyntaxProvider;
    QWidget *pnlServerVersion;
    QLineEdit *edMyVersion;
    QComboBox *cbMSVersion, *cbOracleVersion, *cbFirebirdVersion, *cbInformixVersion, *cbAccessVersion,
        *cbSybaseVersion;
    QSplitter *spQuery;
    TQueryBuilderWidget *QueryBuilder;
    TSqlEditorFrm *EditSql;
    QToolBar *ToolBar1;
    QAction *tbRefresh, *tbAdd, *tbDelete, *tbPrint, *tbPreview, *tbFind;
    QMenu *pmGrid;
    TDataGrid *DBGridEh1;
    TGridPrinter PrintDBGridEh1;

    // Puts a statement into the SQL editor and lets the builder read it.
    void LoadSql(const QString &Sql);
    // The SQL editor's text.
    QString Sql() const;
    // Every identifier quoted (connections to Excel files).
    void SetQuoteAll(bool QuoteAll);
    void SetTheme(int Theme);
    int Theme() const { return FTheme; }

    void SetSyntaxProviderByCode(int Code);
    // The lists show the builder's dialect; the version panel its family's control.
    void ShowProviderVersion();
    // The builder takes the dialect and version the lists show.
    void ApplyProviderVersion();
    // Runs the builder's statement into the Data grid, or closes it.
    void SetDataActive(bool Active);
    bool DataActive() const { return FDataActive; }
    bool Edited() const { return FEdited; }
    bool QueryChanged() const { return FQueryChanged; }
    const TRecordsetModel &Data() const { return *FData; }

    // The grid's commands.
    void RefreshData();
    void AddRecord();
    void DeleteRecord();
    void FindInGrid();
    void PrintGrid();
    void PreviewGrid();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    QWidget *buildQueryPage();
    QWidget *buildDataPage();
    // The version panel's control of a family: a list, MySQL's text box, or null.
    QWidget *versionControl(TQbVersionFamily Family) const;
    void providerChanged();
    void builderSqlChanged();
    void parseEditor();
    void showSqlError(const QString &Message, int Position);
    void showOptions();
    void followTreeVisibility();
    QPrinter &printer();

    TQbMetadata *FMetadata;
    TRecordsetModel *FData;
    std::unique_ptr<QPrinter> FPrinter;
    QString FDataSql;     // the statement the grid shows
    QString FFindText;
    int FTheme = 0;
    bool FEdited = false;
    bool FQueryChanged = false;
    bool FDataActive = false;
    bool FInProviderChange = false;
    bool FSettingText = false; // the builder is writing into the editor
    bool FParsing = false;
};
