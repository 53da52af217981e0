// The source options dialog: the record it edits, each kind's layout, the
// checks of OK, the table lists it reads through the connection browser,
// the table moves and filters, and the round the mapping editor makes.

#include "DialogControls.h"
#include "ConnectionDlgTestSupport.h"
#include "FileNameEdit.h"
#include "FormStorageUn.h"
#include "OdbcTestSupport.h"
#include "OracleFake.h"
#include "ReaderPropRules.h"
#include "ReaderPropUn.h"
#include "SqlEditorUn.h"
#include "UiTestSupport.h"
#include "fuAQBuilder.h"
#include "qelDataReaderUn.h"
#include "qeltools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

using namespace vxtest;

namespace {
// A source that needs no listing when it is set.
TReaderConnection fullRecord()
{
    // The values are set so each field can be told apart after a round trip. SourceTables mixes a
    // quoted name with a space, a quoted name holding the separator, one with doubled quotes and a
    // plain name. RecordRoundTrip expects them split, unquoted and sorted as a;b, ORDER LINES,
    // ORDERS, say "hi".
    TReaderConnection c;
    c.Name = "Customers of 2023";
    c.ConnectionId = 42;
    c.SourceType = dsSqlServer;
    c.FileUseMask = true;
    c.FileMask = "*.csv";
    c.SourceFile = "/data/in.csv";
    c.SourceDirectory = "/data";
    c.FileEncoding = feUtf16LE;
    c.Delimited = true;
    c.Delimiter = "TAB";
    c.LineTerminator = "{LF}";
    c.Quote = "\"";
    c.HeaderLines = 2;
    c.FooterLines = 1;
    // Both fields share "srv", and RecordRoundTrip reads each of them back as srv.
    c.ServerName = c.OracleDatabase = "srv";
    c.Database = "sales";
    c.UserName = "sa";
    // The semicolon and braces have meaning inside ODBC connection strings, so this checks that
    // the password comes back unaltered.
    c.Password = "pw;{x}";
    c.SourceIsTable = true;
    c.SourceTables = "\"ORDER LINES\";\"a;b\";\"say \"\"hi\"\"\";ORDERS";
    c.SourceTable = "ORDERS";
    // The CR LF inside the statement must survive the editor round trip; RecordRoundTrip compares
    // it with the input.
    c.SelectStatement = "select *\r\nfrom ORDERS";
    c.OdbcUseMask = true;
    c.OdbcMask = "ORD*";
    c.ShowSystemTables = true;
    c.DisableBulkFetch = true;
    c.CrossTable = true;
    c.FirstField = 3;
    c.Blocks = 4;
    c.BlockLength = 5;
    c.RejectedDelimiter = "|";
    c.RejectedQuote = "\"";
    c.ExcelVersion = 0;
    c.AccessVersion = 0;
    return c;
}

// An ODBC source on a SQLite file: a connection string is taken as one only
// without a user name and password.
TReaderConnection sqliteSource(const TSqliteDb &Db)
{
    // UserName and Password stay empty and SourceTables is unset, so ServerName holds the whole
    // SQLite connection string.
    TReaderConnection c;
    c.SourceType = dsODBC;
    c.SourceIsTable = true;
    c.ServerName = WideToAnsi(Db.ConnectionString());
    return c;
}

void createTables(const TSqliteDb &Db, const QStringList &Names)
{
    // Each name is double-quoted so that names with a space, such as "NEW TABLE" or "Sheet 2", can
    // be created. All statements run in one ExecSql call, and msg is printed if it fails.
    QStringList sql;
    for (const QString &n : Names)
        sql << "create table \"" + n + "\"(x int)";
    QString msg;
    ASSERT_TRUE(ExecSql(Db.ConnectionString(), sql, msg)) << msg.toStdString();
}

// Replaces the query builder while it lives.
struct TBuilderStub {
    // These hold the arguments of the most recent call, so a test can inspect what the dialog
    // passed in.
    QString Connection, Sql;
    int Theme = -1;
    // Must be set before the builder is triggered: calling an empty std::function throws
    // std::bad_function_call.
    std::function<QString(const QString &)> Answer;
    TBuilderStub()
    {
        // QueryBuilderRun() returns an assignable slot, and the lambda captures this. The stub
        // must therefore outlive every trigger made while it is installed.
        QueryBuilderRun() = [this](QWidget *, const QString &Cs, const QString &S, int T) {
            Connection = Cs;
            Sql = S;
            Theme = T;
            // The string Answer returns becomes the builder's result. An exception thrown by
            // Answer reaches the dialog, which BuildSqlThroughTheQueryBuilder relies on.
            return Answer(S);
        };
    }
    // The slot is emptied on destruction, so later tests such as BuildSqlInTheQueryBuilder reach
    // the real query builder again.
    ~TBuilderStub() { QueryBuilderRun() = nullptr; }
};
} // namespace

