#pragma once
// The mapping editor: one frame that edits one import. Its target page lists
// the target table's fields with their mapping rules (grid and mapping
// panel) above a preview of the source; other pages hold the SQL run before
// and after, the configuration script as text, the log and the rejected
// records of the last run. The wizard's mapping page holds one and pushes its
// settings in; on its own the frame opens, saves, checks and runs scripts.
//
// The rules live in plain classes the frame drives: TFieldsListModel (field
// list, ImpEdFieldsList.h), the ruler and preview model (ImpEdSourceGrid.h)
// and the script writer and reader (ImpEdScriptText.h).
//
// Errors the operations raise (a target table that cannot be listed, a
// missing source file, a script line that cannot be read) are EQelError
// exceptions; the frame's own buttons show them, other callers catch them
// (GuardSlot).

#include "EditorPrintUn.h"
#include "ImpEdFieldsList.h"
#include "ImpEdScriptText.h"
#include "ImpEdSourceGrid.h"
#include "QelTypes.h"
#include "StyleManagerUn.h"
#include "TargetOptUn.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class QPrinter;
class QsciScintilla;
class TDataReader;
class TSqlEditorFrm;
class TFileNameEdit;
class tQELImporter;

class TImpEdFrm : public QWidget {
    Q_OBJECT
public:
    explicit TImpEdFrm(QWidget *Owner = nullptr);
    ~TImpEdFrm() override;

    // --- published settings ---
    // Reading a script also takes the source and target types and connections.
    bool ParseConnection = false;
    // The target options dialog opens with its connection controls disabled.
    bool DisableTargetDB = false;
    // Reading a script ignores the file source types (TEXT, EXCEL, ACCESS, DBF).
    bool DisableDataSource = false;
    // The source options dialog opens with its database choices disabled.
    bool DisableODBCDataSource = false;
    // The option dialogs fill their table lists when they open.
    bool UpdateTablesList = false;
    bool ShowSaveToDB = false; // kept; nothing depends on it
    // "Save to the Repository" hands the script lines to this handler.
    TSaveToDbEvent onSaveToDb;
    int GetTheme() const { return FTheme; }
    void SetTheme(int Value);

    // --- the editor's state (read and written by the wizard too) ---
    QString FScriptFileName;
    TDataTargetType FTargetType = dtNone;
    bool FGridReady = false;
    bool FUseOracleDirectPath = false, FCommitData = false, FAbortOnError = false, FFireTriggers = false,
         FKeepIdentity = false, FKeepNulls = false, FCheckConstraints = false;
    int FBatchSize = 0;
    bool FLoading = false;
    std::unique_ptr<TDataReader> FReader;
    TQELFieldDefs FFieldDefs;
    // The configuration's field blocks that named no column when the fields
    // were last listed.
    QStringList FBlockWarnings;
    // The target listed last, and the one whose field list wrote the blocks
    // of the Template text (empty when they are a script's, meant for the
    // table it names): blocks meant for another table than the one listed
    // are no setting of the user's to warn of.
    QByteArray FListedKey, FWrittenFor;
    QStringList FWrittenPage; // the Template text as the editor wrote it
    QByteArray TargetKey() const;
    QString FRejectedDelimiter, FRejectedQuote;
    std::vector<TTrValues> FPreviewRows;
    TFieldMaps FSourceFields;
    QString FSqlSeparator;
    QString FFilter;
    bool FWriteRejected = false;
    TWriterConnection FWriterConnection;
    TReaderConnection FSourceConnection;
    TDataTargetRec FTargetRec;

    // The target field list (the grid's model). Open once a target table was listed.
    TFieldsListModel *FieldsList;

    // --- target ---
    // Lists the target table's fields, each with the rules of its block in the
    // Template text. Nothing happens without a target type. Raises when the
    // table cannot be listed (the list stays usable, empty, and the blocks of
    // the Template text stay the rules).
    void RefreshTargetFields();
    void SetTargetType(TDataTargetType Value);
    void SetTargetRec(const TDataTargetRec &Value);
    void UpdateTargetCaption();

