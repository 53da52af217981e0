#pragma once
#include "GridPrinterUn.h"
#include "StyleManagerUn.h"
#include <QFont>
#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>

class QMenu;
class QObject;
class QTabBar;
class QToolBar;
class QsciLexerHTML;
class QsciLexerSQL;
class QsciScintilla;

// The fonts the windows were designed with, mapped in one place to the fonts
// installed here: Courier New to DejaVu Sans Mono, every other to DejaVu Sans,
// at the same point size.
QFont OriginalFont(const QString &Family, int PointSize);

// The system's hot-light colour (key words, the selected tab).
QColor HotLightColor();

// Images of one size, addressed by index as the windows' buttons and lists use them.
class TImageList {
public:
    TImageList(QSize Size = QSize(16, 16)) : FSize(Size) {}
    QSize Size() const { return FSize; }
    int Count() const { return int(FIcons.size()); }
    QIcon Icon(int Index) const; // a null icon for an index out of range
    int Add(const QIcon &Icon);

private:
    QSize FSize;
    QList<QIcon> FIcons;
};

// Indexes into TdmTools::Images: one picture per meaning, the same in every window.
enum TToolImage {
    tiOpen, tiSave, tiSaveAs, tiSaveToDb, tiEditFile, tiPrint, tiPreview, tiPrinterSetup, tiScale, tiPreviousPage,
    tiNextPage, tiClose, tiClear, tiCut, tiCopy, tiPaste, tiUndo, tiRedo, tiSearch, tiFindNext, tiFindPrevious,
    tiReplace, tiRun, tiRunScript, tiStopOnError, tiRefresh, tiAdd, tiDelete, tiReadOnly, tiProperties, tiBuildSql,
    tiShowSql, tiShowTables, tiShowLog, tiShowTree, tiShowMapping, tiDataPreview, tiCheckScript, tiAddColumn,
    tiDeleteColumn, tiClearMapping, tiAutoMap, tiFilter, tiToolImageCount
};
// Indexes into TdmTools::ilLog.
enum TLogImage { liInformation, liWarning, liError };

struct TSearchOptions {
    bool MatchCase = false;
    bool WholeWords = false;
    bool Backwards = false;
    bool EntireScope = false; // from the start (or the end, backwards) instead of the caret
    bool SelectedOnly = false;
};

// One of the editor's search engines: plain text or regular expressions.
class TEditorSearchEngine {
public:
    explicit TEditorSearchEngine(bool Regex) : FRegex(Regex) {}
    bool IsRegex() const { return FRegex; }
    // Selects the next match and returns True, or returns False leaving the editor as it was.
    bool FindFirst(QsciScintilla &Editor, const QString &Text, const TSearchOptions &Options) const;

private:
    bool FRegex;
};

// The resources every window shares. One object serves the whole process.
class TdmTools {
public:
    TdmTools();
    TdmTools(const TdmTools &) = delete;
    TdmTools &operator=(const TdmTools &) = delete;

    TImageList Images{QSize(16, 16)};    // button and menu images (TToolImage)
    TImageList ilConnType{QSize(16, 16)}; // connection types, in TDataSourceType order
    TImageList ilOutlook{QSize(32, 32)};  // large images
    TImageList ilLog{QSize(16, 16)};      // information, warning, error (TLogImage)
    TImageList ilTree{QSize(16, 16)};     // folder, table, field
    TImageList imgTable{QSize(16, 16)};   // table, view
    TNavPaneStyleManager SM{nptXPOlive};
    TGridPrinter PG;
    TEditorSearchEngine SynEditSearch{false};
    TEditorSearchEngine SynEditRegexSearch{true};
    // The current user's name for print footers.
    QString UserName;

    // QScintilla ties a lexer to one editor, so each editor gets its own copy of
    // the shared highlighter settings.
    QsciLexerSQL *NewSqlHighlighter(QObject *Owner) const;  // snSQL
    QsciLexerHTML *NewHtmlHighlighter(QObject *Owner) const; // snHTML

    // Gradient from the style manager's starting to ending button colour for
    // theme 1 or more, the plain look for theme 0 or less.
    void ApplyToolBarTheme(QToolBar *ToolBar, int Theme) const;
    // The menu and tab-bar painters.
    void PaintMenu(QMenu *Menu) const;   // IP
    void PaintTabBar(QTabBar *Bar) const; // TP
};

// The process-wide tools object, made on first use while a QApplication runs
// and removed when that application ends.
TdmTools &dmTools();

// Lets the tool images come from the freedesktop icon theme. A desktop theme
// that has them is left alone; when none is named, or the named one has none
// of them, "breeze" becomes the fallback theme (and, with no name at all, the
// base theme "hicolor" is named, since Qt looks nowhere without one).
void UseToolIconTheme();

// "UnKnown" for an empty name, else the name in full.
QString ToolsUserName(const QString &SystemName);
