// Bench program driven by bench/run. One job per call:
//   vxbench generate N FILE        the bench's CSV of N rows
//   vxbench flights N FILE         a flight table's CSV of N rows
//   vxbench import SCRIPT LOG      the engine runs an import configuration
//   vxbench raw FILE TABLE         one prepared insert per row, one transaction
//   vxbench export TABLE FILE LOG  the engine writes the table to a delimited file
// The target's ODBC connection string is read from $VXBENCH_TARGET, so that
// no password shows on a command line. Counts go to stdout, errors to stderr;
// the exit code is 0 only when every row arrived.

#include "ODBCHUn.h"
#include "QELImporter.h"
#include "qeltools.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail(const QString &Message)
{
    std::fprintf(stderr, "vxbench: %s\n", qPrintable(Message));
    return 1;
}

QString target()
{
    return QString::fromLocal8Bit(qgetenv("VXBENCH_TARGET"));
}

// ---------------------------------------------------------------- data

// Key, two quoted texts with an apostrophe, a comma and non-ASCII letters, a
// decimal and a DD/MM/YYYY date. Same N, same file.
int generate(long long N, const char *FileName)
{
    static const char *const names[] = {"Zoë O'Neil", "Jürgen D'Arcy", "Åsa L'Ørn", "Chloé d'Été", "Miłosz O'Hara"};
    static const char *const notes[] = {"Crème brûlée, l'été", "Smørrebrød, it's fine", "Façade, côte d'or",
                                        "Naïve café, don't", "Straße, Grüße"};
    FILE *f = std::fopen(FileName, "wb");
    if (!f)
        return fail(QStringLiteral("cannot create ") + QString::fromLocal8Bit(FileName));
    std::vector<char> buffer(1 << 20);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    for (long long i = 1; i <= N; ++i) {
        const unsigned long long h = (unsigned long long)i * 2654435761ULL;
        std::fprintf(f, "%lld,\"%s %llu\",\"%s %llu\",%llu.%02llu,%02llu/%02llu/%llu\n", i, names[h % 5], h % 9973,
                     notes[(h >> 8) % 5], (h >> 4) % 100000, (h >> 12) % 100000, (h >> 3) % 100, 1 + (h >> 5) % 28,
                     1 + (h >> 7) % 12, 2000 + (h >> 9) % 25);
    }
    return std::fclose(f) == 0 ? 0 : fail(QStringLiteral("cannot write ") + QString::fromLocal8Bit(FileName));
}

// A departure time "YYYY-MM-DD HH:NN:SS", a flight number, a carrier, an
// airport and a delay in minutes: the shape of a public flight table.
int generateFlights(long long N, const char *FileName)
{
    static const char *const carriers[] = {"AA", "DL", "UA", "WN", "B6", "AS", "NK"};
    static const char *const airports[] = {"ATL", "ORD", "DFW", "DEN", "LAX", "JFK", "SEA", "SFO", "BOS"};
    FILE *f = std::fopen(FileName, "wb");
    if (!f)
        return fail(QStringLiteral("cannot create ") + QString::fromLocal8Bit(FileName));
    std::vector<char> buffer(1 << 20);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    for (long long i = 0; i < N; ++i) {
        const unsigned long long h = (unsigned long long)(i + 1) * 2654435761ULL;
        const long long minute = i / 8; // eight departures a minute from 2001-01-01 on
        const long long day = minute / 1440;
        std::fprintf(f, "%04lld-%02lld-%02lld %02lld:%02lld:00,%llu,%s,%s,%lld\n", 2001 + day / 336,
                     1 + day / 28 % 12, 1 + day % 28, minute / 60 % 24, minute % 60, 1 + h % 6999,
                     carriers[h % 7], airports[(h >> 8) % 9], (long long)((h >> 4) % 240) - 30);
    }
    return std::fclose(f) == 0 ? 0 : fail(QStringLiteral("cannot write ") + QString::fromLocal8Bit(FileName));
}

// ---------------------------------------------------------------- engine import

