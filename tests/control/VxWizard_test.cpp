// The control object on its own: its fields, its panel, its persisted state,
// its about box, and the wizard it drives.

#include "AboutUn.h"
#include "OdbcTestSupport.h"
#include "UiTestSupport.h"
#include "VxComUtil.h"
#include "VxWizard.h"
#include "VxWizardState.h"
#include "WizardShell.h"
#include "WizardTestSupport.h"
#include "ImpEdUnit.h"
#include "qeltools.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace wiztest;

namespace {

// Exercises TVxWizard under GoogleTest: its default fields, its panel's visibility as a parent
// comes and goes, a byte-exact save and load of its persisted state against a golden fixture, and
// damaged states that must be refused without any change. It also checks the about box's shape,
// the two property groups that ApplyToWizard writes into the TWizardFrm and ReadFromWizard reads
// back, and the members that drive the wizard against a vxtest::TSqliteDb database. Every call
// that shows a modal window needs a WhenModal callback registered first, or the call blocks. Tests
// that show the wizard build a THostArguments before they start, and the fixture directory comes
// from the VX_CONTROL_FIXTURES macro.
const QString Fixtures = QStringLiteral(VX_CONTROL_FIXTURES);

// Returns an empty array when the file cannot be opened, so a missing golden file shows up as a
// failed byte comparison rather than as a crash.
QByteArray ReadFixture(const QString &name)
{
    QFile f(Fixtures + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A control with a value of every kind, edge values included.
void FillEveryKind(TVxWizard &w)
{
    // Values are chosen to reach each form the stream writer has: quotes and semicolons inside
    // text, CRLF line ends, non-ASCII characters, a 300-character string, enumerations other than
    // their defaults, and integers at the edges of 32-bit ranges.
    w.SourceConnectionEnabled = true;
    w.ParseConnection = true;
    w.OperationType = otExport;
    w.ImportSourceType = dsEntered;
    w.OdbcSourceDsnName = QStringLiteral("ODBC_FOXPRO_TARMOX");
    w.OdbcSourcePassword = QStringLiteral("s3cret;\"x\"");
    w.OdbcSourceTables = QStringLiteral("Orders;\"Order Details\"");
    w.OdbcSourceSelectStatement = QStringLiteral("SELECT *\r\nFROM Orders\r\nWHERE Name = 'Müller'");
    w.SourceFileDelimiter = QStringLiteral(", ");
    w.SourceFileHeaderLines = 1;
    w.SourceFileFooterLines = 300;
    w.SourceFileFirstField = 70000;
    // 4294967295 is the largest 32-bit unsigned value and 2147483648 is one past the largest
    // signed one, so both fail if either field is stored or written as a signed 32-bit integer.
    w.SourceFileBlocks = 4294967295u;
    w.SourceFileBlockLength = 2147483648u;
    w.ImportTargetType = dtOracle;
    w.TargetTable = QString(300, u'T'); // longer than a short string
    w.TransformationType = ttDELETE;
    w.ExportSourceType = dtSqlServer;
    w.SqlAfter = QStringLiteral("-- 日本語 ☃");
    w.ShowBanner = true;
    w.WizardImage = QStringLiteral("/images/banner.bmp");
    // A negative left edge shows that the bounds are written as signed numbers.
    w.SetBounds(QRect(-5, 113, 36, 41));
}

} // namespace

// Checks the state a control starts in and how Visible and the panel's visibility depend on
// whether the panel has a parent widget.
TEST(VxWizard, ANewControlIsEmptyAndItsPanelHidden)
{
    TVxWizard w;
    EXPECT_FALSE(w.ParseConnection);
    EXPECT_EQ(w.OperationType, otImport);
    EXPECT_EQ(w.ImportTargetType, dtNone);
    EXPECT_EQ(w.SourceFileBlocks, 0u);
    EXPECT_TRUE(w.WizardImage.isEmpty());
    ASSERT_NE(w.Panel(), nullptr);
    EXPECT_EQ(w.Panel()->text(), QStringLiteral("VxWizardX"));
    EXPECT_EQ(w.Bounds(), QRect(0, 0, 20, 20));
    EXPECT_TRUE(w.Panel()->isHidden());
    EXPECT_FALSE(w.Visible);
    // Without a parent the panel is never a window of its own.
    w.Visible = true;
    EXPECT_TRUE(w.Visible);
    EXPECT_TRUE(w.Panel()->isHidden());
    QWidget host;
    // Once it has a parent, the panel shows, because Visible was already set to true; the earlier
    // request is kept rather than lost.
    w.SetParentWidget(&host);
    EXPECT_FALSE(w.Panel()->isHidden());
    w.SetParentWidget(nullptr);
    // Detaching hides the panel but leaves Visible true, so the request survives a change of
    // parent.
    EXPECT_TRUE(w.Panel()->isHidden());
    EXPECT_TRUE(w.Visible);
}

// Any change to the field order or encoding of SaveState breaks this test until the golden fixture
// is replaced.
TEST(VxWizardState, SavedBytesMatchTheGoldenFileAndLoadBack)
{
    TVxWizard w;
    FillEveryKind(w);
    const QByteArray saved = w.SaveState();
    const QByteArray golden = ReadFixture(QStringLiteral("VxWizardState.golden"));
    // On a mismatch the actual bytes are written to the working directory, where they can be
    // compared with the fixture.
    if (saved != golden) {
        QFile out(QStringLiteral("VxWizardState.actual"));
        if (out.open(QIODevice::WriteOnly))
            out.write(saved);
    }
    // Comparing hex strings makes GoogleTest print a readable difference instead of raw bytes.
    ASSERT_EQ(saved.toHex().toStdString(), golden.toHex().toStdString()) << "written to VxWizardState.actual";

    TVxWizard loaded;
    // Loads the golden bytes rather than saved, so the check does not depend on the save above
    // having succeeded.
    loaded.LoadState(golden);
    // Saving what was loaded reproduces the golden bytes exactly, so no field is lost or changed
    // on the way through.
    EXPECT_EQ(loaded.SaveState(), golden);
    EXPECT_EQ(loaded.SourceFileBlocks, 4294967295u);
    EXPECT_EQ(loaded.SourceFileBlockLength, 2147483648u);
    EXPECT_EQ(loaded.ImportSourceType, dsEntered);
    EXPECT_EQ(loaded.TransformationType, ttDELETE);
    EXPECT_EQ(loaded.TargetTable, QString(300, u'T'));
    EXPECT_EQ(loaded.SqlAfter, QStringLiteral("-- 日本語 ☃"));
    EXPECT_EQ(loaded.OdbcSourcePassword, QStringLiteral("s3cret;\"x\""));
    EXPECT_EQ(loaded.Bounds(), QRect(-5, 113, 36, 41));
}

// Property names match whatever their case, enumeration identifiers match in upper case, and a
// negative number given for an unsigned field wraps: -1 becomes 4294967295.
TEST(VxWizardState, LoadingTakesNamesInAnyCaseAndEveryStringForm)
{
    TComponentImage image{QStringLiteral("TVxWizard"), QString(), {}};
    image.Properties = {
        {QStringLiteral("WIDTH"), int64_t(99)},
        {QStringLiteral("logfile"), QStringLiteral("run.log")},
        {QStringLiteral("ImportTargetType"), TStreamIdent{QStringLiteral("DTSQLSERVER")}},
        {QStringLiteral("SourceFileHeaderLines"), int64_t(-1)},
        {QStringLiteral("LoggingEnabled"), true},
    };
    // WriteComponentStream comes from the test support and writes the narrow string form for
    // LogFile.
    QByteArray stream = WriteComponentStream(image);
    // The same text as UTF-16, as other writers store it.
    stream.replace(QByteArrayLiteral("\x07logfile\x06\x07run.log"),
                   QByteArrayLiteral("\x07logfile\x12\x07\x00\x00\x00r\0u\0n\0.\0l\0o\0g\0"));
    TVxWizard w;
    w.LoadState(stream);
    EXPECT_EQ(w.LogFile, QStringLiteral("run.log"));
    // Only WIDTH was given, so the left, top and height keep their defaults of 0, 0 and 20.
    EXPECT_EQ(w.Bounds(), QRect(0, 0, 99, 20));
    EXPECT_EQ(w.ImportTargetType, dtSqlServer);
    EXPECT_EQ(w.SourceFileHeaderLines, 4294967295u);
    EXPECT_TRUE(w.LoggingEnabled);
}

// Each case starts from a fully filled control, and after the failure its SaveState must still
// equal the good stream, which shows that LoadState changes nothing unless the whole stream is
// accepted.
TEST(VxWizardState, ADamagedStateFailsWithAReasonAndChangesNothing)
{
    TVxWizard source;
    FillEveryKind(source);
    const QByteArray good = source.SaveState();
    // Builds a stream from the given properties under the given class name; the default is the
    // control's own class.
    auto stream = [](QList<TStreamProperty> properties, QString className = QStringLiteral("TVxWizard")) {
        return WriteComponentStream({className, QString(), properties});
    };
    // what labels the case in failure output, state is the bytes to load, and reason is a
    // substring the error message must contain.
    struct Case {
        const char *what;
        QByteArray state;
        QString reason;
    } cases[] = {
        {"not a stream", QByteArrayLiteral("TPF1\x09TVxWizard"), QStringLiteral("TPF0")},
        {"empty", QByteArray(), QStringLiteral("TPF0")},
        {"another class", stream({}, QStringLiteral("TButton")), QStringLiteral("TButton")},
        {"unknown property", stream({{QStringLiteral("Colour"), int64_t(1)}}), QStringLiteral("Colour")},
        {"text for a Boolean", stream({{QStringLiteral("ShowBanner"), QStringLiteral("True")}}), QStringLiteral("ShowBanner")},
        {"number for a text", stream({{QStringLiteral("LogFile"), int64_t(5)}}), QStringLiteral("LogFile")},
        {"unknown value name", stream({{QStringLiteral("OperationType"), TStreamIdent{QStringLiteral("otMerge")}}}),
         QStringLiteral("OperationType")},
        {"number too large", stream({{QStringLiteral("SourceFileBlocks"), int64_t(4294967296)}}),
         QStringLiteral("SourceFileBlocks")},
        {"bounds too large", stream({{QStringLiteral("Left"), int64_t(1) << 40}}), QStringLiteral("Left")},
        {"unknown value type", QByteArrayLiteral("TPF0\x09TVxWizard\x00\x04Left\x63"), QStringLiteral("unknown type")},
        {"child components", good.left(good.size() - 1) + QByteArrayLiteral("\x03TXy"), QStringLiteral("child")},
    };
    // A fresh control for each case, so one case's partial load cannot hide another's.
    for (const Case &c : cases) {
        TVxWizard w;
        FillEveryKind(w);
        try {
            w.LoadState(c.state);
            // Reaching this line means LoadState accepted a damaged stream.
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const EOleSysError &e) {
            // Every refusal is an EOleSysError carrying E_FAIL; only the message tells the causes
            // apart.
            EXPECT_EQ(e.ErrorCode, E_FAIL) << c.what;
            EXPECT_TRUE(e.Message.contains(c.reason)) << c.what << ": " << e.Message.toStdString();
        }
        EXPECT_EQ(w.SaveState(), good) << c.what;
    }
    // Cut anywhere, the stream fails and changes nothing.
    for (qsizetype n = 0; n < good.size(); ++n) {
        TVxWizard w;
        EXPECT_THROW(w.LoadState(good.left(n)), EOleSysError) << n;
        EXPECT_EQ(w.SaveState(), TVxWizard().SaveState()) << n;
    }
}

// The host owns the panel through Qt's parent-child deletion, so the control must cope with the
// panel disappearing underneath it.
TEST(VxWizard, TheHostMayDeleteThePanel)
{
    auto host = std::make_unique<QWidget>();
    TVxWizard w;
    w.SetParentWidget(host.get());
    w.SetBounds(QRect(162, 113, 36, 41));
    w.Visible = true;
    // Destroying the host deletes its child panel; after that the control reports no panel, and
    // Visible reads false.
    host.reset();
    EXPECT_EQ(w.Panel(), nullptr);
    EXPECT_FALSE(w.Visible);
    // With no panel, setting Visible must neither crash nor bring a panel back.
    w.Visible = true; // nothing to show, no harm
    // The bounds are kept in the control itself, so they outlive the panel.
    EXPECT_EQ(w.Bounds(), QRect(162, 113, 36, 41));
    QWidget other;
    // Attaching to a new parent creates a new panel there, placed at the bounds the control kept.
    w.SetParentWidget(&other);
    ASSERT_NE(w.Panel(), nullptr);
    EXPECT_EQ(w.Panel()->parentWidget(), &other);
    EXPECT_EQ(w.Panel()->geometry(), QRect(162, 113, 36, 41));
}

// Checks the about box's caption, fixed size, title-bar buttons and centring on the screen.
TEST(VxWizardXAbout, AFixedCentredBoxCaptionedAbout)
{
    TVxWizard w;
    QRect frame, screen;
    QString title;
    QSize client;
    Qt::WindowFlags flags;
    // The box is modal, so its properties can only be read from this callback, which runs while
    // ShowAboutBox is blocked; closing the box lets the call return.
    WhenModal([&](QWidget *box) {
        title = box->windowTitle();
        client = box->size();
        flags = box->windowFlags();
        frame = box->geometry();
        screen = box->screen()->availableGeometry();
        // Equal minimum and maximum sizes mean the box cannot be resized.
        EXPECT_EQ(box->minimumSize(), box->maximumSize());
        box->close();
    });
    w.ShowAboutBox();
    EXPECT_EQ(title, QStringLiteral("About"));
    // size() is the client area without the window frame.
    EXPECT_EQ(client, QSize(304, 205));
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    // Geometry leaves out the frame, so the centre may sit a few pixels off; 10 in Manhattan
    // distance allows for that.
    EXPECT_LE((frame.center() - screen.center()).manhattanLength(), 10); // the frame is not counted
}

namespace {

// Distinct values in every property of the import group and the common ones.
void FillImportGroup(TVxWizard &w)
{
    // Every value differs from its default, so each mapping to its control is checked by the
    // assertions in the import-group test.
    w.ImportSourceType = dsText;
    w.SourceFile = QStringLiteral("/data/orders.csv");
    w.SourceFileUseMask = true;
    w.SourceFileMask = QStringLiteral("*.csv");
    // False selects fixed-width fields, which the wizard shows as rbFixed being checked.
    w.SourceFileIsDelimited = false;
    w.SourceFileQuote = QStringLiteral("\"");
    w.SourceFileDelimiter = QStringLiteral(";");
    w.SourceFileHeaderLines = 2;
    w.SourceFileFooterLines = 3;
    w.SourceFileIsCrossTable = true;
    w.SourceFileFirstField = 4;
    w.SourceFileBlocks = 5;
    w.SourceFileBlockLength = 6;
    w.OdbcSourceDsnName = QStringLiteral("SalesDsn");
    w.OdbcSourceUserName = QStringLiteral("reader");
    w.OdbcSourcePassword = QStringLiteral("pw;1");
    w.OdbcSourceTables = QStringLiteral("\"Order Details\";Orders"); // the list is sorted
    w.OdbcSourceIsTable = true;
    w.OdbcSourceSelectStatement = QStringLiteral("select *\nfrom Orders");
    w.OdbcSourceUseMask = true;
    w.OdbcSourceMask = QStringLiteral("Ord*");
    w.ImportTargetType = dtSqlServer;
    w.TargetServerName = QStringLiteral("srv");
    w.TargetDatabase = QStringLiteral("Sales");
    w.TargetUserName = QStringLiteral("sa");
    w.TargetPassword = QStringLiteral("pw2");
    w.TargetTable = QStringLiteral("Orders");
    w.SqlDelimiter = QStringLiteral("GO");
    w.LoggingEnabled = true;
    w.LogFile = QStringLiteral("/data/run.log");
    w.RejectedEnabled = true;
    w.RejectedRecordsQualifier = QStringLiteral("\"");
    w.RejectedRecordsFile = QStringLiteral("/data/run.tab");
    w.SqlBefore = QStringLiteral("delete from Orders");
    w.SqlAfter = QStringLiteral("update Orders set Done = 1");
}

void FillExportGroup(TVxWizard &w)
{
    // otExport makes ApplyToWizard and ReadFromWizard use the export group instead of the import
    // group.
    w.OperationType = otExport;
    w.ExportSourceType = dtOracle;
    w.ExportSourceServerName = QStringLiteral("ORCL");
    w.ExportSourceDatabase = QStringLiteral("SALES");
    w.ExportSourceUserName = QStringLiteral("scott");
    w.ExportSourcePassword = QStringLiteral("tiger");
    w.ExportSourceIsTable = false;
    w.ExportSourceTables = QStringLiteral("A;B");
    w.ExportSourceSelectStatement = QStringLiteral("select * from A");
    w.ExportSourceUseMask = true;
    w.ExportSourceMask = QStringLiteral("A*");
    w.ExportDirectory = QStringLiteral("/out");
    w.ExportFile = QStringLiteral("/out/a.txt");
    w.ExportFileDelimeter = QStringLiteral("|");
    w.ExportFileQualifier = QStringLiteral("'");
    // The same SqlDelimiter property goes to cbSqlDelimiter in export mode and to cbSeparator in
    // import mode.
    w.SqlDelimiter = QStringLiteral(";;");
    w.LogFile = QStringLiteral("/out/run.log");
}

// The properties ApplyToWizard and ReadFromWizard never exchange.
void FillUnexchanged(TVxWizard &w)
{
    // The group tests change the matching wizard controls and then check that these fields keep
    // the values set here.
    w.OdbcSourceTable = QStringLiteral("kept");
    w.OdbcSourceShowSystemTables = true;
    w.RejectedRecordsDelimeter = QStringLiteral("|");
    w.TransformationType = ttUPDATE;
    w.ParseConnection = true;
    w.SourceConnectionEnabled = true;
    w.TargetConnectionEnabled = false;
    w.ImportConnectionEnabled = true;
}

// Closes the wizard once the run it shows has ended.
void CloseWhenTheRunEnds(TVxWizard &w)
{
    // The callback waits until Timer1 has stopped and IsRunning is false before closing, so the
    // status the test reads afterwards is the one from the finished run.
    WhenModal([&w](QWidget *Wizard) {
        TWizardFrm *z = w.Wizard();
        EXPECT_TRUE(WaitUntil([z] { return !z->Timer1->isActive() && !z->IsRunning(); }));
        Wizard->close();
    });
}

// Every member that drives the wizard, as calls on w.
std::vector<std::function<void()>> MembersButTheAboutBox(TVxWizard &w, const QString &SaveTo)
{
    // Seven members, in this order; the count is checked as seven failures by the test that runs
    // them while the wizard is open. SaveTo lets each test choose a path whose creation it can
    // check.
    return {
        [&w] { w.ShowWizard(); },
        [&w] { w.OpenScript(); },
        [&w] { w.Execute(); },
        [&w] { w.SetScript(QStringLiteral("EXPORT")); },
        [&w] { w.GetScript(); },
        [&w] { w.LoadFromFile(QString()); },
        [&w, SaveTo] { w.SaveToFile(SaveTo); },
    };
}

} // namespace

TEST(VxWizardGroups, ImportPropertiesReachTheirControlsAndComeBack)
{
    // The host's arguments hold only a program name, so no configuration file is run when the
    // wizard shows.
    THostArguments args{{QStringLiteral("host")}};
    TVxWizard w;
    FillImportGroup(w);
    FillUnexchanged(w);
    // A value only the export group carries; the asserts on cbServer check that it reaches no
    // control in import mode and is not overwritten on read.
    w.ExportSourceServerName = QStringLiteral("export only");
    // ShowLoadPage enables wpOpen and ShowSqlBeforePage enables wpSqlBefore; with Welcome left
    // off, wpOpen becomes the first enabled page.
    w.ShowLoadPage = true;
    w.ShowSqlBeforePage = true;
    const QByteArray put = w.SaveState();

    // ApplyToWizard returns the wizard it filled, which stays owned by the control.
    TWizardFrm &z = w.ApplyToWizard();
    EXPECT_TRUE(z.FParseConnection);
    EXPECT_TRUE(z.FSourceConnectionEnabled);
    EXPECT_FALSE(z.FTargetConnectionEnabled);
    EXPECT_TRUE(z.FImportConnectionEnabled);
    EXPECT_EQ(z.feText->FileName(), QStringLiteral("/data/orders.csv"));
    EXPECT_TRUE(z.cbTEXTUseMask->isChecked());
    EXPECT_EQ(z.TEXTMaskEdt->text(), QStringLiteral("*.csv"));
    EXPECT_TRUE(z.rbFixed->isChecked());
    EXPECT_EQ(z.cbDataQuote->currentText(), QStringLiteral("\""));
    EXPECT_EQ(z.cbDataDelimeter->currentText(), QStringLiteral(";"));
    EXPECT_EQ(z.rseHeaderLines->value(), 2);
    EXPECT_EQ(z.rseFooterLines->value(), 3);
    EXPECT_TRUE(z.StepCbx->isChecked());
    EXPECT_EQ(z.StartPosition->value(), 4);
    EXPECT_EQ(z.Steps->value(), 5);
    EXPECT_EQ(z.StepLength->value(), 6);
    EXPECT_EQ(z.cbODBC->currentText(), QStringLiteral("SalesDsn"));
    EXPECT_EQ(z.UserEdt->text(), QStringLiteral("reader"));
    EXPECT_EQ(z.PasswordEdt->text(), QStringLiteral("pw;1"));
    // The list shows the names unquoted and sorted, which is why Order Details comes before
    // Orders.
    EXPECT_EQ(z.SourceTableItems(), (QStringList{QStringLiteral("Order Details"), QStringLiteral("Orders")}));
    EXPECT_TRUE(z.rbOdbcTables->isChecked());
    EXPECT_EQ(z.SelectStatementText(), QStringLiteral("select *\nfrom Orders"));
    EXPECT_TRUE(z.cbODBCUseMask->isChecked());
    EXPECT_EQ(z.ODBCMaskEdt->text(), QStringLiteral("Ord*"));
    EXPECT_EQ(z.GetTargetDbType(), dtSqlServer);
    EXPECT_EQ(z.cbTdServer->currentText(), QStringLiteral("srv"));
    EXPECT_EQ(z.DatabaseEd->currentText(), QStringLiteral("Sales"));
    EXPECT_EQ(z.tdUserEdt->text(), QStringLiteral("sa"));
    EXPECT_EQ(z.tdPasswordEdt->text(), QStringLiteral("pw2"));
    EXPECT_EQ(z.cbtdTables->currentText(), QStringLiteral("Orders"));
    EXPECT_EQ(z.cbSeparator->currentText(), QStringLiteral("GO"));
    // cbSqlDelimiter belongs to the export group, so in import mode SqlDelimiter must not reach
    // it.
    EXPECT_NE(z.cbSqlDelimiter->currentText(), QStringLiteral("GO")); // the export group's control
    EXPECT_NE(z.cbServer->currentText(), QStringLiteral("export only"));
    EXPECT_TRUE(z.cbLogFile->isChecked());
    EXPECT_EQ(z.feLog->FileName(), QStringLiteral("/data/run.log"));
    EXPECT_TRUE(z.cbRejectedRecords->isChecked());
    EXPECT_EQ(z.cbRQuote->currentText(), QStringLiteral("\""));
    EXPECT_EQ(z.feRejected->FileName(), QStringLiteral("/data/run.tab"));
    EXPECT_EQ(z.SqlBeforeText(), QStringLiteral("delete from Orders"));
    EXPECT_EQ(z.SqlAfterText(), QStringLiteral("update Orders set Done = 1"));
    EXPECT_FALSE(z.IsPageEnabled(wpWelcome));
    EXPECT_TRUE(z.IsPageEnabled(wpOpen));
    EXPECT_FALSE(z.IsPageEnabled(wpSave));
    EXPECT_TRUE(z.IsPageEnabled(wpSqlBefore));
    EXPECT_FALSE(z.IsPageEnabled(wpSqlAfter));
    // ShowBanner was left false, so the route map stays hidden; the export test turns it on.
    EXPECT_TRUE(z.RouteMapSteps->isHidden());
    EXPECT_EQ(z.ActivePage(), wpOpen); // the first enabled page

    // Read straight back, every property is what was put.
    w.ReadFromWizard();
    // put was taken before ApplyToWizard, so equality shows that the exchange in both directions
    // is lossless.
    EXPECT_EQ(w.SaveState(), put);

    // What a user changes comes back; what is never read stays.
    z.feText->SetFileName(QStringLiteral("/data/other.csv"));
    z.rbOracle->setChecked(true);
    z.rseHeaderLines->setValue(9);
    z.SetSourceTableItems({QStringLiteral("A b"), QStringLiteral("c")});
    z.SetTargetDbType(dtODBC);
    z.tdPasswordEdt->setText(QStringLiteral("new"));
    z.cbLogFile->setChecked(false);
    z.SetSqlAfterText(QStringLiteral("select 2"));
    z.SetPageEnabled(wpWelcome, true);
    z.RouteMapSteps->show();
    z.FParseConnection = false;
    z.rbDELETE->setChecked(true);
    z.cbServer->setEditText(QStringLiteral("typed"));
    w.ReadFromWizard();
    EXPECT_EQ(w.SourceFile, QStringLiteral("/data/other.csv"));
    EXPECT_EQ(w.ImportSourceType, dsOracle);
    EXPECT_EQ(w.SourceFileHeaderLines, 9u);
    // The names are joined with semicolons, and a name containing a blank is put back in double
    // quotes.
    EXPECT_EQ(w.OdbcSourceTables, QStringLiteral("\"A b\";c"));
    EXPECT_EQ(w.ImportTargetType, dtODBC);
    EXPECT_EQ(w.TargetPassword, QStringLiteral("new"));
    EXPECT_FALSE(w.LoggingEnabled);
    EXPECT_EQ(w.SqlAfter, QStringLiteral("select 2"));
    // The page flags and the banner are not read back: the wizard enabled wpWelcome and showed the
    // route map, yet ShowWelcomePage and ShowBanner stay false.
    EXPECT_FALSE(w.ShowWelcomePage);
    EXPECT_FALSE(w.ShowBanner);
    // FParseConnection and rbDELETE were changed in the wizard, yet ParseConnection and
    // TransformationType keep what FillUnexchanged set.
    EXPECT_TRUE(w.ParseConnection);
    EXPECT_EQ(w.TransformationType, ttUPDATE);
    EXPECT_EQ(w.OdbcSourceTable, QStringLiteral("kept"));
    EXPECT_TRUE(w.OdbcSourceShowSystemTables);
    EXPECT_EQ(w.RejectedRecordsDelimeter, QStringLiteral("|"));
    // The text typed into cbServer belongs to the export group and is ignored in import mode.
    EXPECT_EQ(w.ExportSourceServerName, QStringLiteral("export only"));
}

TEST(VxWizardGroups, ExportPropertiesReachTheirControlsAndComeBack)
{
    THostArguments args{{QStringLiteral("host")}};
    TVxWizard w;
    FillExportGroup(w);
    FillUnexchanged(w);
    w.SourceFile = QStringLiteral("import only");
    w.TargetServerName = QStringLiteral("import only");
    w.ShowWelcomePage = true;
    // ShowWelcomePage makes wpWelcome the first page, and ShowBanner makes the route map visible.
    w.ShowBanner = true;
    const QByteArray put = w.SaveState();

    TWizardFrm &z = w.ApplyToWizard();
    // In export mode GetTargetDbType reports the export source type, because the same
    // database-type control serves both groups.
    EXPECT_EQ(z.GetTargetDbType(), dtOracle);
    EXPECT_EQ(z.cbServer->currentText(), QStringLiteral("ORCL"));
    EXPECT_EQ(z.cbDatabase->currentText(), QStringLiteral("SALES"));
    EXPECT_EQ(z.UserEd->text(), QStringLiteral("scott"));
    EXPECT_EQ(z.PasswordEd->text(), QStringLiteral("tiger"));
    // ExportSourceIsTable being false selects the statement radio button instead of the tables
    // one.
    EXPECT_TRUE(z.rbOdbcStatemet->isChecked());
    EXPECT_EQ(z.SourceTableItems(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(z.SelectStatementText(), QStringLiteral("select * from A"));
    EXPECT_TRUE(z.cbODBCUseMask->isChecked());
    EXPECT_EQ(z.ODBCMaskEdt->text(), QStringLiteral("A*"));
    EXPECT_EQ(z.deExport->FileName(), QStringLiteral("/out"));
    EXPECT_EQ(z.feExport->FileName(), QStringLiteral("/out/a.txt"));
    // The export file's delimiter and qualifier share the combo boxes the import group uses for
    // its data delimiter and quote.
    EXPECT_EQ(z.cbDataDelimeter->currentText(), QStringLiteral("|"));
    EXPECT_EQ(z.cbDataQuote->currentText(), QStringLiteral("'"));
    EXPECT_EQ(z.cbSqlDelimiter->currentText(), QStringLiteral(";;"));
    EXPECT_NE(z.cbSeparator->currentText(), QStringLiteral(";;")); // the import group's control
    EXPECT_NE(z.feText->FileName(), QStringLiteral("import only"));
    EXPECT_NE(z.cbTdServer->currentText(), QStringLiteral("import only"));
    EXPECT_EQ(z.feLog->FileName(), QStringLiteral("/out/run.log"));
    EXPECT_FALSE(z.RouteMapSteps->isHidden());
    EXPECT_EQ(z.ActivePage(), wpWelcome);

    w.ReadFromWizard();
    EXPECT_EQ(w.SaveState(), put);
    z.SetTargetDbType(dtSqlServer);
    z.SetSourceTableItems({QStringLiteral("say \"hi\"")});
    z.cbSqlDelimiter->setEditText(QStringLiteral("GO"));
    z.feText->SetFileName(QStringLiteral("changed"));
    w.ReadFromWizard();
    EXPECT_EQ(w.ExportSourceType, dtSqlServer);
    // A name containing a quote is put in quotes, with each inner quote doubled.
    EXPECT_EQ(w.ExportSourceTables, QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(w.SqlDelimiter, QStringLiteral("GO"));
    // SourceFile belongs to the import group, so a change to feText is not read in export mode.
    EXPECT_EQ(w.SourceFile, QStringLiteral("import only"));
}

// Checks how OdbcSourceTables is split into list items and how the items are joined again.
TEST(VxWizardGroups, TableListsSplitOutsideQuotesAndReadBackQuoted)
{
    struct Case {
        QString put;
        QStringList items;
        QString read;
    } cases[] = {
        {QStringLiteral("Customers;Orders"), {QStringLiteral("Customers"), QStringLiteral("Orders")}, QStringLiteral("Customers;Orders")},
        {QStringLiteral("Orders Customers"), {QStringLiteral("Customers"), QStringLiteral("Orders")}, QStringLiteral("Customers;Orders")},
        {QStringLiteral("\"Order Details\";x"), {QStringLiteral("Order Details"), QStringLiteral("x")}, QStringLiteral("\"Order Details\";x")},
        {QStringLiteral("\"a;b\""), {QStringLiteral("a;b")}, QStringLiteral("\"a;b\"")},
        {QStringLiteral("\"say \"\"hi\"\"\""), {QStringLiteral("say \"hi\"")}, QStringLiteral("\"say \"\"hi\"\"\"")},
        {QString(), {}, QString()},
    };
    // One control serves all cases; each ApplyToWizard replaces the list left by the case before.
    TVxWizard w;
    for (const Case &c : cases) {
        w.OdbcSourceTables = c.put;
        EXPECT_EQ(w.ApplyToWizard().SourceTableItems(), c.items) << c.put.toStdString();
        w.ReadFromWizard();
        EXPECT_EQ(w.OdbcSourceTables, c.read) << c.put.toStdString();
    }
}

TEST(VxWizardMethods, ShowWizardOpensOnTheFirstEnabledPageAndReadsBack)
{
    THostArguments args{{QStringLiteral("host")}};
    TVxWizard w;
    w.ImportTargetType = dtDbf; // no writer: the wizard shows ODBC
    // wpCount never comes from ActivePage, so it stays only if the callback never ran.
    TWizardPage page = wpCount;
    QString targetType;
    WhenModal([&](QWidget *wizard) {
        page = w.Wizard()->ActivePage();
        targetType = w.Wizard()->cbDbType->currentText();
        wizard->close();
    });
    w.ShowWizard();
    // Neither ShowWelcomePage nor ShowLoadPage was set, so the wizard starts on the operation-type
    // page.
    EXPECT_EQ(page, wpOperationType); // Welcome and Load are off
    EXPECT_EQ(targetType, QStringLiteral("ODBC"));
    // ShowWizard reads the wizard back after it closes, so the ODBC choice the wizard made for
    // dtDbf replaces the property.
    EXPECT_EQ(w.ImportTargetType, dtODBC);

    // The same wizard serves the next call, back on its first enabled page,
    // keeping what the user left where no property overwrites it.
    TWizardFrm *first = w.Wizard();
    // Chosen between calls directly on the wizard; after the second showing it is read back as
    // dsExcel.
    first->rbExcel->setChecked(true);
    w.ShowWelcomePage = true;
    WhenModal([&](QWidget *wizard) {
        page = w.Wizard()->ActivePage();
        wizard->close();
    });
    w.ShowWizard();
    EXPECT_EQ(w.Wizard(), first);
    EXPECT_EQ(page, wpWelcome);
    EXPECT_EQ(w.ImportSourceType, dsExcel);
}

// The demo's ShowWizard twice, with another file picked the second time:
// that file's fields start from its own columns, not from the names the
// first file's first line gave.
TEST(VxWizardMethods, ShowingTheWizardAgainForAnotherFileStartsItsFieldsAfresh)
{
    // Shows the wizard for one CSV file and then another, and compares the source fields the
    // mapping page lists each time.
    THostArguments args{{QStringLiteral("host")}};
    TFakePrompts prompts;
    QTemporaryDir dir;
    vxtest::TSqliteDb db;
    QString msg;
    // The mapping needs a target table that exists, so one is created before the wizard is shown.
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(), {QStringLiteral("create table strikes (ID integer)")}, msg))
        << msg.toStdString();
    const QString birds = dir.filePath(QStringLiteral("bird strikes.csv")), movies = dir.filePath(QStringLiteral("movies.csv"));
    WriteBytes(birds, BirdStrikesCsv(20));
    WriteBytes(movies, MoviesCsv(20));
    TVxWizard w;
    w.ImportTargetType = dtODBC;
    w.TargetServerName = db.ConnectionString();
    w.TargetTable = QStringLiteral("strikes");
    w.SourceFile = birds;
    w.SourceFileIsDelimited = true;
    w.SourceFileDelimiter = QStringLiteral(",");
    w.SourceFileQuote = QStringLiteral("\"");
    QStringList names;
    // Picks the file on the source-file page, jumps to the mapping page, optionally takes the
    // first line as the field names, and collects the source field names the mapping editor holds.
    const auto mappingPageOf = [&](const QString &File, bool FirstLineNames) {
        WhenModal([&, File, FirstLineNames](QWidget *Wizard) {
            TWizardFrm &f = *w.Wizard();
            f.feText->SetFileName(File); // picked on the Source File page
            f.SetActivePage(wpMapping);
            if (FirstLineNames)
                f.ise->SetFirstLineAsFiedsNames1Click();
            names.clear();
            for (const TFieldMap &m : f.ise->FSourceFields)
                names << AnsiToWide(m.Name);
            Wizard->close();
        });
        w.ShowWizard();
    };
    mappingPageOf(birds, true);
    // The bird file's header gives 14 names; index 12 checks that a name with a blank and a dollar
    // sign comes through in brackets.
    ASSERT_EQ(names.size(), 14);
    EXPECT_EQ(names.value(12), QStringLiteral("[COST TOTAL $]"));
    mappingPageOf(movies, false);
    QStringList numbered;
    // Without first-line names, the movie file's 16 columns are numbered [F1] to [F16], so nothing
    // is left over from the 14 names the first file gave.
    for (int i = 1; i <= 16; ++i)
        numbered << QStringLiteral("[F%1]").arg(i);
    EXPECT_EQ(names, numbered);
    EXPECT_EQ(w.SourceFile, movies);
    // Any message box raised during either showing would have been recorded by the fake prompts.
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.value(0).Text.toStdString();
}

TEST(VxWizardMethods, WhileTheWizardIsOpenOtherMembersFailAndLeaveItAlone)
{
    THostArguments args{{QStringLiteral("host")}};
    TVxWizard w;
    // The welcome page would be the first page, so finding wpOperationType after the calls shows
    // that they did not move the wizard.
    w.ShowWelcomePage = true;
    QStringList failures;
    TWizardPage page = wpCount;
    WhenModal([&](QWidget *wizard) {
        w.Wizard()->SetActivePage(wpOperationType);
        // The path cannot be written, so even if SaveToFile ran it would create no file.
        for (const auto &member : MembersButTheAboutBox(w, QStringLiteral("/nonexistent/x.trm"))) {
            try {
                member();
            } catch (const EOleSysError &e) {
                failures << QString::fromUtf8(e.what());
            }
        }
        page = w.Wizard()->ActivePage();
        wizard->close();
    });
    w.ShowWizard();
    // Each of the seven members must fail while the wizard is open, not only the first.
    ASSERT_EQ(failures.size(), 7);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("The wizard is open"))) << failures[0].toStdString();
    EXPECT_EQ(page, wpOperationType);
    // SetScript with EXPORT did not switch the wizard to export mode, and Execute did not start a
    // run.
    EXPECT_FALSE(w.Wizard()->IsExportMode());
    EXPECT_FALSE(w.Wizard()->Timer1->isActive());
    // Closed again, the members work.
    EXPECT_NO_THROW(w.GetScript());
}

TEST(VxWizardMethods, APictureThatCannotBeReadFailsEveryMemberButTheAboutBox)
{
    QTemporaryDir dir;
    TVxWizard w;
    w.SourceFile = QStringLiteral("first.csv");
    w.GetScript(); // brings the wizard up with the first settings
    ASSERT_EQ(w.Wizard()->feText->FileName(), QStringLiteral("first.csv"));

    // A picture path that cannot be read; every member except the about box must then fail before
    // it touches the wizard.
    w.WizardImage = dir.filePath(QStringLiteral("banner.xyz"));
    w.SourceFile = QStringLiteral("second.csv");
    const QByteArray before = w.SaveState();
    // Each member must throw with the picture's file name in the message, while the wizard keeps
    // the first settings and the control its state.
    for (const auto &member : MembersButTheAboutBox(w, dir.filePath(QStringLiteral("x.trm")))) {
        try {
            member();
            ADD_FAILURE() << "no failure";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("banner.xyz"))) << e.what();
        }
        EXPECT_EQ(w.Wizard()->feText->FileName(), QStringLiteral("first.csv"));
        EXPECT_EQ(w.SaveState(), before);
    }
    // SaveToFile failed before writing, so no file was created.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.trm"))));
    // The about box does not use the picture, so it still opens.
    WhenModal([](QWidget *box) { box->close(); });
    w.ShowAboutBox();

    // A picture the platform reads is taken.
    QImage picture(16, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("banner.bmp"))));
    w.WizardImage = dir.filePath(QStringLiteral("banner.bmp"));
    w.GetScript();
    // With a readable picture, GetScript applies the current settings and the wizard shows
    // second.csv.
    EXPECT_EQ(w.Wizard()->feText->FileName(), QStringLiteral("second.csv"));
}

