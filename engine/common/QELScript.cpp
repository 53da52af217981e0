#include "QELScript.h"

#include "SqlNames.h"
#include "qeltools.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// One line split as the reader sees it: the key is the text before the first
// "=", trimmed and upper-cased (ASCII only); the value is everything after it.
struct KeyLine {
    QString Key;
    QString Value;
    bool HasEquals = false;
};

QString stripCR(const QString &L)
{
    return L.endsWith(QLatin1Char('\r')) ? L.left(L.size() - 1) : L;
}

KeyLine splitKey(const QString &line)
{
    KeyLine k;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return k;
    k.HasEquals = true;
    k.Key = AsciiUpper(TrimCtl(line.left(eq)));
    k.Value = line.mid(eq + 1);
    return k;
}

QString upperValue(const QString &v) { return TrimCtl(v).toUpper(); }

QString badLine(int index, const QString &line)
{
    return QStringLiteral("Configuration script line %1 is not valid: %2").arg(index + 1).arg(line);
}

// "equals" Booleans: the value must be exactly TRUE or FALSE.
bool boolEquals(const QString &v, bool &target)
{
    const QString u = upperValue(v);
    if (u == QLatin1String("TRUE"))
        target = true;
    else if (u == QLatin1String("FALSE"))
        target = false;
    return true;
}

// "contains" Booleans: a value beginning with TRUE or FALSE counts.
bool boolStarts(const QString &v, bool &target)
{
    const QString u = upperValue(v);
    if (u.startsWith(QLatin1String("TRUE")))
        target = true;
    else if (u.startsWith(QLatin1String("FALSE")))
        target = false;
    return true;
}

bool number(const QString &v, int &target)
{
    int n;
    if (!TryStrToInt(TrimCtl(v), n))
        return false;
    target = n;
    return true;
}

bool byteNumber(const QString &v, uint8_t &target)
{
    int n;
    if (!TryStrToInt(TrimCtl(v), n) || n < 0 || n > 255)
        return false;
    target = uint8_t(n);
    return true;
}

// The keys after a field block's "Field=" line, in the order the editor writes them.
const char *const kBlockKeys[] = {"MAPPING", "MAPPEDTO", "CALCULATED", "FORMAT",
                                  "DEFAULT", "IFNULL",   "IFERROR",    "KEY"};

// The keys of field blocks, which ReadFieldBlocks finds in any section.
bool isBlockKey(const QString &Key)
{
    return Key == QLatin1String("FIELD") || std::any_of(std::begin(kBlockKeys), std::end(kBlockKeys),
                                                        [&](const char *k) { return Key == QLatin1String(k); });
}

