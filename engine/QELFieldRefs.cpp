#include "QELFieldRefs.h"

#include "QELScript.h"
#include "qeltools.h"

#include <algorithm>
#include <vector>

namespace {

bool isWordChar(QChar C) { return C.isLetterOrNumber() || C == QLatin1Char('_'); }

struct TNamedField {
    QString Text;
    int Index;
};

// The names a reference can use: longest first; among equal names the first
// field wins.
std::vector<TNamedField> namesOf(const TFieldMaps &Fields)
{
    std::vector<TNamedField> names;
    for (size_t i = 0; i < Fields.size(); ++i) {
        const QString n = AnsiToWide(Fields[i].Name);
        if (!n.isEmpty())
            names.push_back({n, int(i)});
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const TNamedField &a, const TNamedField &b) { return a.Text.size() > b.Text.size(); });
    return names;
}

bool matchesAt(QStringView E, qsizetype At, const QString &Name)
{
    return At + Name.size() <= E.size() && E.mid(At, Name.size()).compare(Name, Qt::CaseInsensitive) == 0;
}

// The name "NAME" quoted at E[At] names as a run reads it; nullptr when none.
const TNamedField *quotedNameAt(QStringView E, qsizetype At, const std::vector<TNamedField> &Names)
{
    for (const TNamedField &n : Names)
        if (matchesAt(E, At + 1, n.Text) && At + 1 + n.Text.size() < E.size() &&
            E.at(At + 1 + n.Text.size()) == QLatin1Char('"'))
            return &n;
    return nullptr;
}

enum TTextKind { tkPlain, tkQuoted, tkOpenQuote };

