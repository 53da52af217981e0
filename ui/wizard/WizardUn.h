#pragma once
// The wizard form: 23 pages that collect one import or one export, a
// progress page that runs it and pages that show its log and rejected
// records. The control object creates one, sets its flags and controls, and
// shows it modally; it is hidden, not destroyed, when closed.
//
// Which page comes next and what a Next check says is decided by
// TWizardNavigator and the check functions (WizardNavigator.h); the export
// script by WizardExportScript.h; the run pages' texts by WizardRunText.h.
// The class is spread over files by concern: WizardUn.cpp (shell and
// navigation), WizardPagesUn.cpp (the collecting pages), WizardConnUn.cpp
// (connection pages and table lists), WizardConfigUn.cpp (settings and
// configurations), WizardRunUn.cpp (run, progress, preview, log, rejected).

#include "FileNameEdit.h"
#include "WizardNavigator.h"
#include "WizardRunText.h"

#include "QelTypes.h"

#include <QDialog>
#include <QImage>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QsciScintilla;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class TPreviewGridModel;
class TPreviewGridView;
class TPreviewMessage;
class QTimer;
class QToolButton;
class QTreeWidget;
class TDropDownCombo;
class TImpEdFrm;
class TSqlEditorFrm;
class TimpDM;
class tQELImporter;
class TWizardRouteMap;
class TWizardHeader;

class TWizardFrm : public QDialog {
    Q_OBJECT
public:
    explicit TWizardFrm(QWidget *Parent = nullptr);
    ~TWizardFrm() override;

    // ---- fields the control object sets before each showing
    bool FParseConnection = false;         // a configuration text supplies the connections
    bool FSourceConnectionEnabled = false; // import source connection controls
    bool FImportConnectionEnabled = false; // export (database tab) connection controls
    bool FTargetConnectionEnabled = false; // target connection controls

    // ---- run state
    bool FStopRequested = false;
    int FPreviewCount = 0;
    QString FExportFile;
    // Failed exports and SQL scripts of this export run, kept on the
    // progress page under the status.
    QStringList FExportErrors;
    // What reading the export configuration in force passed over; every
    // export run logs it and shows it.
    QStringList FExportConfigWarnings;
    // Files this run exported, each with its records.
    QList<TExportedFile> FExported;
    TDataTargetRec FTargetRec;
    TReaderConnection FSourceConnection;
    std::unique_ptr<TimpDM> FImpDM;

    // ---- pages and navigation
    // The host's page flag (the control switches the welcome, load, save and
    // SQL pages); a page shows when this flag, the operation and the source
    // type all allow it.
    void SetPageEnabled(TWizardPage Page, bool Enabled);
    bool IsPageEnabled(TWizardPage Page) const;
    TWizardPage ActivePage() const { return FActivePage; }
    // Makes Page the active page and runs its enter handler.
    void SetActivePage(TWizardPage Page);
    void ActivateFirstPage();
    QWidget *PageWidget(TWizardPage Page) const { return FPageWidgets[Page]; }
    QString PageTitle(TWizardPage Page) const;
    QString PageSubtitle(TWizardPage Page) const;
    // The navigator as the controls set it now.
    TWizardNavigator Navigator() const;
    // The wizard's buttons, as a user presses them.
    void NextClick();
    void BackClick();
    void StartClick();
    void LastClick();
    void FinishClick();
    void CancelClick();

    // The route map beside the pages and its picture.
    void SetShowBanner(bool Show);
    void SetWizardImage(const QImage &Image);
    // Loads the route map's picture from a file; False with a message when it
    // is no picture the program reads.
    bool LoadWizardImage(const QString &FileName, QString &Msg);

    // ---- mode
    bool IsExportMode() const;
    void SetExportMode(bool Export);
    void SetDefaultLogNames();

    // ---- settings records
    TReaderConnection GetSourceConnection();
    void SetSourceConnection(const TReaderConnection &C);
    TDataTargetRec GetTargetRec();
    void SetTargetRec(const TDataTargetRec &R);
    TDataTargetType GetTargetDbType() const;
    void SetTargetDbType(TDataTargetType T);
    void PushSettingsToEditor();

