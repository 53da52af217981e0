// The wizard's run pages: the data preview, the Ready summary, the run on
// the progress page, and the pages that show the run's log and rejected
// records.
#include "WizardUn.h"

#include "WizardRunText.h"
#include "WizardWidgets.h"

#include "DMToolsUn.h"
#include "EditorPrintUn.h"
#include "ImpEdUnit.h"
#include "PreviewGrid.h"
#include "SePrintPreviewUn.h"
#include "SqlEditorUn.h"
#include "QELImporter.h"
#include "UiPrompts.h"
#include "qeltools.h"

#include <QApplication>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <Qsci/qsciscintilla.h>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {
QString trimmedJoin(const QStringList &Lines) { return TrimCtl(Lines.join(QStringLiteral("\r\n"))); }

QToolButton *ToolButton(QToolBar *Bar, const char *Name, int Image, const QString &Hint)
{
    auto *b = Named(new QToolButton(Bar), Name);
    b->setIcon(dmTools().Images.Icon(Image));
    b->setToolTip(Hint);
    b->setText(Hint);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Bar->addWidget(b);
    return b;
}
} // namespace

void TWizardFrm::BuildRunPages()
{
    // ---- 14 data preview
    {
        QWidget *p = AddPage(wpDataPreview);
        QVBoxLayout *l = PageLayout(p);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Records to Show:"), p));
        rseRecords = NewSpin(p, "rseRecords", 0, 100000, 100);
        rseRecords->setToolTip(QStringLiteral("Records to Show"));
        row->addWidget(rseRecords);
        row->addStretch(1);
        l->addLayout(row);
        PreviewRows = new TPreviewGridModel(p);
        sg = Named(new TPreviewGridView(p), "sg");
        sg->setModel(PreviewRows);
        l->addWidget(sg, 1);
        lbPreviewMessage = Named(new TPreviewMessage(p), "lbPreviewMessage");
        l->addWidget(lbPreviewMessage);
        connect(rseRecords, &QSpinBox::editingFinished, this, [this] { GuardSlot(this, [this] { RefreshDataPreview(); }); });
    }
    // ---- 19 ready
    {
        QWidget *p = AddPage(wpReady);
        QVBoxLayout *l = PageLayout(p);
        auto *scroll = new QScrollArea(p);
        scroll->setWidgetResizable(true);
        scroll->setBackgroundRole(QPalette::Base);
        ReadyLabel = Named(new QLabel(scroll), "ReadyLabel");
        ReadyLabel->setMargin(10);
        ReadyLabel->setTextFormat(Qt::PlainText);
        ReadyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        ReadyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ReadyLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        scroll->setWidget(ReadyLabel);
        l->addWidget(scroll, 1);
    }
    // ---- 20 progress
    {
        QWidget *p = AddPage(wpProgress);
        QVBoxLayout *l = PageLayout(p);
        MStatus = Named(new QLabel(p), "MStatus");
        MStatus->setFrameShape(QFrame::StyledPanel);
        MStatus->setAutoFillBackground(true);
        MStatus->setBackgroundRole(QPalette::Base);
        MStatus->setMargin(10);
        MStatus->setTextFormat(Qt::PlainText);
        MStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        MStatus->setWordWrap(true);
        MStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
        MStatus->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        l->addWidget(MStatus, 1);
        pb = Named(new QProgressBar(p), "pb");
        pb->setFormat(QStringLiteral("Progress...[%p%]"));
        pb->setAlignment(Qt::AlignCenter);
        pb->setRange(0, 1000);
        pb->setValue(0);
        l->addWidget(pb);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        BtnCancel = Named(new QPushButton(QStringLiteral("Stop"), p), "BtnCancel");
        BtnCancel->setMinimumWidth(90);
        row->addWidget(BtnCancel);
        l->addLayout(row);
        connect(BtnCancel, &QPushButton::clicked, this, [this] { FStopRequested = true; });
    }
    // ---- 21 log
    {
        QWidget *p = AddPage(wpLog);
        QVBoxLayout *l = PageLayout(p);
        auto *bar = new QToolBar(p);
        bar->setIconSize(QSize(16, 16));
        tbPrintLog = ToolButton(bar, "tbPrintLog", tiPrint, QStringLiteral("Print Log"));
        ToolButton30 = ToolButton(bar, "ToolButton30", tiPreview, QStringLiteral("Print Preview"));
        bar->addSeparator();
        tbClearLog = ToolButton(bar, "tbClearLog", tiClear, QStringLiteral("Clear Log"));
        l->addWidget(bar);
        lvLog = Named(new QTreeWidget(p), "lvLog");
        lvLog->setRootIsDecorated(false);
        lvLog->setUniformRowHeights(true);
        lvLog->setAlternatingRowColors(true);
        lvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
        lvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lvLog->setHeaderLabels({QStringLiteral("Line No"), QStringLiteral("Type"), QStringLiteral("Time"),
                                QStringLiteral("Description")});
        lvLog->setColumnWidth(0, 60);
        lvLog->setColumnWidth(1, 100);
        lvLog->setColumnWidth(2, 135);
        lvLog->setColumnWidth(3, 700);
        lvLog->setIconSize(dmTools().ilLog.Size());
        lvLog->setContextMenuPolicy(Qt::CustomContextMenu);
        l->addWidget(lvLog, 1);
        pmLog = Named(new QMenu(this), "pmLog");
        QAction *print = pmLog->addAction(QStringLiteral("Print"));
        QAction *preview = pmLog->addAction(QStringLiteral("Print Preview"));
        pmLog->addSeparator();
        QAction *clear = pmLog->addAction(QStringLiteral("Clear"));
        connect(lvLog, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &At) { pmLog->popup(lvLog->viewport()->mapToGlobal(At)); });
        auto printSlot = [this](bool Preview) { return [this, Preview] { GuardSlot(this, [&] { PrintLog(Preview); }); }; };
        auto clearSlot = [this] { GuardSlot(this, [this] { tbClearLogClick(); }); };
        connect(tbPrintLog, &QToolButton::clicked, this, printSlot(false));
        connect(print, &QAction::triggered, this, printSlot(false));
        connect(ToolButton30, &QToolButton::clicked, this, printSlot(true));
        connect(preview, &QAction::triggered, this, printSlot(true));
        connect(tbClearLog, &QToolButton::clicked, this, clearSlot);
        connect(clear, &QAction::triggered, this, clearSlot);
    }
    // ---- 22 rejected
    {
        QWidget *p = AddPage(wpRejected);
        QVBoxLayout *l = PageLayout(p);
        seRejected = Named(new TSqlEditorFrm(p), "seRejected");
        // Print, preview and clear only; no log panel.
        for (QAction *a : seRejected->tb->actions())
            a->setVisible(a == seRejected->tbPrint || a == seRejected->tbPreview || a == seRejected->tbClearAll);
        for (QAction *a : seRejected->pmSe->actions())
            a->setVisible(a == seRejected->tbPrint || a == seRejected->tbPreview || a == seRejected->tbClearAll);
        seRejected->tbShowLog->setChecked(false);
        seRejected->ShowLogPanel();
        seRejected->smEditor->setWrapMode(QsciScintilla::WrapNone);
        l->addWidget(seRejected, 1);
        // The page prints with its own title; clearing also empties the file.
        for (QAction *a : {seRejected->tbPrint, seRejected->tbPreview}) {
            disconnect(a, &QAction::triggered, seRejected, nullptr);
            connect(a, &QAction::triggered, this, [this, a] {
                GuardSlot(this, [&] {
                    seRejected->SynEditPrint.SynEdit = seRejected->smEditor;
                    seRejected->SynEditPrint.Title = feRejected->FileName();
                    seRejected->PrintTitle = QStringLiteral("Rejected Records File");
                    if (a == seRejected->tbPrint)
                        seRejected->tbPrintClick();
                    else
                        seRejected->tbPreviewClick();
                });
            });
        }
        connect(seRejected->tbClearAll, &QAction::triggered, this, [this] { GuardSlot(this, [this] { SaveRejected(); }); });
        // The log prints from a hidden editor that holds the log file.
        smLog = new QsciScintilla(this);
        smLog->setObjectName(QStringLiteral("smLog"));
        smLog->hide();
        PrepareSqlEditor(smLog, 0);
    }
}