TEST(TReaderPropFrm, StartsAsThePartSays)
{
    TReaderPropFrm dlg;
    EXPECT_EQ(dlg.windowTitle(), "Data Reader Properties");
    EXPECT_FALSE(dlg.fs.Active);
    EXPECT_TRUE(dlg.rbText->isChecked());
    // rbUser is hidden here, and EachKindsLayout skips it when it clicks through the kinds.
    EXPECT_TRUE(dlg.rbUser->isHidden());
    EXPECT_EQ(dlg.rbUser->text(), "Entered by the User");
    // Button ids in the group equal the TDataSourceType values. EachKindsLayout relies on this to
    // turn a clicked button into a type.
    EXPECT_EQ(dlg.SourceTypeGroup->id(dlg.rbExcel), dsExcel);
    EXPECT_EQ(dlg.cbExcelVersion->currentText(), "Excel 2007");
    EXPECT_EQ(dlg.cbAccessVersion->currentText(), "Access 2007");
    EXPECT_EQ(dlg.cbFileEncoding->currentText(), "Auto");
    // The comparison is exact, so the trailing space in the fourth item is part of what is
    // checked.
    EXPECT_EQ(items(dlg.cbFileEncoding), (QStringList{"Auto", "Ansi", "UTF-8", "UTF-16LE ", "UTF-16BE"}));
    EXPECT_EQ(items(dlg.cbLineTerminator), (QStringList{"{CR}+{LF}", "{LF}+{CR}", "{LF}", "{CR}", "{EOF}"}));
    // The data delimiter and the rejected-file delimiter share one list and the same default, ",".
    for (QComboBox *c : {dlg.cbDataDelimeter, dlg.cbRDelimeter}) {
        EXPECT_EQ(items(c), (QStringList{",", ";", "/", "\\", "|", "TAB", "SPACE"}));
        EXPECT_EQ(c->currentText(), ",");
    }
    for (QComboBox *c : {dlg.cbDataQuote, dlg.cbRQuote}) {
        EXPECT_EQ(items(c), (QStringList{"'", "\""}));
        EXPECT_EQ(c->currentText(), "'");
    }
    // Only list choices where typing is discarded.
    EXPECT_FALSE(dlg.cbExcelVersion->isEditable() || dlg.cbAccessVersion->isEditable() ||
                 dlg.cbLineTerminator->isEditable());
    // Header and footer counts may be zero. First field, blocks and block length start at 1 and
    // cannot go below it.
    EXPECT_EQ(dlg.seHeader->minimum(), 0);
    EXPECT_EQ(dlg.seFooter->minimum(), 0);
    for (QSpinBox *s : {dlg.seFirstField, dlg.seBlocks, dlg.seBlockLength}) {
        EXPECT_EQ(s->minimum(), 1);
        EXPECT_EQ(s->value(), 1);
    }
    EXPECT_EQ(dlg.seFirstField->toolTip(), "First Field No within the Cross Table");
    EXPECT_EQ(dlg.PasswordEdt->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.JvIncSearch->toolTip(), "Incremental Search");
    EXPECT_EQ(dlg.ODBCMaskEdt->toolTip(), "Mask");
    // The statement editor offers search, replace and "Build Sql" only.
    QStringList shown;
    // Only visible actions are collected, in the toolbar's order, so the expected list also pins
    // that order.
    for (QAction *a : dlg.SqlEditorFrm->tb->actions())
        if (a->isVisible())
            shown << a->objectName();
    EXPECT_EQ(shown, (QStringList{"tbSearch", "tbReplace", "tbBuildSql"}));
    EXPECT_EQ(dlg.SqlEditorFrm->tbBuildSql->text(), "Build Sql");
    EXPECT_TRUE(dlg.SqlEditorFrm->LogPanel->isHidden());
    EXPECT_EQ(dlg.PageControl1->tabText(0), "General");
    EXPECT_EQ(dlg.PageControl1->tabText(3), "Rejected File");

    // A negative line count cannot be typed.
    dlg.seHeader->selectAll();
    // selectAll first makes the typed keys replace the current text. interpretText then commits it
    // without a focus change.
    QTest::keyClicks(dlg.seHeader, "-5");
    dlg.seHeader->interpretText();
    // Only the lower bound is checked, not which value the spin box ends up with.
    EXPECT_GE(dlg.seHeader->value(), 0);
}

TEST(TReaderPropFrm, RecordRoundTrip)
{
    TReaderPropFrm dlg;
    const TReaderConnection in = fullRecord();
    dlg.SetConnection(in);
    // The expected order shows a case-insensitive sort: "a;b" comes before "ORDER LINES" even
    // though 'O' precedes 'a' in ASCII. A space sorts before 'S', which places "ORDER LINES"
    // before "ORDERS".
    EXPECT_EQ(items(dlg.lbSourceTables), (QStringList{"a;b", "ORDER LINES", "ORDERS", "say \"hi\""}));
    TReaderConnection out;
    dlg.GetConnection(out);
    EXPECT_EQ(out.Name, in.Name);
    EXPECT_EQ(out.ConnectionId, 42);
    EXPECT_EQ(out.SourceType, dsSqlServer);
    EXPECT_EQ(out.SourceFile, in.SourceFile);
    EXPECT_EQ(out.SourceDirectory, in.SourceDirectory);
    EXPECT_EQ(out.FileEncoding, in.FileEncoding);
    EXPECT_EQ(out.Delimited, true);
    EXPECT_EQ(out.Delimiter, "TAB");
    EXPECT_EQ(out.LineTerminator, "{LF}");
    EXPECT_EQ(out.Quote, "\"");
    EXPECT_EQ(out.HeaderLines, 2);
    EXPECT_EQ(out.FooterLines, 1);
    EXPECT_EQ(out.ServerName, "srv");
    EXPECT_EQ(out.OracleDatabase, "srv");
    EXPECT_EQ(out.Database, "sales");
    EXPECT_EQ(out.UserName, "sa");
    EXPECT_EQ(out.Password, "pw;{x}");
    EXPECT_TRUE(out.SourceIsTable);
    // The written SourceTables is not compared as text. Splitting it again must give the same four
    // names, so the quoting survives the write.
    EXPECT_EQ(SplitTableList(AnsiToWide(out.SourceTables)),
              (QStringList{"a;b", "ORDER LINES", "ORDERS", "say \"hi\""}));
    // out started as a default record with an empty SourceTable.
    EXPECT_EQ(out.SourceTable, "a;b"); // the fresh record had none: the first of the sorted list
    EXPECT_EQ(out.SelectStatement, in.SelectStatement);
    EXPECT_TRUE(out.OdbcUseMask);
    EXPECT_EQ(out.OdbcMask, "ORD*");
    EXPECT_TRUE(out.ShowSystemTables);
    EXPECT_TRUE(out.DisableBulkFetch);
    EXPECT_TRUE(out.CrossTable);
    EXPECT_EQ(out.FirstField, 3);
    EXPECT_EQ(out.Blocks, 4);
    EXPECT_EQ(out.BlockLength, 5);
    EXPECT_EQ(out.RejectedDelimiter, "|");
    EXPECT_EQ(out.RejectedQuote, "\"");
    EXPECT_EQ(out.ExcelVersion, 0);
    EXPECT_EQ(out.AccessVersion, 0);
    // The file mask is read back from the pair of the chosen kind only.
    EXPECT_FALSE(out.FileUseMask);
    EXPECT_TRUE(out.FileMask.isEmpty());

    // A source table that is one of the chosen tables stays.
    TReaderConnection again = in;
    dlg.GetConnection(again);
    EXPECT_EQ(again.SourceTable, "ORDERS");
    again.SourceTable = "MISSING";
    dlg.GetConnection(again);
    EXPECT_EQ(again.SourceTable, "a;b");
    // Nothing chosen: none.
    dlg.SbLeftAll->click();
    dlg.GetConnection(again);
    EXPECT_TRUE(again.SourceTable.isEmpty());
    EXPECT_TRUE(again.SourceTables.isEmpty());
}