// The methods with configurations of their own: an export of a SQLite table
// needs no mapping editor.
class VxWizardConfigurations : public testing::Test {
protected:
    // Each test gets a new directory and database holding an Orders table with two rows.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString msg;
        ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                    {"create table Orders (Id integer, Customer varchar(20))",
                                     "insert into Orders values (1, 'Smith')", "insert into Orders values (2, 'Lee')"},
                                    msg))
            << msg.toStdString();
        w.ParseConnection = true; // the configuration brings its connection
        w.LoggingEnabled = true;
        // Logging goes to a file in the test directory, which the tests read to check counts.
        w.LogFile = dir.filePath(QStringLiteral("run.log"));
    }
    // The arguments are numbered by their order in the arg call, so %1 is the connection string,
    // %2 the directory and %3 the table list, even though %3 comes before %2 in the text. The text
    // uses CRLF line ends throughout.
    QString ExportScript(const QString &Tables = QStringLiteral("Orders")) const
    {
        return QStringLiteral("EXPORT\r\n\r\nDatasource\r\n\r\nSourceType=ODBC\r\nServer=%1\r\nDatabase=\r\n"
                              "UserName=\r\nPassword=\r\nSQL_SEPARATOR=\r\nSourceIsTable=True\r\nSourceTables=%3\r\n"
                              "UseMask=False\r\nMask=\r\nShowSystemTables=False\r\nSelectStatement=\r\n\r\nDatatarget\r\n\r\n"
                              "Delimiter=,\r\nQuote=\"\r\nExportFile=\r\nExportDirectory=%2\r\n\r\nSqlBefore\r\n\r\n\r\n"
                              "SqlAfter\r\n\r\n")
            .arg(db.ConnectionString(), dir.path(), Tables);
    }

    THostArguments args{{QStringLiteral("host")}};
    TFakePrompts prompts;
    QTemporaryDir dir;
    vxtest::TSqliteDb db;
    // Declared last, so it is destroyed first, before the database, directory, prompts and host
    // arguments.
    TVxWizard w;
};

