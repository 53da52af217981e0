// The mapping editor's script: the bytes it writes for a full state, reading
// them back to the same state, the editor's resets and gates, hostile values
// and the file format.

#include "ImpEdScriptText.h"
#include "QELScript.h"
#include "qeltools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds one source field entry from a name and its start and end positions, which the script
// writes as ":Name=[Start,End]", as ":[ID]=[1,10]" in kFullScript.
TFieldMap sourceField(const char *Name, int Start, int End)
{
    TFieldMap f;
    f.Name = Name;
    f.StartPos = Start;
    f.EndPos = End;
    return f;
}

// Builds one field grid row from caption strings, taken in the order the block's lines appear in
// kFullScript: Expression is written under the key Calculated, and DateFormat under Format.
TFieldRow block(const char *Field, const char *Mapping, const char *MappedTo, const char *Expression,
                const char *Format, const char *Default, const char *IfNull, const char *IfError, bool Key)
{
    TFieldRow r;
    r.Field = QString::fromUtf8(Field);
    r.MappingType = QString::fromUtf8(Mapping);
    r.MappedTo = QString::fromUtf8(MappedTo);
    r.Expression = QString::fromUtf8(Expression);
    r.DateFormat = QString::fromUtf8(Format);
    r.Default = QString::fromUtf8(Default);
    r.IfNull = QString::fromUtf8(IfNull);
    r.IfError = QString::fromUtf8(IfError);
    r.Key = Key;
    return r;
}

// A state that sets every line of the script.
TImpEdScript fullState()
{
    // The values are picked to collide with the script's own syntax. They include a backslash in
    // the server name, ';' and '=' in passwords and values, and a line break inside the select
    // statement.
    TImpEdScript s;
    TReaderConnection &c = s.Source;
    c.SourceType = dsSqlServer;
    c.ServerName = "srv\\SQL";
    c.Database = "Sales";
    c.UserName = "sa";
    // The password holds both ';' and '='. It is written raw after "Password=", and the round trip
    // below shows that reading takes all of the text after the key's '=' back unchanged.
    c.Password = "p;w=d";
    c.SourceIsTable = false;
    c.SourceTable = "Orders";
    c.SourceTables = "Orders;\"Order Lines\"";
    c.OdbcUseMask = true;
    c.OdbcMask = "ORD*";
    c.ShowSystemTables = true;
    c.DisableBulkFetch = true;
    c.ExcelVersion = 1;
    c.AccessVersion = 2;
    // Each line of the statement becomes its own SelectStatement= line, and the trailing CRLF adds
    // no empty one. Reading joins the lines back to exactly this text, trailing CRLF included.
    c.SelectStatement = "select * from Orders\r\nwhere NOTE = 'username=x;Password=y'\r\n";
    c.Delimited = true;
    c.Delimiter = "TAB";
    c.Quote = "\"";
    c.CrossTable = true;
    c.FirstField = 2;
    c.Blocks = 3;
    c.BlockLength = 4;
    // Written as the number "FileEncoding=2", not as a name.
    c.FileEncoding = feUtf8;
    c.HeaderLines = 1;
    c.FooterLines = 2;
    c.SourceFile = "/data/Orders.csv";
    c.SourceDirectory = "/data";
    c.FileUseMask = true;
    c.FileMask = "Ord*.csv";
    c.LineTerminator = "{LF}";
    // The filter is written inside the Datasource section, between Directory and FileUseMask. It
    // has no section of its own.
    s.Filter = "[AMOUNT] > 10";
    TTargetSettings &t = s.Target;
    // Both are target settings, yet kFullScript expects them in the Datasource section, after
    // FileUseMask.
    t.AbortOnError = true;
    t.WriteRejected = false;
    // The second name holds '=' and ',', the same characters that separate name, start and end on
    // a ":name=[a,b]" line. The round trip checks that reading keeps the name whole.
    s.SourceFields = {sourceField("[ID]", 1, 10), sourceField("[NAME=X,Y]", 11, 15)};
    t.TargetType = dtOracle;
    t.TargetRec.Server = "orcl";
    // An empty value is still written, as the bare "Database=" line.
    t.TargetRec.Database = "";
    t.TargetRec.Password = "tiger";
    t.TargetRec.UserName = "scott";
    t.TargetRec.TargetTable = "ORDERS";
    t.TargetRec.TransformationType = ttADDUPDATE;
    t.RejectedDelimiter = ";";
    t.RejectedQuote = "'";
    t.UseOracleDirectPath = true;
    t.CommitData = true;
    t.FireTriggers = false;
    t.KeepIdentity = true;
    t.KeepNulls = false;
    t.CheckConstraints = true;
    t.BatchSize = 500;
    t.SqlSeparator = "/";
    // Only with the list open are Rows written as Field= blocks. The defaults test checks that a
    // closed list writes none.
    s.FieldsListOpen = true;
    // NAME's Default "Server=abc" looks like a connection key=value pair. It must come back
    // unchanged as a plain field default.
    s.Rows = {block("ID", "Mapped to", "[ID]", "", "", "", "Reject", "Set To Null", true),
              block("NAME", "Calculated", "", "Upper(\"[NAME=X,Y]\")", "", "Server=abc", "Ignore", "Reject", false),
              block("ORDERDATE", "SQL Function", "", "sysdate", "DD/MM/YYYY", "", "Set To Default", "Set To Default",
                    false),
              block("NOTE", "Not Mapped", "", "", "", "", "Ignore", "Abort", false)};
    // The empty and whitespace-only entries are not written, so kFullScript and the read-back
    // state both hold only "delete from ORDERS" and "/".
    s.SqlBefore = {"delete from ORDERS", "", "   ", "/"};
    s.SqlAfter = {"commit"};
    return s;
}

