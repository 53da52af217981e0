/*
 * Helpers for engine tests. They provide a fixed clock, a test engine that hands out fake writers
 * for database targets, and a builder that turns a ScriptSpec into script lines. They also provide
 * factories that prepare tQELImporter instances reading text or ODBC sources into an ODBC target,
 * plus a reader that checks and normalises the run log. The engines log into the given temporary
 * directory. ReadLog expects each entry's time to equal what FixedEngineClock gives, so the engine
 * must run on that clock.
 */
#include "EngineTestSupport.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vxtest {

QDateTime FixedEngineClock() { return QDateTime(QDate(2003, 1, 15), QTime(13, 45, 30)); }

std::unique_ptr<TImporterDM> TTestEngine::CreateWriter(TDataTargetType Type)
{
    // Only the three database target types named here get a fake writer; any other type returns
    // null.
    if (Type != dtODBC && Type != dtSqlServer && Type != dtOracle)
        return nullptr;
    auto w = std::make_unique<TFakeWriter>();
    // Setup, when set, configures the fake before the engine uses it. Fake keeps a non-owning
    // pointer to the latest writer, so the test can inspect it after the returned pointer has
    // handed over ownership.
    if (Setup)
        Setup(*w);
    Fake = w.get();
    return w;
}

QStringList BuildScript(const ScriptSpec &S)
{
    // The script is a list of lines: a section name, a blank line, then Name=Value lines, with
    // blank lines between sections. A source field "Id", for example, becomes ":Id=[1,1]".
    QStringList l;
    l << QStringLiteral("Datasource") << QString() << QStringLiteral("DataSourceType=TEXT")
      << QStringLiteral("Delimited=True") << QStringLiteral("Delimiter=") + S.Delimiter
      << QStringLiteral("Quote=\"") << QStringLiteral("HeaderLines=%1").arg(S.HeaderLines)
      << QStringLiteral("FooterLines=0") << QStringLiteral("LineTerminator={LF}")
      << QStringLiteral("SourceFile=") + S.SourceFile
      << QStringLiteral("Filter=") + S.Filter;
    l << S.ExtraSource << QString();
    l << QStringLiteral("SourceFields") << QString();
    for (const QString &f : S.SourceFields)
        l << QStringLiteral(":%1=[1,1]").arg(f);
    l << QString() << QStringLiteral("DataTarget") << QString() << QStringLiteral("TargetTable=") + S.Table
      << QStringLiteral("TransformationType=") + S.Transformation
      << QStringLiteral("SQL_SEPARATOR=") + S.SqlSeparator << QString();
    // Each field block ends with a blank line and writes Key as "True" or "False".
    for (const FieldBlock &b : S.Blocks) {
        l << QStringLiteral("Field=") + b.Name << QStringLiteral("Mapping=") + b.Mapping
          << QStringLiteral("MappedTo=") + b.MappedTo << QStringLiteral("Calculated=") + b.Calculated
          << QStringLiteral("Format=") + b.Format << QStringLiteral("Default=") + b.Default
          << QStringLiteral("IfNull=") + b.IfNull << QStringLiteral("IfError=") + b.IfError
          << (b.Key ? QStringLiteral("Key=True") : QStringLiteral("Key=False")) << QString();
    }
    l << QString() << QStringLiteral("SqlBefore") << QString() << S.SqlBefore << QString()
      << QStringLiteral("SqlAfter") << QString() << S.SqlAfter;
    return l;
}

std::unique_ptr<tQELImporter> OdbcTextEngine(const QTemporaryDir &Dir, const QString &ConnectionString)
{
    auto e = std::make_unique<tQELImporter>();
    e->SetLogFileName(Dir.filePath(QStringLiteral("run.log")));
    e->LoggingEnabled = true;
    e->RejectedFileName = Dir.filePath(QStringLiteral("rejected.csv"));
    // The rejected-rows file is removed first, so a leftover file cannot be mistaken for output of
    // this run.
    QFile::remove(e->RejectedFileName);
    e->WriteRejected = true;
    e->ReaderConnection.SourceType = dsText;
    e->SetTargetType(dtODBC);
    TDataTargetRec target;
    // The connection string is converted to ANSI text and placed in the target's Server field.
    target.Server = WideToAnsi(ConnectionString);
    e->SetDataTarget(target);
    return e;
}

