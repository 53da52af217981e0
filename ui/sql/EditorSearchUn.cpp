/*
 * Runs plain-text search and replace on a QScintilla editor through Scintilla's target search
 * messages, with one process-wide state that keeps texts and options between calls.
 * OpenEditorSearchDialog fills a search or replace dialog from that state, writes the accepted
 * values back and calls RunEditorSearch. RunEditorSearch turns the state into TSearchOptions and a
 * confirmation callback for EditorSearchReplace. That function works in byte positions: it fixes a
 * scope and a start, then loops over the matches, selecting the first or replacing each inside one
 * undo action.
 */
#include "EditorSearchUn.h"
#include "UiPrompts.h"
#include "dlgReplaceText.h"
#include <QApplication>
#include <Qsci/qsciscintilla.h>
#include <memory>

TEditorSearchState &EditorSearchState()
{
    // A function-local static, built on the first call and shared by every editor, so texts and
    // options carry over from one editor to another.
    static TEditorSearchState state;
    return state;
}

namespace {
using Sci = QsciScintillaBase;

// Scintilla searches bytes, so the text is encoded the way the document is: UTF-8 or Latin-1.
QByteArray bytesOf(const QsciScintilla &E, const QString &S) { return E.isUtf8() ? S.toUtf8() : S.toLatin1(); }

// The next match between From and To (backwards when From > To); its start, or -1.
long findIn(QsciScintilla &E, const QByteArray &What, int Flags, long From, long To, long &End)
{
    // Scintilla searches backwards when the target's start lies after its end, which is how
    // callers pass From > To.
    E.SendScintilla(Sci::SCI_SETTARGETRANGE, From, To);
    E.SendScintilla(Sci::SCI_SETSEARCHFLAGS, Flags);
    const long at = E.SendScintilla(Sci::SCI_SEARCHINTARGET, What.size(), What.constData());
    // On a hit the target moves to the match, so the target's end is the match's end.
    End = at < 0 ? -1 : E.SendScintilla(Sci::SCI_GETTARGETEND);
    return at;
}

void select(QsciScintilla &E, long Start, long End, bool Backwards)
{
    // The caret goes to the end the search moves towards.
    if (Backwards)
        E.SendScintilla(Sci::SCI_SETSEL, End, Start);
    else
        E.SendScintilla(Sci::SCI_SETSEL, Start, End);
    E.SendScintilla(Sci::SCI_SCROLLCARET);
}
}

int EditorSearchReplace(QsciScintilla &Editor, const QString &Search, const QString &Replace,
                        const TSearchOptions &Options, bool ReplaceMode, const TReplaceConfirm &Confirm)
{
    const QByteArray what = bytesOf(Editor, Search), with = bytesOf(Editor, Replace);
    const int flags = (Options.MatchCase ? Sci::SCFIND_MATCHCASE : 0) | (Options.WholeWords ? Sci::SCFIND_WHOLEWORD : 0);
    const long selStart = Editor.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long selEnd = Editor.SendScintilla(Sci::SCI_GETSELECTIONEND);
    // An empty selection falls back to the whole text, even with SelectedOnly.
    const bool inSelection = Options.SelectedOnly && selStart < selEnd;
    long first = inSelection ? selStart : 0;
    long last = inSelection ? selEnd : Editor.SendScintilla(Sci::SCI_GETLENGTH);
    const bool back = Options.Backwards;
    long pos;
    // The start is a scope edge when searching all of it or a selection; otherwise it is the
    // selection edge in the search's direction, so a selected match is stepped over.
    if (Options.EntireScope || inSelection)
        pos = back ? last : first;
    else
        pos = back ? selStart : selEnd;

    int count = 0;
    if (!what.isEmpty()) {
        // Grouped so that one undo reverts every replacement of the run.
        if (ReplaceMode)
            Editor.SendScintilla(Sci::SCI_BEGINUNDOACTION);
        bool ask = bool(Confirm);
        for (;;) {
            long end;
            // Backwards searches run from pos down to first, forwards searches from pos up to
            // last.
            const long at = back ? findIn(Editor, what, flags, pos, first, end) : findIn(Editor, what, flags, pos, last, end);
            if (at < 0)
                break;
            select(Editor, at, end, back);
            if (!ReplaceMode) {
                count = 1;
                break;
            }
            QMessageBox::StandardButton answer = QMessageBox::Yes;
            if (ask) {
                answer = Confirm(Search);
                if (answer == QMessageBox::Cancel)
                    break;
                if (answer == QMessageBox::YesToAll)
                    ask = false;
            }
            // A skipped match: forwards the search goes on from its end, backwards from its start.
            if (answer == QMessageBox::No) {
                pos = back ? at : end;
                continue;
            }
            Editor.SendScintilla(Sci::SCI_SETTARGETRANGE, at, end);
            const long inserted = Editor.SendScintilla(Sci::SCI_REPLACETARGET, with.size(), with.constData());
            // last follows the change in length, so the scope still ends at the same text: a scope
            // of 0..10 with "ab" replaced by "xyz" makes last 11. Backwards, only text after the
            // match shifts, so first stays.
            last += inserted - (end - at);
            // Never search the inserted text again: "a" replaced by "aa" must end.
            pos = back ? at : at + inserted;
            Editor.SendScintilla(Sci::SCI_SETSEL, pos, pos);
            ++count;
        }
        if (ReplaceMode)
            Editor.SendScintilla(Sci::SCI_ENDUNDOACTION);
    }
    // selStart and selEnd were read before the search, so the caret goes back to the selection's
    // edge in the search's direction.
    if (count == 0) {
        QApplication::beep();
        const long at = back ? selStart : selEnd;
        Editor.SendScintilla(Sci::SCI_SETSEL, at, at);
    }
    return count;
}

