#pragma once
// Evaluates the expressions of calculated fields and of the record filter.
// The text is read once, left to right, computing while reading: there is no
// syntax tree, so nothing is kept between evaluations but the inputs below.

#include "ParsFunc.h"
#include "ParsOp.h"

class TExprParser {
public:
    // Raises EQelError "<message>. Position <n>" on a syntax error; conversion
    // and arithmetic errors pass through with their own messages. An empty
    // text gives a null Result.
    void Evaluate(const QString &Text, TExpr &Result);

    // The catalogue of the expression editor.
    QString GetFunctionList() const;
    QString GetFunctionHelp(const QString &Name) const;
    QString GetFunctionCategory(const QString &Name) const;

    // The owner's arrays (not copies): later writes are seen at once.
    const TFieldMaps *SourceFields = nullptr;
    const StringArray *SystemVariables = nullptr;
    // Locale and clock of the functions; nullptr: FormatSettings().
    const TFormatSettings *Settings = nullptr;

private:
    void ParseExpression(int MinPriority, TExpr &Result);
    void ParseFunctionCall(TExpr &Result);
    void ParseString(TExpr &Result);
    void ParseNumber(TExpr &Result);
    const TOperation *ReadOperation();
    void OperandCheck(const TExpr &Result) const;
    const TFormatSettings &FS();
    void SkipBlanks();
    bool AtEnd() const { return Pos >= Len; }
    [[noreturn]] void Error(const QString &Message, qsizetype At) const;

    const QChar *Src = nullptr;
    qsizetype Len = 0;
    qsizetype Pos = 0; // 0-based here; messages count from 1
    int Depth = 0;
    const TFormatSettings *EvalSettings = nullptr; // resolved once per evaluation
    // The operator read last: a read at the same start takes it again
    // without scanning (a low-priority operator is read once per level).
    const TOperation *LastOp = nullptr;
    qsizetype LastOpStart = -1;
    qsizetype LastOpEnd = 0;
};
