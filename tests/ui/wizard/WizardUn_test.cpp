// The wizard form without databases: pages, navigation, the Next checks,
// the mode switch, the settings records and configurations.
#include "WizardTestSupport.h"
#include "../dialogs/ConnectionDlgTestSupport.h"
#include "WizardUn.h"

#include "Registry.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace wiztest;

namespace {
// This returns the page's object name, such as "WelcomeP", which the tests compare against instead
// of enum values.
QString active(const TWizardFrm &W) { return QString::fromUtf8(WizardPageText(W.ActivePage()).Name); }

// Presses Next until the page stops changing or Stop is reached; returns the pages seen.
QStringList walk(TWizardFrm &W, TWizardPage Stop)
{
    // The list starts with the current page. The loop ends when Stop is reached, or when Next
    // leaves the page unchanged (a failed Next check or the last page), so a refused Next cannot
    // loop forever.
    QStringList seen{active(W)};
    while (W.ActivePage() != Stop) {
        const TWizardPage before = W.ActivePage();
        W.NextClick();
        if (W.ActivePage() == before)
            break;
        seen << active(W);
    }
    return seen;
}

// Each test gets a fresh wizard. SetUp names the log and rejected files inside the temporary
// folder, so the logging page's checks pass unless a test clears them.
class WizardForm : public testing::Test {
protected:
    void SetUp() override
    {
        w = std::make_unique<TWizardFrm>();
        const QString base = dir.filePath("host");
        w->feLog->SetFileName(base + ".log");
        w->feRejected->SetFileName(base + ".tab");
    }
    // Members are destroyed in reverse order, so the wizard held in w goes first. The temporary
    // folder, the fake prompts and the saved host arguments are only restored after it.
    THostArguments args{{"host"}};
    TFakePrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<TWizardFrm> w;
};
} // namespace

TEST_F(WizardForm, StartsOnTheWelcomePageWithOnlyNextAndCancel)
{
    EXPECT_EQ(w->windowTitle(), "Vexmora Wizard");
    EXPECT_EQ(w->ActivePage(), wpWelcome);
    EXPECT_EQ(w->PageTitle(wpWelcome), "Welcome to Vexmora Wizard");
    EXPECT_TRUE(w->NextButton->isVisibleTo(w.get()));
    EXPECT_TRUE(w->CancelButton->isVisibleTo(w.get()));
    // On the welcome page only Next and Cancel are shown, so the navigation and help buttons must
    // be hidden.
    for (QPushButton *b : {w->StartButton, w->LastButton, w->BackButton, w->FinishButton, w->HelpButton})
        EXPECT_FALSE(b->isVisibleTo(w.get())) << b->objectName().toStdString();
    EXPECT_EQ(w->NextButton->text(), "&Next >");
    EXPECT_EQ(w->BackButton->text(), "< &Back");
    EXPECT_EQ(w->StartButton->text(), "To &Start Page");
    EXPECT_EQ(w->LastButton->text(), "To &Last Page");
    // wpSave is the last page: Next and To Last Page disappear, while Finish, Back and To Start
    // Page appear.
    w->SetActivePage(wpSave);
    for (QPushButton *b : {w->StartButton, w->BackButton, w->FinishButton, w->CancelButton})
        EXPECT_TRUE(b->isVisibleTo(w.get())) << b->objectName().toStdString();
    EXPECT_FALSE(w->NextButton->isVisibleTo(w.get()));
    EXPECT_FALSE(w->LastButton->isVisibleTo(w.get()));
    // Every page is a child of the form with its object name.
    for (int p = 0; p < wpCount; ++p)
        EXPECT_NE(w->findChild<QWidget *>(WizardPageText(TWizardPage(p)).Name), nullptr) << p;
}

