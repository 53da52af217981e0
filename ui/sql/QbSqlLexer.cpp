/*
 * Scans SQL text left to right in one pass, producing tokens with their offsets; on success the
 * list ends with an End token whose position is the text's length. Blanks and comments are
 * skipped, quoted names get their unquoted value, and multi-character operators come from a fixed
 * list. QbHasTopLevelOr reuses the tokenizer to track parenthesis depth.
 */
#include "QbSqlLexer.h"

bool TQbToken::Is(const char *Word) const
{
    return Kind == TQbTokenKind::Name && Text.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
}

namespace {
// @ and # may start a name, so @p or #tmp is read as one token; $ may only follow the first
// character.
bool nameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#'); }
bool namePart(QChar c) { return nameStart(c) || c.isDigit() || c == QLatin1Char('$'); }
} // namespace

bool QbTokenize(const QString &Sql, std::vector<TQbToken> &Tokens, QString &Msg, int &ErrorPos)
{
    Tokens.clear();
    const int n = int(Sql.size());
    int i = 0;
    auto push = [&](TQbTokenKind Kind, int Start, int End, const QString &Value) {
        TQbToken t;
        t.Kind = Kind;
        t.Pos = Start;
        t.Len = End - Start;
        t.Text = Sql.mid(Start, End - Start);
        t.Value = Value;
        Tokens.push_back(t);
    };
    auto fail = [&](int Pos, const QString &Text) {
        Msg = Text;
        ErrorPos = Pos;
        return false;
    };
    while (i < n) {
        const QChar c = Sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && Sql.at(i + 1) == QLatin1Char('-')) {
            // A -- comment runs up to the newline, which is left for the blank branch; at the end
            // of the text it simply stops.
            while (i < n && Sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && Sql.at(i + 1) == QLatin1Char('*')) {
            const int end = int(Sql.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                return fail(i, QStringLiteral("Comment not closed"));
            i = end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
            // The closing quote doubled stands for itself.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString value;
            int j = i + 1;
            for (;;) {
                // An unclosed quote reports the position of its opening character, not the end of
                // the text.
                if (j >= n)
                    return fail(i, c == QLatin1Char('\'') ? QStringLiteral("String not closed")
                                                          : QStringLiteral("Quoted name not closed"));
                if (Sql.at(j) == close) {
                    if (j + 1 < n && Sql.at(j + 1) == close) {
                        value += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += Sql.at(j++);
            }
            if (c == QLatin1Char('\''))
                push(TQbTokenKind::String, i, j + 1, Sql.mid(i, j + 1 - i));
            else
                push(TQbTokenKind::QuotedName, i, j + 1, value);
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && Sql.at(i + 1).isDigit())) {
            int j = i;
            // Digits and dots are taken together, so 1.2.3 is read as one number token.
            while (j < n && (Sql.at(j).isDigit() || Sql.at(j) == QLatin1Char('.')))
                ++j;
            if (j < n && (Sql.at(j) == QLatin1Char('e') || Sql.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (Sql.at(k) == QLatin1Char('+') || Sql.at(k) == QLatin1Char('-')))
                    ++k;
                // The exponent is taken only when a digit follows e and its optional sign; in 1e+x
                // the number ends before e, and e, + and x become further tokens.
                if (k < n && Sql.at(k).isDigit()) {
                    j = k;
                    while (j < n && Sql.at(j).isDigit())
                        ++j;
                }
            }
            push(TQbTokenKind::Number, i, j, Sql.mid(i, j - i));
            i = j;
        } else if (nameStart(c)) {
            int j = i + 1;
            while (j < n && namePart(Sql.at(j)))
                ++j;
            push(TQbTokenKind::Name, i, j, Sql.mid(i, j - i));
            i = j;
        } else {
            static const char *const pairs[] = {"<>", "<=", ">=", "!=", "||", "::", "(+)"};
            int len = 1;
            // Pairs are tried in order; any other character, such as a lone ( or +, becomes a
            // one-character symbol. (+) is kept whole so the parser can spot the outer-join mark.
            for (const char *p : pairs)
                if (Sql.mid(i, int(qstrlen(p))) == QLatin1String(p)) {
                    len = int(qstrlen(p));
                    break;
                }
            push(TQbTokenKind::Symbol, i, i + len, Sql.mid(i, len));
            i += len;
        }
    }
    // With End always last, readers can look one token ahead without checking the size.
    TQbToken end;
    end.Pos = n;
    Tokens.push_back(end);
    return true;
}

bool QbHasTopLevelOr(const QString &Condition)
{
    std::vector<TQbToken> tokens;
    QString msg;
    int pos = 0;
    if (!QbTokenize(Condition, tokens, msg, pos))
        return true; // cannot tell: parentheses keep it whole
    int depth = 0;
    for (const TQbToken &t : tokens) {
        if (t.IsSymbol("("))
            ++depth;
        else if (t.IsSymbol(")"))
            --depth;
        else if (depth == 0 && t.Is("OR"))
            return true;
    }
    return false;
}