// The exact text fullState must produce, with CRLF after every line. The writer's key names differ
// from the field names: ServerName is written as OdbcDsnName, SourceDirectory as Directory and
// SqlSeparator as SQL_SEPARATOR. Each field block ends with a blank line, and one more blank line
// comes before SqlBefore.
const char *const kFullScript = "Datasource\r\n"
                                "\r\n"
                                "DataSourceType=SQLSERVER\r\n"
                                "OdbcDsnName=srv\\SQL\r\n"
                                "Database=Sales\r\n"
                                "UserName=sa\r\n"
                                "Password=p;w=d\r\n"
                                "SourceIsTable=False\r\n"
                                "SourceTable=Orders\r\n"
                                "SourceTables=Orders;\"Order Lines\"\r\n"
                                "OdbcUseMask=True\r\n"
                                "OdbcMask=ORD*\r\n"
                                "ShowSystemTables=True\r\n"
                                "DisableBulkFetch=True\r\n"
                                "ExcelVersion=1\r\n"
                                "AccessVersion=2\r\n"
                                "SelectStatement=select * from Orders\r\n"
                                "SelectStatement=where NOTE = 'username=x;Password=y'\r\n"
                                "Delimited=True\r\n"
                                "Delimiter=TAB\r\n"
                                "Quote=\"\r\n"
                                "CrossTable=True\r\n"
                                "FirstField=2\r\n"
                                "Blocks=3\r\n"
                                "BlockLength=4\r\n"
                                "FileEncoding=2\r\n"
                                "HeaderLines=1\r\n"
                                "FooterLines=2\r\n"
                                "SourceFile=/data/Orders.csv\r\n"
                                "Directory=/data\r\n"
                                "Filter=[AMOUNT] > 10\r\n"
                                "FileUseMask=True\r\n"
                                "AbortOnError=True\r\n"
                                "WriteRejected=False\r\n"
                                "FileMask=Ord*.csv\r\n"
                                "LineTerminator={LF}\r\n"
                                "\r\n"
                                "SourceFields\r\n"
                                "\r\n"
                                ":[ID]=[1,10]\r\n"
                                ":[NAME=X,Y]=[11,15]\r\n"
                                "\r\n"
                                "DataTarget\r\n"
                                "\r\n"
                                "DataTargetType=ORACLE\r\n"
                                "Server=orcl\r\n"
                                "Database=\r\n"
                                "Password=tiger\r\n"
                                "UserName=scott\r\n"
                                "TargetTable=ORDERS\r\n"
                                "TransformationType=ADDUPDATE\r\n"
                                "RejectedDelimiter=;\r\n"
                                "RejectedQuote='\r\n"
                                "UseOracleDirectPath=True\r\n"
                                "CommitData=True\r\n"
                                "FireTriggers=False\r\n"
                                "KeepIdentity=True\r\n"
                                "KeepNulls=False\r\n"
                                "CheckConstraints=True\r\n"
                                "BatchSize=500\r\n"
                                "SQL_SEPARATOR=/\r\n"
                                "\r\n"
                                "Field=ID\r\n"
                                "Mapping=Mapped to\r\n"
                                "MappedTo=[ID]\r\n"
                                "Calculated=\r\n"
                                "Format=\r\n"
                                "Default=\r\n"
                                "IfNull=Reject\r\n"
                                "IfError=Set To Null\r\n"
                                "Key=True\r\n"
                                "\r\n"
                                "Field=NAME\r\n"
                                "Mapping=Calculated\r\n"
                                "MappedTo=\r\n"
                                "Calculated=Upper(\"[NAME=X,Y]\")\r\n"
                                "Format=\r\n"
                                "Default=Server=abc\r\n"
                                "IfNull=Ignore\r\n"
                                "IfError=Reject\r\n"
                                "Key=False\r\n"
                                "\r\n"
                                "Field=ORDERDATE\r\n"
                                "Mapping=SQL Function\r\n"
                                "MappedTo=\r\n"
                                "Calculated=sysdate\r\n"
                                "Format=DD/MM/YYYY\r\n"
                                "Default=\r\n"
                                "IfNull=Set To Default\r\n"
                                "IfError=Set To Default\r\n"
                                "Key=False\r\n"
                                "\r\n"
                                "Field=NOTE\r\n"
                                "Mapping=Not Mapped\r\n"
                                "MappedTo=\r\n"
                                "Calculated=\r\n"
                                "Format=\r\n"
                                "Default=\r\n"
                                "IfNull=Ignore\r\n"
                                "IfError=Abort\r\n"
                                "Key=False\r\n"
                                "\r\n"
                                "\r\n"
                                "SqlBefore\r\n"
                                "\r\n"
                                "delete from ORDERS\r\n"
                                "/\r\n"
                                "\r\n"
                                "SqlAfter\r\n"
                                "\r\n"
                                "commit\r\n";