// ---------------------------------------------------------------- ready

void TWizardFrm::ReadyPEnterPage()
{
    TReadySummary s;
    s.Export = IsExportMode();
    s.OpenConf = rbOpenConf->isChecked();
    s.ConfigFile = feOpen->FileName();
    s.Source = GetSourceConnection();
    s.Target = GetTargetRec();
    s.TargetType = GetTargetDbType();
    s.Rejected = cbRejectedRecords->isChecked();
    s.RejectedFile = feRejected->FileName();
    s.ExportToDirectory = pcExport->currentIndex() == 0;
    s.ExportDirectory = deExport->FileName();
    s.ExportFile = feExport->FileName();
    s.Log = cbLogFile->isChecked();
    s.LogFile = feLog->FileName();
    ReadyLabel->setText(ReadySummaryLines(s).join(QLatin1Char('\n')));
}

bool TWizardFrm::ReadyPNextButtonClick()
{
    // The wizard moves on to the progress page itself.
    QString msg;
    if (PrepareRun(msg))
        return true;
    if (!msg.isEmpty()) // a check that showed its own messages gives none
        ShowError(this, msg);
    return false;
}

// ---------------------------------------------------------------- starting a run

bool TWizardFrm::CheckRunnable(QString &Msg)
{
    if (FRunning) {
        Msg = QStringLiteral("A transfer is running already");
        return false;
    }
    if (IsExportMode())
        return true;
    // The mapping check of the editor's Import, its messages returned instead of shown.
    if (!Guarded(Msg, [this] {
            ListTargetFields(false);
            return true;
        })) {
        Msg = QStringLiteral("Failed to get list of fields:\r\n") + Msg;
        return false;
    }
    const TMappingCheck c = ise->MappingCheck(true);
    if (!c.Refusal.isEmpty())
        Msg = c.Refusal;
    else if (!c.AnythingMapped)
        Msg = NothingMappedText();
    else
        Msg = c.Errors.isEmpty() ? QString() : c.Warnings + c.Errors;
    return Msg.isEmpty();
}

