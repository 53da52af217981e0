// The demo's main form, headless: with a fake control library that records
// every call in order, and with the real control registered into the test's
// registry file.

#include "MUn.h"
#include "OdbcTestSupport.h"
#include "UiTestSupport.h"
#include "VxComHosting.h"
#include "VxComRegistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Registry key whose default value names the library loaded for CLSID_VxWizardX; writing it points
// the form at the fake library.
const QString ClassKey = QStringLiteral("CLSID\\%1\\InprocServer32").arg(GuidToString(CLSID_VxWizardX));

// Returns an empty array when the file cannot be opened, so a missing fixture surfaces as a failed
// comparison or as the explicit isEmpty check.
QByteArray ReadFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fake control library, opened by the test too so it can read the calls
// recorded there and say which member is to fail.
const vxtest::TFakeLibrary &Fake()
{
    // Function-local static: the library is opened once per process, so its recorded calls and
    // FailOn survive from one test to the next in the same process. That is why the fixture drains
    // and resets both.
    static const vxtest::TFakeLibrary fake(QStringLiteral(VX_FAKE_CONTROL_PATH));
    return fake;
}

// Base fixture: a private registry file and a COM apartment around each test. prompts collects the
// messages and file questions the form raises and supplies the queued Answers.
class DemoTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests of this program run side by side and register different
        // libraries under one class id: each gets a registry file of its own.
        ASSERT_TRUE(registry.isValid());
        // Set before any form is built, because construction already loads the control (the first
        // test sees SetParentWidget before any show).
        qputenv("VX_REGISTRY_FILE", QFile::encodeName(registry.filePath(QStringLiteral("registry.ini"))));
        // Each successful CoInitializeEx here is paired with the CoUninitialize in TearDown.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    QTemporaryDir registry;
    TFakePrompts prompts;
};

class DemoWithFakeControl : public DemoTest {
protected:
    // Order matters: base setup gives the private registry, the two exported hooks are checked
    // before anything calls them, and only then is the fake registered. The last two steps clear a
    // failure and drain calls left by an earlier test in this process.
    void SetUp() override
    {
        DemoTest::SetUp();
        ASSERT_TRUE(Fake().Get<void(QStringList *)>("FakeControlTakeCalls") &&
                    Fake().Get<void(const QString *)>("FakeControlFailOn"));
        ASSERT_EQ(ClassesRootSetValue(ClassKey, QString(), QStringLiteral(VX_FAKE_CONTROL_PATH)), S_OK);
        FailOn(QString());
        // Drains the log; the result is discarded.
        Calls();
    }
    void TearDown() override
    {
        // Clears the failure even when the test ended with one set, so the next test sharing the
        // library starts clean.
        FailOn(QString());
        DemoTest::TearDown();
    }
    // Each call empties the library's log, so calling it twice in a row gives an empty list the
    // second time.
    QStringList Calls()
    {
        QStringList calls;
        Fake().Get<void(QStringList *)>("FakeControlTakeCalls")(&calls);
        return calls;
    }
    // Passes a pointer to the name, which the library copies.
    void FailOn(const QString &member) { Fake().Get<void(const QString *)>("FakeControlFailOn")(&member); }
};

// The six page options as the form puts them, first to last.
QStringList Sync(const QString &values)
{
    // Character i of values ('1' means checked) becomes a put of -1 or 0 to ids[i], in the order
    // the form puts them. For example, "101110" gives put 272 = -1, 271 = 0, 270 = -1, 269 = -1,
    // 268 = -1, 267 = 0.
    const int ids[] = {272, 271, 270, 269, 268, 267};
    QStringList puts;
    for (int i = 0; i < 6; ++i)
        puts << QStringLiteral("put %1 = %2").arg(ids[i]).arg(values[i] == u'1' ? "-1" : "0");
    return puts;
}

} // namespace

