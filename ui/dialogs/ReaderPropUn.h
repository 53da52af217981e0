#pragma once
// The source options dialog: the source kind, its file, folder or database
// connection, the tables or the statement to read, the text format, the
// pivot-table layout and the rejected-records file format, all of one
// TReaderConnection. The caller creates it, fills it with SetConnection,
// shows it modally, reads it with GetConnection after OK and deletes it.
//
// The mapping editor hands its whole source record in and takes a whole one
// back through EditSourceConnection, which does the editor's round.

#include "DgUn.h"
#include "QelTypes.h"

#include <QString>
#include <QStringList>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TSqlEditorFrm;
class TDropDownCombo;
class TFileNameEdit;
class TNavPaneStyleManager;
class TRadioGroup;
class TimpDM;

class TReaderPropFrm : public TDlgFrm {
    Q_OBJECT
public:
    explicit TReaderPropFrm(QWidget *Owner = nullptr);
    ~TReaderPropFrm() override;

    // The editor's round. In: the editor's source record, its theme and tool
    // bar style (null: the shared one), and its two switches: with
    // DisableODBCDataSource the server, user name, password, database and the
    // ODBC, SQL Server and Oracle kinds cannot be changed (and a database
    // source opens without its "General" page); with UpdateTablesList a
    // database source's tables are listed before the dialog shows (a failing
    // list is ignored). The rejected-file format and the description are not
    // shown; they pass through. Out, on OK only: Rec := the dialog's record,
    // read into a fresh record, so its SourceTable is the first of the chosen
    // tables. False and Rec untouched on Cancel.
    static bool EditSourceConnection(QWidget *Owner, int Theme, TReaderConnection &Rec, bool DisableODBCDataSource,
                                     bool UpdateTablesList, const TNavPaneStyleManager *ToolBarStyle = nullptr);

    // Keeps a copy and fills the controls; an ODBC, DBF, Access or Excel source
    // then lists its tables.
    void SetConnection(const TReaderConnection &Rec);
    // The controls into Rec. SourceTable stays when it is one of the chosen
    // tables, else becomes the first of them. An encoding or version the lists
    // cannot show comes back as it was given unless the user picked an item.
    void GetConnection(TReaderConnection &Rec);
    void FillServerList();
    // The source's table names into lb, then the search and the mask apply.
    // A failing list keeps lb and shows the error (or not, when told so);
    // False then.
    bool RefreshTablesList(bool ShowErrors = true);
    // With "Use Mask to find tables to load" ticked and a mask given, "Source
    // Tables:" := the tables of "All Tables:" the mask matches (case counts).
    void ApplyTableMask();
    void SetTheme(int Theme) { FTheme = Theme; }
    int Theme() const { return FTheme; }

    QStringList lb; // every table of the source, as last listed

    QTabWidget *PageControl1;
    QWidget *tsGeneral, *tsODBC, *tsText, *tsRejected;
    // General
    QLabel *lblDescription;
    QLineEdit *DescriptionEdt;
    QGroupBox *gbSourceType;
    QButtonGroup *SourceTypeGroup; // ids are the source types
    QRadioButton *rbText, *rbExcel, *rbAccess, *rbDBF, *rbOdbc, *rbMSSQL, *rbOracle, *rbUser;
    // connection page
    QFormLayout *ConnectionForm;
    QLabel *lblServer;
    QComboBox *cbODBC;
    QPushButton *btnOdbcAdmin;
    TDropDownCombo *DatabaseEd;
    QLineEdit *UserEdt, *PasswordEdt;
    TFileNameEdit *fe;
    QCheckBox *cbEXCELUseMask;
    QLineEdit *EXCELMaskEdt;
    TFileNameEdit *de;
    QComboBox *cbExcelVersion, *cbAccessVersion;
    QGroupBox *gbSourceIs;
    QRadioButton *rbOdbcTables, *rbOdbcStatemet;
    QStackedWidget *pc;
    QWidget *tsTable, *tsStatement;
    QLineEdit *JvIncSearch;
    QListWidget *lbAlTables, *lbSourceTables;
    QToolButton *sbRight, *sbLeft, *sbRightAll, *SbLeftAll;
    QCheckBox *cbODBCUseMask;
    QLineEdit *ODBCMaskEdt;
    QCheckBox *cbShowSystemTables, *cbDisableBulkFetch;
    QPushButton *btnGetTablesList, *btnBrowseData;
    TSqlEditorFrm *SqlEditorFrm;
    // Text
    QCheckBox *cbTEXTUseMask;
    QLineEdit *TEXTMaskEdt;
    QComboBox *cbFileEncoding;
    TRadioGroup *rgDelimited;
    QComboBox *cbDataDelimeter, *cbDataQuote, *cbLineTerminator;
    QGroupBox *gbLinesToSkip;
    QSpinBox *seHeader, *seFooter;
    QGroupBox *StepCbx;
    QSpinBox *seFirstField, *seBlocks, *seBlockLength;
    // Rejected File
    QComboBox *cbRDelimeter, *cbRQuote;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    QWidget *BuildGeneralPage();
    QWidget *BuildConnectionPage();
    QWidget *BuildTablePage();
    QWidget *BuildTextPage();
    QWidget *BuildRejectedPage();
    void Connect();
    TDataSourceType CheckedType() const;
    QStringList SourceTableNames() const;
    void SetSourceTables(QStringList Names);
    void ShowStatementPage();
    void cbDataProviderChange();
    void JvIncSearchChange();
    void MoveRight();
    void MoveLeft();
    void btnGetTablesListClick();
    void btnBrowseDataClick();
    void tbBuildSqlClick();
    void DatabaseEdEnter();
    void OKBtnClick();

    QWidget *FServerRow, *FMaskRow, *FVersionRow;
    std::unique_ptr<TimpDM> FDM;
    TReaderConnection FConnection;
    int FTheme = 0;
    const TNavPaneStyleManager *FToolBarStyle = nullptr;
};
