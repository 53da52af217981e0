// The mapping editor's field list model: insert rules, edits, the
// all-fields commands, clearing, automatic mapping, sorting, the mapped
// targets of a source column and the mapping check.

#include "ImpEdFieldsList.h"
#include "StyleManagerUn.h"
#include "qeltools.h"

#include <QPersistentModelIndex>

#include <gtest/gtest.h>

namespace {

// Starts from NewRecord so every column the caller leaves alone carries the model's defaults.
// DefIndex is set one below the field number, so field 1 points at definition 0, as ListFixture
// lays them out.
TFieldRow row(int No, const QString &Field, const QString &Mapping = QStringLiteral("Not Mapped"),
              const QString &MappedTo = QString())
{
    TFieldRow r = TFieldsListModel::NewRecord();
    r.No = No;
    r.Field = Field;
    r.MappingType = Mapping;
    r.MappedTo = MappedTo;
    r.IfNull = QStringLiteral("Ignore");
    r.DefIndex = No - 1;
    return r;
}

// Only the name is set; MappedTargetsOfColumn and CheckMappings compare source fields by this
// text.
TFieldMap sourceField(const char *Name)
{
    TFieldMap m;
    m.Name = Name;
    return m;
}

TQELFieldDef def(int No, const QString &Name)
{
    TQELFieldDef d;
    d.No = No;
    d.Name = Name;
    return d;
}

// Three fields A, B, C with definitions.
struct ListFixture {
    // Definitions numbered 1 to 3 sit at indexes 0 to 2, which matches the DefIndex that row()
    // gives each appended field.
    TQELFieldDefs Defs{def(1, "A"), def(2, "B"), def(3, "C")};
    TFieldsListModel List;
    // Counts posted signals, so a test can check how many Posts reached the model whatever each
    // one changed.
    int Posts = 0;
    ListFixture()
    {
        // The definitions are attached before any Append, so every row already has a definition
        // that its edits can reach.
        List.SetFieldDefs(&Defs);
        QObject::connect(&List, &TFieldsListModel::posted, [this] { ++Posts; });
        List.Append(row(1, "A"));
        List.Append(row(2, "B"));
        List.Append(row(3, "C"));
    }
};

} // namespace

TEST(FieldsList, ClosedUntilARowIsAddedAndClosingDropsTheRows)
{
    TFieldsListModel list;
    EXPECT_FALSE(list.Active());
    list.Append(row(1, "A"));
    EXPECT_TRUE(list.Active());
    list.Close();
    EXPECT_FALSE(list.Active());
    EXPECT_EQ(list.Count(), 0);
}

// What an appended row gets for what it leaves empty.
TEST(FieldsList, AppendedRowsAreCompleted)
{
    // Each case feeds one row's PK, Mandatory and three texts, then gives the values expected
    // after Append. Across the four rows, an empty IfNull becomes Reject on a primary-key or
    // mandatory field and Ignore otherwise. An empty mapping becomes Not Mapped, an empty IfError
    // becomes Set To Null, and texts that are not empty are kept as given.
    struct Case {
        bool PK, Mandatory;
        const char *IfNull, *Mapping, *IfError;
        const char *WantIfNull, *WantMapping, *WantIfError;
    } cases[] = {
        {true, false, "", "", "", "Reject", "Not Mapped", "Set To Null"},
        {false, true, "", "", "", "Reject", "Not Mapped", "Set To Null"},
        {false, false, "", "", "", "Ignore", "Not Mapped", "Set To Null"},
        {true, true, "Set To Default", "Calculated", "Reject", "Set To Default", "Calculated", "Reject"},
    };
    for (const Case &c : cases) {
        TFieldsListModel list;
        TFieldRow r;
        r.No = 1;
        r.PK = c.PK;
        r.Mandatory = c.Mandatory;
        r.IfNull = QString::fromLatin1(c.IfNull);
        r.MappingType = QString::fromLatin1(c.Mapping);
        r.IfError = QString::fromLatin1(c.IfError);
        list.Append(r);
        // The streamed flags and text name the failing case, because all four share one loop.
        EXPECT_EQ(list.Row(0).IfNull, QString::fromLatin1(c.WantIfNull)) << c.PK << c.Mandatory << c.IfNull;
        EXPECT_EQ(list.Row(0).MappingType, QString::fromLatin1(c.WantMapping));
        EXPECT_EQ(list.Row(0).IfError, QString::fromLatin1(c.WantIfError));
    }
    // NewRecord starts with the same defaults that the completion on Append fills in.
    EXPECT_EQ(TFieldsListModel::NewRecord().MappingType, QStringLiteral("Not Mapped"));
    EXPECT_EQ(TFieldsListModel::NewRecord().IfError, QStringLiteral("Set To Null"));
}

