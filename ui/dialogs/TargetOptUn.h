#pragma once
// The target options dialog: the kind of target database, its connection and
// table, the separator of the SQL scripts, each kind's loading options, the
// transformation type and the rejected-records file format. The caller
// creates it, fills it, shows it modally, reads it after OK and deletes it.
//
// The mapping editor exchanges its target settings as one TTargetSettings:
// EditTargetSettings does its whole round (fill, list, show, read back), so
// which control decides CommitData and BatchSize is settled here only.

#include "DgUn.h"
#include "QelTypes.h"

#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class TDropDownCombo;
class TRadioGroup;
class TimpDM;

// What the mapping editor keeps of its target, under its script's names.
struct TTargetSettings {
    TDataTargetType TargetType = dtNone;
    TDataTargetRec TargetRec;
    bool UseOracleDirectPath = false;
    bool CommitData = false;
    bool FireTriggers = false;
    bool KeepIdentity = false;
    bool KeepNulls = false;
    bool CheckConstraints = false;
    bool WriteRejected = false;
    bool AbortOnError = false;
    int BatchSize = 0;         // SQL Server batch size, or the array size of the other kinds
    QString SqlSeparator;      // separator line of the SQL before/after scripts
    QString RejectedDelimiter; // an empty one is shown, and comes back, as "TAB"
    QString RejectedQuote;
};

class TTargetOptFrm : public TDlgFrm {
    Q_OBJECT
public:
    explicit TTargetOptFrm(QWidget *Owner = nullptr);
    ~TTargetOptFrm() override;

    // The editor's round. Fills the dialog from S (with DisableTargetDB the
    // kind, server, database, user name and password cannot be changed),
    // lists the target's tables first when UpdateTablesList is set and a kind
    // is chosen (a failing list is ignored), shows it modally and, on OK,
    // replaces S by EditorSettings(). False and S untouched on Cancel.
    // An editor applies TargetType, TargetRec, CommitData and BatchSize,
    // reads its field list again, then takes the rest.
    static bool EditTargetSettings(QWidget *Owner, int Theme, TTargetSettings &S, bool DisableTargetDB,
                                   bool UpdateTablesList);
    // Every control from S, as the editor opens the dialog.
    void SetEditorSettings(const TTargetSettings &S, bool DisableTargetDB);
    // The settings as the controls hold them: the kind and record, CommitData
    // from "Commit every Array" for Oracle and from the "Commit:" choice for
    // SQL Server and ODBC, BatchSize from "Batch Size:" for SQL Server and
    // "Array Size:" for the others, then the remaining boxes and texts.
    TTargetSettings EditorSettings();

    // Keeps T and selects its radio item (Oracle, SQL Server, any other ODBC).
    void SetTargetType(TDataTargetType T);
    TDataTargetType GetTargetType() const;
    // Keeps a copy and shows its texts; a transformation outside 0 to 4 leaves the choice.
    void SetTargetRec(const TDataTargetRec &Rec);
    // The kept copy with the five texts and the chosen transformation written in.
    TDataTargetRec GetTargetRec();
    // The connection as a source record, for the table browser.
    void TargetAsReaderConnection(TReaderConnection &Rec) const;
    void UpdateAdvancedPage();
    // The target's tables (views left out) into the table combo; raises EQelError.
    void RefreshTablesList();
    void SetTheme(int Theme) { FTheme = Theme; }
    int Theme() const { return FTheme; }

    QTabWidget *PC;
    TRadioGroup *cbDbType;
    QLabel *Label5;
    QComboBox *cbTdServer;
    QLineEdit *tdUserEdt;
    QLineEdit *tdPasswordEdt;
    QLabel *Label18;
    TDropDownCombo *DatabaseEd;
    TDropDownCombo *cbtdTables;
    QCheckBox *cbShowSystemTables;
    QComboBox *cbSeparator;
    QPushButton *btnOdbcAdmin;
    QPushButton *btnGetTablesList;
    QPushButton *btnBrowseData;
    QStackedWidget *pcAdv;
    TRadioGroup *rgOraclePathType;
    QSpinBox *rseArraySize;
    QCheckBox *cbCommit;
    QCheckBox *cbKeepIdentity;
    QCheckBox *cbCheckConstraints;
    QCheckBox *cbFireTriggers;
    QCheckBox *cbKeepNulls;
    QSpinBox *rseBatchSize;
    TRadioGroup *rgCommit;
    TRadioGroup *rgTransformation;
    QCheckBox *cbAbortOnError;
    QCheckBox *cbWriteRejected;
    QComboBox *cbDataDelimeter;
    QComboBox *cbDataQuote;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void BuildPages();
    void cbDbTypeChange();
    void btnGetTablesListClick();
    void cbtdTablesDropDown();
    void cbDataBaseClick();
    void btnBrowseDataClick();

    QFormLayout *FConnectionForm;
    std::unique_ptr<TimpDM> FDM;
    TDataTargetRec FTargetRec;
    int FTheme = 0;
};
