/*
 * Tests the reading of import configuration scripts. ReadImportScript fills a TImportScript from
 * section headers and key lines, gathering line-numbered warnings for lines it passes over and
 * failing, with the line named in msg, on malformed values. ReadFieldBlocks maps each Field= block
 * onto a column definition, resolving MappedTo against the source fields the first read produced.
 * Once SqlBefore or SqlAfter starts, every later line is SQL text, never a key or a section.
 * Helper functions report block names, the lines a block's keys stand on, blocks that match no
 * column, and why no target table was named.
 */
#include "QELScript.h"
#include "TestSupport.h"
#include "qeltools.h"

#include <gtest/gtest.h>

namespace {

// Converts each literal from UTF-8, so names with non-ASCII letters such as Näme compare
// correctly.
QStringList lines(std::initializer_list<const char *> l)
{
    QStringList r;
    for (const char *s : l)
        r << QString::fromUtf8(s);
    return r;
}

// A column definition with only its name set; every other member keeps its default, and several
// tests check those defaults.
TQELFieldDef field(const char *name)
{
    TQELFieldDef d;
    d.Name = QString::fromUtf8(name);
    return d;
}

} // namespace

// The sample is split on \n alone, so any \r stays at the end of a line for the reader to handle.
TEST(ImportScript, SampleConfiguration)
{
    const QByteArray bytes = vxtest::ReadFile(vxtest::SourceDir() + QStringLiteral("/samples/Orders.trm"));
    ASSERT_FALSE(bytes.isEmpty());
    const QStringList script = QString::fromUtf8(bytes).split(QLatin1Char('\n'));

    TImportScript s;
    s.Source.SourceType = dsODBC; // the script's TEXT replaces the caller's type
    s.CommitData = true;          // not in the script: kept
    // SelectStatement is set before reading and expected empty afterwards, because the read clears
    // it.
    s.Source.SelectStatement = "select 1";
    QString msg;
    ASSERT_TRUE(ReadImportScript(script, s, msg)) << msg.toStdString();

    EXPECT_EQ(s.Source.SourceType, dsText);
    EXPECT_TRUE(s.Source.Delimited);
    EXPECT_EQ(s.Source.Delimiter, QByteArray(", "));
    EXPECT_EQ(s.Source.Quote, QByteArray("\" "));
    EXPECT_EQ(s.Source.HeaderLines, 1);
    EXPECT_EQ(s.Source.FooterLines, 0);
    EXPECT_EQ(s.Source.FirstField, 1);
    EXPECT_EQ(s.Source.Blocks, 1);
    EXPECT_EQ(s.Source.BlockLength, 1);
    EXPECT_FALSE(s.Source.CrossTable);
    EXPECT_FALSE(s.Source.SourceIsTable);
    EXPECT_EQ(s.Source.SourceFile, QByteArray("Orders.csv"));
    EXPECT_TRUE(s.Source.SelectStatement.isEmpty());
    EXPECT_TRUE(s.Filter.isEmpty());
    EXPECT_EQ(s.DataTarget.TargetTable, QByteArray("Orders"));
    EXPECT_EQ(s.DataTarget.TransformationType, ttADD);
    EXPECT_TRUE(s.CommitData);
    EXPECT_EQ(s.BatchSize, 0);
    EXPECT_TRUE(s.SqlSeparator.isEmpty());
    EXPECT_TRUE(s.SqlBefore.isEmpty());
    EXPECT_TRUE(s.SqlAfter.isEmpty());

    ASSERT_EQ(s.SourceFields.size(), 4u);
    EXPECT_EQ(s.SourceFields[0].Name, QByteArray("[CUSTOMERID]"));
    EXPECT_EQ(s.SourceFields[0].StartPos, 1);
    EXPECT_EQ(s.SourceFields[0].EndPos, 11);
    EXPECT_EQ(s.SourceFields[3].Name, QByteArray("[AMOUNT]"));
    EXPECT_EQ(s.SourceFields[3].StartPos, 37);
    EXPECT_EQ(s.SourceFields[3].EndPos, 44);

    // EXTRA has no block in the sample, so it stays unmapped with source index -1 and keeps its
    // Default. The first four columns get source index i, one per source field in order.
    TQELFieldDefs defs{field("CustomerId"), field("ORDERNO"), field("ORDERDATE"), field("AMOUNT"), field("EXTRA")};
    defs[4].Default = QStringLiteral("keep");
    ASSERT_TRUE(ReadFieldBlocks(script, defs, s.SourceFields, msg)) << msg.toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(defs[i].MappingType, mtMappedTo);
        EXPECT_EQ(defs[i].SourceIndex, i);
        EXPECT_EQ(defs[i].IfNull, naIgnore);
        EXPECT_EQ(defs[i].IfError, eaSetToNull);
        EXPECT_FALSE(defs[i].Key);
    }
    EXPECT_EQ(defs[2].Format, QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(defs[1].Format, QString());
    EXPECT_EQ(defs[4].MappingType, mtNotMapped);
    EXPECT_EQ(defs[4].SourceIndex, -1);
    EXPECT_EQ(defs[4].Default, QStringLiteral("keep"));
}