TEST(TReaderPropFrm, FileMaskOfTheChosenKind)
{
    TReaderPropFrm dlg;
    // fullRecord has FileUseMask true and mask "*.csv". As a text source, those are what come
    // back, and the Excel pair edits below are ignored.
    TReaderConnection in = fullRecord();
    in.SourceType = dsText;
    dlg.SetConnection(in);
    dlg.cbEXCELUseMask->setChecked(false);
    dlg.EXCELMaskEdt->setText("*.xls");
    TReaderConnection out;
    dlg.GetConnection(out);
    EXPECT_TRUE(out.FileUseMask);
    EXPECT_EQ(out.FileMask, "*.csv");

    // An Excel kind reads cbEXCELUseMask and EXCELMaskEdt instead, giving false and "*.xls".
    dlg.rbExcel->setChecked(true);
    dlg.GetConnection(out);
    EXPECT_FALSE(out.FileUseMask);
    EXPECT_EQ(out.FileMask, "*.xls");
    // Access reads the same pair as Excel, so the "x" put into out is overwritten with "*.xls".
    dlg.rbAccess->setChecked(true);
    out.FileMask = "x";
    dlg.GetConnection(out);
    EXPECT_EQ(out.FileMask, "*.xls");

    // A DBF kind writes neither field, so the values placed in out beforehand stay.
    dlg.rbDBF->setChecked(true);
    out.FileUseMask = true;
    out.FileMask = "kept";
    dlg.GetConnection(out);
    EXPECT_TRUE(out.FileUseMask);
    EXPECT_EQ(out.FileMask, "kept");
}

TEST(TReaderPropFrm, ValuesTheListsCannotShowAreKept)
{
    TReaderPropFrm dlg;
    TReaderConnection in = fullRecord();
    // None of these values has an entry in its combo. The line terminator is in lower case while
    // the list holds "{LF}".
    in.FileEncoding = feUtf32LE;
    in.ExcelVersion = 7;
    in.AccessVersion = 1;
    in.LineTerminator = "{lf}";
    dlg.SetConnection(in);
    // With no entry the encoding combo shows index -1. GetConnection still writes back the
    // record's feUtf32LE, as with both versions.
    EXPECT_EQ(dlg.cbFileEncoding->currentIndex(), -1);
    // The terminator matched case-insensitively, so the upper-case list text is what gets written
    // back.
    EXPECT_EQ(dlg.cbLineTerminator->currentText(), "{LF}");
    TReaderConnection out;
    dlg.GetConnection(out);
    EXPECT_EQ(out.FileEncoding, feUtf32LE);
    EXPECT_EQ(out.ExcelVersion, 7);
    EXPECT_EQ(out.AccessVersion, 1);
    EXPECT_EQ(out.LineTerminator, "{LF}");
    // A pick by the user is written.
    dlg.cbFileEncoding->setCurrentIndex(2);
    dlg.cbExcelVersion->setCurrentIndex(1);
    dlg.GetConnection(out);
    EXPECT_EQ(out.FileEncoding, feUtf8);
    EXPECT_EQ(out.ExcelVersion, 1);

    // An empty terminator gets the first one when shown.
    in.LineTerminator.clear();
    TReaderPropFrm shown;
    shown.SetConnection(in);
    EXPECT_EQ(shown.cbLineTerminator->currentText(), "");
    shown.show();
    EXPECT_EQ(shown.cbLineTerminator->currentText(), "{CR}+{LF}");
}

