/*
 * Tests for the shared tools object and its helpers: theme colours and tool bar gradients, the
 * single instance with its image lists, the user name and font mapping used for printing, the SQL
 * highlighter, the plain and regular-expression editor searches, and icon theme set-up. Gradients
 * are checked by grabbing a tool bar and sampling pixels near its top and bottom edges. Searches
 * run against one editor whose selection each case resets first. The icon theme test writes
 * throwaway themes to a temporary folder and restores the process's icon settings however it ends.
 */
#include "DMToolsUn.h"
#include "StyleManagerUn.h"
#include "UiTestSupport.h"
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QToolBar>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {
// Colours of a tool bar as drawn: a pixel near its top and one near its bottom.
std::pair<QColor, QColor> edges(QToolBar &Bar)
{
    // A fixed size makes column 100 exist; rows 1 and height-2, one pixel in from each edge, stand
    // for the starting and ending colours.
    Bar.resize(200, 40);
    const QImage img = Bar.grab().toImage();
    return {img.pixelColor(100, 1), img.pixelColor(100, img.height() - 2)};
}

bool near(const QColor &A, const QColor &B)
{
    // Sum of red, green and blue differences, alpha ignored: (188,219,255) against (180,215,250)
    // sums to 17 and counts as near.
    return std::abs(A.red() - B.red()) + std::abs(A.green() - B.green()) + std::abs(A.blue() - B.blue()) < 24;
}
}

TEST(Themes, FourThemesAndOtherValues)
{
    TNavPaneStyleManager sm(nptStandard);
    QList<QColor> starts;
    for (int theme : {nptStandard, nptXPBlue, nptXPSilver, nptXPOlive}) {
        SCOPED_TRACE(theme);
        sm.SetTheme(theme);
        EXPECT_EQ(sm.Theme(), theme);
        // Every theme must bring a starting colour of its own.
        EXPECT_FALSE(starts.contains(sm.StartingButtonColor()));
        starts << sm.StartingButtonColor();

        // A tool bar painted with the theme runs from its starting to its ending colour.
        QToolBar bar;
        PaintGradient(&bar, sm.StartingButtonColor(), sm.EndingButtonColor(), true);
        const auto [top, bottom] = edges(bar);
        EXPECT_TRUE(near(top, sm.StartingButtonColor())) << top.name().toStdString();
        EXPECT_TRUE(near(bottom, sm.EndingButtonColor())) << bottom.name().toStdString();
    }
    // The out-of-range values -1, 4 and 99 must leave Theme() at nptXPOlive.
    for (int other : {-1, 4, 99}) {
        sm.SetTheme(other);
        EXPECT_EQ(sm.Theme(), nptXPOlive);
    }
    // The integer is read as blue-green-red: 16767932 is 0xFFDBBC, giving red 0xBC = 188, green
    // 0xDB = 219, blue 0xFF = 255.
    EXPECT_EQ(ColorFromBgr(16767932), QColor(188, 219, 255));
}

TEST(Themes, ToolBarThemeIsGradientFromOne)
{
    const TdmTools &t = dmTools();
    QToolBar plain, themed;
    // A bar never themed gives the colours a bar set back to plain must match.
    const auto plainEdges = edges(plain);
    struct Case {
        int Theme;
        bool Gradient;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {3, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Theme);
        t.ApplyToolBarTheme(&themed, 3); // a themed bar set back to plain loses its gradient too
        t.ApplyToolBarTheme(&themed, c.Theme);
        const auto [top, bottom] = edges(themed);
        if (c.Gradient) {
            EXPECT_TRUE(near(top, t.SM.StartingButtonColor()));
            EXPECT_TRUE(near(bottom, t.SM.EndingButtonColor()));
        } else {
            // Exact equality, not near(), because plain must match pixel for pixel.
            EXPECT_EQ(top, plainEdges.first);
            EXPECT_EQ(bottom, plainEdges.second);
        }
    }
}

TEST(Tools, OneObjectWithItsResources)
{
    TdmTools &t = dmTools();
    EXPECT_EQ(&t, &dmTools());
    EXPECT_EQ(t.SM.Theme(), nptXPOlive);
    EXPECT_EQ(t.ilLog.Count(), 3);
    for (int i : {liInformation, liWarning, liError})
        EXPECT_FALSE(t.ilLog.Icon(i).isNull());
    // Index 3, one past the three log icons, and -1 for Images both give a null icon.
    EXPECT_TRUE(t.ilLog.Icon(3).isNull());
    EXPECT_TRUE(t.Images.Icon(-1).isNull());
    EXPECT_EQ(t.Images.Count(), tiToolImageCount);
    EXPECT_EQ(t.ilOutlook.Size(), QSize(32, 32));
    EXPECT_FALSE(t.UserName.isEmpty());
}