void TWizardFrm::ListTargetFields(bool Again)
{
    // Keeps what was mapped: the fields are listed again with the rules of
    // the editor's script as mapped now.
    const bool listed = ise->FieldsList->Active() && ise->FieldsList->rowCount() > 0;
    if (listed)
        ise->GetScriptLines();
    // Settings a host changed after loading a configuration reach the editor.
    PushSettingsToEditor();
    if (!Again && listed && ListedTargetKey() == FListedTarget)
        return;
    FListedTarget.clear();
    ise->RefreshTargetFields();
    FListedTarget = ListedTargetKey();
}

bool TWizardFrm::PrepareRun(QString &Msg)
{
    if (!CheckRunnable(Msg))
        return false;
    ArmRun();
    return true;
}

void TWizardFrm::ArmRun()
{
    if (FRunning)
        return; // the running transfer keeps its page
    // Nothing of an earlier run stays on the page while this one waits.
    FExportErrors.clear();
    FExported.clear();
    FRunFailure.clear();
    ShowStatus({});
    pb->setRange(0, 1000);
    pb->setValue(0);
    BtnCancel->setText(QStringLiteral("Stop"));
    SetPageSubtitle(wpProgress, ProgressSubtitle(IsExportMode(), rsRunning));
    // From here a stop, leaving the page or closing the wizard cancels the
    // run, also before its tick.
    FStopRequested = false;
    Timer1->start();
}

bool TWizardFrm::StartRun(QString &Msg)
{
    if (!PrepareRun(Msg))
        return false;
    MoveTo(wpProgress);
    return true;
}

void TWizardFrm::ScheduleRun()
{
    SetActivePage(wpProgress);
    ArmRun();
}

// ---------------------------------------------------------------- the run

void TWizardFrm::ShowStatus(const QStringList &Lines)
{
    MStatus->setText((Lines + FExportErrors).join(QLatin1Char('\n')));
}

