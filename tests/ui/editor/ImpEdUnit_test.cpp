// The mapping editor frame: the target field list read from SQLite and
// PostgreSQL tables, the mapping by drop, clearing, the mapping panel and
// the operations the wizard calls.

#include "EditorTestSupport.h"
#include "FileNameEdit.h"
#include "OdbcTestSupport.h"
#include "QELImporter.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace edtest;
using namespace vxtest;

namespace {

// Tests the editor frame that maps source columns onto the fields of a target table.
// EditorTargetFields runs once per database parameter of TDbTest against a freshly named table.
// EditorMapping builds one SQLite table and a three-column CSV source before each test, so every
// test starts with the target fields listed and the source columns captioned. The tests drive the
// frame through its click handlers, HandleDrop and the panel combos, then read the results back
// through FieldRow, the grid's top band and GetScriptLines. kTable is the column list appended to
// "create table <name>"; its primary key, not-null, date and length 10 columns feed the PK,
// Mandatory, DataType and Length checks.
const char *const kTable = " (ID integer primary key, NAME varchar(30) not null, BORN date, NOTE varchar(10))";

// Puts field blocks into the script editor, which is where RefreshTargetFields reads each field's
// rules from, so a template must be set before the refresh that should use it.
void setTemplate(TImpEdFrm &F, const QString &Text)
{
    F.seScript->smEditor->setText(Text);
}

} // namespace

// ---------------------------------------------------------------- both databases

class EditorTargetFields : public TDbTest {
protected:
    // A unique name for each run, so the suites for the different databases never share a table.
    QString Table;
    void SetUp() override
    {
        TDbTest::SetUp();
        // When the database is unavailable or the base setup failed, no table is created and the
        // test body is expected to be skipped.
        if (IsSkipped() || HasFatalFailure())
            return;
        Table = UniqueName(QStringLiteral("ed_fields"));
        exec({QStringLiteral("create table ") + Table + QLatin1String(kTable)});
    }
    // Points the frame at the fixture's table through the connection string cs. The field list
    // stays empty until RefreshTargetFields is called.
    void open(TImpEdFrm &F)
    {
        F.SetTargetType(dtODBC);
        F.SetTargetRec(Target(cs, Table));
    }
};

TEST_P(EditorTargetFields, ListsTheTableFieldsWithTheRulesOfTheirBlocks)
{
    TImpEdFrm F;
    open(F);
    // The first block of a field wins; a block for a field the table lacks is ignored.
    setTemplate(F, QStringLiteral("DataTarget\r\n\r\n") +
                       Block(QStringLiteral("name"), QStringLiteral("mapped to"), QStringLiteral("[N]"),
                             QStringLiteral("Reject"), QStringLiteral("Set To Default"), true) +
                       Block(QStringLiteral("NAME"), QStringLiteral("Calculated")) +
                       Block(QStringLiteral("X"), QStringLiteral("Mapped To"), QStringLiteral("[X]")));
    // The refresh lists the table's columns and matches each block by field name regardless of
    // case, so the block for "name" applies to NAME. The second NAME block and the X block are
    // dropped.
    F.RefreshTargetFields();
    ASSERT_TRUE(F.FieldsList->Active());
    // The rows follow the column order of the table definition.
    EXPECT_EQ(FieldNames(F), QStringList({"ID", "NAME", "BORN", "NOTE"}));
    const TFieldRow &id = FieldRow(F, QStringLiteral("ID"));
    EXPECT_TRUE(id.PK);
    // No is the 1-based column position, so ID, the first column, gets 1.
    EXPECT_EQ(id.No, 1);
    EXPECT_EQ(id.MappingType, QStringLiteral("Not Mapped"));
    EXPECT_EQ(id.IfNull, QStringLiteral("Ignore"));
    EXPECT_EQ(id.IfError, QStringLiteral("Reject")); // what a run does without a block
    const TFieldRow &name = FieldRow(F, QStringLiteral("NAME"));
    EXPECT_TRUE(name.Mandatory);
    EXPECT_EQ(name.MappingType, QStringLiteral("Mapped To"));
    EXPECT_EQ(name.MappedTo, QStringLiteral("[N]"));
    EXPECT_EQ(name.IfNull, QStringLiteral("Reject"));
    EXPECT_EQ(name.IfError, QStringLiteral("Set To Default"));
    // Key comes from the last argument of the first NAME block.
    EXPECT_TRUE(name.Key);
    EXPECT_TRUE(FieldRow(F, QStringLiteral("BORN")).DataType.contains(QLatin1String("DATE")));
    // GE rather than EQ, so a reported length above the declared 10 still passes.
    EXPECT_GE(FieldRow(F, QStringLiteral("NOTE")).Length, 10);
    ASSERT_EQ(F.FFieldDefs.size(), 4u);
    // FFieldDefs holds the same four fields in list order, so index 1 is NAME, with its mapping
    // text parsed into mtMappedTo.
    EXPECT_EQ(F.FFieldDefs[1].MappingType, mtMappedTo);
    EXPECT_TRUE(F.gFieldsList->isEnabled());
    EXPECT_FALSE(F.FLoading);
}