TEST(ImportScript, KeysAndHostileValues)
{
    // Values that contain other keys' words, such as BLOCKS=3 or DELIMITED=TRUE inside a statement
    // or expression, must set nothing but their own key.
    const QStringList script = lines({
        "Datasource",
        "DataSourceType=ORACLE",                              // leaves the caller's type
        "SelectStatement=select * from T where BLOCKS=3",     // contains another key
        "SelectStatement=  and x = 'DELIMITED=TRUE'",
        "  Quote=|",                                          // indented key, value kept as written
        "Delimited=True",                                     // not the DELIMITER key
        "CrossTable=TRUE ",
        "SourceIsTable=TRUE and more",
        "Filter=[A] = 'FILTER=x'",
        "Blocks=3",
        "blocklength = 2",
        "FileEncoding=2",
        "DataTarget",
        "RejectedQuote='",
        "TargetTable=dbo.Orders",
        "TransformationType=ADDONLY",
        "SQL_SEPARATOR=go",
        "BatchSize=500",
        "UseOracleDirectPath=True",
        "Field=A",
        "Mapping=Calculated",
        "MappedTo=",
        "Calculated=IIF(1=1,'TRANSFORMATIONTYPE=DELETE','TARGETTABLE=X')",
        "Format=",
        "Default=",
        "IfNull=Ignore",
        "IfError=Reject",
        "Key=True",
        "SqlBefore",
        "delete from Orders where BATCHSIZE=1",
        "",
        "GO",
        "SqlAfter ",
        "update T set TARGETTABLE='Y'",
    });
    TImportScript s;
    s.Source.SourceType = dsOracle;
    s.Source.FileEncoding = feUtf16LE;
    QString msg;
    ASSERT_TRUE(ReadImportScript(script, s, msg)) << msg.toStdString();
    EXPECT_EQ(s.Source.SourceType, dsOracle);
    // Each SelectStatement line is appended with CR LF, keeping what follows its = exactly as
    // written, so the second line keeps its two leading blanks.
    EXPECT_EQ(s.Source.SelectStatement, QByteArray("select * from T where BLOCKS=3\r\n  and x = 'DELIMITED=TRUE'\r\n"));
    EXPECT_EQ(s.Source.Blocks, 3);
    EXPECT_EQ(s.Source.BlockLength, 2);
    EXPECT_EQ(s.Source.Quote, QByteArray("|"));
    // Delimited=True sets only the flag; Delimiter stays empty.
    EXPECT_TRUE(s.Source.Delimiter.isEmpty());
    EXPECT_TRUE(s.Source.Delimited);
    // CrossTable with a trailing blank and SourceIsTable followed by more words both read as true.
    EXPECT_TRUE(s.Source.CrossTable);
    EXPECT_TRUE(s.Source.SourceIsTable);
    // The FileEncoding line in the script replaces the caller's feUtf16LE.
    EXPECT_EQ(s.Source.FileEncoding, feUtf8);
    EXPECT_EQ(s.Filter, QStringLiteral("[A] = 'FILTER=x'"));
    EXPECT_EQ(s.Source.RejectedQuote, QStringLiteral("'"));
    EXPECT_EQ(s.DataTarget.TargetTable, QByteArray("dbo.Orders"));
    EXPECT_EQ(s.DataTarget.TransformationType, ttADDONLY);
    // SQL_SEPARATOR is written as go and read back in upper case.
    EXPECT_EQ(s.SqlSeparator, QByteArray("GO"));
    EXPECT_EQ(s.BatchSize, 500);
    EXPECT_TRUE(s.UseOracleDirectPath);
    // The blank line in SqlBefore is dropped, SqlAfter is recognised despite its trailing blank,
    // and key words inside SQL lines set nothing.
    EXPECT_EQ(s.SqlBefore, lines({"delete from Orders where BATCHSIZE=1", "GO"}));
    EXPECT_EQ(s.SqlAfter, lines({"update T set TARGETTABLE='Y'"}));

    TQELFieldDefs defs{field("a")};
    ASSERT_TRUE(ReadFieldBlocks(script, defs, s.SourceFields, msg));
    EXPECT_EQ(defs[0].MappingType, mtCalculated);
    EXPECT_EQ(defs[0].Expression, QStringLiteral("IIF(1=1,'TRANSFORMATIONTYPE=DELETE','TARGETTABLE=X')"));
    EXPECT_TRUE(defs[0].Key);
}

