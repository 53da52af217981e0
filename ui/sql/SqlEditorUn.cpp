/*
 * Builds the SQL editor frame on the TDefEditorFrm base, together with helpers for SQL editors and
 * log panels that the table browser also uses. The constructor adds the script actions, places
 * smEditor over the log panel in a vertical splitter, and routes the base tool bar's commands to
 * smEditor and the log's pop-up menu to seLog. RunScript opens adc from WriterConnection and hands
 * the editor's lines to TSqlScriptRun, whose callbacks write to seLog, run blocks on adc and pump
 * events. SetRunning locks the editor while a run is in progress. A QPointer lets the run stop
 * without touching the frame if the frame is deleted during event processing.
 */
#include "SqlEditorUn.h"
#include "DMToolsUn.h"
#include "EditorSearchUn.h"
#include "SqlScriptRun.h"
#include "UiPrompts.h"
#include "qeltools.h"
#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace {
// Height in pixels that ShowLogPanelIn gives the log panel.
constexpr int logHeight = 89;
}

// Margin 0 is sized to fit five digits and margin 1 is hidden by zero width. The context menu is
// custom so that each caller can connect its own pop-up.
void PrepareSqlEditor(QsciScintilla *Editor, int RightEdge)
{
    Editor->setUtf8(true);
    Editor->setLexer(dmTools().NewSqlHighlighter(Editor));
    Editor->setFont(OriginalFont(QStringLiteral("Courier New"), 10));
    Editor->setMarginType(0, QsciScintilla::NumberMargin);
    Editor->setMarginsFont(OriginalFont(QStringLiteral("Courier New"), 8));
    Editor->setMarginWidth(0, QStringLiteral("00000"));
    Editor->setMarginWidth(1, 0);
    Editor->setEdgeMode(QsciScintilla::EdgeLine);
    Editor->setEdgeColumn(RightEdge);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    // A horizontal scroll bar only for lines wider than the window.
    Editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    Editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
}

// append adds the line and a break, so the document always ends with an empty line. lines()-1 is
// that empty line, and moving there scrolls the new line into view. For example, "a\n" plus "b"
// gives three lines, with last = 2.
void AddLogLine(QsciScintilla *Log, const QString &Line)
{
    Log->append(Line + QLatin1Char('\n'));
    const int last = Log->lines() - 1;
    Log->setCursorPosition(last, 0);
    Log->ensureLineVisible(last);
}

// An empty list leaves the log untouched instead of inserting a lone line break.
void InsertLogLines(QsciScintilla *Log, int At, const QStringList &Lines)
{
    if (Lines.isEmpty())
        return;
    // Past the last line break means at the end: the log keeps one after every line.
    const int last = Log->lines() - 1;
    Log->insertAt(Lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), std::min(At, last), 0);
}

// The log reuses the SQL editor setup but shows no edge line and is read-only. With a null Parent,
// the caller must place LogPanel somewhere, as the table browser's splitter does.
TLogPanelParts NewLogPanel(QWidget *Parent)
{
    TLogPanelParts p;
    p.LogPanel = new QWidget(Parent);
    p.LogPanel->setObjectName(QStringLiteral("LogPanel"));
    p.seLog = new QsciScintilla(p.LogPanel);
    p.seLog->setObjectName(QStringLiteral("seLog"));
    PrepareSqlEditor(p.seLog, 500);
    p.seLog->setEdgeMode(QsciScintilla::EdgeNone);
    p.seLog->setReadOnly(true);
    p.LogStrip = new QWidget(p.LogPanel);
    p.LogStrip->setObjectName(QStringLiteral("LogStrip"));
    p.LogStrip->setFixedWidth(20);
    p.JvXPToolButton2 = new QToolButton(p.LogStrip);
    p.JvXPToolButton2->setObjectName(QStringLiteral("JvXPToolButton2"));
    p.JvXPToolButton2->setIcon(dmTools().Images.Icon(tiClose));
    p.JvXPToolButton2->setToolTip(QStringLiteral("Close"));
    p.JvXPToolButton2->setAutoRaise(true);
    p.JvXPToolButton2->setFixedSize(18, 18);
    auto *strip = new QVBoxLayout(p.LogStrip);
    strip->setContentsMargins(1, 1, 1, 1);
    strip->addWidget(p.JvXPToolButton2);
    strip->addStretch();
    auto *l = new QHBoxLayout(p.LogPanel);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(p.seLog, 1);
    l->addWidget(p.LogStrip);
    return p;
}

