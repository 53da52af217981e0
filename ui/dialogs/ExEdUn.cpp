/*
 * The expression editor dialog: an editor that highlights the parser's function names, a row of
 * operator buttons, lists of source fields, categories and functions, and a read-only description.
 * The constructor fetches the function names from FParser once. A hidden list keeps all of them,
 * and choosing a category refills the visible functions list from that hidden list. Choosing a
 * function shows its help. Double-clicking a function or a source field, or clicking an operator,
 * replaces the editor's selection through InsertText. OK writes the text back without line breaks
 * and closes with mrOk.
 */
#include "ExEdUn.h"
#include "DMToolsUn.h"
#include "UiPrompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

namespace {

// Marks the function names in the expression: a word is a run of non-blank
// characters (so "Trim(" is no word "Trim"), compared without regard to case.
class TExprHighlighter : public QsciLexerCustom {
public:
    // The style numbers given to setStyling, setColor and description: 0 for plain text, 1 for
    // function names.
    enum { stDefault, stKeyword };

    TExprHighlighter(QObject *Owner, QSet<QString> Words) : QsciLexerCustom(Owner), FWords(std::move(Words))
    {
        const QFont font = OriginalFont(QStringLiteral("Courier New"), 10);
        setDefaultFont(font);
        setFont(font, -1);
        // The font is set for every style through -1; only the function style gets a colour of its
        // own.
        setColor(HotLightColor(), stKeyword);
    }
    const char *language() const override { return "Expression"; }
    QString description(int Style) const override
    {
        switch (Style) {
        case stDefault: return QStringLiteral("Default");
        case stKeyword: return QStringLiteral("Function");
        }
        return {};
    }
    // The range Scintilla asks for is ignored, and styling always restarts at position 0.
    void styleText(int, int) override
    {
        // Expressions are short: style the whole text, so a word edited in its middle is judged whole.
        QsciScintilla *e = editor();
        if (!e)
            return;
        // Scintilla positions count bytes, so the text is taken as UTF-8. The run lengths passed
        // to setStyling are byte counts, so a multibyte character is styled whole.
        const QByteArray text = e->text().toUtf8();
        startStyling(0);
        qsizetype i = 0;
        while (i < text.size()) {
            const bool blank = isBlank(text[i]);
            qsizetype j = i;
            // Each pass takes one run of blanks or non-blanks. "Trim(x) + 1" splits into
            // "Trim(x)", " ", "+", " " and "1", so "Trim" written with its bracket is not marked.
            while (j < text.size() && isBlank(text[j]) == blank)
                ++j;
            // The set holds upper-cased names, so upper-casing the run makes the match
            // case-insensitive.
            const bool word = !blank && FWords.contains(QString::fromUtf8(text.mid(i, j - i)).toUpper());
            setStyling(int(j - i), word ? stKeyword : stDefault);
            i = j;
        }
    }

private:
    // Only space, tab, CR and LF separate words; any other character is part of a word.
    static bool isBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }
    QSet<QString> FWords;
};

struct TOperator {
    const char *Caption;
    const char *Hint;
};
// The array order is the left-to-right order of the buttons and of their numbered object names. A
// null hint means the button gets no tooltip.
const TOperator kOperators[] = {{"-", nullptr},  {"+", nullptr},  {"*", nullptr},   {"/", nullptr},
                                {"**", nullptr}, {"%", nullptr},  {"!", "Not"},     {"||", "Or"},
                                {"&&", "And"},   {"^^", "Xor"},   {"<", nullptr},   {">", nullptr},
                                {"==", nullptr}, {"!=", nullptr}, {"<=", nullptr},  {">=", nullptr},
                                {"(", nullptr},  {")", nullptr}};

const char *const kCategories[] = {"String Functions", "Numeric Functions", "Date Functions", "Conversion Functions",
                                   "Miscellaneous Functions"};

QListWidget *newList(const char *Name, QWidget *Parent)
{
    auto *l = new QListWidget(Parent);
    l->setObjectName(QString::fromLatin1(Name));
    return l;
}

QWidget *labelled(const char *Caption, QWidget *Control, QWidget *Parent)
{
    auto *box = new QWidget(Parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto *label = new QLabel(QString::fromLatin1(Caption), box);
    label->setBuddy(Control);
    l->addWidget(label);
    l->addWidget(Control, 1);
    return box;
}

} // namespace