TEST(ImportScript, TransformationTypes)
{
    // The word is matched without regard to case (update gives ttUPDATE), and an unknown word
    // gives ttADDUPDATE.
    const std::pair<const char *, TTransformationType> cases[] = {
        {"ADD", ttADD}, {"ADDONLY", ttADDONLY}, {"ADDUPDATE", ttADDUPDATE},
        {"update", ttUPDATE}, {"DELETE", ttDELETE}, {"bogus", ttADDUPDATE}};
    for (const auto &[word, type] : cases) {
        TImportScript s;
        s.DataTarget.TransformationType = ttADDUPDATE;
        QString msg;
        ASSERT_TRUE(ReadImportScript({QStringLiteral("DataTarget"), QStringLiteral("TransformationType=") + QLatin1String(word)}, s, msg));
        EXPECT_EQ(s.DataTarget.TransformationType, type) << word;
    }
}

// An empty script still succeeds. It resets the target table, source file and table, cross-table
// flag, batch size, separator, triggers and SqlBefore, while Filter and WriteRejected keep their
// earlier values.
TEST(ImportScript, ResetsAndEmptyScript)
{
    TImportScript s;
    s.DataTarget.TargetTable = "Old";
    s.Source.SourceFile = "old.csv";
    s.Source.SourceTable = "T";
    s.Source.CrossTable = true;
    s.BatchSize = 7;
    s.SqlSeparator = "GO";
    s.FireTriggers = true;
    s.SqlBefore << QStringLiteral("x");
    s.Filter = QStringLiteral("kept");
    s.WriteRejected = true;
    QString msg;
    ASSERT_TRUE(ReadImportScript({}, s, msg));
    EXPECT_TRUE(s.DataTarget.TargetTable.isEmpty()); // no TARGETTABLE line: empty
    EXPECT_TRUE(s.Source.SourceFile.isEmpty());
    EXPECT_TRUE(s.Source.SourceTable.isEmpty());
    EXPECT_FALSE(s.Source.CrossTable);
    EXPECT_EQ(s.BatchSize, 0);
    EXPECT_TRUE(s.SqlSeparator.isEmpty());
    EXPECT_FALSE(s.FireTriggers);
    EXPECT_TRUE(s.SqlBefore.isEmpty());
    EXPECT_EQ(s.Filter, QStringLiteral("kept"));
    EXPECT_TRUE(s.WriteRejected);
}

TEST(ImportScript, SqlBlocks)
{
    struct Case {
        QStringList script;
        QStringList before, after;
    };
    const Case cases[] = {
        // CR LF line ends and a trailing blank after SqlAfter
        {lines({"SqlBefore\r", "create table X (A int)\r", "\r", "SqlAfter \r", "drop table X\r"}),
         lines({"create table X (A int)"}), lines({"drop table X"})},
        // no SqlAfter: everything after SqlBefore is SQL-before text
        {lines({"SqlBefore", "a", "Key=TRUE", "Datasource", "b"}), lines({"a", "Key=TRUE", "Datasource", "b"}), {}},
        // SQL lines holding keys never set them
        {lines({"SqlBefore", "SqlAfter", "TargetTable=Evil", "SqlBefore"}), {}, lines({"TargetTable=Evil", "SqlBefore"})},
    };
    for (const Case &c : cases) {
        TImportScript s;
        QString msg;
        ASSERT_TRUE(ReadImportScript(c.script, s, msg));
        EXPECT_EQ(s.SqlBefore, c.before);
        EXPECT_EQ(s.SqlAfter, c.after);
        // No script here sets a target table outside SQL text, so TargetTable must stay empty in
        // each case.
        EXPECT_TRUE(s.DataTarget.TargetTable.isEmpty());
    }
}