TEST(TReaderPropFrm, EachKindsLayout)
{
    // The fake prompts catch any message a click might raise while the kinds are walked.
    TFakePrompts prompts;
    TReaderPropFrm dlg;
    dlg.show();
    for (QAbstractButton *b : dlg.SourceTypeGroup->buttons()) {
        if (b == dlg.rbUser)
            continue;
        b->click();
        const auto type = TDataSourceType(dlg.SourceTypeGroup->id(b));
        SCOPED_TRACE(int(type));
        // ReaderLayout(type) is the table each kind's tab, widget visibility, captions and file
        // filter are compared against.
        const TReaderLayout l = ReaderLayout(type);
        QTabWidget *p = dlg.PageControl1;
        EXPECT_EQ(p->isTabVisible(p->indexOf(dlg.tsText)), l.TextTab);
        EXPECT_EQ(p->isTabVisible(p->indexOf(dlg.tsODBC)), l.ConnectionTab);
        EXPECT_TRUE(p->isTabVisible(p->indexOf(dlg.tsGeneral)));
        EXPECT_TRUE(p->isTabVisible(p->indexOf(dlg.tsRejected)));
        if (l.ConnectionTab)
            EXPECT_EQ(p->tabText(p->indexOf(dlg.tsODBC)), l.ConnectionCaption);
        // Looks a widget up by object name and checks visibility relative to the page holding it:
        // tsText when that is its parent, otherwise tsODBC. A hidden page does not count, only the
        // widget's own hiding.
        auto shown = [&](const char *Name) {
            auto *w = dlg.findChild<QWidget *>(Name);
            EXPECT_TRUE(w) << Name;
            return w && w->isVisibleTo(w->parentWidget() == dlg.tsText ? dlg.tsText : dlg.tsODBC);
        };
        EXPECT_EQ(shown("gbLinesToSkip"), l.TextTab);
        EXPECT_EQ(shown("cbDisableBulkFetch"), l.OdbcAdmin);
        // With no administrator setting stored, the button stays hidden for every kind; see
        // OdbcAdministratorForOdbcOnly.
        EXPECT_FALSE(shown("btnOdbcAdmin")); // no administrator command set
        for (const char *name : {"UserEdt", "PasswordEdt", "lblUser", "lblPassword"})
            EXPECT_EQ(shown(name), l.Login) << name;
        for (const char *name : {"fe", "lblFile", "cbEXCELUseMask", "EXCELMaskEdt"})
            EXPECT_EQ(shown(name), l.FileEdit) << name;
        EXPECT_EQ(shown("de"), l.FolderEdit);
        EXPECT_EQ(shown("DatabaseEd"), l.Database);
        EXPECT_EQ(shown("lblDatabase"), l.Database);
        EXPECT_EQ(shown("cbExcelVersion"), l.ExcelVersion);
        EXPECT_EQ(shown("cbAccessVersion"), l.AccessVersion);
        // The shared version label is shown when either version combo is.
        EXPECT_EQ(shown("lblVersion"), l.ExcelVersion || l.AccessVersion);
        EXPECT_EQ(shown("cbODBC"), l.Server);
        // Caption and filter are checked only for kinds whose layout gives one.
        if (!l.ServerLabel.isEmpty())
            EXPECT_EQ(dlg.lblServer->text(), l.ServerLabel);
        if (!l.FileFilter.isEmpty())
            EXPECT_EQ(dlg.fe->Filter(), l.FileFilter);
    }
    // The server list follows the kind: the private driver configuration's data sources for ODBC.
    dlg.rbOdbc->click();
    EXPECT_TRUE(items(dlg.cbODBC).contains("VxSQLite"));
}

TEST(TReaderPropFrm, SourceIsSwitchesThePage)
{
    TReaderPropFrm dlg;
    TReaderConnection c = fullRecord();
    c.SourceIsTable = false;
    dlg.SetConnection(c);
    dlg.show();
    // fullRecord's statement mode opens pc on the statement page; each radio then switches it.
    EXPECT_EQ(dlg.pc->currentWidget(), dlg.tsStatement);
    dlg.rbOdbcTables->click();
    EXPECT_EQ(dlg.pc->currentWidget(), dlg.tsTable);
    dlg.rbOdbcStatemet->click();
    EXPECT_EQ(dlg.pc->currentWidget(), dlg.tsStatement);
}

TEST(TReaderPropFrm, OkChecksInOrderKeepTheDialogOpen)
{
    TFakePrompts prompts;
    struct Case {
        TDataSourceType Type;
        std::function<void(TReaderPropFrm &)> Edit;
        const char *Message;
    };
    // Emptying the chosen tables triggers the table check only when tables are the source.
    auto noTables = [](TReaderPropFrm &d) { d.SbLeftAll->click(); };
    // The two cases with empty messages must pass: a text kind with no file and no tables, and the
    // unchanged SQL Server record. Each other case breaks one thing. Where server and database are
    // both empty, the server message wins, which shows the checks' order.
    const Case cases[] = {
        {dsText, [](TReaderPropFrm &d) { d.SbLeftAll->click(); d.fe->SetFileName(""); }, ""},
        {dsSqlServer, [](TReaderPropFrm &) {}, ""},
        {dsSqlServer, noTables, "Please provide Source table name"},
        {dsSqlServer, [](TReaderPropFrm &d) { d.rbOdbcStatemet->click(); d.SqlEditorFrm->smEditor->setText("  \n"); },
         "Please provide Source Select Statement"},
        {dsSqlServer, [](TReaderPropFrm &d) { d.cbODBC->setEditText(""); d.DatabaseEd->setEditText(""); },
         "Please provide SQL Server name"},
        {dsSqlServer, [](TReaderPropFrm &d) { d.DatabaseEd->setEditText(""); },
         "Please provide SQL Server Database name"},
        {dsOracle, [](TReaderPropFrm &d) { d.cbODBC->setEditText(""); }, "Please provide Oracle TNS name"},
        {dsDbf, [](TReaderPropFrm &d) { d.de->SetFileName(""); }, "Please provide Source Directory name"},
        {dsExcel, [](TReaderPropFrm &d) { d.fe->SetFileName(""); }, "Please provide Source Excel file name"},
        {dsAccess, [](TReaderPropFrm &d) { d.fe->SetFileName(""); }, "Please provide Source Access Database Name"},
        {dsODBC, [](TReaderPropFrm &d) { d.cbODBCUseMask->setChecked(true); d.ODBCMaskEdt->clear(); },
         "The table mask is empty: give a mask such as * to read every table"},
    };
    for (const Case &c : cases) {
        for (bool enter : {false, true}) {
            SCOPED_TRACE(std::string(c.Message) + (enter ? " (Enter)" : " (OK)"));
            TReaderPropFrm dlg;
            TReaderConnection r = fullRecord();
            r.SourceType = c.Type;
            // The mask is off so that only the last case, which turns it on with an empty mask,
            // meets the mask check.
            r.OdbcUseMask = false;
            dlg.SetConnection(r);
            dlg.show();
            c.Edit(dlg);
            // Starting on General lets the test see a failing check move the dialog to the
            // connection page.
            dlg.PageControl1->setCurrentIndex(0);
            prompts.Messages.clear();
            // Return and the OK button must run the same checks, so each case runs once with each.
            if (enter)
                QTest::keyClick(&dlg, Qt::Key_Return);
            else
                dlg.OKBtn->click();
            // An empty message means a passing case: no message, the dialog closed, and the result
            // mrOk.
            if (*c.Message == 0) {
                EXPECT_TRUE(prompts.Messages.isEmpty());
                EXPECT_FALSE(dlg.isVisible());
                EXPECT_EQ(dlg.result(), mrOk);
                continue;
            }
            ASSERT_EQ(prompts.Messages.size(), 1);
            EXPECT_EQ(prompts.Messages[0].Text, c.Message);
            EXPECT_EQ(prompts.Messages[0].Type, mtError);
            EXPECT_EQ(prompts.Messages[0].Buttons, QMessageBox::Ok);
            EXPECT_TRUE(dlg.isVisible());
            // mrNone is what keeps the dialog open after a failed check.
            EXPECT_EQ(dlg.ModalResult(), mrNone);
            EXPECT_EQ(dlg.PageControl1->currentWidget(), dlg.tsODBC);
        }
    }
}

