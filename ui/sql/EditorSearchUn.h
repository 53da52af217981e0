#pragma once
// Search and replace in the SQL editors: one search state for the whole
// process, the dialog run and the repeat search. Search is plain text: what
// the user types is found as typed.
//
//   OpenEditorSearchDialog(false, editor); // "Search" (Ctrl+F)
//   RunEditorSearch(false, false, editor); // "Repeat Search" (F3)
//   RunEditorSearch(false, true, editor);  // "Find Previous"
//   OpenEditorSearchDialog(true, editor);  // "Replace" (Ctrl+R): replace all, asking at each

#include "DMToolsUn.h"
#include <QMessageBox>
#include <QString>
#include <functional>

class QsciScintilla;

struct TEditorSearchState {
    QString SearchText, SearchTextHistory, ReplaceText, ReplaceTextHistory;
    bool FromCaret = false, CaseSensitive = false, WholeWords = false, Backwards = false, SelectionOnly = false;
    // Whether the texts and options were taken from the dialogs' stored
    // settings yet: a first search must not wipe the stored lists.
    bool SearchLoaded = false, ReplaceLoaded = false;
};

// The process's search state.
TEditorSearchState &EditorSearchState();

// Runs the search dialog, or the replace dialog when Replace, for Editor; on
// OK stores what it holds and runs the search as its options say; later
// searches go on from the caret, in the whole text.
void OpenEditorSearchDialog(bool Replace, QsciScintilla *Editor);
// One search (or replace all) with the stored texts and options.
void RunEditorSearch(bool Replace, bool Backwards, QsciScintilla *Editor);

// Asked before each replacement: Yes, No, YesToAll (no more questions) or Cancel.
using TReplaceConfirm = std::function<QMessageBox::StandardButton(const QString &Found)>;

// Finds Search in Editor from the caret (or the whole scope with
// EntireScope), within the selection when SelectedOnly. Without Replace the
// first match is selected. With Replace every match in the scope is replaced
// after Confirm (none: without asking); the search goes on after the
// inserted text. Returns the matches selected or replaced; on none the
// editor beeps and its selection collapses to the caret (backwards to its
// start, else to its end).
int EditorSearchReplace(QsciScintilla &Editor, const QString &Search, const QString &Replace,
                        const TSearchOptions &Options, bool ReplaceMode, const TReplaceConfirm &Confirm);