// Each line reads :name=[start,end]. The name is upper-cased, non-ASCII letters included, and its
// brackets are kept; blanks around the line and after the comma are ignored, and an empty name is
// allowed.
TEST(ImportScript, SourceFieldLines)
{
    TImportScript s;
    QString msg;
    ASSERT_TRUE(ReadImportScript(lines({"SourceFields", ":code=[5,12]", ":=[13,20]", " :[Näme]=[21, 30] "}), s, msg));
    ASSERT_EQ(s.SourceFields.size(), 3u);
    EXPECT_EQ(s.SourceFields[0].Name, QByteArray("CODE"));
    EXPECT_EQ(s.SourceFields[0].StartPos, 5);
    EXPECT_EQ(s.SourceFields[0].EndPos, 12);
    EXPECT_TRUE(s.SourceFields[1].Name.isEmpty());
    EXPECT_EQ(s.SourceFields[2].Name, QStringLiteral("[NÄME]").toUtf8());
    EXPECT_EQ(s.SourceFields[2].EndPos, 30);

    // Names read from a file's first line may hold "=" and even "=[".
    ASSERT_TRUE(ReadImportScript(lines({"SourceFields", ":E=F=[10,12]", ":a=[b,c=[1,2]", ":x,y=[3,4]"}), s, msg))
        << msg.toStdString();
    ASSERT_EQ(s.SourceFields.size(), 3u);
    EXPECT_EQ(s.SourceFields[0].Name, QByteArray("E=F"));
    EXPECT_EQ(s.SourceFields[0].StartPos, 10);
    EXPECT_EQ(s.SourceFields[0].EndPos, 12);
    EXPECT_EQ(s.SourceFields[1].Name, QByteArray("A=[B,C"));
    EXPECT_EQ(s.SourceFields[1].StartPos, 1);
    EXPECT_EQ(s.SourceFields[1].EndPos, 2);
    EXPECT_EQ(s.SourceFields[2].Name, QByteArray("X,Y"));
    EXPECT_EQ(s.SourceFields[2].StartPos, 3);
}

TEST(ImportScript, MalformedLinesFailNamingTheLine)
{
    const std::pair<QStringList, int> cases[] = {
        {lines({"SourceFields", ":CODE=[1,10"}), 2},        // missing "]"
        {lines({"SourceFields", ":CODE=1,10]"}), 2},
        {lines({"SourceFields", ":CODE=[a,10]"}), 2},
        {lines({"Datasource", "", "Blocks=three"}), 3},
        {lines({"DataTarget", "BatchSize=1e3"}), 2},
        {lines({"Datasource", "ExcelVersion=300"}), 2},
    };
    for (const auto &[script, line] : cases) {
        TImportScript s;
        QString msg;
        EXPECT_FALSE(ReadImportScript(script, s, msg)) << script.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("line %1").arg(line))) << msg.toStdString();
    }
}

