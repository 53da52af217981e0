#pragma once
// The operators of the expression language.

#include "ParsGlob.h"

#include <QChar>
#include <QStringView>

// L is the left operand (null for a unary use) and receives the result.
// False when the operands do not fit the operator; run-time errors
// (division by zero and the like) raise EQelError.
using TOperFunction = bool (*)(TExpr &L, TExpr &R);

struct TOperation {
    const char *Name;
    uint8_t Priority; // higher binds tighter; equal ones group to the left
    TOperFunction Func;
};

constexpr int OperationCount = 22;
extern const TOperation Operations[OperationCount];

bool IsOperatorChar(QChar C);
// The operator whose name is exactly Name, or nullptr.
const TOperation *FindOperation(QStringView Name);
