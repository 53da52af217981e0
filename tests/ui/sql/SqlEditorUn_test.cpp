/*
 * These tests cover the SQL editor frame. Scripts run against real databases through an ODBC
 * writer connection, and the tests check the log and the rows the scripts leave. They also cover a
 * connection that cannot open, the log panel toggle, opening and saving files in two encodings,
 * and printing to PDF with page counts and headers. Other tests cover the themed preview and runs
 * that meet re-entry: the frame is deleted mid-run, or a second run is started inside the first.
 * TFakePrompts answers file prompts from Answers and records message boxes in Messages and
 * questions in Asked.
 */
#include "OdbcTestSupport.h"
#include "PrvFrmEh.h"
#include "SePrintPreviewUn.h"
#include "SqlEditorUn.h"
#include "SqlScriptRun.h"
#include "UiTestSupport.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPdfWriter>
#include <QPointer>
#include <QTimer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {
int pdfPages(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The file is read as Latin-1 so every byte survives. The test counts "/Type /Page" entries
    // not followed by "s", which leaves out the "/Pages" tree nodes. It returns -1 when the file
    // cannot be opened.
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

TWriterConnection odbcTarget(const QString &ConnectionString, const char *Separator)
{
    // This builds an ODBC writer target whose Server carries the whole connection string, with
    // Separator marking the ends of blocks.
    TWriterConnection c;
    c.TargetType = dtODBC;
    c.Server = ConnectionString.toUtf8();
    c.SqlSeparator = Separator;
    return c;
}

class SqlEditorScript : public vxtest::TDbTest {};
VX_INSTANTIATE_DB_TEST_SUITE(SqlEditorScript);
}

TEST_P(SqlEditorScript, RunsBlocksAndLogsErrors)
{
    TFakePrompts prompts;
    // The same script is run with stop-on-error on and off, each time on a freshly created table
    // and a new frame.
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        exec({"drop table if exists t_script", "create table t_script (id integer)"});
        TSqlEditorFrm f;
        f.WriterConnection = odbcTarget(cs, "GO");
        f.tbStopOnError->setChecked(stop);
        // The log starts hidden so the test can show that a run turns it on.
        f.tbShowLog->setChecked(false);
        // The second separator is typed with blanks and in upper case and still cuts a block. The
        // failing block sits between two good ones.
        f.smEditor->setText("insert into t_script values (1)\ngo\n"
                            "insert into no_such_table values (2)\n  GO  \n"
                            "insert into t_script values (3)\n");
        f.ToolButton1->trigger();

        EXPECT_TRUE(prompts.Messages.isEmpty());
        EXPECT_TRUE(f.tbShowLog->isChecked()); // a run shows the log
        EXPECT_FALSE(f.Running());
        EXPECT_TRUE(f.ToolButton1->isEnabled());
        EXPECT_FALSE(f.smEditor->isReadOnly());
        // Stopping keeps only row 1. Going on after the error also runs the third block.
        EXPECT_EQ(rows("select id from t_script order by id"),
                  stop ? QList<QStringList>{{"1"}} : (QList<QStringList>{{"1"}, {"3"}}));
        // The driver's message may take several lines.
        const QString log = f.seLog->text();
        // Logged lines are trimmed ("  GO  " becomes "GO"), then the error header, the driver's
        // message and a blank line follow.
        const QString head = "insert into t_script values (1)\ngo\ninsert into no_such_table values (2)\nGO\n"
                             "Following Error happened:\n";
        EXPECT_TRUE(log.startsWith(head)) << log.toStdString();
        // When stopped, the log ends at the blank line after the message. Otherwise the third
        // block's line follows it.
        const QString tail = stop ? "\n\n" : "\n\ninsert into t_script values (3)\n";
        EXPECT_TRUE(log.endsWith(tail)) << log.toStdString();
        EXPECT_GT(log.size(), head.size() + tail.size()); // the message itself
    }
}