TEST(ImportScript, FieldBlocks)
{
    // Block A sets every key, and B lacks a MappedTo line. The second block for A is ignored. C
    // ends with the script right after its Mapping line, so its other keys keep their defaults,
    // IfNull being naIgnore.
    const QStringList script = lines({
        "DataTarget",
        "Field=A",                 // complete block
        "Mapping=Mapped To", "MappedTo=src", "Calculated=", "Format=dd/mm/yyyy", "Default=0",
        "IfNull=Set To Default", "IfError=abort", "Key=True",
        "",
        "Field=B",                 // MappedTo line missing: the others are still read
        "Mapping=Calculated", "Calculated=1+2", "Format=", "Default=d", "IfNull=Reject", "IfError=Set To Null",
        "Key=False",
        "",
        "Field=A",                 // second block for A: ignored
        "Mapping=Not Mapped",
        "Field=C",                 // cut off at the end of the script
        "Mapping=Sql Function",
    });
    TFieldMaps src(3);
    src[0].Name = "SRC";
    src[1].Name = "OTHER";
    src[2].Name = "src"; // the last match wins
    TQELFieldDefs defs{field("A"), field("b"), field("C")};
    defs[1].MappedTo = QStringLiteral("old");
    defs[1].Value = QStringLiteral("v");
    QString msg;
    ASSERT_TRUE(ReadFieldBlocks(script, defs, src, msg)) << msg.toStdString();

    EXPECT_EQ(defs[0].MappingType, mtMappedTo);
    EXPECT_EQ(defs[0].SourceIndex, 2);
    EXPECT_EQ(defs[0].Format, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(defs[0].Default, QStringLiteral("0"));
    EXPECT_EQ(defs[0].IfNull, naSetToDefault);
    EXPECT_EQ(defs[0].IfError, eaAbort);
    EXPECT_TRUE(defs[0].Key);

    EXPECT_EQ(defs[1].MappingType, mtCalculated);
    // B had no MappedTo line, so its earlier MappedTo of old is kept but no source index is set.
    // The Value set before reading comes back empty.
    EXPECT_EQ(defs[1].MappedTo, QStringLiteral("old"));
    EXPECT_EQ(defs[1].SourceIndex, -1);
    EXPECT_EQ(defs[1].Expression, QStringLiteral("1+2"));
    EXPECT_EQ(defs[1].IfNull, naReject);
    EXPECT_EQ(defs[1].IfError, eaSetToNull);
    EXPECT_TRUE(defs[1].Value.isEmpty());

    EXPECT_EQ(defs[2].MappingType, mtSqlFunction);
    EXPECT_EQ(defs[2].IfNull, naIgnore);

    TQELFieldDefs bad{field("X")};
    EXPECT_FALSE(ReadFieldBlocks(lines({"Field=X", "Mapping=Sometimes"}), bad, src, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("line 2")));
}

// Columns that differ only in letter case (PostgreSQL's id and "ID") each
// get the block that names them as they are spelled; a block that names
// them only without regard to case goes to the first without one, and
// that is said.
TEST(ImportScript, FieldBlocksOfColumnsThatDifferOnlyInCase)
{
    struct Case {
        const char *What;
        QStringList Blocks;           // each block's Field= name, mapped to the source field of its position
        std::vector<const char *> Columns;
        std::vector<int> Sources;     // each column's source field, -1: no block
        const char *Warning;
    } cases[] = {
        {"both as spelled", {"id", "ID"}, {"id", "ID"}, {0, 1}, nullptr},
        {"both as spelled, the other order", {"ID", "id"}, {"id", "ID"}, {1, 0}, nullptr},
        {"in quotes", {"\"ID\"", "id"}, {"id", "ID"}, {1, 0}, nullptr},
        {"one block as spelled", {"id"}, {"id", "ID"}, {0, -1}, nullptr},
        {"one block for the second", {"ID"}, {"id", "ID"}, {-1, 0}, nullptr},
        {"neither as spelled", {"Id"}, {"id", "ID"}, {0, -1},
         "Field block Id names the columns id, ID of table T, which differ only in letter case; it is used for id "
         "alone"},
        {"two blocks, neither as spelled", {"Id", "iD"}, {"id", "ID"}, {0, 1}, nullptr},
        {"a column of one spelling", {"ID"}, {"id"}, {0}, nullptr},
        // Without a column of another spelling the first block wins.
        {"a column of one spelling, two blocks", {"Id", "id"}, {"id"}, {0}, nullptr},
    };
    // Each case builds a DataTarget script with one block per name, and block i is mapped to
    // source field [F(i+1)] at index i, so a column's SourceIndex shows which block it received.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        QStringList script{QStringLiteral("DataTarget")};
        TFieldMaps src;
        for (qsizetype i = 0; i < c.Blocks.size(); ++i) {
            src.push_back(TFieldMap());
            src.back().Name = WideToAnsi(QStringLiteral("[F%1]").arg(i + 1));
            script << QStringLiteral("Field=") + c.Blocks[i] << QStringLiteral("Mapping=Mapped To")
                   << QStringLiteral("MappedTo=[F%1]").arg(i + 1) << QString();
        }
        TQELFieldDefs defs;
        for (const char *col : c.Columns)
            defs.push_back(field(col));
        QString msg;
        ASSERT_TRUE(ReadFieldBlocks(script, defs, src, msg)) << msg.toStdString();
        for (size_t i = 0; i < defs.size(); ++i) {
            // In the neither-as-spelled case, Id fits both id and ID only when case is ignored, so
            // it goes to id and a warning is given. With a second block of that kind, iD, the two
            // blocks go to id and ID in order, and no warning is given.
            EXPECT_EQ(defs[i].SourceIndex, c.Sources[i]) << defs[i].Name.toStdString();
            EXPECT_EQ(defs[i].MappingType, c.Sources[i] < 0 ? mtNotMapped : mtMappedTo);
        }
        // The warning names the block as written, the columns it could fit and the table passed
        // in, T here.
        const QStringList warnings = UnmatchedFieldBlockWarnings(script, defs, QStringLiteral("T"));
        EXPECT_EQ(warnings, c.Warning ? QStringList{QString::fromUtf8(c.Warning)} : QStringList());
        // FieldBlockNames returns the names as written, quotes included, as the in-quotes case
        // shows.
        EXPECT_EQ(FieldBlockNames(script), c.Blocks);
    }
}

