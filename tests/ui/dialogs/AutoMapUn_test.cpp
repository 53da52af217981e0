/*
 * Tests auto-mapping of source fields to target fields. NormalizeFieldName strips prefixes,
 * suffixes and special characters and can upper-case names before they are compared.
 * AutoMapProposals pairs targets with sources either by position or by normalized name. The Auto
 * Map dialog stores its options between runs, sorts its grid by title clicks and hands proposals
 * back on OK. The dialog tests use fresh settings and drive the modal dialog from WhenModal
 * callbacks, each ending with a way out so that Execute returns.
 */
#include "AutoMapUn.h"
#include "ExprTestSupport.h"
#include "StoredSettings.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Only Name and DataType are set. The type defaults to varchar, which takes no date format.
TQELFieldDef target(const QString &Name, const QString &Type = QStringLiteral("varchar"))
{
    TQELFieldDef d;
    d.Name = Name;
    d.DataType = Type;
    return d;
}

// Each name becomes the first member of a TFieldMaps entry; nothing else is set.
TFieldMaps sources(std::initializer_list<const char *> Names)
{
    TFieldMaps m;
    for (const char *n : Names)
        m.push_back({QByteArray(n)});
    return m;
}

// Returns the source names in proposal order, with an empty entry where a target got no source.
QStringList sourceColumn(const TAutoMapProposals &P)
{
    QStringList s;
    for (const TAutoMapProposal &p : P)
        s << p.SourceField;
    return s;
}

QString stored(const QString &Name) { return Stored(QStringLiteral("AutoMapFrm"), Name); }

using AutoMapDialog = TFreshSettings;

} // namespace

TEST(NormalizeFieldName, Cases)
{
    struct Case {
        bool IgnoreCase, UsePrefix, UseSuffix, IgnoreSpecial;
        const char *Prefix, *Suffix, *Name, *Special, *Expected;
    };
    // The fields are IgnoreCase, UsePrefix, UseSuffix, IgnoreSpecial, Prefix, Suffix, Name,
    // Special and Expected. Trace "[A_]" with "[", "]" and "_": the prefix goes, leaving "A_]",
    // then the suffix, leaving "A_", then the underscore, leaving "A".
    const Case cases[] = {
        {false, true, true, false, "[", "]", "[CUSTOMERID]", "", "CUSTOMERID"},
        {false, true, true, false, "[", "]", "[[A]]", "", "[A]"},           // each removed once
        {false, true, true, false, "[", "]", "[", "", ""},                  // prefix is the whole name
        {false, true, true, false, "[", "]", "[]", "", ""},
        {false, true, true, false, "[", "]", "CUSTOMERID", "", "CUSTOMERID"},
        {false, false, false, false, "[", "]", "[A]", "", "[A]"},          // not used
        {false, true, true, false, "", "", "[A]", "", "[A]"},              // empty removes nothing
        {false, true, false, false, "x_", "", "X_Name", "", "X_Name"},     // case-sensitive
        {true, true, false, false, "x_", "", "X_Name", "", "NAME"},        // prefix upper-cased too
        {true, true, true, false, "[", "]", "[Straße]", "", "STRASSE"},     // Unicode upper case
        {false, false, false, true, "", "", "CUST_ID-1", "_-", "CUSTID1"},
        {false, false, false, true, "", "", "A_B", "", "A_B"},
        {false, false, false, false, "", "", "A_B", "_", "A_B"},           // special switched off
        {false, true, true, true, "[", "]", "[A_]", "_", "A"},             // suffix before the characters go
        {false, true, true, true, "[", "]", "[-]", "-", ""},               // nothing left
        // A character outside the basic plane goes whole, and only that one.
        {true, false, false, true, "", "", "a\U0001F600b\U0001F601", "\U0001F600", "AB\U0001F601"},
    };
    for (const Case &c : cases) {
        const QString got = NormalizeFieldName(c.IgnoreCase, c.UsePrefix, c.UseSuffix, c.IgnoreSpecial,
                                               QString::fromUtf8(c.Prefix), QString::fromUtf8(c.Suffix),
                                               QString::fromUtf8(c.Name), QString::fromUtf8(c.Special));
        EXPECT_EQ(got, QString::fromUtf8(c.Expected)) << c.Name;
    }
}

