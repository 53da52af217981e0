// ODBC access layer: servers, databases, data sources, tables, keys and the
// columns of a table.

#include "ODBCHInternal.h"
#include "qeltools.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace {
// Entries of a browse answer, split like a delimited list: at ";", and outside
// double quotes also at a blank or control character; quotes are dropped.
QStringList SplitDelimited(const QString &Text)
{
    QStringList list;
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n) {
        QString entry;
        if (Text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (Text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && Text[i + 1] == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += Text[i++];
            }
            while (i < n && Text[i] > QLatin1Char(' ') && Text[i] != QLatin1Char(';'))
                entry += Text[i++];
        } else {
            while (i < n && Text[i] > QLatin1Char(' ') && Text[i] != QLatin1Char(';'))
                entry += Text[i++];
        }
        list << entry;
        while (i < n && Text[i] <= QLatin1Char(' '))
            ++i;
        if (i < n && Text[i] == QLatin1Char(';')) {
            ++i;
            while (i < n && Text[i] <= QLatin1Char(' '))
                ++i;
            if (i == n)
                list << QString();
        }
    }
    return list;
}

bool AllocStatement(SQLHDBC Dbc, TOdbcStmt &Stmt, QString &Msg)
{
    return AllocChecked(Stmt, Dbc, msgAllocStmt, Msg);
}

// Text of column Column of the current row; NULL gives the empty text.
bool ColumnText(SQLHSTMT Stmt, SQLUSMALLINT Column, QString &Value, QString &Msg)
{
    bool isNull = false;
    if (!ReadLongValue(Stmt, Column, SQL_C_WCHAR, Value, isNull, Msg))
        return false;
    if (isNull)
        Value.clear();
    return true;
}

bool ColumnInt(SQLHSTMT Stmt, SQLUSMALLINT Column, int &Value, QString &Msg)
{
    SQLINTEGER v = 0;
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(Odbc.SQLGetData(Stmt, Column, SQL_C_SLONG, &v, sizeof v, &ind))) {
        Msg.clear();
        GetOdbcErrorText(Stmt, SQL_HANDLE_STMT, Msg);
        return false;
    }
    Value = ind == SQL_NULL_DATA ? 0 : v;
    return true;
}

// Reads every row of an executed catalogue statement. Rows that came with a
// warning count; an error ends the listing with Prefix + the diagnostics.
template <class RowFn>
bool ForEachRow(TOdbcStmt &Stmt, const char *Text, QString &Msg, RowFn &&Row)
{
    for (;;) {
        const SQLRETURN rc = Odbc.SQLFetch(Stmt);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc)) {
            Msg = FailText(Text, Stmt);
            return false;
        }
        QString err;
        if (!Row(err)) {
            Msg = Prefix(Text) + err;
            return false;
        }
    }
}
// The catalog statements use for a name that gives none; empty when the
// driver does not say.
QString currentCatalog(SQLHDBC Dbc)
{
    std::vector<SQLWCHAR> buf(1024);
    SQLINTEGER len = 0;
    if (!SQL_SUCCEEDED(Odbc.SQLGetConnectAttrW(Dbc, SQL_ATTR_CURRENT_CATALOG, buf.data(),
                                               SQLINTEGER(buf.size() * sizeof(SQLWCHAR)), &len)))
        return {};
    return FromWTextZ(buf.data(), qsizetype(buf.size()) - 1);
}

TNameFolding nameFolding(SQLHDBC Dbc)
{
    SQLUSMALLINT c = 0;
    if (!SQL_SUCCEEDED(Odbc.SQLGetInfoW(Dbc, SQL_IDENTIFIER_CASE, &c, sizeof c, nullptr)))
        return nfAsWritten;
    return c == SQL_IC_UPPER ? nfUpper : c == SQL_IC_LOWER ? nfLower : nfAsWritten;
}