// The key readers: false for a value that cannot be read; Known false for a
// key the section does not have.
bool readSourceKey(const KeyLine &k, TImportScript &S, QStringList &select, bool &Known)
{
    TReaderConnection &R = S.Source;
    const QString &key = k.Key;
    const QString &v = k.Value;
    TImportScriptEditorKeys &E = S.Editor;
    if (key == QLatin1String("DATASOURCETYPE")) {
        const QString u = upperValue(v);
        E.DataSourceType = u;
        if (u == QLatin1String("TEXT")) R.SourceType = dsText;
        else if (u == QLatin1String("ODBC")) R.SourceType = dsODBC;
        else if (u == QLatin1String("SQLSERVER")) R.SourceType = dsSqlServer;
        else if (u == QLatin1String("EXCEL")) R.SourceType = dsExcel;
        else if (u == QLatin1String("ACCESS")) R.SourceType = dsAccess;
        else if (u == QLatin1String("DBF")) R.SourceType = dsDbf;
        // any other type (ORACLE among them) leaves the caller's choice
        return true;
    }
    if (key == QLatin1String("EXCELVERSION")) return byteNumber(v, R.ExcelVersion);
    if (key == QLatin1String("ACCESSVERSION")) return byteNumber(v, R.AccessVersion);
    if (key == QLatin1String("FILEENCODING")) {
        uint8_t e = 0;
        if (!byteNumber(v, e) || e > feUtf32BE)
            return false;
        if (e != feDetect) // 0 means "none chosen": keep the caller's choice
            R.FileEncoding = e;
        return true;
    }
    if (key == QLatin1String("CROSSTABLE")) return boolEquals(v, R.CrossTable);
    if (key == QLatin1String("FIRSTFIELD")) return number(v, R.FirstField);
    if (key == QLatin1String("BLOCKS")) return number(v, R.Blocks);
    if (key == QLatin1String("BLOCKLENGTH")) return number(v, R.BlockLength);
    if (key == QLatin1String("HEADERLINES")) return number(v, R.HeaderLines);
    if (key == QLatin1String("FOOTERLINES")) return number(v, R.FooterLines);
    if (key == QLatin1String("DELIMITED")) return boolEquals(v, R.Delimited);
    if (key == QLatin1String("DELIMITER")) { R.Delimiter = WideToAnsi(v); return true; }
    if (key == QLatin1String("QUOTE")) { R.Quote = WideToAnsi(v); return true; }
    if (key == QLatin1String("LINETERMINATOR")) { R.LineTerminator = WideToAnsi(v); return true; }
    if (key == QLatin1String("SOURCEFILE")) { R.SourceFile = WideToAnsi(v); return true; }
    if (key == QLatin1String("SOURCETABLE")) { R.SourceTable = WideToAnsi(v); return true; }
    if (key == QLatin1String("SELECTSTATEMENT")) { select << v; return true; }
    if (key == QLatin1String("SOURCEISTABLE")) return boolStarts(v, R.SourceIsTable);
    if (key == QLatin1String("FILTER")) { S.Filter = v; return true; }
    if (key == QLatin1String("FILEMASK")) { R.FileMask = WideToAnsi(v); return true; }
    if (key == QLatin1String("FILEUSEMASK")) return boolStarts(v, R.FileUseMask);
    if (key == QLatin1String("DISABLEBULKFETCH")) return boolStarts(v, R.DisableBulkFetch);
    if (key == QLatin1String("WRITEREJECTED")) return boolStarts(v, S.WriteRejected);
    if (key == QLatin1String("ABORTONERROR")) return boolStarts(v, S.AbortOnError);
    if (key == QLatin1String("SOURCETABLES")) { R.SourceTables = WideToAnsi(v); return true; }
    if (key == QLatin1String("ODBCUSEMASK")) return boolStarts(v, R.OdbcUseMask);
    if (key == QLatin1String("ODBCMASK")) { R.OdbcMask = WideToAnsi(v); return true; }
    if (key == QLatin1String("ODBCDSNNAME")) { E.SourceServerName = WideToAnsi(v); return true; }
    if (key == QLatin1String("DATABASE")) { E.SourceDatabase = WideToAnsi(v); return true; }
    if (key == QLatin1String("USERNAME")) { E.SourceUserName = WideToAnsi(v); return true; }
    if (key == QLatin1String("PASSWORD")) { E.SourcePassword = WideToAnsi(v); return true; }
    if (key == QLatin1String("DIRECTORY")) { E.Directory = WideToAnsi(v); return true; }
    if (key == QLatin1String("SHOWSYSTEMTABLES")) {
        const QString u = upperValue(v);
        if (u.startsWith(QLatin1String("TRUE")) || u.startsWith(QLatin1String("FALSE")))
            E.ShowSystemTables = u.startsWith(QLatin1String("TRUE"));
        return true;
    }
    if (key == QLatin1String("EXCELSHEET"))
        return true; // written by older configurations, read by nobody
    Known = isBlockKey(key);
    return true;
}

