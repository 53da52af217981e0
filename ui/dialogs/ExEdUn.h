#pragma once
// The expression editor: one expression of the expression language, with the
// source field names, operator buttons and the catalogue of built-in
// functions by category (with each function's help) to insert at the cursor.
//
// The caller sets ExEdt's text (ExEdt->setText) and lbVariables' items (the
// source field names) and runs exec(); on mrOk it reads ExEdt->text(), which
// OK has cleared of every line break. Enter in the expression inserts a line
// break, Enter anywhere else is OK, Esc is Cancel. The caller deletes the
// dialog; it opens centred and keeps no position.

#include "DgUn.h"
#include "Parser.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QsciScintilla;

class TExpressionFrm : public TDlgFrm {
    Q_OBJECT
public:
    explicit TExpressionFrm(QWidget *Owner = nullptr);

    QsciScintilla *ExEdt;
    QPlainTextEdit *MDescr;
    QListWidget *lbVariables, *lbTypes, *lbFormulas;
    QListWidget *lbFuncBuff; // hidden: every function name of the catalogue
    QPushButton *Button11;   // "&&"

    void lbTypesClick();
    void lbFormulasClick();
    void lbFormulasDblClick();
    void lbVariablesDblClick();
    // Replaces the selection (or inserts at the cursor) and leaves the cursor after the text.
    void InsertText(const QString &Text);

private:
    TExprParser FParser; // for the catalogue only
};