// Every table of the catalogue as catalog, schema and name.
bool catalogueRows(SQLHDBC Dbc, bool ShowSystemTables, std::vector<TOdbcTableName> &List, QString &Msg)
{
    TOdbcStmt stmt;
    if (!AllocChecked(stmt, Dbc, msgAllocStmt, Msg))
        return false;
    if (Odbc.SQLTablesW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0) != SQL_SUCCESS) {
        Msg = FailText(msgTables, stmt);
        return false;
    }
    return ForEachRow(stmt, msgTables, Msg, [&](QString &Err) {
        TOdbcTableName n;
        if (!ColumnText(stmt, 1, n.Catalog, Err) || !ColumnText(stmt, 2, n.Schema, Err) ||
            !ColumnText(stmt, 3, n.Name, Err) || !ColumnText(stmt, 4, n.Type, Err))
            return false;
        if (ShowSystemTables || n.Type != QLatin1String("SYSTEM TABLE"))
            List.push_back(n);
        return true;
    });
}
} // namespace

bool BrowseSqlServers(QStringList &List, QString &Msg)
{
    List.clear();
    TOdbcEnv env;
    TOdbcDbc dbc;
    if (!AllocOdbcConnection(env, dbc, Msg))
        return false;
    std::vector<SQLWCHAR> out(4096);
    SQLSMALLINT outLen = 0;
    const QString in = QStringLiteral("DRIVER=SQL Server");
    const SQLRETURN rc =
        Odbc.SQLBrowseConnectW(dbc, WText(in), SQL_NTS, out.data(), SQLSMALLINT(out.size()), &outLen);
    if (rc != SQL_SUCCESS && rc != SQL_NEED_DATA) {
        Msg = FailText(msgBrowse, dbc);
        return false;
    }
    QString text = FromWTextZ(out.data(), out.size() - 1);
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    if (open >= 0)
        text.remove(0, open + 1);
    const qsizetype close = text.indexOf(QLatin1Char('}'));
    if (close >= 0)
        text.truncate(close);
    text.replace(QLatin1Char(','), QLatin1Char(';'));
    List = SplitDelimited(text);
    OdbcDisconnect(env, dbc);
    return true;
}

bool ListSqlServerDatabases(const QString &Server, const QString &UserName, const QString &Password,
                            QStringList &List, QString &Msg)
{
    List.clear();
    TOdbcEnv env;
    TOdbcDbc dbc;
    if (!AllocOdbcConnection(env, dbc, Msg))
        return false;
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const QString cs = SqlServerConnectionString(Server, UserName, Password);
    if (!SQL_SUCCEEDED(
            Odbc.SQLDriverConnectW(dbc, nullptr, WText(cs), SQL_NTS, out, 1024, &outLen, SQL_DRIVER_NOPROMPT))) {
        Msg = FailText(msgDriverConnect, dbc);
        return false;
    }
    TOdbcStmt stmt;
    if (!AllocStatement(dbc, stmt, Msg))
        return false;
    const QString sql = QStringLiteral("select name from MASTER.dbo.sysdatabases order by name");
    if (Odbc.SQLExecDirectW(stmt, WText(sql), SQL_NTS) != SQL_SUCCESS) {
        Msg = FailText(msgListDatabases, stmt);
        return false;
    }
    QStringList names;
    const bool ok = ForEachRow(stmt, msgListDatabases, Msg, [&](QString &Err) {
        QString name;
        if (!ColumnText(stmt, 1, name, Err))
            return false;
        names << name;
        return true;
    });
    if (!ok)
        return false;
    List = names;
    return true;
}

bool ListDataSources(QStringList &List, QString &Msg)
{
    LoadOdbc();
    List.clear();
    {
        TOdbcEnv env;
        if (!AllocChecked(env, SQL_NULL_HANDLE, msgAllocEnv, Msg))
            return false;
        if (Odbc.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0) !=
            SQL_SUCCESS) {
            Msg = FailText(msgListSetVersion, env);
            return false;
        }
        // Room for any name: a long name must neither be cut nor end the list.
        std::vector<SQLWCHAR> name(1024);
        SQLSMALLINT nameLen = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        for (;;) {
            const SQLRETURN rc = Odbc.SQLDataSourcesW(env, direction, name.data(), SQLSMALLINT(name.size()),
                                                      &nameLen, nullptr, 0, nullptr);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc)) {
                Msg = FailText(msgDataSources, env);
                return false;
            }
            List << FromWTextZ(name.data(), name.size() - 1);
            direction = SQL_FETCH_NEXT;
        }
    }
    UnloadOdbc();
    return true;
}