// By position, target i gets source i. With three targets and two sources, C keeps an empty
// source, and No counts from 1, so the third proposal is numbered 3.
TEST(AutoMapProposals, ByPositionLeavesSurplusTargetsEmpty)
{
    const TQELFieldDefs defs = {target("A"), target("B"), target("C")};
    const TAutoMapProposals p = AutoMapProposals(defs, sources({"[X]", "[Y]"}), TAutoMapOptions());
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(sourceColumn(p), QStringList({"[X]", "[Y]", ""}));
    EXPECT_EQ(p[2].No, 3);
    EXPECT_EQ(p[2].TargetField, "C");
}

TEST(AutoMapProposals, ByNames)
{
    // "T_" is there for the last check, where the target prefix strips it to nothing.
    const TQELFieldDefs defs = {target("CUSTOMERID"), target("OrderNo"), target("ORDER_DATE"), target("T_")};
    TAutoMapOptions o;
    o.ByNames = true;
    // Defaults: "[" and "]" around source names, letter case counts.
    EXPECT_EQ(sourceColumn(AutoMapProposals(defs, sources({"[CUSTOMERID]", "[ORDERNO]"}), o)),
              QStringList({"[CUSTOMERID]", "", "", ""}));
    // Upper-casing makes OrderNo and "[ORDERNO]" both ORDERNO once the brackets are gone.
    o.IgnoreCase = true;
    EXPECT_EQ(sourceColumn(AutoMapProposals(defs, sources({"[CUSTOMERID]", "[ORDERNO]"}), o)),
              QStringList({"[CUSTOMERID]", "[ORDERNO]", "", ""}));
    // Underscore and hyphen ignored: both later sources match ORDER_DATE, the last one wins.
    o.IgnoreSpecial = true;
    o.SpecialCharacters = QStringLiteral("_-");
    // ORDER_DATE normalizes to ORDERDATE, like both date sources. "[CUSTOMERID]" comes last but
    // matches only CUSTOMERID.
    EXPECT_EQ(sourceColumn(AutoMapProposals(defs, sources({"[ORDER-DATE]", "[orderdate]", "[CUSTOMERID]"}), o)),
              QStringList({"[CUSTOMERID]", "", "[orderdate]", ""}));
    // A target prefix that is the whole name and a source that is only brackets:
    // both come to nothing, and nothing equals nothing.
    o.UseTargetPrefix = true;
    o.TargetPrefix = QStringLiteral("T_");
    EXPECT_EQ(sourceColumn(AutoMapProposals(defs, sources({"[]"}), o)), QStringList({"", "", "", "[]"}));
}

// A date format is set only when SetDateFormat is on and the target type is a date or time type,
// compared without letter case. With no sources there is still one proposal per target.
TEST(AutoMapProposals, DateFormatOnlyForDateAndTimeTypes)
{
    const TQELFieldDefs defs = {target("A", "date"), target("B", "TIMESTAMP"), target("C", "datetime2"),
                                target("D", "varchar"), target("E", "Time")};
    TAutoMapOptions o;
    o.DateFormat = QStringLiteral("DD/MM/YYYY");
    auto formats = [&] {
        QStringList f;
        for (const TAutoMapProposal &p : AutoMapProposals(defs, {}, o))
            f << p.DateFormat;
        return f;
    };
    EXPECT_EQ(formats(), QStringList({"", "", "", "", ""}));
    o.SetDateFormat = true;
    EXPECT_EQ(formats(), QStringList({"DD/MM/YYYY", "DD/MM/YYYY", "DD/MM/YYYY", "", "DD/MM/YYYY"}));
}

TEST(AutoMapProposals, DateFormatLists)
{
    // The dialog's date format box holds this list, 20 entries in all.
    EXPECT_EQ(MappingDateFormats().size(), 20);
    EXPECT_EQ(MappingDateFormats().count(QStringLiteral("YYYYMMDD")), 2);
    EXPECT_EQ(MappingDateFormats().last(), "MM/DD/YYYY HH:NN:SS TT");
}

TEST_F(AutoMapDialog, TextsAndDefaults)
{
    TAutoMapFrm d;
    EXPECT_EQ(d.windowTitle(), "Auto Map");
    EXPECT_TRUE(d.rbNumbers->isChecked());
    EXPECT_FALSE(d.rbFieldNumbers->isChecked());
    EXPECT_TRUE(d.cbUseSourcePrefix->isChecked());
    EXPECT_TRUE(d.cbUseSourceSuffix->isChecked());
    EXPECT_EQ(d.SourcePrefixEdt->text(), "[");
    EXPECT_EQ(d.SourceSuffixEdt->text(), "]");
    // All the other check boxes start unchecked.
    for (QCheckBox *c : {d.cbIngnoreCase, d.cbIgnoreSpecial, d.cbUseTargetPrefix, d.cbUseTargetSuffix,
                         d.cbSetDateFormat, d.cbDeleteAllObjects})
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    EXPECT_EQ(d.cbDateFormats->currentText(), "");
    EXPECT_EQ(d.cbDateFormats->count(), 20);
    EXPECT_EQ(d.GoButton->text(), "Map Now");
    QStringList titles;
    for (int c = 0; c < d.FieldsList->columnCount(); ++c)
        titles << d.FieldsList->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, QStringList({"No", "Source Field", "Target Fields", "Date Format"}));
}

