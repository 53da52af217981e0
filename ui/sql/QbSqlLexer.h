#pragma once
// Cuts SQL text into tokens for the query builder's parser and writer:
// names (plain or quoted with "", [] or ``), strings, numbers, operators.
// Blanks and comments (-- to the line end, /* */) are skipped.

#include <QString>

#include <vector>

enum class TQbTokenKind { Name, QuotedName, String, Number, Symbol, End };

struct TQbToken {
    TQbTokenKind Kind = TQbTokenKind::End;
    QString Text;  // as written
    QString Value; // a name without its quotes; otherwise as written
    int Pos = 0;   // offset of the first character in the text
    int Len = 0;

    bool IsName() const { return Kind == TQbTokenKind::Name || Kind == TQbTokenKind::QuotedName; }
    // A plain name that equals Word, ignoring case.
    bool Is(const char *Word) const;
    bool IsSymbol(const char *S) const { return Kind == TQbTokenKind::Symbol && Text == QLatin1String(S); }
};

// The tokens, the End token last (at the end of the text). False with a
// message and the position when a quote or comment is not closed.
bool QbTokenize(const QString &Sql, std::vector<TQbToken> &Tokens, QString &Msg, int &ErrorPos);

// True when a condition holds OR outside parentheses, so it must be put in
// parentheses before it is joined to others by AND.
bool QbHasTopLevelOr(const QString &Condition);
