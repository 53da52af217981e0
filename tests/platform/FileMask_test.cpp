/*
 * Checks the file-mask helpers. Two wildcard matchers are run against one shared table of cases. A
 * directory lister must return only the regular files whose names match a mask, sorted by name.
 */
#include "FileMask.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FileMask, WildcardCases)
{
    struct Case {
        const char *name, *mask;
        bool fileMatch;     // case-insensitive file-name mask
        bool caseSensitive; // plain mask, case-sensitive
    };
    // Each row gives a name, a mask and the expected result of both matchers. Where the two
    // results differ, the row shows what only the file-name matcher allows: "DATA.CSV" against
    // "*.csv" matches only when case is ignored, and "data" against "data.*" matches because a
    // trailing ".*" also accepts a name with no dot.
    const Case cases[] = {
        {"data.csv", "*.csv", true, true},
        {"DATA.CSV", "*.csv", true, false},
        {"data.csv", "data.csv", true, true},
        {"data.csv", "d?ta.*", true, true},
        {"data.csv", "d??ta.*", false, false},
        {"data", "data.*", true, false},      // ".*" also matches no extension
        {"README", "*.*", true, false},
        {"a.b.c", "*.c", true, true},
        {"abc", "*", true, true},
        {"", "*", true, true},
        {"", "?", false, false},
        {"ab", "a", false, false},
        {"a", "ab", false, false},
        {"[x].txt", "[x].txt", true, true},   // "[" is an ordinary character
        {"x.txt", "[x].txt", false, false},
        {"aaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*c", false, false},
        {"mississippi", "m*iss*ppi", true, true},
        {"Alpha", "A*", true, true},
        {"alpha", "A*", true, false},
    };
    for (const Case &c : cases) {
        // The trace tags every failure with the row's name and mask, since the loop alone would
        // not say which row failed.
        SCOPED_TRACE(std::string(c.name) + " / " + c.mask);
        EXPECT_EQ(FileNameMatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.fileMatch);
        EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.name), QString::fromUtf8(c.mask), Qt::CaseSensitive),
                  c.caseSensitive);
    }
}

TEST(FileMask, ListsRegularFilesSortedByName)
{
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
    for (const char *n : {"b.csv", "a.CSV", "c.txt", "z.csv"})
        vxtest::WriteFile(d + QLatin1String(n), "x");
    QDir(tmp.path()).mkdir(QStringLiteral("dir.csv")); // a folder that matches is not a file
    // The first call passes the directory without a trailing slash and the later ones with it, so
    // both forms must work. "a.CSV" is listed, so the lister matches without case, and it sorts
    // ahead of "b.csv".
    EXPECT_EQ(ListMatchingFiles(tmp.path(), QStringLiteral("*.csv")),
              (QStringList{"a.CSV", "b.csv", "z.csv"}));
    EXPECT_EQ(ListMatchingFiles(d, QStringLiteral("c.txt")), QStringList{"c.txt"});
    EXPECT_TRUE(ListMatchingFiles(d, QStringLiteral("*.xml")).isEmpty());
    // An empty mask, like a directory that does not exist, yields an empty list rather than an
    // error.
    EXPECT_TRUE(ListMatchingFiles(d, QString()).isEmpty());
    EXPECT_TRUE(ListMatchingFiles(d + QLatin1String("missing/"), QStringLiteral("*")).isEmpty());
}