TEST_F(DemoWithFakeControl, TheFormPlacesTheControlLoadsItsStateAndHidesIt)
{
    TMFrm form;
    const QString state = QString::fromLatin1(ReadFile(QStringLiteral(VX_DEMO_SOURCE_DIR "/VxWizardX1.state")).toHex());
    ASSERT_FALSE(state.isEmpty());
    // Construction alone parents the control, sets its bounds and loads its state, in that order
    // and before any show. Load's hex must match the state file's.
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("SetParentWidget(rgInterface)"),
                                    QStringLiteral("SetBounds(162, 113, 36, 41)"),
                                    QStringLiteral("Load(%1)").arg(state)}));
    form.show();
    // The first show makes exactly one put; hiding and showing again makes none.
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("put 281 = 0")});
    form.hide();
    form.show();
    EXPECT_EQ(Calls(), QStringList()); // only the first showing

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vexmora Activex Demo"));
    EXPECT_EQ(form.size(), QSize(450, 587));
    // Equal minimum and maximum sizes mean the form cannot be resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.rgInterface->title(), QStringLiteral("Interface Options:"));
    EXPECT_EQ(form.JvgGroupBox1->title(), QStringLiteral("Methods:"));
    EXPECT_EQ(form.JvgGroupBox2->title(), QStringLiteral("Usage example:"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Wizard Image"));
    QStringList boxes;
    for (QCheckBox *b : {form.cbxShowWelcomePage, form.cbxShowLoad, form.cbxShowSave, form.cbxShowSqlBefore,
                         form.cbxShowSqlAfter, form.cbxShowBanner}) {
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
        boxes << b->text();
    }
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Show Welcome Page"), QStringLiteral("Show Load configuration Page"),
                                  QStringLiteral("Show Save configuration Page"), QStringLiteral("Show Sql Before Page"),
                                  QStringLiteral("Show Sql After Page"), QStringLiteral("Show Banner")}));
    // The buttons stand in a column: ShowWizard, Execute, OpenScript, About.
    QList<QPushButton *> column = {form.Button2, form.Button1, form.Button3, form.Button5};
    const char *captions[] = {"ShowWizard", "Execute", "OpenScript", "About"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(column[i]->text(), QLatin1String(captions[i]));
        if (i > 0) {
            // Each button must sit lower than the one before it, which fixes the column order.
            EXPECT_GT(column[i]->y(), column[i - 1]->y());
        }
    }
    // The sample configuration is hidden; the usage example shows no real password.
    EXPECT_TRUE(form.Memo2->isHidden());
    // The hidden memo holds the sample configuration exactly as the file reads.
    EXPECT_EQ(form.Memo2->toPlainText(), QString::fromUtf8(ReadFile(QStringLiteral(VX_SAMPLES_DIR "/Orders.trm"))));
    EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("put_TargetPassword(S(u\"<password>\"))")));
    EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("w->Execute();")));
}

TEST_F(DemoWithFakeControl, EachButtonSyncsThePageOptionsThenCallsItsMethod)
{
    TMFrm form;
    form.show();
    // Drains the put from the first show, so each click below is checked on its own.
    Calls();
    // The script reaches SetScript with CRLF line ends, so the expected text turns the file's LF
    // into CRLF.
    const QString sample = QString::fromUtf8(ReadFile(QStringLiteral(VX_SAMPLES_DIR "/Orders.trm")))
                               .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));

    form.Button1->click();
    const QStringList execute = {QStringLiteral("SetScript(%1)").arg(sample), QStringLiteral("Execute")};
    // With every box checked, Execute's click gives six -1 puts, then SetScript with the sample,
    // then Execute.
    EXPECT_EQ(Calls(), Sync(QStringLiteral("111111")) + execute);
    form.cbxShowWelcomePage->setChecked(false);
    form.cbxShowSqlAfter->setChecked(false);
    // Unchecking the first and fifth boxes turns "111111" into "101110", which pins each box to
    // its position in Sync.
    form.Button2->click();
    EXPECT_EQ(Calls(), Sync(QStringLiteral("101110")) + QStringList{QStringLiteral("ShowWizard")});
    form.cbxShowBanner->setChecked(false);
    form.Button3->click();
    // OpenScript adds a put of -1 to 211 after the page options and before the method call.
    const QStringList open = {QStringLiteral("put 211 = -1"), QStringLiteral("OpenScript")};
    EXPECT_EQ(Calls(), Sync(QStringLiteral("001110")) + open);
    form.Button5->click();
    // About makes no option puts.
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("AboutBox")});

    // A picture chosen in the "Wizard Image" box goes to WizardImage; a
    // cancelled dialog changes nothing.
    prompts.Answers = QStringList{QStringLiteral("/pictures/banner.bmp")};
    // The single queued answer is used by this click. The question is asked as title|filter
    // label|pattern, and the chosen name goes both to the edit and to the control.
    form.JvFilenameEdit1Button->click();
    EXPECT_EQ(prompts.Asked, QStringList{QStringLiteral("Wizard Image|All files (*.bmp)|*.bmp")});
    EXPECT_EQ(form.JvFilenameEdit1Text->text(), QStringLiteral("/pictures/banner.bmp"));
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("put 236 = \"/pictures/banner.bmp\"")});
    // No answer is left for this click, which behaves as a cancel: no put, and the edit keeps the
    // earlier name.
    form.JvFilenameEdit1Button->click();
    EXPECT_EQ(Calls(), QStringList());
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

