#include "DgUn.h"
#include "FormStorageUn.h"
#include "Registry.h"
#include "UiTestSupport.h"
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {
class FormStorage : public testing::Test {
protected:
    // Deleting the registry file gives each test an empty store, so no value from an earlier test
    // is read back.
    void SetUp() override { QFile::remove(RegistryFileName()); }

    // Reads what a form wrote, straight from the registry store.
    static QString Stored(const QString &Key, const QString &Name)
    {
        TRegistry r(TRegistryRoot::LocalMachine);
        return r.OpenKeyReadOnly(Key) && r.ValueExists(Name) ? r.ReadString(Name) : QStringLiteral("<none>");
    }

    static QPoint ShowMoveClose(TDlgFrm &D, QPoint To)
    {
        D.show();
        D.move(To);
        // Closing the dialog is what writes its position; the tests read Left and Top after this.
        D.reject();
        return D.pos();
    }
};
}

TEST_F(FormStorage, DialogPositionRoundTrip)
{
    const QPoint where(123, 45);
    {
        TDlgFrm d;
        ShowMoveClose(d, where);
    }
    EXPECT_EQ(Stored("SOFTWARE\\Zentorix\\DlgFrm", "Left"), "123");
    EXPECT_EQ(Stored("SOFTWARE\\Zentorix\\DlgFrm", "Top"), "45");
    EXPECT_EQ(Stored("SOFTWARE\\Zentorix\\DlgFrm", "Width"), "<none>"); // position only

    TDlgFrm again;
    again.show();
    // A new dialog of the same class restores the stored position when it is shown.
    EXPECT_EQ(again.pos(), where);
}

TEST_F(FormStorage, PathsAndSwitchedOffStorage)
{
    TDlgFrm browser;
    // Stores under SOFTWARE\Zentorix\TableBrowser instead of the DlgFrm key named after the class.
    browser.fs.AppStoragePath = QStringLiteral("TableBrowser\\");
    ShowMoveClose(browser, QPoint(200, 100));
    TDlgFrm off;
    // Storage that is switched off writes nothing, and its RestorePosition returns false.
    off.fs.Active = false;
    ShowMoveClose(off, QPoint(10, 20));

    EXPECT_EQ(Stored("SOFTWARE\\Zentorix\\TableBrowser", "Left"), "200");
    EXPECT_EQ(Stored("SOFTWARE\\Zentorix\\DlgFrm", "Left"), "<none>");
    EXPECT_FALSE(off.fs.RestorePosition(off));
}

TEST_F(FormStorage, PositionOffEveryScreenIsIgnored)
{
    TFormStorage fs(QStringLiteral("DlgFrm\\"));
    // A position of 100000 is off every screen, so the stored value is ignored and the dialog
    // lands on the primary screen.
    fs.WriteInteger("Left", 100000);
    fs.WriteInteger("Top", 100000);
    TDlgFrm d;
    d.show();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(d.geometry().center()));
}

TEST_F(FormStorage, BooleanTexts)
{
    TFormStorage fs(QStringLiteral("Test\\"));
    struct Case {
        const char *Text;
        bool Default;
        bool Expected;
    } cases[] = {{"TRUE", false, true}, {"yes", false, true}, {"Y", false, true},  {"1", false, true},
                 {"FALSE", true, false}, {"No", true, false}, {"n", true, false},  {"0", true, false},
                 {"maybe", true, true},  {"maybe", false, false}, {"", true, true}};
    // Accepted texts are compared without letter case; any other text, empty included, gives the
    // default.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        fs.WriteString("Flag", QString::fromLatin1(c.Text));
        EXPECT_EQ(fs.ReadBool("Flag", c.Default), c.Expected);
    }
    fs.WriteBool("Flag", true);
    EXPECT_EQ(fs.ReadString("Flag"), "TRUE");
    EXPECT_TRUE(fs.ReadBool("Missing", true));
}

TEST_F(FormStorage, NamedValuesAndLists)
{
    TFormStorage fs(QStringLiteral("TextSearchDialog\\"));
    fs.WriteString("cbSearchText", "needle");
    fs.WriteInteger("rgSearchDirection", 1);
    fs.WriteStrings("cbSearchText.Items", {"one", "two", "three"});
    fs.WriteStrings("cbSearchText.Items", {"only"}); // a shorter list leaves nothing behind
    EXPECT_EQ(fs.ReadString("cbSearchText"), "needle");
    EXPECT_EQ(fs.ReadInteger("rgSearchDirection", 0), 1);
    EXPECT_EQ(fs.ReadStrings("cbSearchText.Items"), QStringList{"only"});
    // Item1, left over from the three-item list, must be gone after a one-item list is written.
    EXPECT_EQ(Stored("SOFTWARE\\Zentorix\\TextSearchDialog\\cbSearchText.Items", "Item1"), "<none>");

    TFormStorage off(QStringLiteral("TextSearchDialog\\"));
    off.Active = false;
    EXPECT_EQ(off.ReadString("cbSearchText", "default"), "default");
    EXPECT_TRUE(off.ReadStrings("cbSearchText.Items").isEmpty());
}

TEST_F(FormStorage, PlacementRoundTrip)
{
    TFormStorage fs(QStringLiteral("DTPRV\\"));
    {
        QWidget w;
        w.show();
        w.setGeometry(50, 60, 400, 300);
        fs.SavePlacement(w);
    }
    QWidget w;
    // Returns true because a placement was saved; the size is restored before the widget is shown.
    ASSERT_TRUE(fs.RestorePlacement(w));
    w.show();
    EXPECT_EQ(w.size(), QSize(400, 300));
}
