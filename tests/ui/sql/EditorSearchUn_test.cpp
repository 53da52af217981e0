/*
 * Tests search and replace in a QScintilla editor at three levels: EditorSearchReplace called
 * directly with option flags, the combo history helpers and the search and replace dialogs that
 * store their settings through TFormStorage, and the glue that opens a dialog and repeats the
 * search from EditorSearchState. The process-wide state and the stored dialog settings carry over
 * between tests, so tests that touch them call resetSearch first. Selections are compared as
 * Scintilla positions read through SendScintilla.
 */
#include "EditorSearchUn.h"
#include "UiTestSupport.h"
#include "dlgReplaceText.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {
// A selection as Scintilla byte positions, with End exclusive. The equality and stream operators
// let gtest compare and print it.
struct TSel {
    long Start, End;
    bool operator==(const TSel &O) const { return Start == O.Start && End == O.End; }
};
std::ostream &operator<<(std::ostream &S, const TSel &T) { return S << "[" << T.Start << "," << T.End << ")"; }

TSel selection(QsciScintilla &E)
{
    return {E.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
            E.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)};
}

// SCI_SETSEL places the anchor at Start and the caret at End, so equal values give a collapsed
// caret.
void setSelection(QsciScintilla &E, long Start, long End) { E.SendScintilla(QsciScintillaBase::SCI_SETSEL, Start, End); }

QsciScintilla *newEditor(const QString &Text)
{
    auto *e = new QsciScintilla;
    // UTF-8 mode makes positions count bytes. In "été é", each é takes two bytes, so "été" spans 0
    // to 5 and the last é spans 6 to 8.
    e->setUtf8(true);
    e->setText(Text);
    return e;
}

TSearchOptions opts(const char *Flags)
{
    // c case, w whole words, b backwards, e entire scope, s selected only
    const QString f = QLatin1String(Flags);
    TSearchOptions o;
    o.MatchCase = f.contains('c');
    o.WholeWords = f.contains('w');
    o.Backwards = f.contains('b');
    o.EntireScope = f.contains('e');
    o.SelectedOnly = f.contains('s');
    return o;
}

// Clears the shared search state and, for both dialogs, the stored combo items, texts and indexes,
// the four check boxes and the direction, which is set to forward.
void resetSearch()
{
    EditorSearchState() = TEditorSearchState();
    for (const char *path : {"TextSearchDialog\\", "TextReplaceDialog\\"}) {
        TFormStorage fs{QLatin1String(path)};
        for (const char *box : {"cbSearchText", "cbReplaceText"}) {
            fs.WriteStrings(QLatin1String(box) + QStringLiteral(".Items"), {});
            fs.WriteString(QLatin1String(box) + QStringLiteral(".Text"), {});
            fs.WriteInteger(QLatin1String(box) + QStringLiteral(".ItemIndex"), -1);
        }
        for (const char *c : {"cbSearchCaseSensitive", "cbSearchWholeWords", "cbSearchFromCursor", "cbSearchSelectedOnly"})
            fs.WriteBool(QLatin1String(c) + QStringLiteral(".Checked"), false);
        fs.WriteInteger(QStringLiteral("rgSearchDirection.ItemIndex"), 0);
    }
}

QStringList items(const QComboBox &B)
{
    QStringList l;
    for (int i = 0; i < B.count(); ++i)
        l << B.itemText(i);
    return l;
}
}