// Keys only the mapping editor reads, kept apart from what the engine copies.
TEST(ImportScript, EditorKeysAreReadApart)
{
    // Type values are trimmed and upper-cased into the editor keys, so " oracle " becomes ORACLE.
    // Database, UserName and Password go to the source or target keys according to the section
    // they stand in, and byte values keep any = they hold.
    const QStringList script = lines({
        "Datasource",
        "DataSourceType= oracle ",
        "OdbcDsnName=DRIVER={X};DATABASE=y",
        "Database=src",
        "UserName=su",
        "Password=sp=1",
        "ShowSystemTables=True",
        "Directory=/data/in",
        "DataTarget",
        "DataTargetType=SQLSERVER",
        "Server=srv",
        "Database=dst",
        "UserName=tu",
        "Password=",
        "Field=A",
        "Default=Server=abc",
    });
    TImportScript s;
    s.Source.SourceType = dsText;
    QString msg;
    ASSERT_TRUE(ReadImportScript(script, s, msg)) << msg.toStdString();
    const TImportScriptEditorKeys &e = s.Editor;
    EXPECT_EQ(e.DataSourceType, QStringLiteral("ORACLE"));
    EXPECT_EQ(e.DataTargetType, QStringLiteral("SQLSERVER"));
    EXPECT_EQ(e.SourceServerName, QByteArray("DRIVER={X};DATABASE=y"));
    EXPECT_EQ(e.SourceDatabase, QByteArray("src"));
    EXPECT_EQ(e.SourceUserName, QByteArray("su"));
    EXPECT_EQ(e.SourcePassword, QByteArray("sp=1"));
    EXPECT_EQ(e.ShowSystemTables, true);
    EXPECT_EQ(e.Directory, QByteArray("/data/in"));
    EXPECT_EQ(e.TargetServer, QByteArray("srv")); // a field block's "Server=abc" is no key
    EXPECT_EQ(e.TargetDatabase, QByteArray("dst"));
    EXPECT_EQ(e.TargetUserName, QByteArray("tu"));
    EXPECT_EQ(e.TargetPassword, QByteArray(""));
    // Nothing of it reaches what the engine takes.
    EXPECT_EQ(s.Source.SourceType, dsText);
    EXPECT_TRUE(s.Source.ServerName.isEmpty());
    EXPECT_TRUE(s.Source.SourceDirectory.isEmpty());
    EXPECT_FALSE(s.Source.ShowSystemTables);
    EXPECT_TRUE(s.DataTarget.Server.isEmpty());

    // Reusing s shows that the editor keys from the first read are cleared, not carried over.
    ASSERT_TRUE(ReadImportScript(lines({"Datasource", "Delimited=True"}), s, msg));
    EXPECT_FALSE(s.Editor.SourceServerName.has_value()); // every read starts afresh
    EXPECT_TRUE(s.Editor.DataSourceType.isEmpty());
}

// Blank lines inside a field block do not count towards its eight lines: a
// blank line before a key never pushes it out of the block.
TEST(ImportScript, BlankLinesInAFieldBlockDoNotCount)
{
    // Block A has eight non-blank lines after Field=A, so IfError=Abort is its ninth line and is
    // left out, and IfError stays Set To Null. Whitespace-only lines and a lone \r count as blank,
    // so block B's nine blank lines still leave Calculated=1 inside it.
    const QStringList script = lines({
        "DataTarget",
        "Field=A", "", "Mapping=Mapped To", "MappedTo=src", "", "   ", "Calculated=", "Format=", "\r",
        "Default=d", "IfNull=Reject", "", "IfError=Set To Null", "", "", "Key=True",
        "IfError=Abort", // a ninth line: not the block's
        "Field=B", "Mapping=Calculated", "", "", "", "", "", "", "", "", "", "Calculated=1",
    });
    TFieldMaps src(1);
    src[0].Name = "SRC";
    TQELFieldDefs defs{field("A"), field("B")};
    QString msg;
    ASSERT_TRUE(ReadFieldBlocks(script, defs, src, msg)) << msg.toStdString();
    EXPECT_EQ(defs[0].MappingType, mtMappedTo);
    EXPECT_EQ(defs[0].SourceIndex, 0);
    EXPECT_EQ(defs[0].Default, QStringLiteral("d"));
    EXPECT_EQ(defs[0].IfNull, naReject);
    EXPECT_EQ(defs[0].IfError, eaSetToNull);
    EXPECT_TRUE(defs[0].Key);
    EXPECT_EQ(defs[1].MappingType, mtCalculated);
    EXPECT_EQ(defs[1].Expression, QStringLiteral("1"));

    // The lines a block takes are the same for the editor's renaming.
    const TSourceFieldRefLines refs = SourceFieldRefLines(script);
    ASSERT_EQ(refs.Blocks.size(), 2u);
    EXPECT_EQ(refs.Blocks[0].MappedTo, 4);
    EXPECT_EQ(refs.Blocks[1].Calculated, 29);
}