TEST_P(SqlEditorScript, ALastBlockWithoutSeparatorRunsAndSeparatorsAreNeverSent)
{
    TFakePrompts prompts;
    exec({"drop table if exists t_last", "create table t_last (id integer)"});
    TSqlEditorFrm f;
    // A blank block between two "/" lines is skipped, and the last block runs without a closing
    // separator.
    f.WriterConnection = odbcTarget(cs, "/");
    f.smEditor->setText("insert into t_last values (1)\n/\n\n/\ninsert into t_last values (2)");
    f.RunScript();
    EXPECT_EQ(rows("select id from t_last order by id"), (QList<QStringList>{{"1"}, {"2"}}));
    EXPECT_FALSE(f.seLog->text().contains("Following Error happened:"));
}

TEST(SqlEditorFrm, AConnectionThatFailsIsShownAndNothingRuns)
{
    TFakePrompts prompts;
    TSqlEditorFrm f;
    // No such driver exists, so opening fails. One error box is shown, nothing is logged and the
    // frame is not left running.
    f.WriterConnection = odbcTarget("DRIVER={No Such Driver};Database=x;", "GO");
    f.smEditor->setText("select 1");
    f.ToolButton1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
    EXPECT_TRUE(f.seLog->text().isEmpty());
    EXPECT_FALSE(f.Running());
}

TEST(SqlEditorFrm, TheLogPanelFollowsShowLog)
{
    TSqlEditorFrm f;
    f.resize(600, 400);
    f.show();
    EXPECT_TRUE(f.LogPanel->isVisible());
    // Hiding and showing the log again gives back the same 89-pixel pane in the splitter.
    EXPECT_EQ(f.Spliter->sizes().value(1), 89);
    // The panel's own button unticks tbShowLog and hides the panel with it.
    f.JvXPToolButton2->click();
    EXPECT_FALSE(f.tbShowLog->isChecked());
    EXPECT_FALSE(f.LogPanel->isVisible());
    f.tbShowLog->trigger();
    EXPECT_TRUE(f.LogPanel->isVisible());
    EXPECT_EQ(f.Spliter->sizes().value(1), 89);
}

TEST(SqlEditorFrm, OpensAndSavesFiles)
{
    TFakePrompts prompts;
    QTemporaryDir dir;
    const QString in = dir.filePath("in"), out = dir.filePath("out.sql");
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is UTF-8 with a byte-order mark and CRLF line ends. Opening drops the mark and
        // keeps the CRLFs as they are.
        f.write("\xEF\xBB\xBFselect '\xC3\xA9t\xC3\xA9'\r\nGO\r\n");
    }
    TSqlEditorFrm f;
    prompts.Answers = {in, out};
    f.tbOpen->trigger();
    EXPECT_EQ(f.smEditor->text(), QString::fromUtf8("select '\xC3\xA9t\xC3\xA9'\r\nGO\r\n"));
    f.smEditor->setText(f.smEditor->text() + "select 2");
    f.tbSaveAs->trigger();
    QFile saved(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file has no mark, keeps the CRLFs and ends the appended last line with one.
    EXPECT_EQ(saved.readAll(), QByteArray("select '\xC3\xA9t\xC3\xA9'\r\nGO\r\nselect 2\r\n"));
    // "*.*" must not hide names without a dot.
    EXPECT_EQ(prompts.Asked.value(0), "Open|All Files [*.*]|*.*|SQL Scripts  [*.sql]|*.sql");
    // FilterToQt turns the "*.*" pattern into "*" in Qt's "name (pattern)" form, joined by ";;".
    EXPECT_EQ(FilterToQt(f.od.Filter), "All Files [*.*] (*);;SQL Scripts  [*.sql] (*.sql)");
    EXPECT_EQ(f.sd.DefaultExt, "sql");

    // A file in Windows-1252 without a mark.
    {
        QFile f1252(in);
        ASSERT_TRUE(f1252.open(QIODevice::WriteOnly));
        // These bytes are not valid UTF-8. Read as Windows-1252, 0xE9 is é, so the editor shows
        // the same text as the UTF-8 file did.
        f1252.write("select '\xE9t\xE9'");
    }
    prompts.Answers = {in};
    f.tbOpen->trigger();
    EXPECT_EQ(f.smEditor->text(), QString::fromUtf8("select '\xC3\xA9t\xC3\xA9'"));
    // Cancelled: nothing changes; an unreadable file is an error box.
    f.tbOpen->trigger();
    // No answer is left in Answers, so the open prompt acts as cancelled and the text stays.
    EXPECT_EQ(f.smEditor->text(), QString::fromUtf8("select '\xC3\xA9t\xC3\xA9'"));
    prompts.Answers = {dir.filePath("missing.sql")};
    f.tbOpen->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
}