TEST(TReaderPropFrm, TablesOfAnOdbcSource)
{
    TFakePrompts prompts;
    TSqliteDb db;
    createTables(db, {"CUSTOMERS", "CUST_ADDR", "cust_old", "ORDERS", "XCUST"});
    TReaderPropFrm dlg;
    TReaderConnection c = sqliteSource(db);
    c.SourceTables = "ORDERS";
    // An ODBC source is listed as soon as it is set, with no message. SQL Server and Oracle
    // sources are not; see BrowseDataTakesOneTable and OracleListsViewsToo.
    dlg.SetConnection(c); // lists at once
    EXPECT_TRUE(prompts.Messages.isEmpty());
    EXPECT_EQ(dlg.lb.size(), 5);
    // The sort is case-insensitive: '_' precedes 'o', so cust_addr < cust_old < customers.
    EXPECT_EQ(items(dlg.lbAlTables), (QStringList{"CUST_ADDR", "cust_old", "CUSTOMERS", "ORDERS", "XCUST"}));

    // The search box filters "All Tables:" by any part of the name, any case.
    dlg.JvIncSearch->setText("cust");
    EXPECT_EQ(items(dlg.lbAlTables), (QStringList{"CUST_ADDR", "cust_old", "CUSTOMERS", "XCUST"}));

    // The mask picks from what "All Tables:" shows, case counting.
    dlg.ODBCMaskEdt->setText("CUST*");
    // Ticking the box applies the mask typed before it. CUST* matches CUST_ADDR and CUSTOMERS, but
    // not cust_old (case) or XCUST (prefix).
    dlg.cbODBCUseMask->click();
    EXPECT_EQ(items(dlg.lbSourceTables), (QStringList{"CUST_ADDR", "CUSTOMERS"}));
    // keyClicks appends, giving "CUST*O". The mask must match the whole name, and no name ends in
    // O.
    QTest::keyClicks(dlg.ODBCMaskEdt, "O"); // "CUST*O": none
    EXPECT_TRUE(items(dlg.lbSourceTables).isEmpty());
    dlg.ODBCMaskEdt->clear();
    dlg.lbSourceTables->addItem("KEPT");
    // Backspace on an already empty field still sends an edit; the empty mask leaves the
    // hand-added KEPT in place.
    QTest::keyClick(dlg.ODBCMaskEdt, Qt::Key_Backspace); // an empty mask changes nothing
    EXPECT_EQ(items(dlg.lbSourceTables), (QStringList{"KEPT"}));
    dlg.cbODBCUseMask->click(); // off: nothing changes either
    EXPECT_EQ(items(dlg.lbSourceTables), (QStringList{"KEPT"}));

    // Moving tables.
    dlg.JvIncSearch->clear();
    dlg.SbLeftAll->click();
    dlg.lbAlTables->setCurrentRow(3); // ORDERS
    dlg.sbRight->click();
    // Two clicks and a double click add ORDERS only once; a name already chosen is not added
    // again.
    dlg.sbRight->click();
    emit dlg.lbAlTables->itemDoubleClicked(dlg.lbAlTables->item(3));
    EXPECT_EQ(items(dlg.lbSourceTables), (QStringList{"ORDERS"}));
    dlg.sbRightAll->click();
    EXPECT_EQ(items(dlg.lbSourceTables), items(dlg.lbAlTables));
    // Rows 0 and 2 are CUST_ADDR and CUSTOMERS, so removing them leaves cust_old, ORDERS and
    // XCUST.
    dlg.lbSourceTables->item(0)->setSelected(true);
    dlg.lbSourceTables->item(2)->setSelected(true);
    dlg.sbLeft->click();
    EXPECT_EQ(items(dlg.lbSourceTables), (QStringList{"cust_old", "ORDERS", "XCUST"}));
    dlg.lbSourceTables->setCurrentRow(0); // a double click selects, then moves
    // The double click removes cust_old. The sbLeft click on the new row 0 then removes ORDERS,
    // leaving XCUST.
    emit dlg.lbSourceTables->itemDoubleClicked(dlg.lbSourceTables->item(0));
    dlg.lbSourceTables->setCurrentRow(0);
    dlg.sbLeft->click();
    EXPECT_EQ(items(dlg.lbSourceTables), (QStringList{"XCUST"}));

    // Listing again by hand.
    createTables(db, {"NEW TABLE"});
    dlg.btnGetTablesList->click();
    EXPECT_EQ(dlg.lb.size(), 6);
    EXPECT_TRUE(dlg.lb.contains("\"NEW TABLE\""));
    ASSERT_EQ(prompts.Messages.size(), 1);
    // Only a listing by hand reports "Done!"; the listing done by SetConnection raised no message.
    EXPECT_EQ(prompts.Messages[0].Text, "Done!");
    EXPECT_EQ(prompts.Messages[0].Type, mtInformation);

    // A listing that fails says why, and not "Done!"; the lists stay.
    prompts.Messages.clear();
    // A SQL Server kind pointed at the SQLite file queries INFORMATION_SCHEMA, which fails. The
    // message must name the failing query and must not reveal the password.
    dlg.rbMSSQL->click();
    dlg.cbODBC->setEditText("srv");
    dlg.DatabaseEd->setEditText(db.Path());
    dlg.PasswordEdt->setText("s3cr;et");
    dlg.btnGetTablesList->click();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
    EXPECT_TRUE(prompts.Messages[0].Text.contains("INFORMATION_SCHEMA")) << prompts.Messages[0].Text.toStdString();
    EXPECT_FALSE(prompts.Messages[0].Text.contains("s3cr"));
    // A failed listing leaves both lb and the "All Tables:" list at the six names they had.
    EXPECT_EQ(dlg.lb.size(), 6);
    EXPECT_EQ(dlg.lbAlTables->count(), 6);
}