QString QuoteOdbcName(const QString &Name, TNameFolding Folding)
{
    const bool quote = std::any_of(Name.cbegin(), Name.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('$') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
               c == QLatin1Char('"');
    }) || Name.startsWith(QLatin1Char('[')) || Name.startsWith(QLatin1Char('`')) || FoldSqlName(Name, Folding) != Name;
    return quote ? QuoteSqlIdentifier(Name, QStringLiteral("\"")) : Name;
}

namespace {
// The catalogue's tables and how the database folds names written without
// quotes.
bool listTables(const QString &DsnOrConnectionString, const QString &UserName, const QString &Password,
                std::vector<TOdbcTableName> &List, TNameFolding &Folding, QString &Msg, bool ShowSystemTables)
{
    List.clear();
    TOdbcEnv env;
    TOdbcDbc dbc;
    if (!OdbcConnect(env, dbc, DsnOrConnectionString, UserName, Password, Msg)) {
        Msg = Prefix(msgConnectDsn) + MaskPasswords(DsnOrConnectionString);
        return false;
    }
    Folding = nameFolding(dbc);
    const QString current = currentCatalog(dbc);
    if (!catalogueRows(dbc, ShowSystemTables, List, Msg))
        return false;
    // Where the catalog is the database and the driver lists every database
    // it can see (MariaDB, MySQL), a table of another database listed by its
    // name alone would name none, or another, on this connection: the
    // tables of the database connected to are listed.
    if (!current.isEmpty())
        List.erase(std::remove_if(List.begin(), List.end(),
                                  [&current](const TOdbcTableName &N) {
                                      return N.Schema.isEmpty() && !N.Catalog.isEmpty() && N.Catalog != current;
                                  }),
                   List.end());
    return true;
}
} // namespace

bool ListOdbcTableNames(const QString &DsnOrConnectionString, const QString &UserName, const QString &Password,
                        std::vector<TOdbcTableName> &List, QString &Msg, bool ShowSystemTables)
{
    std::vector<TOdbcTableName> names;
    TNameFolding folding = nfAsWritten;
    List.clear();
    if (!listTables(DsnOrConnectionString, UserName, Password, names, folding, Msg, ShowSystemTables))
        return false;
    List = std::move(names);
    return true;
}

bool ListOdbcTables(const QString &DsnOrConnectionString, const QString &UserName, const QString &Password,
                    QStringList &List, QString &Msg, bool ShowSystemTables)
{
    List.clear();
    std::vector<TOdbcTableName> names;
    TNameFolding folding = nfAsWritten;
    if (!listTables(DsnOrConnectionString, UserName, Password, names, folding, Msg, ShowSystemTables))
        return false;
    // A name the database would fold otherwise is listed in quotes, so the
    // list names the very table when a configuration takes it up.
    const auto name = [folding](const QString &Part) { return QuoteOdbcName(Part, folding); };
    for (const TOdbcTableName &n : names) {
        if (n.Schema.isEmpty())
            List << name(n.Name);
        else if (n.Catalog.isEmpty())
            List << name(n.Schema) + QLatin1Char('.') + name(n.Name);
        else
            List << name(n.Catalog) + QLatin1Char('.') + name(n.Schema) + QLatin1Char('.') + name(n.Name);
    }
    return true;
}