// A key no section knows is read past with a warning naming its line, as
// written; the keys the editor and the wizard write, the field blocks' and
// those of older configurations are known, wherever the reader takes them.
TEST(ImportScript, UnknownKeysAreWarningsNamingTheLine)
{
    // Warning line numbers are 1-based, matching the numbering in the comments, and key names are
    // reported as they stand, so delimeter keeps its letter case.
    const QStringList script = lines({
        "Datasource",                                  // 1
        "DataSourceType=TEXT",                         // 2
        "OdbcDsnName=", "Database=", "UserName=",      // 3-5
        "Password=", "ShowSystemTables=False",         // 6-7
        "Directory=", "HeaderLine=1",                  // 8-9: misspelt
        "FileEncoding=0", "ExcelSheet=",               // 10-11
        "  delimeter = ;",                             // 12: misspelt, indented
        "",                                            // 13
        "SourceFields",                                // 14
        ":[A]=[1,10]",                                 // 15
        "DataTarget",                                  // 16
        "DataTargetType=ODBC", "Server=s", "Database=d", "UserName=u", "Password=p", // 17-21
        "TargetTable=T",                               // 22
        "HeaderLines=1",                               // 23: a Datasource key
        "Field=A", "Mapping=Mapped To", "MapedTo=[A]", // 24-26: misspelt
        "Calculated=", "Format=", "Default=", "IfNull=Ignore", "IfError=Reject", "Key=False", // 27-32
        "Other",                                       // 33: a section nobody reads
        "Anything=1",                                  // 34
        "SqlBefore",                                   // 35
        "update T set HeaderLine=1",                   // 36: SQL, never a key
        "SqlAfter",
        "Nokey=2",
    });
    TImportScript s;
    QString msg;
    ASSERT_TRUE(ReadImportScript(script, s, msg)) << msg.toStdString();
    // HeaderLines is a Datasource key but stands under DataTarget here, so it is warned about and
    // Source.HeaderLines stays 0. The Other header itself gets no warning, only the key lines
    // under it, and nothing after SqlBefore is checked.
    EXPECT_EQ(s.Warnings, lines({
                              "Configuration script line 9: unknown key HeaderLine, ignored",
                              "Configuration script line 12: unknown key delimeter, ignored",
                              "Configuration script line 23: unknown key HeaderLines, ignored",
                              "Configuration script line 26: unknown key MapedTo, ignored",
                              "Configuration script line 34: key Anything stands in section Other, which is not "
                              "read, ignored",
                          }));
    EXPECT_EQ(s.Source.HeaderLines, 0);
    EXPECT_EQ(s.DataTarget.TargetTable, QByteArray("T"));

    // The sample holds only known keys; every read starts afresh.
    const QByteArray bytes = vxtest::ReadFile(vxtest::SourceDir() + QStringLiteral("/samples/Orders.trm"));
    // s is reused, so an empty Warnings list shows that the second read clears the first read's
    // warnings.
    ASSERT_TRUE(ReadImportScript(QString::fromUtf8(bytes).split(QLatin1Char('\n')), s, msg)) << msg.toStdString();
    EXPECT_TRUE(s.Warnings.isEmpty()) << s.Warnings.join(QLatin1Char('\n')).toStdString();
}