TEST_F(VxWizardConfigurations, AnExportTextHandedOverRunsThroughExecute)
{
    w.OperationType = otExport;
    // Handing over an export text puts the wizard into export mode and reads the export group back
    // into the properties.
    w.SetScript(ExportScript());
    EXPECT_TRUE(w.Wizard()->IsExportMode());
    EXPECT_EQ(w.ExportSourceTables, QStringLiteral("Orders"));
    EXPECT_EQ(w.ExportDirectory, dir.path());
    EXPECT_EQ(w.ExportSourceType, dtODBC);
    EXPECT_TRUE(w.GetScript().startsWith(QStringLiteral("EXPORT\r\n")));

    // Execute shows the wizard modally, so the close must be registered before the call.
    CloseWhenTheRunEnds(w);
    w.Execute();
    // After a completed run the Cancel button reads Finished.
    EXPECT_EQ(w.Wizard()->BtnCancel->text(), QStringLiteral("Finished"));
    EXPECT_TRUE(w.Wizard()->MStatus->text().contains(QStringLiteral("Execution Completed")))
        << w.Wizard()->MStatus->text().toStdString();
    // Compared after lowering the case, so the case of the column names and values is not checked.
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("Orders.txt"))).toLower(),
              QByteArray("\"id\",\"customer\"\r\n\"1\",\"smith\"\r\n\"2\",\"lee\"\r\n"));
    EXPECT_TRUE(ReadBytes(w.LogFile).contains("Exported: 2 Records"));
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