bool GetOdbcIdentifierQuote(const QString &DsnOrConnectionString, const QString &UserName, const QString &Password,
                            QString &Quote, QString &Msg)
{
    Quote.clear();
    TOdbcEnv env;
    TOdbcDbc dbc;
    if (!OdbcConnect(env, dbc, DsnOrConnectionString, UserName, Password, Msg))
        return false;
    SQLWCHAR buf[8] = {};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(Odbc.SQLGetInfoW(dbc, SQL_IDENTIFIER_QUOTE_CHAR, buf, sizeof buf, &len))) {
        Msg = FailText(msgGetInfo, dbc);
        return false;
    }
    Quote = FromWTextZ(buf, 7);
    return true;
}

namespace {
QString dbmsInfo(SQLHDBC Dbc, SQLUSMALLINT What)
{
    SQLWCHAR buf[64] = {};
    SQLSMALLINT len = 0;
    return SQL_SUCCEEDED(Odbc.SQLGetInfoW(Dbc, What, buf, sizeof buf, &len)) ? FromWTextZ(buf, 63) : QString();
}
} // namespace

QString OdbcDbmsName(SQLHDBC Dbc) { return dbmsInfo(Dbc, SQL_DBMS_NAME); }

QString OdbcNameQuote(SQLHDBC Dbc)
{
    // SQL Server's statements have always named things in brackets.
    if (OdbcDbmsName(Dbc).contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
        return QStringLiteral("[");
    return TrimCtl(dbmsInfo(Dbc, SQL_IDENTIFIER_QUOTE_CHAR));
}

namespace {
// What a failed trial select says of the table it named.
TSqlProbe probeFailure(SQLHDBC Dbc, const TOdbcStmt &Stmt, QString &Reason)
{
    bool missing = false, noRight = false;
    const bool sqlite = IsSqlite(Dbc);
    ForEachDiagRecord(Stmt.Handle(), Stmt.Type(), [&](const QString &State, SQLINTEGER Native, const QString &Message) {
        // 42S02: base table not found; 42P01: PostgreSQL's undefined table.
        missing = missing || State == QLatin1String("42S02") || State == QLatin1String("42P01") ||
                  (sqlite && Message.contains(QLatin1String("no such table")));
        // 42501: insufficient privilege; 42000 with MariaDB's "command
        // denied", SQL Server's "permission was denied", Oracle's
        // "insufficient privileges".
        noRight = noRight || State == QLatin1String("42501") ||
                  (State == QLatin1String("42000") &&
                   (Native == 1142 || Native == 1143 || Native == 229 || Native == 230 || Native == 1031));
    });
    if (missing)
        return spMissing;
    GetOdbcErrorText(Stmt.Handle(), Stmt.Type(), Reason);
    return noRight ? spNoReadRight : spRefused;
}
} // namespace

bool FindOdbcTable(SQLHDBC Dbc, const QString &Name, const QString &Noun, TSqlTable &Table, QString &Err)
{
    TSqlNameLookup lookup;
    lookup.Quote = OdbcNameQuote(Dbc);
    lookup.Folding = nameFolding(Dbc);
    // Reads no row, so it needs no more than the right to read the table.
    lookup.Probe = [Dbc](const QString &SqlName, QString &Reason) {
        TOdbcStmt stmt;
        if (!AllocChecked(stmt, Dbc, msgAllocStmt, Reason))
            return spRefused;
        if (SQL_SUCCEEDED(OdbcExecDirectText(Dbc, stmt,
                                             QStringLiteral("select * from ") + SqlName + QStringLiteral(" where 1=2"))))
            return spFound;
        return probeFailure(Dbc, stmt, Reason);
    };
    lookup.Catalogue = [Dbc] {
        std::vector<TOdbcTableName> names;
        QString ignored; // a catalogue that cannot be listed matches nothing
        catalogueRows(Dbc, true, names, ignored);
        QList<QStringList> rows;
        for (const TOdbcTableName &n : names)
            rows << QStringList{n.Catalog, n.Schema, n.Name};
        return rows;
    };
    lookup.CurrentCatalog = currentCatalog(Dbc);
    // PostgreSQL cuts a longer name to what it keeps, with a notice.
    if (OdbcDbmsName(Dbc).startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) {
        SQLUSMALLINT max = 0;
        if (SQL_SUCCEEDED(Odbc.SQLGetInfoW(Dbc, SQL_MAX_TABLE_NAME_LEN, &max, sizeof max, nullptr)))
            lookup.NameBytes = max;
    }
    return FindSqlTable(Name, lookup, Noun, Table, Err);
}

bool FindOdbcTable(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                   const QString &Password, const QString &Name, const QString &Noun, TSqlTable &Table, QString &Err)
{
    TOdbcEnv env;
    TOdbcDbc dbc;
    if (!ConnectForCatalogue(ServerOrDsn, Database, UserName, Password, env, dbc, Err))
        return false;
    const bool found = FindOdbcTable(dbc, Name, Noun, Table, Err);
    OdbcDisconnect(env, dbc);
    return found;
}

TOdbcStatementLimits OdbcStatementLimits(SQLHDBC Dbc)
{
    TOdbcStatementLimits limits;
    const QString dbms = OdbcDbmsName(Dbc);
    if (dbms.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) {
        // The driver has the server describe a statement's parameters, and
        // the client library takes no answer above 30,000 bytes (4 per
        // parameter): from 7,499 parameters on the driver drops the
        // connection, and far above it crashes.
        limits.Parameters = 6000;
    } else if (dbms.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive)) {
        limits.Parameters = 2000; // the server takes 2,100
        limits.Rows = 1000;       // rows of one VALUES list
    } else if (dbms.startsWith(QLatin1String("MySQL"), Qt::CaseInsensitive)
               || dbms.startsWith(QLatin1String("MariaDB"), Qt::CaseInsensitive)) {
        // A prepared statement's parameters are counted in 16 bits.
        limits.Parameters = 32000;
    } else if (dbms.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
        // The library's default limit rose from 999 with version 3.32.
        const QStringList v = dbmsInfo(Dbc, SQL_DBMS_VER).split(QLatin1Char('.'));
        const int major = v.value(0).toInt(), minor = v.value(1).toInt();
        limits.Parameters = major > 3 || (major == 3 && minor >= 32) ? 32766 : 999;
    }
    return limits;
}

