// The control object on its own: its fields, its panel, its persisted state
// and its about box.

#include "AboutUn.h"
#include "UiTestSupport.h"
#include "VxComUtil.h"
#include "VxWizard.h"
#include "VxWizardState.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

const QString Fixtures = QStringLiteral(VX_CONTROL_FIXTURES);

QByteArray ReadFixture(const QString &name)
{
    QFile f(Fixtures + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A control with a value of every kind, edge values included.
void FillEveryKind(TVxWizard &w)
{
    w.SourceConnectionEnabled = true;
    w.ParseConnection = true;
    w.OperationType = otExport;
    w.ImportSourceType = dsEntered;
    w.OdbcSourceDsnName = QStringLiteral("ODBC_FOXPRO_TARMOX");
    w.OdbcSourcePassword = QStringLiteral("s3cret;\"x\"");
    w.OdbcSourceTables = QStringLiteral("Orders;\"Order Details\"");
    w.OdbcSourceSelectStatement = QStringLiteral("SELECT *\r\nFROM Orders\r\nWHERE Name = 'Müller'");
    w.SourceFileDelimiter = QStringLiteral(", ");
    w.SourceFileHeaderLines = 1;
    w.SourceFileFooterLines = 300;
    w.SourceFileFirstField = 70000;
    w.SourceFileBlocks = 4294967295u;
    w.SourceFileBlockLength = 2147483648u;
    w.ImportTargetType = dtOracle;
    w.TargetTable = QString(300, u'T'); // longer than a short string
    w.TransformationType = ttDELETE;
    w.ExportSourceType = dtSqlServer;
    w.SqlAfter = QStringLiteral("-- 日本語 ☃");
    w.ShowBanner = true;
    w.WizardImage = QStringLiteral("/images/banner.bmp");
    w.SetBounds(QRect(-5, 113, 36, 41));
}

} // namespace

TEST(VxWizard, ANewControlIsEmptyAndItsPanelHidden)
{
    TVxWizard w;
    EXPECT_FALSE(w.ParseConnection);
    EXPECT_EQ(w.OperationType, otImport);
    EXPECT_EQ(w.ImportTargetType, dtNone);
    EXPECT_EQ(w.SourceFileBlocks, 0u);
    EXPECT_TRUE(w.WizardImage.isEmpty());
    ASSERT_NE(w.Panel(), nullptr);
    EXPECT_EQ(w.Panel()->text(), QStringLiteral("VxWizardX"));
    EXPECT_EQ(w.Bounds(), QRect(0, 0, 20, 20));
    EXPECT_TRUE(w.Panel()->isHidden());
    EXPECT_FALSE(w.Visible);
    // Without a parent the panel is never a window of its own.
    w.Visible = true;
    EXPECT_TRUE(w.Visible);
    EXPECT_TRUE(w.Panel()->isHidden());
    QWidget host;
    w.SetParentWidget(&host);
    EXPECT_FALSE(w.Panel()->isHidden());
    w.SetParentWidget(nullptr);
    EXPECT_TRUE(w.Panel()->isHidden());
    EXPECT_TRUE(w.Visible);
}

TEST(VxWizardState, SavedBytesMatchTheGoldenFileAndLoadBack)
{
    TVxWizard w;
    FillEveryKind(w);
    const QByteArray saved = w.SaveState();
    const QByteArray golden = ReadFixture(QStringLiteral("VxWizardState.golden"));
    if (saved != golden) {
        QFile out(QStringLiteral("VxWizardState.actual"));
        if (out.open(QIODevice::WriteOnly))
            out.write(saved);
    }
    ASSERT_EQ(saved.toHex().toStdString(), golden.toHex().toStdString()) << "written to VxWizardState.actual";

    TVxWizard loaded;
    loaded.LoadState(golden);
    EXPECT_EQ(loaded.SaveState(), golden);
    EXPECT_EQ(loaded.SourceFileBlocks, 4294967295u);
    EXPECT_EQ(loaded.SourceFileBlockLength, 2147483648u);
    EXPECT_EQ(loaded.ImportSourceType, dsEntered);
    EXPECT_EQ(loaded.TransformationType, ttDELETE);
    EXPECT_EQ(loaded.TargetTable, QString(300, u'T'));
    EXPECT_EQ(loaded.SqlAfter, QStringLiteral("-- 日本語 ☃"));
    EXPECT_EQ(loaded.OdbcSourcePassword, QStringLiteral("s3cret;\"x\""));
    EXPECT_EQ(loaded.Bounds(), QRect(-5, 113, 36, 41));
}

TEST(VxWizardState, LoadingTakesNamesInAnyCaseAndEveryStringForm)
{
    TComponentImage image{QStringLiteral("TVxWizard"), QString(), {}};
    image.Properties = {
        {QStringLiteral("WIDTH"), int64_t(99)},
        {QStringLiteral("logfile"), QStringLiteral("run.log")},
        {QStringLiteral("ImportTargetType"), TStreamIdent{QStringLiteral("DTSQLSERVER")}},
        {QStringLiteral("SourceFileHeaderLines"), int64_t(-1)},
        {QStringLiteral("LoggingEnabled"), true},
    };
    QByteArray stream = WriteComponentStream(image);
    // The same text as UTF-16, as other writers store it.
    stream.replace(QByteArrayLiteral("\x07logfile\x06\x07run.log"),
                   QByteArrayLiteral("\x07logfile\x12\x07\x00\x00\x00r\0u\0n\0.\0l\0o\0g\0"));
    TVxWizard w;
    w.LoadState(stream);
    EXPECT_EQ(w.LogFile, QStringLiteral("run.log"));
    EXPECT_EQ(w.Bounds(), QRect(0, 0, 99, 20));
    EXPECT_EQ(w.ImportTargetType, dtSqlServer);
    EXPECT_EQ(w.SourceFileHeaderLines, 4294967295u);
    EXPECT_TRUE(w.LoggingEnabled);
}

TEST(VxWizardState, ADamagedStateFailsWithAReasonAndChangesNothing)
{
    TVxWizard source;
    FillEveryKind(source);
    const QByteArray good = source.SaveState();
    auto stream = [](QList<TStreamProperty> properties, QString className = QStringLiteral("TVxWizard")) {
        return WriteComponentStream({className, QString(), properties});
    };
    struct Case {
        const char *what;
        QByteArray state;
        QString reason;
    } cases[] = {
        {"not a stream", QByteArrayLiteral("TPF1\x09TVxWizard"), QStringLiteral("TPF0")},
        {"empty", QByteArray(), QStringLiteral("TPF0")},
        {"another class", stream({}, QStringLiteral("TButton")), QStringLiteral("TButton")},
        {"unknown property", stream({{QStringLiteral("Colour"), int64_t(1)}}), QStringLiteral("Colour")},
        {"text for a Boolean", stream({{QStringLiteral("ShowBanner"), QStringLiteral("True")}}), QStringLiteral("ShowBanner")},
        {"number for a text", stream({{QStringLiteral("LogFile"), int64_t(5)}}), QStringLiteral("LogFile")},
        {"unknown value name", stream({{QStringLiteral("OperationType"), TStreamIdent{QStringLiteral("otMerge")}}}),
         QStringLiteral("OperationType")},
        {"number too large", stream({{QStringLiteral("SourceFileBlocks"), int64_t(4294967296)}}),
         QStringLiteral("SourceFileBlocks")},
        {"bounds too large", stream({{QStringLiteral("Left"), int64_t(1) << 40}}), QStringLiteral("Left")},
        {"unknown value type", QByteArrayLiteral("TPF0\x09TVxWizard\x00\x04Left\x63"), QStringLiteral("unknown type")},
        {"child components", good.left(good.size() - 1) + QByteArrayLiteral("\x03TXy"), QStringLiteral("child")},
    };
    for (const Case &c : cases) {
        TVxWizard w;
        FillEveryKind(w);
        try {
            w.LoadState(c.state);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const EOleSysError &e) {
            EXPECT_EQ(e.ErrorCode, E_FAIL) << c.what;
            EXPECT_TRUE(e.Message.contains(c.reason)) << c.what << ": " << e.Message.toStdString();
        }
        EXPECT_EQ(w.SaveState(), good) << c.what;
    }
    // Cut anywhere, the stream fails and changes nothing.
    for (qsizetype n = 0; n < good.size(); ++n) {
        TVxWizard w;
        EXPECT_THROW(w.LoadState(good.left(n)), EOleSysError) << n;
        EXPECT_EQ(w.SaveState(), TVxWizard().SaveState()) << n;
    }
}

TEST(VxWizard, TheHostMayDeleteThePanel)
{
    auto host = std::make_unique<QWidget>();
    TVxWizard w;
    w.SetParentWidget(host.get());
    w.SetBounds(QRect(162, 113, 36, 41));
    w.Visible = true;
    host.reset();
    EXPECT_EQ(w.Panel(), nullptr);
    EXPECT_FALSE(w.Visible);
    w.Visible = true; // nothing to show, no harm
    EXPECT_EQ(w.Bounds(), QRect(162, 113, 36, 41));
    QWidget other;
    w.SetParentWidget(&other);
    ASSERT_NE(w.Panel(), nullptr);
    EXPECT_EQ(w.Panel()->parentWidget(), &other);
    EXPECT_EQ(w.Panel()->geometry(), QRect(162, 113, 36, 41));
}

TEST(VxWizardXAbout, AFixedCentredBoxCaptionedAbout)
{
    TVxWizard w;
    QRect frame, screen;
    QString title;
    QSize client;
    Qt::WindowFlags flags;
    WhenModal([&](QWidget *box) {
        title = box->windowTitle();
        client = box->size();
        flags = box->windowFlags();
        frame = box->geometry();
        screen = box->screen()->availableGeometry();
        EXPECT_EQ(box->minimumSize(), box->maximumSize());
        box->close();
    });
    w.ShowAboutBox();
    EXPECT_EQ(title, QStringLiteral("About"));
    EXPECT_EQ(client, QSize(304, 205));
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_LE((frame.center() - screen.center()).manhattanLength(), 10); // the frame is not counted
}
