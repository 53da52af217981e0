/*
 * Holds the error messages and the conversions between value kinds that the operators and
 * functions share. ConvertKind rewrites a value in place through the TExpr setters, which reset
 * the text and payload so nothing of the old kind lingers. UnifyKinds relies on the order of
 * TExprKind to bring two operands to one kind. Every failing conversion throws EQelError, which
 * ends the evaluation.
 */
#include "ParsGlob.h"

#include "CtsUtils.h"
#include "qeltools.h"

#include <cmath>

const char *const SDivByZero = "Division by zero";
const char *const SFloatDivByZero = "Floating point division by zero";
const char *const SInvalidFloatOp = "Invalid floating point operation";
const char *const SFloatOverflow = "Floating point overflow";

void RaiseExprError(const char *Message) { throw EQelError(QString::fromLatin1(Message)); }

void CheckTextLength(int64_t Length)
{
    if (Length > MaxExprTextLength)
        throw EQelError(QStringLiteral("Text result longer than %1 characters").arg(MaxExprTextLength));
}

QString InvalidIntegerMessage(const QString &Text) { return QStringLiteral("'%1' is not a valid integer value").arg(Text); }

// Halves go to the even neighbour: 2.5 floors to 2 with fraction 0.5, and 2 is even, so it stays
// 2; 3.5 gives 4; -2.5 floors to -3, which is odd, so it gives -2.
double RoundHalfEven(double V)
{
    double r = std::floor(V);
    const double frac = V - r;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0))
        r += 1.0;
    return r;
}

int32_t FloatToInt32(double V)
{
    if (!std::isfinite(V))
        RaiseExprError(SInvalidFloatOp);
    const double r = RoundHalfEven(V);
    // The 64-bit range check keeps the cast below defined; inside that range only the low 32 bits
    // survive, so 4294967297.0 gives 1.
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        RaiseExprError(SInvalidFloatOp);
    return int32_t(uint32_t(uint64_t(int64_t(r)))); // low 32 bits, as the original keeps them
}

void ConvertKind(TExpr &V, TExprKind To)
{
    // Converting to null leaves the value untouched.
    if (V.Kind == To || To == ekNull)
        return;
    switch (To) {
    case ekBoolean: {
        bool b = false;
        switch (V.Kind) {
        case ekInteger: b = V.Integer != 0; break;
        case ekFloat: b = V.Float != 0.0; break;
        case ekString: b = !V.Text.isEmpty(); break;
        default: break;
        }
        V.SetBoolean(b);
        break;
    }
    case ekInteger: {
        int32_t i = 0;
        switch (V.Kind) {
        case ekBoolean: i = V.Boolean ? 1 : 0; break;
        case ekFloat: i = FloatToInt32(V.Float); break;
        case ekString: {
            // A decimal number: a value's "$10" or "0x10" is no integer.
            int64_t n = 0;
            // An out-of-range text such as "3000000000" raises the same message as one that is no
            // number at all.
            if (!TryDecimalToInt64(V.Text, n) || n < INT32_MIN || n > INT32_MAX)
                throw EQelError(InvalidIntegerMessage(V.Text));
            i = int32_t(n);
            break;
        }
        default: break;
        }
        V.SetInteger(i);
        break;
    }
    case ekFloat: {
        double f = 0.0;
        switch (V.Kind) {
        case ekBoolean: f = V.Boolean ? 1.0 : 0.0; break;
        case ekInteger: f = V.Integer; break;
        case ekString: f = ExprTextToFloat(V.Text); break;
        default: break;
        }
        V.SetFloat(f);
        break;
    }
    case ekString:
        switch (V.Kind) {
        case ekBoolean: V.SetString(V.Boolean ? QStringLiteral("1") : QStringLiteral("0")); break;
        case ekInteger: V.SetString(QString::number(V.Integer)); break;
        case ekFloat: V.SetString(FloatToExprText(V.Float)); break;
        // A null value becomes the empty text.
        default: V.SetString(QString()); break;
        }
        break;
    case ekNull:
        break;
    }
}

// Example: integer 5 and string "5" with Min ekInteger both become strings, the integer as "5";
// two booleans become the integers 1 and 0.
void UnifyKinds(TExpr &L, TExpr &R, TExprKind Min)
{
    TExprKind k = Min;
    if (L.Kind > k)
        k = L.Kind;
    if (R.Kind > k)
        k = R.Kind;
    ConvertKind(L, k);
    ConvertKind(R, k);
}