bool ListPrimaryKeys(const QString &DsnOrConnectionString, const QString &UserName, const QString &Password,
                     const QString &Table, QStringList &List, QString &Msg)
{
    List.clear();
    TOdbcEnv env;
    TOdbcDbc dbc;
    if (!OdbcConnect(env, dbc, DsnOrConnectionString, UserName, Password, Msg))
        return false;
    return ListPrimaryKeys(dbc, Table, List, Msg);
}

bool ListPrimaryKeys(SQLHDBC dbc, const QString &Table, QStringList &List, QString &Msg)
{
    List.clear();
    TSqlNameParts parts;
    if (!ParseSqlName(Table, parts))
        parts = {{Table, false, QChar()}};
    const QString name = parts.last().Text;
    // The schema goes along: drivers look for an unqualified table in the
    // current schema only.
    const QString schema = parts.size() > 1 ? parts[parts.size() - 2].Text : QString();
    TOdbcStmt stmt;
    if (!AllocStatement(dbc, stmt, Msg))
        return false;
    if (Odbc.SQLPrimaryKeysW(stmt, nullptr, 0, WTextOrNull(schema), SQLSMALLINT(schema.size()), WText(name),
                             SQLSMALLINT(name.size())) != SQL_SUCCESS) {
        Msg = FailText(msgPrimaryKeys, stmt);
        return false;
    }
    QStringList keys;
    const bool ok = ForEachRow(stmt, msgPrimaryKeys, Msg, [&](QString &Err) {
        QString column;
        if (!ColumnText(stmt, 4, column, Err))
            return false;
        keys << AsciiUpper(column);
        return true;
    });
    if (!ok)
        return false;
    List = keys;
    return true;
}

