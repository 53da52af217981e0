/*
 * Tests the prompt helpers: converting pipe-separated file filters to Qt's filter form, GuardSlot
 * turning exceptions into error messages, and TFakePrompts answering dialogs from queued replies.
 * TFakePrompts is created first in each test, so prompts go to it and are recorded instead of
 * being shown.
 */
#include "UiPrompts.h"
#include "UiTestSupport.h"
#include "qeltools.h"
#include <gtest/gtest.h>
#include <stdexcept>

// Each "name|patterns" pair becomes "name (patterns)" and the pairs are joined by ";;". "*.*"
// turns into "*", and ";" between patterns turns into a space. A name with no patterns gives
// nothing.
TEST(UiPrompts, FiltersInQtForm)
{
    struct Case {
        const char *Filter;
        const char *Qt;
    } cases[] = {
        {"All Files (*.*)|*.*", "All Files (*)"},
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*", "Text Files (*.txt);;All Files (*)"},
        {"All Files [*.*]|*.*|SQL Scripts  [*.sql]|*.sql", "All Files [*.*] (*);;SQL Scripts  [*.sql] (*.sql)"},
        {"Scripts|*.sql;*.*", "Scripts (*.sql *)"},
        {"Data|*.csv;*.txt", "Data (*.csv *.txt)"},
        {"", ""},
        {"Dangling name", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FilterToQt(c.Filter), c.Qt) << c.Filter;
}

TEST(UiPrompts, GuardSlotShowsErrorsInsteadOfThrowing)
{
    TFakePrompts prompts;
    // GuardSlot returns true when the callable finishes and false when it throws. It shows the
    // exception's text as an error, or "Unexpected error" when the thrown value is not an
    // exception.
    EXPECT_TRUE(GuardSlot(nullptr, [] {}));
    EXPECT_FALSE(GuardSlot(nullptr, [] { throw EQelError("Table not found"); }));
    EXPECT_FALSE(GuardSlot(nullptr, [] { throw std::runtime_error("disk full"); }));
    EXPECT_FALSE(GuardSlot(nullptr, [] { throw 42; }));
    ASSERT_EQ(prompts.Messages.size(), 3);
    EXPECT_EQ(prompts.Messages[0].Text, "Table not found");
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
    EXPECT_EQ(prompts.Messages[1].Text, "disk full");
    EXPECT_EQ(prompts.Messages[2].Text, "Unexpected error");
}

TEST(UiPrompts, FakeAnswersInOrderThenCancels)
{
    TFakePrompts prompts;
    // Replies and Answers are used in order. Once they run out, MessageDlg gives No, InputQuery
    // returns false and leaves the value unchanged, and file names come back empty.
    prompts.Replies = {QMessageBox::Yes};
    prompts.Answers = {"/tmp/a.sql", "7"};
    EXPECT_EQ(MessageDlg(nullptr, "Delete Record?", mtConfirmation, QMessageBox::Yes | QMessageBox::No),
              QMessageBox::Yes);
    EXPECT_EQ(MessageDlg(nullptr, "Delete Record?", mtConfirmation, QMessageBox::Yes | QMessageBox::No),
              QMessageBox::No);
    EXPECT_EQ(UiPrompts().OpenFileName(nullptr, "Open", "", "All Files (*.*)|*.*"), "/tmp/a.sql");
    QString width = "3";
    EXPECT_TRUE(UiPrompts().InputQuery(nullptr, "Width", "", width));
    EXPECT_EQ(width, "7");
    EXPECT_FALSE(UiPrompts().InputQuery(nullptr, "Width", "", width));
    EXPECT_EQ(width, "7");
    EXPECT_EQ(UiPrompts().SaveFileName(nullptr, "Save", "", "", "sql"), "");
    // Asked records each prompt as its title, then "|", then its filter.
    EXPECT_EQ(prompts.Asked, (QStringList{"Open|All Files (*.*)|*.*", "Width|", "Width|", "Save|"}));
}