TEST_F(DemoWithFakeControl, AFailingCallEndsTheActionWithTheControlsMessage)
{
    TMFrm form;
    form.show();
    Calls();
    // Each case gives the member to fail, the button to press, and the calls expected up to and
    // including the failing one, with nothing after it.
    struct Case {
        const char *failOn;
        QPushButton *button;
        QStringList calls;
    } cases[] = {
        {"SetScript", form.Button1, Sync(QStringLiteral("111111")) << QStringLiteral("SetScript")},
        {"270", form.Button2, Sync(QStringLiteral("111111")).mid(0, 3)},
        {"211", form.Button3, Sync(QStringLiteral("111111")) << QStringLiteral("put 211 = -1")},
        {"AboutBox", form.Button5, {QStringLiteral("AboutBox")}},
    };
    for (const Case &c : cases) {
        // FailOn stays in force until replaced, so every case sets its own.
        FailOn(QLatin1String(c.failOn));
        prompts.Messages.clear();
        c.button->click();
        // Calls also drains the log, so the next case starts empty.
        QStringList calls = Calls();
        for (QString &call : calls)
            call = call.section(u'(', 0, 0); // SetScript's text is not the point here
        EXPECT_EQ(calls, c.calls) << c.failOn;
        // Exactly one error message per failure, carrying the control's error text set by Record,
        // and the form stays open.
        ASSERT_EQ(prompts.Messages.size(), 1) << c.failOn;
        EXPECT_EQ(prompts.Messages[0].Type, mtError);
        EXPECT_TRUE(prompts.Messages[0].Text.contains(QStringLiteral("failed on purpose"))) << c.failOn;
        EXPECT_TRUE(form.isVisible());
    }
}

// Runs on DemoTest alone, so the fresh registry file names no library for the class.
TEST_F(DemoTest, WithoutARegisteredControlTheFormOpensAndSaysWhy)
{
    TMFrm form;
    EXPECT_EQ(form.VxWizardX1(), nullptr);
    form.show();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].Text.contains(QStringLiteral("not registered")));
    EXPECT_TRUE(prompts.Messages[0].Text.contains(QStringLiteral("scripts/run-demo")));
    // Each later action without a control repeats the same message word for word.
    form.Button2->click();
    ASSERT_EQ(prompts.Messages.size(), 2);
    EXPECT_EQ(prompts.Messages[1].Text, prompts.Messages[0].Text);
}

// The real control, registered as an installation registers it.
class DemoWithControl : public DemoTest {
protected:
    // Registers the real library into this test's registry file; -1 waits with no timeout, and
    // stderr is shown if the exit code is nonzero.
    void SetUp() override
    {
        DemoTest::SetUp();
        QProcess regsvr;
        regsvr.start(QStringLiteral(VX_REGSVR_PATH), {QStringLiteral(VX_WIZARDAX_PATH)});
        ASSERT_TRUE(regsvr.waitForFinished(-1));
        ASSERT_EQ(regsvr.exitCode(), 0) << regsvr.readAllStandardError().toStdString();
    }
};

