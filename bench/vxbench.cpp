// Bench program driven by bench/run. One job per call:
//   vxbench generate N FILE [K]    the bench's CSV of N rows; with K, every K-th
//                                  row repeats the key of the row before it
//   vxbench flights N FILE         a flight table's CSV of N rows
//   vxbench wide N FILE            a wide tab-separated file of N rows (19 columns)
//   vxbench longline MB FILE       three lines, the second with one value of MB megabytes
//   vxbench import SCRIPT LOG [R]  the engine runs an import configuration; R:
//                                  the records the database must refuse (0)
//   vxbench dbimport TABLE SCRIPT LOG  the same, reading the table TABLE of the
//                                  database $VXBENCH_SOURCE (a connection string)
//   vxbench raw FILE TABLE [B]     prepared inserts of B rows each (1), one transaction
//   vxbench export TABLE FILE LOG  the engine writes the table to a delimited file
// The target's ODBC connection string is read from $VXBENCH_TARGET, so that
// no password shows on a command line. Counts go to stdout, errors to stderr;
// the exit code is 0 only when every row arrived (or, for an import that
// must have records refused, when exactly those were refused).

#include "ODBCHUn.h"
#include "QELImporter.h"
#include "qeltools.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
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
// decimal and a DD/MM/YYYY date. Same N, same file. DupEvery: every such
// row has the key of the row before it.
int generate(long long N, const char *FileName, long long DupEvery = 0)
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
        const long long key = DupEvery > 0 && i % DupEvery == 0 ? i - 1 : i;
        std::fprintf(f, "%lld,\"%s %llu\",\"%s %llu\",%llu.%02llu,%02llu/%02llu/%llu\n", key, names[h % 5], h % 9973,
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

// The shape of a public gazetteer of cities: 19 tab-separated columns, about
// a quarter of the values empty, two long UTF-8 texts (a name and a list of
// names in other scripts), integers, decimals and an ISO date. Same N, same
// file.
int generateWide(long long N, const char *FileName)
{
    static const char *const names[] = {"Zürich", "Kraków", "São Paulo", "Ørsted", "Besançon", "Île-Rousse",
                                        "Málaga", "Łódź", "Göteborg", "Ağrı"};
    static const char *const ascii[] = {"Zurich", "Krakow", "Sao Paulo", "Orsted", "Besancon", "Ile-Rousse",
                                        "Malaga", "Lodz", "Goteborg", "Agri"};
    static const char *const other[] = {"Цюрих", "クラクフ", "ساو باولو", "Όρστεντ", "בזנסון", "일뤼스",
                                        "Малага", "ウッチ", "Гётеборг", "阿勒"};
    static const char *const codes[] = {"PPL", "PPLA", "PPLA2", "PPLC", "PPLX"};
    static const char *const zones[] = {"Europe/Zurich", "Europe/Warsaw", "America/Sao_Paulo", "Europe/Copenhagen",
                                        "Europe/Paris", "Asia/Tokyo"};
    static const char *const countries[] = {"CH", "PL", "BR", "DK", "FR", "ES", "SE", "TR"};
    FILE *f = std::fopen(FileName, "wb");
    if (!f)
        return fail(QStringLiteral("cannot create ") + QString::fromLocal8Bit(FileName));
    std::vector<char> buffer(1 << 20);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    std::string alternates;
    for (long long i = 1; i <= N; ++i) {
        const unsigned long long h = (unsigned long long)i * 2654435761ULL;
        const unsigned k = unsigned(h % 10);
        // A quarter of the rows have no other names; the rest from a few to
        // a few dozen, in several scripts.
        alternates.clear();
        const unsigned count = (h >> 6) % 4 == 0 ? 0 : unsigned(1 + (h >> 9) % 24);
        for (unsigned a = 0; a < count; ++a) {
            if (a > 0)
                alternates += ',';
            alternates += (a % 3 == 0 ? other : a % 3 == 1 ? names : ascii)[(k + a) % 10];
            if (a % 4 == 3)
                alternates += std::to_string((h >> a) % 1000);
        }
        const bool cc2 = (h >> 11) % 10 == 0, admin2 = (h >> 12) % 2 != 0, admin3 = (h >> 13) % 3 == 0,
                   admin4 = (h >> 14) % 5 == 0, elevation = (h >> 15) % 5 == 0;
        char lat[32], lon[32];
        std::snprintf(lat, sizeof lat, "%s%llu.%05llu", (h >> 3) % 7 == 0 ? "-" : "", (h >> 4) % 80,
                      (h >> 5) % 100000);
        std::snprintf(lon, sizeof lon, "%s%llu.%05llu", (h >> 7) % 3 == 0 ? "-" : "", (h >> 8) % 180,
                      (h >> 10) % 100000);
        std::fprintf(f, "%lld\t%s %llu\t%s %llu\t%s\t%s\t%s\tP\t%s\t%s\t%s\t%02llu\t%s\t%s\t%s\t%llu\t%s\t%llu\t%s\t%04llu-%02llu-%02llu\n",
                     i, names[k], h % 997, ascii[k], h % 997, alternates.c_str(), lat, lon, codes[(h >> 2) % 5],
                     countries[(h >> 16) % 8], cc2 ? "DE,AT" : "", (h >> 17) % 30,
                     admin2 ? std::to_string((h >> 18) % 9000).c_str() : "",
                     admin3 ? std::to_string((h >> 19) % 99999).c_str() : "",
                     admin4 ? std::to_string((h >> 20) % 99999).c_str() : "", (h >> 21) % 5000000,
                     elevation ? std::to_string((h >> 22) % 3000).c_str() : "", (h >> 23) % 3000,
                     zones[(h >> 24) % 6], 2010 + (h >> 25) % 14, 1 + (h >> 26) % 12, 1 + (h >> 27) % 28);
    }
    return std::fclose(f) == 0 ? 0 : fail(QStringLiteral("cannot write ") + QString::fromLocal8Bit(FileName));
}

// Three tab-separated lines of an integer key and a text; the second line's
// text is MB megabytes of UTF-8, mostly ASCII, as documents and JSON are.
int generateLongLine(long long Megabytes, const char *FileName)
{
    FILE *f = std::fopen(FileName, "wb");
    if (!f)
        return fail(QStringLiteral("cannot create ") + QString::fromLocal8Bit(FileName));
    std::string chunk = "Zürich: ";
    while (chunk.size() < 4096)
        chunk += "{\"key\": \"a value of some length\", \"n\": 12345}, ";
    chunk.resize(4096);
    std::fputs("1\tshort\n2\t", f);
    for (long long left = Megabytes << 20; left > 0; left -= (long long)chunk.size())
        std::fwrite(chunk.data(), 1, size_t(std::min<long long>(left, (long long)chunk.size())), f);
    std::fputs("\n3\tshort again\n", f);
    return std::fclose(f) == 0 ? 0 : fail(QStringLiteral("cannot write ") + QString::fromLocal8Bit(FileName));
}

// ---------------------------------------------------------------- engine import

// SourceTable: empty for the configuration's own (text) source; else the
// table of the database $VXBENCH_SOURCE is read instead.
int runImport(const QString &ScriptFile, const QString &LogFile, long long Refused = 0,
              const QString &SourceTable = {})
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
    if (!SourceTable.isEmpty()) {
        TReaderConnection &rc = E.ReaderConnection;
        rc.SourceType = dsODBC;
        rc.ServerName = qgetenv("VXBENCH_SOURCE");
        rc.SourceIsTable = true;
        rc.SourceTables = WideToAnsi(SourceTable);
    }
    QString msg;
    const bool ok = E.RunImport(msg);
    std::printf("processed %lld inserted %lld rejected %lld filtered %lld\n", (long long)E.Processed,
                (long long)E.Inserted, (long long)E.Rejected, (long long)E.Filtered);
    if (Refused > 0) {
        // In one transaction, refused records roll the run back.
        if (E.Rejected != Refused || (!ok && !msg.contains(QLatin1String("Transformation rolled back"))))
            return fail(QStringLiteral("%1 records refused, not %2: ").arg(E.Rejected).arg(Refused) + MaskPasswords(msg));
        return 0;
    }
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

// The driver's ceiling: the same rows through prepared statements of Batch
// rows each (the last one shorter), bound once, values converted by hand,
// all in one transaction.
bool rawLoop(const QString &FileName, const QString &Table, int Batch, long long &Rows, QString &Msg)
{
    QFile in(FileName);
    if (!in.open(QIODevice::ReadOnly)) {
        Msg = in.errorString();
        return false;
    }
    LoadOdbc();
    TOdbcEnv env;
    TOdbcDbc dbc;
    TOdbcStmt full, tail;
    if (!OdbcConnect(env, dbc, target(), QString(), QString(), Msg) || !OdbcBeginTransaction(dbc, Msg))
        return false;

    struct Row {
        SQLBIGINT Key = 0;
        char Name[256], Note[256], Amount[64];
        SQL_DATE_STRUCT Day{};
        SQLLEN Ind[5] = {};
    };
    std::vector<Row> buffers(size_t(Batch), Row{});
    // A statement of N rows, row k's parameters bound to buffers[k].
    auto prepare = [&](TOdbcStmt &Stmt, int N) {
        // The columns named, as every loader names them.
        QString sql = QStringLiteral("insert into %1 (ID,NAME,NOTE,AMOUNT,DAY) values ").arg(Table);
        for (int k = 0; k < N; ++k)
            sql += k == 0 ? QStringLiteral("(?,?,?,?,?)") : QStringLiteral(",(?,?,?,?,?)");
        if (!PrepareOdbcStatement(env, dbc, Stmt, sql, Msg))
            return false;
        for (int k = 0; k < N; ++k) {
            Row &r = buffers[size_t(k)];
            struct Param {
                SQLSMALLINT CType, SqlType;
                SQLULEN Size;
                SQLSMALLINT Digits;
                SQLPOINTER Data;
                SQLLEN Length;
            } params[] = {{SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &r.Key, 0},
                          {SQL_C_CHAR, SQL_VARCHAR, 40, 0, r.Name, sizeof r.Name},
                          {SQL_C_CHAR, SQL_VARCHAR, 60, 0, r.Note, sizeof r.Note},
                          {SQL_C_CHAR, SQL_DECIMAL, 12, 2, r.Amount, sizeof r.Amount},
                          {SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &r.Day, 0}};
            for (int i = 0; i < 5; ++i) {
                const Param &p = params[i];
                if (!check(Odbc.SQLBindParameter(Stmt, SQLUSMALLINT(k * 5 + i + 1), SQL_PARAM_INPUT, p.CType,
                                                 p.SqlType, p.Size, p.Digits, p.Data, p.Length, &r.Ind[i]),
                           Stmt, "bind", Msg))
                    return false;
            }
        }
        return true;
    };
    if (!prepare(full, Batch))
        return false;
    auto text = [](const std::string &S, char *Buffer, size_t Size, SQLLEN &Ind) {
        const size_t n = std::min(S.size(), Size - 1);
        std::memcpy(Buffer, S.data(), n);
        Ind = SQLLEN(n);
    };

    std::vector<std::string> fields;
    QByteArray line;
    line.reserve(1024);
    Rows = 0;
    int filled = 0;
    while (!in.atEnd()) {
        line = in.readLine();
        qsizetype len = line.size();
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
            --len;
        if (len == 0)
            continue;
        splitCsv(line.constData(), line.constData() + len, fields);
        if (fields.size() != 5) {
            Msg = QStringLiteral("line %1: %2 fields").arg(Rows + filled + 1).arg(fields.size());
            return false;
        }
        Row &r = buffers[size_t(filled)];
        r.Key = std::strtoll(fields[0].c_str(), nullptr, 10);
        text(fields[1], r.Name, sizeof r.Name, r.Ind[1]);
        text(fields[2], r.Note, sizeof r.Note, r.Ind[2]);
        text(fields[3], r.Amount, sizeof r.Amount, r.Ind[3]);
        unsigned d = 0, m = 0, y = 0;
        if (std::sscanf(fields[4].c_str(), "%u/%u/%u", &d, &m, &y) != 3) {
            Msg = QStringLiteral("line %1: bad date").arg(Rows + filled + 1);
            return false;
        }
        r.Day.day = SQLUSMALLINT(d);
        r.Day.month = SQLUSMALLINT(m);
        r.Day.year = SQLSMALLINT(y);
        if (++filled == Batch) {
            if (!check(Odbc.SQLExecute(full), full, "insert", Msg))
                return false;
            Rows += filled;
            filled = 0;
        }
    }
    if (filled > 0) {
        if (!prepare(tail, filled) || !check(Odbc.SQLExecute(tail), tail, "insert", Msg))
            return false;
        Rows += filled;
    }
    full.Free();
    tail.Free();
    return OdbcCommit(dbc, Msg);
}

int runRaw(const QString &FileName, const QString &Table, int Batch)
{
    long long rows = 0;
    QString msg;
    bool ok = false;
    try {
        ok = rawLoop(FileName, Table, Batch, rows, msg);
    } catch (const EQelError &e) {
        msg = e.Message;
    }
    std::printf("inserted %lld\n", rows);
    return ok ? 0 : fail(MaskPasswords(msg));
}

int usage()
{
    std::fprintf(stderr, "usage: vxbench generate N FILE [K] | flights N FILE | wide N FILE | longline MB FILE |"
                         " import SCRIPT LOG [R] | dbimport TABLE SCRIPT LOG | raw FILE TABLE [B] |"
                         " export TABLE FILE LOG\n"
                         "  the target's ODBC connection string is taken from $VXBENCH_TARGET,\n"
                         "  a database source's from $VXBENCH_SOURCE\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4
        && (a[1] == QLatin1String("generate") || a[1] == QLatin1String("flights") || a[1] == QLatin1String("wide")
            || a[1] == QLatin1String("longline"))) {
        bool ok = false;
        const long long n = a[2].toLongLong(&ok);
        if (!ok || n < 0)
            return usage();
        if (a[1] == QLatin1String("generate"))
            return generate(n, argv[3]);
        if (a[1] == QLatin1String("flights"))
            return generateFlights(n, argv[3]);
        if (a[1] == QLatin1String("wide"))
            return generateWide(n, argv[3]);
        return generateLongLine(n, argv[3]);
    }
    if (a.size() == 5 && a[1] == QLatin1String("generate")) {
        bool ok = false, ok2 = false;
        const long long n = a[2].toLongLong(&ok), every = a[4].toLongLong(&ok2);
        if (!ok || !ok2 || n < 0 || every < 2)
            return usage();
        return generate(n, argv[3], every);
    }
    if ((a.size() == 4 || a.size() == 5) && a[1] == QLatin1String("import")) {
        bool ok = true;
        const long long refused = a.size() == 5 ? a[4].toLongLong(&ok) : 0;
        if (!ok || refused < 0)
            return usage();
        return runImport(a[2], a[3], refused);
    }
    if (a.size() == 5 && a[1] == QLatin1String("dbimport"))
        return runImport(a[3], a[4], 0, a[2]);
    if ((a.size() == 4 || a.size() == 5) && a[1] == QLatin1String("raw")) {
        bool ok = true;
        const int batch = a.size() == 5 ? a[4].toInt(&ok) : 1;
        if (!ok || batch < 1 || batch > 1000)
            return usage();
        return runRaw(a[2], a[3], batch);
    }
    if (a.size() == 5 && a[1] == QLatin1String("export"))
        return runExport(a[2], a[3], a[4]);
    return usage();
}