TEST(SqlEditorFrm, PrintsPagesWithTheirCount)
{
    TFakePrompts prompts;
    QTemporaryDir dir;
    TSqlEditorFrm f;
    f.PrintTitle = "Sql Before";
    struct Case {
        int Lines;
        bool ManyPages;
    } cases[] = {{0, false}, {5, false}, {400, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Lines);
        QStringList lines;
        for (int i = 0; i < c.Lines; ++i)
            lines << QStringLiteral("select %1 from orders where id = %1").arg(i);
        f.smEditor->setText(lines.join("\n"));
        const QString file = dir.filePath(QStringLiteral("p%1.pdf").arg(c.Lines));
        prompts.Answers = {file};
        f.tbPrint->trigger();
        const int pages = pdfPages(file);
        EXPECT_EQ(pages > 1, c.ManyPages) << pages;
        EXPECT_GE(pages, 1);
        // The count pass and the drawing pass agree.
        QPdfWriter again(dir.filePath("again.pdf"));
        // Print returns the number of pages it drew, and that must equal the pages found in the
        // PDF.
        EXPECT_EQ(f.SynEditPrint.Print(again), pages);
    }
    // Cancelled: nothing printed.
    f.tbPrint->trigger();
    // Answers is empty, so the print prompt is cancelled and no file is written.
    EXPECT_FALSE(QFile::exists(dir.filePath("none.pdf")));

    // The header and footer of every editor print.
    const THeaderFooter &h = f.SynEditPrint.Header;
    // The header has four items: the print title, the right-aligned page count, the $TITLE$
    // placeholder on its second line and a 6-point print date and time.
    ASSERT_EQ(h.Items.size(), 4);
    EXPECT_EQ(h.Items[0].Text, "Sql Before");
    EXPECT_EQ(h.Items[1].Text, "Page: $PAGENUM$ of $PAGECOUNT$");
    EXPECT_EQ(h.Items[1].Alignment, paRight);
    EXPECT_EQ(h.Items[2].Text, "$TITLE$");
    EXPECT_EQ(h.Items[2].LineNumber, 2);
    EXPECT_EQ(h.Items[3].Text, "Print Date: $DATE$. Time: $TIME$");
    EXPECT_EQ(h.Items[3].Font.pointSize(), 6);
    ASSERT_EQ(f.SynEditPrint.Footer.Items.size(), 2);
    EXPECT_EQ(f.SynEditPrint.Footer.Items[0].Text, "$PAGENUM$/$PAGECOUNT$");
    EXPECT_TRUE(f.SynEditPrint.Footer.Items[1].Text.startsWith("Printed by "));
}

TEST(SqlEditorFrm, TheLogPrintsUnderItsOwnTitleOnly)
{
    TFakePrompts prompts;
    QTemporaryDir dir;
    TSqlEditorFrm f;
    AddLogLine(f.seLog, "select 1");
    // Answers are used in order: the first for the log print, the second for the script print.
    prompts.Answers = {dir.filePath("log.pdf"), dir.filePath("script.pdf")};
    f.miLogPrint->trigger();
    // Printing the log sets its own title and source. The next print of the script puts back the
    // editor and an empty title.
    EXPECT_EQ(f.SynEditPrint.Title, "Sql Script Error Log");
    EXPECT_EQ(f.SynEditPrint.SynEdit, f.seLog);
    f.tbPrint->trigger();
    EXPECT_EQ(f.SynEditPrint.Title, "");
    EXPECT_EQ(f.SynEditPrint.SynEdit, f.smEditor);
    EXPECT_EQ(pdfPages(dir.filePath("log.pdf")), 1);
    EXPECT_EQ(pdfPages(dir.filePath("script.pdf")), 1);
}