    // --- source ---
    // Stores the source settings. A later reading of another file, table or
    // statement starts that source's fields afresh: numbered names, its own
    // columns, fitted widths, the grid at its start. With KeepFieldNames the
    // present names (a configuration's) go with Rec's source instead.
    void SetSourceConnection(const TReaderConnection &Rec, bool KeepFieldNames = false);
    // The source settings, completed first (and kept completed): an empty
    // delimiter or quote becomes one blank, a 0 first field, block count or
    // block length becomes 1.
    TReaderConnection GetSourceConnection();
    // Reads the first records of the source into the preview grid. Raises
    // "Source File: <file> not found!" before changing anything.
    void RefreshSourceGrid();
    void RefreshSourceFieldPicklists();
    void UpdateFieldPositions();
    void UpdateGridHeaders();
    QString MappedTargetsOfColumn(int Index) const;
    void SetReaderColumns();
    void ResetSourceFieldNames();

    // --- script ---
    // Clears Lines and writes the editor's state into them as a configuration script.
    void BuildScript(QStringList &Lines);
    // Reads a script into the editor (nothing changes when a line cannot be
    // read: raises naming it), then lists the target fields and previews the
    // source. The rows of the script before go, listed or not.
    void ParseScript(const QStringList &Lines);
    // The script of the editor's present state (also shown on the Template page).
    QStringList GetScriptLines();
    void LoadScriptText(const QString &Text);
    // Reads a script file (UTF-8 with or without byte-order mark, else
    // Windows-1252) and parses it; an empty name only clears the current file.
    void OpenScriptFile(const QString &FileName);

    QString GetLogFile();
    void SetLogFile(const QString &FileName);
    QString GetRejectedFile();
    void SetRejectedFile(const QString &FileName);

    // Checks the mappings of the field list; with ShowErrors the messages are
    // shown, followed by the script's warnings. False when the list is
    // closed, nothing is mapped (always said) or errors were found.
    bool CheckScript(bool ShowErrors);
    // What that check finds, against the source fields the script names.
    TMappingCheck MappingCheck(bool ShowErrors) const;
    // Rebuilds the script and loads it into E, with what the reader of the
    // script read last skipped as E's script warnings.
    void LoadEngineScript(tQELImporter &E);
    void SetPrintHeaderFooter(const QString &Title);

    // The texts of the SQL run before and after the import.
    QString SqlBeforeText() const;
    void SetSqlBeforeText(const QString &Text);
    QString SqlAfterText() const;
    void SetSqlAfterText(const QString &Text);

    // Hides what the wizard's mapping page does not offer: the SQL, Template,
    // log and rejected pages, the file, option and run commands and the
    // source file box (for good: later source settings keep it hidden; the
    // table list then stands first).
    void HideStandaloneParts();

    // --- commands (also bound to the frame's buttons and menus) ---
    void tbTargetPropertiesClick();
    void tbSourcePropertiesClick();
    void ToolButton6Click();
    void AutoMapDataClick();
    void ClearallMappings1Click();
    void gDataCaptionClick(int Column);
    // A target field dropped on band Band (0 to 3, 4 for the data rows) of
    // grid column Column (0 is the record-number column).
    void HandleDrop(int Band, int Column);
    void tbAddColumnClick();
    void tbRemoveColumnClick();
    void SetGridWidth1Click();
    void AutoFormatGridItmClick();
    void SetFirstLineAsFiedsNames1Click();
    void UseFieldNumbers1Click();
    void gDataColWidthsChanged();
    void SetIfNullClick(const QString &Value);
    void SetIfErrorClick(const QString &Value);
    void dceExpressionButtonClick();
    void tbFilterClick();
    void tbShowMappingClick();
    void tbOpenClick();
    void f1Click(int Index); // 0 to 4
    void pmOpenPopup();
    void tbSaveClick();
    void tbSaveAsClick();
    void tbCheckScriptClick();
    void ToolButton11Click();
    void tbDataPreviewClick();
    void tbSaveToDBClick();
    void tsScriptShow();
    void tsScriptHide();
    void tsLogFileShow();
    void tbClearLogClick();
    void tbEditClick();
    void tbPrintLogClick();
    void tbPreview1Click();
    void tsRejectedShow();
    void seRejectedtbClearAllClick();

