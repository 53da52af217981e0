/*
 * Unit tests for the writer base class TImporterDM. They run without a database, because
 * TRecordingDM records each statement instead of executing it. The tests check the insert, count,
 * delete and update texts and the per-statement parameter numbers that the builders write into
 * each field. They also check SetValue's checks and conversions, the refusal in Connect of
 * key-less runs that must select rows, and how scripts are split at separator lines and run until
 * the first failure.
 */
#include "ImporterDMUn.h"
#include "qeltools.h"

#include <gtest/gtest.h>

namespace {

// A writer whose statements run nowhere: it records them and can fail one.
class TRecordingDM : public TImporterDM {
public:
    QStringList Executed;
    // FailAt is compared with the number of statements recorded so far. With FailAt = 1, the first
    // statement is recorded and the second fails. The default of -1 never matches, and a failed
    // statement is not recorded.
    int FailAt = -1; // index of the statement that fails

    bool ExecSql(const QString &Sql, QString &Err) override
    {
        if (Executed.size() == FailAt) {
            Err = QStringLiteral(" 42000 syntax error");
            return false;
        }
        Executed << Sql;
        return true;
    }
};

// Builds a field with its number, name, mapping, key flag and SQL expression; every other member
// keeps its default.
TQELFieldDef field(int no, const char *name, TMappingType mapping, bool key = false, const char *expr = "")
{
    TQELFieldDef f;
    f.No = no;
    f.Name = QString::fromUtf8(name);
    f.MappingType = mapping;
    f.Key = key;
    f.Expression = QString::fromUtf8(expr);
    return f;
}

// Keyed, plain, unmapped, SQL function, with a blank, keyed SQL function.
TQELFieldDefs mixedFields()
{
    // The numbers 1 to 6 become the suffix of the named parameters, so NAME is :F2 and "Order
    // Date" is :F5.
    return {field(1, "ID", mtMappedTo, true),
            field(2, "NAME", mtCalculated),
            field(3, "SKIP", mtNotMapped),
            field(4, "STAMP", mtSqlFunction, false, "now()"),
            field(5, "Order Date", mtMappedTo),
            field(6, "K2", mtSqlFunction, true, "'x'")};
}

// ParamNumbers[slot] is the field's 0-based parameter position in that statement; -1 means the
// statement carries no parameter for the field.
std::vector<int> numbers(const TQELFieldDefs &defs, int slot)
{
    std::vector<int> v;
    for (const TQELFieldDef &f : defs)
        v.push_back(f.ParamNumbers[slot]);
    return v;
}

struct Logged {
    QStringList lines;
    // The lambda captures this, so the Logged object must outlive every call made through the
    // writer's WriteToLog. Each line is "status|text".
    TWriteToLog sink()
    {
        return [this](const QString &status, const QString &text) { lines << status + QLatin1Char('|') + text; };
    }
};

} // namespace