TEST(SqlEditorFrm, PreviewShowsThePagesInTheTheme)
{
    TSqlEditorFrm f;
    f.resize(700, 500);
    QStringList lines;
    for (int i = 0; i < 150; ++i)
        lines << QStringLiteral("select %1, 'text' from orders where id = %1 -- row %1").arg(i);
    f.smEditor->setText(lines.join("\n"));
    for (const char *l : {"select 0 from orders", "GO", "Following Error happened:", "no such table: orders", ""})
        AddLogLine(f.seLog, l);
    f.show();
    // The print component's Tag is the theme the preview opens in.
    f.SynEditPrint.Tag = nptXPBlue;
    int pages = 0, theme = -1;
    // The callback runs on the maximised modal preview. It checks the title and the page status,
    // moves one page and closes the preview so that tbPreview returns.
    WhenModal([&](QWidget *W) {
        auto *p = qobject_cast<TSePrintPreviewFrm *>(W);
        ASSERT_TRUE(p);
        pages = p->SynEditPrintPreview->pageCount();
        theme = p->Theme();
        EXPECT_EQ(p->windowTitle(), "Print Preview");
        EXPECT_TRUE(p->isMaximized());
        EXPECT_EQ(p->StatusPanel2->text(), " Page: 1");
        p->bNextPage->trigger();
        EXPECT_EQ(p->StatusPanel2->text(), " Page: 2");
        p->bClose->trigger();
    });
    f.tbPreview->trigger();
    EXPECT_GT(pages, 1);
    EXPECT_EQ(theme, nptXPBlue);
}

TEST(SqlEditorFrm, ARunEndsCleanlyWhenTheFrameGoesAway)
{
    TFakePrompts prompts;
    vxtest::TSqliteDb db;
    // The frame is made on the heap so the timer can delete it. The zero-delay timer fires when
    // the run first pumps events, before the first block is sent.
    auto *f = new TSqlEditorFrm;
    f->WriterConnection = odbcTarget(db.ConnectionString(), "GO");
    f->smEditor->setText("create table t_gone (id integer)\nGO\ninsert into t_gone values (1)\n");
    QPointer<TSqlEditorFrm> alive(f);
    // The window holding the frame closes while the first line is shown.
    QTimer::singleShot(0, [f] { delete f; });
    f->RunScript();
    // The run returned after its frame was freed, and the first block never ran, so t_gone does
    // not exist.
    EXPECT_TRUE(alive.isNull());
    QString msg;
    EXPECT_FALSE(vxtest::ExecSql(db.ConnectionString(), {"select * from t_gone"}, msg));
}

TEST(SqlEditorFrm, ASecondRunCannotStartInsideTheFirst)
{
    TFakePrompts prompts;
    vxtest::TSqliteDb db;
    TSqlEditorFrm f;
    f.WriterConnection = odbcTarget(db.ConnectionString(), "GO");
    f.smEditor->setText("create table t_once (id integer)\nGO\ninsert into t_once values (1)\n");
    bool enabledDuringRun = true, readOnlyDuringRun = false;
    // The timer fires inside the run's event pump. During the run the button is disabled and the
    // editor is read-only. The text change and the second RunScript do not affect the run in
    // progress, so exactly one row is inserted.
    QTimer::singleShot(0, [&] {
        enabledDuringRun = f.ToolButton1->isEnabled();
        readOnlyDuringRun = f.smEditor->isReadOnly();
        f.smEditor->setText("changed while running");
        f.RunScript(); // ignored
    });
    f.RunScript();
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_TRUE(readOnlyDuringRun);
    EXPECT_EQ(vxtest::QueryRows(db.ConnectionString(), "select count(*) from t_once"), QList<QStringList>{{"1"}});
    EXPECT_TRUE(f.ToolButton1->isEnabled());
}