void TWizardFrm::AddStatus(const QStringList &Lines)
{
    QString text = MStatus->text();
    for (const QString &l : Lines) {
        if (text.isEmpty() && l.isEmpty())
            continue; // a page that starts with a failure starts with its words
        text += text.isEmpty() ? l : QLatin1Char('\n') + l;
    }
    MStatus->setText(text);
}

void TWizardFrm::EndRun(TRunState State)
{
    BtnCancel->setText(State == rsStopped ? QStringLiteral("Stopped") : QStringLiteral("Finished"));
    SetPageSubtitle(wpProgress, ProgressSubtitle(IsExportMode(), State));
}

void TWizardFrm::Timer1Timer()
{
    Timer1->stop();
    if (FRunning)
        return; // the running transfer keeps its page
    SetDefaultLogNames();
    // The run's engine writes its log, also why a run did not start.
    tQELImporter engine;
    engine.SetLogFileName(feLog->FileName());
    engine.LoggingEnabled = cbLogFile->isChecked();
    auto cutShort = [&](TRunState State, const QString &Msg) {
        engine.WriteLogLine(State == rsStopped ? QStringLiteral("Warning") : QStringLiteral("Error"), Msg);
        engine.CloseLog();
        EndRun(State);
    };
    if (FStopRequested) {
        // Stopped, or the page left, while the run waited for its tick.
        ShowStatus({StoppedBeforeStartText()});
        cutShort(rsStopped, StoppedBeforeStartText());
        return;
    }
    QString msg;
    if (!CheckRunnable(msg)) {
        FRunFailure = msg;
        ShowStatus({msg});
        cutShort(rsFailed, msg);
        return;
    }
    FRunning = true;
    TRunState state = rsFailed;
    const bool ok = Guarded(msg, [&] {
        engine.CheckOnly = false;
        engine.RejectedFileName = feRejected->FileName();
        engine.WriteRejected = cbRejectedRecords->isChecked();
        engine.onProgress = [this](TStatusInfo &Value, bool &StopLoad) { tQELImporter1Progress(Value, StopLoad); };
        engine.onProcessMessages = [] { QCoreApplication::processEvents(); };
        engine.ReaderConnection = GetSourceConnection();
        engine.SetTargetType(GetTargetDbType());
        engine.SetDataTarget(GetTargetRec());
        engine.AbortOnError = false;
        state = IsExportMode() ? RunExportSteps(engine) : RunImportSteps(engine);
        engine.CloseLog();
        return true;
    });
    FRunning = false;
    if (!ok) {
        FRunFailure = msg;
        AddStatus({QString(), msg});
        cutShort(rsFailed, msg);
        return;
    }
    EndRun(state);
    // A failed or stopped run keeps the wizard open on its page, also for a
    // host started with a configuration.
    if (state != rsFinished)
        return;
    AddStatus({QString(), QStringLiteral("Execution Completed"), QStringLiteral("Click next to check the log file")});
    pb->setRange(0, 1000);
    pb->setValue(1000);
    // A host started with a configuration closes the wizard after its run.
    if (!HostConfigArgument().isEmpty())
        accept();
}

TRunState TWizardFrm::RunImportSteps(tQELImporter &Engine)
{
    PushSettingsToEditor();
    ise->LoadEngineScript(Engine);
    Engine.UseOracleDirectPath = rbDPL->isChecked();
    Engine.CommitData = Engine.TargetType == dtOracle ? cbCommit->isChecked() : RadioButton1->isChecked();
    Engine.WriteRejected = cbRejectedRecords->isChecked();
    const QString before = trimmedJoin(Engine.SqlBefore);
    if (!before.isEmpty())
        ShowStatus({QStringLiteral("Executing Sql:"), QString(), before});
    QString msg;
    const bool ok = Engine.RunImport(msg);
    if (Engine.StoppedByUser()) {
        // The counters as the table holds them, then where the run stopped
        // and what the table keeps (a roll-back included).
        ShowStatus(ProgressStatusLines(Engine.StatusInfo, false, QString()) << QString() << msg);
        return rsStopped;
    }
    if (!ok) {
        // What the run counted stays above why it failed (an aborted run
        // counts what it wrote and where it stopped).
        const QString after = trimmedJoin(Engine.SqlAfter);
        const QString reason = msg.isEmpty() ? QStringLiteral("The import failed") : msg;
        FRunFailure = reason;
        QStringList lines;
        if (Engine.Processed > 0)
            lines << ProgressStatusLines(Engine.StatusInfo, false, QString()) << QString();
        if (!after.isEmpty())
            lines << after;
        ShowStatus(lines << reason);
        return rsFailed;
    }
    // A run that succeeded may still say something the user must see (a
    // line terminator the file does not use: nothing was imported). A stop
    // asked for after the last record was read came too late: the run is
    // complete.
    if (!msg.isEmpty())
        AddStatus({QString(), msg});
    const QString after = trimmedJoin(Engine.SqlAfter);
    if (!after.isEmpty()) {
        AddStatus({QString(), QStringLiteral("Executing Sql:"), QString(), after});
        QCoreApplication::processEvents();
    }
    return rsFinished;
}

