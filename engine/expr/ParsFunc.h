#pragma once
// The built-in functions of the expression language and their registry.

#include "ParsGlob.h"
#include "qeltools.h"

#include <QStringView>

// Most arguments a function receives, a hidden one included.
constexpr int MaxFunctionArgs = 8;

// Result arrives null. False when the number or kinds of the arguments do not
// fit; a failing conversion raises EQelError instead. FS gives the locale and
// the clock.
using TExprFunction = bool (*)(TExpr &Result, int ArgCount, TExpr *Args, const TFormatSettings &FS);

// What the parser appends after the written arguments.
enum THiddenArg : uint8_t { haNone, haSystemVariables, haSourceFields };

struct TFunctionDef {
    const char *Name;
    TExprFunction Func;
    const char *Help;  // nullptr: not shown in the catalogue
    char Category;     // '1' string .. '5' other, '0' none
    THiddenArg Hidden;
    // "()" calls it with its one argument empty; any other function fails
    // on an empty pair of parentheses.
    bool EmptyCallAllowed = false;
};

// The function of a name (any case), or nullptr.
const TFunctionDef *FindFunction(QStringView Name);
// Every registered function, sorted by name without regard to case.
const std::vector<TFunctionDef> &RegisteredFunctions();
// The help text of a name, empty when it has none.
QString FunctionHelp(const QString &Name);
// The category digit of a name, "0" when it has none.
QString FunctionCategory(const QString &Name);