TEST(FieldsList, EditsKeepWhatTheUserClearedAndReachTheDefinition)
{
    ListFixture f;
    // Row 1 is copied, changed and posted back. The lower-case caption "mapped to" still reaches
    // the definition as mtMappedTo.
    TFieldRow r = f.List.Row(1);
    r.IfNull.clear();
    r.MappingType = QStringLiteral("mapped to");
    r.MappedTo = QStringLiteral("[X]");
    f.List.Post(1, r);
    EXPECT_EQ(f.List.Row(1).IfNull, QString()); // no insert rules on an edit
    EXPECT_EQ(f.Defs[1].MappingType, mtMappedTo);
    EXPECT_EQ(f.Defs[1].MappedTo, QStringLiteral("[X]"));
    EXPECT_EQ(f.Posts, 1);

    // A row without a definition (or one out of range) posts without touching any.
    r = f.List.Row(2);
    // DefIndex 7 lies past the three definitions, so this Post must leave Defs[2] at its initial
    // mtNotMapped.
    r.DefIndex = 7;
    r.MappingType = QStringLiteral("Calculated");
    f.List.Post(2, r);
    EXPECT_EQ(f.Defs[2].MappingType, mtNotMapped);
    // A Post past the last row emits nothing, so Posts stays at 2 from the two valid Posts.
    f.List.Post(9, r); // no such row
    EXPECT_EQ(f.Posts, 2);
}