int runImport(const QString &ScriptFile, const QString &LogFile)
{
    tQELImporter E;
    E.SetLogFileName(LogFile);
    E.LoggingEnabled = true;
    E.RejectedFileName = LogFile + QStringLiteral(".rejected");
    E.SetTargetType(dtODBC);
    E.LoadScript(LoadTextFile(ScriptFile).split(QLatin1Char('\n')));
    if (!E.ScriptParsed)
        return fail(QStringLiteral("configuration not read: ") + ScriptFile);
    TDataTargetRec t = E.DataTarget;
    t.Server = WideToAnsi(target());
    E.SetDataTarget(t);
    QString msg;
    const bool ok = E.RunImport(msg);
    std::printf("processed %lld inserted %lld rejected %lld filtered %lld\n", (long long)E.Processed,
                (long long)E.Inserted, (long long)E.Rejected, (long long)E.Filtered);
    if (!ok)
        return fail(MaskPasswords(msg));
    return E.Inserted == E.Processed ? 0 : fail(QStringLiteral("rows were lost, see ") + LogFile);
}

// ---------------------------------------------------------------- engine export

// Every row of the table into a comma-delimited file, texts in quotes.
int runExport(const QString &Table, const QString &FileName, const QString &LogFile)
{
    tQELImporter E;
    E.SetLogFileName(LogFile);
    E.LoggingEnabled = true;
    E.SetTargetType(dtODBC);
    TDataTargetRec t;
    t.Server = WideToAnsi(target());
    t.TargetTable = WideToAnsi(Table);
    E.SetDataTarget(t);
    long long rows = 0;
    E.onProgress = [&rows](TStatusInfo &Info, bool &) { rows = Info.Records.toLongLong(); };
    QString msg;
    const bool ok = E.RunExport(QStringLiteral("select * from ") + Table, FileName, QStringLiteral(","),
                                QStringLiteral("\""), false, msg);
    std::printf("exported %lld\n", rows);
    return ok ? 0 : fail(MaskPasswords(msg));
}

// ---------------------------------------------------------------- raw loop

// One CSV line into its fields: a field in double quotes may hold the
// delimiter, and a doubled quote stands for one.
void splitCsv(const char *P, const char *End, std::vector<std::string> &Fields)
{
    size_t n = 0;
    while (P <= End) {
        if (n == Fields.size())
            Fields.emplace_back();
        std::string &f = Fields[n++];
        f.clear();
        if (P < End && *P == '"') {
            for (++P; P < End; ++P) {
                if (*P == '"') {
                    if (P + 1 < End && P[1] == '"') {
                        f += '"';
                        ++P;
                        continue;
                    }
                    ++P;
                    break;
                }
                f += *P;
            }
        } else {
            const char *c = static_cast<const char *>(std::memchr(P, ',', size_t(End - P)));
            const char *e = c ? c : End;
            f.assign(P, e);
            P = e;
        }
        ++P; // the delimiter, or past the end
    }
    Fields.resize(n);
}

bool check(SQLRETURN Rc, const TOdbcHandle &H, const char *What, QString &Msg)
{
    if (SQL_SUCCEEDED(Rc))
        return true;
    Msg = QString::fromLatin1(What) + QLatin1Char(':') + OdbcErrorText(H);
    return false;
}