// The options are stored on closing, even by reject, as "<control>.Checked" or "<control>.Text"
// under AutoMapFrm, with check states written as TRUE or FALSE.
TEST_F(AutoMapDialog, OptionsAreStoredAndRestored)
{
    {
        TAutoMapFrm d;
        d.show();
        d.rbFieldNumbers->setChecked(true);
        d.cbIngnoreCase->setChecked(true);
        d.cbUseSourcePrefix->setChecked(false);
        d.SpecialCharactersEdt->setText(QStringLiteral("_-"));
        d.cbSetDateFormat->setChecked(true);
        d.cbDateFormats->setCurrentText(QStringLiteral("YYYYMMDD"));
        d.TargetSuffixEdt->setText(QStringLiteral("_x"));
        d.reject();
    }
    EXPECT_EQ(stored("cbIngnoreCase.Checked"), "TRUE");
    EXPECT_EQ(stored("rbNumbers.Checked"), "FALSE");
    EXPECT_EQ(stored("rbFieldNumbers.Checked"), "TRUE");
    EXPECT_EQ(stored("cbUseSourcePrefix.Checked"), "FALSE");
    EXPECT_EQ(stored("SpecialCharactersEdt.Text"), "_-");
    EXPECT_EQ(stored("cbDateFormats.Text"), "YYYYMMDD");
    EXPECT_EQ(stored("Left") != "<none>", true); // the position goes with them

    TAutoMapFrm again;
    // A new dialog restores every option that was written, TargetSuffixEdt included, and
    // cbUseSourceSuffix keeps its default.
    EXPECT_TRUE(again.rbFieldNumbers->isChecked());
    EXPECT_TRUE(again.cbIngnoreCase->isChecked());
    EXPECT_FALSE(again.cbUseSourcePrefix->isChecked());
    EXPECT_TRUE(again.cbUseSourceSuffix->isChecked());
    EXPECT_EQ(again.SpecialCharactersEdt->text(), "_-");
    EXPECT_TRUE(again.cbSetDateFormat->isChecked());
    EXPECT_EQ(again.cbDateFormats->currentText(), "YYYYMMDD");
    EXPECT_EQ(again.TargetSuffixEdt->text(), "_x");
    EXPECT_TRUE(again.SpecialCharactersEdt->isEnabled()); // by names: the name options are on
    EXPECT_TRUE(again.cbDateFormats->isEnabled());
}

TEST_F(AutoMapDialog, SortingByTitleClicks)
{
    TAutoMapFrm d;
    const TQELFieldDefs defs = {target("A"), target("B"), target("C")};
    const TFieldMaps maps = sources({"[b]", "[C]", "[a]"});
    WhenModal([&](QWidget *) {
        // Map Now fills the proposals in target order, numbered 1 to 3.
        d.GoButton->click();
        auto nos = [&] {
            QStringList n;
            for (const TAutoMapProposal &p : d.Proposals())
                n << QString::number(p.No);
            return n;
        };
        EXPECT_EQ(nos(), QStringList({"1", "2", "3"}));
        d.gFieldsListTitleBtnClick(TAutoMapModel::colNo); // "No" starts with the ascending marker
        EXPECT_EQ(nos(), QStringList({"3", "2", "1"}));
        d.gFieldsListTitleBtnClick(TAutoMapModel::colSourceField);
        // Sorting is case-sensitive: "[C]" comes before "[a]" and "[b]" because upper-case letters
        // sort first.
        EXPECT_EQ(sourceColumn(d.Proposals()), QStringList({"[C]", "[a]", "[b]"})); // case-sensitive
        EXPECT_EQ(d.gFieldsList->horizontalHeader()->sortIndicatorSection(), 1);
        // Clicking the header of the column already sorted reverses the order.
        d.gFieldsList->horizontalHeader()->sectionClicked(TAutoMapModel::colSourceField);
        EXPECT_EQ(sourceColumn(d.Proposals()), QStringList({"[b]", "[a]", "[C]"}));
        d.reject();
    });
    // Reject ends the modal run, so Execute returns false.
    EXPECT_FALSE(d.Execute(defs, maps));
}