TEST(EditorSearch, FindsPlainTextWithEveryOption)
{
    // Before is the selection set first. When nothing is found, After is the expected collapsed
    // caret: forwards at the selection's end and backwards at its start, so "abc" with 1 to 2
    // gives 2 to 2 forwards and 1 to 1 backwards.
    struct Case {
        const char *Text, *Search, *Flags;
        TSel Before, Found; // Found {-1,-1}: nothing, then the collapsed caret is checked
        TSel After;
    } cases[] = {
        {"select count(*) from t", "count(*)", "e", {0, 0}, {7, 15}, {}},
        {"ab a.b a.b", "a.b", "e", {0, 0}, {3, 6}, {}},
        {"Select SELECT select", "select", "ce", {0, 0}, {14, 20}, {}},
        {"Select SELECT select", "select", "e", {0, 0}, {0, 6}, {}},
        {"orders order", "order", "we", {0, 0}, {7, 12}, {}},
        {"order orders order", "order", "w", {0, 5}, {13, 18}, {}},          // from caret, after the selection
        {"x y x", "x", "be", {0, 0}, {4, 5}, {}},                             // backwards from the end
        {"ab ab ab", "ab", "b", {3, 5}, {0, 2}, {}},                          // backwards from the selection
        {"ab ab ab", "ab", "", {2, 2}, {3, 5}, {}},                           // from the caret
        {"a a a a", "a", "s", {2, 5}, {2, 3}, {}},                            // inside the selection
        {"a a a a", "a", "bs", {2, 5}, {4, 5}, {}},
        {"abc", "z", "", {1, 2}, {-1, -1}, {2, 2}},                           // not found: to the end
        {"abc", "z", "b", {1, 2}, {-1, -1}, {1, 1}},                          // backwards: to the start
        {"abc abc", "abc", "", {4, 7}, {-1, -1}, {7, 7}},                     // none after the caret
        {"SELECT", "select", "ce", {0, 0}, {-1, -1}, {0, 0}},
        {"\xC3\xA9t\xC3\xA9 \xC3\xA9", "\xC3\xA9", "we", {0, 0}, {6, 8}, {}}, // UTF-8 text, whole word
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " / " + c.Search + " / " + c.Flags);
        std::unique_ptr<QsciScintilla> e(newEditor(QString::fromUtf8(c.Text)));
        setSelection(*e, c.Before.Start, c.Before.End);
        // No replace text, replace off and no confirm callback, so the call only searches. It
        // returns the number of matches selected, here 0 or 1.
        const int n = EditorSearchReplace(*e, QString::fromUtf8(c.Search), {}, opts(c.Flags), false, {});
        if (c.Found.Start >= 0) {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(selection(*e), c.Found);
        } else {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(selection(*e), c.After);
        }
    }
}

TEST(EditorSearch, ReplacesAllAskingAtEach)
{
    using B = QMessageBox;
    // Answers feeds the confirm callback in order. "x x x" answered Yes, No, Yes becomes "y x y",
    // with 2 replaced and 3 asked. YesToAll stops the asking after one question, and Cancel ends
    // the run, leaving 1 replaced.
    struct Case {
        const char *Text, *Search, *Replace, *Flags;
        TSel Before;
        QList<B::StandardButton> Answers; // empty: no questions
        const char *Result;
        int Count, Asked;
    } cases[] = {
        {"a b a", "a", "aa", "e", {0, 0}, {}, "aa b aa", 2, 0},            // never searches what it inserted
        {"ab ab", "a", "aa", "be", {0, 0}, {}, "aab aab", 2, 0},
        {"x x x", "x", "y", "e", {0, 0}, {B::Yes, B::No, B::Yes}, "y x y", 2, 3},
        {"x x x", "x", "y", "e", {0, 0}, {B::YesToAll}, "y y y", 3, 1},
        {"x x x", "x", "y", "e", {0, 0}, {B::Yes, B::Cancel}, "y x x", 1, 2},
        {"x x x x", "x", "y", "s", {2, 5}, {}, "x y y x", 2, 0},
        {"id idx id", "id", "key", "we", {0, 0}, {}, "key idx key", 2, 0},
        {"Id id", "id", "n", "ce", {0, 0}, {}, "Id n", 1, 0},
        {"x x x", "x", "", "", {2, 2}, {}, "x  ", 2, 0},                    // from the caret on
        {"\xC3\xA9 x \xC3\xA9", "\xC3\xA9", "e", "e", {0, 0}, {}, "e x e", 2, 0},
        {"abc", "z", "y", "e", {0, 0}, {}, "abc", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " / " + c.Search + " -> " + c.Replace + " / " + c.Flags);
        std::unique_ptr<QsciScintilla> e(newEditor(QString::fromUtf8(c.Text)));
        setSelection(*e, c.Before.Start, c.Before.End);
        QList<B::StandardButton> answers = c.Answers;
        int asked = 0;
        TReplaceConfirm confirm;
        // Without answers no callback is given, and every match is replaced without asking.
        if (!answers.isEmpty())
            confirm = [&](const QString &Found) {
                EXPECT_EQ(Found, QString::fromUtf8(c.Search));
                ++asked;
                // Once the answers run out, the callback answers Cancel.
                return answers.isEmpty() ? B::Cancel : answers.takeFirst();
            };
        EXPECT_EQ(EditorSearchReplace(*e, QString::fromUtf8(c.Search), QString::fromUtf8(c.Replace), opts(c.Flags),
                                      true, confirm),
                  c.Count);
        EXPECT_EQ(e->text(), QString::fromUtf8(c.Result));
        EXPECT_EQ(asked, c.Asked);
        // One undo takes the whole replacement back.
        if (c.Count > 0) {
            // The whole run is one undo step, so a single undo restores the original text.
            e->undo();
            EXPECT_EQ(e->text(), QString::fromUtf8(c.Text));
        }
    }
}