TEST(Tools, UserNameForPrintFooters)
{
    // An empty name falls back to "UnKnown", spelt exactly so.
    EXPECT_EQ(ToolsUserName(""), "UnKnown");
    EXPECT_EQ(ToolsUserName("ann"), "ann");
    EXPECT_EQ(ToolsUserName("a.very.long.user.name"), "a.very.long.user.name"); // never cut to 15
}

TEST(Tools, OriginalFontsMapToInstalledOnes)
{
    struct Case {
        const char *Family;
        int Points;
        const char *Mapped;
    } cases[] = {{"Courier New", 10, "DejaVu Sans Mono"},
                 {"MS Sans Serif", 8, "DejaVu Sans"},
                 {"Tahoma", 8, "DejaVu Sans"},
                 {"Arial", 10, "DejaVu Sans"}};
    for (const Case &c : cases) {
        const QFont f = OriginalFont(c.Family, c.Points);
        EXPECT_EQ(f.family(), c.Mapped) << c.Family;
        EXPECT_EQ(f.pointSize(), c.Points);
        // QFontInfo reports the family actually resolved, so this fails when the mapped font is
        // not installed, not only when the mapping is wrong.
        EXPECT_EQ(QFontInfo(f).family(), c.Mapped) << "font not installed";
    }
}

TEST(Tools, SqlHighlighterColoursOracleText)
{
    QsciScintilla ed;
    QsciLexerSQL *lexer = dmTools().NewSqlHighlighter(&ed);
    ed.setLexer(lexer);
    ed.setText("select varchar2 42 -- note");
    // Styles the whole text now, from 0 to the end (-1), instead of waiting for painting.
    ed.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    auto colourAt = [&](int pos) {
        const int style = int(ed.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos));
        return lexer->color(style);
    };
    // Positions: 0 lies in select, 7 in varchar2, 16 in 42, and 22 inside the comment that starts
    // at 19.
    EXPECT_EQ(colourAt(0), HotLightColor());      // select
    EXPECT_EQ(colourAt(7), HotLightColor());      // varchar2, an Oracle word
    EXPECT_EQ(colourAt(16), QColor(255, 0, 0));   // 42
    EXPECT_EQ(colourAt(22), QColor(0, 128, 0));   // comment
    // Each call makes a new lexer, so two editors never share one.
    EXPECT_NE(lexer, dmTools().NewSqlHighlighter(&ed)); // one per editor
}

TEST(Tools, PlainAndRegexSearchEngines)
{
    QsciScintilla ed;
    ed.setText("abc a.c ABC a.c");
    const TdmTools &t = dmTools();
    struct Case {
        const TEditorSearchEngine *Engine;
        const char *Text;
        TSearchOptions Options;
        bool Found;
        QString Selected;
        int Start;
    } cases[] = {
        {&t.SynEditSearch, "a.c", {.EntireScope = true}, true, "a.c", 4},
        {&t.SynEditRegexSearch, "a.c", {.EntireScope = true}, true, "abc", 0},
        {&t.SynEditSearch, "ABC", {.MatchCase = true, .EntireScope = true}, true, "ABC", 8},
        {&t.SynEditSearch, "a.c", {.Backwards = true, .EntireScope = true}, true, "a.c", 12},
        {&t.SynEditSearch, "ab", {.WholeWords = true, .EntireScope = true}, false, "", 0},
        {&t.SynEditSearch, "", {.EntireScope = true}, false, "", 0},
    };
    // In "abc a.c ABC a.c" the plain engine takes "a.c" literally and finds it first at 4, while
    // the regex dot matches b and finds "abc" at 0; backwards with entire scope finds the last one
    // at 12; "ab" is no whole word, and an empty pattern finds nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        // Caret back to the start so each case searches from the same place.
        ed.setSelection(0, 0, 0, 0);
        EXPECT_EQ(c.Engine->FindFirst(ed, c.Text, c.Options), c.Found);
        if (c.Found) {
            int l1, i1, l2, i2;
            ed.getSelection(&l1, &i1, &l2, &i2);
            EXPECT_EQ(ed.selectedText(), c.Selected);
            EXPECT_EQ(i1, c.Start);
        }
    }
    // Searching on from a match finds the next one, backwards the one before.
    ASSERT_TRUE(t.SynEditSearch.FindFirst(ed, "a.c", {.EntireScope = true}));
    // Without EntireScope the search goes on from the current match at 4 and finds 12.
    ASSERT_TRUE(t.SynEditSearch.FindFirst(ed, "a.c", {}));
    int l1, i1, l2, i2;
    ed.getSelection(&l1, &i1, &l2, &i2);
    EXPECT_EQ(i1, 12);
    ASSERT_TRUE(t.SynEditSearch.FindFirst(ed, "a.c", {.Backwards = true}));
    ed.getSelection(&l1, &i1, &l2, &i2);
    EXPECT_EQ(i1, 4);
    // Backwards from 4 there is no earlier literal "a.c", since "abc" at 0 does not match plainly,
    // and the search does not wrap.
    EXPECT_FALSE(t.SynEditSearch.FindFirst(ed, "a.c", {.Backwards = true}));
}

