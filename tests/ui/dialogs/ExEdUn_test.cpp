/*
 * Tests the expression editor dialog without a user. It checks the labels, the operator buttons
 * and their tips, and the function catalogue split into categories against the parser's own list.
 * It checks where function, field and operator insertions land in the editor, that OK joins the
 * lines while Escape and Cancel leave the text alone, and which words get a highlight style. The
 * file-local helpers find a button by its shown text, mimic a user's double-click on a list item
 * and read the Scintilla style at a position. Modal cases act inside WhenModal so that exec() can
 * return.
 */
#include "ExEdUn.h"
#include "ExprTestSupport.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

QStringList items(const QListWidget *L)
{
    QStringList s;
    for (int i = 0; i < L->count(); ++i)
        s << L->item(i)->text();
    return s;
}

// Returns the first button whose text equals the shown text, or nullptr if there is none.
QPushButton *operatorButton(TExpressionFrm &D, const QString &Shown)
{
    for (QPushButton *b : D.findChildren<QPushButton *>())
        if (b->text() == Shown)
            return b;
    return nullptr;
}

// Selects a list item as a user's click does and double-clicks it.
void doubleClick(QListWidget *L, const QString &Text)
{
    const auto found = L->findItems(Text, Qt::MatchExactly);
    // In a void helper, a failed ASSERT returns only from the helper, not from the test.
    ASSERT_FALSE(found.isEmpty()) << Text.toStdString();
    L->setCurrentItem(found.first());
    emit L->itemDoubleClicked(found.first());
}

int styleAt(QsciScintilla *E, int Pos)
{
    // SCI_GETSTYLEAT works on byte positions; the test texts are plain ASCII, so a character index
    // is the same position.
    return int(E->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(Pos)));
}

} // namespace

TEST(TExpressionFrm, Texts)
{
    TExpressionFrm d;
    EXPECT_EQ(d.windowTitle(), "Expression Editor");
    QStringList labels;
    for (QLabel *l : d.findChildren<QLabel *>())
        labels << l->text();
    for (const char *l : {"Expression:", "Description:", "Source Fields:", "Types:", "Functions:"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(l))) << l;
    EXPECT_EQ(items(d.lbTypes), QStringList({"String Functions", "Numeric Functions", "Date Functions",
                                              "Conversion Functions", "Miscellaneous Functions"}));
    EXPECT_EQ(d.lbTypes->currentRow(), 0);
    EXPECT_FALSE(d.lbFuncBuff->isVisibleTo(&d));
    // "&" marks a shortcut key in button text and "&&" shows one "&", so four give the visible
    // "&&".
    EXPECT_EQ(d.Button11->text(), "&&&&"); // shows "&&"
    EXPECT_EQ(d.Button11->toolTip(), "And");
    for (auto [shown, hint] : {std::pair{"!", "Not"}, {"||", "Or"}, {"^^", "Xor"}, {"**", ""}, {">=", ""}}) {
        QPushButton *b = operatorButton(d, QString::fromLatin1(shown));
        ASSERT_NE(b, nullptr) << shown;
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(hint));
    }
}

// Every listed function belongs to the category shown and has help; the
// internal accessors are never listed; together the categories hold the rest.
TEST(TExpressionFrm, CatalogueByCategory)
{
    TExpressionFrm d;
    TExprParser parser;
    // The parser lists its functions one per line; the hidden lbFuncBuff holds all of them in that
    // order.
    const QStringList all = parser.GetFunctionList().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(items(d.lbFuncBuff), all);
    QStringList listed;
    for (int k = 0; k < d.lbTypes->count(); ++k) {
        d.lbTypes->setCurrentRow(k);
        const QStringList shown = items(d.lbFormulas);
        EXPECT_FALSE(shown.isEmpty()) << k;
        for (const QString &f : shown)
            EXPECT_EQ(parser.GetFunctionCategory(f), QString::number(k + 1)) << f.toStdString();
        listed += shown;
    }
    // GetSFF and GetSFS are in the parser's list but in no category; sorting the rest without
    // regard to case must reproduce the full list.
    QStringList expected = all;
    expected.removeAll(QStringLiteral("GetSFF"));
    expected.removeAll(QStringLiteral("GetSFS"));
    listed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, expected);

    d.lbTypes->setCurrentRow(0);
    EXPECT_TRUE(items(d.lbFormulas).contains("Trim"));
    EXPECT_FALSE(items(d.lbFormulas).contains("Abs"));
    d.lbTypes->setCurrentRow(2);
    EXPECT_TRUE(items(d.lbFormulas).contains("GetSystemDate"));

    d.lbTypes->setCurrentRow(0);
    d.lbFormulas->setCurrentItem(d.lbFormulas->findItems("Trim", Qt::MatchExactly).first());
    EXPECT_EQ(d.MDescr->toPlainText(), "Trim(String):String");
    d.lbTypes->setCurrentRow(1); // a new category: no function chosen, no help
    EXPECT_EQ(d.MDescr->toPlainText(), "");
}