// The rules come from the template, so a row edited in the list loses its edits on refresh when no
// block backs them.
TEST_P(EditorTargetFields, ARefreshTakesTheRulesFromTheTemplateNotFromTheList)
{
    TImpEdFrm F;
    open(F);
    F.RefreshTargetFields();
    const int id = RowOf(F, QStringLiteral("ID"));
    TFieldRow r = F.FieldsList->Row(id);
    r.MappingType = QStringLiteral("Mapped To");
    r.MappedTo = QStringLiteral("[A]");
    F.FieldsList->Post(id, r);
    // Refreshes the list. ID has no block in the template, so it falls back to Not Mapped with an
    // empty MappedTo.
    F.ToolButton6Click();
    EXPECT_EQ(FieldRow(F, QStringLiteral("ID")).MappingType, QStringLiteral("Not Mapped"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("ID")).MappedTo, QString());
}

// Runs each EditorTargetFields test once for every database parameter the macro supplies.
VX_INSTANTIATE_DB_TEST_SUITE(EditorTargetFields);

// ---------------------------------------------------------------- one SQLite file

class EditorMapping : public testing::Test {
protected:
    TSqliteDb Db;
    QTemporaryDir Dir;
    // Collects the messages the frame shows, so the SQL Server warning can be checked without a
    // real message box.
    TFakePrompts Prompts;
    TImpEdFrm F;

    void SetUp() override
    {
        QString msg;
        ASSERT_TRUE(ExecSql(Db.ConnectionString(), {QStringLiteral("create table people") + QLatin1String(kTable)}, msg))
            << msg.toStdString();
        F.SetTargetType(dtODBC);
        F.SetTargetRec(Target(Db.ConnectionString(), QStringLiteral("people")));
        F.RefreshTargetFields();
        const QString csv = edtest::WriteFile(Dir.filePath(QStringLiteral("people.csv")),
                                      "ID,NAME,CITY\r\n1,Ann,Oslo\r\n2,Bob,Rome\r\n");
        F.SetSourceConnection(TextSource(csv));
        // The source grid must be loaded before formatting, and formatting must come before the
        // first CSV line is taken as field names. The result is three columns captioned [ID],
        // [NAME] and [CITY], with Oslo and Rome as data rows.
        F.RefreshSourceGrid();
        F.AutoFormatGridItmClick();
        F.SetFirstLineAsFiedsNames1Click();
    }
    // Band 0 is the top band, which holds the names of the mapped fields, each followed by a
    // blank. Band 1 holds the captions. Column is 1-based and shifted to the model's 0-based
    // index, so band(1, 2) reads "[NAME]".
    QString band(int Band, int Column) const { return F.gDataModel->Band(Band, Column - 1); }
};

TEST_F(EditorMapping, ADropOnTheTopBandMapsTheCurrentField)
{
    ASSERT_EQ(F.gDataModel->ColumnCount(), 3);
    EXPECT_EQ(band(1, 2), QStringLiteral("[NAME]"));
    SelectField(F, QStringLiteral("NAME"));
    // A drop on band 0, column 2 maps the selected field to that column's caption. The row stores
    // "Mapped to", while the panel shows the list's own spelling "Mapped To".
    F.HandleDrop(0, 2);
    EXPECT_EQ(FieldRow(F, QStringLiteral("NAME")).MappingType, QStringLiteral("Mapped to"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("NAME")).MappedTo, QStringLiteral("[NAME]"));
    EXPECT_EQ(band(0, 2), QStringLiteral("NAME "));
    EXPECT_EQ(F.cbMappingType->currentText(), QStringLiteral("Mapped To")); // the panel follows
    EXPECT_EQ(F.cbVariables->currentText(), QStringLiteral("[NAME]"));

    // The same field dropped on another column moves there; two fields may share a column.
    F.HandleDrop(0, 3);
    EXPECT_EQ(band(0, 2), QString());
    EXPECT_EQ(band(0, 3), QStringLiteral("NAME "));
    SelectField(F, QStringLiteral("NOTE"));
    F.HandleDrop(0, 3);
    EXPECT_EQ(band(0, 3), QStringLiteral("NAME NOTE "));

    // Other bands, the data rows and the number column map nothing.
    SelectField(F, QStringLiteral("ID"));
    // Bands 1 to 4 are the caption band and data bands, and none of them map. Column 0 is the
    // number column and column 9 lies past the three source columns, so those drops are ignored
    // too and ID stays Not Mapped.
    for (int b : {1, 2, 3, 4})
        F.HandleDrop(b, 1);
    F.HandleDrop(0, 0);
    F.HandleDrop(0, 9);
    EXPECT_EQ(FieldRow(F, QStringLiteral("ID")).MappingType, QStringLiteral("Not Mapped"));
}