bool readTargetKey(const KeyLine &k, TImportScript &S, bool &Known)
{
    const QString &key = k.Key;
    const QString &v = k.Value;
    if (key == QLatin1String("REJECTEDDELIMITER")) { S.Source.RejectedDelimiter = v; return true; }
    if (key == QLatin1String("REJECTEDQUOTE")) { S.Source.RejectedQuote = v; return true; }
    if (key == QLatin1String("TARGETTABLE")) { S.DataTarget.TargetTable = WideToAnsi(v); return true; }
    if (key == QLatin1String("TRANSFORMATIONTYPE")) {
        const QString u = upperValue(v);
        if (u == QLatin1String("ADD")) S.DataTarget.TransformationType = ttADD;
        else if (u == QLatin1String("ADDONLY")) S.DataTarget.TransformationType = ttADDONLY;
        else if (u == QLatin1String("UPDATE")) S.DataTarget.TransformationType = ttUPDATE;
        else if (u == QLatin1String("DELETE")) S.DataTarget.TransformationType = ttDELETE;
        else if (u == QLatin1String("ADDUPDATE")) S.DataTarget.TransformationType = ttADDUPDATE;
        return true;
    }
    if (key == QLatin1String("USEORACLEDIRECTPATH")) return boolEquals(v, S.UseOracleDirectPath);
    if (key == QLatin1String("COMMITDATA")) return boolEquals(v, S.CommitData);
    if (key == QLatin1String("FIRETRIGGERS")) return boolEquals(v, S.FireTriggers);
    if (key == QLatin1String("KEEPIDENTITY")) return boolEquals(v, S.KeepIdentity);
    if (key == QLatin1String("KEEPNULLS")) return boolEquals(v, S.KeepNulls);
    if (key == QLatin1String("CHECKCONSTRAINTS")) return boolEquals(v, S.CheckConstraints);
    if (key == QLatin1String("BATCHSIZE")) return number(v, S.BatchSize);
    if (key == QLatin1String("SQL_SEPARATOR")) { S.SqlSeparator = WideToAnsi(upperValue(v)); return true; }
    TImportScriptEditorKeys &E = S.Editor;
    if (key == QLatin1String("DATATARGETTYPE")) { E.DataTargetType = upperValue(v); return true; }
    if (key == QLatin1String("SERVER")) { E.TargetServer = WideToAnsi(v); return true; }
    if (key == QLatin1String("DATABASE")) { E.TargetDatabase = WideToAnsi(v); return true; }
    if (key == QLatin1String("USERNAME")) { E.TargetUserName = WideToAnsi(v); return true; }
    if (key == QLatin1String("PASSWORD")) { E.TargetPassword = WideToAnsi(v); return true; }
    Known = isBlockKey(key);
    return true;
}

// ":NAME=[start,end]". Split at the last "=[": names taken from a file's
// first line may themselves hold "=" (and even "=[").
bool readSourceField(const QString &U, TFieldMaps &fields)
{
    const qsizetype open = U.lastIndexOf(QLatin1String("=["));
    if (open < 0 || !U.endsWith(QLatin1Char(']')))
        return false;
    const qsizetype comma = U.indexOf(QLatin1Char(','), open);
    if (comma < 0)
        return false;
    TFieldMap m;
    int start, end;
    if (!TryStrToInt(TrimCtl(U.mid(open + 2, comma - open - 2)), start)
        || !TryStrToInt(TrimCtl(U.mid(comma + 1, U.size() - comma - 2)), end))
        return false;
    m.Name = WideToAnsi(U.mid(1, open - 1));
    m.StartPos = start;
    m.EndPos = end;
    fields.push_back(std::move(m));
    return true;
}

bool isSectionLine(const QString &line)
{
    return !line.contains(QLatin1Char('=')) && !IsBlankText(line);
}

// A warning of the reading and the line it names (0-based), to say them in
// the order of the lines.
struct TLineWarning {
    int Line;
    QString Text;
};
void unreadBlockKeyWarnings(const QStringList &Lines, std::vector<TLineWarning> &Out);

} // namespace

namespace {

// Walks a script as the reader reads it: Key(section, written, index, line)
// for every line holding "=" outside the SQL sections (the section
// upper-cased, any text, empty before the first; written: its line trimmed),
// stopping when it returns false; Sql(after, line) for every non-empty SQL
// line, taken as written.
template <class KeyFn, class SqlFn>
bool walkScript(const QStringList &Lines, KeyFn Key, SqlFn Sql)
{
    QString section, written;
    for (int i = 0; i < Lines.size(); ++i) {
        const QString line = stripCR(Lines.at(i));
        const QString trimmed = TrimCtl(line);
        if (trimmed.isEmpty())
            continue;
        if (!trimmed.contains(QLatin1Char('='))) {
            section = AsciiUpper(trimmed);
            written = trimmed;
            if (section == QLatin1String("SQLBEFORE")) {
                // SQL lines are taken as written, never read as keys.
                int j = i + 1;
                for (; j < Lines.size(); ++j) {
                    const QString sql = stripCR(Lines.at(j));
                    if (AsciiUpper(TrimCtl(sql)) == QLatin1String("SQLAFTER"))
                        break;
                    if (!sql.isEmpty())
                        Sql(false, sql);
                }
                i = j - 1; // the SqlAfter line, if any, is read next
            } else if (section == QLatin1String("SQLAFTER")) {
                for (int j = i + 1; j < Lines.size(); ++j) {
                    const QString sql = stripCR(Lines.at(j));
                    if (!sql.isEmpty())
                        Sql(true, sql);
                }
                break;
            }
            continue;
        }
        if (!Key(section, written, i, line))
            return false;
    }
    return true;
}

} // namespace

