/*
 * Converts the mapping editor's state to and from the lines of an import script, and script lines
 * to and from file bytes. WriteImpEdScript completes a copy of the source connection and emits the
 * Datasource, SourceFields, DataTarget, field-block, SqlBefore and SqlAfter sections in a fixed
 * order through TWriter. ReadImpEdScript seeds a TImportScript with the editor's values and
 * resets, lets ReadImportScript apply the script over them, then builds a copy of S and moves it
 * into S only on success. The password helpers share one scan that stops at the first SQL section,
 * so masking and unmasking touch the same lines.
 */
#include "ImpEdScriptText.h"

#include "ImpEdInternal.h"
#include "ImpEdSourceGrid.h"
#include "SqlScriptRun.h"
#include "QELFieldRefs.h"
#include "QELScript.h"
#include "QelFileReader.h"
#include "qeltools.h"

#include <QStringDecoder>

// Only empty or zero members change; set ones are kept, e.g. Blocks=3 stays 3 while Blocks=0
// becomes 1. The editor runs this on a copy before writing and on its own connection in
// GetSourceConnection.
void CompleteSourceConnection(TReaderConnection &C)
{
    if (C.Delimiter.isEmpty())
        C.Delimiter = " ";
    if (C.Quote.isEmpty())
        C.Quote = " ";
    if (C.FirstField == 0)
        C.FirstField = 1;
    if (C.Blocks == 0)
        C.Blocks = 1;
    if (C.BlockLength == 0)
        C.BlockLength = 1;
}

// dsText, dsNone and any type not listed all give "TEXT"; ReadImpEdScript compares against these
// same words.
QString SourceTypeWord(TDataSourceType T)
{
    switch (T) {
    case dsODBC: return QStringLiteral("ODBC");
    case dsExcel: return QStringLiteral("EXCEL");
    case dsAccess: return QStringLiteral("ACCESS");
    case dsDbf: return QStringLiteral("DBF");
    case dsSqlServer: return QStringLiteral("SQLSERVER");
    case dsOracle: return QStringLiteral("ORACLE");
    default: return QStringLiteral("TEXT");
    }
}

// dtNone and any other type give "UNKNOWN", which ReadImpEdScript turns back into dtNone when it
// parses connections.
QString TargetTypeWord(TDataTargetType T)
{
    switch (T) {
    case dtODBC: return QStringLiteral("ODBC");
    case dtOracle: return QStringLiteral("ORACLE");
    case dtSqlServer: return QStringLiteral("SQLSERVER");
    default: return QStringLiteral("UNKNOWN");
    }
}

namespace {

QString boolText(bool B)
{
    return B ? QStringLiteral("True") : QStringLiteral("False");
}

// Collects the script's lines. Every key overload ends in the QString one, which passes the value
// through SingleLine before appending it to "Key=". QByteArray values go through AnsiToWide, bools
// become True or False, and ints are written in decimal.
class TWriter {
public:
    QStringList Lines;
    void line(const QString &Text = QString()) { Lines << Text; }
    void key(const char *Key, const QString &Value) { Lines << QLatin1String(Key) + SingleLine(Value); }
    void key(const char *Key, const QByteArray &Value) { key(Key, AnsiToWide(Value)); }
    void key(const char *Key, bool Value) { key(Key, boolText(Value)); }
    void key(const char *Key, int Value) { key(Key, QString::number(Value)); }
    // Each stored entry is split with TextLines and blank pieces are dropped. An entry holding
    // several lines is therefore written as several script lines, and blank lines inside SQL are
    // not written at all.
    void sql(const QStringList &Sql)
    {
        for (const QString &l : Sql)
            for (const QString &part : TextLines(l))
                if (!IsBlankText(part))
                    line(part);
    }
};

} // namespace