    // ---- configurations (no window is opened: problems come back as results)
    bool ApplyConfigText(const QString &Text, QString &Msg);
    QString BuildConfigText();
    bool LoadConfigFile(const QString &FileName, QString &Msg);
    bool SaveConfigFile(const QString &FileName, QString &Msg);
    // Whether Finish on the save page may write FileName: a file this showing
    // did not open or save is replaced only when the user agrees.
    bool MayReplaceConfigFile(const QString &FileName);
    // What choosing a file in the load page's dialog does: loads it, then
    // selects "Open configuration", or with "Open Configuration and Run"
    // starts the run on the progress page.
    bool feOpenAfterDialog(const QString &FileName, QString &Msg);
    void BuildExportScript(QStringList &Lines);
    void ParseExportScript(const QStringList &Lines);

    // ---- texts of the SQL editors and the source table list
    QString SqlBeforeText() const;
    void SetSqlBeforeText(const QString &Text);
    QString SqlAfterText() const;
    void SetSqlAfterText(const QString &Text);
    QString SelectStatementText() const;
    void SetSelectStatementText(const QString &Text);
    QStringList SourceTableItems() const;
    void SetSourceTableItems(const QStringList &Items);

    // ---- connection pages
    void RefreshSourceTables();
    void RefreshTargetTables();
    QStringList lb; // every table of the source; lbAlTables shows those the search matches

    // ---- runs
    // Starts a run on the progress page at the timer's next tick; False with
    // the reason when there is nothing to run or a run is going on (the
    // reason is empty when the mapping check showed its own messages).
    bool StartRun(QString &Msg);
    // Goes to the progress page and runs at the timer's next tick without a
    // check first: the tick's check shows and logs why a run cannot start.
    // For runs nobody may be watching (a host's Execute, a configuration on
    // the command line).
    void ScheduleRun();
    bool IsRunning() const { return FRunning; }
    // Why the run last started in this showing failed: the mapping check
    // refused its configuration, or it ran and failed (an import that
    // failed or was aborted, an export or SQL script that failed). Empty
    // when it finished or was stopped, or when none ran.
    const QString &RunFailure() const { return FRunFailure; }
    void RefreshDataPreview();