TEST_F(EditorMapping, CaptionClicksClearOnlyWhileClearMappingIsDown)
{
    SelectField(F, QStringLiteral("NAME"));
    F.HandleDrop(0, 2);
    // tbClearMapping is not checked yet, so this click leaves the mapping alone.
    F.gDataCaptionClick(2);
    EXPECT_EQ(FieldRow(F, QStringLiteral("NAME")).MappedTo, QStringLiteral("[NAME]"));
    F.tbClearMapping->setChecked(true);
    // Columns 0 and 7 are not source columns, so even with clearing on, nothing is cleared.
    F.gDataCaptionClick(0);
    F.gDataCaptionClick(7);
    EXPECT_EQ(FieldRow(F, QStringLiteral("NAME")).MappedTo, QStringLiteral("[NAME]"));
    // Column 2 holds NAME's mapping, so this click clears both the type and the source, and
    // empties the top cell.
    F.gDataCaptionClick(2);
    EXPECT_EQ(FieldRow(F, QStringLiteral("NAME")).MappingType, QStringLiteral("Not Mapped"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("NAME")).MappedTo, QString());
    EXPECT_EQ(band(0, 2), QString());
}

TEST_F(EditorMapping, ClearAllMappingsKeepsTheSourceFieldsAndEmptiesTheTopBand)
{
    SelectField(F, QStringLiteral("ID"));
    F.HandleDrop(0, 1);
    SelectField(F, QStringLiteral("NAME"));
    F.HandleDrop(0, 2);
    // The handler takes the menu caption with its accelerator ampersand. It sets the If Null rule
    // of every field, stores the text without the '&', and leaves every mapping in place.
    F.SetIfNullClick(QStringLiteral("Set To &Default"));
    EXPECT_EQ(band(0, 2), QStringLiteral("NAME ")); // the rules of all fields leave the mappings
    EXPECT_EQ(FieldRow(F, QStringLiteral("ID")).IfNull, QStringLiteral("Set To Default"));
    // Clearing resets each mapping type and empties the top band, but MappedTo keeps its source
    // name, so ID still shows [ID].
    F.ClearallMappings1Click();
    EXPECT_EQ(FieldRow(F, QStringLiteral("ID")).MappingType, QStringLiteral("Not Mapped"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("ID")).MappedTo, QStringLiteral("[ID]"));
    EXPECT_EQ(band(0, 1), QString());
    EXPECT_EQ(band(0, 2), QString());
}

