#pragma once
// The SQL editor frame: a QScintilla editor with SQL highlighting on the
// editor frame base (tool bar, pop-up menu, open/save, print, preview,
// search and replace), and "Run Script", which runs the text as an SQL script
// on the connection WriterConnection describes, writing each line and every
// error into the log panel below the editor.
//
// Use: create it inside a window, set WriterConnection (connection and the
// statement separator) when the script may run, put text into smEditor
// (setText / text), set PrintTitle and SynEditPrint.Tag (the theme) for
// printing. tbBuildSql is hidden; an owner that offers the query builder shows
// it and connects its triggered signal. "Run Script" shows connection errors
// in an error box and statement errors in the log only; with "Stop on Error"
// down the run ends at the first failing block. While a script runs the
// editor is read-only and the run and edit commands are disabled; deleting the
// frame ends the run.

#include "AdoConnection.h"
#include "DefEditorFrmUn.h"
#include "QelTypes.h"

class QSplitter;
class QToolButton;
class QsciScintilla;

// The program's SQL editor look: monospaced 10 point font, SQL highlighting,
// UTF-8, line numbers, a right edge line at RightEdge.
void PrepareSqlEditor(QsciScintilla *Editor, int RightEdge);
// Appends one line to a log editor and shows it.
void AddLogLine(QsciScintilla *Log, const QString &Line);
// Inserts lines into a log editor before its line At (0: at the top).
void InsertLogLines(QsciScintilla *Log, int At, const QStringList &Lines);

// The log panel of the SQL windows: the read-only log `seLog` and on its
// right a narrow strip `LogStrip` with the close button `JvXPToolButton2`.
struct TLogPanelParts {
    QWidget *LogPanel;
    QsciScintilla *seLog;
    QWidget *LogStrip;
    QToolButton *JvXPToolButton2;
};
TLogPanelParts NewLogPanel(QWidget *Parent);
// The log panel at the bottom of Splitter, 89 pixels high, or hidden.
void ShowLogPanelIn(QSplitter *Splitter, QWidget *LogPanel, bool Show);

class TSqlEditorFrm : public TDefEditorFrm {
    Q_OBJECT
public:
    explicit TSqlEditorFrm(QWidget *Owner = nullptr);
    ~TSqlEditorFrm() override;

    QsciScintilla *smEditor;
    QAction *tbBuildSql, *ToolButton1, *tbStopOnError, *tbShowLog;
    QSplitter *Spliter;
    QWidget *LogPanel;
    QsciScintilla *seLog;
    QWidget *LogStrip;
    QToolButton *JvXPToolButton2;
    QMenu *pmLog;
    QAction *miLogPrint, *miLogPreview, *miSaveLog, *miClearLog;
    TAdoConnection adc;
    TWriterConnection WriterConnection;

    // The log panel follows "Show Log": 89 pixels high, or hidden.
    void ShowLogPanel();
    // "Run Script".
    void RunScript();
    bool Running() const { return FRunning; }

private:
    void SetRunning(bool Running);
    void PrintEditor(QsciScintilla *Editor, const QString &Title, bool Preview);

    bool FRunning = false;
};