// Lines the reading passes over are said, each with its line: key lines
// before the first section or in a section nobody reads, and block keys no
// block takes (before the first Field= line, after a block's eighth line,
// or given twice in one block). Blocks themselves are read in any section.
TEST(ImportScript, LinesNoReadingTakesAreWarnings)
{
    const QStringList script = lines({
        "TargetTable=T",                                 // 1: before any section
        "Field=A", "Mapping=Calculated", "Calculated=1", // 2-4: a block before any section is read
        "DataTarget",                                    // 5
        "MappedTo=[X]",                                  // 6: a block key before the block of its section
        "Field=B",                                       // 7
        "Mapping=Mapped To", "Mapping=Calculated",       // 8-9: twice
        "Calculated=", "Format=", "Default=", "", "IfNull=Ignore", "IfError=Reject", "Key=False", // 10-16
        "MappedTo=[B]",                                  // 17: the ninth line
        "Note that",                                     // 18: a section of no name the reader knows
        "Server=s",                                      // 19
        "Field=C", "MappedTo=[C]",                       // 20-21: read in that section too
        "DataTarget",                                    // 22
        "Field=D", "Mapping=Mapped To",                  // 23-24
        "Datasource",                                    // 25: ends the block
        "MappedTo=[D]",                                  // 26
        "SqlBefore",
        "update T set MappedTo=1",                       // SQL, never a key
    });
    TImportScript s;
    QString msg;
    ASSERT_TRUE(ReadImportScript(script, s, msg)) << msg.toStdString();
    EXPECT_EQ(s.Warnings,
              lines({
                  "Configuration script line 1: key TargetTable stands before the first section, ignored",
                  "Configuration script line 6: key MappedTo belongs to no field block (a block is its Field= line "
                  "and the eight lines after it, blank lines not counted), ignored",
                  "Configuration script line 9: key Mapping is given twice in the block of field B; the first "
                  "counts, this one is ignored",
                  "Configuration script line 17: key MappedTo belongs to no field block (a block is its Field= line "
                  "and the eight lines after it, blank lines not counted), ignored",
                  "Configuration script line 19: key Server stands in section Note that, which is not read, ignored",
                  "Configuration script line 26: key MappedTo belongs to no field block (a block is its Field= line "
                  "and the eight lines after it, blank lines not counted), ignored",
              }))
        << s.Warnings.join(QLatin1Char('\n')).toStdString();
    // The TargetTable line before any section is ignored, so the target table stays empty.
    EXPECT_TRUE(s.DataTarget.TargetTable.isEmpty());

    TQELFieldDefs defs{field("A"), field("B"), field("C"), field("D")};
    TFieldMaps src(3);
    src[0].Name = "[B]";
    src[1].Name = "[C]";
    src[2].Name = "[D]";
    // Block A, before any section, and block C, in the unknown section, are both read. B keeps its
    // first Mapping, Mapped To, and its MappedTo stands on the ignored ninth line, so it stays
    // empty. D's MappedTo comes after Datasource has ended its block.
    ASSERT_TRUE(ReadFieldBlocks(script, defs, src, msg)) << msg.toStdString();
    EXPECT_EQ(defs[0].MappingType, mtCalculated);
    EXPECT_EQ(defs[1].MappingType, mtMappedTo);
    EXPECT_TRUE(defs[1].MappedTo.isEmpty());
    EXPECT_EQ(defs[2].SourceIndex, 1);
    EXPECT_TRUE(defs[3].MappedTo.isEmpty());

    // A block whose caption is not valid makes the configuration so: said
    // when the blocks are read, not as lines passed over.
    ASSERT_TRUE(ReadImportScript(lines({"DataTarget", "Field=A", "IfNull=Skip", "MappedTo=x", "Mapping=x", "Key=x",
                                        "Format=", "Default=", "IfError=Reject", "Calculated=", "Key=True"}),
                                 s, msg));
    // The block's last Key=True is its ninth line, yet no warning is given: a block with invalid
    // values such as IfNull=Skip or Mapping=x produces no line warnings from this read.
    EXPECT_TRUE(s.Warnings.isEmpty()) << s.Warnings.join(QLatin1Char('\n')).toStdString();
}

// Without a target table a run says so, and whether anything of the text
// was a configuration: SQL sections take every line after them.
TEST(ImportScript, NoTargetTableSaysWhatWasRecognised)
{
    const struct {
        std::initializer_list<const char *> Script;
        const char *Text;
    } cases[] = {
        {{"Datasource", "SourceFile=a.csv", "DataTarget"}, "The configuration names no target table"},
        {{"Field=A", "Mapping=Calculated"}, "The configuration names no target table"},
        {{"this is", "no configuration"},
         "The configuration names no target table: nothing of its text was recognised as a configuration (no "
         "Datasource, DataTarget or SourceFields section, no field block)"},
        {{"", "SqlBefore", "delete from T", "Datasource", "DataTarget", "TargetTable=T"},
         "The configuration names no target table: nothing of its text was recognised as a configuration: its "
         "line 2, SqlBefore, makes every line after it SQL; put the SQL sections last"},
        {{"Datasource", "SourceFile=a.csv", "sqlafter", "update T set A = 1", "DataTarget", "TargetTable=T"},
         "The configuration names no target table: its line 3, sqlafter, makes every line after it SQL, the "
         "DataTarget keys too; put the SQL sections last"},
        {{"Datasource", "SourceFile=a.csv", "SqlBefore", "delete from T"}, "The configuration names no target table"},
    };
    // The plain text appears when a section or block was recognised and no SQL section swallowed
    // the DataTarget keys. When nothing was recognised, the text says so. An SQL header that
    // precedes later sections is named by its 1-based line, as written, so sqlafter stays in lower
    // case. In the last case the SQL section comes after everything else, so only the plain text
    // is given.
    for (const auto &c : cases)
        EXPECT_EQ(NoTargetTableText(lines(c.Script)).toStdString(), c.Text);
}