// Every rule of a field set through the mapping panel reaches its row.
TEST_F(EditorMapping, ThePanelEditsEveryRuleOfTheCurrentField)
{
    SelectField(F, QStringLiteral("BORN"));
    // setCurrentIndex alone does not emit activated, which the frame listens to, so each panel
    // edit below emits it by hand. Index 1 is Mapped To, 2 Calculated and 3 SQL Function.
    F.cbMappingType->setCurrentIndex(1);
    emit F.cbMappingType->activated(1);
    EXPECT_FALSE(F.cbVariables->isHidden());
    EXPECT_TRUE(F.dceExpression->isHidden());
    // Index 2 of the variables is the third caption, [CITY], so BORN ends up on column 3, as the
    // band check below shows.
    F.cbVariables->setCurrentIndex(2);
    emit F.cbVariables->activated(2);
    F.cbDateFormat->setEditText(QStringLiteral("DD/MM/YYYY"));
    // In the If Error list index 2 is Set To Default, and in the If Null list index 1 is Reject,
    // as the row checks below confirm.
    F.cbIfError->setCurrentIndex(2);
    emit F.cbIfError->activated(2);
    F.cbIfNull->setCurrentIndex(1);
    emit F.cbIfNull->activated(1);
    QTest::keyClicks(F.dbeDefault, QStringLiteral("01/01/2000"));
    F.DBCheckBox1->click();
    TFieldRow r = FieldRow(F, QStringLiteral("BORN"));
    EXPECT_EQ(r.MappingType, QStringLiteral("Mapped To"));
    EXPECT_EQ(r.MappedTo, QStringLiteral("[CITY]"));
    EXPECT_EQ(r.DateFormat, QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(r.IfError, QStringLiteral("Set To Default"));
    EXPECT_EQ(r.IfNull, QStringLiteral("Reject"));
    EXPECT_EQ(r.Default, QStringLiteral("01/01/2000"));
    EXPECT_TRUE(r.Key);
    EXPECT_EQ(band(0, 3), QStringLiteral("BORN "));

    // Calculated: the calculation edit shows; the expression editor returns a one-line text.
    F.cbMappingType->setCurrentIndex(2);
    emit F.cbMappingType->activated(2);
    EXPECT_FALSE(F.dceExpression->isHidden());
    EXPECT_TRUE(F.cbVariables->isHidden());
    QStringList offered;
    // Replaces the dialog: it receives the current expression by reference and the source
    // captions, and returning true accepts the new text. The returned "\n+" reaches the row as "
    // +", so the line break is turned into a blank.
    F.ShowExpressionEditor = [&](TImpEdFrm &, QString &E, const QStringList &Fields) {
        offered = Fields;
        E = QStringLiteral("Trim(\"[CITY]\")\n+ 1");
        return true;
    };
    F.dceExpressionButtonClick();
    EXPECT_EQ(offered, QStringList({"[ID]", "[NAME]", "[CITY]"}));
    r = FieldRow(F, QStringLiteral("BORN"));
    EXPECT_EQ(r.MappingType, QStringLiteral("Calculated"));
    EXPECT_EQ(r.Expression, QStringLiteral("Trim(\"[CITY]\") + 1"));
    EXPECT_EQ(band(0, 3), QString()); // no longer mapped to the column

    // SQL Function: the memo alone; its line breaks are posted as blanks.
    F.cbMappingType->setCurrentIndex(3);
    emit F.cbMappingType->activated(3);
    EXPECT_FALSE(F.MemoSQLFunction->isHidden());
    EXPECT_TRUE(F.gb2->isHidden());
    EXPECT_TRUE(F.cbDateFormat->isHidden());
    // Select-all followed by typing replaces the memo's text. The Return between "sysdate" and "-
    // 1" becomes a blank in the row once GetScriptLines has been called.
    F.MemoSQLFunction->selectAll();
    QTest::keyClicks(F.MemoSQLFunction, QStringLiteral("sysdate"));
    QTest::keyClick(F.MemoSQLFunction, Qt::Key_Return);
    QTest::keyClicks(F.MemoSQLFunction, QStringLiteral("- 1"));
    F.GetScriptLines();
    EXPECT_EQ(FieldRow(F, QStringLiteral("BORN")).Expression, QStringLiteral("sysdate - 1"));

    // Typed characters never change the rule lists.
    QTest::keyClicks(F.cbMappingType, QStringLiteral("N"));
    QTest::keyClicks(F.cbIfNull, QStringLiteral("I"));
    EXPECT_EQ(F.cbMappingType->currentText(), QStringLiteral("SQL Function"));
    EXPECT_EQ(F.cbIfNull->currentText(), QStringLiteral("Reject"));
}

TEST_F(EditorMapping, ThePanelShowsARowsTextInAnyCaseAndWritesNothingBack)
{
    SelectField(F, QStringLiteral("NAME"));
    // After switching to ID and back, the panel is filled again from NAME's row.
    F.HandleDrop(0, 2); // "Mapped to"
    SelectField(F, QStringLiteral("ID"));
    SelectField(F, QStringLiteral("NAME"));
    EXPECT_EQ(F.cbMappingType->currentText(), QStringLiteral("Mapped To"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("NAME")).MappingType, QStringLiteral("Mapped to"));
    // Another rule edited in the panel keeps the row's own mapping text.
    F.cbIfNull->setCurrentIndex(2);
    emit F.cbIfNull->activated(2);
    EXPECT_EQ(FieldRow(F, QStringLiteral("NAME")).MappingType, QStringLiteral("Mapped to"));
}

TEST_F(EditorMapping, SqlFunctionsAreWarnedAboutForSqlServerWhenTheListIsLeft)
{
    SelectField(F, QStringLiteral("NOTE"));
    F.cbMappingType->setCurrentIndex(3);
    emit F.cbMappingType->activated(3);
    // Sending FocusOut straight to the combo stands for leaving the list. The warning depends on
    // FTargetType at that moment, so the first event with ODBC is silent and the second with SQL
    // Server shows one message, while the mapping type stays SQL Function.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(F.cbMappingType, &out);
    EXPECT_TRUE(Prompts.Messages.isEmpty()); // an ODBC target
    F.FTargetType = dtSqlServer;
    QCoreApplication::sendEvent(F.cbMappingType, &out);
    ASSERT_EQ(Prompts.Messages.size(), 1);
    EXPECT_EQ(Prompts.Messages[0].Text, QStringLiteral("Using of Sql Functions is not implemented for Ms Sql Server"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("NOTE")).MappingType, QStringLiteral("SQL Function"));
}

TEST_F(EditorMapping, AutomaticMappingAppliesTheProposalsAndWritesTheTemplate)
{
    // A hook that returns false cancels the dialog, and the template text stays exactly as before.
    F.ShowAutoMap = [](TImpEdFrm &, TAutoMapProposals &, bool &) { return false; };
    const QString before = F.seScript->smEditor->text();
    F.AutoMapDataClick();
    EXPECT_EQ(F.seScript->smEditor->text(), before); // cancelled: nothing changes
    TQELFieldDefs offered;
    F.ShowAutoMap = [&](TImpEdFrm &E, TAutoMapProposals &P, bool &SetDate) {
        offered = E.FFieldDefs;
        // Each proposal reads as {No, source caption, field, date format}. BORN has no source, so
        // it stays Not Mapped but still takes DD/MM/YYYY. The hook also sees the four FFieldDefs
        // before any change.
        P = {{1, "[ID]", "ID", ""}, {2, "[NAME]", "NAME", ""}, {3, "", "BORN", "DD/MM/YYYY"}, {4, "", "NOTE", ""}};
        SetDate = true;
        return true;
    };
    F.AutoMapDataClick();
    EXPECT_EQ(offered.size(), 4u);
    EXPECT_EQ(FieldRow(F, QStringLiteral("NAME")).MappingType, QStringLiteral("Mapped To"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("BORN")).MappingType, QStringLiteral("Not Mapped"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("BORN")).DateFormat, QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(band(0, 1), QStringLiteral("ID "));
    // The proposals are written back into the template as CR LF separated block lines.
    EXPECT_TRUE(F.seScript->smEditor->text().contains(QLatin1String("Field=NAME\r\nMapping=Mapped To\r\nMappedTo=[NAME]")));
}

// The real dialogs behind "Auto Map Data" and the calculation's ellipsis.
TEST_F(EditorMapping, TheAutomaticMappingAndExpressionDialogs)
{
    // WhenModal handles the next modal dialog. Here the real auto-map dialog, with its delete-all
    // box hidden, maps by position. Fields 1 to 3 take captions 1 to 3, so ID gets [ID], NAME gets
    // [NAME] and BORN gets [CITY], while NOTE, the fourth field, has no fourth column and stays
    // Not Mapped.
    WhenModal([](QWidget *M) {
        EXPECT_TRUE(M->findChild<QWidget *>(QStringLiteral("cbDeleteAllObjects"))->isHidden());
        M->findChild<QPushButton *>(QStringLiteral("GoButton"))->click(); // by position
        M->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    });
    // ToolButton10 opens that auto-map dialog.
    F.ToolButton10->trigger();
    EXPECT_EQ(FieldRow(F, QStringLiteral("ID")).MappedTo, QStringLiteral("[ID]"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("BORN")).MappedTo, QStringLiteral("[CITY]"));
    EXPECT_EQ(FieldRow(F, QStringLiteral("NOTE")).MappingType, QStringLiteral("Not Mapped"));
    EXPECT_EQ(band(0, 3), QStringLiteral("BORN "));

    SelectField(F, QStringLiteral("NOTE"));
    QStringList offered;
    // The real expression dialog lists the source captions in lbVariables. The text set in ExEdt
    // becomes the selected field's expression once OK is clicked.
    WhenModal([&](QWidget *M) {
        auto *list = M->findChild<QListWidget *>(QStringLiteral("lbVariables"));
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        M->findChild<QsciScintilla *>(QStringLiteral("ExEdt"))->setText(QStringLiteral("Upper(\"[NAME]\")"));
        M->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    });
    F.dceExpressionButtonClick();
    EXPECT_EQ(offered, QStringList({"[ID]", "[NAME]", "[CITY]"}));
    EXPECT_EQ(FieldRow(F, QStringLiteral("NOTE")).Expression, QStringLiteral("Upper(\"[NAME]\")"));
}

TEST_F(EditorMapping, SortingByATitleTurnsTheOrderAndTheScriptFollowsIt)
{
    EXPECT_EQ(F.FieldsList->Row(0).Field, QStringLiteral("ID"));
    // The first click on the No title puts NOTE, number 4, at the top, and a second click brings
    // ID back.
    emit F.gFieldsList->horizontalHeader()->sectionClicked(fcNo); // "No" starts ascending
    EXPECT_EQ(F.FieldsList->Row(0).Field, QStringLiteral("NOTE"));
    emit F.gFieldsList->horizontalHeader()->sectionClicked(fcNo);
    EXPECT_EQ(F.FieldsList->Row(0).Field, QStringLiteral("ID"));
    // Sorting by field name puts BORN first, ahead of ID, NAME and NOTE.
    emit F.gFieldsList->horizontalHeader()->sectionClicked(fcField);
    EXPECT_EQ(F.FieldsList->Row(0).Field, QStringLiteral("BORN"));
    // The script's field blocks follow the list's current order, so BORN's block comes before
    // ID's.
    const QStringList lines = F.GetScriptLines();
    EXPECT_LT(lines.indexOf(QStringLiteral("Field=BORN")), lines.indexOf(QStringLiteral("Field=ID")));
}

// ---------------------------------------------------------------- without a database

TEST(EditorFrame, ARefreshWithoutTargetTypeKeepsTheList)
{
    TImpEdFrm F;
    TFieldRow r;
    r.No = 1;
    r.Field = QStringLiteral("KEPT");
    F.FieldsList->Append(r);
    // With no target type set, the refresh leaves a list filled by hand untouched.
    F.RefreshTargetFields();
    EXPECT_EQ(FieldNames(F), QStringList({"KEPT"}));
}

TEST(EditorFrame, ATableThatCannotBeListedLeavesAnEmptyUsableList)
{
    TSqliteDb db;
    TImpEdFrm F;
    F.SetTargetType(dtODBC);
    F.SetTargetRec(Target(db.ConnectionString(), QStringLiteral("missing")));
    try {
        // A missing table makes the refresh throw EQelError with the table's name. The list is
        // still left active, empty and enabled.
        F.RefreshTargetFields();
        ADD_FAILURE() << "no error";
    } catch (const EQelError &e) {
        EXPECT_EQ(e.Message, QLatin1String("The target table missing does not exist")) << e.what();
    }
    EXPECT_TRUE(F.FieldsList->Active());
    EXPECT_EQ(F.FieldsList->Count(), 0);
    EXPECT_TRUE(F.gFieldsList->isEnabled());
    // With no table the refresh button raises nothing out of the handler.
    F.ToolButton6Click(); // the button keeps quiet
}

TEST(EditorFrame, ABadCaptionInABlockIsShownAndTheFieldsStay)
{
    TSqliteDb db;
    QString msg;
    ASSERT_TRUE(ExecSql(db.ConnectionString(), {QStringLiteral("create table t (A integer, B integer)")}, msg));
    TFakePrompts prompts;
    TImpEdFrm F;
    F.SetTargetType(dtODBC);
    F.SetTargetRec(Target(db.ConnectionString(), QStringLiteral("t")));
    // A block with an unknown mapping text makes the refresh show one message quoting the bad
    // line, and both table fields are still listed.
    setTemplate(F, Block(QStringLiteral("B"), QStringLiteral("Sideways")));
    F.RefreshTargetFields();
    EXPECT_EQ(FieldNames(F), QStringList({"A", "B"}));
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].Text.contains(QLatin1String("Mapping=Sideways")));
}