TEST(TReaderPropFrm, FileSourcesListThroughTheirDrivers)
{
    TFakePrompts prompts;
    TSqliteDb db;
    createTables(db, {"Sheet1", "Sheet 2"});
    // A SQLite database copied under an .xls name stands in as the workbook.
    const QString xls = db.Path() + ".xls";
    ASSERT_TRUE(QFile::copy(db.Path(), xls));

    // An Excel source lists with system tables, whatever it had.
    TReaderPropFrm dlg;
    TReaderConnection c;
    c.SourceType = dsExcel;
    c.SourceIsTable = true;
    c.SourceFile = WideToAnsi(xls);
    c.ShowSystemTables = false;
    dlg.SetConnection(c);
    // ShowSystemTables was false in the record, but an Excel source turns it on.
    EXPECT_TRUE(dlg.cbShowSystemTables->isChecked());
    // The quoted "Sheet 2" starts with a double quote, which sorts before 'S', so it comes first.
    EXPECT_EQ(items(dlg.lbAlTables), (QStringList{"\"Sheet 2\"", "Sheet1"}));
    EXPECT_TRUE(prompts.Messages.isEmpty());

    // Choosing a file in the dialog sets it and lists again.
    dlg.show();
    // Sheet3 is added before the copy, so the newly chosen file holds three tables.
    createTables(db, {"Sheet3"});
    const QString other = db.Path() + "2.xls";
    ASSERT_TRUE(QFile::copy(db.Path(), other));
    prompts.Answers << other;
    dlg.fe->Button()->click();
    EXPECT_EQ(dlg.fe->FileName(), other);
    EXPECT_EQ(dlg.lb.size(), 3);
    ASSERT_EQ(prompts.Asked.size(), 1);
    // The file dialog's filter ends with the Excel filter from ReaderLayout.
    EXPECT_TRUE(prompts.Asked[0].endsWith(ReaderLayout(dsExcel).FileFilter));
    // Cancelling the file dialog changes nothing.
    dlg.fe->Button()->click();
    EXPECT_EQ(dlg.fe->FileName(), other);

    // A DBF folder is read the same way; an empty answer is no choice.
    TReaderPropFrm dbf;
    TReaderConnection d;
    d.SourceType = dsDbf;
    dbf.SetConnection(d);
    prompts.Messages.clear();
    prompts.Answers << "/no/such/folder";
    dbf.de->Button()->click();
    // The folder is set even though it does not exist. Listing it then fails with one message.
    EXPECT_EQ(dbf.de->FileName(), "/no/such/folder");
    EXPECT_EQ(prompts.Messages.size(), 1); // the folder cannot be opened
}

TEST(TReaderPropFrm, OracleListsViewsToo)
{
    TFakePrompts prompts;
    auto driver = std::make_shared<TFakeOracleDriver>();
    SetDefaultOracleDriver(driver);
    // The fake answers the query keyed on all_tables with the two names as rows.
    driver->AddAnswer("all_tables", {{"X", 1, 60, 0, 0, true}}, {{QString("SCOTT.EMP")}, {QString("SCOTT.V_EMP")}});
    TReaderPropFrm dlg;
    TReaderConnection c;
    c.SourceType = dsOracle;
    c.SourceIsTable = true;
    c.ServerName = c.OracleDatabase = "ORCL";
    c.UserName = "scott";
    c.Password = "tiger";
    dlg.SetConnection(c);
    // An Oracle source is not listed by SetConnection, so lb is still empty.
    EXPECT_TRUE(dlg.lb.isEmpty()); // Oracle is listed on request only
    dlg.btnGetTablesList->click();
    // The default driver is restored before the checks, so a failing assertion cannot leave the
    // fake installed for later tests.
    SetDefaultOracleDriver(nullptr);
    EXPECT_EQ(dlg.lb, (QStringList{"SCOTT.EMP", "SCOTT.V_EMP"}));
    ASSERT_EQ(driver->Calls.size(), 1u);
    EXPECT_EQ(driver->Calls[0].Sql.split('\n').value(1), "");
    // The driver receives the record's OracleDatabase/ServerName value, ORCL.
    EXPECT_EQ(driver->LastDatabase, "ORCL");
}