// The bytes a save produces. WriteImpEdScript gives the lines, and ScriptFileBytes adds three
// leading bytes and a CRLF after every line, the last one included.
QByteArray fileOf(const TImpEdScript &S)
{
    return ScriptFileBytes(WriteImpEdScript(S));
}

// Only Name is set. ReadFieldBlocks fills in the mapping type, source index, key, default,
// expression, format and error action from the blocks.
TQELFieldDef fieldDef(const char *Name)
{
    TQELFieldDef d;
    d.Name = QString::fromUtf8(Name);
    return d;
}

} // namespace

TEST(EditorScript, WritesEverySectionAndRuleByteForByte)
{
    // Comparing the whole file catches any change in key order, section spacing, caption or line
    // ending.
    EXPECT_EQ(fileOf(fullState()), QByteArray("\xEF\xBB\xBF") + kFullScript);
}

TEST(EditorScript, ReadsItsOwnScriptBackToTheSameState)
{
    const TImpEdScript written = fullState();
    const QStringList lines = ScriptFileLines(fileOf(written));
    // Starting from dsText shows that, with the connection switch on, the script's source type
    // replaces the editor's.
    TImpEdScript read; // another editor's state
    read.Source.SourceType = dsText;
    QString msg;
    // The two flags are ParseConnection (on) and DisableDataSource (off), named as in the switch
    // test's Case struct.
    ASSERT_TRUE(ReadImpEdScript(lines, true, false, read, msg)) << msg.toStdString();
    // Every key the editor writes is a key the reader knows.
    EXPECT_TRUE(read.Warnings.isEmpty()) << read.Warnings.join(u'\n').toStdString();
    // Set as in fullState, so that both compared files include the field blocks.
    read.FieldsListOpen = true;
    read.Rows = written.Rows; // the blocks are read by the target field refresh (below)
    EXPECT_EQ(fileOf(read), fileOf(written));
    EXPECT_EQ(read.Source.SourceType, dsSqlServer);
    EXPECT_EQ(read.Source.Password, QByteArray("p;w=d"));
    EXPECT_EQ(read.Source.SelectStatement, written.Source.SelectStatement);
    EXPECT_EQ(read.SourceFields[1].Name, QByteArray("[NAME=X,Y]"));
    // The blank and whitespace-only entries were never written, so only these two come back.
    EXPECT_EQ(read.SqlBefore, QStringList({"delete from ORDERS", "/"}));

    TQELFieldDefs defs{fieldDef("ID"), fieldDef("NAME"), fieldDef("ORDERDATE"), fieldDef("NOTE")};
    // Reads the same lines against the target fields and the source fields just read. ID's
    // SourceIndex of 0 means "[ID]" resolved to the first source field.
    ASSERT_TRUE(ReadFieldBlocks(lines, defs, read.SourceFields, msg)) << msg.toStdString();
    EXPECT_EQ(defs[0].MappingType, mtMappedTo);
    EXPECT_EQ(defs[0].SourceIndex, 0);
    EXPECT_TRUE(defs[0].Key);
    EXPECT_EQ(defs[1].Default, QStringLiteral("Server=abc"));
    EXPECT_EQ(defs[1].Expression, QStringLiteral("Upper(\"[NAME=X,Y]\")"));
    EXPECT_EQ(defs[2].MappingType, mtSqlFunction);
    EXPECT_EQ(defs[2].Format, QStringLiteral("DD/MM/YYYY"));
    // The caption "Abort" on NOTE's IfError line reads as eaAbort.
    EXPECT_EQ(defs[3].IfError, eaAbort);

    // Saving what was read changes nothing, however often.
    TImpEdScript again = read;
    // Reads into a copy of read, so the second pass starts from an already loaded state rather
    // than from defaults.
    ASSERT_TRUE(ReadImpEdScript(ScriptFileLines(fileOf(read)), true, false, again, msg));
    again.FieldsListOpen = true;
    again.Rows = written.Rows;
    EXPECT_EQ(fileOf(again), fileOf(written));
}

