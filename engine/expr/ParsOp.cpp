/*
 * Each operator of the expression language takes its left and right values, leaves the result in
 * the left one and returns false when the operand kinds do not fit, possibly after converting
 * them. Run-time failures such as a zero divisor or a non-finite float throw EQelError instead.
 * Unary forms arrive with a null left operand, and integer results wrap to 32 bits. Operations
 * pairs each name with a number and its handler, and FindOperation finds an entry by its exact
 * name.
 */
#include "ParsOp.h"

#include <cmath>
#include <cstring>

namespace {

// 32-bit arithmetic that wraps like the original instead of overflowing.
int32_t wrap(int64_t V) { return int32_t(uint32_t(uint64_t(V))); }

// NaN is reported as an invalid operation and an infinity as an overflow, so 1e308 * 10 raises
// SFloatOverflow.
double checkedFloat(double V)
{
    if (std::isnan(V))
        RaiseExprError(SInvalidFloatOp);
    if (std::isinf(V))
        RaiseExprError(SFloatOverflow);
    return V;
}

// Booleans count as 0 and 1, so true & 6 gives 0; a float or string operand makes the operator
// fail.
bool bothBitwise(TExpr &L, TExpr &R)
{
    if (!L.IsBoolOrInt() || !R.IsBoolOrInt())
        return false;
    ConvertKind(L, ekInteger);
    ConvertKind(R, ekInteger);
    return true;
}

bool opNot(TExpr &L, TExpr &R)
{
    // Unary only: the left operand must be null. ~0 gives -1, and ~true gives -2.
    if (L.Kind != ekNull || !R.IsBoolOrInt())
        return false;
    ConvertKind(R, ekInteger);
    L.SetInteger(~R.Integer);
    return true;
}

bool opAnd(TExpr &L, TExpr &R)
{
    if (!bothBitwise(L, R))
        return false;
    L.Integer &= R.Integer;
    return true;
}

bool opOr(TExpr &L, TExpr &R)
{
    if (!bothBitwise(L, R))
        return false;
    L.Integer |= R.Integer;
    return true;
}

bool opXor(TExpr &L, TExpr &R)
{
    if (!bothBitwise(L, R))
        return false;
    L.Integer ^= R.Integer;
    return true;
}

bool opShl(TExpr &L, TExpr &R)
{
    if (!bothBitwise(L, R))
        return false;
    // The count keeps its low five bits, so 1 << 33 gives 2; shifting the unsigned value avoids
    // undefined shifts of negative numbers.
    L.Integer = int32_t(uint32_t(L.Integer) << (R.Integer & 31));
    return true;
}

bool opShr(TExpr &L, TExpr &R)
{
    if (!bothBitwise(L, R))
        return false;
    // The shift is logical: -8 >> 1 gives 2147483644, not -4.
    L.Integer = int32_t(uint32_t(L.Integer) >> (R.Integer & 31));
    return true;
}

bool opLogNot(TExpr &L, TExpr &R)
{
    // Unlike ~, this accepts only a boolean, so !0 fails.
    if (L.Kind != ekNull || R.Kind != ekBoolean)
        return false;
    L.SetBoolean(!R.Boolean);
    return true;
}

bool opLogAnd(TExpr &L, TExpr &R)
{
    if (L.Kind != ekBoolean || R.Kind != ekBoolean)
        return false;
    L.Boolean = L.Boolean && R.Boolean;
    return true;
}

bool opLogOr(TExpr &L, TExpr &R)
{
    if (L.Kind != ekBoolean || R.Kind != ekBoolean)
        return false;
    L.Boolean = L.Boolean || R.Boolean;
    return true;
}

bool opLogXor(TExpr &L, TExpr &R)
{
    if (L.Kind != ekBoolean || R.Kind != ekBoolean)
        return false;
    L.Boolean = L.Boolean != R.Boolean;
    return true;
}

// -1, 0 or 1 after unifying; the left operand must not be null.
template <class Test>
bool compare(TExpr &L, TExpr &R, Test test)
{
    if (L.Kind == ekNull)
        return false;
    // Booleans rise to integers, and a null right operand becomes 0 or the empty text, so x ==
    // null compares x with 0 when x is an integer; 2 == "2" compares texts and holds.
    UnifyKinds(L, R, ekInteger);
    int c = 0;
    switch (L.Kind) {
    case ekInteger: c = L.Integer < R.Integer ? -1 : L.Integer > R.Integer ? 1 : 0; break;
    case ekFloat: c = L.Float < R.Float ? -1 : L.Float > R.Float ? 1 : 0; break;
    // Texts compare by UTF-16 code unit and with case, so "B" < "a" holds.
    default: c = QStringView(L.Text).compare(QStringView(R.Text), Qt::CaseSensitive); break;
    }
    L.SetBoolean(test(c));
    return true;
}

bool opGe(TExpr &L, TExpr &R) { return compare(L, R, [](int c) { return c >= 0; }); }
bool opLe(TExpr &L, TExpr &R) { return compare(L, R, [](int c) { return c <= 0; }); }
bool opEq(TExpr &L, TExpr &R) { return compare(L, R, [](int c) { return c == 0; }); }
bool opNe(TExpr &L, TExpr &R) { return compare(L, R, [](int c) { return c != 0; }); }
bool opGt(TExpr &L, TExpr &R) { return compare(L, R, [](int c) { return c > 0; }); }
bool opLt(TExpr &L, TExpr &R) { return compare(L, R, [](int c) { return c < 0; }); }

// Unifies to at least integer and rejects strings (the kind check comes after
// the conversion, as operands may already be converted when it fails).
bool numeric(TExpr &L, TExpr &R)
{
    UnifyKinds(L, R, ekInteger);
    return L.Kind != ekString;
}

bool opPower(TExpr &L, TExpr &R)
{
    if (L.Kind == ekNull || !numeric(L, R))
        return false;
    const bool isInt = L.Kind == ekInteger;
    const double base = isInt ? double(L.Integer) : L.Float;
    const double exponent = isInt ? double(R.Integer) : R.Float;
    // A base of zero or less raises, so (-2) ** 2 and 0 ** 3 fail instead of giving 4 and 0.
    if (base <= 0.0)
        RaiseExprError(SInvalidFloatOp); // logarithm of zero or less
    const double v = checkedFloat(std::exp(exponent * std::log(base)));
    // The exp-log result is only close to a whole number, so for integers FloatToInt32 rounds it:
    // 2 ** 10 gives 1024, and 2 ** -1 gives 0.5, which rounds to 0.
    if (isInt)
        L.SetInteger(FloatToInt32(v));
    else
        L.SetFloat(v);
    return true;
}

bool opDivide(TExpr &L, TExpr &R)
{
    if (L.Kind == ekNull || !numeric(L, R))
        return false;
    if (L.Kind == ekInteger) {
        if (R.Integer == 0)
            RaiseExprError(SDivByZero);
        // Dividing in 64 bits keeps INT32_MIN / -1 from trapping; the quotient 2147483648 wraps
        // back to INT32_MIN. Division truncates toward zero, so -7 / 2 gives -3.
        L.Integer = wrap(int64_t(L.Integer) / R.Integer);
    } else {
        // Checked before dividing, so 1.0 / 0.0 raises SFloatDivByZero rather than an overflow.
        if (R.Float == 0.0)
            RaiseExprError(SFloatDivByZero);
        L.Float = checkedFloat(L.Float / R.Float);
    }
    return true;
}

bool opMultiply(TExpr &L, TExpr &R)
{
    if (L.Kind == ekNull || !numeric(L, R))
        return false;
    // The product is taken in 64 bits and wrapped: 65536 * 65536 gives 0.
    if (L.Kind == ekInteger)
        L.Integer = wrap(int64_t(L.Integer) * R.Integer);
    else
        L.Float = checkedFloat(L.Float * R.Float);
    return true;
}

bool opModulo(TExpr &L, TExpr &R)
{
    if (L.Kind == ekNull)
        return false;
    UnifyKinds(L, R, ekInteger);
    // Only integers and booleans qualify, so 7.5 % 2 fails.
    if (L.Kind != ekInteger)
        return false;
    if (R.Integer == 0)
        RaiseExprError(SDivByZero);
    // The remainder takes the sign of the dividend: -7 % 3 gives -1.
    L.Integer = wrap(int64_t(L.Integer) % R.Integer);
    return true;
}

bool opMinus(TExpr &L, TExpr &R)
{
    if (!numeric(L, R)) // a null left operand counts as 0: the unary minus
        return false;
    if (L.Kind == ekInteger)
        L.Integer = wrap(int64_t(L.Integer) - R.Integer);
    else
        L.Float = checkedFloat(L.Float - R.Float);
    return true;
}

bool opPlus(TExpr &L, TExpr &R)
{
    // A null left operand is rejected, so there is no unary plus.
    if (L.Kind == ekNull)
        return false;
    UnifyKinds(L, R, ekInteger);
    switch (L.Kind) {
    case ekInteger: L.Integer = wrap(int64_t(L.Integer) + R.Integer); break;
    case ekFloat: L.Float = checkedFloat(L.Float + R.Float); break;
    default:
        // Checked before appending; "a" + 1 gives "a1", as the integer has become text.
        CheckTextLength(int64_t(L.Text.size()) + R.Text.size());
        L.Text += R.Text;
        break;
    }
    return true;
}

} // namespace

