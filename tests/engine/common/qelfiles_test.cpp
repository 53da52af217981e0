#include "qelfiles.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vxtest;

// A write the disk takes in part fails with the system's reason and leaves
// the file as it was; one it takes whole is written whole.
TEST(WriteWhole, AFileTakesAllOrNothingAndAFailureSaysWhy)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("f.txt"));
    struct Case {
        const char *what;
        QString file;
        long long limit;   // file size limit; 0: none
        bool ok;
        const char *error;
        QByteArray left;   // the file afterwards
    };
    const Case cases[] = {
        {"room for all", name, 0, true, "", "line one\r\nthe second line\r\n"},
        {"room for part", name, 16, false, "File too large", "line one\r\n"},
        {"no room at all", QStringLiteral("/dev/full"), 0, false, "No space left on device", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file == QLatin1String("/dev/full") && !QFile::exists(c.file))
            continue;
        WriteFile(name, "line one\r\n");
        QFile f(c.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
        QString error;
        bool ok;
        {
            std::unique_ptr<TFileSizeLimit> limit;
            if (c.limit > 0) {
                limit = std::make_unique<TFileSizeLimit>(c.limit);
                if (!limit->Set())
                    GTEST_SKIP() << "no file size limit can be set here";
            }
            ok = WriteWhole(f, "the second line\r\n", error);
        }
        f.close();
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        if (c.file == name)
            EXPECT_EQ(ReadFile(name), c.left);
    }
}