    // --- widgets (object names as the controls' names) ---
    QToolBar *tbTarget;
    QAction *tbTargetProperties, *tbOpen, *tbSave, *tbSaveAs, *tbSaveToDB, *ToolButton6, *tbCheckScript,
        *tbDataPreview, *tbShowMapping, *ToolButton11;
    QMenu *pmOpen;
    QAction *f1, *f2, *f3, *f4, *f5;
    QTabBar *TB;
    QStackedWidget *PCTarget;
    QWidget *tsDataTarget, *tsSql, *tsScript, *tsLogFile, *tsRejected;
    QSplitter *spTarget;
    QTableView *gFieldsList;
    QMenu *PopupMenu1;
    QWidget *pMapping;
    QGroupBox *gbMapping, *gb2;
    QVBoxLayout *pMappingLayout = nullptr;
    QScrollArea *sbMapping = nullptr;
    QComboBox *cbMappingType, *cbVariables, *cbDateFormat, *cbIfError, *cbIfNull;
    QLineEdit *dceExpression, *dbeDefault;
    QPlainTextEdit *MemoSQLFunction;
    QCheckBox *DBCheckBox1;
    QToolButton *JvXPToolButton1;
    QToolBar *tbSource;
    QAction *tbSourceProperties, *tbSourceRefresh, *tbAddColumn, *tbRemoveColumn, *tbClearMapping, *ToolButton10,
        *tbFilter;
    QWidget *sp;
    QSpinBox *rseRecords;
    TFileNameEdit *fe, *de;
    QComboBox *cbTables;
    QTableView *gData;
    TSourceGridModel *gDataModel;
    TSourceHeaderView *gDataHeader;
    QMenu *GridMnu;
    QAction *DataSourceOptions1, *N2, *AddNewColumn1, *DeleteLastColumn1, *ClearColumn1, *ClearallMappings1,
        *SetFirstLineAsFiedsNames1, *UseFieldNumbers1, *AutoFormatGridItm, *AutoMapData1, *RefreshData1,
        *SetGridWidth1;
    QTabBar *TB1;
    QStackedWidget *pcSql;
    TSqlEditorFrm *seSqlBefore, *seSqlAfter, *seScript, *seRejected;
    QToolBar *tbLog;
    QAction *tbPrintLog, *tbPreview1, *tbClearLog, *tbEdit;
    TFileNameEdit *feLog, *feRejected;
    QTreeWidget *lvLog;
    QsciScintilla *smLog; // hidden: the log file's text while it prints
    // Prints the log with the program's header and footer.
    TEditorPrint SynEditPrint;

    // Dialogs other parts of the program provide, opened through these hooks
    // (tests replace them). Each edits its argument and returns true on OK.
    // The target and source options dialogs:
    std::function<bool(TImpEdFrm &, TTargetSettings &)> EditTargetOptions;
    std::function<bool(TImpEdFrm &, TReaderConnection &)> EditSourceOptions;
    // The automatic mapping dialog: its proposals (in No order) and whether
    // "Set Date Format to" was ticked.
    std::function<bool(TImpEdFrm &, TAutoMapProposals &Proposals, bool &SetDateFormat)> ShowAutoMap;
    // Edits Expression with the source field names at hand; true on OK.
    std::function<bool(TImpEdFrm &, QString &Expression, const QStringList &SourceFields)> ShowExpressionEditor;
    // Shows the progress (import) or preview dialog, whose engine Setup
    // prepares, and runs it.
    std::function<void(TImpEdFrm &, const std::function<void(tQELImporter &)> &Setup, bool Preview)>
        RunEngineDialog;
    // Sets an engine up for an import run from the editor (or a preview: no
    // log lines, nothing written).
    void SetupRunEngine(tQELImporter &E, bool Preview);

    TNavPaneStyleManager JvNavPaneStyleManager{nptStandard};
    void ApplyThemeToToolBar(QToolBar *ToolBar);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void BuildLayout();
    void BuildTargetPage();
    void BuildMappingPanel();
    void BuildSourcePanel();
    void BuildOtherPages();
    void ConnectCommands();
    void UpdateTabCaption();
    void PageChanged(int Index);