namespace {
struct TCatalogueColumn {
    int Ordinal = 0;
    TODBCFieldDesc Desc;
};

// The bind type and buffer of a table column from its catalogue row.
void MapCatalogueColumn(TODBCFieldDesc &D)
{
    switch (D.SqlType) {
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        D.BindType = SQL_C_DOUBLE;
        D.BufferLength = 8;
        break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        D.BindType = SQL_C_BINARY;
        D.BufferLength = 0;
        break;
    case SQL_CHAR:
    case SQL_VARCHAR:
        D.BindType = SQL_C_CHAR;
        D.BufferLength += 1;
        break;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        D.BindType = SQL_C_WCHAR;
        D.BufferLength += 1;
        break;
    default:
        // NUMERIC and DECIMAL keep their type: they are bound as text, so no
        // digit is lost. Every other type keeps its code as well.
        break;
    }
}

// The column of a column listing that some drivers add after the standard
// ones to give a type's modifier (psqlODBC's TYPMOD, -1 for a type declared
// without one); 0 when the listing has none.
SQLUSMALLINT TypeModifierColumn(SQLHSTMT Stmt)
{
    SQLLEN count = 0;
    if (!SQL_SUCCEEDED(Odbc.SQLColAttributeW(Stmt, 1, SQL_DESC_COUNT, nullptr, 0, nullptr, &count)))
        return 0;
    for (SQLLEN k = 19; k <= count && k <= 64; ++k) {
        SQLWCHAR buf[64] = {};
        SQLSMALLINT len = 0;
        if (SQL_SUCCEEDED(Odbc.SQLColAttributeW(Stmt, SQLUSMALLINT(k), SQL_DESC_NAME, buf, sizeof buf, &len, nullptr))
            && FromWTextZ(buf, 63).compare(QLatin1String("TYPMOD"), Qt::CaseInsensitive) == 0)
            return SQLUSMALLINT(k);
    }
    return 0;
}
} // namespace

bool GetOdbcTableFields(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                        const QString &Password, const QString &Table, TODBCFieldDescs &Descs, QString &Msg)
{
    Descs.clear();
    TOdbcEnv env;
    TOdbcDbc dbc;
    if (!ConnectForCatalogue(ServerOrDsn, Database, UserName, Password, env, dbc, Msg))
        return false;
    const bool ok = GetOdbcTableFields(dbc, Table, Descs, Msg);
    OdbcDisconnect(env, dbc);
    return ok;
}