// A database source configured with SourceTable alone reads that table;
// one that is not there ends the run before a record is read.
TEST_F(VxWizardConfigurations, AnImportReadsTheSourceTableItNames)
{
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(), {"create table Copy (Id integer, Customer varchar(20))"}, msg))
        << msg.toStdString();
    // Builds an import configuration that names its source only through SourceTable and maps ID
    // and CUSTOMER onto Copy's columns through two field blocks.
    const auto script = [&](const char *Table) {
        const auto block = [](const char *Field, const char *From) {
            return QStringLiteral("Field=%1\r\nMapping=Mapped To\r\nMappedTo=%2\r\nCalculated=\r\nFormat=\r\n"
                                  "Default=\r\nIfNull=Ignore\r\nIfError=Reject\r\nKey=False\r\n\r\n")
                .arg(QLatin1String(Field), QLatin1String(From));
        };
        return QStringLiteral("Datasource\r\n\r\nDataSourceType=ODBC\r\nOdbcDsnName=%1\r\nSourceIsTable=True\r\n"
                              "SourceTable=%2\r\n\r\nSourceFields\r\n\r\n:[ID]=[1,1]\r\n:[CUSTOMER]=[1,1]\r\n\r\n"
                              "DataTarget\r\n\r\nDataTargetType=ODBC\r\nServer=%1\r\nTargetTable=Copy\r\n"
                              "TransformationType=ADD\r\n\r\n")
                   .arg(db.ConnectionString(), QLatin1String(Table)) +
               block("Id", "[ID]") + block("Customer", "[CUSTOMER]");
    };
    // A valid configuration copies both Orders rows into Copy.
    w.SetScript(script("Orders"));
    CloseWhenTheRunEnds(w);
    w.Execute();
    EXPECT_TRUE(w.Wizard()->MStatus->text().contains(QStringLiteral("Execution Completed")))
        << w.Wizard()->MStatus->text().toStdString();
    EXPECT_EQ(vxtest::QueryRows(db.ConnectionString(), QStringLiteral("select Id, Customer from Copy order by Id")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Smith")}, {QStringLiteral("2"), QStringLiteral("Lee")}}));

    // The configuration is refused as it is handed over: the mapping editor
    // reads the source to list its fields.
    QString said;
    try {
        w.SetScript(script("Nope"));
    } catch (const std::exception &e) {
        said = QString::fromUtf8(e.what());
    }
    // The whole message is checked, not a substring.
    EXPECT_EQ(said, QStringLiteral("The table Nope does not exist"));
}

TEST_F(VxWizardConfigurations, AnExportTextStillReadsTheGroupOfTheOperationType)
{
    // OperationType is left at import while the text handed over is an export.
    w.SetScript(ExportScript()); // OperationType stays otImport
    EXPECT_TRUE(w.Wizard()->IsExportMode());
    EXPECT_TRUE(w.ExportSourceTables.isEmpty());
    EXPECT_EQ(w.OdbcSourceTables, QStringLiteral("Orders")); // the same list control, read as the import group
}

TEST_F(VxWizardConfigurations, FilesAreSavedLoadedAndAMissingOneFailsChangingNothing)
{
    w.OperationType = otExport;
    w.SetScript(ExportScript());
    const QString file = dir.filePath(QStringLiteral("export.trm"));
    w.SaveToFile(file);
    // The saved file is not readable by the group or by others.
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_TRUE(ReadBytes(file).contains("SourceTables=Orders"));

    TVxWizard other;
    other.OperationType = otExport;
    other.ParseConnection = true;
    // ParseConnection is set as in the fixture, so the connection comes from the file.
    other.LoadFromFile(file);
    EXPECT_EQ(other.ExportSourceTables, QStringLiteral("Orders"));
    // After loading, the wizard's title carries the path of the file it came from.
    EXPECT_TRUE(other.Wizard()->windowTitle().contains(file));
    other.LoadFromFile(QString()); // nothing to load is no failure

    // Taken so that the failed load below can be checked for leaving the state unchanged.
    const QByteArray before = other.SaveState();
    try {
        other.LoadFromFile(dir.filePath(QStringLiteral("missing.trm")));
        ADD_FAILURE() << "loaded";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("missing.trm"))) << e.what();
    }
    EXPECT_EQ(other.SaveState(), before);
    // Saving to an empty path fails, while loading from one does nothing.
    EXPECT_THROW(other.SaveToFile(QString()), std::exception);
}

