#pragma once
// Evaluates the expressions of calculated fields and of the record filter.
// Evaluate(Text) reads the text left to right, computing while reading. A run
// evaluates the same texts for every record: Compile reads a text once into a
// program that Evaluate(Program) only computes, with the same values, errors
// and messages.

#include "ParsFunc.h"
#include "ParsOp.h"

#include <vector>

class TExprProgram {
public:
    const QString &Text() const { return FText; }
    // False for a text with a syntax error: it is read again at every
    // evaluation, so a run-time error written before the syntax error still
    // comes first, as a single reading gives it.
    bool IsCompiled() const { return FCompiled; }

private:
    friend class TExprParser;
    enum TNodeKind : uint8_t { nkLevel, nkLiteral, nkGroup, nkCall, nkOperation };
    // A level is what one precedence level reads: operands and operations
    // (each with its right operand's level) in the order they are written.
    struct TNode {
        TNodeKind Kind = nkLevel;
        int32_t First = 0; // children in FChildren: items, arguments or the inner level
        int32_t Count = 0;
        qsizetype At = 0;        // where the node's own error points
        qsizetype OperandAt = 0; // operands: where "Operation absent" points
        const TOperation *Operation = nullptr;
        const TFunctionDef *Function = nullptr;
        QString Name;            // a call's name as written
        TExpr Value;             // a literal's value
    };
    QString FText;
    bool FCompiled = false;
    int32_t FRoot = 0;
    std::vector<TNode> FNodes;
    std::vector<int32_t> FChildren;
};

class TExprParser {
public:
    // Raises EQelError "<message>. Position <n>" on a syntax error; conversion
    // and arithmetic errors pass through with their own messages. An empty
    // text gives a null Result.
    void Evaluate(const QString &Text, TExpr &Result);

    // Reads Text into Program; false when it has a syntax error (Program
    // then evaluates the text itself). Never raises.
    bool Compile(const QString &Text, TExprProgram &Program);
    // The error every evaluation of Text meets whatever the values (a syntax
    // error, an unknown function), as an evaluation words it; empty when none.
    QString SyntaxError(const QString &Text);
    // The same outcome as Evaluate(Program.Text(), Result).
    void Evaluate(const TExprProgram &Program, TExpr &Result);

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
    template <typename F>
    QStringView ReadCall(qsizetype &NameStart, bool &Empty, F Argument);
    void ParseString(TExpr &Result);
    void ParseNumber(TExpr &Result);
    const TOperation *ReadOperation();
    void Begin(const QString &Text);
    bool CompileText(const QString &Text, TExprProgram &Program, QString &SyntaxError);
    int32_t CompileLevel(int MinPriority, TExprProgram &P);
    int32_t CompileCall(TExprProgram &P);
    int32_t AddNode(TExprProgram &P, TExprProgram::TNode Node, const std::vector<int32_t> &Children);
    void RunLevel(const TExprProgram &P, const TExprProgram::TNode &Level, TExpr &Result);
    void RunCall(const TExprProgram &P, const TExprProgram::TNode &Call, TExpr &Result);
    // The checks and calls a reading and a program share.
    void OperandCheck(const TExpr &Result, qsizetype At) const;
    void GroupCheck(const TExpr &Result, qsizetype At) const;
    void ApplyOperation(const TOperation &Op, TExpr &L, TExpr &R, qsizetype At) const;
    void CallFunction(const TFunctionDef &Def, QStringView Name, int ArgCount, TExpr *Args, TExpr &Result,
                      qsizetype At);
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