// Map Now, sort, correct one proposal in the grid: OK hands back every
// proposal in No order with the correction; the other ways out apply nothing.
TEST_F(AutoMapDialog, OkAppliesProposalsOtherWaysOutDoNot)
{
    // Each way out runs with a fresh dialog; wOKWithoutMapNow clicks OK without pressing Map Now.
    enum TWay { wOK, wEnter, wCancel, wEscape, wClose, wOKWithoutMapNow };
    const TQELFieldDefs defs = {target("ID"), target("NAME"), target("BORN", "date")};
    const TFieldMaps maps = sources({"[ID]", "[NAME]", "[BORN]"});
    for (TWay way : {wOK, wEnter, wCancel, wEscape, wClose, wOKWithoutMapNow}) {
        TAutoMapFrm d;
        WhenModal([&](QWidget *) {
            if (way != wOKWithoutMapNow)
                d.GoButton->click();
            // Sorting by target field puts NAME on row 2, which is the row edited next.
            d.gFieldsListTitleBtnClick(TAutoMapModel::colTargetField); // BORN, ID, NAME
            if (way != wOKWithoutMapNow) {
                // The user picks another source for NAME, typing into the cell's combo box.
                const QModelIndex cell = d.FieldsList->index(2, TAutoMapModel::colSourceField);
                d.gFieldsList->setCurrentIndex(cell);
                d.gFieldsList->edit(cell);
                auto *box = d.gFieldsList->viewport()->findChild<QComboBox *>();
                EXPECT_NE(box, nullptr);
                if (box) {
                    EXPECT_EQ(box->count(), 3); // the source names
                    box->setCurrentText(QStringLiteral("[ID]"));
                    QTest::keyClick(box, Qt::Key_Return); // closes the cell editor, not the dialog
                    QCoreApplication::processEvents();    // the editor hands its text over queued
                }
                EXPECT_TRUE(d.isVisible());
            }
            switch (way) {
            case wOK:
            case wOKWithoutMapNow: d.OKBtn->click(); break;
            case wEnter: QTest::keyClick(d.gFieldsList, Qt::Key_Return); break;
            case wCancel: d.CancelBtn->click(); break;
            case wEscape: QTest::keyClick(d.gFieldsList, Qt::Key_Escape); break;
            case wClose: d.close(); break;
            }
            if (d.isVisible()) { // never leave the test waiting
                ADD_FAILURE() << "the dialog stayed open";
                d.reject();
            }
        });
        const bool mapped = d.Execute(defs, maps);
        // Only OK and Enter after Map Now return true; Cancel, Escape, close and OK without Map
        // Now all return false.
        EXPECT_EQ(mapped, way == wOK || way == wEnter) << way;
        if (!mapped)
            continue;
        ASSERT_EQ(d.Proposals().size(), 3u);
        QStringList rows;
        for (const TAutoMapProposal &p : d.Proposals())
            rows << QStringLiteral("%1 %2 %3").arg(p.No).arg(p.TargetField, p.SourceField);
        // The proposals come back in No order despite the sort, with NAME mapped to the [ID]
        // chosen in the cell.
        EXPECT_EQ(rows, QStringList({"1 ID [ID]", "2 NAME [ID]", "3 BORN [BORN]"})) << way;
    }
}

// The options changed in the shown dialog just before Map Now are the ones used: matching by names
// with letter case ignored, Id matches "[ID]", and only the DATE target gets the format.
TEST_F(AutoMapDialog, MapNowUsesTheOptionsShown)
{
    TAutoMapFrm d;
    const TQELFieldDefs defs = {target("Id"), target("Born", "DATE")};
    const TFieldMaps maps = sources({"[ID]", "[BORN]"});
    WhenModal([&](QWidget *) {
        // rbFieldNumbers selects matching by names, so Id and Born are found by name rather than
        // by position.
        d.rbFieldNumbers->setChecked(true);
        d.cbIngnoreCase->setChecked(true);
        d.cbSetDateFormat->setChecked(true);
        d.cbDateFormats->setCurrentText(QStringLiteral("DD-MMM-YY"));
        d.GoButton->click();
        SaveScreenshot(d, QStringLiteral("mapped"));
        d.OKBtn->click();
    });
    ASSERT_TRUE(d.Execute(defs, maps));
    EXPECT_EQ(sourceColumn(d.Proposals()), QStringList({"[ID]", "[BORN]"}));
    EXPECT_EQ(d.Proposals()[1].DateFormat, "DD-MMM-YY");
    EXPECT_EQ(d.Proposals()[0].DateFormat, "");
}