// A script whose target is not listed keeps its own field blocks: the rows
// of the script read before are not its rules, and the script written back
// holds the blocks read.
TEST(EditorFrame, AScriptWhoseTargetIsNotListedKeepsItsOwnFieldBlocks)
{
    TSqliteDb db;
    QString msg;
    ASSERT_TRUE(ExecSql(db.ConnectionString(), {QStringLiteral("create table t (A integer, B integer)")}, msg));
    TFakePrompts prompts;
    TImpEdFrm F;
    // With ParseConnection set, LoadScriptText also reads the target from the DataTarget section,
    // so each case can name a target that cannot be listed.
    F.ParseConnection = true;
    const QString target = QStringLiteral("DataTarget\r\nDataTargetType=ODBC\r\nServer=%1\r\nTargetTable=%2\r\n\r\n");
    const QString first = target.arg(db.ConnectionString(), QStringLiteral("t")) +
                          Block(QStringLiteral("A"), QStringLiteral("Mapped To"), QStringLiteral("[X]"));
    struct Case {
        const char *What;
        QString Target;
    } const cases[] = {
        {"no target type", QStringLiteral("DataTarget\r\nTargetTable=t\r\n\r\n")},
        {"a table that cannot be listed", target.arg(db.ConnectionString(), QStringLiteral("missing"))},
    };
    for (const Case &c : cases) {
        // Each round first loads a listable target, so A's row is present before the second script
        // replaces it.
        F.LoadScriptText(first);
        ASSERT_EQ(FieldRow(F, QStringLiteral("A")).MappedTo, QStringLiteral("[X]")) << c.What;
        F.LoadScriptText(c.Target + Block(QStringLiteral("B"), QStringLiteral("Mapped To"), QStringLiteral("[Y]")));
        // An unlisted target empties the list. The script written back then drops A's block and
        // carries B's block from the loaded text.
        EXPECT_EQ(F.FieldsList->Count(), 0) << c.What;
        const QStringList lines = F.GetScriptLines();
        EXPECT_FALSE(lines.contains(QStringLiteral("Field=A"))) << c.What;
        const qsizetype b = lines.indexOf(QStringLiteral("Field=B"));
        ASSERT_GE(b, 0) << c.What;
        EXPECT_EQ(lines.mid(b + 1, 2), QStringList({"Mapping=Mapped To", "MappedTo=[Y]"})) << c.What;
        // Written back, the blocks stay the rules until the target is listed.
        EXPECT_EQ(F.GetScriptLines(), lines) << c.What;
    }
    // Only the missing table reports an error. The script without a target type loads silently.
    EXPECT_EQ(prompts.Messages.size(), 1); // the table that cannot be listed
}