// A host started with a configuration runs it at every showing of the
// wizard: a run of it that fails leaves the wizard open on the reason and
// fails the member that showed it; one that succeeds closes the wizard and
// the member succeeds.
TEST_F(VxWizardConfigurations, AFailedRunOfTheHostsConfigurationFailsTheMember)
{
    w.OperationType = otExport;
    const QString cfg = dir.filePath(QStringLiteral("job.cfg"));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // ShowWizard and Execute are each checked with a failing run and then a succeeding one.
    const std::vector<std::pair<const char *, std::function<void()>>> members = {
        {"ShowWizard", [this] { w.ShowWizard(); }}, {"Execute", [this] { w.Execute(); }}};
    for (const auto &[name, member] : members) {
        SCOPED_TRACE(name);
        // The export directory is replaced by one that does not exist, so creating the export file
        // fails.
        WriteBytes(cfg, QString(ExportScript()).replace(QStringLiteral("ExportDirectory=") + dir.path(),
                                                         QStringLiteral("ExportDirectory=") + missing)
                            .toUtf8());
        // A second argument makes the host run that file at each showing; it stays in scope for
        // the whole iteration, so the rewritten file below is run as well.
        THostArguments withFile{{QStringLiteral("host"), cfg}};
        CloseWhenTheRunEnds(w);
        try {
            member();
            ADD_FAILURE() << "the member succeeded";
        } catch (const std::runtime_error &e) {
            // The full message is checked, including the CRLF between the summary and the reason.
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QStringLiteral("Execution of Export failed\r\nCannot create file ") + missing +
                          QStringLiteral("/Orders.txt: No such file or directory"));
        }
        // The failed run leaves the wizard's status without the completion line.
        EXPECT_FALSE(w.Wizard()->MStatus->text().contains(QStringLiteral("Execution Completed")));

        // Rewritten with the real directory, so the next showing succeeds.
        WriteBytes(cfg, ExportScript().toUtf8());
        CloseWhenTheRunEnds(w);
        member();
        EXPECT_TRUE(w.Wizard()->MStatus->text().contains(QStringLiteral("Execution Completed")));
        // Removal returns true only if the run wrote the file, and it leaves the directory empty
        // for the next member.
        EXPECT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Orders.txt"))));
    }
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