TEST(WriterStatements, TextsAndParameterNumbersForEveryStatement)
{
    struct Case {
        bool questionMarks;
        const char *insert, *count, *del, *update;
        std::vector<int> insertNo, countNo, deleteNo, updateNo;
    };
    // Insert numbers follow field order over the bound fields: ID 0, NAME 1, "Order Date" 2. STAMP
    // and K2 get -1 because their expressions are written into the text, and SKIP is not mapped.
    // Update numbers put the SET parameters first (NAME 0, "Order Date" 1) and the key after them
    // (ID 2). The two forms differ in spacing, and the texts are compared exactly.
    const Case cases[] = {
        {true,
         "insert into \"T\" (\"ID\",\"NAME\",\"STAMP\",\"Order Date\",\"K2\" ) values (?,?,now(),?,'x'  )",
         "select count(*) as REC_COUNT from \"T\" where \"ID\"=? AND \"K2\"='x' ",
         "delete from \"T\" where  \"ID\"=? AND \"K2\"='x' ",
         " update \"T\" SET \"NAME\"=?,\"STAMP\"=now(),\"Order Date\"=?  Where \"ID\"=? AND \"K2\"='x' ",
         {0, 1, -1, -1, 2, -1}, {0, -1, -1, -1, -1, -1}, {0, -1, -1, -1, -1, -1}, {2, 0, -1, -1, 1, -1}},
        {false,
         "insert into \"T\" (\"ID\",\"NAME\",\"STAMP\",\"Order Date\",\"K2\" ) values (:F1,:F2,now(),:F5,'x'  )",
         "select count(*) as REC_COUNT from \"T\" where  \"ID\"=:F1 AND \"K2\"='x' ",
         "delete from \"T\" where  \"ID\"=:F1 AND \"K2\"='x' ",
         " update \"T\" SET  \"NAME\"=:F2,\"STAMP\"=now(), \"Order Date\"=:F5  Where  \"ID\"=:F1 AND \"K2\"='x' ",
         {0, 1, -1, -1, 2, -1}, {0, -1, -1, -1, -1, -1}, {0, -1, -1, -1, -1, -1}, {2, 0, -1, -1, 1, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.questionMarks);
        TRecordingDM dm;
        dm.Connection.TargetTable = "T";
        TQELFieldDefs defs = mixedFields();
        QString sql;
        // The value -5 is a sentinel showing that BuildInsertStatement overwrites the count; it
        // becomes 3 for ID, NAME and "Order Date".
        int paramCount = -5;
        dm.BuildInsertStatement(defs, paramCount, sql, c.questionMarks);
        EXPECT_EQ(sql, QString::fromUtf8(c.insert));
        EXPECT_EQ(paramCount, 3);
        dm.BuildCountStatement(defs, c.questionMarks, sql);
        EXPECT_EQ(sql, QString::fromUtf8(c.count));
        dm.BuildDeleteStatement(defs, c.questionMarks, sql);
        EXPECT_EQ(sql, QString::fromUtf8(c.del));
        dm.BuildUpdateStatement(defs, c.questionMarks, sql);
        EXPECT_EQ(sql, QString::fromUtf8(c.update));
        // The numbers are checked only after all four builds. This shows each builder writes only
        // its own slot and leaves the others intact.
        EXPECT_EQ(numbers(defs, pnInsert), c.insertNo);
        EXPECT_EQ(numbers(defs, pnCount), c.countNo);
        EXPECT_EQ(numbers(defs, pnDelete), c.deleteNo);
        EXPECT_EQ(numbers(defs, pnUpdate), c.updateNo);
    }
}

TEST(WriterStatements, EdgeShapes)
{
    TRecordingDM dm;
    // A dotted name is split and each part is quoted, so dbo.T becomes "dbo"."T".
    dm.Connection.TargetTable = "dbo.T";
    QString sql;

    // Every mapped field a key: the SET part has no assignment.
    TQELFieldDefs keysOnly{field(1, "A", mtMappedTo, true), field(2, "B", mtMappedTo, true)};
    dm.BuildUpdateStatement(keysOnly, true, sql);
    EXPECT_EQ(sql, " update \"dbo\".\"T\" SET  Where \"A\"=? AND \"B\"=? ");
    // With nothing to set, the key parameters are numbered from 0.
    EXPECT_EQ(numbers(keysOnly, pnUpdate), (std::vector<int>{0, 1}));

    // No key at all: the condition is 1=1 (such runs are refused before they execute).
    TQELFieldDefs noKey{field(1, "A", mtMappedTo)};
    dm.BuildCountStatement(noKey, true, sql);
    EXPECT_EQ(sql, "select count(*) as REC_COUNT from \"dbo\".\"T\" where 1=1");
    dm.BuildDeleteStatement(noKey, false, sql);
    EXPECT_EQ(sql, "delete from \"dbo\".\"T\" where 1=1");
    dm.BuildUpdateStatement(noKey, true, sql);
    EXPECT_EQ(sql, " update \"dbo\".\"T\" SET \"A\"=?  Where 1=1");

    // No mapped field: the lists stay empty rather than losing a character.
    TQELFieldDefs none{field(1, "A", mtNotMapped)};
    // The value 7 is a sentinel; with no bound field the count becomes 0.
    int count = 7;
    dm.BuildInsertStatement(none, count, sql, true);
    EXPECT_EQ(sql, "insert into \"dbo\".\"T\" () values ( )");
    EXPECT_EQ(count, 0);

    // A quote in a column's or the table's name stays inside the quotes
    // in every form: it is doubled.
    TQELFieldDefs quotedKey{field(7, "Key\"; drop table t; --", mtMappedTo, true)};
    dm.Connection.TargetTable = "dbo.T\" x";
    dm.BuildCountStatement(quotedKey, false, sql);
    // The field's number 7 gives the named parameter :F7.
    EXPECT_EQ(sql, "select count(*) as REC_COUNT from \"dbo\".\"T\"\" x\" where  \"Key\"\"; drop table t; --\"=:F7 ");
    dm.BuildDeleteStatement(quotedKey, true, sql);
    EXPECT_EQ(sql, "delete from \"dbo\".\"T\"\" x\" where  \"Key\"\"; drop table t; --\"=? ");
}

TEST(WriterValues, ChecksAndConversions)
{
    struct Case {
        uint8_t kind;
        const char *type;
        int length;
        const char *value;
        bool ok;
        const char *after;   // Value afterwards
        QVariant variant;    // VariantValue afterwards (invalid: null)
        const char *why;     // ErrorMessage of a refused value; nothing is logged
    };
    const QVariant null;
    // A length of 0 or -1 means no limit. The emoji is a surrogate pair but counts as one
    // character, so emoji plus é fits a length of 2, while three é do not. Float text is trimmed
    // of blanks and control characters and kept as a string in VariantValue, so no digit is lost.
    // Text holding only such characters becomes empty with a null variant. INTEGER text such as
    // "12a" is passed on unparsed. SMALLINT and TINYINT are parsed to int and range-checked: 40000
    // and -1 are refused, but their VariantValue is still set.
    const Case cases[] = {
        {fkChar, "VARCHAR", 5, "abcde", true, "abcde", null, ""},
        {fkChar, "VARCHAR", 5, "abcdef", false, "abcdef", null, "Value 'abcdef' is too long for field F"},
        {fkChar, "TEXT", 0, "a long text without a limit", true, "a long text without a limit", null, ""},
        {fkWideChar, "NVARCHAR", -1, "(max) column", true, "(max) column", null, ""},
        {fkWideChar, "NVARCHAR", 2, "\xF0\x9F\x98\x80\xC3\xA9", true, "\xF0\x9F\x98\x80\xC3\xA9", null, ""},
        {fkWideChar, "NVARCHAR", 2, "\xC3\xA9\xC3\xA9\xC3\xA9", false, "\xC3\xA9\xC3\xA9\xC3\xA9", null,
         "Value '\xC3\xA9\xC3\xA9\xC3\xA9' is too long for field F"},
        {fkFloat, "DECIMAL", 10, " 12.50\t", true, "12.50", QString("12.50"), ""},
        {fkFloat, "NUMERIC", 38, "-12345678901234567890.123456789", true, "-12345678901234567890.123456789",
         QString("-12345678901234567890.123456789"), ""},
        {fkFloat, "FLOAT", 15, "1e3", true, "1e3", QString("1e3"), ""},
        {fkFloat, "FLOAT", 15, "-.5E-7", true, "-.5E-7", QString("-.5E-7"), ""},
        {fkFloat, "FLOAT", 15, "12.", true, "12.", QString("12."), ""},
        {fkFloat, "FLOAT", 15, " \t\x01 ", true, "", null, ""},
        {fkFloat, "DECIMAL", 10, "abc", false, "abc", null, "Can't convert value abc to DECIMAL for field F"},
        {fkFloat, "DECIMAL", 10, "1.2.3", false, "1.2.3", null, "Can't convert value 1.2.3 to DECIMAL for field F"},
        {fkFloat, "DECIMAL", 10, "1,5", false, "1,5", null, "Can't convert value 1,5 to DECIMAL for field F"},
        {fkFloat, "DECIMAL", 10, "1e", false, "1e", null, "Can't convert value 1e to DECIMAL for field F"},
        {fkFloat, "DECIMAL", 10, ".", false, ".", null, "Can't convert value . to DECIMAL for field F"},
        {fkInteger, "BIGINT", 19, "9223372036854775807", true, "9223372036854775807",
         QString("9223372036854775807"), ""},
        {fkInteger, "INTEGER", 10, "12a", true, "12a", QString("12a"), ""},
        {fkInteger, "INTEGER", 10, "  ", true, "", null, ""},
        {fkSmallInt, "SMALLINT", 5, "  0012", true, "12", 12, ""},
        {fkSmallInt, "SMALLINT", 5, "-32768", true, "-32768", -32768, ""},
        {fkSmallInt, "SMALLINT", 5, "40000", false, "40000", 40000,
         "Value '40000' is too big for type SMALLINT for  field F"},
        {fkSmallInt, "SMALLINT", 5, "x1", false, "x1", null, "Can't convert value x1 to SMALLINT for field F"},
        {fkSmallInt, "SMALLINT", 5, "\t", true, "", null, ""},
        {fkTinyInt, "TINYINT", 3, "255", true, "255", 255, ""},
        {fkTinyInt, "TINYINT", 3, "-1", false, "-1", -1, "Value '-1' is too big for type TINYINT for  field F"},
        {fkDate, "DATE", 10, "not a date", true, "not a date", null, ""},  // dates are checked by the binding
        {fkTimeStamp, "TIMESTAMP", 23, "", true, "", null, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " '" + c.value + "'");
        TRecordingDM dm;
        Logged log;
        dm.WriteToLog = log.sink();
        TQELFieldDef f = field(1, "F", mtMappedTo);
        f.FieldKind = c.kind;
        f.DataType = QString::fromUtf8(c.type);
        f.Length = c.length;
        f.Value = QString::fromUtf8(c.value);
        EXPECT_EQ(dm.SetValue(f), c.ok);
        EXPECT_EQ(f.Value, QString::fromUtf8(c.after));
        // VariantValue is checked for accepted values, and for refused ones whose conversion
        // produced a value.
        if (c.ok || !c.variant.isNull()) {
            EXPECT_EQ(f.VariantValue, c.variant);
        }
        EXPECT_EQ(f.ErrorMessage, QString::fromUtf8(c.why));
        // SetValue reports only through ErrorMessage; it never writes to the log sink.
        EXPECT_EQ(log.lines, QStringList{});
    }
}

TEST(WriterValues, NumbersFollowTheLocaleDecimalSeparator)
{
    // Format settings are global, so they are saved here and restored at the end for the other
    // tests.
    const TFormatSettings saved = FormatSettings();
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.DecimalSeparator = QLatin1Char(',');
    SetFormatSettings(fs);
    TRecordingDM dm;
    TQELFieldDef f = field(1, "F", mtMappedTo);
    f.FieldKind = fkFloat;
    f.Value = "-1234567890123456789,25";
    EXPECT_TRUE(dm.SetValue(f));
    EXPECT_EQ(f.Value, "-1234567890123456789,25");
    // The value keeps the comma as typed, while VariantValue is rewritten with '.'. "1.5" is then
    // refused because '.' is not the separator in force.
    EXPECT_EQ(f.VariantValue, QVariant(QString("-1234567890123456789.25")));
    f.Value = "1.5";
    EXPECT_FALSE(dm.SetValue(f));
    SetFormatSettings(saved);
}

TEST(WriterValues, MandatoryFields)
{
    struct Case {
        TMappingType mapping;
        const char *value, *dbDefault;
        bool ok;
    };
    // An empty mandatory value is refused unless the database has a default. A field that is not
    // mapped is not checked at all.
    const Case cases[] = {
        {mtMappedTo, "", "", false},
        {mtMappedTo, "x", "", true},
        {mtMappedTo, "", "0", true},   // the database fills it
        {mtNotMapped, "", "", true},
    };
    for (const Case &c : cases) {
        TRecordingDM dm;
        Logged log;
        dm.WriteToLog = log.sink();
        TQELFieldDef f = field(1, "CODE", c.mapping);
        f.FieldKind = fkChar;
        f.Length = 5;
        f.Mandatory = true;
        f.Value = QString::fromUtf8(c.value);
        f.DBDefault = QString::fromUtf8(c.dbDefault);
        EXPECT_EQ(dm.SetValue(f), c.ok);
        EXPECT_EQ(f.ErrorMessage, c.ok ? QString() : QStringLiteral("Mandatory field CODE is missing"));
        EXPECT_EQ(log.lines, QStringList{});
    }
}

TEST(WriterValues, SetValuesChecksEveryFieldAndLogsNothingWithoutSink)
{
    TRecordingDM dm;
    TQELFieldDefs defs{field(1, "A", mtMappedTo), field(2, "B", mtMappedTo), field(3, "C", mtMappedTo)};
    for (TQELFieldDef &f : defs)
        f.FieldKind = fkSmallInt;
    defs[0].Value = "x";
    defs[1].Value = " 07";
    defs[2].Value = "70000";
    // SetValues returns false if any field fails, but it keeps checking the remaining fields. Here
    // no WriteToLog sink is set.
    EXPECT_FALSE(dm.SetValues(defs));
    EXPECT_EQ(defs[1].Value, "7");      // checked although the first failed
    EXPECT_EQ(defs[2].VariantValue, 70000);
}

TEST(WriterKeys, RunsThatSelectRowsNeedAMappedKey)
{
    struct Case {
        TTransformationType type;
        TQELFieldDefs defs;
        bool allowed;
    };
    const TQELFieldDefs keyed{field(1, "ID", mtMappedTo, true), field(2, "V", mtMappedTo)};
    const TQELFieldDefs noKey{field(1, "ID", mtMappedTo), field(2, "V", mtMappedTo)};
    const TQELFieldDefs keyUnmapped{field(1, "ID", mtNotMapped, true), field(2, "V", mtMappedTo)};
    const TQELFieldDefs functionKey{field(1, "ID", mtSqlFunction, true, "1"), field(2, "V", mtMappedTo)};
    // ttADD needs no key. Every other type needs a key field that is mapped, either to a value or
    // to an SQL function. A key that is not mapped does not count.
    const Case cases[] = {
        {ttADD, noKey, true},
        {ttADDONLY, keyed, true},       {ttADDONLY, noKey, false},
        {ttADDUPDATE, keyed, true},     {ttADDUPDATE, keyUnmapped, false},
        {ttUPDATE, functionKey, true},  {ttUPDATE, noKey, false},
        {ttDELETE, keyed, true},        {ttDELETE, keyUnmapped, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(TransformationTypeWord(c.type).toStdString());
        TRecordingDM dm;
        dm.Connection.TransformationType = c.type;
        dm.Connection.TargetTable = "ORDERS";
        // FCancelled is set before Connect and expected false afterwards, so Connect clears it
        // whether it accepts the run or refuses it.
        dm.FCancelled = true;
        TQELFieldDefs defs = c.defs;
        // The key check in Connect uses the fields given to the latest Prepare.
        dm.Prepare(defs, "ORDERS");
        QString msg;
        EXPECT_EQ(dm.Connect(msg), c.allowed);
        EXPECT_FALSE(dm.FCancelled);
        if (c.allowed)
            EXPECT_TRUE(msg.isEmpty());
        else
            EXPECT_EQ(msg, "No key field is mapped for table ORDERS: " + TransformationTypeWord(c.type) +
                               " needs at least one mapped key field to select rows. Nothing was written");
    }
}

TEST(WriterKeys, AFreshPrepareLiftsTheRefusal)
{
    TRecordingDM dm;
    dm.Connection.TransformationType = ttDELETE;
    TQELFieldDefs noKey{field(1, "ID", mtMappedTo)};
    dm.Prepare(noKey, "T");
    QString msg;
    EXPECT_FALSE(dm.Connect(msg));
    noKey[0].Key = true;
    // The refusal is worked out again on each Prepare, so the marked key lets Connect succeed.
    dm.Prepare(noKey, "T");
    msg.clear();
    EXPECT_TRUE(dm.Connect(msg));
}

TEST(WriterScripts, SplitAtSeparatorLines)
{
    struct Case {
        QStringList script;
        const char *separator;
        QStringList statements;
    };
    // A line is a separator when its trimmed text equals the separator, compared
    // case-insensitively; "GOX" and "x GO" are not separators. Lines between separators are joined
    // with "\n". A statement whose text is blank is dropped, but a kept statement keeps its text
    // untrimmed, as in "\nx". With an empty separator, blank lines separate statements.
    const Case cases[] = {
        {{"a", "GO", "b"}, "go", {"a", "b"}},
        {{"select 1", "from t", "  go\t", "c"}, "GO", {"select 1\nfrom t", "c"}},
        {{"GO", "GO", "x", "go", "go"}, "GO", {"x"}},            // empty statements are not run
        {{"  ", "GO", "", "x", "GO", " \t "}, "GO", {"\nx"}},   // blank buffers are not run
        {{"a", "", "", "b", "c"}, "", {"a", "b\nc"}},            // empty separator: blank lines separate
        {{"a", " / ", "b"}, "/", {"a", "b"}},
        {{"GOX", "x GO"}, "GO", {"GOX\nx GO"}},
        {{}, "GO", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script.join('|').toStdString());
        EXPECT_EQ(SplitSqlScript(c.script, QString::fromUtf8(c.separator)), c.statements);
    }
}

TEST(WriterScripts, ExecuteScriptStopsAtTheFirstFailure)
{
    TRecordingDM dm;
    // The lowercase separator still splits at the "GO" lines.
    dm.Connection.SqlSeparator = "go";
    const QStringList script{"one", "GO", "two", "GO", "three"};
    QString err;
    EXPECT_TRUE(dm.ExecuteScript(script, err));
    EXPECT_EQ(dm.Executed, (QStringList{"one", "two", "three"}));

    TRecordingDM failing;
    failing.Connection.SqlSeparator = "go";
    failing.FailAt = 1;
    EXPECT_FALSE(failing.ExecuteScript(script, err));
    EXPECT_EQ(err, " 42000 syntax error");
    // "two" fails because FailAt is 1, so "three" never runs; err carries the message from
    // ExecSql.
    EXPECT_EQ(failing.Executed, QStringList{"one"});
}