QStringList WriteImpEdScript(const TImpEdScript &S)
{
    // Defaults are filled on a copy, so the script shows them while S keeps its own values.
    TReaderConnection src = S.Source;
    CompleteSourceConnection(src);
    TWriter w;
    w.line(QStringLiteral("Datasource"));
    w.line();
    w.key("DataSourceType=", SourceTypeWord(src.SourceType));
    w.key("OdbcDsnName=", src.ServerName);
    w.key("Database=", src.Database);
    w.key("UserName=", src.UserName);
    w.key("Password=", src.Password);
    w.key("SourceIsTable=", src.SourceIsTable);
    w.key("SourceTable=", src.SourceTable);
    w.key("SourceTables=", src.SourceTables);
    w.key("OdbcUseMask=", src.OdbcUseMask);
    w.key("OdbcMask=", src.OdbcMask);
    w.key("ShowSystemTables=", src.ShowSystemTables);
    w.key("DisableBulkFetch=", src.DisableBulkFetch);
    w.key("ExcelVersion=", int(src.ExcelVersion));
    w.key("AccessVersion=", int(src.AccessVersion));
    // A multi-line statement is written as one SelectStatement= key per text line; "SELECT a" and
    // "FROM t" on two lines give two keys.
    for (const QString &l : TextLines(AnsiToWide(src.SelectStatement)))
        w.key("SelectStatement=", l);
    w.key("Delimited=", src.Delimited);
    w.key("Delimiter=", src.Delimiter);
    w.key("Quote=", src.Quote);
    w.key("CrossTable=", src.CrossTable);
    w.key("FirstField=", src.FirstField);
    w.key("Blocks=", src.Blocks);
    w.key("BlockLength=", src.BlockLength);
    w.key("FileEncoding=", int(src.FileEncoding));
    w.key("HeaderLines=", src.HeaderLines);
    w.key("FooterLines=", src.FooterLines);
    w.key("SourceFile=", src.SourceFile);
    w.key("Directory=", src.SourceDirectory);
    // The filter, AbortOnError and WriteRejected come from S and its target settings, but they are
    // written inside the Datasource section.
    w.key("Filter=", S.Filter);
    w.key("FileUseMask=", src.FileUseMask);
    w.key("AbortOnError=", S.Target.AbortOnError);
    w.key("WriteRejected=", S.Target.WriteRejected);
    w.key("FileMask=", src.FileMask);
    w.key("LineTerminator=", src.LineTerminator);
    w.line();
    w.line(QStringLiteral("SourceFields"));
    w.line();
    // One line per source field, e.g. a field CODE spanning characters 1 to 5 gives ":CODE=[1,5]".
    for (const TFieldMap &f : S.SourceFields)
        w.line(QLatin1Char(':') + SingleLine(AnsiToWide(f.Name)) + QStringLiteral("=[%1,%2]").arg(f.StartPos).arg(f.EndPos));
    w.line();
    w.line(QStringLiteral("DataTarget"));
    w.line();
    const TTargetSettings &t = S.Target;
    w.key("DataTargetType=", TargetTypeWord(t.TargetType));
    w.key("Server=", t.TargetRec.Server);
    w.key("Database=", t.TargetRec.Database);
    w.key("Password=", t.TargetRec.Password);
    w.key("UserName=", t.TargetRec.UserName);
    w.key("TargetTable=", t.TargetRec.TargetTable);
    // Only transformation types up to ttDELETE in enum order get a word; a later value leaves the
    // key out.
    if (t.TargetRec.TransformationType <= ttDELETE)
        w.key("TransformationType=", TransformationTypeWord(t.TargetRec.TransformationType));
    w.key("RejectedDelimiter=", t.RejectedDelimiter);
    w.key("RejectedQuote=", t.RejectedQuote);
    w.key("UseOracleDirectPath=", t.UseOracleDirectPath);
    w.key("CommitData=", t.CommitData);
    w.key("FireTriggers=", t.FireTriggers);
    w.key("KeepIdentity=", t.KeepIdentity);
    w.key("KeepNulls=", t.KeepNulls);
    w.key("CheckConstraints=", t.CheckConstraints);
    w.key("BatchSize=", t.BatchSize);
    w.key("SQL_SEPARATOR=", t.SqlSeparator);
    w.line();
    // Field blocks are written only while the list is open; otherwise the section holds just its
    // blank lines.
    if (S.FieldsListOpen)
        for (const TFieldRow &r : S.Rows) {
            w.key("Field=", r.Field);
            w.key("Mapping=", r.MappingType);
            w.key("MappedTo=", r.MappedTo);
            w.key("Calculated=", r.Expression);
            w.key("Format=", r.DateFormat);
            w.key("Default=", r.Default);
            w.key("IfNull=", r.IfNull);
            w.key("IfError=", r.IfError);
            w.key("Key=", r.Key);
            w.line();
        }
    w.line();
    w.line(QStringLiteral("SqlBefore"));
    w.line();
    w.sql(S.SqlBefore);
    w.line();
    w.line(QStringLiteral("SqlAfter"));
    w.line();
    w.sql(S.SqlAfter);
    return w.Lines;
}