TEST(FieldsList, GridEditsGoThroughTheSamePost)
{
    ListFixture f;
    // Grid edits to the mapping, the mapped-to text and the key's check state all succeed and
    // reach the definition as Post does. The field name column refuses an edit and keeps "A".
    ASSERT_TRUE(f.List.setData(f.List.index(0, fcMappingType), QStringLiteral("Mapped To")));
    ASSERT_TRUE(f.List.setData(f.List.index(0, fcMappedTo), QStringLiteral("[ID]")));
    ASSERT_TRUE(f.List.setData(f.List.index(0, fcKey), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(f.List.setData(f.List.index(0, fcField), QStringLiteral("renamed")));
    EXPECT_EQ(f.Defs[0].MappingType, mtMappedTo);
    EXPECT_EQ(f.Defs[0].MappedTo, QStringLiteral("[ID]"));
    EXPECT_TRUE(f.List.Row(0).Key);
    EXPECT_EQ(f.List.Row(0).Field, QStringLiteral("A"));
    // The number column is read-only, while a rule column such as Default can be edited.
    EXPECT_FALSE(f.List.flags(f.List.index(0, fcNo)) & Qt::ItemIsEditable);
    EXPECT_TRUE(f.List.flags(f.List.index(0, fcDefault)) & Qt::ItemIsEditable);
}

TEST(FieldsList, SetAllChangesOnlyTheRuleAndKeepsTheMappings)
{
    ListFixture f;
    // Row 0 is mapped first, so the all-fields commands can be seen to leave MappedTo and the
    // definition's mapping type alone.
    f.List.Post(0, row(1, "A", "Mapped To", "[X]"));
    f.List.SetAll(fcIfError, QStringLiteral("Set To Default"));
    f.List.SetAll(fcIfNull, QStringLiteral("Reject"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.List.Row(i).IfError, QStringLiteral("Set To Default"));
        EXPECT_EQ(f.List.Row(i).IfNull, QStringLiteral("Reject"));
    }
    EXPECT_EQ(f.List.Row(0).MappedTo, QStringLiteral("[X]"));
    EXPECT_EQ(f.Defs[0].MappingType, mtMappedTo);
}

TEST(FieldsList, ClearingByColumnComparesWithoutCaseAndClearAllKeepsTheSourceField)
{
    ListFixture f;
    // Row 0's target differs from [ID] only in case and is cleared along with row 2. Row 1's
    // [NAME] survives.
    f.List.Post(0, row(1, "A", "Mapped to", "[id]"));
    f.List.Post(1, row(2, "B", "Mapped To", "[NAME]"));
    f.List.Post(2, row(3, "C", "Mapped To", "[ID]"));
    f.List.ClearMappingsTo(QStringLiteral("[ID]"));
    EXPECT_EQ(f.List.Row(0).MappingType, QStringLiteral("Not Mapped"));
    EXPECT_EQ(f.List.Row(0).MappedTo, QString());
    EXPECT_EQ(f.List.Row(2).MappedTo, QString());
    EXPECT_EQ(f.List.Row(1).MappedTo, QStringLiteral("[NAME]"));
    EXPECT_EQ(f.Defs[0].MappingType, mtNotMapped);

    // ClearAllMappings resets every mapping type but keeps the MappedTo text. Because every
    // definition is now mtNotMapped, MappedTargetsOfColumn finds no target for [NAME].
    f.List.ClearAllMappings();
    EXPECT_EQ(f.List.Row(1).MappingType, QStringLiteral("Not Mapped"));
    EXPECT_EQ(f.List.Row(1).MappedTo, QStringLiteral("[NAME]"));
    EXPECT_EQ(f.Defs[1].MappingType, mtNotMapped);
    EXPECT_EQ(MappedTargetsOfColumn(f.Defs, {sourceField("[NAME]")}, 0), QString());
}

// The proposals come in number order; the list may be sorted otherwise.
TEST(FieldsList, AutomaticMappingGoesToTheNamedFields)
{
    ListFixture f;
    // The list is sorted so that the rows no longer sit in number order before the proposals
    // arrive.
    f.List.SortOn(fcField, Qt::DescendingOrder); // C, B, A
    // Each proposal gives a field number, a source field, a target name and a date format. The
    // second proposal's source field is only spaces, so it must leave B unmapped. The trailing
    // true also applies the formats.
    f.List.ApplyAutoMap({{1, "[A1]", "A", "DD/MM/YYYY"}, {2, "  ", "B", "YYMMDD"}, {3, "[C1]", "C", ""}}, true);
    EXPECT_EQ(f.List.Row(0).Field, QStringLiteral("A")); // sorted by number again
    EXPECT_EQ(f.List.Row(0).MappingType, QStringLiteral("Mapped To"));
    EXPECT_EQ(f.List.Row(0).MappedTo, QStringLiteral("[A1]"));
    EXPECT_EQ(f.List.Row(0).DateFormat, QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(f.List.Row(1).MappingType, QStringLiteral("Not Mapped")); // a blank source field
    EXPECT_EQ(f.List.Row(2).MappedTo, QStringLiteral("[C1]"));
    EXPECT_EQ(f.Defs[0].MappingType, mtMappedTo);
    EXPECT_EQ(f.Defs[0].Format, QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(f.Defs[2].MappedTo, QStringLiteral("[C1]"));

    // Without "Set Date Format to" the formats stay.
    f.List.ApplyAutoMap({{1, "[A2]", "A", "YYMMDD"}}, false);
    EXPECT_EQ(f.List.Row(0).DateFormat, QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(f.List.Row(0).MappedTo, QStringLiteral("[A2]"));
}

TEST(FieldsList, SortingComparesTextsByCodeAndKeepsTheCurrentRow)
{
    TFieldsListModel list;
    // Appends b, B, a and A, which get numbers 1 to 4 in that order.
    for (const char *n : {"b", "B", "a", "A"})
        list.Append(row(list.Count() + 1, QString::fromLatin1(n)));
    // A persistent index follows its row through the sort. "b" ends at row 3 because all
    // upper-case letters come before lower-case ones by character code.
    const QPersistentModelIndex current = list.index(0, fcField); // "b"
    list.SortOn(fcField, Qt::AscendingOrder);
    QStringList order;
    for (const TFieldRow &r : list.Rows())
        order << r.Field;
    // The comparison is by character code: "A B a b", not the "a A b B" that a case-insensitive or
    // locale order would give.
    EXPECT_EQ(order, QStringList({"A", "B", "a", "b"}));
    EXPECT_EQ(current.row(), 3);
    // Sorting by number, descending, puts number 4 first. IndexOfNo then finds number 1 at the
    // last position, 3.
    list.SortOn(fcNo, Qt::DescendingOrder);
    EXPECT_EQ(list.Row(0).No, 4);
    EXPECT_EQ(list.IndexOfNo(1), 3);
}

TEST(FieldsList, MappedRowsAreBlueWhateverTheCaseOfTheirCaption)
{
    TFieldsListModel list;
    list.Append(row(1, "A", "Mapped to", "[X]"));
    list.Append(row(2, "B", "not mapped"));
    // Captions are compared without case: "Mapped to" gets the mapped colour, and "not mapped"
    // returns no ForegroundRole value at all.
    EXPECT_EQ(list.index(0, fcField).data(Qt::ForegroundRole).value<QColor>(), ColorFromBgr(0xFF0000));
    EXPECT_FALSE(list.index(1, fcField).data(Qt::ForegroundRole).isValid());
}

TEST(FieldsList, MappedTargetsOfAColumn)
{
    // Two targets map to [ID] with different case, and a calculated third carries the same text.
    // Column 0 therefore lists only the two mapped ones.
    TQELFieldDefs defs{def(1, "Id"), def(2, "Code"), def(3, "Name")};
    defs[0].MappingType = mtMappedTo;
    defs[0].MappedTo = QStringLiteral("[id]");
    defs[1].MappingType = mtMappedTo;
    defs[1].MappedTo = QStringLiteral("[ID]");
    defs[2].MappingType = mtCalculated; // calculated fields are not shown
    defs[2].MappedTo = QStringLiteral("[ID]");
    const TFieldMaps source{sourceField("[ID]"), sourceField("[NAME]")};
    // Each name is upper-cased and followed by a space, in definition order. Of the three
    // definitions only Id and Code qualify, giving "ID CODE ".
    EXPECT_EQ(MappedTargetsOfColumn(defs, source, 0), QStringLiteral("ID CODE "));
    EXPECT_EQ(MappedTargetsOfColumn(defs, source, 1), QString());
    EXPECT_EQ(MappedTargetsOfColumn(defs, source, 2), QString()); // no source field there
    // A negative column also gives an empty string.
    EXPECT_EQ(MappedTargetsOfColumn(defs, source, -1), QString());
}

// ---------------------------------------------------------------- mapping check

namespace {
// Builds a row for CheckMappings with defaults that pass the check: a VARCHAR field mapped to [X],
// which is one of the source fields the test uses, with the calculation 1 and no format.
TFieldRow checked(const char *Field, const char *Mapping, const char *DataType = "VARCHAR", bool Key = false,
                  const char *MappedTo = "[X]", const char *Expression = "1", const char *Format = "")
{
    TFieldRow r;
    r.Field = QString::fromLatin1(Field);
    r.MappingType = QString::fromLatin1(Mapping);
    r.DataType = QString::fromLatin1(DataType);
    r.Key = Key;
    r.MappedTo = QString::fromLatin1(MappedTo);
    r.Expression = QString::fromLatin1(Expression);
    r.DateFormat = QString::fromLatin1(Format);
    return r;
}
} // namespace

TEST(MappingCheck, MessagesInTheirOrder)
{
    // Each case gives the rows, target type, transformation and path, and the exact message text
    // expected. Filter defaults to empty, which the check accepts.
    struct Case {
        const char *Name;
        std::vector<TFieldRow> Rows;
        TDataTargetType Target;
        TTransformationType Transformation;
        bool DirectPath;
        const char *Errors;
        const char *Filter = "";
    } cases[] = {
        {"clean", {checked("A", "Mapped To")}, dtODBC, ttADD, false, ""},
        {"sql function on SQL Server",
         {checked("A", "SQL Function")},
         dtSqlServer,
         ttADD,
         false,
         "Using of Sql Functions is not implemented for Ms Sql Server. Target field: A\r\n"},
        {"sql function on the Oracle direct path",
         {checked("A", "Sql Function")},
         dtOracle,
         ttADD,
         true,
         "Sql Functions works only for the conventional path loading. Target field: A\r\n"},
        {"blank source field and blank calculation",
         {checked("A", "Mapped to", "VARCHAR", false, " "), checked("B", "Calculated", "VARCHAR", false, "", "   ")},
         dtODBC,
         ttADD,
         false,
         "Target field: A must be mapped to a source field\r\nTarget field: B must have calculation assigned\r\n"},
        // A run reads a date without a Format, or refuses it record by record.
        {"date and time columns need no format",
         {checked("A", "Mapped To", "DATETIME"), checked("B", "Mapped To", "datetime"),
          checked("C", "Mapped To", "TIMESTAMP", false, "[X]", "1", "YYMMDD"), checked("D", "Calculated", "TIME"),
          checked("E", "Mapped To", "TIMESTAMPTZ")},
         dtODBC,
         ttADD,
         false,
         ""},
        {"update keys",
         {checked("A", "Not Mapped", "INT", true), checked("B", "SQL Function", "INT", true),
          checked("C", "Mapped To", "INT", true)},
         dtODBC,
         ttUPDATE,
         false,
         "Target field: A which is a part of Update Key must be mapped to a source field\r\n"
         "Target field: B which is a part of Update Key can not be mapped to a SQL FUNCTION\r\n"},
        {"every field a mapped key",
         {checked("A", "Mapped To", "INT", true)},
         dtODBC,
         ttADDUPDATE,
         false,
         "Can't use all fields for Update/Add New \r\n"},
        {"no update key",
         {checked("A", "Mapped To")},
         dtODBC,
         ttDELETE,
         false,
         "Please specify update key \r\n"},
        // A run matches the whole name in any case: anything else gets no value.
        {"names that are no source field",
         {checked("A", "Mapped To", "VARCHAR", false, "[NOPE]"), checked("B", "mapped to", "VARCHAR", false, "[x]"),
          checked("C", "Mapped To", "VARCHAR", false, "X"), checked("D", "Mapped To", "VARCHAR", false, "[X] "),
          checked("E", "Calculated", "VARCHAR", false, "[NOPE]")},
         dtODBC,
         ttADD,
         false,
         "Target field: A is mapped to \"[NOPE]\", which is not a source field\r\n"
         "Target field: C is mapped to \"X\", which is not a source field\r\n"
         "Target field: D is mapped to \"[X] \", which is not a source field\r\n"},
        // What no evaluation gets through, source fields named as a run names
        // them (a Script field's text is read as written).
        {"calculations that cannot be evaluated",
         {checked("A", "Calculated", "VARCHAR", false, "", "\"[x]\" + LeftString([Y], 1)"),
          checked("B", "calculated", "VARCHAR", false, "", "QTY + 1"),
          checked("C", "Script", "VARCHAR", false, "", "[X]"),
          checked("D", "Calculated", "VARCHAR", false, "", "[X] + (1"),
          checked("E", "Mapped To", "VARCHAR", false, "[X]", "QTY")},
         dtODBC,
         ttADD,
         false,
         "Target field: B can't calculate expression QTY + 1: Unknown function: QTY. Position 1\r\n"
         "Target field: C can't calculate expression [X]: Illegal character. Position 1\r\n"
         "Target field: D can't calculate expression [X] + (1: Unclosed brace. Position 15\r\n",
         "[Y] > 1"},
        {"a filter that cannot be evaluated",
         {checked("A", "Mapped To")},
         dtODBC,
         ttADD,
         false,
         "Cannot execute filter QTY > 1) Unknown function: QTY. Position 1\r\n",
         "QTY > 1)"},
        {"a filter with text after it",
         {checked("A", "Mapped To")},
         dtODBC,
         ttADD,
         false,
         "Cannot execute filter [Y] > 1) Unexpected text after expression. Position 14\r\n",
         "[Y] > 1)"},
    };
    // [Y] and [X] are the only source fields, so any other name in a mapping, calculation or
    // filter is reported.
    const TFieldMaps source{sourceField("[Y]"), sourceField("[X]")};
    for (const Case &c : cases) {
        // The last argument asks for messages, so every row is walked. Errors collects one CR
        // LF-ended message per problem, in row order.
        const TMappingCheck r = CheckMappings(c.Rows, source, QString::fromLatin1(c.Filter), c.Target, c.Transformation,
                                              c.DirectPath, true);
        // Every case has at least one mapped field, so AnythingMapped must be true even when
        // errors are found.
        EXPECT_TRUE(r.AnythingMapped) << c.Name;
        EXPECT_EQ(r.Errors.toStdString(), c.Errors) << c.Name;
    }
}

TEST(MappingCheck, NothingMappedAndTheQuickAnswer)
{
    // Both captions count as not mapped whatever their case, with messages asked for and without.
    const std::vector<TFieldRow> none{checked("A", "Not Mapped"), checked("B", "not mapped")};
    EXPECT_FALSE(CheckMappings(none, {}, {}, dtODBC, ttADD, false, true).AnythingMapped);
    EXPECT_FALSE(CheckMappings(none, {}, {}, dtODBC, ttADD, false, false).AnythingMapped);
    // Without messages the walk ends at the first mapped field.
    const std::vector<TFieldRow> some{checked("A", "Mapped To", "DATE"), checked("B", "Mapped To", "DATE")};
    const TMappingCheck quick = CheckMappings(some, {}, {}, dtODBC, ttADD, false, false);
    EXPECT_TRUE(quick.AnythingMapped);
    // This holds although A is a DATE field, because no message is gathered for A on the quick
    // walk.
    EXPECT_FALSE(quick.Errors.contains(QLatin1String("Target field: A")));
    // The text begins with the same first line that the editor's error box shows when a run finds
    // nothing mapped.
    EXPECT_TRUE(NothingMappedText().startsWith(QLatin1String("You have not mapped anything.\r\n")));
}

TEST(FieldsListItems, PickListsAndDateFormats)
{
    // There are 17 formats and YYYYMMDD appears twice, so these positions belong to the list as
    // shown and not to a set of formats.
    EXPECT_EQ(GridDateFormats().size(), 17);
    EXPECT_EQ(GridDateFormats().count(QStringLiteral("YYYYMMDD")), 2);
    EXPECT_EQ(GridDateFormats().at(5), QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(GridDateFormats().at(6), QStringLiteral("YYMMDD"));
    EXPECT_EQ(GridDateFormats().last(), QStringLiteral("MM/DD/YYYY HH:NN:SS TT"));
    EXPECT_EQ(MappingTypeItems().last(), QStringLiteral("SQL Function"));
    // Each of CR LF, LF and CR becomes one space, so CR LF gives a single space rather than two.
    EXPECT_EQ(SingleLine(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("a b c d"));
}
