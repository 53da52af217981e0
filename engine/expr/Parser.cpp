/*
 * Evaluates the expression language in two ways that must give the same values and errors. One way
 * reads the text with precedence climbing and computes while reading. The other compiles the text
 * once into a flat node table and then only replays it. Both share the per-text cursor (Src, Len,
 * Pos), the depth count, the last-operator cache and the lazily resolved settings. Begin must
 * reset these before any reading. Errors travel as EQelError raised by Error; CompileText catches
 * them and leaves the program to read its text again at every evaluation.
 */
#include "Parser.h"

#include "CtsUtils.h"

namespace {

// Deep enough for any real expression, shallow enough for the stack.
constexpr int MaxDepth = 256;

// ASCII only, so any other letter or digit falls through to "Illegal character".
bool isDigit(char16_t C) { return C >= '0' && C <= '9'; }
bool isLetter(char16_t C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

// Gives -1 for anything that is not a hex digit, which ends the "0x" loop; 'b' gives 11.
int hexValue(char16_t C)
{
    if (isDigit(C))
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

// The count drops on every exit from a level, including one by exception.
struct DepthGuard {
    int &Depth;
    ~DepthGuard() { --Depth; }
};

} // namespace

// LastOpStart of -1 matches no position, so no operator cached from an earlier text is reused.
void TExprParser::Begin(const QString &Text)
{
    Src = Text.constData();
    Len = Text.size();
    Pos = 0;
    Depth = 0;
    LastOp = nullptr;
    LastOpStart = -1;
    EvalSettings = nullptr;
}

void TExprParser::Evaluate(const QString &Text, TExpr &Result)
{
    const QString text = Text; // shared, not copied: stays valid even if Text is Result's own
    Begin(text);
    // A text of only blanks also gives null: after SkipBlanks the level reads nothing.
    Result.SetNull();
    if (Len == 0)
        return;
    SkipBlanks();
    // A level stops at ',' or ')' without consuming it, so "1)" ends here with Pos on ')' and
    // fails the check below.
    ParseExpression(0, Result);
    // A filter must never be only partly evaluated.
    if (!AtEnd())
        Error(QStringLiteral("Unexpected text after expression"), Pos);
}

const TFormatSettings &TExprParser::FS()
{
    // Resolved at the first function call and kept until Begin or Evaluate(Program) clears it.
    if (!EvalSettings)
        EvalSettings = Settings ? Settings : &FormatSettings();
    return *EvalSettings;
}

void TExprParser::Error(const QString &Message, qsizetype At) const
{
    // Pos is 0-based, so an error at Pos 4 reads "Position 5".
    throw EQelError(QStringLiteral("%1. Position %2").arg(Message).arg(At + 1));
}

void TExprParser::SkipBlanks()
{
    // Every code up to 32 counts as blank, control characters included.
    while (Pos < Len && Src[Pos].unicode() <= 32)
        ++Pos;
}

void TExprParser::OperandCheck(const TExpr &Result, qsizetype At) const
{
    // An operand met while Result already holds one has no operator between them: in "1 2" the
    // error points at the 2.
    if (Result.Kind != ekNull)
        Error(QStringLiteral("Operation absent"), At);
}

void TExprParser::GroupCheck(const TExpr &Result, qsizetype At) const
{
    if (Result.Kind == ekNull)
        Error(QStringLiteral("Empty expression"), At);
}

void TExprParser::ApplyOperation(const TOperation &Op, TExpr &L, TExpr &R, qsizetype At) const
{
    // A null right side means the operator had nothing after it, as in "1+" or "(1+)". A null left
    // side is a unary use left to Func to accept or refuse.
    if (R.Kind == ekNull || !Op.Func(L, R))
        Error(QStringLiteral("Invalid arguments for operation"), At);
}

// Args has room for the hidden argument: the caller checked the count.
void TExprParser::CallFunction(const TFunctionDef &Def, QStringView Name, int ArgCount, TExpr *Args, TExpr &Result,
                               qsizetype At)
{
    // The hidden argument goes after the written ones, carrying the parser's own array in List.
    if (Def.Hidden == haSystemVariables) {
        Args[ArgCount].SetString(QString());
        Args[ArgCount++].List = SystemVariables;
    } else if (Def.Hidden == haSourceFields) {
        Args[ArgCount].SetInteger(0);
        Args[ArgCount++].List = SourceFields;
    }
    Result.SetNull();
    if (!Def.Func(Result, ArgCount, Args, FS()))
        Error(QStringLiteral("Error in function: ") + AsciiUpper(Name.toString()), At);
}

// Precedence climbing: an operator binds when its priority is above the
// minimum of the level; otherwise the level ends and the caller reads it again.
void TExprParser::ParseExpression(int MinPriority, TExpr &Result)
{
    // Each level, group, argument and operator's right side adds one, so deep nesting raises an
    // error instead of using up the stack.
    if (++Depth > MaxDepth)
        Error(QStringLiteral("Expression nested too deeply"), Pos);
    DepthGuard guard{Depth};
    // A null Result marks "no operand yet" for OperandCheck.
    Result.SetNull();
    while (!AtEnd()) {
        const char16_t c = Src[Pos].unicode();
        if (c == ',' || c == ')')
            return;
        if (c == '\'' || c == '"') {
            OperandCheck(Result, Pos);
            ParseString(Result);
        } else if (c == '(') {
            ++Pos;
            // Pos has already passed '(', so this error points at the character after it;
            // CompileLevel stores the same position.
            OperandCheck(Result, Pos);
            SkipBlanks();
            ParseExpression(0, Result);
            if (AtEnd() || Src[Pos].unicode() != ')')
                Error(QStringLiteral("Unclosed brace"), Pos);
            GroupCheck(Result, Pos);
            ++Pos;
            SkipBlanks();
        } else if (isDigit(c)) {
            OperandCheck(Result, Pos);
            ParseNumber(Result);
        } else if (isLetter(c)) {
            OperandCheck(Result, Pos);
            ParseFunctionCall(Result);
        } else if (IsOperatorChar(QChar(c))) {
            const qsizetype start = Pos;
            const TOperation *op = ReadOperation();
            // Equal priority also ends the level, which groups left. In "1-2-3" the inner level
            // reads 2, meets the second '-' and returns, so 1-2 is applied first and the outer
            // level reads that '-' again.
            if (op->Priority <= MinPriority) {
                // Rewinding lets the caller's ReadOperation hit the cache at this same start.
                Pos = start;
                return;
            }
            TExpr right;
            ParseExpression(op->Priority, right);
            ApplyOperation(*op, Result, right, start);
        } else {
            Error(QStringLiteral("Illegal character"), Pos);
        }
    }
}

const TOperation *TExprParser::ReadOperation()
{
    if (Pos == LastOpStart) {
        // LastOpEnd already lies past the blanks after the operator.
        Pos = LastOpEnd;
        return LastOp;
    }
    const qsizetype start = Pos;
    // The whole run of operator characters is looked up as one name, so "1+-2" looks up "+-"; a
    // blank splits the run.
    while (Pos < Len && IsOperatorChar(Src[Pos]))
        ++Pos;
    const QStringView run(Src + start, Pos - start);
    const TOperation *op = FindOperation(run);
    if (!op)
        Error(QStringLiteral("Unknown operation: ") + run.toString(), start);
    SkipBlanks();
    LastOp = op;
    LastOpStart = start;
    LastOpEnd = Pos;
    return op;
}

// A doubled quote stands for one; the other kind of quote is plain text.
void TExprParser::ParseString(TExpr &Result)
{
    const QChar quote = Src[Pos];
    const qsizetype start = Pos++;
    qsizetype chunk = Pos;
    QString value;
    for (;;) {
        // The error points at the opening quote, not at the end of the text.
        if (AtEnd())
            Error(QStringLiteral("Unterminated string"), start);
        // For 'it''s' the doubled quote appends "it'" and skips both quotes, then "s" follows,
        // giving it's.
        if (Src[Pos] == quote) {
            if (Pos + 1 < Len && Src[Pos + 1] == quote) {
                value.append(Src + chunk, Pos + 1 - chunk);
                Pos += 2;
                chunk = Pos;
                continue;
            }
            value.append(Src + chunk, Pos - chunk);
            ++Pos;
            break;
        }
        ++Pos;
    }
    Result.SetString(std::move(value));
    SkipBlanks();
}

// "0x" hexadecimal (32 bits, more gives 0), decimal integers, and floats
// written with a "."; there is no exponent form.
void TExprParser::ParseNumber(TExpr &Result)
{
    const qsizetype start = Pos;
    // Only a lowercase x starts hex.
    if (Src[Pos].unicode() == '0' && Pos + 1 < Len && Src[Pos + 1].unicode() == 'x') {
        Pos += 2;
        uint64_t v = 0;
        for (int d; Pos < Len && (d = hexValue(Src[Pos].unicode())) >= 0; ++Pos)
            if (v <= 0xFFFFFFFFu)
                v = v * 16 + uint64_t(d);
        Result.SetInteger(v > 0xFFFFFFFFu ? 0 : int32_t(uint32_t(v)));
    } else {
        int64_t v = 0;
        bool overflow = false;
        for (; Pos < Len && isDigit(Src[Pos].unicode()); ++Pos) {
            v = v * 10 + (Src[Pos].unicode() - '0');
            // Once set, overflow stays set and v keeps resetting. A '.' later still makes a valid
            // float, as in 3000000000.5.
            overflow = overflow || v > INT32_MAX;
            if (overflow)
                v = 0;
        }
        if (Pos < Len && Src[Pos].unicode() == '.') {
            ++Pos;
            while (Pos < Len && isDigit(Src[Pos].unicode()))
                ++Pos;
            Result.SetFloat(ExprTextToFloat(QStringView(Src + start, Pos - start)));
        } else if (overflow) {
            // Raised directly, not through Error, so no ". Position n" is appended.
            throw EQelError(InvalidIntegerMessage(QStringView(Src + start, Pos - start).toString()));
        } else {
            Result.SetInteger(int32_t(v));
        }
    }
    SkipBlanks();
}

// Reads a name and its written arguments; Argument reads one at Pos.
// Empty tells a pair of parentheses with nothing between them.
template <typename F>
QStringView TExprParser::ReadCall(qsizetype &NameStart, bool &Empty, F Argument)
{
    NameStart = Pos;
    Empty = false;
    while (Pos < Len && (isLetter(Src[Pos].unicode()) || isDigit(Src[Pos].unicode()) || Src[Pos].unicode() == '_'))
        ++Pos;
    const QStringView name(Src + NameStart, Pos - NameStart);
    SkipBlanks();
    // A name with no '(' reads no arguments and leaves Empty false.
    if (Pos < Len && Src[Pos].unicode() == '(') {
        ++Pos;
        SkipBlanks();
        // Argument still runs once for "()" and reads a null, so "F()" passes one null argument;
        // Empty lets the caller refuse it.
        Empty = Pos < Len && Src[Pos].unicode() == ')';
        for (;;) {
            Argument();
            if (Pos < Len && Src[Pos].unicode() == ',') {
                ++Pos;
                SkipBlanks();
                continue;
            }
            break;
        }
        // The error points at the name, not at where the ')' was missing.
        if (AtEnd() || Src[Pos].unicode() != ')')
            Error(QStringLiteral("Unclosed brace"), NameStart);
        ++Pos;
        SkipBlanks();
    }
    return name;
}

void TExprParser::ParseFunctionCall(TExpr &Result)
{
    TExpr args[MaxFunctionArgs];
    TExpr beyond;
    int argCount = 0; // written arguments, also those beyond the store
    qsizetype nameStart = 0;
    bool empty = false;
    const QStringView name = ReadCall(nameStart, empty, [&] {
        // Arguments past the store are read into beyond so that the whole call is consumed and
        // counted before the count check refuses it.
        ParseExpression(0, argCount < MaxFunctionArgs ? args[argCount] : beyond);
        ++argCount;
    });
    // Looked up only after the arguments, so an error inside them is raised first.
    const TFunctionDef *def = FindFunction(name);
    if (!def)
        Error(QStringLiteral("Unknown function: ") + AsciiUpper(name.toString()), nameStart);
    // "()" holds none of the arguments a function takes: the call fails
    // rather than take a null for them.
    if ((empty && !def->EmptyCallAllowed) || argCount + (def->Hidden != haNone ? 1 : 0) > MaxFunctionArgs)
        Error(QStringLiteral("Error in function: ") + AsciiUpper(name.toString()), nameStart);
    CallFunction(*def, name, argCount, args, Result, nameStart);
}

// ---------------------------------------------------------------- compiled

// The compiler reads as ParseExpression does and keeps, instead of values,
// what each step computes; the checks that depend on values wait for the run.
bool TExprParser::Compile(const QString &Text, TExprProgram &Program)
{
    QString error;
    return CompileText(Text, Program, error);
}

QString TExprParser::SyntaxError(const QString &Text)
{
    // Compiles into a throwaway program only to keep the message.
    TExprProgram program;
    QString error;
    CompileText(Text, program, error);
    return error;
}

bool TExprParser::CompileText(const QString &Text, TExprProgram &Program, QString &SyntaxError)
{
    const QString text = Text; // Text may be Program's own
    // A fresh program has FCompiled false, which is what a failed compile returns.
    Program = TExprProgram();
    Program.FText = text;
    try {
        // Src points into Program.FText, which is why it is cleared after the compile.
        Begin(Program.FText);
        SkipBlanks();
        Program.FRoot = CompileLevel(0, Program);
        if (!AtEnd())
            Error(QStringLiteral("Unexpected text after expression"), Pos);
        Program.FCompiled = true;
    } catch (const std::exception &e) {
        SyntaxError = ExceptionText(e);
        Program.FNodes.clear();
        Program.FChildren.clear();
    }
    Src = nullptr;
    return Program.FCompiled;
}

int32_t TExprParser::AddNode(TExprProgram &P, TExprProgram::TNode Node, const std::vector<int32_t> &Children)
{
    // Children are compiled before their parent, and each parent appends its indices in one block.
    // For example, a level with items 3 and 5 gets a contiguous First/Count range holding 3, 5.
    Node.First = int32_t(P.FChildren.size());
    Node.Count = int32_t(Children.size());
    P.FChildren.insert(P.FChildren.end(), Children.begin(), Children.end());
    P.FNodes.push_back(std::move(Node));
    return int32_t(P.FNodes.size() - 1);
}

int32_t TExprParser::CompileLevel(int MinPriority, TExprProgram &P)
{
    using TNode = TExprProgram::TNode;
    if (++Depth > MaxDepth)
        Error(QStringLiteral("Expression nested too deeply"), Pos);
    DepthGuard guard{Depth};
    std::vector<int32_t> items;
    while (!AtEnd()) {
        const char16_t c = Src[Pos].unicode();
        if (c == ',' || c == ')')
            break;
        TNode node;
        node.OperandAt = Pos;
        // Literals are computed now, so a number that overflows makes the whole program uncompiled
        // and each evaluation raises that error again.
        if (c == '\'' || c == '"' || isDigit(c)) {
            node.Kind = TExprProgram::nkLiteral;
            if (isDigit(c))
                ParseNumber(node.Value);
            else
                ParseString(node.Value);
            items.push_back(AddNode(P, std::move(node), {}));
        } else if (c == '(') {
            ++Pos;
            node.Kind = TExprProgram::nkGroup;
            node.OperandAt = Pos;
            SkipBlanks();
            const int32_t inner = CompileLevel(0, P);
            if (AtEnd() || Src[Pos].unicode() != ')')
                Error(QStringLiteral("Unclosed brace"), Pos);
            // At is the ')' position that GroupCheck uses, as in ParseExpression.
            node.At = Pos;
            ++Pos;
            SkipBlanks();
            items.push_back(AddNode(P, std::move(node), {inner}));
        } else if (isLetter(c)) {
            items.push_back(CompileCall(P));
        } else if (IsOperatorChar(QChar(c))) {
            const qsizetype start = Pos;
            const TOperation *op = ReadOperation();
            if (op->Priority <= MinPriority) {
                Pos = start;
                break;
            }
            node.Kind = TExprProgram::nkOperation;
            node.Operation = op;
            node.At = start;
            // The right side's level is the operation's only child; its left operand is whatever
            // precedes it in this level's items.
            const int32_t right = CompileLevel(op->Priority, P);
            items.push_back(AddNode(P, std::move(node), {right}));
        } else {
            Error(QStringLiteral("Illegal character"), Pos);
        }
    }
    // The level node is appended after all its items, so the root is the last node.
    return AddNode(P, TNode(), items);
}

int32_t TExprParser::CompileCall(TExprProgram &P)
{
    std::vector<int32_t> args;
    qsizetype nameStart = 0;
    bool empty = false;
    const QStringView name = ReadCall(nameStart, empty, [&] { args.push_back(CompileLevel(0, P)); });
    // Errors that every evaluation reaches, after its arguments' own: the
    // text is then read each time, which gives them in that order.
    const TFunctionDef *def = FindFunction(name);
    if (!def)
        Error(QStringLiteral("Unknown function: ") + AsciiUpper(name.toString()), nameStart);
    if ((empty && !def->EmptyCallAllowed) || args.size() + (def->Hidden != haNone ? 1 : 0) > size_t(MaxFunctionArgs))
        Error(QStringLiteral("Error in function: ") + AsciiUpper(name.toString()), nameStart);

    TExprProgram::TNode node;
    node.Kind = TExprProgram::nkCall;
    node.OperandAt = nameStart;
    node.At = nameStart;
    node.Function = def;
    // Copied, since name views the program's text.
    node.Name = name.toString();
    return AddNode(P, std::move(node), args);
}

void TExprParser::Evaluate(const TExprProgram &Program, TExpr &Result)
{
    if (!Program.FCompiled) {
        Evaluate(Program.FText, Result);
        return;
    }
    // Cleared so a change to Settings between runs is seen. Src stays null: running reads only
    // nodes.
    EvalSettings = nullptr;
    RunLevel(Program, Program.FNodes[size_t(Program.FRoot)], Result);
}

void TExprParser::RunLevel(const TExprProgram &P, const TExprProgram::TNode &Level, TExpr &Result)
{
    Result.SetNull();
    for (int32_t k = 0; k < Level.Count; ++k) {
        const TExprProgram::TNode &item = P.FNodes[size_t(P.FChildren[size_t(Level.First + k)])];
        // An operation applies to what the level has gathered so far, as in ParseExpression; it
        // skips OperandCheck, so a null left side stays a unary use.
        if (item.Kind == TExprProgram::nkOperation) {
            TExpr right;
            RunLevel(P, P.FNodes[size_t(P.FChildren[size_t(item.First)])], right);
            ApplyOperation(*item.Operation, Result, right, item.At);
            continue;
        }
        // Each operand runs the same check as in a reading, in the same order.
        OperandCheck(Result, item.OperandAt);
        switch (item.Kind) {
        case TExprProgram::nkLiteral: Result = item.Value; break;
        case TExprProgram::nkGroup:
            // The inner level writes straight into Result; a null from "()" then fails GroupCheck.
            RunLevel(P, P.FNodes[size_t(P.FChildren[size_t(item.First)])], Result);
            GroupCheck(Result, item.At);
            break;
        case TExprProgram::nkCall: RunCall(P, item, Result); break;
        default: break;
        }
    }
}

void TExprParser::RunCall(const TExprProgram &P, const TExprProgram::TNode &Call, TExpr &Result)
{
    // CompileCall limited Count so that the written arguments and any hidden one fit here.
    TExpr args[MaxFunctionArgs];
    for (int32_t k = 0; k < Call.Count; ++k)
        RunLevel(P, P.FNodes[size_t(P.FChildren[size_t(Call.First + k)])], args[k]);
    CallFunction(*Call.Function, Call.Name, Call.Count, args, Result, Call.At);
}

QString TExprParser::GetFunctionList() const
{
    QString list;
    // Each name is followed by a newline, the last one included.
    for (const TFunctionDef &def : RegisteredFunctions())
        list += QLatin1String(def.Name) + QLatin1Char('\n');
    return list;
}

QString TExprParser::GetFunctionHelp(const QString &Name) const { return FunctionHelp(Name); }

QString TExprParser::GetFunctionCategory(const QString &Name) const { return FunctionCategory(Name); }