TEST(EditorFrame, SqlServerTablesAreQualifiedOnceByTheEnginesRule)
{
    TImpEdFrm F;
    F.SetTargetType(dtSqlServer);
    TDataTargetRec t;
    t.Database = "Sales";
    t.Server = "srv";
    for (const char *table : {"Sales.dbo.Orders", "Orders"}) {
        t.TargetTable = table;
        F.SetTargetRec(t);
        // Whether the table is given already qualified or bare, the tab shows the name qualified
        // the way QualifySqlServerTable does it.
        const QString once = QualifySqlServerTable(QStringLiteral("Sales"), QString::fromLatin1(table));
        EXPECT_EQ(F.TB->tabText(0), QStringLiteral("Target Table: ") + once);
        // Storing the stored record again must not qualify the name a second time.
        F.SetTargetRec(F.FTargetRec); // stored again: unchanged
        EXPECT_EQ(AnsiToWide(F.FTargetRec.TargetTable), once);
    }
    // Setting the target record also fills the writer connection's type, server and database.
    EXPECT_EQ(F.FWriterConnection.TargetType, dtSqlServer);
    EXPECT_EQ(F.FWriterConnection.Server, QByteArray("srv"));
    EXPECT_EQ(F.FWriterConnection.Database, QByteArray("Sales"));
}

