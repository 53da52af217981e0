/*
 * Tests GetVersionInfoValue against the running test program. FileVersion and ProductVersion give
 * the compiled-in VX_VERSION_TEXT. An unknown or empty key, a missing file, a folder or an empty
 * path all give empty text.
 */
#include "VersionInfo.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(VersionInfo, CompiledInVersionTexts)
{
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    struct Case {
        QString File;
        const char *Key;
        QString Expected;
    } cases[] = {
        {self, "FileVersion", VX_VERSION_TEXT},
        {self, "ProductVersion", VX_VERSION_TEXT},
        {self, "NoSuchKey", ""},
        {self, "", ""},
        {dir.filePath("missing.so"), "FileVersion", ""},
        {dir.path(), "FileVersion", ""}, // a folder is no program file
        {"", "FileVersion", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File.toStdString() + " " + c.Key);
        // Starting at "stale" shows that every case overwrites the value, even when the result is
        // empty text.
        QString value = "stale";
        GetVersionInfoValue(c.File, QString::fromLatin1(c.Key), value);
        EXPECT_EQ(value, c.Expected);
    }
    EXPECT_FALSE(QString(VX_VERSION_TEXT).isEmpty());
}