TEST_F(VxWizardConfigurations, OpenScriptLoadsTheChosenFileAndShowsWhatFailed)
{
    w.OperationType = otExport;
    const QString good = dir.filePath(QStringLiteral("good.trm"));
    WriteBytes(good, ExportScript().toUtf8());
    // The fake prompts return this path from the open-file dialog.
    prompts.Answers = {good};
    QString title;
    WhenModal([&](QWidget *wizard) {
        title = wizard->windowTitle();
        wizard->close();
    });
    w.OpenScript();
    EXPECT_TRUE(title.contains(good)) << title.toStdString();
    EXPECT_EQ(w.ExportSourceTables, QStringLiteral("Orders"));
    EXPECT_TRUE(prompts.Messages.isEmpty());

    // A file that cannot be loaded is shown to the user; the wizard still opens.
    prompts.Answers = {dir.filePath(QStringLiteral("missing.trm"))};
    bool shown = false;
    WhenModal([&](QWidget *wizard) {
        shown = true;
        wizard->close();
    });
    w.OpenScript();
    EXPECT_TRUE(shown);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].Text.contains(QStringLiteral("missing.trm")));
    // A cancelled dialog loads nothing.
    WhenModal([&](QWidget *wizard) { wizard->close(); });
    w.OpenScript();
    EXPECT_EQ(prompts.Messages.size(), 1);
}