TEST(EditorFrame, TheWizardsOperations)
{
    TImpEdFrm F;
    // With no target set, the tab shows only its label.
    EXPECT_EQ(F.TB->tabText(0), QStringLiteral("Target Table:"));
    // Log and rejected files: the names given, else the defaults.
    EXPECT_TRUE(F.GetLogFile().endsWith(QLatin1String("/Tarmo.log")));
    EXPECT_TRUE(F.GetRejectedFile().endsWith(QLatin1String("/Rejected Records.tab")));
    F.SetLogFile(QStringLiteral("/tmp/run.log"));
    F.SetRejectedFile(QStringLiteral("/tmp/run.tab"));
    EXPECT_EQ(F.GetLogFile(), QStringLiteral("/tmp/run.log"));
    EXPECT_EQ(F.GetRejectedFile(), QStringLiteral("/tmp/run.tab"));

    // The source settings come back completed, and stay so.
    TReaderConnection c = TextSource(QStringLiteral("/tmp/x.csv"));
    // Cleared delimiter and quote come back as a single blank. FirstField, Blocks and BlockLength
    // come back as 1, and the completed values are kept in FSourceConnection too.
    c.Delimiter.clear();
    c.Quote.clear();
    F.SetSourceConnection(c);
    const TReaderConnection got = F.GetSourceConnection();
    EXPECT_EQ(got.Delimiter, QByteArray(" "));
    EXPECT_EQ(got.Quote, QByteArray(" "));
    EXPECT_EQ(got.FirstField, 1);
    EXPECT_EQ(got.Blocks, 1);
    EXPECT_EQ(got.BlockLength, 1);
    EXPECT_EQ(F.FSourceConnection.Delimiter, QByteArray(" "));
    EXPECT_EQ(F.fe->FileName(), QStringLiteral("/tmp/x.csv"));

    F.SetSqlBeforeText(QStringLiteral("delete from t"));
    EXPECT_EQ(F.SqlBeforeText(), QStringLiteral("delete from t"));
    // The written script opens with the Datasource section.
    EXPECT_EQ(F.GetScriptLines().first(), QStringLiteral("Datasource"));

    // Hides tabs 1 to 4, the file-handling and properties actions, and the source file edit. The
    // later source change must not show the file edit again.
    F.HideStandaloneParts();
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(F.TB->isTabVisible(i));
    for (QAction *a : {F.tbOpen, F.tbSave, F.tbSaveAs, F.ToolButton11, F.tbDataPreview, F.tbTargetProperties,
                       F.tbSourceProperties, F.DataSourceOptions1})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_TRUE(F.fe->isHidden());
    F.SetSourceConnection(TextSource(QStringLiteral("/tmp/y.csv")));
    EXPECT_TRUE(F.fe->isHidden()); // and stays so
}