TEST(TReaderPropFrm, BrowseDataTakesOneTable)
{
    TFakePrompts prompts;
    TBrowserStub browser;
    TSqliteDb db;
    createTables(db, {"A", "B"});
    TReaderPropFrm dlg;
    dlg.SetTheme(3);
    TReaderConnection c = sqliteSource(db);
    // The kind is switched to ODBC after SetConnection, so nothing is listed before the browse
    // button is pressed.
    c.SourceType = dsSqlServer; // not listed when set
    c.SourceTables = "A;B";
    dlg.SetConnection(c);
    dlg.rbOdbc->setChecked(true);
    browser.Answer = "B";
    dlg.btnBrowseData->click(); // lists first, as nothing is listed yet
    EXPECT_EQ(browser.Calls, 1);
    EXPECT_EQ(browser.Tables, (QStringList{"A", "B"}));
    EXPECT_EQ(browser.Theme, 3);
    // The browser gets the SQLite connection string wrapped as an MSDASQL ADO string, together
    // with the theme set on the dialog.
    EXPECT_TRUE(browser.Connection.startsWith("Provider=MSDASQL.1;Extended Properties="))
        << browser.Connection.toStdString();
    // The browser's answer replaces the chosen "A;B" with just B. An empty answer leaves the
    // choice alone.
    EXPECT_EQ(items(dlg.lbSourceTables), (QStringList{"B"}));
    browser.Answer.clear();
    dlg.btnBrowseData->click();
    EXPECT_EQ(items(dlg.lbSourceTables), (QStringList{"B"}));

    // A failing list means no browsing.
    TReaderPropFrm broken;
    TReaderConnection b;
    b.SourceType = dsSqlServer;
    broken.SetConnection(b);
    broken.rbOdbc->setChecked(true);
    broken.cbODBC->setEditText("DRIVER={No Such Driver}");
    prompts.Messages.clear();
    broken.btnBrowseData->click();
    // Calls stays at 2, so the browser never opened when listing failed; one message reports the
    // failure.
    EXPECT_EQ(browser.Calls, 2);
    EXPECT_EQ(prompts.Messages.size(), 1);
}

TEST(TReaderPropFrm, BuildSqlThroughTheQueryBuilder)
{
    TFakePrompts prompts;
    TBuilderStub builder;
    TReaderPropFrm dlg;
    dlg.SetTheme(2);
    TReaderConnection c = fullRecord();
    c.SourceIsTable = false;
    c.SelectStatement = "select 1";
    dlg.SetConnection(c);
    builder.Answer = [](const QString &S) { return S + " from ORDERS"; };
    dlg.SqlEditorFrm->tbBuildSql->trigger();
    EXPECT_EQ(builder.Sql, "select 1");
    EXPECT_EQ(builder.Theme, 2);
    // The SQL Server record is turned into an SQLOLEDB connection string for the builder.
    EXPECT_TRUE(builder.Connection.startsWith("Provider=SQLOLEDB.1;")) << builder.Connection.toStdString();
    EXPECT_EQ(dlg.SqlEditorFrm->smEditor->text(), "select 1 from ORDERS");
    // A connection the builder cannot open: its message, the statement as it was.
    builder.Answer = [](const QString &) -> QString { throw EQelError("cannot connect"); };
    dlg.SqlEditorFrm->tbBuildSql->trigger();
    EXPECT_EQ(dlg.SqlEditorFrm->smEditor->text(), "select 1 from ORDERS");
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Text, "cannot connect");
}