TEST_F(DemoWithControl, TheStoredStateGivesTheSampleSettingsAndSavesBackUnchanged)
{
    TMFrm form;
    IVxWizardX *x = form.VxWizardX1();
    ASSERT_NE(x, nullptr) << prompts.Messages.value(0).Text.toStdString();
    // Starts v at 7, which is neither VARIANT_TRUE nor VARIANT_FALSE, so a getter that writes
    // nothing fails the comparison.
    auto boolean = [&](HRESULT (IVxWizardX::*get)(VARIANT_BOOL *)) {
        VARIANT_BOOL v = 7;
        EXPECT_EQ((x->*get)(&v), S_OK);
        return v;
    };
    EXPECT_EQ(boolean(&IVxWizardX::get_SourceConnectionEnabled), VARIANT_TRUE);
    EXPECT_EQ(boolean(&IVxWizardX::get_TargetConnectionEnabled), VARIANT_TRUE);
    EXPECT_EQ(boolean(&IVxWizardX::get_ImportConnectionEnabled), VARIANT_TRUE);
    EXPECT_EQ(boolean(&IVxWizardX::get_ParseConnection), VARIANT_TRUE);
    EXPECT_EQ(boolean(&IVxWizardX::get_RejectedEnabled), VARIANT_TRUE);
    EXPECT_EQ(boolean(&IVxWizardX::get_LoggingEnabled), VARIANT_TRUE);
    EXPECT_EQ(boolean(&IVxWizardX::get_ShowWelcomePage), VARIANT_FALSE);
    EXPECT_EQ(boolean(&IVxWizardX::get_ShowBanner), VARIANT_FALSE);
    EXPECT_EQ(boolean(&IVxWizardX::get_OdbcSourceIsTable), VARIANT_FALSE);
    TxOperationType op{};
    TxDataSourceType source{};
    TxDataTargetType target{}, exportSource{};
    TxTransformationType transformation{};
    ASSERT_EQ(x->get_OperationType(&op), S_OK);
    ASSERT_EQ(x->get_ImportSourceType(&source), S_OK);
    ASSERT_EQ(x->get_ImportTargetType(&target), S_OK);
    ASSERT_EQ(x->get_ExportSourceType(&exportSource), S_OK);
    ASSERT_EQ(x->get_TransformationType(&transformation), S_OK);
    EXPECT_EQ(op, TxOperationType::otImport);
    EXPECT_EQ(source, TxDataSourceType::dsText);
    EXPECT_EQ(target, TxDataTargetType::dtOracle);
    EXPECT_EQ(exportSource, TxDataTargetType::dtOracle);
    EXPECT_EQ(transformation, TxTransformationType::ttADD);
    // 9 likewise shows whether the getter wrote a value.
    uint32_t lines = 9;
    ASSERT_EQ(x->get_SourceFileHeaderLines(&lines), S_OK);
    EXPECT_EQ(lines, 0u);
    BSTR text = nullptr;
    ASSERT_EQ(x->get_TargetTable(&text), S_OK);
    EXPECT_EQ(SysStringLen(text), 0u);
    SysFreeString(text);

    // The control's widget is found inside rgInterface at the same bounds the fake received
    // through SetBounds.
    auto *panel = form.rgInterface->findChild<QWidget *>(QStringLiteral("VxWizardX"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(162, 113, 36, 41));
    form.show();
    // After the first show the control's panel is hidden.
    EXPECT_TRUE(panel->isHidden());

    TComPtr<IVxPersistState> persist;
    ASSERT_EQ(x->QueryInterface(IID_IVxPersistState, persist.OutVoid()), S_OK);
    BSTR state = nullptr;
    // Saving straight after the load must return the stored file byte for byte, so loading dropped
    // nothing.
    ASSERT_EQ(persist->Save(&state), S_OK);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(state), SysStringByteLen(state)),
              ReadFile(QStringLiteral(VX_DEMO_SOURCE_DIR "/VxWizardX1.state")));
    SysFreeString(state);
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