// The driver's ceiling: the same rows through one prepared statement bound
// once, values converted by hand, all in one transaction.
bool rawLoop(const QString &FileName, const QString &Table, long long &Rows, QString &Msg)
{
    QFile in(FileName);
    if (!in.open(QIODevice::ReadOnly)) {
        Msg = in.errorString();
        return false;
    }
    LoadOdbc();
    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt stmt;
    if (!OdbcConnect(env, dbc, target(), QString(), QString(), Msg) || !OdbcBeginTransaction(dbc, Msg))
        return false;
    // The columns named, as every loader names them.
    const QString sql =
        QStringLiteral("insert into %1 (\"ID\",\"NAME\",\"NOTE\",\"AMOUNT\",\"DAY\") values (?,?,?,?,?)").arg(Table);
    if (!PrepareOdbcStatement(env, dbc, stmt, sql, Msg))
        return false;

    SQLBIGINT key = 0;
    char name[256], note[256], amount[64];
    SQL_DATE_STRUCT day{};
    SQLLEN keyInd = 0, nameInd = 0, noteInd = 0, amountInd = 0, dayInd = 0;
    struct Param {
        SQLSMALLINT CType, SqlType;
        SQLULEN Size;
        SQLSMALLINT Digits;
        SQLPOINTER Data;
        SQLLEN Length;
        SQLLEN *Ind;
    } params[] = {{SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &key, 0, &keyInd},
                  {SQL_C_CHAR, SQL_VARCHAR, 40, 0, name, sizeof name, &nameInd},
                  {SQL_C_CHAR, SQL_VARCHAR, 60, 0, note, sizeof note, &noteInd},
                  {SQL_C_CHAR, SQL_DECIMAL, 12, 2, amount, sizeof amount, &amountInd},
                  {SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &day, 0, &dayInd}};
    for (SQLUSMALLINT i = 0; i < 5; ++i) {
        const Param &p = params[i];
        if (!check(Odbc.SQLBindParameter(stmt, i + 1, SQL_PARAM_INPUT, p.CType, p.SqlType, p.Size, p.Digits,
                                         p.Data, p.Length, p.Ind),
                   stmt, "bind", Msg))
            return false;
    }
    auto text = [](const std::string &S, char *Buffer, size_t Size, SQLLEN &Ind) {
        const size_t n = std::min(S.size(), Size - 1);
        std::memcpy(Buffer, S.data(), n);
        Ind = SQLLEN(n);
    };

    std::vector<std::string> fields;
    QByteArray line;
    line.reserve(1024);
    Rows = 0;
    while (!in.atEnd()) {
        line = in.readLine();
        qsizetype len = line.size();
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
            --len;
        if (len == 0)
            continue;
        splitCsv(line.constData(), line.constData() + len, fields);
        if (fields.size() != 5) {
            Msg = QStringLiteral("line %1: %2 fields").arg(Rows + 1).arg(fields.size());
            return false;
        }
        key = std::strtoll(fields[0].c_str(), nullptr, 10);
        text(fields[1], name, sizeof name, nameInd);
        text(fields[2], note, sizeof note, noteInd);
        text(fields[3], amount, sizeof amount, amountInd);
        unsigned d = 0, m = 0, y = 0;
        if (std::sscanf(fields[4].c_str(), "%u/%u/%u", &d, &m, &y) != 3) {
            Msg = QStringLiteral("line %1: bad date").arg(Rows + 1);
            return false;
        }
        day.day = SQLUSMALLINT(d);
        day.month = SQLUSMALLINT(m);
        day.year = SQLSMALLINT(y);
        if (!check(Odbc.SQLExecute(stmt), stmt, "insert", Msg))
            return false;
        ++Rows;
    }
    stmt.Free();
    return OdbcCommit(dbc, Msg);
}

int runRaw(const QString &FileName, const QString &Table)
{
    long long rows = 0;
    QString msg;
    bool ok = false;
    try {
        ok = rawLoop(FileName, Table, rows, msg);
    } catch (const EQelError &e) {
        msg = e.Message;
    }
    std::printf("inserted %lld\n", rows);
    return ok ? 0 : fail(MaskPasswords(msg));
}

int usage()
{
    std::fprintf(stderr, "usage: vxbench generate N FILE | flights N FILE | import SCRIPT LOG | raw FILE TABLE |"
                         " export TABLE FILE LOG\n"
                         "  the target's ODBC connection string is taken from $VXBENCH_TARGET\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && (a[1] == QLatin1String("generate") || a[1] == QLatin1String("flights"))) {
        bool ok = false;
        const long long n = a[2].toLongLong(&ok);
        if (!ok || n < 0)
            return usage();
        return a[1] == QLatin1String("generate") ? generate(n, argv[3]) : generateFlights(n, argv[3]);
    }
    if (a.size() == 4 && a[1] == QLatin1String("import"))
        return runImport(a[2], a[3]);
    if (a.size() == 4 && a[1] == QLatin1String("raw"))
        return runRaw(a[2], a[3]);
    if (a.size() == 5 && a[1] == QLatin1String("export"))
        return runExport(a[2], a[3], a[4]);
    return usage();
}