// An import configuration a host hands over says at Execute why it cannot
// run, or what of it is ignored, as a run of the engine would.
TEST_F(VxWizardConfigurations, ExecuteSaysWhatOfAnImportsNamesCannotBeUsed)
{
    // A one-record source file with two fields.
    const QString source = dir.filePath(QStringLiteral("in.csv"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("3,Kim\r\n");
    f.close();
    // Target is a whole line placed into the DataTarget section, and Blocks are the field blocks
    // appended after it.
    const auto script = [&](const QString &Target, const QString &Blocks) {
        return QStringLiteral("Datasource\r\nDataSourceType=TEXT\r\nDelimited=True\r\nDelimiter=,\r\nSourceFile=%1\r\n\r\n"
                              "SourceFields\r\n:[F1]=[1,1]\r\n:[F2]=[1,1]\r\n\r\nDataTarget\r\nDataTargetType=ODBC\r\n"
                              "Server=%2\r\n%3\r\nTransformationType=ADD\r\n\r\n%4")
            .arg(source, db.ConnectionString(), Target, Blocks);
    };
    const auto block = [](const char *Field, const char *From) {
        return QStringLiteral("Field=%1\r\nMapping=Mapped To\r\nMappedTo=%2\r\nIfNull=Ignore\r\nIfError=Reject\r\n"
                              "Key=False\r\n\r\n")
            .arg(QLatin1String(Field), QLatin1String(From));
    };
    // Maps the two source fields onto the Orders columns.
    const QString blocks = block("Id", "[F1]") + block("Customer", "[F2]");
    struct Case {
        QString Script;
        const char *Said;
        bool Runs;
        bool AsksForATable; // the editor opens the target options for one
    } cases[] = {
        {script(QString(), blocks), "The configuration names no target table", false, true},
        {script(QStringLiteral("TargetTable=Orders; DROP TABLE Orders; --"), blocks),
         "The target table Orders; DROP TABLE Orders; -- does not exist", false, false},
        {script(QStringLiteral("TargetTable=Orders"), blocks + block("NOPE", "[F2]")),
         "Field block NOPE names no column of table Orders; it is ignored", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Said);
        // With no target table, SetScript opens a target-options window, which is closed at once.
        if (c.AsksForATable)
            WhenModal([](QWidget *Options) { Options->close(); });
        w.SetScript(c.Script);
        CloseWhenTheRunEnds(w);
        // A configuration that cannot run fails the call as well.
        if (c.Runs)
            w.Execute();
        else
            EXPECT_THROW(w.Execute(), std::runtime_error);
        const QString status = w.Wizard()->MStatus->text();
        EXPECT_TRUE(status.contains(QLatin1String(c.Said))) << "status: " << status.toStdString();
        EXPECT_EQ(status.contains(QStringLiteral("Execution Completed")), c.Runs) << status.toStdString();
    }
    // Only the third case runs, and it adds one row to the two from SetUp, which makes three; the
    // first two add nothing.
    EXPECT_EQ(vxtest::QueryRows(db.ConnectionString(), QStringLiteral("select count(*) from Orders")),
              QList<QStringList>{{QStringLiteral("3")}});
}

// The tables of an export are named as the database has them: a name in
// quotes with a blank, one of an injected statement; a name that is no
// table ends the export before any file is written.
TEST_F(VxWizardConfigurations, AnExportNamesItsTablesAsTheDatabaseHasThem)
{
    // A table whose name holds a blank, so it must be quoted in the list.
    QString msg;
    ASSERT_TRUE(vxtest::ExecSql(db.ConnectionString(),
                                {"create table \"Order Lines\" (Line integer)", "insert into \"Order Lines\" values (7)"},
                                msg))
        << msg.toStdString();
    w.OperationType = otExport;
    // The third name, with its semicolon, is kept as one quoted name and looked up whole.
    w.SetScript(ExportScript(QStringLiteral("Orders;\"Order Lines\";\"Orders; drop table Orders\"")));
    CloseWhenTheRunEnds(w);
    // The run goes on past the failed export, and fails with its reason.
    try {
        w.Execute();
        ADD_FAILURE() << "Execute succeeded";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("Execution of Export failed\r\nThe table Orders; drop table Orders does not exist"));
    }
    const QString status = w.Wizard()->MStatus->text();
    EXPECT_TRUE(status.contains(QStringLiteral("Execution of Export failed\nThe table Orders; drop table Orders does "
                                               "not exist")))
        << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Execution Completed"))) << status.toStdString();
    // Neither file is written, not even for the tables that exist, so the names are checked before
    // any export begins.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Orders.txt"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Order Lines.txt"))));

    // The same export without the missing name.
    w.SetScript(ExportScript(QStringLiteral("Orders;\"Order Lines\"")));
    CloseWhenTheRunEnds(w);
    w.Execute();
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("Orders.txt"))).toLower(),
              QByteArray("\"id\",\"customer\"\r\n\"1\",\"smith\"\r\n\"2\",\"lee\"\r\n"));
    // Not lowered: the header keeps the column's case as created.
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("Order Lines.txt"))), QByteArray("\"Line\"\r\n\"7\"\r\n"));
    // Orders still has its two rows after the runs that used the name containing a statement.
    EXPECT_EQ(vxtest::QueryRows(db.ConnectionString(), QStringLiteral("select count(*) from Orders")),
              QList<QStringList>{{QStringLiteral("2")}});
}