bool ReadImpEdScript(const QStringList &Lines, bool ParseConnection, bool DisableDataSource, TImpEdScript &S,
                     QString &Msg)
{
    // The editor's resets, then the script over them.
    TImportScript read;
    // The reader starts from the editor's source with the encoding reset to feDetect. The
    // rejected-records format travels in the source record. CommitData and AbortOnError start
    // false and WriteRejected starts true, so a script without those keys leaves them so.
    read.Source = S.Source;
    read.Source.FileEncoding = feDetect;
    read.Source.RejectedDelimiter = S.Target.RejectedDelimiter;
    read.Source.RejectedQuote = S.Target.RejectedQuote;
    read.DataTarget = S.Target.TargetRec;
    read.Filter = S.Filter;
    read.CommitData = false;
    read.AbortOnError = false;
    read.WriteRejected = true;
    // A failing script returns here, before S is touched, with the reader's message in Msg.
    if (!ReadImportScript(Lines, read, Msg))
        return false;

    const TImportScriptEditorKeys &ed = read.Editor;
    // All changes go to this copy and reach S only at the final move.
    TImpEdScript r = S;
    r.Source = read.Source;
    // With ParseConnection the type starts at dsNone, so only a word from the script sets it;
    // without it, the current type stays. The file-type words still apply either way unless
    // DisableDataSource is set. For example, with both flags false, "EXCEL" gives dsExcel while
    // "ODBC" keeps the current type.
    TDataSourceType source = ParseConnection ? dsNone : S.Source.SourceType;
    const QString &sw = ed.DataSourceType;
    if (!DisableDataSource) {
        if (sw == QLatin1String("TEXT")) source = dsText;
        else if (sw == QLatin1String("EXCEL")) source = dsExcel;
        else if (sw == QLatin1String("ACCESS")) source = dsAccess;
        else if (sw == QLatin1String("DBF")) source = dsDbf;
    }
    if (ParseConnection) {
        if (sw == QLatin1String("SQLSERVER")) source = dsSqlServer;
        else if (sw == QLatin1String("ODBC")) source = dsODBC;
        else if (sw == QLatin1String("ORACLE")) source = dsOracle;
    }
    r.Source.SourceType = source;
    // These editor keys are optional; only the ones present in the script override the values
    // read.
    if (ed.ShowSystemTables)
        r.Source.ShowSystemTables = *ed.ShowSystemTables;
    if (ed.Directory)
        r.Source.SourceDirectory = *ed.Directory;
    // An empty terminator after reading becomes "{CR}+{LF}".
    if (r.Source.LineTerminator.isEmpty())
        r.Source.LineTerminator = "{CR}+{LF}";

    TTargetSettings &t = r.Target;
    t.TargetRec = read.DataTarget;
    t.TargetType = ParseConnection ? dtNone : S.Target.TargetType;
    if (ParseConnection) {
        // Copies a connection value only when the script holds that key, so absent keys keep what
        // r already has.
        const auto take = [](const std::optional<QByteArray> &V, QByteArray &To) {
            if (V)
                To = *V;
        };
        take(ed.SourceServerName, r.Source.ServerName);
        take(ed.SourceDatabase, r.Source.Database);
        take(ed.SourceUserName, r.Source.UserName);
        take(ed.SourcePassword, r.Source.Password);
        take(ed.TargetServer, t.TargetRec.Server);
        take(ed.TargetDatabase, t.TargetRec.Database);
        take(ed.TargetUserName, t.TargetRec.UserName);
        take(ed.TargetPassword, t.TargetRec.Password);
        const QString &tw = ed.DataTargetType;
        if (tw == QLatin1String("ODBC")) t.TargetType = dtODBC;
        else if (tw == QLatin1String("ORACLE")) t.TargetType = dtOracle;
        else if (tw == QLatin1String("SQLSERVER")) t.TargetType = dtSqlServer;
        else if (tw == QLatin1String("UNKNOWN")) t.TargetType = dtNone;
    }

    t.UseOracleDirectPath = read.UseOracleDirectPath;
    t.CommitData = read.CommitData;
    t.FireTriggers = read.FireTriggers;
    t.KeepIdentity = read.KeepIdentity;
    t.KeepNulls = read.KeepNulls;
    t.CheckConstraints = read.CheckConstraints;
    t.BatchSize = read.BatchSize;
    t.SqlSeparator = AnsiToWide(read.SqlSeparator);
    t.AbortOnError = read.AbortOnError;
    t.WriteRejected = read.WriteRejected;
    // An empty rejected delimiter becomes "TAB"; the quote is taken as read, even when it is
    // empty.
    t.RejectedDelimiter = read.Source.RejectedDelimiter.isEmpty() ? QStringLiteral("TAB") : read.Source.RejectedDelimiter;
    t.RejectedQuote = read.Source.RejectedQuote;
    r.Filter = read.Filter;
    r.SourceFields = read.SourceFields;
    r.SqlBefore = read.SqlBefore;
    r.SqlAfter = read.SqlAfter;
    // The reader's warnings replace earlier ones rather than adding to them.
    r.Warnings = read.Warnings;
    S = std::move(r);
    return true;
}