TEST_F(WizardForm, NextWalksATextImportAndBackFollowsTheSameRoute)
{
    const QString csv = dir.filePath("orders.csv");
    // The file is written now but named only after the first walk, because the walk stops at
    // UseMaskP before any file check matters.
    WriteBytes(csv, "1,a\n2,b\n");
    QStringList seen = walk(*w, wpUseMask);
    EXPECT_EQ(seen, (QStringList{"WelcomeP", "OpenP", "OperationTypeP", "DSTypeP", "UseMaskP"}));
    EXPECT_TRUE(w->smEditor->isVisibleTo(w.get()));
    w->feText->SetFileName(csv);
    // With a source file named, Next passes the UseMask check and runs through TextExcelP and
    // CrossTableP to the target connection.
    seen = walk(*w, wpTargetConnection);
    EXPECT_EQ(seen, (QStringList{"UseMaskP", "TextExcelP", "CrossTableP", "TargetConnectionP"}));
    EXPECT_EQ(w->PageSubtitle(wpTextExcel), "  Select File Format");
    // Back goes over the same pages the other way.
    w->BackClick();
    EXPECT_EQ(active(*w), "CrossTableP");
    w->BackClick();
    w->BackClick();
    EXPECT_EQ(active(*w), "UseMaskP");
    w->StartClick();
    EXPECT_EQ(active(*w), "WelcomeP");
    // To Last Page jumps straight to SaveP, the final page, without visiting the pages between.
    w->LastClick();
    EXPECT_EQ(active(*w), "SaveP");
}

TEST_F(WizardForm, DatabaseSourcesSkipTheFilePages)
{
    w->SetActivePage(wpDSType);
    // Choosing a server source changes the label and shows the database combo. The navigator then
    // sends DSType straight to wpOdbcSource, skipping the file pages.
    w->rbMSSQL->setChecked(true);
    EXPECT_EQ(w->findChild<QLabel *>("DSLbl")->text(), "Server Name:");
    EXPECT_FALSE(w->cbDatabase2->isHidden());
    EXPECT_EQ(w->Navigator().NextPage(wpDSType), wpOdbcSource);
    w->rbOracle->setChecked(true);
    EXPECT_EQ(w->DSLbl->text(), "TNS:");
    EXPECT_TRUE(w->cbDatabase2->isHidden());
    // A DBF source stays on the file pages but opens the folder tab. It enables the ODBC
    // source-type page and disables the text format page.
    w->rbDBF->setChecked(true);
    w->NextClick();
    EXPECT_EQ(active(*w), "UseMaskP");
    EXPECT_EQ(w->pcSourceFile->currentIndex(), 1); // the folder tab, without a file mask
    EXPECT_FALSE(w->gbFilesMask->isVisibleTo(w.get()));
    EXPECT_TRUE(w->IsPageEnabled(wpODBCSourceType));
    EXPECT_FALSE(w->IsPageEnabled(wpTextExcel));
    // Each file source type sets its own filter on the source file editor. Text falls back to all
    // files.
    w->rbExcel->setChecked(true);
    EXPECT_EQ(w->feText->Filter(), "Excel (*.xls)|*.xls");
    w->rbAccess->setChecked(true);
    EXPECT_EQ(w->feText->Filter(), "Access (*.mdb)|*.mdb");
    w->rbText->setChecked(true);
    EXPECT_EQ(w->feText->Filter(), "All files (*.*)|*.*");
}