// The panel is assumed to be the splitter's second widget. The handle is subtracted first: a 600
// pixel splitter with a 5 pixel handle gets sizes {506, 89}. A splitter smaller than the log gives
// the first widget 0.
void ShowLogPanelIn(QSplitter *Splitter, QWidget *LogPanel, bool Show)
{
    if (!Show) {
        LogPanel->hide();
        return;
    }
    LogPanel->show();
    const int total = Splitter->height() - Splitter->handleWidth();
    Splitter->setSizes({std::max(0, total - logHeight), logHeight});
}

TSqlEditorFrm::TSqlEditorFrm(QWidget *Owner) : TDefEditorFrm(Owner)
{
    setObjectName(QStringLiteral("SqlEditorFrm"));
    tbPrint->setToolTip(QStringLiteral("Print"));
    tbSaveToDb->setVisible(false);
    // Opening and saving share one filter and default extension.
    od = sd = {QStringLiteral("All Files [*.*]|*.*|SQL Scripts  [*.sql]|*.sql"), QStringLiteral("sql"), QString()};

    tbBuildSql = NewAction("tbBuildSql", QStringLiteral("Build Sql"), QStringLiteral("Build Sql"), tiBuildSql);
    tbBuildSql->setVisible(false);
    tb->addSeparator();
    ToolButton1 = NewAction("ToolButton1", QStringLiteral("Run Script"), QStringLiteral("Run Script"), tiRunScript);
    tbStopOnError =
        NewAction("tbStopOnError", QStringLiteral("Stop on Error"), QStringLiteral("Stop on Error"), tiStopOnError);
    tbShowLog = NewAction("tbShowLog", QStringLiteral("Show Log"), QStringLiteral("Show Log"), tiShowLog);
    // Both toggles start down, so a new frame shows the log and stops on the first error.
    for (QAction *a : {tbStopOnError, tbShowLog}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    Spliter = new QSplitter(Qt::Vertical, this);
    Spliter->setObjectName(QStringLiteral("Spliter"));
    Spliter->setChildrenCollapsible(false);
    smEditor = new QsciScintilla(Spliter);
    smEditor->setObjectName(QStringLiteral("smEditor"));
    PrepareSqlEditor(smEditor, 500);

    const TLogPanelParts log = NewLogPanel(Spliter);
    LogPanel = log.LogPanel;
    seLog = log.seLog;
    LogStrip = log.LogStrip;
    JvXPToolButton2 = log.JvXPToolButton2;
    PaintGradient(LogStrip, dmTools().SM.StartingButtonColor(), dmTools().SM.EndingButtonColor(), true);
    // Extra height goes to the editor; the log keeps its size.
    Spliter->setStretchFactor(0, 1);
    Spliter->setStretchFactor(1, 0);
    layout()->addWidget(Spliter);

    pmLog = new QMenu(this);
    pmLog->setObjectName(QStringLiteral("pmLog"));
    miLogPrint = pmLog->addAction(QStringLiteral("Print"));
    miLogPreview = pmLog->addAction(QStringLiteral("Print Preview"));
    pmLog->addSeparator();
    miSaveLog = pmLog->addAction(QStringLiteral("Save Log"));
    pmLog->addSeparator();
    miClearLog = pmLog->addAction(QStringLiteral("Clear"));
    miLogPrint->setObjectName(QStringLiteral("miLogPrint"));
    miLogPreview->setObjectName(QStringLiteral("miLogPreview"));
    miSaveLog->setObjectName(QStringLiteral("miSaveLog"));
    miClearLog->setObjectName(QStringLiteral("miClearLog"));

    connect(smEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmSe->popup(smEditor->mapToGlobal(P)); });
    connect(seLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmLog->popup(seLog->mapToGlobal(P)); });

    // Every command body runs inside GuardSlot, so a failing body is handled there instead of
    // escaping the slot.
    auto on = [this](QAction *A, auto Body) {
        connect(A, &QAction::triggered, this, [this, Body] { GuardSlot(this, Body); });
    };
    on(tbOpen, [this] { OpenFileIntoEditor(this, smEditor, od); });
    on(tbSaveAs, [this] { SaveEditorToFile(this, smEditor, sd); });
    on(tbClearAll, [this] { smEditor->clear(); });
    on(tbCut, [this] { smEditor->cut(); });
    // Copy also serves the read-only log.
    on(tbCopy, [this] { (seLog->hasFocus() ? seLog : smEditor)->copy(); });
    on(tbPaste, [this] { smEditor->paste(); });
    on(tbUndo, [this] { smEditor->undo(); });
    on(tbSearch, [this] { OpenEditorSearchDialog(false, smEditor); });
    on(tbFindNext, [this] { RunEditorSearch(false, false, smEditor); });
    on(tbFindPrevios, [this] { RunEditorSearch(false, true, smEditor); });
    on(tbReplace, [this] { OpenEditorSearchDialog(true, smEditor); });
    // Script prints pass an empty title so that a log title does not carry over (see PrintEditor).
    on(tbPrint, [this] { PrintEditor(smEditor, QString(), false); });
    on(tbPreview, [this] { PrintEditor(smEditor, QString(), true); });
    on(miLogPrint, [this] { PrintEditor(seLog, QStringLiteral("Sql Script Error Log"), false); });
    on(miLogPreview, [this] { PrintEditor(seLog, QStringLiteral("Sql Script Error Log"), true); });
    on(miSaveLog, [this] { SaveEditorToFile(this, seLog, sd); });
    on(miClearLog, [this] { seLog->clear(); });
    on(tbShowLog, [this] { ShowLogPanel(); });
    // The close button raises "Show Log" and then hides the panel through ShowLogPanel, so the
    // toggle and the panel stay in step.
    connect(JvXPToolButton2, &QToolButton::clicked, this, [this] {
        tbShowLog->setChecked(false);
        ShowLogPanel();
    });
    on(ToolButton1, [this] { RunScript(); });
    // Applies the initial "Show Log" state, which is down.
    ShowLogPanel();
}