TEST(SearchDialogs, ATextTypedTwiceStandsOnceAtTheTop)
{
    QComboBox box;
    box.setEditable(true);
    // A repeated text moves to the top and an empty one is ignored. Traced: [a], [b,a], [a,b],
    // [c,a,b], still [c,a,b] after the empty text, then [b,c,a].
    for (const char *t : {"a", "b", "a", "c", "", "b"})
        MoveTextToTop(box, t);
    EXPECT_EQ(items(box), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(box.currentText(), "b");

    // History: at most ten lines, CR LF.
    SetComboHistory(box, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11");
    EXPECT_EQ(box.count(), 11);
    EXPECT_EQ(box.currentText(), "b");
    EXPECT_EQ(ComboHistory(box), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
    SetComboHistory(box, "");
    EXPECT_EQ(box.count(), 0);
}

TEST(SearchDialogs, TextsAndOptions)
{
    resetSearch();
    TTextReplaceDialog d;
    EXPECT_EQ(d.windowTitle(), "Replace text");
    EXPECT_EQ(TTextSearchDialog().windowTitle(), "Search Text");
    EXPECT_TRUE(d.rbForward->isChecked());
    EXPECT_TRUE(d.btnOK->isDefault());
    EXPECT_EQ(d.cbSearchText->insertPolicy(), QComboBox::NoInsert);
    d.SetSearchTextHistory("x\r\ny");
    d.SetSearchText("count(*)");
    d.SetReplaceText("n");
    d.SetSearchWholeWords(true);
    EXPECT_EQ(d.GetSearchText(), "count(*)");
    EXPECT_EQ(d.GetSearchTextHistory(), "x\r\ny");
    EXPECT_TRUE(d.SearchWholeWords());
    // Accepting pushes the search text to the top of its history and the replace text into the
    // replace history.
    d.done(QDialog::Accepted);
    EXPECT_EQ(d.GetSearchTextHistory(), "count(*)\r\nx\r\ny");
    EXPECT_EQ(d.GetReplaceTextHistory(), "n");
}

TEST(SearchDialogs, EnterAndOKAcceptAlikeAndTheSettingsAreKept)
{
    resetSearch();
    // Each pass closes the dialog one way and then opens a fresh dialog to check that its list,
    // text and options were stored. Selected Only follows the pass, so the two passes store
    // different values.
    for (bool enter : {false, true}) {
        SCOPED_TRACE(enter);
        TTextSearchDialog d;
        d.SetSearchTextHistory("old");
        d.cbSearchCaseSensitive->setChecked(true);
        d.cbSearchSelectedOnly->setChecked(enter);
        d.rbBackward->setChecked(true);
        d.show();
        d.cbSearchText->setFocus();
        d.cbSearchText->lineEdit()->setText("new");
        if (enter)
            QTest::keyClick(d.cbSearchText->lineEdit(), Qt::Key_Return);
        else
            d.btnOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(items(*d.cbSearchText), (QStringList{"new", "old"}));

        TTextSearchDialog again;
        EXPECT_EQ(items(*again.cbSearchText), (QStringList{"new", "old"}));
        EXPECT_EQ(again.GetSearchText(), "new");
        EXPECT_TRUE(again.SearchCaseSensitive());
        EXPECT_EQ(again.SearchSelectionOnly(), enter);
        EXPECT_TRUE(again.SearchBackwards());
        EXPECT_FALSE(again.SearchWholeWords());
        // The replace dialog keeps its own.
        TTextReplaceDialog other;
        EXPECT_TRUE(items(*other.cbSearchText).isEmpty());
        EXPECT_FALSE(other.SearchBackwards());
    }
    // Cancel keeps the list as it was.
    TTextSearchDialog d;
    d.show();
    d.cbSearchText->lineEdit()->setText("cancelled");
    // Cancel stores nothing, so a new dialog still shows the list from the accepted passes.
    d.btnCancel->click();
    EXPECT_EQ(items(*TTextSearchDialog().cbSearchText), (QStringList{"new", "old"}));
}

TEST(SearchGlue, TheDialogSearchesAsItsOptionsSayThenRepeatSearchGoesOn)
{
    resetSearch();
    std::unique_ptr<QsciScintilla> e(newEditor("select a.b, A.B, a.b from t"));
    setSelection(*e, 20, 20);
    WhenModal([](QWidget *W) {
        auto *d = qobject_cast<TTextSearchDialog *>(W);
        ASSERT_TRUE(d);
        d->cbSearchText->lineEdit()->setText("a.b");
        d->cbSearchCaseSensitive->setChecked(true);
        d->btnOK->click();
    });
    // Search from caret was off, so the search starts at 0 although the caret is at 20. It is case
    // sensitive, so A.B at 12 is skipped and a.b at 7 to 10 is found. The state then records
    // FromCaret as true, so the repeated searches go on from the current selection.
    OpenEditorSearchDialog(false, e.get());
    // "Search from caret" was off: from the start, case sensitive.
    EXPECT_EQ(selection(*e), (TSel{7, 10}));
    const TEditorSearchState &s = EditorSearchState();
    EXPECT_EQ(s.SearchText, "a.b");
    EXPECT_EQ(s.SearchTextHistory, "a.b");
    EXPECT_TRUE(s.CaseSensitive);
    EXPECT_TRUE(s.FromCaret);
    // The second argument picks the direction. Forward from 10, the next match is at 17 to 20, and
    // a further forward search finds nothing and collapses at 20. Backward from 20 finds 17 to 20
    // and then 7 to 10.
    RunEditorSearch(false, false, e.get());
    EXPECT_EQ(selection(*e), (TSel{17, 20}));
    RunEditorSearch(false, false, e.get());
    EXPECT_EQ(selection(*e), (TSel{20, 20})); // no more: collapsed to the end
    RunEditorSearch(false, true, e.get());
    EXPECT_EQ(selection(*e), (TSel{17, 20}));
    RunEditorSearch(false, true, e.get());
    EXPECT_EQ(selection(*e), (TSel{7, 10}));
}

TEST(SearchGlue, AFirstSearchKeepsTheStoredLists)
{
    resetSearch();
    {
        TTextReplaceDialog stored;
        stored.SetSearchText("older");
        stored.SetReplaceText("newer");
        stored.done(QDialog::Accepted);
    }
    // Clearing the shared state alone leaves the stored dialog settings. The first dialog opened
    // afterwards shows the stored lists and copies the search history back into the state.
    EditorSearchState() = TEditorSearchState(); // as a new process starts
    std::unique_ptr<QsciScintilla> e(newEditor("older older"));
    QStringList shown, replaceShown;
    WhenModal([&](QWidget *W) {
        auto *d = qobject_cast<TTextReplaceDialog *>(W);
        ASSERT_TRUE(d);
        shown = items(*d->cbSearchText);
        replaceShown = items(*d->cbReplaceText);
        d->btnCancel->click();
    });
    OpenEditorSearchDialog(true, e.get());
    EXPECT_EQ(shown, QStringList{"older"});
    EXPECT_EQ(replaceShown, QStringList{"newer"});
    EXPECT_EQ(EditorSearchState().SearchTextHistory, "older");
    EXPECT_EQ(e->text(), "older older"); // cancelled: nothing ran
}

TEST(SearchGlue, ReplaceAsksThroughThePrompts)
{
    resetSearch();
    TFakePrompts prompts;
    // The three occurrences of x are answered No, then Yes, then No, the fake's answer once its
    // replies are used up. Only the middle x is replaced, after three questions.
    prompts.Replies = {QMessageBox::No, QMessageBox::Yes};
    std::unique_ptr<QsciScintilla> e(newEditor("x = x + x"));
    WhenModal([](QWidget *W) {
        auto *d = qobject_cast<TTextReplaceDialog *>(W);
        ASSERT_TRUE(d);
        d->cbSearchText->lineEdit()->setText("x");
        d->cbReplaceText->lineEdit()->setText("total");
        d->btnOK->click();
    });
    OpenEditorSearchDialog(true, e.get());
    // No, Yes, then no reply is left and the fake answers No.
    EXPECT_EQ(prompts.Messages.size(), 3);
    EXPECT_EQ(prompts.Messages.value(0).Text, "Replace this occurrence of \"x\"?");
    EXPECT_EQ(e->text(), "x = total + x");
    EXPECT_EQ(EditorSearchState().ReplaceTextHistory, "total");
}