bool GetOdbcTableFields(SQLHDBC dbc, const QString &Table, TODBCFieldDescs &Descs, QString &Msg)
{
    Descs.clear();
    TSqlTable found;
    if (!FindOdbcTable(dbc, Table, QStringLiteral("The table"), found, Msg))
        return false;

    // A trial select reveals the base table and the result columns.
    TOdbcStmt trial;
    if (!AllocStatement(dbc, trial, Msg))
        return false;
    const QString sql = QLatin1String("select * from ") + found.Sql + QLatin1String(" where 1=2");
    QString names[3]; // catalog, schema, table
    TODBCFieldDescs descs;
    // Without the right to read the table, the catalogue alone gives its columns.
    const bool tried = OdbcExecDirectText(dbc, trial, sql) == SQL_SUCCESS;
    QString trialFailure;
    if (!tried) {
        trialFailure = Prefix(msgTrialSelectA) + found.Sql + Prefix(msgTrialSelectB);
        GetOdbcErrorText(trial, SQL_HANDLE_STMT, trialFailure);
        if (found.Unreadable.isEmpty()) {
            Msg = trialFailure;
            return false;
        }
    } else {
        // The column count first: some drivers cannot give it once asked for names.
        SQLLEN n = 0;
        if (Odbc.SQLColAttributeW(trial, 1, SQL_DESC_COUNT, nullptr, 0, nullptr, &n) != SQL_SUCCESS) {
            Msg = FailText(msgColAttribute, trial);
            return false;
        }
        const SQLUSMALLINT fields[3] = {SQL_DESC_CATALOG_NAME, SQL_DESC_SCHEMA_NAME, SQL_DESC_TABLE_NAME};
        for (int i = 0; i < 3; ++i) {
            // A driver that cannot name them leaves them to the split below.
            // Room for a long name at once, as for column names.
            std::vector<SQLWCHAR> buf(4096);
            SQLSMALLINT len = 0;
            SQLRETURN rc = Odbc.SQLColAttributeW(trial, 1, fields[i], buf.data(), SQLSMALLINT(buf.size() * 2), &len,
                                                 nullptr);
            if (SQL_SUCCEEDED(rc) && size_t(len) / 2 >= buf.size()) {
                buf.assign(size_t(len) / 2 + 1, 0); // a long name, whole
                rc = Odbc.SQLColAttributeW(trial, 1, fields[i], buf.data(), SQLSMALLINT(buf.size() * 2), &len,
                                           nullptr);
            }
            if (rc == SQL_SUCCESS)
                names[i] = FromWTextZ(buf.data(), qsizetype(buf.size()) - 1);
        }
        descs.resize(size_t(qMax<SQLLEN>(n, 0)));
        for (size_t i = 0; i < descs.size(); ++i)
            if (!DescribeOdbcColumn(trial, SQLUSMALLINT(i + 1), descs[i], Msg))
                return false;
    }
    trial.Free();

    if (names[2].isEmpty()) {
        // The driver names no base table: the parts found stand for it.
        const QStringList &parts = found.Parts;
        names[2] = parts.last();
        if (parts.size() > 1)
            names[1] = parts[parts.size() - 2];
        if (parts.size() > 2)
            names[0] = parts[parts.size() - 3];
    }

    TOdbcStmt cols;
    if (!AllocStatement(dbc, cols, Msg))
        return false;
    if (Odbc.SQLColumnsW(cols, WTextOrNull(names[0]), SQLSMALLINT(names[0].size()), WTextOrNull(names[1]),
                         SQLSMALLINT(names[1].size()), WTextOrNull(names[2]), SQLSMALLINT(names[2].size()), nullptr,
                         0) != SQL_SUCCESS) {
        Msg = FailText(msgColumns, cols);
        return false;
    }
    // The names are search patterns ("my_tab" also matches "myxtab") and a
    // table may exist in several schemas: keep the rows of exactly this table,
    // grouped by catalog and schema.
    std::map<std::pair<QString, QString>, std::vector<TCatalogueColumn>> groups;
    std::vector<std::pair<QString, QString>> order;
    const SQLUSMALLINT typeModifier = TypeModifierColumn(cols);
    const bool sqlite = IsSqlite(dbc);
    const bool ok = ForEachRow(cols, msgColumns, Msg, [&](QString &Err) {
        QString cat, schema, tab;
        TCatalogueColumn c;
        TODBCFieldDesc &d = c.Desc;
        int dataType = 0, digits = 0, nullable = 0;
        if (!ColumnText(cols, 1, cat, Err) || !ColumnText(cols, 2, schema, Err) || !ColumnText(cols, 3, tab, Err) ||
            !ColumnText(cols, 4, d.Name, Err) || !ColumnInt(cols, 5, dataType, Err) ||
            !ColumnText(cols, 6, d.TypeName, Err) || !ColumnInt(cols, 7, d.ColumnSize, Err) ||
            !ColumnInt(cols, 8, d.BufferLength, Err) || !ColumnInt(cols, 9, digits, Err) ||
            !ColumnInt(cols, 11, nullable, Err) || !ColumnText(cols, 12, d.Remarks, Err) ||
            !ColumnText(cols, 13, d.DefaultValue, Err) || !ColumnInt(cols, 17, c.Ordinal, Err))
            return false;
        int modifier = 0;
        if (typeModifier && !ColumnInt(cols, typeModifier, modifier, Err))
            return false;
        // A type declared without a modifier gets a size from the driver's
        // settings (255 for varchar, json and arrays, 32 for interval).
        d.NominalSize = typeModifier && modifier < 0;
        // A part counts when both sides name it: some drivers report a catalog
        // for the result column but none in the catalogue rows.
        auto differs = [](const QString &Row, const QString &Wanted) {
            return !Row.isEmpty() && !Wanted.isEmpty() && Row.compare(Wanted, Qt::CaseInsensitive) != 0;
        };
        if (tab.compare(names[2], Qt::CaseInsensitive) != 0 || differs(schema, names[1]) || differs(cat, names[0]))
            return true;
        d.SqlType = d.BindType = ColumnSqlType(d.TypeName, dataType, sqlite);
        d.Precision = d.Scale = digits;
        d.Mandatory = nullable != SQL_NULLABLE;
        MapCatalogueColumn(d);
        const auto key = std::make_pair(cat, schema);
        if (!groups.count(key))
            order.push_back(key);
        groups[key].push_back(std::move(c));
        return true;
    });
    if (!ok)
        return false;

    if (!tried) {
        // Only a table the catalogue names once can stand for it; of several
        // (MariaDB lists every database's), the one of the current catalog.
        if (order.size() > 1) {
            const QString current = currentCatalog(dbc);
            std::vector<std::pair<QString, QString>> here;
            std::copy_if(order.begin(), order.end(), std::back_inserter(here),
                         [&](const auto &Key) { return !current.isEmpty() && Key.first == current; });
            order = here;
        }
        if (order.size() != 1) {
            Msg = trialFailure;
            return false;
        }
        std::vector<TCatalogueColumn> rows = groups[order.front()];
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TCatalogueColumn &A, const TCatalogueColumn &B) { return A.Ordinal < B.Ordinal; });
        for (TCatalogueColumn &c : rows) {
            descs.push_back(std::move(c.Desc));
            descs.back().ColumnNo = int(descs.size());
        }
        Descs = std::move(descs);
        return true;
    }
    // Of several same-named tables, the one whose columns are those of the trial select.
    const std::vector<TCatalogueColumn> *chosen = nullptr;
    for (const auto &key : order) {
        const auto &rows = groups[key];
        bool same = true;
        for (const TCatalogueColumn &c : rows)
            if (c.Ordinal < 1 || size_t(c.Ordinal) > descs.size() || descs[c.Ordinal - 1].Name != c.Desc.Name)
                same = false;
        if (same || !chosen)
            chosen = &rows;
        if (same)
            break;
    }
    if (chosen)
        for (const TCatalogueColumn &c : *chosen)
            if (c.Ordinal >= 1 && size_t(c.Ordinal) <= descs.size()) {
                TODBCFieldDesc &d = descs[c.Ordinal - 1];
                d = c.Desc;
                d.ColumnNo = c.Ordinal;
            }
    Descs = std::move(descs);
    return true;
}

