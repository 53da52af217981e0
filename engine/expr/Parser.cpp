#include "Parser.h"

#include "CtsUtils.h"

namespace {

// Deep enough for any real expression, shallow enough for the stack.
constexpr int MaxDepth = 256;

bool isDigit(char16_t C) { return C >= '0' && C <= '9'; }
bool isLetter(char16_t C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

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

struct DepthGuard {
    int &Depth;
    ~DepthGuard() { --Depth; }
};

} // namespace

void TExprParser::Evaluate(const QString &Text, TExpr &Result)
{
    const QString text = Text; // shared, not copied: stays valid even if Text is Result's own
    Src = text.constData();
    Len = text.size();
    Pos = 0;
    Depth = 0;
    LastOp = nullptr;
    LastOpStart = -1;
    EvalSettings = nullptr;
    Result.SetNull();
    if (Len == 0)
        return;
    SkipBlanks();
    ParseExpression(0, Result);
    // A filter must never be only partly evaluated.
    if (!AtEnd())
        Error(QStringLiteral("Unexpected text after expression"), Pos);
}

const TFormatSettings &TExprParser::FS()
{
    if (!EvalSettings)
        EvalSettings = Settings ? Settings : &FormatSettings();
    return *EvalSettings;
}

void TExprParser::Error(const QString &Message, qsizetype At) const
{
    throw EQelError(QStringLiteral("%1. Position %2").arg(Message).arg(At + 1));
}

void TExprParser::SkipBlanks()
{
    while (Pos < Len && Src[Pos].unicode() <= 32)
        ++Pos;
}

void TExprParser::OperandCheck(const TExpr &Result) const
{
    if (Result.Kind != ekNull)
        Error(QStringLiteral("Operation absent"), Pos);
}

// Precedence climbing: an operator binds when its priority is above the
// minimum of the level; otherwise the level ends and the caller reads it again.
void TExprParser::ParseExpression(int MinPriority, TExpr &Result)
{
    if (++Depth > MaxDepth)
        Error(QStringLiteral("Expression nested too deeply"), Pos);
    DepthGuard guard{Depth};
    Result.SetNull();
    while (!AtEnd()) {
        const char16_t c = Src[Pos].unicode();
        if (c == ',' || c == ')')
            return;
        if (c == '\'' || c == '"') {
            OperandCheck(Result);
            ParseString(Result);
        } else if (c == '(') {
            ++Pos;
            OperandCheck(Result);
            SkipBlanks();
            ParseExpression(0, Result);
            if (AtEnd() || Src[Pos].unicode() != ')')
                Error(QStringLiteral("Unclosed brace"), Pos);
            if (Result.Kind == ekNull)
                Error(QStringLiteral("Empty expression"), Pos);
            ++Pos;
            SkipBlanks();
        } else if (isDigit(c)) {
            OperandCheck(Result);
            ParseNumber(Result);
        } else if (isLetter(c)) {
            OperandCheck(Result);
            ParseFunctionCall(Result);
        } else if (IsOperatorChar(QChar(c))) {
            const qsizetype start = Pos;
            const TOperation *op = ReadOperation();
            if (op->Priority <= MinPriority) {
                Pos = start;
                return;
            }
            TExpr right;
            ParseExpression(op->Priority, right);
            if (right.Kind == ekNull || !op->Func(Result, right))
                Error(QStringLiteral("Invalid arguments for operation"), start);
        } else {
            Error(QStringLiteral("Illegal character"), Pos);
        }
    }
}

const TOperation *TExprParser::ReadOperation()
{
    if (Pos == LastOpStart) {
        Pos = LastOpEnd;
        return LastOp;
    }
    const qsizetype start = Pos;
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
        if (AtEnd())
            Error(QStringLiteral("Unterminated string"), start);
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
            throw EQelError(InvalidIntegerMessage(QStringView(Src + start, Pos - start).toString()));
        } else {
            Result.SetInteger(int32_t(v));
        }
    }
    SkipBlanks();
}

void TExprParser::ParseFunctionCall(TExpr &Result)
{
    const qsizetype nameStart = Pos;
    while (Pos < Len && (isLetter(Src[Pos].unicode()) || isDigit(Src[Pos].unicode()) || Src[Pos].unicode() == '_'))
        ++Pos;
    const QStringView name(Src + nameStart, Pos - nameStart);
    SkipBlanks();

    TExpr args[MaxFunctionArgs];
    int argCount = 0; // written arguments, also those beyond the store
    if (Pos < Len && Src[Pos].unicode() == '(') {
        ++Pos;
        SkipBlanks();
        TExpr beyond;
        for (;;) {
            ParseExpression(0, argCount < MaxFunctionArgs ? args[argCount] : beyond);
            ++argCount;
            if (Pos < Len && Src[Pos].unicode() == ',') {
                ++Pos;
                SkipBlanks();
                continue;
            }
            break;
        }
        if (AtEnd() || Src[Pos].unicode() != ')')
            Error(QStringLiteral("Unclosed brace"), nameStart);
        ++Pos;
        SkipBlanks();
    }

    const TFunctionDef *def = FindFunction(name);
    if (!def)
        Error(QStringLiteral("Unknown function: ") + AsciiUpper(name.toString()), nameStart);
    if (argCount + (def->Hidden != haNone ? 1 : 0) > MaxFunctionArgs)
        Error(QStringLiteral("Error in function: ") + AsciiUpper(name.toString()), nameStart);
    if (def->Hidden == haSystemVariables) {
        args[argCount].SetString(QString());
        args[argCount++].List = SystemVariables;
    } else if (def->Hidden == haSourceFields) {
        args[argCount].SetInteger(0);
        args[argCount++].List = SourceFields;
    }
    Result.SetNull();
    if (!def->Func(Result, argCount, args, FS()))
        Error(QStringLiteral("Error in function: ") + AsciiUpper(name.toString()), nameStart);
}

QString TExprParser::GetFunctionList() const
{
    QString list;
    for (const TFunctionDef &def : RegisteredFunctions())
        list += QLatin1String(def.Name) + QLatin1Char('\n');
    return list;
}

QString TExprParser::GetFunctionHelp(const QString &Name) const { return FunctionHelp(Name); }

QString TExprParser::GetFunctionCategory(const QString &Name) const { return FunctionCategory(Name); }