void RunEditorSearch(bool Replace, bool Backwards, QsciScintilla *Editor)
{
    if (!Editor)
        return;
    const TEditorSearchState &s = EditorSearchState();
    TSearchOptions o;
    o.Backwards = Backwards;
    o.MatchCase = s.CaseSensitive;
    // With FromCaret off, the search covers the whole scope from its edge.
    o.EntireScope = !s.FromCaret;
    o.SelectedOnly = s.SelectionOnly;
    o.WholeWords = s.WholeWords;
    TReplaceConfirm confirm;
    // Only a replace asks; a plain search runs with an empty callback.
    if (Replace)
        confirm = [Editor](const QString &Found) {
            return MessageDlg(Editor, QStringLiteral("Replace this occurrence of \"%1\"?").arg(Found), mtConfirmation,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::Cancel);
        };
    // The direction comes from the caller, not the stored option, so one state serves both repeat
    // directions.
    EditorSearchReplace(*Editor, s.SearchText, s.ReplaceText, o, Replace, confirm);
}

void OpenEditorSearchDialog(bool Replace, QsciScintilla *Editor)
{
    if (!Editor)
        return;
    TEditorSearchState &s = EditorSearchState();
    // The unique_ptr deletes the dialog on every return path; rdlg is null for the search dialog.
    std::unique_ptr<TTextSearchDialog> dlg(Replace ? new TTextReplaceDialog(Editor) : new TTextSearchDialog(Editor));
    auto *rdlg = qobject_cast<TTextReplaceDialog *>(dlg.get());
    // The first run takes what the dialog kept from earlier sessions.
    if (!s.SearchLoaded) {
        s.SearchText = dlg->GetSearchText();
        s.SearchTextHistory = dlg->GetSearchTextHistory();
        s.WholeWords = dlg->SearchWholeWords();
        s.SearchLoaded = true;
    }
    if (rdlg && !s.ReplaceLoaded) {
        s.ReplaceText = rdlg->GetReplaceText();
        s.ReplaceTextHistory = rdlg->GetReplaceTextHistory();
        s.ReplaceLoaded = true;
    }
    dlg->SetSearchTextHistory(s.SearchTextHistory);
    dlg->SetSearchText(s.SearchText);
    if (rdlg) {
        rdlg->SetReplaceTextHistory(s.ReplaceTextHistory);
        rdlg->SetReplaceText(s.ReplaceText);
    }
    dlg->SetSearchWholeWords(s.WholeWords);
    if (dlg->exec() != QDialog::Accepted)
        return;
    s.SearchText = dlg->GetSearchText();
    s.SearchTextHistory = dlg->GetSearchTextHistory();
    if (rdlg) {
        s.ReplaceText = rdlg->GetReplaceText();
        s.ReplaceTextHistory = rdlg->GetReplaceTextHistory();
    }
    s.CaseSensitive = dlg->SearchCaseSensitive();
    s.WholeWords = dlg->SearchWholeWords();
    s.SelectionOnly = dlg->SearchSelectionOnly();
    s.Backwards = dlg->SearchBackwards();
    s.FromCaret = dlg->SearchFromCursor();
    // An empty search text is stored but not run.
    if (!s.SearchText.isEmpty()) {
        RunEditorSearch(Replace, s.Backwards, Editor);
        // Repeated searches go on from the match; kept to the selection they
        // would find that match again and again.
        s.FromCaret = true;
        s.SelectionOnly = false;
    }
}