TRunState TWizardFrm::RunExportSteps(tQELImporter &Engine)
{
    FExportFile.clear();
    Engine.SetTargetType(GetTargetDbType());
    Engine.SetDataTarget(GetTargetRec());
    for (const QString &w : std::as_const(FExportConfigWarnings))
        Engine.WriteLogLine(QStringLiteral("Warning"), w);
    RefreshSourceTables();
    const QString separator = cbSqlDelimiter->currentText();
    const QString before = SqlBeforeText();
    if (!TrimCtl(before).isEmpty()) {
        ShowStatus({QStringLiteral("Executing Sql Before:"), QString(), TrimCtl(before)});
        QCoreApplication::processEvents();
        ScriptFailed(Engine, QStringLiteral("Sql Before"), Engine.RunSqlScript(before, separator, false));
    }
    if (Engine.ReaderConnection.SourceIsTable && IsBlankText(deExport->FileName())) {
        // No folder: the tables' files are not to land in the root folder.
        ExportFailed(Engine, QStringLiteral("Export Directory Was Not Specified"));
    } else if (Engine.ReaderConnection.SourceIsTable) {
        // Every table is looked up before a file is written: a missing one
        // ends the run with no file changed.
        const QStringList tables = SourceTableItems();
        if (tables.isEmpty()) {
            // Nothing to export is no finished export.
            const bool masked = cbODBCUseMask->isChecked();
            const QString msg = masked ? QStringLiteral("Could not find any tables to read")
                                       : QStringLiteral("The configuration names no source table");
            ExportFailed(Engine, msg);
            if (masked)
                Engine.WriteLogLine(QStringLiteral("Information"), QStringLiteral("Mask: ") + ODBCMaskEdt->text());
            FRunFailure = QStringLiteral("Execution of Export failed\r\n") + msg;
            return rsFailed;
        }
        QStringList sqls;
        for (const QString &t : tables) {
            QString sql, msg;
            if (!Engine.TableExportSql(t, sql, msg)) {
                ExportFailed(Engine, msg);
                FRunFailure = QStringLiteral("Execution of Export failed\r\n") + msg;
                return rsFailed;
            }
            sqls << sql;
        }
        for (qsizetype i = 0; i < tables.size(); ++i) {
            // A stop leaves the remaining tables' files as they were.
            if (FStopRequested)
                break;
            ExportOne(Engine, sqls[i], ExportTableFileName(deExport->FileName(), tables[i]));
        }
    } else {
        ExportOne(Engine, SelectStatementText(), feExport->FileName());
    }
    if (FStopRequested) {
        const QString stopped = ExportStoppedText(FExportFile, Engine.StatusInfo.Records);
        Engine.WriteLogLine(QStringLiteral("Warning"), stopped);
        AddStatus({QString(), stopped});
        return rsStopped;
    }
    const QString after = SqlAfterText();
    if (!TrimCtl(after).isEmpty()) {
        AddStatus({QString(), QStringLiteral("Executing Sql After:"), QString(), TrimCtl(after)});
        QCoreApplication::processEvents();
        ScriptFailed(Engine, QStringLiteral("Sql After"), Engine.RunSqlScript(after, separator, true));
    }
    // The files are written; the page must not read as a clean finish when
    // their log is not.
    QStringList failures = FExportErrors;
    if (!Engine.LogError().isEmpty()) {
        AddStatus({QString(), Engine.LogError()});
        failures << Engine.LogError();
    }
    if (!FExportConfigWarnings.isEmpty())
        AddStatus(QStringList{QString()} + FExportConfigWarnings);
    failures.removeAll(QString());
    if (failures.isEmpty())
        return rsFinished;
    // The run went on past each failure; it failed all the same, and says
    // why where a host that waits for it can see it.
    FRunFailure = failures.join(QStringLiteral("\r\n"));
    return rsFailed;
}