TEST(TReaderPropFrm, WithoutAStubBuildSqlOpensTheQueryBuilder)
{
    TFakePrompts prompts;
    TSqliteDb db;
    createTables(db, {"ORDERS"});
    QString title;
    // Records the first modal window's title and cancels it, standing in for the user.
    WhenModal([&](QWidget *W) {
        title = W->windowTitle();
        if (auto *d = qobject_cast<TDlgFrm *>(W))
            d->CancelBtn->click();
    });
    // Cancelled, the statement comes back as it went in.
    const QString sql = "select x from ORDERS";
    // On cancel, RunQueryBuilderFor returns the statement it was given.
    EXPECT_EQ(RunQueryBuilderFor(nullptr, ReaderConnectionToAdo(sqliteSource(db)), sql, 0), sql);
    EXPECT_EQ(title, "SQL Query Builder");
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

TEST(TReaderPropFrm, EditorRound)
{
    TFakePrompts prompts;
    TReaderConnection rec = fullRecord();
    rec.SourceTables = "B;A";
    rec.SourceTable = "B";
    // OK hands back a fresh record: the first of the sorted tables, the hidden fields unchanged.
    WhenModal([&](QWidget *w) {
        auto *d = qobject_cast<TReaderPropFrm *>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "Data Source Options");
        QTabWidget *p = d->PageControl1;
        EXPECT_FALSE(p->isTabVisible(p->indexOf(d->tsRejected)));
        EXPECT_TRUE(p->isTabVisible(p->indexOf(d->tsGeneral)));
        EXPECT_TRUE(d->DescriptionEdt->isHidden());
        EXPECT_TRUE(d->lblDescription->isHidden());
        EXPECT_TRUE(d->cbODBC->isEnabled());
        d->OKBtn->click();
    });
    ASSERT_TRUE(TReaderPropFrm::EditSourceConnection(nullptr, 1, rec, false, false));
    EXPECT_EQ(rec.SourceTable, "A");
    EXPECT_EQ(rec.Name, "Customers of 2023");
    EXPECT_EQ(rec.RejectedDelimiter, "|");
    EXPECT_EQ(rec.Password, "pw;{x}");

    // Cancel (button or Escape) leaves the record alone.
    for (bool escape : {false, true}) {
        const TReaderConnection before = rec;
        WhenModal([&](QWidget *w) {
            auto *d = static_cast<TReaderPropFrm *>(w);
            d->SbLeftAll->click();
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->CancelBtn->click();
        });
        EXPECT_FALSE(TReaderPropFrm::EditSourceConnection(nullptr, 1, rec, false, false));
        EXPECT_EQ(rec.SourceTables, before.SourceTables);
        EXPECT_EQ(rec.SourceTable, before.SourceTable);
    }

    // With the data source locked, a database source opens without its "General" page.
    WhenModal([&](QWidget *w) {
        auto *d = static_cast<TReaderPropFrm *>(w);
        QTabWidget *p = d->PageControl1;
        EXPECT_FALSE(p->isTabVisible(p->indexOf(d->tsGeneral)));
        for (QWidget *c : {static_cast<QWidget *>(d->cbODBC), static_cast<QWidget *>(d->UserEdt),
                           static_cast<QWidget *>(d->PasswordEdt), static_cast<QWidget *>(d->DatabaseEd),
                           static_cast<QWidget *>(d->rbOdbc), static_cast<QWidget *>(d->rbMSSQL),
                           static_cast<QWidget *>(d->rbOracle)})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_TRUE(d->rbText->isEnabled());
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_TRUE(TReaderPropFrm::EditSourceConnection(nullptr, 0, rec, true, false));
    // ...while a file source keeps it.
    rec.SourceType = dsText;
    WhenModal([&](QWidget *w) {
        auto *d = static_cast<TReaderPropFrm *>(w);
        QTabWidget *p = d->PageControl1;
        EXPECT_TRUE(p->isTabVisible(p->indexOf(d->tsGeneral)));
        d->CancelBtn->click();
    });
    EXPECT_FALSE(TReaderPropFrm::EditSourceConnection(nullptr, 0, rec, true, false));
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

// With the last argument true, the source is listed before the dialog shows. lb has one name, or
// none when logging on fails.
TEST(TReaderPropFrm, EditorRoundListsFirstWhenAsked)
{
    TFakePrompts prompts;
    auto driver = std::make_shared<TFakeOracleDriver>();
    SetDefaultOracleDriver(driver);
    driver->AddAnswer("all_tables", {{"X", 1, 60, 0, 0, true}}, {{QString("SCOTT.EMP")}});
    TReaderConnection c;
    c.SourceType = dsOracle;
    c.SourceIsTable = true;
    c.SourceTables = "SCOTT.EMP";
    c.ServerName = c.OracleDatabase = "ORCL";
    for (bool fail : {false, true}) {
        if (fail)
            driver->LogOnError = EOracleError(12154, "ORA-12154: TNS:could not resolve the connect identifier");
        int listed = -1;
        WhenModal([&](QWidget *w) {
            listed = int(static_cast<TReaderPropFrm *>(w)->lb.size());
            static_cast<TReaderPropFrm *>(w)->OKBtn->click();
        });
        EXPECT_TRUE(TReaderPropFrm::EditSourceConnection(nullptr, 0, c, false, true));
        EXPECT_EQ(listed, fail ? 0 : 1);
    }
    SetDefaultOracleDriver(nullptr);
    // The failing first listing shows no message, and OK still returns true.
    EXPECT_TRUE(prompts.Messages.isEmpty()); // a failing first list is not shown
}

TEST(TReaderPropFrm, DatabaseListOnEnteringIsGuarded)
{
    TRefocusingPrompts prompts;
    TReaderPropFrm dlg;
    // These prompts move focus back to DatabaseEd when a message shows. A single message means the
    // focus-in listing does not run again over its own error.
    prompts.Target = dlg.DatabaseEd;
    TReaderConnection c = fullRecord();
    c.ServerName = noServer;
    c.Password = "s3cr;et";
    dlg.SetConnection(c);
    // A focus-in event is sent directly, as a mouse click into the field would cause.
    QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(dlg.DatabaseEd, &e);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
    // The error text must not contain the password.
    EXPECT_FALSE(prompts.Messages[0].Text.contains("s3cr"));
}

TEST(TReaderPropFrm, OdbcAdministratorForOdbcOnly)
{
    TFakePrompts prompts;
    struct Restore {
        // The destructor clears the setting at scope end, even when a check fails, so other tests
        // see no administrator command.
        ~Restore() { TFormStorage("Wizard\\").WriteString("ODBCAdministrator", QString()); }
    } restore;
    TFormStorage("Wizard\\").WriteString("ODBCAdministrator", "true");
    TReaderPropFrm dlg;
    dlg.show();
    dlg.rbOdbc->click();
    // The stored setting makes the button visible for ODBC only; SQL Server hides it again.
    EXPECT_TRUE(dlg.btnOdbcAdmin->isVisibleTo(dlg.tsODBC));
    dlg.rbMSSQL->click();
    EXPECT_FALSE(dlg.btnOdbcAdmin->isVisibleTo(dlg.tsODBC));
}

TEST(TReaderPropFrm, BuildSqlInTheQueryBuilder)
{
    TFakePrompts prompts;
    TSqliteDb db;
    createTables(db, {"T1"});
    TReaderPropFrm dlg;
    TReaderConnection c = sqliteSource(db);
    c.SourceIsTable = false;
    c.SelectStatement = "select x from T1";
    dlg.SetConnection(c);
    for (bool ok : {false, true}) {
        // Registered on each pass; the builder's initial statement is compared
        // whitespace-collapsed, like the editor text below.
        WhenModal([&](QWidget *w) {
            auto *b = qobject_cast<TfmAQBuilder *>(w);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->Sql().simplified(), "select x from T1");
            b->LoadSql("select x from T1 where x > 0");
            (ok ? b->OKBtn : b->CancelBtn)->click();
        });
        // Cancel leaves "select x from T1". OK writes the builder's new statement into the editor.
        dlg.SqlEditorFrm->tbBuildSql->trigger();
        EXPECT_EQ(dlg.SqlEditorFrm->smEditor->text().simplified(),
                  ok ? "select x from T1 where x > 0" : "select x from T1");
        if (ok)
            dlg.SqlEditorFrm->smEditor->setText("select x from T1");
    }
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.value(0).Text.toStdString();
}
