// The configuration reference (docs/configuration.md) holds only what runs:
// every example configuration on the page is run as a host program runs the
// file named on its command line, against the demo's SQLite database, and
// what the page says it gives (the rows of a query, an export file, lines of
// the log) is compared; its expressions are evaluated and their results
// compared; its function table names every function the expression editor
// lists.
//
// The page marks what it shows with comments that do not render:
//   <!-- example NAME: file F -->     the block after it is file F of the demo's folder
//   <!-- example NAME: file F crlf --> the same, its lines ended with CR LF
//   <!-- example NAME: config F -->   the configuration; the example runs it
//   <!-- example NAME: query SQL -->  the block holds the rows SQL returns, "|" between values
//   <!-- example NAME: output F -->   the block is the whole of file F after the run
//                                     (a byte-order mark at its start not shown)
//   <!-- example NAME: log -->        each line of the block stands in the run's log
//   <!-- example NAME: logend -->     the block is the end of the log, line by line
//                                     (each line's text after its kind and time;
//                                     "…" stands for any text)
//   <!-- example NAME: env V=X -->    the run sees the environment variable V set to X
//   <!-- example NAME: sql -->        statements, one a line, run on the database first
//   <!-- expressions -->              a table of `expression` | `result` rows follows
//   <!-- functions -->                the function table follows

#include "OdbcTestSupport.h"
#include "ParsFunc.h"
#include "Parser.h"
#include "QELFieldRefs.h"
#include "UiTestSupport.h"
#include "WizardTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

using namespace wiztest;

namespace {

const QString DocFile = QStringLiteral(VX_SOURCE_DIR "/docs/configuration.md");

QString ReadDoc()
{
    return QString::fromUtf8(ReadBytes(DocFile));
}

struct TBlock {
    QString Kind, Arg, Text;
    int Line = 0; // of the marker, for messages
};

struct TExample {
    QString Name;
    QList<TBlock> Blocks;
};

// The examples in the order the page gives them, each with its blocks in
// the page's order.
QList<TExample> Examples(const QString &Doc)
{
    static const QRegularExpression marker(QStringLiteral("^<!-- example ([^:]+): (\\w+) ?(.*?) -->$"));
    QList<TExample> examples;
    const QStringList lines = Doc.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = marker.match(lines[i]);
        if (!m.hasMatch())
            continue;
        TBlock b{m.captured(2), m.captured(3), QString(), i + 1};
        if (b.Kind != QLatin1String("env")) {
            // The fenced block that follows: every line up to the closing fence.
            int j = i + 1;
            while (j < lines.size() && !lines[j].startsWith(QLatin1String("```")))
                ++j;
            QStringList text;
            for (++j; j < lines.size() && !lines[j].startsWith(QLatin1String("```")); ++j)
                text << lines[j];
            b.Text = text.join(QLatin1Char('\n'));
            if (!b.Text.isEmpty())
                b.Text += QLatin1Char('\n');
            i = j;
        }
        const QString name = m.captured(1);
        if (examples.isEmpty() || examples.back().Name != name) {
            auto found = std::find_if(examples.begin(), examples.end(), [&](const TExample &E) { return E.Name == name; });
            if (found == examples.end()) {
                examples.push_back({name, {}});
            } else {
                found->Blocks << b;
                continue;
            }
        }
        examples.back().Blocks << b;
    }
    return examples;
}

// The rows of the table that follows Marker: its cells, without the header
// and the rule under it; backticks around a cell are dropped.
QList<QStringList> TableAfter(const QString &Doc, const QString &Marker)
{
    QList<QStringList> rows;
    const QStringList lines = Doc.split(QLatin1Char('\n'));
    qsizetype i = lines.indexOf(Marker);
    if (i < 0)
        return rows;
    while (++i < lines.size() && !lines[i].startsWith(QLatin1Char('|')))
        ;
    for (i += 2; i < lines.size() && lines[i].startsWith(QLatin1Char('|')); ++i) {
        // Cells split at "|" outside backticks, so an operator in code stays whole.
        QStringList cells;
        QString cell;
        bool code = false;
        const QString line = lines[i].trimmed();
        for (qsizetype k = 1; k < line.size(); ++k) {
            const QChar c = line.at(k);
            if (c == QLatin1Char('`'))
                code = !code;
            if (c == QLatin1Char('|') && !code) {
                cells << cell.trimmed();
                cell.clear();
            } else {
                cell += c;
            }
        }
        rows << cells;
    }
    return rows;
}

// A cell's text: without the backticks around it, and with "\|" (how a table
// cell writes a "|") read as "|".
QString Unquoted(const QString &Cell)
{
    QString s = Cell.size() >= 2 && Cell.startsWith(QLatin1Char('`')) && Cell.endsWith(QLatin1Char('`'))
                    ? Cell.mid(1, Cell.size() - 2)
                    : Cell;
    return s.replace(QStringLiteral("\\|"), QStringLiteral("|"));
}