TEST(TExpressionFrm, InsertionsReplaceTheSelection)
{
    TExpressionFrm d;
    d.lbVariables->addItems({QStringLiteral("[CUSTOMERID]"), QStringLiteral("[AMOUNT]")});
    d.ExEdt->setText(QStringLiteral("1 + x"));
    d.ExEdt->setSelection(0, 4, 0, 5); // "x"
    d.lbTypes->setCurrentRow(0);
    doubleClick(d.lbFormulas, QStringLiteral("Trim"));
    EXPECT_EQ(d.ExEdt->text(), "1 + Trim()");
    int line, index;
    d.ExEdt->getCursorPosition(&line, &index);
    EXPECT_EQ(index, 10); // after ")"

    // Column 9 lies between "(" and ")", so the field goes inside the parentheses.
    d.ExEdt->setCursorPosition(0, 9); // inside the parentheses
    doubleClick(d.lbVariables, QStringLiteral("[AMOUNT]"));
    EXPECT_EQ(d.ExEdt->text(), "1 + Trim([AMOUNT])");

    // Each button inserts at the cursor and moves past its text, so the three pieces stack up in
    // click order before the old text.
    d.ExEdt->setCursorPosition(0, 0);
    d.Button11->click();
    operatorButton(d, QStringLiteral("!="))->click();
    operatorButton(d, QStringLiteral("("))->click();
    EXPECT_EQ(d.ExEdt->text(), "&&!=(1 + Trim([AMOUNT])");
}

// A pasted expression over several lines and a line break typed with Enter
// come back as one line, nothing put in the breaks' place.
TEST(TExpressionFrm, OkJoinsTheLines)
{
    TExpressionFrm d;
    WhenModal([&](QWidget *) {
        d.lbVariables->addItems({QStringLiteral("[A]"), QStringLiteral("[B]")});
        // The pasted text mixes \r\n and \n line breaks, so OK must join both kinds.
        d.ExEdt->setText(QStringLiteral("Iif([A]==1,\r\n'one',\n'other')"));
        d.lbTypes->setCurrentRow(4);
        d.lbFormulas->setCurrentRow(d.lbFormulas->row(d.lbFormulas->findItems("Iif", Qt::MatchExactly).value(0)));
        SaveScreenshot(d, QStringLiteral("edited"));
        d.ExEdt->setCursorPosition(2, 7);
        QTest::keyClick(d.ExEdt, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()); // Enter in the expression is a line break
        EXPECT_EQ(d.ExEdt->lines(), 4);
        QTest::keyClick(d.lbTypes, Qt::Key_Return); // anywhere else it is OK
    });
    EXPECT_EQ(d.exec(), mrOk);
    // The breaks are removed with nothing in their place, not even a space.
    EXPECT_EQ(d.ExEdt->text(), "Iif([A]==1,'one','other')");
}

TEST(TExpressionFrm, EscapeAndCancelLeaveTheDialog)
{
    for (bool escape : {true, false}) {
        TExpressionFrm d;
        WhenModal([&](QWidget *) {
            d.ExEdt->setText(QStringLiteral("a\nb"));
            if (escape)
                QTest::keyClick(d.lbVariables, Qt::Key_Escape);
            else
                d.CancelBtn->click();
        });
        EXPECT_EQ(d.exec(), mrCancel);
        // Leaving the dialog does not undo the edit: the text with its line break stays.
        EXPECT_EQ(d.ExEdt->text(), "a\nb");
    }
}

TEST(TExpressionFrm, FunctionWordsAreHighlighted)
{
    TExpressionFrm d;
    d.ExEdt->setText(QStringLiteral("TRIM x trim( Iif\nnull TrimX"));
    // SCI_COLOURISE over 0 to -1 styles the whole text at once, so the styles can be read without
    // waiting for painting.
    d.ExEdt->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, static_cast<long>(-1));
    // Positions: TRIM at 0, x at 5, "trim(" at 7, Iif at 13, null at 17 after the line break at
    // 16, TrimX at 22.
    const int plain = styleAt(d.ExEdt, 5); // "x"
    EXPECT_NE(styleAt(d.ExEdt, 0), plain);  // TRIM
    EXPECT_EQ(styleAt(d.ExEdt, 7), plain);  // "trim(" is no word of the list
    EXPECT_NE(styleAt(d.ExEdt, 13), plain); // Iif
    EXPECT_NE(styleAt(d.ExEdt, 17), plain); // null, after a line end
    EXPECT_EQ(styleAt(d.ExEdt, 22), plain); // TrimX
}