// The source panel shows what the source type uses.
TEST(EditorFrame, TheSourcePanelFollowsTheSourceType)
{
    TImpEdFrm F;
    // File stands for the file edit fe, Folder for the folder edit de, Tables for cbTables, and
    // Columns for the add-column and first-line-as-names actions.
    struct Case {
        TDataSourceType Type;
        bool File, Folder, Tables, Columns;
    } cases[] = {
        {dsText, true, false, false, true},   {dsODBC, false, false, true, false},
        {dsDbf, false, true, true, false},    {dsAccess, true, false, true, false},
        {dsExcel, true, false, true, false},  {dsSqlServer, false, false, true, false},
        {dsOracle, false, false, true, false},
    };
    for (const Case &c : cases) {
        TReaderConnection r;
        r.SourceType = c.Type;
        F.SetSourceConnection(r);
        EXPECT_EQ(!F.fe->isHidden(), c.File) << int(c.Type);
        EXPECT_EQ(!F.de->isHidden(), c.Folder) << int(c.Type);
        EXPECT_EQ(!F.cbTables->isHidden(), c.Tables) << int(c.Type);
        EXPECT_EQ(F.tbAddColumn->isVisible(), c.Columns) << int(c.Type);
        EXPECT_EQ(F.SetFirstLineAsFiedsNames1->isVisible(), c.Columns) << int(c.Type);
    }
    TReaderConnection excel;
    excel.SourceType = dsExcel;
    F.SetSourceConnection(excel);
    EXPECT_EQ(F.fe->Filter(), QStringLiteral("Excel (*.xls)|*.xls"));

    // Tables: the list and the chosen one; a statement: its lines, the first shown.
    TReaderConnection tables;
    tables.SourceType = dsODBC;
    tables.SourceIsTable = true;
    // SourceTables is split at semicolons and a quoted name may hold a blank, giving the three
    // entries A, B C and D, with the chosen table current.
    tables.SourceTables = "A;\"B C\";D";
    tables.SourceTable = "B C";
    F.SetSourceConnection(tables);
    EXPECT_EQ(F.cbTables->count(), 3);
    EXPECT_EQ(F.cbTables->currentText(), QStringLiteral("B C"));
    TReaderConnection statement;
    statement.SourceType = dsODBC;
    // A statement is listed line by line, and the trailing CR LF adds no empty entry, so the combo
    // has two items.
    statement.SelectStatement = "select *\r\nfrom T\r\n";
    F.SetSourceConnection(statement);
    EXPECT_EQ(F.cbTables->count(), 2);
    EXPECT_EQ(F.cbTables->currentText(), QStringLiteral("select *"));
    F.cbTables->setCurrentIndex(1);
    // Choosing a line of the statement keeps the whole statement and leaves SourceTable empty.
    emit F.cbTables->activated(1);
    EXPECT_EQ(F.FSourceConnection.SelectStatement, QByteArray("select *\r\nfrom T\r\n"));
    EXPECT_EQ(F.FSourceConnection.SourceTable, QByteArray());
}