bool ReadImportScript(const QStringList &Lines, TImportScript &S, QString &Msg)
{
    S.SourceFields.clear();
    S.Editor = {};
    S.SqlBefore.clear();
    S.SqlAfter.clear();
    S.SqlSeparator.clear();
    S.UseOracleDirectPath = S.FireTriggers = S.KeepIdentity = S.KeepNulls = S.CheckConstraints = false;
    S.BatchSize = 0;
    S.DataTarget.TargetTable.clear();
    S.Source.SourceTable.clear();
    S.Source.SourceFile.clear();
    S.Source.CrossTable = false;

    S.Warnings.clear();
    std::vector<TLineWarning> warnings;
    QStringList select;
    const bool read = walkScript(
        Lines,
        [&](const QString &section, const QString &written, int i, const QString &line) {
            bool ok = true, known = true;
            const KeyLine k = splitKey(line);
            const QString key = TrimCtl(line.left(line.indexOf(QLatin1Char('='))));
            if (section == QLatin1String("DATASOURCE")) {
                ok = readSourceKey(k, S, select, known);
            } else if (section == QLatin1String("DATATARGET")) {
                ok = readTargetKey(k, S, known);
            } else if (section == QLatin1String("SOURCEFIELDS")) {
                ok = readSourceField(TrimCtl(line).toUpper(), S.SourceFields);
            } else if (!isBlockKey(k.Key)) {
                // Field blocks are read in any section; other keys only in their own.
                warnings.push_back({i, section.isEmpty()
                                           ? QStringLiteral("Configuration script line %1: key %2 stands before "
                                                            "the first section, ignored")
                                                 .arg(i + 1)
                                                 .arg(key)
                                           : QStringLiteral("Configuration script line %1: key %2 stands in section "
                                                            "%3, which is not read, ignored")
                                                 .arg(i + 1)
                                                 .arg(key, written)});
            }
            if (!ok)
                Msg = badLine(i, line);
            else if (!known) // a misspelt key would otherwise go unnoticed
                warnings.push_back(
                    {i, QStringLiteral("Configuration script line %1: unknown key %2, ignored").arg(i + 1).arg(key)});
            return ok;
        },
        [&](bool after, const QString &sql) { (after ? S.SqlAfter : S.SqlBefore) << sql; });
    if (!read)
        return false;
    // Block keys that no block takes: said with the others, in line order.
    unreadBlockKeyWarnings(Lines, warnings);
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const TLineWarning &A, const TLineWarning &B) { return A.Line < B.Line; });
    for (TLineWarning &w : warnings)
        S.Warnings << std::move(w.Text);
    QString statement;
    for (const QString &l : select)
        statement += l + QLatin1String("\r\n");
    S.Source.SelectStatement = WideToAnsi(statement);
    return true;
}

qsizetype FieldBlocksEnd(const QStringList &Lines)
{
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QString u = AsciiUpper(TrimCtl(stripCR(Lines.at(i))));
        if (u == QLatin1String("SQLBEFORE") || u == QLatin1String("SQLAFTER"))
            return i;
    }
    return Lines.size();
}