ScriptSpec ByNameLayout(const QTemporaryDir &Dir, const QString &Table, const QStringList &Fields)
{
    ScriptSpec layout;
    layout.SourceFile = Dir.filePath(QStringLiteral("unused.csv"));
    layout.Table = Table;
    layout.SourceFields = Fields;
    for (const QString &f : Fields)
        layout.Blocks.push_back({f, QStringLiteral("Mapped To"), f});
    return layout;
}

std::unique_ptr<tQELImporter> OdbcSourceEngine(const QTemporaryDir &Dir, const QString &Target,
                                               const ScriptSpec &Layout, const QString &Source,
                                               const QString &SourceTable, const QString &Select)
{
    auto e = std::make_unique<tQELImporter>();
    const QString log = Dir.filePath(QStringLiteral("run.log"));
    // The log is removed before the engine is given it, so ReadLog sees only this run.
    QFile::remove(log);
    e->SetLogFileName(log);
    e->LoggingEnabled = true;
    e->SetTargetType(dtODBC);
    TDataTargetRec target;
    target.Server = WideToAnsi(Target);
    e->SetDataTarget(target);
    e->Script = BuildScript(Layout);
    e->LoadScript(e->Script);
    TReaderConnection &rc = e->ReaderConnection;
    rc.SourceType = dsODBC;
    rc.ServerName = WideToAnsi(Source);
    // An empty Select reads the whole SourceTable; otherwise the statement is used and SourceTable
    // is not set.
    if (Select.isEmpty()) {
        rc.SourceIsTable = true;
        rc.SourceTables = WideToAnsi(SourceTable);
    } else {
        rc.SelectStatement = WideToAnsi(Select);
    }
    return e;
}

QStringList ReadLog(const QString &FileName, const QString &Dir)
{
    const QByteArray bytes = ReadFile(FileName);
    // A missing or empty log gives an empty list and skips the format checks.
    if (bytes.isEmpty())
        return {};
    // The log must start with exactly one UTF-8 byte-order mark and end with CRLF. The three mark
    // bytes are then skipped before decoding.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    EXPECT_EQ(bytes.indexOf("\xEF\xBB\xBF", 1), -1) << "a second byte-order mark";
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QString text = QString::fromUtf8(bytes.mid(3));
    // Replacing the directory with "<dir>" keeps the expected text independent of the temporary
    // path.
    if (!Dir.isEmpty())
        text.replace(Dir, QStringLiteral("<dir>"));
    QStringList out;
    // A message may hold line breaks of its own: a line starts with a status word.
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // A line opens a new entry when it has at least three tab fields and the first is a status
        // word. It becomes "Status|message", so "Error\t15/01/2003 13:45:30\tBad row" gives
        // "Error|Bad row". Other non-empty lines join the previous entry after a CRLF, and lines
        // before the first entry are dropped.
        if (parts.size() >= 3 && (parts[0] == QLatin1String("Information") || parts[0] == QLatin1String("Error")
                                  || parts[0] == QLatin1String("Warning"))) {
            EXPECT_EQ(parts[1], QStringLiteral("15/01/2003 13:45:30")) << line.toStdString();
            out << parts[0] + QLatin1Char('|') + QStringList(parts.mid(2)).join(QLatin1Char('\t'));
        } else if (!out.isEmpty() && !line.isEmpty()) {
            out.last() += QStringLiteral("\r\n") + line;
        }
    }
    return out;
}

} // namespace vxtest