    // ---- controls, named as the form's published components
    QStringList MScript;
    TImpEdFrm *ise; // the mapping editor on the mapping page
    QTimer *Timer1;
    TWizardRouteMap *RouteMapSteps;
    QLabel *Version;
    // OpenP
    QRadioButton *rbCreateConf, *rbOpenConf, *rbOpenRun;
    TFileNameEdit *feOpen;
    // OperationTypeP
    QRadioButton *rbImport, *rbExport;
    // DSTypeP
    QRadioButton *rbText, *rbExcel, *rbOdbc, *rbAccess, *rbDBF, *rbMSSQL, *rbOracle;
    // UseMaskP
    QStackedWidget *pcSourceFile;
    TFileNameEdit *feText, *deDBF;
    QGroupBox *gbFilesMask, *gbVersion;
    QLineEdit *TEXTMaskEdt;
    QCheckBox *cbTEXTUseMask;
    QComboBox *cbExcelVersion, *cbAccessVersion;
    QPlainTextEdit *smEditor;
    // TextExcelP
    QGroupBox *rgDataFormat, *gbFormat, *gbLines;
    QRadioButton *rbFixed, *rbDelimited;
    QComboBox *cbFileEncoding, *cbDataDelimeter, *cbDataQuote, *cbLineTerminator;
    QSpinBox *rseHeaderLines, *rseFooterLines;
    // CrossTableP
    QCheckBox *StepCbx;
    QGroupBox *gbSteps;
    QSpinBox *StartPosition, *Steps, *StepLength;
    // OdbcSourceP
    QStackedWidget *pcSourceConnection;
    QLabel *DSLbl, *DatabaseLbl, *Label39, *Label42;
    QComboBox *cbODBC, *cbDatabase2, *cbDbType2, *cbServer, *cbDatabase, *cbSqlDelimiter;
    QLineEdit *UserEdt, *PasswordEdt, *UserEd, *PasswordEd;
    QPushButton *btnOdbcAdmin, *bthTestConnection, *sbODBCManager, *sbTestConnection;
    // ODBCSourceTypeP
    QRadioButton *rbOdbcTables, *rbOdbcStatemet;
    // SourceIsTableOrSqlP
    QStackedWidget *pc;
    QLineEdit *JvIncSearch, *ODBCMaskEdt;
    QListWidget *lbAlTables, *lbSourceTables;
    QToolButton *sbRight, *sbLeft, *sbRightAll, *SbLeftAll;
    QCheckBox *cbODBCUseMask, *cbShowSystemTables;
    QPushButton *btnGetTablesList;
    TSqlEditorFrm *SqlEditorSource;
    // TargetConnectionP
    QComboBox *cbDbType, *cbTdServer, *DatabaseEd, *cbtdTables, *cbSeparator;
    QLabel *Label17, *Label18;
    QLineEdit *tdUserEdt, *tdPasswordEdt;
    QCheckBox *cbShowTargetSystemTables;
    QPushButton *JvgSpeedButton1, *JvgSpeedButton2, *sbTestTargetConnection;
    QStackedWidget *pcAdv;
    QRadioButton *rbDPL, *rbCP, *RadioButton1, *rbOnceCompleted;
    QSpinBox *rseArraySize, *rseBatchSize;
    QCheckBox *cbCommit, *cbKeepIdentity, *cbCheckConstraints, *cbFireTriggers, *cbKeepNulls;
    // TransformationsP
    QRadioButton *rbADD, *rbADDUPDATE, *rbUPDATE, *rbDELETE, *rbADDONLY;
    // DataPreviewP
    QSpinBox *rseRecords;
    TPreviewGridView *sg;
    TPreviewGridModel *PreviewRows;
    TPreviewMessage *lbPreviewMessage; // why the preview shows nothing, or what the reader warned of
    // SqlBeforeP, SqlAfterP
    TSqlEditorFrm *SqlEditorBefore, *SqlEditorAfter;
    // TargetFileP
    QStackedWidget *pcExport;
    TFileNameEdit *deExport, *feExport;
    // LoggingP
    QCheckBox *cbLogFile, *cbRejectedRecords;
    QGroupBox *gbLogFile, *gbRejectedFile;
    TFileNameEdit *feLog, *feRejected;
    QComboBox *cbRDelimiter, *cbRQuote;
    // ReadyP, ProgressP
    QLabel *ReadyLabel, *MStatus;
    QProgressBar *pb;
    QPushButton *BtnCancel;
    // LogP
    QToolButton *tbPrintLog, *ToolButton30, *tbClearLog;
    QTreeWidget *lvLog;
    QMenu *pmLog;
    // RejectedP
    TSqlEditorFrm *seRejected;
    QsciScintilla *smLog; // hidden: the log file as it prints
    // SaveP
    TFileNameEdit *feSave;
    QCheckBox *cbSave;
    // the wizard's buttons
    QPushButton *StartButton, *LastButton, *BackButton, *NextButton, *FinishButton, *CancelButton, *HelpButton;

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void reject() override;

private:
    // building (one per file)
    void BuildShell();
    void BuildCollectingPages();
    void BuildConnectionPages();
    void BuildRunPages();
    QWidget *AddPage(TWizardPage Page);
    void UpdateButtons();
    void MoveTo(int Page);
    void RunEnterHandler(TWizardPage Page);
    // The page's Next handler; False stops the move.
    bool RunNextHandler(TWizardPage Page);
    void SetPageTitle(TWizardPage Page, const QString &Title);
    void SetPageSubtitle(TWizardPage Page, const QString &Subtitle);
    bool Check(const QString &Message); // shows a failed check; True when it passed
    // Makes the editor's field list that of the wizard's target: listed again
    // when Again, else only when not listed yet or for another target.
    void ListTargetFields(bool Again);
    QByteArray ListedTargetKey(); // the wizard's target: type, server, database and table