TSqlEditorFrm::~TSqlEditorFrm() = default;

void TSqlEditorFrm::PrintEditor(QsciScintilla *Editor, const QString &Title, bool Preview)
{
    // Each job names its own title: a log print must not leave its title to the next script print.
    SynEditPrint.SynEdit = Editor;
    SynEditPrint.Title = Title;
    // The base print and preview handlers print whatever SynEditPrint now points at.
    if (Preview)
        tbPreviewClick();
    else
        tbPrintClick();
}

void TSqlEditorFrm::ShowLogPanel() { ShowLogPanelIn(Spliter, LogPanel, tbShowLog->isChecked()); }

// Copy, search, print and the log menu stay enabled during a run. The editor is made read-only so
// keyboard edits cannot change the text being run.
void TSqlEditorFrm::SetRunning(bool Running)
{
    FRunning = Running;
    for (QAction *a : {ToolButton1, tbBuildSql, tbOpen, tbClearAll, tbCut, tbPaste, tbUndo, tbReplace})
        a->setEnabled(!Running);
    smEditor->setReadOnly(Running);
}

// Pump processes events during a run, so the run command can arrive again. FRunning turns that
// away.
void TSqlEditorFrm::RunScript()
{
    if (FRunning)
        return;
    // A run always shows its log.
    if (!tbShowLog->isChecked()) {
        tbShowLog->setChecked(true);
        ShowLogPanel();
    }
    // The connection is reopened for each run so that changes to WriterConnection take effect. A
    // failure is shown in an error box, and the frame is not marked running.
    adc.Close();
    adc.SetConnectionString(WriterConnectionToAdo(WriterConnection));
    QString msg;
    if (!adc.Open(msg))
        return ShowError(this, msg);

    // The lines are taken once, before the editor is locked; the run works on this copy.
    const QStringList lines = TextLines(smEditor->text());
    SetRunning(true);
    // alive becomes null if the frame is deleted while events are processed. Pump then returns
    // false and Run reports srAborted.
    QPointer<TSqlEditorFrm> alive(this);
    TSqlScriptRun run;
    run.Separator = AnsiToWide(WriterConnection.SqlSeparator);
    // Read again after each failing block, so toggling "Stop on Error" mid-run affects the next
    // error.
    run.StopOnError = [this] { return tbStopOnError->isChecked(); };
    run.Execute = [this](const QString &Sql, QString &Msg) { return adc.Execute(Sql, Msg); };
    run.WriteLog = [this](const QString &Line) { AddLogLine(seLog, Line); };
    // Before each line, the cursor moves to the line being read. Before an execution (Line -1),
    // events are only processed.
    run.Pump = [this, alive](int Line) {
        if (Line >= 0)
            smEditor->setCursorPosition(Line, 0);
        QCoreApplication::processEvents();
        return !alive.isNull();
    };
    // After srAborted the frame may already be freed, so SetRunning is skipped.
    if (run.Run(lines) == TSqlScriptRun::srAborted)
        return; // the frame is gone
    SetRunning(false);
}