// The rows of every table that follows a line Marker.
QList<QStringList> TablesAfter(const QString &Doc, const QString &Marker)
{
    QList<QStringList> rows;
    const QStringList lines = Doc.split(QLatin1Char('\n'));
    for (qsizetype at = lines.indexOf(Marker); at >= 0; at = lines.indexOf(Marker, at + 1))
        rows << TableAfter(lines.mid(at).join(QLatin1Char('\n')), Marker);
    return rows;
}

// ---------------------------------------------------------------- examples

// The demo's folder as scripts/run-demo writes it: the SQLite database with
// its empty Orders table, the sample file and the ODBC files naming the
// data source ODBC_FOXPRO_TARMOX; the tests run in that folder, as the demo does.
class ConfigurationDoc : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QProcess setup;
        setup.start(QStringLiteral(VX_SOURCE_DIR "/scripts/run-demo"), {QStringLiteral("--data"), dir.path()});
        ASSERT_TRUE(setup.waitForFinished(-1));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
        qputenv("ODBCINI", QFile::encodeName(dir.filePath(QStringLiteral("user-odbc.ini"))));
        saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { QDir::setCurrent(saved); }

    // Runs one example: writes its files, runs its configuration as the
    // command line's, and compares what it names.
    void Run(const TExample &E)
    {
        SCOPED_TRACE("example " + E.Name.toStdString());
        QString config;
        std::map<QByteArray, QByteArray> env;
        for (const TBlock &b : E.Blocks) {
            if (b.Kind == QLatin1String("sql")) {
                QString msg;
                ASSERT_TRUE(vxtest::ExecSql(QStringLiteral("ODBC_FOXPRO_TARMOX"),
                                            b.Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts), msg))
                    << msg.toStdString();
            }
            if (b.Kind == QLatin1String("file") && b.Arg.endsWith(QLatin1String(" crlf")))
                WriteBytes(dir.filePath(b.Arg.chopped(5)), QString(b.Text).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8());
            else if (b.Kind == QLatin1String("file") || b.Kind == QLatin1String("config"))
                WriteBytes(dir.filePath(b.Arg), b.Text.toUtf8());
            if (b.Kind == QLatin1String("config"))
                config = dir.filePath(b.Arg);
            if (b.Kind == QLatin1String("env"))
                env[b.Arg.section(QLatin1Char('='), 0, 0).toLatin1()] = b.Arg.section(QLatin1Char('='), 1).toUtf8();
        }
        ASSERT_FALSE(config.isEmpty()) << "an example without a configuration";
        const QString base = config.left(config.lastIndexOf(QLatin1Char('.')));
        QFile::remove(base + QStringLiteral(".log"));
        {
            TEnvironment scoped(env);
            TWizardFrm host;
            RunAsHostWith(host, config, base + QStringLiteral(".log"), base + QStringLiteral(".tab"));
        }
        const QString log = QString::fromUtf8(ReadBytes(base + QStringLiteral(".log")));
        for (const TBlock &b : E.Blocks) {
            SCOPED_TRACE("line " + std::to_string(b.Line));
            if (b.Kind == QLatin1String("query")) {
                QStringList rows;
                for (const QStringList &r : vxtest::QueryRows(QStringLiteral("ODBC_FOXPRO_TARMOX"), b.Arg))
                    rows << r.join(QLatin1Char('|'));
                EXPECT_EQ((rows.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString(), b.Text.toStdString())
                    << log.toStdString();
            } else if (b.Kind == QLatin1String("output")) {
                // Files the system writes end their lines with CR LF; the page shows lines.
                QByteArray bytes = ReadBytes(dir.filePath(b.Arg));
                if (bytes.startsWith("\xEF\xBB\xBF"))
                    bytes.remove(0, 3);
                QString written = QString::fromUtf8(bytes);
                written.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                EXPECT_EQ(written.toStdString(), b.Text.toStdString()) << log.toStdString();
            } else if (b.Kind == QLatin1String("log")) {
                for (const QString &line : b.Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\nin the log:\n" << log.toStdString();
            } else if (b.Kind == QLatin1String("logend")) {
                QStringList messages;
                for (const QString &line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                    messages << line.section(QLatin1Char('\t'), 2);
                const QStringList shown = b.Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                const QStringList tail = messages.mid(std::max<qsizetype>(0, messages.size() - shown.size()));
                bool same = tail.size() == shown.size();
                for (qsizetype i = 0; same && i < shown.size(); ++i) {
                    QString pattern = QRegularExpression::escape(shown[i]);
                    pattern.replace(QRegularExpression::escape(QStringLiteral("\u2026")), QStringLiteral(".*"));
                    same = QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(tail[i]).hasMatch();
                }
                EXPECT_TRUE(same) << "the page shows the log ending with\n" << shown.join('\n').toStdString()
                                  << "\nthe log ends with\n" << tail.join('\n').toStdString();
            }
        }
    }

    // Environment variables set while it lives, the earlier values back after.
    class TEnvironment {
    public:
        explicit TEnvironment(const std::map<QByteArray, QByteArray> &Vars)
        {
            for (const auto &[name, value] : Vars) {
                FSaved.emplace(name, qgetenv(name.constData()));
                qputenv(name.constData(), value);
                // The tests run under LC_ALL, which a user's shell leaves unset.
                if (name.startsWith("LC_") && !FSaved.count("LC_ALL")) {
                    FSaved.emplace("LC_ALL", qgetenv("LC_ALL"));
                    qunsetenv("LC_ALL");
                }
            }
            if (!Vars.empty())
                SetFormatSettings(TFormatSettings::FromSystemLocale());
        }
        ~TEnvironment()
        {
            for (const auto &[name, value] : FSaved)
                value.isNull() ? qunsetenv(name.constData()) : qputenv(name.constData(), value);
            if (!FSaved.empty())
                SetFormatSettings(TFormatSettings::FromSystemLocale());
        }

    private:
        std::map<QByteArray, QByteArray> FSaved;
    };

    QTemporaryDir dir;
    QString saved;
    TFakePrompts prompts;
};

TEST_F(ConfigurationDoc, EveryExampleRunsAsWrittenAndGivesWhatThePageSays)
{
    const QList<TExample> examples = Examples(ReadDoc());
    ASSERT_GE(examples.size(), 2) << "the page shows a complete import and export first";
    for (const TExample &e : examples)
        Run(e);
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.value(0).Text.toStdString();
}

// ---------------------------------------------------------------- expressions

// The record the page's expressions see, as the page describes it above
// its first table.
TFieldMaps ExampleRecord()
{
    TFieldMaps fields;
    for (const auto &[name, value] :
         std::initializer_list<std::pair<const char *, const char *>>{{"[QTY]", "5"},
                                                                     {"[PRICE]", "12.50"},
                                                                     {"[NAME]", "Smith"},
                                                                     {"[CITY]", "  Bonn "},
                                                                     {"[DISCOUNT]", ""},
                                                                     {"[ORDERDATE]", "31.12.2024"}}) {
        TFieldMap f;
        f.Name = name;
        f.Value = QString::fromUtf8(value);
        fields.push_back(f);
    }
    return fields;
}

// A result as the page writes it: texts in single quotes, numbers and
// Booleans as they are, NULL, or "error: " and the message.
QString Shown(const QString &Expression, TExprParser &Parser, const TFieldMaps &Fields)
{
    TExpr r;
    try {
        Parser.Evaluate(CompileFieldRefs(Expression, Fields), r);
    } catch (const std::exception &e) {
        return QStringLiteral("error: ") + ExceptionText(e);
    }
    switch (r.Kind) {
    case ekNull: return QStringLiteral("NULL");
    case ekBoolean: return r.Boolean ? QStringLiteral("True") : QStringLiteral("False");
    case ekInteger: return QString::number(r.Integer);
    case ekFloat: return FloatToStr(r.Float, TFormatSettings::Invariant());
    case ekString: return QLatin1Char('\'') + r.Text + QLatin1Char('\'');
    }
    return QString();
}

TEST(ConfigurationDocExpressions, EveryExpressionGivesWhatThePageSays)
{
    const QString doc = ReadDoc();
    const TFieldMaps fields = ExampleRecord();
    // The run's values that hold for its every record; the record numbers
    // are shown by a run (the page's numbering example).
    StringArray variables = {QStringLiteral("host"), QStringLiteral("anna"), QString(), QStringLiteral("0"),
                             QString(), QString(), QStringLiteral("2024-12-31 14:05:09"),
                             QStringLiteral("Orders.csv"), QString()};
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.Now = [] { return QDateTime(QDate(2024, 12, 31), QTime(14, 5, 9)); };
    TExprParser parser;
    parser.SourceFields = &fields;
    parser.SystemVariables = &variables;
    parser.Settings = &fs;
    // An expressions table gives the expression first, a functions table
    // its example in the column before the result.
    int checked = 0;
    for (const auto &[marker, column] : {std::pair{QStringLiteral("<!-- expressions -->"), 0},
                                         std::pair{QStringLiteral("<!-- functions -->"), -2}}) {
        for (const QStringList &row : TablesAfter(doc, marker)) {
            ASSERT_GE(row.size(), 2) << row.join(QLatin1Char('|')).toStdString();
            const QString expression = Unquoted(row.at(column < 0 ? row.size() + column : column));
            EXPECT_EQ(Shown(expression, parser, fields).toStdString(), Unquoted(row.last()).toStdString())
                << expression.toStdString();
            ++checked;
        }
    }
    EXPECT_GE(checked, 60);
}

TEST(ConfigurationDocExpressions, TheFunctionTableNamesEveryFunctionTheEditorLists)
{
    QStringList documented;
    for (const QStringList &row : TablesAfter(ReadDoc(), QStringLiteral("<!-- functions -->")))
        documented << Unquoted(row.value(0));
    for (const TFunctionDef &f : RegisteredFunctions())
        if (f.Help) // the editor's catalogue: every function with a help text
            EXPECT_TRUE(documented.contains(QLatin1String(f.Name), Qt::CaseInsensitive)) << f.Name;
}

} // namespace
