/*
 * Tests the base dialog frame: its fixed layout, how Enter and Escape close it depending on which
 * control has focus, how an OK handler runs for Enter and for the OK button, and driving it
 * modally. TSampleDlg fills Panel2 with a line edit, a plain-text memo, a Scintilla editor and a
 * two-by-two grid, and installs one of three OK handlers or none. target returns the widget a key
 * is sent to. Each case builds and shows a fresh dialog, because the checks read its visibility
 * and result after the key or click.
 */
#include "DgUn.h"
#include "UiTestSupport.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// A dialog as the program's dialogs are made: content in Panel2.
class TSampleDlg : public TDlgFrm {
public:
    // hNone leaves OnOKBtnClick unset. hRecords counts calls in HandlerCalls. hKeepsOpen counts
    // the call, then sets the modal result back to mrNone, which keeps the dialog open. hThrows
    // throws, and its text is the message the tests expect the error prompt to show.
    enum THandler { hNone, hRecords, hKeepsOpen, hThrows };
    explicit TSampleDlg(THandler Handler = hNone)
    {
        setObjectName(QStringLiteral("SampleDlg"));
        setWindowTitle(QStringLiteral("Sample Dialog"));
        auto *l = new QVBoxLayout(Panel2);
        Edit = new QLineEdit(Panel2);
        Memo = new QPlainTextEdit(Panel2);
        Sql = new QsciScintilla(Panel2);
        Grid = new QTableWidget(2, 2, Panel2);
        for (QWidget *w : {static_cast<QWidget *>(Edit), static_cast<QWidget *>(Memo),
                           static_cast<QWidget *>(Sql), static_cast<QWidget *>(Grid)})
            l->addWidget(w);
        // Cell (0,0) needs an item so that target can open a cell editor on it, and being the
        // current cell it takes the keys sent to the grid.
        Grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("a")));
        Grid->setCurrentCell(0, 0);
        switch (Handler) {
        case hNone: break;
        case hRecords: OnOKBtnClick = [this] { ++HandlerCalls; }; break;
        case hKeepsOpen: OnOKBtnClick = [this] { ++HandlerCalls; SetModalResult(mrNone); }; break;
        case hThrows: OnOKBtnClick = [] { throw std::runtime_error("check failed"); }; break;
        }
    }
    QLineEdit *Edit;
    QPlainTextEdit *Memo;
    QsciScintilla *Sql;
    QTableWidget *Grid;
    int HandlerCalls = 0;
};

enum TTarget { tLineEdit, tMemo, tSqlEditor, tGrid, tGridCellEditor };

// For tGridCellEditor this opens the editor on cell (0,0) and returns the line edit the grid
// places in its viewport; callers assert that the result is not null.
QWidget *target(TSampleDlg &D, TTarget T)
{
    switch (T) {
    case tLineEdit: return D.Edit;
    case tMemo: return D.Memo;
    case tSqlEditor: return D.Sql;
    case tGrid: return D.Grid;
    case tGridCellEditor:
        D.Grid->editItem(D.Grid->item(0, 0));
        return D.Grid->viewport()->findChild<QLineEdit *>();
    }
    // Reached only for a value outside TTarget.
    return nullptr;
}
}

TEST(TDlgFrm, HasTheBaseLayout)
{
    TDlgFrm d;
    EXPECT_EQ(d.windowTitle(), "DlgFrm");
    EXPECT_EQ(d.OKBtn->text(), "OK");
    EXPECT_EQ(d.CancelBtn->text(), "Cancel");
    EXPECT_EQ(d.findChild<QPushButton *>("OKBtn"), d.OKBtn);
    EXPECT_EQ(d.findChild<QWidget *>("Panel2"), d.Panel2);
    // The base layout has fixed sizes: Panel1 is 41 pixels high and the OK button is 75 by 25.
    EXPECT_EQ(d.Panel1->height(), 41);
    EXPECT_EQ(d.OKBtn->size(), QSize(75, 25));
    // The dialog is not deleted on close, so the tests can read result() and Edit after it closes
    // and can call exec twice on one dialog.
    EXPECT_FALSE(d.testAttribute(Qt::WA_DeleteOnClose));
}