// Reads an expression as a run resolves its source field names: Ref(index,
// asText) for every reference, Text(chunk, kind) for the text between them,
// quoted texts whole.
template <class TextFn, class RefFn>
void scanFieldRefs(const QString &Expression, const std::vector<TNamedField> &Names, TextFn Text, RefFn Ref)
{
    const QStringView E(Expression);
    const qsizetype len = E.size();
    qsizetype i = 0;
    while (i < len) {
        const QChar c = E.at(i);
        if (c == QLatin1Char('"')) {
            if (const TNamedField *n = quotedNameAt(E, i, Names)) {
                Ref(n->Index, true);
                i += n->Text.size() + 2;
                continue;
            }
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Literal text is copied as written, its doubled quotes included.
            qsizetype j = i + 1;
            bool closed = false;
            while (j < len) {
                if (E.at(j) == c) {
                    if (j + 1 < len && E.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    closed = true;
                    break;
                }
                ++j;
            }
            Text(E.mid(i, j - i), closed ? tkQuoted : tkOpenQuote);
            i = j;
            continue;
        }
        bool done = false;
        if (i == 0 || !isWordChar(E.at(i - 1)) || !isWordChar(c)) {
            for (const TNamedField &n : Names) {
                if (!matchesAt(E, i, n.Text))
                    continue;
                const qsizetype end = i + n.Text.size();
                if (isWordChar(n.Text.back()) && end < len && isWordChar(E.at(end)))
                    continue;
                if (std::all_of(n.Text.begin(), n.Text.end(), isWordChar)) {
                    // A name followed by "(" is a function call.
                    qsizetype k = end;
                    while (k < len && E.at(k) == QLatin1Char(' '))
                        ++k;
                    if (k < len && E.at(k) == QLatin1Char('('))
                        continue;
                }
                Ref(n.Index, false);
                i = end;
                done = true;
                break;
            }
        }
        if (done)
            continue;
        const qsizetype start = i;
        if (isWordChar(c)) {
            // The rest of a word can start no name.
            while (i < len && isWordChar(E.at(i)))
                ++i;
        } else {
            ++i;
        }
        Text(E.mid(start, i - start), tkPlain);
    }
}

QString accessor(int Index, bool AsText)
{
    return (AsText ? QStringLiteral("GetSFS(") : QStringLiteral("GetSFF(")) + QString::number(Index) +
           QLatin1Char(')');
}

// A closed double-quoted text as the same text in single quotes.
QString singleQuoted(QStringView Quoted)
{
    QString value = Quoted.mid(1, Quoted.size() - 2).toString();
    value.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return QLatin1Char('\'') + value.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The value of a key line, after its first "=".
QString lineValue(const QString &Line) { return Line.mid(Line.indexOf(QLatin1Char('=')) + 1); }

void setLineValue(QString &Line, const QString &Value) { Line = Line.left(Line.indexOf(QLatin1Char('=')) + 1) + Value; }

// A MappedTo value naming the same field under the new names; false when it
// cannot (it named no field before and would name one now, or the other way).
bool renameMappedTo(QString &Value, const TFieldMaps &Fields, const TFieldMaps &Renamed)
{
    const int index = SourceFieldIndex(Fields, Value);
    if (index < 0)
        return SourceFieldIndex(Renamed, Value) < 0;
    const QString name = AnsiToWide(Renamed[size_t(index)].Name);
    if (SourceFieldIndex(Renamed, name) != index)
        return false;
    if (name.compare(Value, Qt::CaseInsensitive) != 0)
        Value = name;
    return true;
}

} // namespace

QString CompileFieldRefs(const QString &Expression, const TFieldMaps &Fields)
{
    QString out;
    out.reserve(Expression.size() + 16);
    scanFieldRefs(
        Expression, namesOf(Fields), [&](QStringView Text, TTextKind) { out += Text; },
        [&](int Index, bool AsText) { out += accessor(Index, AsText); });
    return out;
}

bool RenameFieldRefs(QString &Expression, const TFieldMaps &Fields, const TFieldMaps &Renamed)
{
    if (Renamed.size() != Fields.size())
        return false;
    const std::vector<TNamedField> renamed = namesOf(Renamed);
    // What a run must read from the new text: the old text's accessors.
    QString out, expected;
    bool ok = true;
    scanFieldRefs(
        Expression, namesOf(Fields),
        [&](QStringView Text, TTextKind Kind) {
            const bool wouldName = Kind != tkPlain && Text.front() == QLatin1Char('"') &&
                                   quotedNameAt(Text, 0, renamed) != nullptr;
            if (wouldName && Kind == tkOpenQuote)
                ok = false;
            const QString text = wouldName ? singleQuoted(Text) : Text.toString();
            out += text;
            expected += text;
        },
        [&](int Index, bool AsText) {
            const QString name = AnsiToWide(Renamed[size_t(Index)].Name);
            out += AsText ? QLatin1Char('"') + name + QLatin1Char('"') : name;
            expected += accessor(Index, AsText);
        });
    if (!ok || CompileFieldRefs(out, Renamed) != expected)
        return false;
    Expression = out;
    return true;
}

bool RenameFieldRule(TMappingType Mapping, QString &MappedTo, QString &Expression, const TFieldMaps &Fields,
                     const TFieldMaps &Renamed)
{
    QString mappedTo = MappedTo, expression = Expression;
    if (Mapping == mtMappedTo) {
        if (!renameMappedTo(mappedTo, Fields, Renamed))
            return false;
    } else if (!mappedTo.isEmpty()) {
        // Another kind's source field only shows where the field was mapped
        // (an empty one none, even where a source field has no name).
        renameMappedTo(mappedTo, Fields, Renamed);
    }
    // Only a Calculated field's names are references; other kinds are read as written.
    if (Mapping == mtCalculated && !RenameFieldRefs(expression, Fields, Renamed))
        return false;
    MappedTo = mappedTo;
    Expression = expression;
    return true;
}

bool RenameScriptSourceFields(QStringList &Lines, const TFieldMaps &Fields, const TFieldMaps &Renamed)
{
    if (Renamed.size() != Fields.size())
        return false;
    const TSourceFieldRefLines refs = SourceFieldRefLines(Lines);
    QStringList lines = Lines;
    for (size_t n = 0; n < refs.SourceFields.size() && n < Renamed.size(); ++n)
        lines[refs.SourceFields[n]] = QLatin1Char(':') + AnsiToWide(Renamed[n].Name) +
                                      QStringLiteral("=[%1,%2]").arg(Fields[n].StartPos).arg(Fields[n].EndPos);
    for (const qsizetype at : refs.Filters) {
        QString filter = lineValue(lines[at]);
        if (!RenameFieldRefs(filter, Fields, Renamed))
            return false;
        setLineValue(lines[at], filter);
    }
    for (const TFieldBlockLines &b : refs.Blocks) {
        const QString mappedTo = b.MappedTo >= 0 ? lineValue(lines[b.MappedTo]) : QString();
        const QString expression = b.Calculated >= 0 ? lineValue(lines[b.Calculated]) : QString();
        QString newMappedTo = mappedTo, newExpression = expression;
        if (!RenameFieldRule(b.Mapping, newMappedTo, newExpression, Fields, Renamed))
            return false;
        // A value the block does not write cannot change.
        if ((b.MappedTo < 0 && newMappedTo != mappedTo) || (b.Calculated < 0 && newExpression != expression))
            return false;
        if (b.MappedTo >= 0)
            setLineValue(lines[b.MappedTo], newMappedTo);
        if (b.Calculated >= 0)
            setLineValue(lines[b.Calculated], newExpression);
    }
    Lines = lines;
    return true;
}