namespace {
// An icon theme in Dir: its index and, when Picture is valid, a document-open of that colour.
void writeTheme(const QString &Dir, const QString &Name, const QColor &Picture)
{
    // One fixed 16 by 16 actions folder, in the index layout QIcon's theme lookup reads.
    ASSERT_TRUE(QDir().mkpath(Dir + "/" + Name + "/16x16/actions"));
    QFile index(Dir + "/" + Name + "/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=" + Name.toUtf8() +
                "\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n");
    // An invalid colour leaves a bare theme: an index with no pictures.
    if (Picture.isValid()) {
        QImage img(16, 16, QImage::Format_ARGB32);
        img.fill(Picture);
        ASSERT_TRUE(img.save(Dir + "/" + Name + "/16x16/actions/document-open.png"));
    }
}
}

TEST(ToolImages, EachMeaningHasAPictureOfItsOwnFromTheIconTheme)
{
    const TdmTools &t = dmTools();
    QSet<QString> names;
    // Names go into a set, so fewer than tiToolImageCount of them means two indices share one
    // theme name.
    for (int i = 0; i < tiToolImageCount; ++i)
        names << t.Images.Icon(i).name();
    EXPECT_EQ(names.size(), tiToolImageCount) << "two meanings share a picture";
    // The table lists' and the log's pictures come from the theme as well.
    for (const TImageList *list : {&t.Images, &t.imgTable, &t.ilLog})
        for (int i = 0; i < list->Count(); ++i) {
            SCOPED_TRACE(i);
            const QIcon icon = list->Icon(i);
            EXPECT_FALSE(icon.name().isEmpty()) << "a drawn badge, not a picture of the theme";
            EXPECT_TRUE(HasPicture(icon)) << icon.name().toStdString();
        }
}

TEST(ToolImages, AHostsIconThemeIsKeptOnlyABareOneGetsTheFallback)
{
    // The process's icon settings come back however the test ends.
    struct TSaved {
        // Members take the current settings when saved is built, and the destructor runs even when
        // an ASSERT returns early.
        QString Theme = QIcon::themeName(), Fallback = QIcon::fallbackThemeName();
        QStringList Paths = QIcon::themeSearchPaths();
        ~TSaved()
        {
            QIcon::setThemeName(Theme);
            QIcon::setFallbackThemeName(Fallback);
            QIcon::setThemeSearchPaths(Paths);
        }
    } saved;
    QTemporaryDir dir;
    writeTheme(dir.path(), "host", Qt::red);
    writeTheme(dir.path(), "bare", QColor());
    struct Case {
        const char *Theme;     // the host's
        const char *Named;     // after the tools object's set-up
        const char *Fallback;  // likewise
        bool HostsPicture;
    } cases[] = {
        {"host", "host", "hostfallback", true},
        {"bare", "bare", "breeze", false},
        {"nosuchtheme", "nosuchtheme", "breeze", false},
        {"", "hicolor", "breeze", false},
    };
    // A theme with its own picture keeps its name and the host's fallback; a bare theme, an
    // unknown one and no theme get "breeze" as fallback, the empty name becoming "hicolor", and
    // none of these three may draw the red picture.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Theme);
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName(c.Theme);
        QIcon::setFallbackThemeName("hostfallback");
        UseToolIconTheme();
        EXPECT_EQ(QIcon::themeName(), c.Named);
        EXPECT_EQ(QIcon::fallbackThemeName(), c.Fallback);
        const QIcon open = QIcon::fromTheme("document-open");
        // Each case must yield a picture, from the host's theme or from the fallback.
        ASSERT_TRUE(HasPicture(open));
        // The centre pixel is red only when the host theme's own picture was used.
        EXPECT_EQ(open.pixmap(16, 16).toImage().pixelColor(8, 8) == QColor(Qt::red), c.HostsPicture);
        if (c.HostsPicture) {
            // When the host's theme is kept, its search paths stay as the test set them.
            EXPECT_EQ(QIcon::themeSearchPaths(), QStringList{dir.path()});
        }
    }
}