void TWizardFrm::ExportOne(tQELImporter &Engine, const QString &Sql, const QString &FileName)
{
    FExportFile = FileName;
    QString msg;
    if (Engine.RunExport(Sql, FileName, cbDataDelimeter->currentText(), cbDataQuote->currentText(), true, msg, false,
                         false, 0)) {
        const QString info = QStringLiteral("Information");
        Engine.WriteLogLine(info, QStringLiteral("Export File: ") + FExportFile);
        Engine.WriteLogLine(info, QStringLiteral("Exported: ") + AnsiToWide(Engine.StatusInfo.Records) +
                                      QStringLiteral(" Records"));
        Engine.WriteLogLine(info, QStringLiteral("Records per second: ") + AnsiToWide(Engine.StatusInfo.RecPerSec));
        FExported << TExportedFile{FExportFile, Engine.StatusInfo.Records};
        ShowStatus(ExportStatusLines(Engine.StatusInfo, QString(), FExported));
    } else {
        ExportFailed(Engine, msg);
    }
}

void TWizardFrm::ExportFailed(tQELImporter &Engine, const QString &Msg)
{
    Engine.WriteLogLine(QStringLiteral("Error"), QStringLiteral("Execution of Export failed"));
    Engine.WriteLogLine(QStringLiteral("Error"), Msg);
    // The run goes on with the next table; the page must not read as a clean finish.
    FExportErrors << QString() << QStringLiteral("Execution of Export failed") << Msg;
    AddStatus({QString(), QStringLiteral("Execution of Export failed"), Msg});
}

void TWizardFrm::ScriptFailed(tQELImporter &Engine, const QString &Section, int Failures)
{
    if (Failures == 0)
        return;
    // The engine logged each failure; the page and the run say the first.
    QString why = Engine.SqlScriptError();
    if (Failures > 1)
        why += QStringLiteral(" (%1 statements failed)").arg(Failures);
    const QString title = QStringLiteral("Execution of ") + Section + QStringLiteral(" failed");
    FExportErrors << QString() << title << why;
    AddStatus({QString(), title, why});
}

void TWizardFrm::tQELImporter1Progress(TStatusInfo &Value, bool &StopLoad)
{
    ShowStatus(IsExportMode() ? ExportStatusLines(Value, FExportFile, FExported)
                              : ProgressStatusLines(Value, false, QString()));
    if (Value.Total <= 0) {
        pb->setRange(0, 0); // how far an export has come is not known
    } else {
        pb->setRange(0, 1000);
        const int64_t pos = std::clamp<int64_t>(Value.Position, 0, Value.Total);
        pb->setValue(int(pos * 1000 / Value.Total));
    }
    StopLoad = FStopRequested;
    if (FStopRequested)
        BtnCancel->setText(QStringLiteral("Stopped"));
}

// ---------------------------------------------------------------- data preview