TExpressionFrm::TExpressionFrm(QWidget *Owner) : TDlgFrm(Owner)
{
    setObjectName(QStringLiteral("ExpressionFrm"));
    setWindowTitle(QStringLiteral("Expression Editor"));
    fs.Active = false; // opens centred every time
    resize(616, 431 + Panel1->height());

    // The list arrives as one name per line; empty lines are skipped.
    const QStringList functions = FParser.GetFunctionList().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QSet<QString> words;
    for (const QString &f : functions)
        words.insert(f.toUpper());

    ExEdt = new QsciScintilla(Panel2);
    ExEdt->setObjectName(QStringLiteral("ExEdt"));
    // The lexer is parented to the editor, so it is deleted along with it.
    ExEdt->setLexer(new TExprHighlighter(ExEdt, std::move(words)));
    // Zero width for margins 0 to 2 leaves no room for line numbers, symbols or folding.
    ExEdt->setMarginWidth(0, 0);
    ExEdt->setMarginWidth(1, 0);
    ExEdt->setMarginWidth(2, 0);
    ExEdt->setWrapMode(QsciScintilla::WrapWord);
    // The horizontal scrollbar is turned off; word wrap keeps long expressions inside the width.
    ExEdt->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 0L);
    // The height fits four lines of the lexer's font plus 10 pixels.
    ExEdt->setFixedHeight(4 * QFontMetrics(OriginalFont(QStringLiteral("Courier New"), 10)).lineSpacing() + 10);

    auto *ops = new QWidget(Panel2);
    auto *opsLayout = new QHBoxLayout(ops);
    opsLayout->setContentsMargins(0, 0, 0, 0);
    opsLayout->setSpacing(2);
    int n = 0;
    for (const TOperator &op : kOperators) {
        const QString caption = QString::fromLatin1(op.Caption);
        const bool amp = caption == QLatin1String("&&");
        // Qt reads "&" as a mnemonic mark: "&&&&" shows "&&".
        auto *b = new QPushButton(amp ? QStringLiteral("&&&&") : caption, ops);
        // The "&&" button is named and stored as Button11, and the counter skips it. "&&" is ninth
        // in the array, so "^^" becomes OperatorBtn9.
        b->setObjectName(amp ? QStringLiteral("Button11") : QStringLiteral("OperatorBtn%1").arg(++n));
        if (op.Hint)
            b->setToolTip(QString::fromLatin1(op.Hint));
        b->setFocusPolicy(Qt::NoFocus); // the expression keeps the cursor and the selection
        b->setAutoDefault(false);
        b->setFixedSize(30, 25);
        // The lambda captures caption by value, so a click inserts the operator itself, "&&", and
        // not the escaped label.
        connect(b, &QPushButton::clicked, this, [this, caption] { GuardSlot(this, [&] { InsertText(caption); }); });
        opsLayout->addWidget(b);
        if (amp)
            Button11 = b;
    }
    opsLayout->addStretch();

    lbVariables = newList("lbVariables", Panel2);
    lbTypes = newList("lbTypes", Panel2);
    lbFormulas = newList("lbFormulas", Panel2);
    lbFuncBuff = newList("lbFuncBuff", Panel2);
    // The hidden list keeps every function name as the source that lbTypesClick filters.
    lbFuncBuff->hide();
    for (const char *c : kCategories)
        lbTypes->addItem(QString::fromLatin1(c));
    lbFuncBuff->addItems(functions);

    MDescr = new QPlainTextEdit(Panel2);
    MDescr->setObjectName(QStringLiteral("MDescr"));
    MDescr->setReadOnly(true);
    MDescr->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MDescr->setFixedHeight(70);

    auto *lists = new QHBoxLayout;
    lists->setSpacing(8);
    lists->addWidget(labelled("Source Fields:", lbVariables, Panel2), 4);
    lists->addWidget(labelled("Types:", lbTypes, Panel2), 3);
    lists->addWidget(labelled("Functions:", lbFormulas, Panel2), 4);

    auto *l = new QVBoxLayout(Panel2);
    l->setContentsMargins(8, 8, 8, 0);
    l->setSpacing(4);
    l->addWidget(labelled("Expression:", ExEdt, Panel2));
    l->addWidget(ops);
    l->addSpacing(4);
    l->addLayout(lists, 1);
    l->addWidget(labelled("Description:", MDescr, Panel2));

    // This connection is made before setCurrentRow(0) at the end of the constructor. The change
    // from no row to row 0 therefore already fills the functions list.
    connect(lbTypes, &QListWidget::currentRowChanged, this, [this] { GuardSlot(this, [this] { lbTypesClick(); }); });
    connect(lbFormulas, &QListWidget::currentRowChanged, this,
            [this] { GuardSlot(this, [this] { lbFormulasClick(); }); });
    connect(lbFormulas, &QListWidget::itemDoubleClicked, this,
            [this] { GuardSlot(this, [this] { lbFormulasDblClick(); }); });
    connect(lbVariables, &QListWidget::itemDoubleClicked, this,
            [this] { GuardSlot(this, [this] { lbVariablesDblClick(); }); });
    // Line breaks typed into the editor are removed, and the stripped text is written back into
    // ExEdt before the result is set.
    OnOKBtnClick = [this] {
        QString text = ExEdt->text();
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        ExEdt->setText(text);
        SetModalResult(mrOk);
    };

    lbTypes->setCurrentRow(0);
    ExEdt->setFocus();
}

void TExpressionFrm::lbTypesClick()
{
    lbFormulas->clear();
    // With no category chosen, the functions list stays empty.
    const int k = lbTypes->currentRow();
    if (k < 0)
        return;
    for (int i = 0; i < lbFuncBuff->count(); ++i) {
        const QString name = lbFuncBuff->item(i)->text();
        // The category comes back as numeric text, and row k matches category k+1. For example,
        // row 0, "String Functions", lists the names whose category reads "1". Text that is not a
        // number gives 0, which matches no row.
        if (FParser.GetFunctionCategory(name).toInt() == k + 1)
            lbFormulas->addItem(name);
    }
}

void TExpressionFrm::lbFormulasClick()
{
    const QListWidgetItem *item = lbFormulas->currentItem();
    // With no current item, as after lbFormulas is cleared, the description is emptied.
    MDescr->setPlainText(item ? FParser.GetFunctionHelp(item->text()) : QString());
}

void TExpressionFrm::lbFormulasDblClick()
{
    if (const QListWidgetItem *item = lbFormulas->currentItem())
        InsertText(item->text() + QStringLiteral("()"));
}

void TExpressionFrm::lbVariablesDblClick()
{
    if (const QListWidgetItem *item = lbVariables->currentItem())
        InsertText(item->text());
}

void TExpressionFrm::InsertText(const QString &Text)
{
    // With no selection, the text is inserted at the cursor. The focus is returned because a list
    // or button took it.
    ExEdt->replaceSelectedText(Text);
    ExEdt->setFocus();
}