// Names are matched whole, so the order of the entries does not matter; the numbers run from 2 for
// the comparisons up to 14 for ~.
const TOperation Operations[OperationCount] = {
    {"~", 14, opNot},      {"&", 12, opAnd},      {"|", 12, opOr},       {"^", 12, opXor},
    {"<<", 13, opShl},     {">>", 13, opShr},     {"!", 3, opLogNot},    {"&&", 2, opLogAnd},
    {"||", 2, opLogOr},    {"^^", 2, opLogXor},   {">=", 2, opGe},       {"<=", 2, opLe},
    {"==", 2, opEq},       {"!=", 2, opNe},       {">", 2, opGt},        {"<", 2, opLt},
    {"**", 9, opPower},    {"/", 7, opDivide},    {"*", 7, opMultiply},  {"%", 7, opModulo},
    {"-", 5, opMinus},     {"+", 5, opPlus},
};

// Accepts more characters than the table uses, such as '#', '?' and '@'; a name built from them
// finds no entry in FindOperation.
bool IsOperatorChar(QChar C)
{
    switch (C.unicode()) {
    case '!': case '#': case '$': case '%': case '&': case '*': case '+': case '-': case '/': case '<':
    case '=': case '>': case '?': case '@': case '\\': case '^': case '_': case '|': case '~': case '`':
        return true;
    default:
        return false;
    }
}

const TOperation *FindOperation(QStringView Name)
{
    // No entry is longer than two characters.
    if (Name.size() > 2)
        return nullptr;
    for (const TOperation &op : Operations) {
        const qsizetype len = qsizetype(std::strlen(op.Name));
        if (len != Name.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; i < len && same; ++i)
            same = Name[i].unicode() == char16_t(op.Name[i]);
        if (same)
            return &op;
    }
    return nullptr;
}