// A path typed over the old one shows its file as a browsed one does,
// however the user leaves the box; a name that is no file shows nothing.
TEST_F(WizardForm, ATypedSourcePathIsShownAsAChosenOne)
{
    const QString first = dir.filePath("first.csv"), second = dir.filePath("second file.csv");
    WriteBytes(first, "Id,Name\r\n1,Ann\r\n");
    WriteBytes(second, "Title,Année\r\n\"Amélie\",2001\r\n");
    // The window must be shown and active before keystrokes and focus changes reach the path
    // editor.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->SetActivePage(wpUseMask);
    QLineEdit *edit = w->feText->Edit();
    struct Case {
        const char *How;
        std::function<void()> Leave;
    };
    const Case cases[] = {
        {"Enter", [&] { QTest::keyClick(edit, Qt::Key_Return); }},
        {"Tab", [&] { QTest::keyClick(edit, Qt::Key_Tab); }},
        {"another control", [&] { w->TEXTMaskEdt->setFocus(); }},
        {"Next", [&] { w->NextClick(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.How);
        w->SetActivePage(wpUseMask);
        // Browse takes its answer from the fake prompts. Each case first loads the first file this
        // way, so the preview really has to change.
        prompts.Answers = {first};
        w->feText->Browse();
        ASSERT_EQ(w->smEditor->toPlainText(), "Id,Name\n1,Ann\n");
        edit->setFocus();
        edit->selectAll();
        // The whole path is selected and retyped, including the space in the second name. Each
        // Case's Leave then ends the edit differently.
        QTest::keyClicks(edit, second);
        c.Leave();
        // The preview shows the file's lines joined by LF even though the file uses CR LF.
        EXPECT_EQ(w->smEditor->toPlainText(), "Title,Année\n\"Amélie\",2001\n");
        EXPECT_EQ(w->feText->FileName(), second);
    }

    w->SetActivePage(wpUseMask);
    edit->setFocus();
    edit->selectAll();
    // A name with no file behind it leaves the preview empty after Enter.
    QTest::keyClicks(edit, dir.filePath("missing.csv"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(w->smEditor->toPlainText(), "");
    // Re-entering the page reloads the preview from the name, and a folder name also gives an
    // empty preview.
    w->feText->SetFileName(dir.path()); // a folder
    w->SetActivePage(wpUseMask);
    EXPECT_EQ(w->smEditor->toPlainText(), "");
    w->hide();
}

TEST_F(WizardForm, NextChecksKeepTheWizardOnThePage)
{
    struct Case {
        TWizardPage page;
        std::function<void()> set;
        const char *message;
    } cases[] = {
        {wpOpen, [&] { w->rbOpenConf->setChecked(true); }, "Please Select a configuration file you would like to open"},
        {wpUseMask, [&] { w->cbTEXTUseMask->setChecked(true); }, "Please enter a mask"},
        {wpUseMask, [&] { w->cbTEXTUseMask->setChecked(false); w->feText->SetFileName(""); },
         "Please select a source file"},
        {wpSourceIsTableOrSql, [&] { w->rbOdbcTables->setChecked(true); }, "Please select a table"},
        {wpSourceIsTableOrSql, [&] { w->cbODBCUseMask->setChecked(true); }, "Please enter a mask"},
        {wpSourceIsTableOrSql, [&] { w->rbOdbcStatemet->setChecked(true); }, "Please enter an Sql"},
        {wpLogging, [&] { w->feLog->SetFileName(""); }, "Please select a log file"},
        {wpLogging, [&] { w->cbLogFile->setChecked(false); w->feRejected->SetFileName(""); },
         "Please select a rejected records file"},
    };
    // The cases run in order and nothing is undone between them. For example, the mask box ticked
    // for the first UseMask case is unticked by the second, and the log box is still unticked when
    // the rejected-file case runs.
    w->rbExcel->setChecked(true); // every page of the table shows for an Excel import
    for (Case &c : cases) {
        c.set();
        w->SetActivePage(c.page);
        // The messages are cleared before each Next, so the single message checked is this case's
        // own.
        prompts.Messages.clear();
        w->NextClick();
        EXPECT_EQ(w->ActivePage(), c.page) << c.message;
        ASSERT_EQ(prompts.Messages.size(), 1) << c.message;
        EXPECT_EQ(prompts.Messages[0].Text, c.message);
        EXPECT_EQ(prompts.Messages[0].Type, mtError);
    }
    // The names stay empty: Next on a failing page fills nothing in.
    EXPECT_EQ(w->feRejected->FileName(), "");
}

TEST_F(WizardForm, EmptyLogNamesAreMadeFromTheHostProgram)
{
    // Both names are cleared and the rejected box unticked before Next from the operation-type
    // page, which is where empty names get filled in.
    w->feLog->SetFileName("");
    w->feRejected->SetFileName("");
    w->cbRejectedRecords->setChecked(false);
    w->SetActivePage(wpOperationType);
    w->NextClick();
    // The expected base name comes from the running executable's path, not from the "host" word
    // given by THostArguments.
    const QString host = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_TRUE(w->feLog->FileName().endsWith(host + ".log")) << w->feLog->FileName().toStdString();
    EXPECT_EQ(w->feRejected->FileName(), ""); // unticked: left empty
}

TEST_F(WizardForm, ExportModeShowsOnlyTheExportPages)
{
    w->SetActivePage(wpOperationType);
    // Choosing export and pressing Next skips the source-type pages and lands on the file format
    // page. Delimited and ODBC are preselected there.
    w->rbExport->setChecked(true);
    w->NextClick();
    EXPECT_EQ(active(*w), "TextExcelP");
    EXPECT_TRUE(w->rbDelimited->isChecked());
    EXPECT_TRUE(w->rbOdbc->isChecked());
    EXPECT_EQ(w->gbFormat->title(), "Format:");
    EXPECT_FALSE(w->rgDataFormat->isVisibleTo(w.get()));
    EXPECT_FALSE(w->gbLines->isVisibleTo(w.get()));
    EXPECT_FALSE(w->gbRejectedFile->isVisibleTo(w.get()));
    // Export mode turns the source connection to its second tab and rewords the ready and progress
    // subtitles.
    EXPECT_EQ(w->pcSourceConnection->currentIndex(), 1);
    EXPECT_EQ(w->PageSubtitle(wpReady), "  Check information below and click next to start exporting data");
    EXPECT_EQ(w->PageSubtitle(wpProgress), "    Click Stop to interrupt export process");
    // Exports end their lines with CR LF whatever the line terminator box holds.
    EXPECT_FALSE(w->cbLineTerminator->isEnabled());
    EXPECT_TRUE(w->cbLineTerminator->toolTip().contains("CR LF")) << w->cbLineTerminator->toolTip().toStdString();
    // Leaving export mode puts back the import radio, the enabled line terminator box, the empty
    // format title and the first connection tab.
    w->SetExportMode(false);
    EXPECT_TRUE(w->cbLineTerminator->isEnabled());
    EXPECT_EQ(w->cbLineTerminator->toolTip(), "");
    EXPECT_TRUE(w->rbImport->isChecked());
    EXPECT_EQ(w->gbFormat->title(), "");
    EXPECT_EQ(w->PageSubtitle(wpProgress), "    Click Stop to interrupt import process");
    EXPECT_EQ(w->pcSourceConnection->currentIndex(), 0);
}

TEST_F(WizardForm, SourceTypeButtonsNameTheExportFilePage)
{
    w->SetExportMode(true);
    // With a statement as the export source, the table-or-SQL page is titled for SQL. Next from
    // the source-type page opens pc on its second tab, and the target file page becomes "Export
    // File".
    w->rbOdbcStatemet->setChecked(true);
    EXPECT_EQ(w->PageTitle(wpSourceIsTableOrSql), "Source SQL");
    EXPECT_EQ(w->PageSubtitle(wpSourceIsTableOrSql), "  Enter Source Sql");
    w->SetActivePage(wpODBCSourceType);
    w->NextClick();
    EXPECT_EQ(active(*w), "SourceIsTableOrSqlP");
    EXPECT_EQ(w->pc->currentIndex(), 1);
    EXPECT_EQ(w->PageTitle(wpTargetFile), "Export File");
    EXPECT_EQ(w->pcExport->currentIndex(), 1);
}

TEST_F(WizardForm, SettingsRecordsComeBackFromTheControls)
{
    TReaderConnection c;
    c.SourceType = dsSqlServer;
    c.ServerName = "srv";
    c.Database = "Sales";
    c.UserName = "sa";
    c.Password = "pw";
    // The stored list has a quoted name holding a space. SourceTable names a table that is not in
    // the list, so reading back must pick a listed one.
    c.SourceTables = "Orders;\"Order Lines\"";
    c.SourceTable = "Gone";
    c.SourceIsTable = true;
    c.Delimited = true;
    c.Delimiter = "TAB";
    c.Quote = "\"";
    c.HeaderLines = 2;
    c.FileEncoding = feUtf8;
    c.ExcelVersion = 0;
    c.RejectedDelimiter = "|"; // not a control: kept as stored
    w->SetSourceConnection(c);
    const TReaderConnection r = w->GetSourceConnection();
    EXPECT_EQ(r.SourceType, dsSqlServer);
    EXPECT_EQ(r.ServerName, "srv");
    // OracleDatabase is read from the same server control as ServerName, so it echoes "srv".
    EXPECT_EQ(r.OracleDatabase, "srv");
    EXPECT_EQ(r.Database, "Sales");
    EXPECT_EQ(r.SourceTables, "\"Order Lines\";Orders"); // the list is sorted
    EXPECT_EQ(r.SourceTable, "Order Lines");            // no longer chosen: the first one
    EXPECT_TRUE(r.SourceIsTable);
    EXPECT_EQ(r.Delimiter, "TAB");
    EXPECT_EQ(r.HeaderLines, 2);
    EXPECT_EQ(r.FileEncoding, feUtf8);
    EXPECT_EQ(r.ExcelVersion, 0);
    EXPECT_EQ(r.RejectedDelimiter, "|");
    // An empty table list gives an empty SourceTable instead of a stale name.
    w->SetSourceTableItems({});
    EXPECT_EQ(w->GetSourceConnection().SourceTable, "");

    TDataTargetRec t;
    t.Server = "ORCL";
    t.UserName = "scott";
    t.Password = "tiger";
    t.TargetTable = "EMP";
    t.TransformationType = ttDELETE;
    w->SetTargetRec(t);
    EXPECT_TRUE(w->rbDELETE->isChecked());
    const TDataTargetRec tr = w->GetTargetRec();
    EXPECT_EQ(tr.Server, "ORCL");
    EXPECT_EQ(tr.TargetTable, "EMP");
    EXPECT_EQ(tr.TransformationType, ttDELETE);
    // Each transformation radio button maps to exactly one TransformationType when the record is
    // read back.
    for (auto [button, type] : {std::pair{w->rbADD, ttADD}, {w->rbADDONLY, ttADDONLY}, {w->rbADDUPDATE, ttADDUPDATE},
                                {w->rbUPDATE, ttUPDATE}}) {
        button->setChecked(true);
        EXPECT_EQ(w->GetTargetRec().TransformationType, type);
    }

    // Setting the type fills both type combos. dtText has no entry of its own and shows "ODBC".
    w->SetTargetDbType(dtSqlServer);
    EXPECT_EQ(w->cbDbType->currentText(), "SQL SERVER");
    EXPECT_EQ(w->cbDbType2->currentText(), "SQL SERVER");
    EXPECT_EQ(w->GetTargetDbType(), dtSqlServer);
    w->SetTargetDbType(dtText);
    EXPECT_EQ(w->cbDbType->currentText(), "ODBC");
    // GetTargetDbType reads cbDbType. The typed "Oracle" still comes back as dtODBC.
    w->cbDbType->setEditText("Oracle");
    EXPECT_EQ(w->GetTargetDbType(), dtODBC);
    // A script's type word is held though it is not in the list, and typing is refused.
    w->cbDbType2->setEditText("SQLSERVER");
    EXPECT_EQ(w->cbDbType2->currentText(), "SQLSERVER");
    EXPECT_TRUE(w->cbDbType2->lineEdit()->isReadOnly());
}

TEST_F(WizardForm, OnlyTheExactFirstLineExportReadsAnExportScript)
{
    QString msg;
    // Each text starts with something other than exactly "EXPORT" on the first line. Applying it
    // turns export mode off again, whatever its return value.
    for (const char *text : {"export\r\nDatasource", " EXPORT\r\n", ""}) {
        w->SetExportMode(true);
        w->ApplyConfigText(text, msg);
        EXPECT_FALSE(w->IsExportMode()) << text;
    }
    ASSERT_TRUE(w->ApplyConfigText("EXPORT\r\n", msg));
    EXPECT_TRUE(w->IsExportMode());
    // A script the editor cannot read comes back as a failure with its reason.
    EXPECT_FALSE(w->ApplyConfigText("Datasource\r\n\r\nSourceFields\r\n\r\n:[A]=[x\r\n", msg));
    EXPECT_FALSE(msg.isEmpty());
    // The failure reaches the caller only through msg; no message box is raised.
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

TEST_F(WizardForm, ExportConfigurationsSaveAndLoadThroughTheForm)
{
    w->FParseConnection = true;
    w->SetExportMode(true);
    w->SetTargetDbType(dtSqlServer);
    // The server and password hold ";" and "=". The saved file must keep them intact so that the
    // loaded form shows the same values.
    w->cbTdServer->setEditText("db1;Port=5");
    w->DatabaseEd->setEditText("Sales");
    w->tdUserEdt->setText("sa");
    w->tdPasswordEdt->setText("p=w;rd");
    w->cbSeparator->setEditText("GO");
    w->rbOdbcTables->setChecked(true);
    // One table name holds a double quote. In the file it is written quoted with the quote
    // doubled, as the golden line shows.
    w->SetSourceTableItems({"Orders", "Order Lines", "q\"t"});
    w->cbODBCUseMask->setChecked(true);
    w->ODBCMaskEdt->setText("Ord*");
    // The statement contains Server= and Password= words, and the SQL-before text spans indented
    // lines. Both must come back unchanged from the loaded form.
    w->SetSelectStatementText("select * from Orders\n  where Server='x' and Password='y'");
    w->cbDataDelimeter->setEditText("TAB");
    w->cbDataQuote->setEditText("\"");
    w->feExport->SetFileName("/out/all.txt");
    w->deExport->SetFileName("/out");
    w->SetSqlBeforeText("delete from Log\n  update Log set a=1");
    w->SetSqlAfterText("insert into Log values (1)");

    const QString file = dir.filePath("export.cfg");
    QString msg;
    ASSERT_TRUE(w->SaveConfigFile(file, msg)) << msg.toStdString();
    QByteArray golden = ReadBytes(VX_SOURCE_DIR "/tests/fixtures/wizard/Export.cfg");
    // The list box sorts its items: the file holds them in the list's order.
    golden.replace("SourceTables=Orders;\"Order Lines\";\"q\"\"t\"", "SourceTables=\"Order Lines\";Orders;\"q\"\"t\"");
    EXPECT_EQ(ReadBytes(file), golden);
    // The saved file holds the password, and it must not be readable by the group or by others.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    TWizardFrm other;
    other.FParseConnection = true;
    ASSERT_TRUE(other.LoadConfigFile(file, msg)) << msg.toStdString();
    EXPECT_TRUE(other.IsExportMode());
    // Loading puts the file's path in the window title and makes it the save target.
    EXPECT_EQ(other.windowTitle(), "Vexmora Wizard [" + file + "]");
    EXPECT_EQ(other.feSave->FileName(), file);
    EXPECT_EQ(other.cbDbType2->currentText(), "SQL SERVER");
    EXPECT_EQ(other.cbDbType->currentText(), "SQL SERVER"); // copied into the target controls
    EXPECT_EQ(other.cbTdServer->currentText(), "db1;Port=5");
    EXPECT_EQ(other.tdPasswordEdt->text(), "p=w;rd");
    EXPECT_EQ(other.cbSqlDelimiter->currentText(), "GO");
    EXPECT_EQ(other.SourceTableItems(), w->SourceTableItems());
    EXPECT_EQ(other.SelectStatementText(), w->SelectStatementText());
    EXPECT_EQ(other.SqlBeforeText(), w->SqlBeforeText());
    EXPECT_EQ(other.SqlAfterText(), w->SqlAfterText());
    EXPECT_EQ(other.deExport->FileName(), "/out");
    // Rebuilding the text from the loaded controls must give back the saved file byte for byte, so
    // a load followed by a save changes nothing.
    EXPECT_EQ(other.BuildConfigText().toUtf8(), ReadBytes(file));

    // A missing file fails and names itself in msg. An empty save name fails as well.
    EXPECT_FALSE(other.LoadConfigFile(dir.filePath("missing.cfg"), msg));
    EXPECT_TRUE(msg.contains("missing.cfg"));
    EXPECT_FALSE(other.SaveConfigFile("", msg));
    EXPECT_TRUE(other.LoadConfigFile("", msg)); // nothing to do
}

TEST_F(WizardForm, ConfigurationFilesAreReadByTheirEncoding)
{
    // The same text is written four ways, and every one must load to the mask "Maß*".
    const QString text = QStringLiteral("EXPORT\r\nDatasource\r\nMask=Maß*\r\n");
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"utf8-bom", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf8", text.toUtf8()},
        {"cp1252", "EXPORT\r\nDatasource\r\nMask=Ma\xDF*\r\n"},
        {"utf16le", QByteArray("\xFF\xFE") +
                        QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)},
    };
    for (const auto &c : cases) {
        const QString file = dir.filePath(c.name);
        WriteBytes(file, c.bytes);
        QString msg;
        ASSERT_TRUE(w->LoadConfigFile(file, msg)) << c.name << msg.toStdString();
        EXPECT_EQ(w->ODBCMaskEdt->text(), "Maß*") << c.name;
    }
}

TEST_F(WizardForm, ChoosingAFileLoadsItAndSwitchesToOpen)
{
    const QString file = dir.filePath("job.cfg");
    WriteBytes(file, "EXPORT\r\nDatasource\r\nMask=J*\r\n");
    w->SetActivePage(wpOpen);
    prompts.Answers = {file};
    // Choosing a file in the open editor loads it at once and ticks the open-configuration radio.
    // The file question's filter starts with "Configuration File|".
    w->feOpen->Browse();
    EXPECT_EQ(w->feOpen->FileName(), file);
    EXPECT_EQ(w->ODBCMaskEdt->text(), "J*");
    EXPECT_TRUE(w->rbOpenConf->isChecked());
    EXPECT_TRUE(prompts.Asked.first().startsWith("Configuration File|"));

    // A name typed instead of chosen is loaded on Next.
    const QString typed = dir.filePath("typed.cfg");
    WriteBytes(typed, "EXPORT\r\nDatasource\r\nMask=T*\r\n");
    // A name typed into the editor is loaded only when Next leaves the open page.
    w->feOpen->SetFileName(typed);
    w->NextClick();
    EXPECT_EQ(active(*w), "OperationTypeP");
    EXPECT_EQ(w->ODBCMaskEdt->text(), "T*");
}

// Finish on the save page writes the configuration a showing opened or saved;
// another existing file is replaced only when the user says Yes.
TEST_F(WizardForm, FinishAsksBeforeReplacingAFileThisShowingDidNotOpen)
{
    const QString file = dir.filePath("job.cfg");
    WriteBytes(file, "EXPORT\r\nDatasource\r\nMask=Old*\r\n");
    // Finish on the save page with Mask as the export's mask; true when the wizard closed.
    auto finish = [&](const QString &Mask) {
        if (!w->isVisible())
            w->show();
        w->SetActivePage(wpSave);
        w->ODBCMaskEdt->setText(Mask);
        w->FinishClick();
        return !w->isVisible();
    };
    // savedMask takes the text between the first "\r\nMask=" and the next CR LF of the file named
    // in feSave. For example, "EXPORT\r\nDatasource\r\nMask=Old*\r\n" gives "Old*".
    auto savedMask = [&] {
        return QString::fromUtf8(ReadBytes(w->feSave->FileName())).section("\r\nMask=", 1).section("\r\n", 0, 0);
    };

    // Loaded for this showing (as by a host's LoadFromFile before it shows the wizard): replaced at once.
    QString msg;
    // Loading the file makes it this showing's own, so Finish overwrites it without asking.
    ASSERT_TRUE(w->LoadConfigFile(file, msg)) << msg.toStdString();
    EXPECT_EQ(w->feSave->FileName(), file);
    EXPECT_TRUE(finish("One*"));
    EXPECT_EQ(savedMask(), "One*");
    EXPECT_TRUE(prompts.Messages.isEmpty());

    // The next showing still offers that file: No keeps it and the page, Yes replaces it.
    prompts.Replies = {QMessageBox::No};
    EXPECT_FALSE(finish("Two*"));
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Type, mtConfirmation);
    EXPECT_EQ(prompts.Messages[0].Text, file + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(prompts.Messages[0].Buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(active(*w), "SaveP");
    EXPECT_EQ(savedMask(), "One*");
    // Messages is never cleared, so the Yes question brings the count to 2.
    prompts.Replies = {QMessageBox::Yes};
    EXPECT_TRUE(finish("Two*"));
    EXPECT_EQ(prompts.Messages.size(), 2);
    EXPECT_EQ(savedMask(), "Two*");

    // No question for a new file, for one the save dialog asked about, or for
    // one this showing saved or opened under another spelling.
    struct Case {
        const char *Mask;
        std::function<void()> Choose;
    };
    const Case cases[] = {
        {"new", [&] { w->feSave->SetFileName(dir.filePath("new.cfg")); }},
        {"chosen",
         [&] {
             prompts.Answers = {file};
             w->feSave->Browse();
         }},
        {"saved",
         [&] {
             ASSERT_TRUE(w->SaveConfigFile(dir.path() + "/./job.cfg", msg)) << msg.toStdString();
             w->feSave->SetFileName(file);
         }},
        {"opened",
         [&] {
             const QString spelled = dir.path() + "/../" + QFileInfo(dir.path()).fileName() + "/job.cfg";
             ASSERT_TRUE(w->LoadConfigFile(spelled, msg)) << msg.toStdString();
             w->feSave->SetFileName(file);
         }},
    };
    for (const Case &c : cases) {
        w->show();
        c.Choose();
        EXPECT_TRUE(finish(c.Mask)) << c.Mask;
        EXPECT_EQ(savedMask(), c.Mask);
        EXPECT_EQ(prompts.Messages.size(), 2) << c.Mask;
    }

    // Loaded, then another configuration handed over as text (a host's
    // SetScript): the file no longer holds what is in force, so Finish asks.
    ASSERT_TRUE(w->LoadConfigFile(file, msg)) << msg.toStdString();
    // After the loop, job.cfg holds "opened" from the last case. Applying text after the load
    // means the file no longer matches the settings in force, so No must leave "opened" in place.
    ASSERT_TRUE(w->ApplyConfigText("EXPORT\r\nDatasource\r\nMask=Other*\r\n", msg)) << msg.toStdString();
    w->show();
    prompts.Replies = {QMessageBox::No};
    EXPECT_FALSE(finish("Three*"));
    EXPECT_EQ(prompts.Messages.size(), 3);
    EXPECT_EQ(savedMask(), "opened");
}

TEST_F(WizardForm, ReadyPageSaysWhyAnImportWithoutFieldsCannotStart)
{
    w->SetTargetDbType(dtODBC);
    // The database lies in a folder that does not exist, so the field list cannot be read. Next
    // must stay on the ready page with that reason and without starting Timer1.
    w->cbTdServer->setEditText("DRIVER={SQLite3};Database=" + dir.filePath("none/x.db") + ";");
    w->cbtdTables->setEditText("orders");
    w->SetActivePage(wpReady);
    w->NextClick();
    EXPECT_EQ(active(*w), "ReadyP");
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].Text.startsWith("Failed to get list of fields:")) << prompts.Messages[0].Text.toStdString();
    EXPECT_FALSE(w->Timer1->isActive());
}

TEST_F(WizardForm, ClosingRequestsAStop)
{
    // The flag is cleared first, so only CancelClick can set it. Cancel must also close the form.
    w->FStopRequested = false;
    w->show();
    w->CancelClick();
    EXPECT_TRUE(w->FStopRequested);
    EXPECT_FALSE(w->isVisible());
}

TEST(WizardAdmin, AdministratorButtonsShowOnlyWhenACommandIsSet)
{
    THostArguments args{{"host"}};
    // The registry value decides whether the three administrator buttons are shown. It is deleted
    // first, so the first form sees no command.
    TRegistry reg(TRegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Zentorix\\Wizard", true));
    reg.DeleteValue("ODBCAdministrator");
    {
        TWizardFrm w;
        for (const char *name : {"btnOdbcAdmin", "sbODBCManager", "JvgSpeedButton1"})
            EXPECT_TRUE(w.findChild<QPushButton *>(name)->isHidden()) << name;
    }
    ASSERT_TRUE(reg.WriteString("ODBCAdministrator", "true"));
    // This second form is built only after the value is written. The first form lived in its own
    // block.
    TWizardFrm w;
    for (const char *name : {"btnOdbcAdmin", "sbODBCManager", "JvgSpeedButton1"})
        EXPECT_FALSE(w.findChild<QPushButton *>(name)->isHidden()) << name;
    TFakePrompts prompts;
    w.btnOdbcAdmin->click(); // starts the program and does not wait for it
    EXPECT_TRUE(prompts.Messages.isEmpty());
    // The value is removed at the end, so other tests start without it.
    reg.DeleteValue("ODBCAdministrator");
}

TEST(WizardDatabases, ListOnEnteringIsGuardedAndMasksThePassword)
{
    // Target is set to the database combo itself. Exactly one message then shows that the focus-in
    // listing ran once, not again on each refocus.
    TRefocusingPrompts prompts;
    TWizardFrm w;
    prompts.Target = w.cbDatabase;
    w.cbServer->setEditText(noServer);
    w.PasswordEd->setText("s3cr;et");
    // A focus-in event is sent directly, so no window has to be shown. With an unreachable server,
    // the listing fails with an error whose text must not contain the password.
    QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(w.cbDatabase, &e);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
    EXPECT_FALSE(prompts.Messages[0].Text.contains("s3cr"));
}