void TWizardFrm::RefreshDataPreview()
{
    FPreviewCount = 9;
    PreviewRows->Clear();
    lbPreviewMessage->hide();
    if (!ise->FieldsList->Active())
        return;
    tQELImporter engine;
    engine.CheckOnly = true;
    engine.ReaderConnection = ise->GetSourceConnection();
    engine.SetTargetType(GetTargetDbType());
    engine.SetDataTarget(GetTargetRec());
    ise->LoadEngineScript(engine);
    engine.onPreview = [this](const TQELFieldDefs &Data, bool &StopLoad, bool Rejected, int RecNo, int Step) {
        QELImpPreviewData(Data, StopLoad, Rejected, RecNo, Step);
    };
    engine.onProcessMessages = [] { QCoreApplication::processEvents(); };
    engine.SqlAfter.clear();
    engine.SqlBefore.clear();
    QString msg;
    // A preview ends by stopping the engine: what it reports of that is no
    // failure; an abort the rules asked for is.
    const bool ok = engine.RunImport(msg) || engine.StoppedByUser();
    lbPreviewMessage->ShowRun(ok, msg, engine.Warnings());
    rseRecords->setValue(FPreviewCount - 9);
}

void TWizardFrm::QELImpPreviewData(const TQELFieldDefs &Data, bool &StopLoad, bool Rejected, int RecNo, int Step)
{
    PreviewRows->AddRecord(Data, Rejected, RecNo, Step);
    ++FPreviewCount;
    StopLoad = rseRecords->value() + 9 <= FPreviewCount;
}

bool TWizardFrm::MappingPNextButtonClick()
{
    RefreshDataPreview();
    return true;
}

// ---------------------------------------------------------------- log page

void TWizardFrm::LogPEnterPage()
{
    if (FLoadingLog)
        return;
    FLoadingLog = true;
    lvLog->clear();
    QFile f(feLog->FileName());
    if (!feLog->FileName().isEmpty() && f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&f);
        in.setEncoding(QStringConverter::Utf8); // a byte-order mark at the start is skipped
        QList<QTreeWidgetItem *> items;
        int n = 0;
        QString line;
        while (in.readLineInto(&line)) {
            ++n;
            const TLogLine l = SplitLogLine(line);
            auto *it = new QTreeWidgetItem({QString::number(n), l.Type, l.Time, l.Description});
            it->setToolTip(3, l.Description); // long messages run past the column
            it->setIcon(1, dmTools().ilLog.Icon(LogTypeImage(l.Type)));
            items << it;
            if (n % 20 == 0)
                QCoreApplication::processEvents();
        }
        lvLog->addTopLevelItems(items);
    }
    FLoadingLog = false;
}

void TWizardFrm::tbClearLogClick()
{
    lvLog->clear();
    QFile f(feLog->FileName());
    if (!feLog->FileName().isEmpty() && f.exists() && !f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ShowError(this, QStringLiteral("Cannot clear the log file ") + f.fileName() + QStringLiteral(": ") +
                            f.errorString());
}

void TWizardFrm::PrintLog(bool Preview)
{
    QString text, msg;
    if (!feLog->FileName().isEmpty() && QFileInfo::exists(feLog->FileName()) &&
        !LoadEditorText(feLog->FileName(), text, msg)) {
        ShowError(this, msg);
        return;
    }
    smLog->setText(text);
    TEditorPrint print;
    print.SynEdit = smLog;
    print.Title = feLog->FileName();
    print.Header.FrameAndShade = true;
    SetupEditorHeaderFooter(print, QStringLiteral("Log File"));
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>();
    if (Preview) {
        TSePrintPreviewFrm dlg(this, FPrinter.get());
        dlg.SetPageSource([&](QPagedPaintDevice &D) { print.Print(D); });
        dlg.exec();
    } else if (UiPrompts().PrintDialog(this, *FPrinter)) {
        print.Print(*FPrinter);
    }
}

// ---------------------------------------------------------------- rejected page

void TWizardFrm::RejectedPEnterPage()
{
    seRejected->smEditor->clear();
    QString text, msg;
    // A missing or unreadable file leaves the page empty.
    if (!feRejected->FileName().isEmpty() && QFileInfo::exists(feRejected->FileName()) &&
        LoadEditorText(feRejected->FileName(), text, msg))
        seRejected->smEditor->setText(text);
}

void TWizardFrm::SaveRejected()
{
    QString msg;
    if (!feRejected->FileName().isEmpty() && QFileInfo::exists(feRejected->FileName()) &&
        !SaveEditorText(feRejected->FileName(), seRejected->smEditor->text(), msg))
        ShowError(this, msg);
}