TEST(TDlgFrm, EnterAndEscapeByFocusedControl)
{
    struct Case {
        TTarget Target;
        Qt::Key Key;
        bool Closes;
        int Result;
    } cases[] = {
        {tLineEdit, Qt::Key_Return, true, mrOk},     {tLineEdit, Qt::Key_Enter, true, mrOk},
        {tLineEdit, Qt::Key_Escape, true, mrCancel}, {tMemo, Qt::Key_Return, false, 0},
        {tMemo, Qt::Key_Escape, true, mrCancel},     {tSqlEditor, Qt::Key_Return, false, 0},
        {tGrid, Qt::Key_Return, true, mrOk},         {tGrid, Qt::Key_Escape, true, mrCancel},
        {tGridCellEditor, Qt::Key_Return, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.Target << " key " << c.Key);
        TSampleDlg d;
        d.show();
        QWidget *w = target(d, c.Target);
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, c.Key);
        // Closing shows as the dialog going hidden; the result is compared only for the cases that
        // close.
        EXPECT_EQ(!d.isVisible(), c.Closes);
        if (c.Closes) {
            EXPECT_EQ(d.result(), c.Result);
        }
    }
}

// Enter must reach the editors as text: the memo gets "a\nb" and the SQL editor gains a second
// line, while the dialog stays open.
TEST(TDlgFrm, EnterInMultiLineEditorsTypesALineBreak)
{
    TSampleDlg d;
    d.show();
    QTest::keyClicks(d.Memo, "a");
    QTest::keyClick(d.Memo, Qt::Key_Return);
    QTest::keyClicks(d.Memo, "b");
    EXPECT_EQ(d.Memo->toPlainText(), "a\nb");
    QTest::keyClicks(d.Sql, "select 1");
    QTest::keyClick(d.Sql, Qt::Key_Return);
    EXPECT_EQ(d.Sql->lines(), 2);
    // The grid cell editor commits the cell instead.
    QLineEdit *cell = static_cast<QLineEdit *>(target(d, tGridCellEditor));
    cell->setText("changed");
    QTest::keyClick(cell, Qt::Key_Return);
    QCoreApplication::processEvents(); // the grid commits from its queue
    EXPECT_EQ(d.Grid->item(0, 0)->text(), "changed");
    EXPECT_TRUE(d.isVisible());
}

TEST(TDlgFrm, OKHandlerRunsForEnterAndButton)
{
    struct Case {
        TSampleDlg::THandler Handler;
        bool ByEnter;
        bool Closes;
        int HandlerCalls;
        int Errors;
    } cases[] = {
        // No handler: both close with OK.
        {TSampleDlg::hNone, true, true, 0, 0},
        {TSampleDlg::hNone, false, true, 0, 0},
        // Enter runs only the handler; the button also sets OK first.
        {TSampleDlg::hRecords, true, false, 1, 0},
        {TSampleDlg::hRecords, false, true, 1, 0},
        // A handler that refuses keeps the dialog open either way.
        {TSampleDlg::hKeepsOpen, false, false, 1, 0},
        // A failing handler shows its error and never closes with OK.
        {TSampleDlg::hThrows, false, false, 0, 1},
        {TSampleDlg::hThrows, true, false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "handler " << c.Handler << " enter " << c.ByEnter);
        // Created before the dialog so that an error from the handler is recorded in Messages
        // instead of being shown in a box.
        TFakePrompts prompts;
        TSampleDlg d(c.Handler);
        d.show();
        if (c.ByEnter)
            QTest::keyClick(d.Edit, Qt::Key_Return);
        else
            d.OKBtn->click();
        // For hThrows, HandlerCalls stays 0 because the throw comes before any count, and one
        // message with the exception text is recorded.
        EXPECT_EQ(!d.isVisible(), c.Closes);
        if (c.Closes) {
            EXPECT_EQ(d.result(), mrOk);
        }
        EXPECT_EQ(d.HandlerCalls, c.HandlerCalls);
        ASSERT_EQ(prompts.Messages.size(), c.Errors);
        if (c.Errors) {
            EXPECT_EQ(prompts.Messages[0].Text, "check failed");
        }
    }
}

TEST(TDlgFrm, ModalDialogDrivenFromATimer)
{
    TSampleDlg d;
    // The callback runs once exec has made the dialog modal. It types into the first line edit
    // found and clicks OK, so exec returns mrOk and the text is still in Edit afterwards.
    WhenModal([](QWidget *m) {
        auto *edit = m->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "typed");
        m->findChild<QPushButton *>("OKBtn")->click();
    });
    EXPECT_EQ(d.exec(), mrOk);
    EXPECT_EQ(d.Edit->text(), "typed");

    // The same dialog runs a second time, this time cancelled by the Cancel button.
    WhenModal([](QWidget *m) { m->findChild<QPushButton *>("CancelBtn")->click(); });
    EXPECT_EQ(d.exec(), mrCancel);
}