bool OdbcQueryRows(SQLHDBC Dbc, const QString &Sql, const QStringList &Params, int Columns, QList<QStringList> &Rows,
                   QString &Msg)
{
    Rows.clear();
    TOdbcStmt stmt;
    if (!AllocStatement(Dbc, stmt, Msg))
        return false;
    std::vector<SQLLEN> lengths(size_t(Params.size()));
    for (qsizetype i = 0; i < Params.size(); ++i) {
        lengths[size_t(i)] = 2 * Params[i].size();
        if (!SQL_SUCCEEDED(Odbc.SQLBindParameter(stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                                 SQL_WVARCHAR, SQLULEN(qMax<qsizetype>(Params[i].size(), 1)), 0,
                                                 WText(Params[i]), lengths[size_t(i)], &lengths[size_t(i)]))) {
            Msg = OdbcErrorText(stmt);
            return false;
        }
    }
    const SQLRETURN rc = Params.isEmpty() ? OdbcExecDirectText(Dbc, stmt, Sql)
                                          : (SQL_SUCCEEDED(OdbcPrepareText(Dbc, stmt, Sql)) ? Odbc.SQLExecute(stmt)
                                                                                           : SQLRETURN(SQL_ERROR));
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        Msg = OdbcErrorText(stmt);
        return false;
    }
    return ForEachRow(stmt, "", Msg, [&](QString &Err) {
        QStringList row;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(Columns); ++c) {
            QString v;
            if (!ColumnText(stmt, c, v, Err))
                return false;
            row << v;
        }
        Rows << row;
        return true;
    });
}