TEST(EditorScript, DefaultsAndTheValuesItNeverWrites)
{
    TImpEdScript s;
    // With this value the writer emits no TransformationType line at all, as checked below.
    s.Target.TargetRec.TransformationType = TTransformationType(7);
    // The CRLF inside the filter becomes one space, so the whole filter stays on a single
    // "Filter=[A] > 1" line.
    s.Filter = QStringLiteral("[A]\r\n> 1");
    // dsEntered is written as "DataSourceType=TEXT", the same caption as a text file source.
    s.Source.SourceType = dsEntered;
    const QStringList lines = WriteImpEdScript(s);
    // A default state writes the delimiter and quote as a single space, and FirstField, Blocks and
    // BlockLength as 1. An unset target writes UNKNOWN, and an empty select statement writes no
    // SelectStatement line.
    EXPECT_TRUE(lines.contains(QStringLiteral("Delimiter= ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Quote= ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("FirstField=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Blocks=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("BlockLength=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("DataSourceType=TEXT")));
    EXPECT_TRUE(lines.contains(QStringLiteral("DataTargetType=UNKNOWN")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Filter=[A] > 1")));
    EXPECT_FALSE(lines.filter(QStringLiteral("TransformationType=")).size());
    EXPECT_FALSE(lines.filter(QStringLiteral("SelectStatement=")).size());
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                             [](const QString &L) { return L.startsWith(QLatin1String("Field=")); }))
        << "the list is closed: no field blocks";

    // Reading an unknown transformation keeps the one the editor had.
    TImpEdScript r;
    r.Target.TargetRec.TransformationType = ttDELETE;
    QString msg;
    // A caption the reader does not know leaves ttDELETE in place. An empty RejectedDelimiter
    // reads as "TAB". With no LineTerminator line, the state keeps "{CR}+{LF}".
    ASSERT_TRUE(ReadImpEdScript({"DataTarget", "TransformationType=BOGUS", "RejectedDelimiter="}, false, false, r, msg));
    EXPECT_EQ(r.Target.TargetRec.TransformationType, ttDELETE);
    EXPECT_EQ(r.Target.RejectedDelimiter, QStringLiteral("TAB"));
    EXPECT_EQ(r.Source.LineTerminator, QByteArray("{CR}+{LF}"));
}

// What the editor takes from a script depends on its two switches.
TEST(EditorScript, TypesAndConnectionsFollowTheSwitches)
{
    // Each case starts from dsExcel and dtODBC. Without ParseConnection, only a TEXT source type
    // is taken, and then only when DisableDataSource is off. With it, the script's source type is
    // taken whatever DisableDataSource says, and a caption it cannot map (DBF, UNKNOWN) leaves
    // dsNone or dtNone. A section that gives no type also leaves None.
    struct Case {
        const char *Line;
        bool ParseConnection, DisableDataSource;
        TDataSourceType Source;
        TDataTargetType Target;
    } cases[] = {
        {"DataSourceType=ODBC", false, false, dsExcel, dtODBC},
        {"DataSourceType=TEXT", false, false, dsText, dtODBC},
        {"DataSourceType=TEXT", false, true, dsExcel, dtODBC},
        {"DataSourceType=ORACLE", true, false, dsOracle, dtNone},
        {"DataSourceType=SQLSERVER", true, true, dsSqlServer, dtNone},
        {"DataSourceType=DBF", true, true, dsNone, dtNone},
        {"DataTargetType=SQLSERVER", false, false, dsExcel, dtODBC},
        {"DataTargetType=SQLSERVER", true, false, dsNone, dtSqlServer},
        {"DataTargetType=UNKNOWN", true, false, dsNone, dtNone},
    };
    for (const Case &c : cases) {
        TImpEdScript s;
        s.Source.SourceType = dsExcel;
        s.Target.TargetType = dtODBC;
        const QString line = QString::fromLatin1(c.Line);
        // The section header is picked from the key, so that each line is read inside the section
        // that owns it.
        const QString section = line.startsWith(QLatin1String("DataTarget")) ? QStringLiteral("DataTarget")
                                                                             : QStringLiteral("Datasource");
        QString msg;
        ASSERT_TRUE(ReadImpEdScript({section, line}, c.ParseConnection, c.DisableDataSource, s, msg));
        EXPECT_EQ(s.Source.SourceType, c.Source) << c.Line << c.ParseConnection << c.DisableDataSource;
        EXPECT_EQ(s.Target.TargetType, c.Target) << c.Line << c.ParseConnection;
    }

    // The DSN value contains '=' and ';' and even "DATABASE=x". This checks that keys are matched
    // only at line starts.
    const QStringList script = {"Datasource", "OdbcDsnName=DRIVER={SQLite3};DATABASE=x", "Password=secret",
                                "DataTarget", "Server=srv", "UserName=u"};
    TImpEdScript kept;
    kept.Source.ServerName = "mine";
    kept.Target.TargetRec.Server = "mine";
    QString msg;
    // With the connection switch off, the server names the editor already has are kept.
    ASSERT_TRUE(ReadImpEdScript(script, false, false, kept, msg));
    EXPECT_EQ(kept.Source.ServerName, QByteArray("mine"));
    EXPECT_EQ(kept.Target.TargetRec.Server, QByteArray("mine"));
    TImpEdScript taken;
    taken.Source.Database = "db";
    // With it on, the source and target connections are taken from the script, values whole.
    ASSERT_TRUE(ReadImpEdScript(script, true, false, taken, msg));
    EXPECT_EQ(taken.Source.ServerName, QByteArray("DRIVER={SQLite3};DATABASE=x"));
    EXPECT_EQ(taken.Source.Database, QByteArray("db")); // keys are whole keys, never parts of values
    EXPECT_EQ(taken.Source.Password, QByteArray("secret"));
    EXPECT_EQ(taken.Target.TargetRec.Server, QByteArray("srv"));
    EXPECT_EQ(taken.Target.TargetRec.UserName, QByteArray("u"));
}

TEST(EditorScript, ReadingResetsWhatEveryScriptSets)
{
    TImpEdScript s = fullState();
    QString msg;
    // Even a two-line script clears the source fields, target switches and text, SQL lists and
    // select statement that every script may set. With ParseConnection off, it also clears the
    // target table and source file.
    ASSERT_TRUE(ReadImpEdScript({"Datasource", "Delimited=False"}, false, false, s, msg));
    EXPECT_TRUE(s.SourceFields.empty());
    EXPECT_FALSE(s.Target.CommitData);
    EXPECT_FALSE(s.Target.UseOracleDirectPath);
    EXPECT_FALSE(s.Target.AbortOnError);
    EXPECT_TRUE(s.Target.WriteRejected);
    EXPECT_EQ(s.Target.BatchSize, 0);
    EXPECT_TRUE(s.Target.SqlSeparator.isEmpty());
    EXPECT_TRUE(s.Target.TargetRec.TargetTable.isEmpty());
    EXPECT_TRUE(s.Source.SourceFile.isEmpty());
    EXPECT_FALSE(s.Source.CrossTable);
    EXPECT_TRUE(s.SqlBefore.isEmpty());
    EXPECT_TRUE(s.Source.SelectStatement.isEmpty());
    EXPECT_FALSE(s.Source.Delimited);
    // Kept unless the script says otherwise.
    EXPECT_EQ(s.Filter, QStringLiteral("[AMOUNT] > 10"));
    EXPECT_EQ(s.Target.RejectedQuote, QStringLiteral("'"));
    EXPECT_EQ(s.Target.TargetType, dtOracle);
    EXPECT_EQ(s.Source.Delimiter, QByteArray("TAB"));
}

// A failed read must leave the state exactly as before. Comparing the saved bytes checks every
// written field at once.
TEST(EditorScript, AScriptThatCannotBeReadChangesNothing)
{
    TImpEdScript s = fullState();
    const QByteArray before = fileOf(s);
    QString msg;
    // "two" is not a number, so reading fails. The message counts lines from 1, header included.
    // The valid SourceFile line before the bad one leaves no trace either.
    EXPECT_FALSE(ReadImpEdScript({"Datasource", "SourceFile=/other", "FirstField=two"}, true, false, s, msg));
    EXPECT_TRUE(msg.contains(QLatin1String("line 3"))) << msg.toStdString();
    EXPECT_EQ(fileOf(s), before);
    // A ';' where the ',' between start and end belongs also fails the read and changes nothing.
    EXPECT_FALSE(ReadImpEdScript({"SourceFields", ":A=[1;5]"}, true, false, s, msg));
    EXPECT_EQ(fileOf(s), before);
}

TEST(EditorScript, FileBytesAndLines)
{
    // Blank lines are kept, and é is written as its two UTF-8 bytes.
    EXPECT_EQ(ScriptFileBytes({"a", "", "é"}), QByteArray("\xEF\xBB\xBF" "a\r\n\r\n\xC3\xA9\r\n"));
    // The leading mark is dropped, and CRLF, LF and CR each end a line.
    EXPECT_EQ(ScriptFileLines("\xEF\xBB\xBF" "a\r\nb\nc\rd\r\n"), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(ScriptFileLines("caf\xC3\xA9\n"), QStringList({QStringLiteral("caf\u00E9")}));
    // Bytes that are not valid UTF-8 are read with a single-byte code page, so 0xE9 becomes é and
    // 0x80 becomes U+20AC.
    EXPECT_EQ(ScriptFileLines("caf\xE9 \x80\n"), QStringList({QStringLiteral("caf\u00E9 \u20AC")}));
    // Input starting with FF FE is read as little-endian UTF-16. The length is passed so the
    // embedded zero bytes survive.
    EXPECT_EQ(ScriptFileLines(QByteArray("\xFF\xFE" "a\0\n\0", 6)), QStringList({"a"}));
    // A final line end adds no empty line, but a blank line before it is kept.
    EXPECT_EQ(ScriptFileLines("a\r\n\r\n"), QStringList({"a", ""}));
    EXPECT_TRUE(ScriptFileLines("").isEmpty());
}

TEST(EditorScript, ThePagesPasswordsAreMaskedAndComeBack)
{
    // Passwords appear in the Datasource and DataTarget sections and as a "Password=" line under
    // SqlBefore. The target one has spaces around its key and an '=' in its value.
    const QStringList script = {"Datasource", "", "UserName=u", "Password=s3cret", "", "SourceFields", "",
                                "DataTarget", "", " Password = t=1", "", "SqlBefore", "", "Password=sql"};
    TScriptPasswords hidden;
    const QStringList page = MaskScriptPasswords(script, hidden);
    QStringList want = script;
    want[3] = "Password=********";
    // The key keeps its spacing up to and including the first '='. Everything after that, here "
    // t=1" with its leading space, is replaced by eight asterisks.
    want[9] = " Password =********";
    EXPECT_EQ(page, want); // SQL text is not a key
    EXPECT_EQ(hidden.Source, QStringLiteral("s3cret"));
    EXPECT_EQ(hidden.Target, QStringLiteral(" t=1"));
    EXPECT_EQ(UnmaskScriptPasswords(page, hidden), script);

    struct Case {
        const char *What;
        QString Typed, Read;
    };
    // Only a line whose value is exactly the mask gets the hidden password back. Anything else
    // typed, including the mask plus more characters, is kept as the new value.
    const Case cases[] = {
        {"a new password", "Password=new", "Password=new"},
        {"an emptied one", "Password=", "Password="},
        {"the mask left as it was", "Password=********", "Password=s3cret"},
        {"the mask with more typed", "Password=********x", "Password=********x"},
    };
    for (const Case &c : cases) {
        QStringList edited = page;
        edited[3] = c.Typed;
        EXPECT_EQ(UnmaskScriptPasswords(edited, hidden).at(3), c.Read) << c.What;
    }
    // No password was hidden: a typed mask is a password.
    TScriptPasswords none;
    // An empty password is not masked. With nothing hidden, unmasking has no password to put back,
    // so the asterisks stay as typed.
    EXPECT_EQ(MaskScriptPasswords({"Datasource", "Password="}, none), QStringList({"Datasource", "Password="}));
    EXPECT_EQ(UnmaskScriptPasswords({"Datasource", "Password=********"}, none),
              QStringList({"Datasource", "Password=********"}));
}

// Reads Lines as the editor does and brackets their source field names.
bool bracketed(QStringList &Lines, TImpEdScript &S)
{
    QString msg;
    EXPECT_TRUE(ReadImpEdScript(Lines, false, false, S, msg)) << msg.toStdString();
    return BracketSourceFieldNames(Lines, S);
}

// Converts each name with AnsiToWide and joins them with spaces, so a failure prints all the names
// in one string.
std::string namesOf(const TFieldMaps &Fields)
{
    QStringList names;
    for (const TFieldMap &f : Fields)
        names << AnsiToWide(f.Name);
    return names.join(u' ').toStdString();
}

// Joined with '\n', so a mismatch prints the whole script rather than one differing element.
std::string text(const QStringList &Lines) { return Lines.join(u'\n').toStdString(); }

TEST(EditorScript, BracketedSourceFieldsTakeTheMappingsThatNamedThemAlong)
{
    // Bracketing works in the Datasource and DataTarget sections. The Filter shows that a bare or
    // double-quoted name is matched in any letter case, while single-quoted text is left alone.
    const QStringList script = {"Datasource", "Filter=CODE <> 'CODE' AND \"code\" > ''",
                                "SourceFields", ":CODE=[1,10]", ":=[11,20]", ":[QTY]=[21,30]", ":NOTE=[31,40]",
                                "DataTarget",
                                "Field=A", "Mapping=Mapped To", "MappedTo=code",   // any case, as a run matches
                                "Field=B", "Mapping=Mapped To", "MappedTo=[QTY]",  // bracketed already
                                "Field=C", "Mapping=Mapped To", "MappedTo=NOTE ",  // a run never matched it
                                "Field=D", "Mapping=Mapped To", "MappedTo=CODEX",
                                "Field=E", "Mapping=Mapped To", " MappedTo =NOTE",
                                "Field=F", "Mapping=Calculated", "MappedTo=",
                                "Calculated=\"CODE\" + NOTE + LEFT(\"NOTE\", 1) + \"[NOTE]\" + 'NOTE'",
                                "Field=G", "Mapping=Script", "MappedTo=", "Calculated=NOTE", // read as written
                                "Field=H", "Mapping=Not Mapped", "MappedTo=NOTE", "Calculated=NOTE",
                                "SqlBefore", "MappedTo=CODE", "Filter=CODE"};       // SQL text
    QStringList want = script;
    want[1] = "Filter=[CODE] <> 'CODE' AND \"[CODE]\" > ''";
    want[3] = ":[CODE]=[1,10]";
    // The unnamed second field becomes F followed by its position in the list, here [F2].
    want[4] = ":[F2]=[11,20]";
    want[6] = ":[NOTE]=[31,40]";
    want[10] = "MappedTo=[CODE]";
    want[22] = " MappedTo =[NOTE]";
    // In the expression, bare and double-quoted names get brackets, the double-quoted bracketed
    // one ends up in single quotes, and the single-quoted 'NOTE' is left alone. Field G's Script
    // expression and H's Calculated line stay unchanged, though H's MappedTo is bracketed.
    want[26] = "Calculated=\"[CODE]\" + [NOTE] + LEFT(\"[NOTE]\", 1) + '[NOTE]' + 'NOTE'";
    want[33] = "MappedTo=[NOTE]";
    QStringList lines = script;
    TImpEdScript s;
    ASSERT_TRUE(bracketed(lines, s));
    EXPECT_EQ(text(lines), text(want));
    // The state's filter matches the rewritten line, and mid(7) drops the "Filter=" key.
    EXPECT_EQ(s.Filter, want[1].mid(7));
    EXPECT_EQ(namesOf(s.SourceFields), "[CODE] [F2] [QTY] [NOTE]");
    // Renaming keeps each field's positions.
    EXPECT_EQ(s.SourceFields[3].StartPos, 31);
    // Names bracketed already change nothing.
    ASSERT_TRUE(bracketed(lines, s));
    EXPECT_EQ(text(lines), text(want));
}

// Where a reference cannot keep naming its field under the bracketed names,
// the script keeps its own names and stays as it is.
TEST(EditorScript, AScriptWhoseReferencesCannotFollowKeepsItsNames)
{
    // In every case the whole script keeps its names. One reference that could not follow blocks
    // the rewrite of all of them.
    const struct {
        const char *What;
        QStringList Script;
        const char *Names;
    } cases[] = {
        {"two fields that would share a name",
         {"SourceFields", ":A=[1,1]", ":[A]=[2,2]", "DataTarget", "Field=X", "Mapping=Calculated", "MappedTo=",
          "Calculated=[A]"},
         "A [A]"},
        {"a mapping to no field that would name one",
         {"SourceFields", ":CODE=[1,1]", "DataTarget", "Field=X", "Mapping=Mapped To", "MappedTo=[CODE]"},
         "CODE"},
        {"an open quote that would start with one",
         {"Datasource", "Filter=\"[CODE]\"\"", "SourceFields", ":CODE=[1,1]"},
         "CODE"},
    };
    for (const auto &c : cases) {
        QStringList lines = c.Script;
        TImpEdScript s;
        EXPECT_FALSE(bracketed(lines, s)) << c.What;
        EXPECT_EQ(text(lines), text(c.Script)) << c.What;
        EXPECT_EQ(namesOf(s.SourceFields), c.Names) << c.What;
    }
}

TEST(EditorScript, FieldBlocksReadAsRowsOnePerField)
{
    // Field blocks are read only from the DataTarget section, so the "Field=SQL" line under
    // SqlBefore gives no row.
    const QStringList script = {"DataTarget", "TargetTable=T", "",
                                "Field=A", "Mapping=Calculated", "MappedTo=", "Calculated='x'", "Format=",
                                "Default=d", "IfNull=Set To Default", "IfError=Set To Null", "Key=True", "",
                                "Field=B", "Mapping=Sideways", "MappedTo=[B]", "",      // a caption that cannot be read
                                "Field=a", "Mapping=Mapped To", "MappedTo=[Z]", "",      // maybe another column
                                "Field=C", "Mapping=mapped to", "MappedTo=[C]", "",
                                "Field=C", "Mapping=Not Mapped", "",                      // the first block wins
                                "SqlBefore", "Field=SQL"};
    const std::vector<TFieldRow> rows = ReadFieldBlockRows(script);
    // Five Field= lines give four rows. The second "Field=C" repeats an exact name and is dropped,
    // while "a" differs from "A" only in case and is kept.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Field, QStringLiteral("A"));
    EXPECT_EQ(rows[0].MappingType, QStringLiteral("Calculated"));
    EXPECT_EQ(rows[0].Expression, QStringLiteral("'x'"));
    EXPECT_EQ(rows[0].Default, QStringLiteral("d"));
    EXPECT_EQ(rows[0].IfNull, QStringLiteral("Set To Default"));
    EXPECT_EQ(rows[0].IfError, QStringLiteral("Set To Null"));
    EXPECT_TRUE(rows[0].Key);
    EXPECT_EQ(rows[1].Field, QStringLiteral("B"));
    // The unreadable "Sideways" caption becomes "Not Mapped".
    EXPECT_EQ(rows[1].MappingType, QStringLiteral("Not Mapped"));
    // A name that differs only in letter case may be another column
    // (PostgreSQL's id and "ID"): its block is kept, with its own rules.
    EXPECT_EQ(rows[2].Field, QStringLiteral("a"));
    EXPECT_EQ(rows[2].MappedTo, QStringLiteral("[Z]"));
    EXPECT_EQ(rows[3].Field, QStringLiteral("C"));
    // The caption "mapped to" is matched in any case and comes back in the grid's own spelling.
    EXPECT_EQ(rows[3].MappingType, QStringLiteral("Mapped To"));
    EXPECT_EQ(rows[3].MappedTo, QStringLiteral("[C]"));
}