    // collecting pages
    TDataSourceType SelectedSourceType() const;
    void rbTextClick();
    void DSTypePEnterPage();
    bool OpenPNextButtonClick();
    bool UseMaskPNextButtonClick();
    void UseMaskPEnterPage();
    void feTextAfterDialog(const QString &Name);
    void ShowSourceFile(const QString &Name);
    void tsSourceDBFShow();
    void MappingPEnterPage();
    bool SqlBeforePNextButtonClick();
    bool LoggingPNextButtonClick();
    void FormShow();

    // connection pages
    void OdbcSourcePEnterPage();
    bool OdbcSourcePNextButtonClick();
    void CopyDatabaseTabToTarget();
    void CopyTargetToDatabaseTab();
    void bthTestConnectionClick();
    void sbTestConnectionClick();
    void sbTestTargetConnectionClick();
    void btnOdbcAdminClick();
    // Box lists the server's databases; CopyTo, when given, gets the same list.
    void FillDatabases(TDropDownCombo *Box, const QString &Server, const QString &User, const QString &Password,
                       QComboBox *CopyTo);
    void cbDbType2Change();
    void cbDbTypeChange();
    void ShowSourceOrStatement(); // the view part of rbOdbcTablesClick
    void rbOdbcTablesClick();
    void ODBCSourceTypePEnterPage();
    bool ODBCSourceTypePNextButtonClick();
    void SourceIsTableOrSqlPEnterPage();
    bool SourceIsTableOrSqlPNextButtonClick();
    void JvIncSearchChange();
    void ODBCMaskEdtChange();
    void sbRightClick();
    void sbLeftClick();
    void sbRightAllClick();
    void SbLeftAllClick();
    void SqlEditorFrmtbBuildSqlClick();
    void TargetConnectionPEnterPage();
    bool TargetConnectionPNextButtonClick();
    void SqlBeforePEnterPage();

    // run pages
    void ReadyPEnterPage();
    bool ReadyPNextButtonClick();
    bool MappingPNextButtonClick();
    // False with the reason when the run cannot start: a run going on, the
    // target's fields not listed, or the mapping check refusing.
    bool CheckRunnable(QString &Msg);
    bool PrepareRun(QString &Msg);
    // Empties the progress page and starts the timer for a new run (not during one).
    void ArmRun();
    void Timer1Timer();
    void QELImpPreviewData(const TQELFieldDefs &Data, bool &StopLoad, bool Rejected, int RecNo, int Step);
    // How the run ended; the page says so, but for the completion lines of
    // a finished run.
    TRunState RunImportSteps(tQELImporter &Engine);
    TRunState RunExportSteps(tQELImporter &Engine);
    // The button and the subtitle say how the run ended.
    void EndRun(TRunState State);
    void ExportOne(tQELImporter &Engine, const QString &Sql, const QString &FileName);
    void ExportFailed(tQELImporter &Engine, const QString &Msg);
    // A SQL script of an export that failed (Failures: RunSqlScript's count).
    void ScriptFailed(tQELImporter &Engine, const QString &Section, int Failures);
    void tQELImporter1Progress(TStatusInfo &Value, bool &StopLoad);
    void ShowStatus(const QStringList &Lines);
    void AddStatus(const QStringList &Lines);
    void LogPEnterPage();
    void tbClearLogClick();
    void PrintLog(bool Preview);
    void RejectedPEnterPage();
    void SaveRejected();

    TWizardPage FActivePage = wpWelcome;
    std::array<bool, wpCount> FHostEnabled{};
    QWidget *FPageWidgets[wpCount] = {};
    QString FTitles[wpCount], FSubtitles[wpCount];
    TWizardHeader *FHeader = nullptr;
    QStackedWidget *FPages = nullptr;
    bool FRunning = false;
    QString FRunFailure;
    bool FListing = false;        // a table list is being filled (lists that load on focus)
    bool FNavigating = false;
    bool FLoadingLog = false;
    QString FLoadedConfig;          // the configuration file last loaded
    QString FShownSourceFile;       // the source file smEditor shows
    // Configuration files loaded or saved since the last showing ended, or
    // that the user agreed to replace: the save page writes them without asking.
    QStringList FOwnConfigFiles;
    QByteArray FListedTarget;       // the target whose fields the editor listed last
    std::unique_ptr<QPrinter> FPrinter; // kept from one print of the log to the next
};
