#pragma once
// Values of the expression language and the conversions between their kinds.

#include <QString>

#include <cstdint>

// Ordered: two operands are brought to the higher of their kinds.
enum TExprKind : uint8_t { ekNull = 0, ekBoolean = 1, ekInteger = 2, ekFloat = 3, ekString = 4 };

struct TExpr {
    TExprKind Kind = ekNull;
    QString Text; // held by the string kind only
    union {
        bool Boolean;
        int32_t Integer;
        double Float;
        const void *List; // a hidden function argument: the parser's field list or variables
    };

    TExpr() : Float(0.0) {}

    void SetNull()
    {
        Kind = ekNull;
        Text.clear();
        Float = 0.0;
    }
    void SetBoolean(bool V)
    {
        Kind = ekBoolean;
        Text.clear();
        Float = 0.0;
        Boolean = V;
    }
    void SetInteger(int32_t V)
    {
        Kind = ekInteger;
        Text.clear();
        Float = 0.0;
        Integer = V;
    }
    void SetFloat(double V)
    {
        Kind = ekFloat;
        Text.clear();
        Float = V;
    }
    void SetString(QString V)
    {
        Kind = ekString;
        Text = std::move(V);
        Float = 0.0;
    }
    bool IsBoolOrInt() const { return Kind == ekBoolean || Kind == ekInteger; }
};

// Converts V in place to the kind To (not to null). A text that is no number
// and a float that has no integer value raise EQelError.
void ConvertKind(TExpr &V, TExprKind To);
// Brings both to the highest of Min and their own kinds.
void UnifyKinds(TExpr &L, TExpr &R, TExprKind Min);

// Rounds to a whole number, halves to the even neighbour.
double RoundHalfEven(double V);
// Rounds halves to the even neighbour and keeps the low 32 bits; NaN,
// infinities and values beyond 64 bits raise EQelError.
int32_t FloatToInt32(double V);

// Longest text a value may grow to through the language's own operations
// (padding, repetition, replacement, concatenation): a typing slip must not
// exhaust the memory of a run. Longer results raise EQelError.
constexpr qsizetype MaxExprTextLength = qsizetype(1) << 24;
void CheckTextLength(int64_t Length);

// Messages of run-time errors that end an evaluation.
QString InvalidIntegerMessage(const QString &Text);
extern const char *const SDivByZero;
extern const char *const SFloatDivByZero;
extern const char *const SInvalidFloatOp;
extern const char *const SFloatOverflow;
[[noreturn]] void RaiseExprError(const char *Message);