QStringList FieldBlockNames(const QStringList &Lines)
{
    QStringList names;
    const qsizetype limit = FieldBlocksEnd(Lines);
    for (qsizetype i = 0; i < limit; ++i) {
        const KeyLine k = splitKey(stripCR(Lines.at(i)));
        const QString name = TrimCtl(k.Value);
        // Names that differ in letter case may be two columns (PostgreSQL's id and "ID").
        if (k.Key == QLatin1String("FIELD") && !name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

QString UnknownSourceFieldText(const QString &Field, const QString &MappedTo)
{
    return QStringLiteral("Target field: ") + Field + QStringLiteral(" is mapped to \"") + MappedTo +
           QStringLiteral("\", which is not a source field");
}

namespace {

// Reads the block whose "Field=" line is Lines[Start] into D: the eight
// lines after it that are not blank, each key once, up to a section line or
// the next block.
// At[n] is the line of the n-th key (MAPPING, MAPPEDTO, CALCULATED, FORMAT,
// DEFAULT, IFNULL, IFERROR, KEY), -1 when the block has none.
bool readFieldBlock(const QStringList &Lines, qsizetype Start, qsizetype Limit, TQELFieldDef &D, qsizetype (&At)[8],
                    QString &Msg, qsizetype *ScanEnd = nullptr)
{
    std::fill(std::begin(At), std::end(At), qsizetype(-1));
    int taken = 0;
    qsizetype i = Start + 1;
    for (; i < Limit && taken < 8; ++i) {
        const QString line = stripCR(Lines.at(i));
        if (IsBlankText(line))
            continue; // a blank line must not push a key out of its block
        ++taken;
        if (isSectionLine(line))
            break;
        const KeyLine k = splitKey(line);
        if (k.Key == QLatin1String("FIELD"))
            break; // the block was cut short: the next one starts here
        int which = -1;
        for (int n = 0; n < 8; ++n)
            if (k.Key == QLatin1String(kBlockKeys[n]))
                which = n;
        if (which < 0 || At[which] >= 0)
            continue;
        At[which] = i;
        bool ok = true;
        switch (which) {
        case 0: D.MappingType = MappingKindFromText(TrimCtl(k.Value), &ok); break;
        case 1: D.MappedTo = k.Value; break;
        case 2: D.Expression = k.Value; break;
        case 3: D.Format = k.Value; break;
        case 4: D.Default = k.Value; break;
        case 5: D.IfNull = NullActionFromText(TrimCtl(k.Value), &ok); break;
        case 6: D.IfError = ErrorActionFromText(TrimCtl(k.Value), &ok); break;
        case 7: {
            const QString u = upperValue(k.Value);
            if (u == QLatin1String("TRUE"))
                D.Key = true;
            else if (u == QLatin1String("FALSE"))
                D.Key = false;
            else
                ok = false;
            break;
        }
        }
        if (!ok) {
            Msg = badLine(int(i), line);
            return false;
        }
    }
    if (ScanEnd)
        *ScanEnd = i;
    return true;
}

void unreadBlockKeyWarnings(const QStringList &Lines, std::vector<TLineWarning> &Out)
{
    const qsizetype limit = FieldBlocksEnd(Lines);
    // For each line: 1 read by its block, 2 looked at by a block (a key given
    // twice), 0 in no block.
    std::vector<char> state(static_cast<size_t>(limit), 0);
    std::vector<QString> blockOf(static_cast<size_t>(limit));
    for (qsizetype i = 0; i < limit; ++i) {
        const KeyLine k = splitKey(stripCR(Lines.at(i)));
        if (k.Key != QLatin1String("FIELD"))
            continue;
        TQELFieldDef d;
        qsizetype at[8];
        qsizetype end = i + 1;
        QString msg;
        if (!readFieldBlock(Lines, i, limit, d, at, msg, &end))
            return; // the configuration is not valid: that is what is said of it
        for (qsizetype j = i + 1; j < end; ++j) {
            state[size_t(j)] = 2;
            blockOf[size_t(j)] = TrimCtl(k.Value);
        }
        for (qsizetype j : at)
            if (j >= 0)
                state[size_t(j)] = 1;
    }
    for (qsizetype i = 0; i < limit; ++i) {
        const QString line = stripCR(Lines.at(i));
        const KeyLine k = splitKey(line);
        if (!k.HasEquals || k.Key == QLatin1String("FIELD") || !isBlockKey(k.Key) || state[size_t(i)] == 1)
            continue;
        const QString key = TrimCtl(line.left(line.indexOf(QLatin1Char('='))));
        Out.push_back({int(i), state[size_t(i)] == 2
                                   ? QStringLiteral("Configuration script line %1: key %2 is given twice in the block "
                                                    "of field %3; the first counts, this one is ignored")
                                         .arg(i + 1)
                                         .arg(key, blockOf[size_t(i)])
                                   : QStringLiteral("Configuration script line %1: key %2 belongs to no field block "
                                                    "(a block is its Field= line and the eight lines after it, blank "
                                                    "lines not counted), ignored")
                                         .arg(i + 1)
                                         .arg(key)});
    }
}

} // namespace

int SourceFieldIndex(const TFieldMaps &SourceFields, const QString &Name)
{
    for (size_t n = SourceFields.size(); n-- > 0;)
        if (AnsiToWide(SourceFields[n].Name).compare(Name, Qt::CaseInsensitive) == 0)
            return int(n);
    return -1;
}

namespace {
// A block name in double quotes or brackets without them; any other as it is.
QString unquotedBlockName(const QString &Name)
{
    TSqlNameParts parts;
    return ParseSqlName(Name, parts) && parts.size() == 1 && parts.first().Quoted ? parts.first().Text : Name;
}
} // namespace

bool FieldBlockNamesColumn(const QString &Block, const QString &Column)
{
    const QString name = TrimCtl(Block);
    return name.compare(Column, Qt::CaseInsensitive) == 0 ||
           unquotedBlockName(name).compare(Column, Qt::CaseInsensitive) == 0;
}

std::vector<qsizetype> FieldBlockLines(const QStringList &Lines, const TQELFieldDefs &Defs)
{
    const qsizetype limit = FieldBlocksEnd(Lines);
    // Looked up by name, not searched for each field: a table of a thousand
    // columns has a script of ten thousand lines.
    QHash<QString, qsizetype> exact;
    QHash<QString, QList<qsizetype>> folded;
    for (qsizetype i = 0; i < limit; ++i) {
        const KeyLine k = splitKey(stripCR(Lines.at(i)));
        if (k.Key != QLatin1String("FIELD"))
            continue;
        const QString name = TrimCtl(k.Value);
        // A name written in quotes names the column too, unless a block
        // names it as it stands.
        QStringList forms{name};
        if (unquotedBlockName(name) != name)
            forms << unquotedBlockName(name);
        for (const QString &n : forms) {
            if (!exact.contains(n))
                exact.insert(n, i);
            QList<qsizetype> &same = folded[n.toCaseFolded()];
            if (!same.contains(i))
                same << i;
        }
    }
    // A column's block is the first that names it without regard to case.
    // Of columns that differ only in letter case (PostgreSQL's id and "ID"),
    // each takes the block that names it as it is spelled; a block that
    // names them only without regard to case goes to the first of them
    // without one, so each keeps its own values.
    std::vector<qsizetype> at(Defs.size(), -1);
    QHash<QString, int> spellings;
    for (const TQELFieldDef &D : Defs)
        ++spellings[D.Name.toCaseFolded()];
    QSet<qsizetype> taken;
    for (size_t d = 0; d < Defs.size(); ++d) {
        const QString key = Defs[d].Name.toCaseFolded();
        if (spellings.value(key) < 2)
            at[d] = folded.value(key).value(0, -1);
        else if (const auto it = exact.constFind(Defs[d].Name); it != exact.cend() && !taken.contains(*it))
            taken << (at[d] = *it);
    }
    for (size_t d = 0; d < Defs.size(); ++d) {
        if (at[d] >= 0 || spellings.value(Defs[d].Name.toCaseFolded()) < 2)
            continue;
        for (qsizetype line : folded.value(Defs[d].Name.toCaseFolded()))
            if (!taken.contains(line)) {
                taken << (at[d] = line);
                break;
            }
    }
    return at;
}

QStringList UnmatchedFieldBlockWarnings(const QStringList &Lines, const TQELFieldDefs &Defs, const QString &Table)
{
    QStringList warnings;
    for (const QString &block : FieldBlockNames(Lines)) {
        const bool named = std::any_of(Defs.cbegin(), Defs.cend(),
                                       [&](const TQELFieldDef &D) { return FieldBlockNamesColumn(block, D.Name); });
        if (!named)
            warnings << QStringLiteral("Field block ") + block + QStringLiteral(" names no column of table ") + Table +
                            QStringLiteral("; it is ignored");
    }
    // A block that names several columns only without regard to case.
    const std::vector<qsizetype> at = FieldBlockLines(Lines, Defs);
    for (size_t d = 0; d < Defs.size(); ++d) {
        if (at[d] < 0)
            continue;
        const QString block = TrimCtl(splitKey(stripCR(Lines.at(at[d]))).Value);
        if (block == Defs[d].Name || unquotedBlockName(block) == Defs[d].Name)
            continue;
        QStringList alike{Defs[d].Name};
        for (size_t o = 0; o < Defs.size(); ++o)
            if (o != d && at[o] < 0 && FieldBlockNamesColumn(block, Defs[o].Name))
                alike << Defs[o].Name;
        if (alike.size() > 1)
            warnings << QStringLiteral("Field block ") + block + QStringLiteral(" names the columns ") +
                            alike.join(QStringLiteral(", ")) +
                            QStringLiteral(" of table %1, which differ only in letter case; it is used for %2 alone")
                                .arg(Table, Defs[d].Name);
    }
    return warnings;
}

QString ScriptTargetTable(const QStringList &Lines)
{
    QString table;
    walkScript(
        Lines,
        [&](const QString &section, const QString &, int, const QString &line) {
            const KeyLine k = splitKey(line);
            if (section == QLatin1String("DATATARGET") && k.Key == QLatin1String("TARGETTABLE"))
                table = k.Value;
            return true;
        },
        [](bool, const QString &) {});
    return table;
}

QString NoTargetTableText(const QStringList &Lines)
{
    const QString text = QStringLiteral("The configuration names no target table");
    // A SqlBefore or SqlAfter line makes every line after it SQL: what is
    // recognised stands before it.
    const qsizetype sql = FieldBlocksEnd(Lines);
    const QString sqlText = sql < Lines.size()
                                ? QStringLiteral("its line %1, %2, makes every line after it SQL")
                                      .arg(sql + 1)
                                      .arg(TrimCtl(stripCR(Lines.at(sql))))
                                : QString();
    bool recognised = false;
    for (qsizetype i = 0; i < sql && !recognised; ++i) {
        const QString u = AsciiUpper(TrimCtl(stripCR(Lines.at(i))));
        for (const char *section : {"DATASOURCE", "DATATARGET", "SOURCEFIELDS"})
            recognised = recognised || u == QLatin1String(section);
        recognised = recognised || splitKey(stripCR(Lines.at(i))).Key == QLatin1String("FIELD");
    }
    if (!recognised)
        return text + QStringLiteral(": nothing of its text was recognised as a configuration") +
               (sqlText.isEmpty() ? QStringLiteral(" (no Datasource, DataTarget or SourceFields section, no field "
                                                   "block)")
                                  : QStringLiteral(": ") + sqlText + QStringLiteral("; put the SQL sections last"));
    for (qsizetype i = sql; i < Lines.size(); ++i) {
        const QString line = stripCR(Lines.at(i));
        if (AsciiUpper(TrimCtl(line)) == QLatin1String("DATATARGET") ||
            splitKey(line).Key == QLatin1String("TARGETTABLE"))
            return text + QStringLiteral(": ") + sqlText +
                   QStringLiteral(", the DataTarget keys too; put the SQL sections last");
    }
    return text;
}

QString NoColumnToWriteText(const QString &Table)
{
    return QStringLiteral("No field block maps a column of table ") + Table +
           QStringLiteral(": there is no column to write");
}

bool ReadFieldBlocks(const QStringList &Lines, TQELFieldDefs &Defs, const TFieldMaps &SourceFields, QString &Msg)
{
    const qsizetype limit = FieldBlocksEnd(Lines);
    // A field's source field is the last of its name.
    const std::vector<qsizetype> blocks = FieldBlockLines(Lines, Defs);
    QHash<QString, int> sources;
    for (size_t n = 0; n < SourceFields.size(); ++n)
        sources.insert(AnsiToWide(SourceFields[n].Name).toCaseFolded(), int(n));
    for (size_t d = 0; d < Defs.size(); ++d) {
        TQELFieldDef &D = Defs[d];
        const qsizetype start = blocks[d];
        if (start >= 0) {
            qsizetype at[8];
            if (!readFieldBlock(Lines, start, limit, D, at, Msg))
                return false;
        }
        D.SourceIndex = sources.value(D.MappedTo.toCaseFolded(), -1);
        D.Value.clear();
        D.AnsiValue.clear();
        D.ErrorMessage.clear();
    }
    return true;
}

TSourceFieldRefLines SourceFieldRefLines(const QStringList &Lines)
{
    TSourceFieldRefLines r;
    walkScript(
        Lines,
        [&](const QString &section, const QString &, int i, const QString &line) {
            if (section == QLatin1String("SOURCEFIELDS"))
                r.SourceFields.push_back(i);
            else if (section == QLatin1String("DATASOURCE") && splitKey(line).Key == QLatin1String("FILTER"))
                r.Filters.push_back(i);
            return true;
        },
        [](bool, const QString &) {});
    const qsizetype limit = FieldBlocksEnd(Lines);
    for (qsizetype i = 0; i < limit; ++i) {
        if (splitKey(stripCR(Lines.at(i))).Key != QLatin1String("FIELD"))
            continue;
        TQELFieldDef d;
        qsizetype at[8];
        QString msg;
        readFieldBlock(Lines, i, limit, d, at, msg);
        r.Blocks.push_back({at[1], at[2], d.MappingType});
    }
    return r;
}