std::vector<TFieldRow> ReadFieldBlockRows(const QStringList &Lines)
{
    std::vector<TFieldRow> rows;
    const QStringList names = FieldBlockNames(Lines);
    // For names "Code" and "CODE" there are two passes, each with both names; defs[0] holds the
    // pass's own name, and only that one is turned into a row.
    for (const QString &name : names) {
        // Field by field, so that a value that cannot be read costs only its
        // own field's rules; with the names that differ from it only in
        // letter case, each of which has a block of its own.
        TQELFieldDefs defs(1);
        defs[0].Name = name;
        for (const QString &other : names)
            if (other != name && other.compare(name, Qt::CaseInsensitive) == 0) {
                defs.push_back(TQELFieldDef());
                defs.back().Name = other;
            }
        QString msg;
        // The message is discarded, so a field whose blocks fail to read still yields a row from
        // whatever defs[0] holds.
        ReadFieldBlocks(Lines, defs, {}, msg);
        rows.push_back(FieldRowOf(defs[0]));
    }
    return rows;
}

bool BracketSourceFieldNames(QStringList &Lines, TImpEdScript &S)
{
    TFieldMaps named = S.SourceFields;
    // Positions are 1-based, so the i-th field passes i + 1 to BracketFieldName.
    for (size_t i = 0; i < named.size(); ++i)
        named[i].Name = BracketFieldName(named[i].Name, int(i) + 1);
    // When the script lines cannot be rewritten, this returns before the filter or the fields of S
    // change.
    if (!RenameScriptSourceFields(Lines, S.SourceFields, named))
        return false;
    // The script's own filter followed with its lines; one the script does
    // not set is the editor's and follows where it can.
    RenameFieldRefs(S.Filter, S.SourceFields, named);
    S.SourceFields = named;
    return true;
}

QByteArray ScriptFileBytes(const QStringList &Lines)
{
    // The mark is the three UTF-8 BOM bytes. Every line, the last one included, ends in CR LF, so
    // an empty list gives only the mark.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &l : Lines)
        bytes += l.toUtf8() + "\r\n";
    return bytes;
}

QStringList ScriptFileLines(const QByteArray &Bytes)
{
    QString text;
    // The byte-order mark picks the decoding and is skipped: 3 bytes for UTF-8, 2 for UTF-16 (FF
    // FE little-endian, FE FF big-endian). Bytes without a mark go to DecodeAnsiText.
    if (Bytes.startsWith("\xEF\xBB\xBF")) {
        DecodeUtf8Text(QByteArrayView(Bytes).sliced(3), text);
    } else if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(Bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = d.decode(QByteArrayView(Bytes).sliced(2));
    } else {
        DecodeAnsiText(Bytes, text);
    }
    return TextLines(text);
}

// ---------------------------------------------------------------- passwords on the page

namespace {

// Calls Found(line, value start, target section) for every Password line the
// script reader would take; SQL sections hold no keys.
template <class F> void forEachPasswordLine(QStringList &Lines, F Found)
{
    // The section is the last line without an '=', trimmed and upper-cased. Keys are matched only
    // in DATASOURCE and DATATARGET. Because the scan returns at SQLBEFORE or SQLAFTER, nothing
    // after the first SQL header is reported. Each Password line is reported, so with duplicates
    // the later one overwrites Hidden.
    QString section;
    for (QString &line : Lines) {
        const QString trimmed = TrimCtl(line);
        if (trimmed.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            section = AsciiUpper(trimmed);
            if (section == QLatin1String("SQLBEFORE") || section == QLatin1String("SQLAFTER"))
                return;
            continue;
        }
        const bool source = section == QLatin1String("DATASOURCE"), target = section == QLatin1String("DATATARGET");
        if ((source || target) && AsciiUpper(TrimCtl(line.left(eq))) == QLatin1String("PASSWORD"))
            Found(line, eq + 1, target);
    }
}

} // namespace

const QString &ScriptPasswordMask()
{
    // A function-local static, so every caller compares against the same eight-asterisk string.
    static const QString mask = QStringLiteral("********");
    return mask;
}

QStringList MaskScriptPasswords(QStringList Lines, TScriptPasswords &Hidden)
{
    // Cleared first, so a section without a Password line leaves its value empty.
    Hidden = {};
    forEachPasswordLine(Lines, [&](QString &Line, qsizetype At, bool Target) {
        // A Password line with nothing after '=' is left as it is and not recorded, so an empty
        // password shows empty rather than masked.
        if (At >= Line.size())
            return;
        (Target ? Hidden.Target : Hidden.Source) = Line.mid(At);
        Line = Line.left(At) + ScriptPasswordMask();
    });
    return Lines;
}

QStringList UnmaskScriptPasswords(QStringList Lines, const TScriptPasswords &Hidden)
{
    forEachPasswordLine(Lines, [&](QString &Line, qsizetype At, bool Target) {
        const QString &value = Target ? Hidden.Target : Hidden.Source;
        // The value is restored only where a value was hidden and the line still reads exactly the
        // mask; any other text after '=' stays as typed.
        if (!value.isEmpty() && QStringView(Line).mid(At) == ScriptPasswordMask())
            Line = Line.left(At) + value;
    });
    return Lines;
}