TEST_F(DemoWithControl, AboutShowsTheControlsAboutBox)
{
    TMFrm form;
    form.show();
    QString title;
    // Handles the box the click opens: the handler reads its title and closes it so click() can
    // return.
    WhenModal([&](QWidget *box) {
        title = box->windowTitle();
        box->close();
    });
    form.Button5->click();
    EXPECT_EQ(title, QStringLiteral("About"));
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

TEST_F(DemoWithControl, ShowWizardWithoutWelcomeAndLoadPagesOpensOnTheOperationPage)
{
    TMFrm form;
    form.show();
    form.cbxShowWelcomePage->setChecked(false);
    form.cbxShowLoad->setChecked(false);
    QString page;
    // Records whichever of the first three pages is visible when the wizard opens.
    WhenModal([&](QWidget *wizard) {
        for (const char *name : {"WelcomeP", "OpenP", "OperationTypeP"})
            if (auto *p = wizard->findChild<QWidget *>(QLatin1String(name)); p && p->isVisible())
                page = p->objectName();
        wizard->close();
    });
    form.Button2->click();
    EXPECT_EQ(page, QStringLiteral("OperationTypeP"));
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

TEST_F(DemoWithControl, OpenScriptLetsTheChosenConfigurationBringItsConnections)
{
    TMFrm form;
    form.show();
    IVxWizardX *x = form.VxWizardX1();
    ASSERT_NE(x, nullptr);
    // Switching ParseConnection off first lets the test see OpenScript turn it back on.
    ASSERT_EQ(x->put_ParseConnection(VARIANT_FALSE), S_OK);
    // The control's file dialog comes first (cancelled here), then the wizard.
    bool wizardShown = false;
    // Nested handlers: the outer one catches the file dialog and arms the inner one before closing
    // the dialog, so the wizard that follows is caught as well.
    WhenModal([&](QWidget *dialog) {
        WhenModal([&](QWidget *wizard) {
            wizardShown = true;
            wizard->close();
        });
        dialog->close();
    });
    form.Button3->click();
    EXPECT_TRUE(wizardShown);
    VARIANT_BOOL parse = 0;
    ASSERT_EQ(x->get_ParseConnection(&parse), S_OK);
    EXPECT_EQ(parse, VARIANT_TRUE);
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

// The sample as scripts/run-demo sets it up (its data step, into a folder of
// the test's own), with the demo started in that folder as run-demo starts it.
class DemoOnTheSample : public DemoWithControl {
protected:
    // Order matters: the base registers the control, run-demo's data step fills dir, the ODBC
    // variables are set before any ODBC use, and the working directory moves as run-demo does. Old
    // log and rejected files are removed last, so counts start from zero.
    void SetUp() override
    {
        DemoWithControl::SetUp();
        ASSERT_TRUE(dir.isValid());
        QProcess setup;
        setup.start(QStringLiteral(VX_RUN_DEMO), {QStringLiteral("--data"), dir.path()});
        ASSERT_TRUE(setup.waitForFinished(-1));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        // Each test runs in a process of its own, before anything reads the ODBC configuration.
        qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
        qputenv("ODBCINI", QFile::encodeName(dir.filePath(QStringLiteral("user-odbc.ini"))));
        saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // The sample names no log or rejected-records file: the mapping editor's
        // defaults beside the host program are used.
        const QDir program(QCoreApplication::applicationDirPath());
        // The log grows across runs within one test; Execute tells runs apart by counting finished
        // markers.
        log = program.filePath(QStringLiteral("Tarmo.log"));
        rejected = program.filePath(QStringLiteral("Rejected Records.tab"));
        QFile::remove(log);
        QFile::remove(rejected);
    }
    void TearDown() override
    {
        QDir::setCurrent(saved);
        DemoWithControl::TearDown();
    }
    // Presses Execute and waits in the wizard for the end of the run that
    // makes Runs runs logged; the status line.
    QString Execute(TMFrm &form, int Runs)
    {
        QString status;
        WhenModal([&](QWidget *wizard) {
            auto *button = wizard->findChild<QPushButton *>(QStringLiteral("BtnCancel"));
            EXPECT_TRUE(WaitUntil([&] {
                return ReadFile(log).count("Transformation is finished") == Runs &&
                       button->text() == QLatin1String("Finished");
            }));
            status = wizard->findChild<QLabel *>(QStringLiteral("MStatus"))->text();
            wizard->close();
        });
        form.Button1->click();
        return status;
    }
    // Ordered by ORDERNO, so two reads of the same table compare equal row for row.
    QList<QStringList> Orders() const
    {
        return vxtest::QueryRows(
            QStringLiteral("ODBC_FOXPRO_TARMOX"),
            QStringLiteral("select CUSTOMERID, ORDERNO, ORDERDATE, AMOUNT from Orders order by ORDERNO"));
    }

    QTemporaryDir dir;
    // Working directory before SetUp, restored in TearDown.
    QString saved;
    QString log, rejected;
};

TEST_F(DemoOnTheSample, ExecuteImportsTheSampleAndASecondRunRejectsEveryDuplicate)
{
    TMFrm form;
    form.show();
    IVxWizardX *x = form.VxWizardX1();
    ASSERT_NE(x, nullptr) << prompts.Messages.value(0).Text.toStdString();

    // First run: all 40 sample rows are inserted.
    const QString status = Execute(form, 1);
    EXPECT_TRUE(status.contains(QStringLiteral("Execution Completed"))) << status.toStdString();
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.value(0).Text.toStdString();
    const QList<QStringList> rows = Orders();
    ASSERT_EQ(rows.size(), 40);
    EXPECT_EQ(rows.first(), (QStringList{QStringLiteral("ALFKI"), QStringLiteral("10248"), QStringLiteral("2024-03-11"),
                                         QStringLiteral("1980.17")}));
    EXPECT_EQ(rows.last().value(1), QStringLiteral("10287"));
    EXPECT_TRUE(ReadFile(log).contains("Inserted : 40 Record(s)"));
    BSTR logName = nullptr;
    ASSERT_EQ(x->get_LogFile(&logName), S_OK);
    EXPECT_EQ(BstrToString(logName), log);
    SysFreeString(logName);

    // The same rows again: each one breaks the key and is rejected.
    const QString again = Execute(form, 2);
    // The page keeps what the run counted, the reason under it.
    EXPECT_TRUE(again.startsWith("Source:   ")) << again.toStdString();
    // The rejected count appears on its own line, with the reason after a blank line.
    EXPECT_TRUE(again.contains("\nRejected:  40\n")) << again.toStdString();
    EXPECT_TRUE(again.contains("\n\nTransformation rolled back")) << again.toStdString();
    // The rolled-back run leaves the table exactly as the first run left it.
    EXPECT_EQ(Orders(), rows);
    const QByteArray both = ReadFile(log);
    // Starts at the first run's finished marker, so what follows holds only the second run's
    // counts.
    const QByteArray second = both.mid(both.indexOf("Transformation is finished"));
    EXPECT_TRUE(second.contains("Rejected : 40 Record(s)")) << second.toStdString();
    EXPECT_TRUE(second.contains("Inserted : 0 Record(s)")) << second.toStdString();
    const QByteArray raw = ReadFile(rejected);
    // One line per rejected record.
    EXPECT_EQ(raw.count('\n'), 40);
    // The rejected file writes the first record with its string field quoted and the date as
    // day/month/year, so 2024-03-11 becomes 11/03/2024.
    EXPECT_TRUE(raw.startsWith("\xEF\xBB\xBF\"ALFKI\",10248,11/03/2024,1980.17")) << raw.left(80).toStdString();
    // The control reports the failed run, and the demo shows why.
    ASSERT_EQ(prompts.Messages.size(), 1);
    // The only message is the failed run's reason, reported by the control.
    EXPECT_TRUE(prompts.Messages[0].Text.contains(QStringLiteral("Transformation rolled back")))
        << prompts.Messages[0].Text.toStdString();
}