    // Field list and mapping panel.
    int CurrentFieldRow() const;
    void SetCurrentFieldRow(int Row);
    void FieldsListAfterScroll();
    void FieldsListAfterPost(int Row);
    void LayoutMappingPanel();
    void PanelEdited(int Column);
    void cbMappingTypeExit();
    void gFieldsListTitleBtnClick(int Column);
    void Find2Click();
    void CommitFieldEdit();
    void ListFields(const TQELFieldDefs &Defs);
    TTargetSettings TargetSettings() const;
    void ApplyTargetSettings(const TTargetSettings &S);
    bool SourceEventFilter(QObject *Watched, QEvent *Event);

    // Source side.
    std::vector<int> ColumnWidths() const;
    // A width given (a configuration's, a fixed-width field's): readings keep it.
    void SetColumnWidth(int Column, int Width);
    void SetDataColumnCount(int Count);
    // The width that shows the column's values read and its four header bands whole.
    int ColumnFitWidth(int Column) const;
    // A width that follows the column's contents: later readings fit it again.
    void SetFittedWidth(int Column, int Width);
    // Fits the columns to the values read and their header bands (All:
    // every column; else those whose width no one gave). A fixed-width
    // source keeps its widths.
    void FitColumns(bool All);
    void ReadPreview();
    // The fields of another source start as a new grid's do.
    void StartNewSource();
    void FillRulerGrid();
    void AdaptSourcePanel();
    void cbTablesChange();
    void feAfterDialog(const QString &FileName);
    void deAfterDialog(const QString &Folder);
    void OnReaderRow(const TTrValues &Values);

    // Script side.
    TImpEdScript ScriptState();
    // The source fields a script of the editor names: one per grid column.
    TFieldMaps ScriptSourceFields() const;
    void ApplyScript(TImpEdScript S);
    void FollowSourceFieldNames(const TFieldMaps &Named);
    void SaveScriptTo(const QString &FileName);
    void TakeTemplateEdits();
    // The Template page's text, its passwords masked on the page only.
    void SetScriptPage(const QStringList &Lines);
    QStringList ScriptPageLines() const;
    QString RecentStoragePath() const;
    void SetRecentFile(int Index, const QString &FileName);
    bool IsRecentFile(const QString &FileName) const;
    void AddRecentFile(const QString &FileName);
    void SaveRecentFiles();
    QString DefaultFilePath(const QString &Name) const;
    QPrinter &Printer();
    void PrintLog(bool Preview);
    void BindPrint(TSqlEditorFrm *Frame, const QString &Title, std::function<QString()> DocumentTitle);

    bool FBuilt = false; // every widget is there
    bool FShownOnce = false;
    bool FStandaloneHidden = false;
    int FTheme = -1;
    int FSortColumn = fcNo;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    int FPage = 0;
    bool FStopReading = false;
    bool FPanelFilling = false;
    bool FSettingWidths = false;
    // Per data column: the user or a configuration gave its width, which
    // readings keep; other columns follow their contents.
    std::vector<bool> FColumnSized;
    // The source whose fields FSourceFields names (PreviewedSource); empty
    // before the first reading.
    QByteArray FFieldsSource;
    int FControlsOff = 0; // a command is visiting every row of the field list
    int FLogGeneration = 0; // a new log read ends the one in progress
    QString FRecent[5]; // the recent files, f1 first
    TScriptPasswords FHiddenPasswords; // what the Template page shows masked
    // The field list does not hold the rules of the script read last (its
    // target is not listed yet, or could not be): the field blocks of the
    // Template text are the rules, and a script written meanwhile keeps them.
    bool FBlocksOnPage = false;
    // The source field names of the script read last, until its source is
    // read: the names the source gives its fields then are followed.
    TFieldMaps FScriptNames;
    // Said by Check Script and by every run: the scripts they read are the
    // editor's own, rebuilt without the skipped lines.
    QStringList FScriptWarnings;
    std::unique_ptr<QPrinter> FPrinter;
};
