/*
 * Holds the client-side Oracle session, query, script and loader logic, layered over an abstract
 * driver that owns the real connection. TOracleSession keeps one link from its driver and a list
 * of attached queries, so logging off can drop their cursors; driver calls made through Talk
 * record the first connection-lost message. TOracleQuery keeps declared variables and a cached
 * prepared cursor, converts each value to its declared type before execution, and holds the
 * current fetched row. TOracleScript splits lines into statements run through one query, and
 * TOracleLoader builds a single parameterised insert fed from a grid of cells, committing in
 * Finish.
 */
#include "OracleClient.h"
#include "OracleSql.h"
#include "SqlNames.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

std::shared_ptr<TOracleDriver> &defaultDriver()
{
    // Empty until set. DefaultOracleDriver then falls back to the ODBC driver on each call rather
    // than storing it here.
    static std::shared_ptr<TOracleDriver> driver;
    return driver;
}

[[noreturn]] void raiseNotConnected()
{
    // Code 3114 is in OracleConnectionLost's list, so this error is flagged ConnectionLost.
    throw EOracleError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
}

[[noreturn]] void raiseInvalidNumber()
{
    throw EOracleError(1722, QStringLiteral("ORA-01722: invalid number"));
}

[[noreturn]] void raiseDateMismatch()
{
    throw EOracleError(1861, QStringLiteral("ORA-01861: literal does not match format string"));
}

QString variantText(const QVariant &V)
{
    // Byte arrays go through AnsiToWide; every other type uses QVariant's own string conversion.
    return V.typeId() == QMetaType::QByteArray ? AnsiToWide(V.toByteArray()) : V.toString();
}

bool isNumber(const QVariant &V)
{
    // Bool counts as a number, so true converts to 1 and false to 0 rather than being read as
    // text.
    switch (V.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

double toDouble(const QVariant &V)
{
    bool ok = false;
    // Text is trimmed and parsed. Unparsable text and results that are not finite both raise
    // ORA-01722.
    const double d = isNumber(V) ? V.toDouble(&ok) : variantText(V).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        raiseInvalidNumber();
    return d;
}

qint64 toInteger(const QVariant &V)
{
    bool ok = false;
    // Floating values skip the integer parse so they are rounded, not truncated. Text like "12.6"
    // fails toLongLong and also falls through to the double path.
    if (V.typeId() != QMetaType::Double && V.typeId() != QMetaType::Float) {
        const qint64 i = isNumber(V) ? V.toLongLong(&ok) : variantText(V).trimmed().toLongLong(&ok);
        if (ok)
            return i;
    }
    const double d = toDouble(V);
    // The bound keeps the value inside qint64's range before llround. "12.6" becomes 13 and 2.5
    // becomes 3, since halves round away from zero.
    if (std::fabs(d) >= 9.2e18)
        raiseInvalidNumber();
    return std::llround(d);
}

QDateTime toDateTime(const QVariant &V)
{
    if (V.typeId() == QMetaType::QDateTime)
        return V.toDateTime();
    if (V.typeId() == QMetaType::QDate)
        return V.toDate().startOfDay();
    const QString t = variantText(V).trimmed();
    // Formats are tried most precise first and the first valid parse wins; a plain date gets
    // midnight. Text in any other layout raises ORA-01861.
    for (const char *f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    raiseDateMismatch();
}

// A value as the declared type wants it; empty text is null, as in Oracle.
QVariant toDeclared(const QVariant &V, int Type)
{
    if (V.isNull() || !V.isValid())
        return {};
    // Empty text counts as null, like Oracle's empty strings. Numbers and dates are never treated
    // as empty.
    if (!isNumber(V) && V.typeId() != QMetaType::QDateTime && V.typeId() != QMetaType::QDate
        && variantText(V).isEmpty())
        return {};
    switch (Type) {
    case otInteger:
        return toInteger(V);
    case otFloat:
        return toDouble(V);
    case otDate:
    case otTimestamp:
        return toDateTime(V);
    default:
        // For string variables, dates lose their milliseconds. Doubles use 15 significant digits,
        // so 0.1 prints as "0.1".
        if (V.typeId() == QMetaType::QDateTime)
            return V.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Float)
            return QString::number(V.toDouble(), 'g', 15);
        return variantText(V);
    }
}

} // namespace

bool OracleConnectionLost(int Code)
{
    // A code in this list marks every EOracleError built with it as ConnectionLost. Talk records
    // such errors, and array execution and the loader stop on them.
    switch (Code) {
    case 28:    // your session has been killed
    case 1012:  // not logged on
    case 1033:  // initialization or shutdown in progress
    case 1034:  // ORACLE not available
    case 1089:  // immediate shutdown in progress
    case 1092:  // instance terminated, disconnection forced
    case 2396:  // exceeded maximum idle time
    case 3113:  // end-of-file on communication channel
    case 3114:  // not connected to ORACLE
    case 3135:  // connection lost contact
    case 12152: // unable to send break message
    case 12537: // TNS: connection closed
    case 12547: // TNS: lost contact
    case 12570: // TNS: packet reader failure
    case 12571: // TNS: packet writer failure
        return true;
    default:
        return false;
    }
}

TTargetFailure OracleTargetFailure(int Code)
{
    // Codes are grouped by what the target as a whole can still do: gone, denied, read-only or
    // full.
    switch (Code) {
    case 942:   // table or view does not exist
    case 904:   // invalid identifier (a column gone)
    case 4098:  // trigger is invalid and failed re-validation
        return tfGone;
    case 1031:  // insufficient privileges
        return tfDenied;
    case 372:   // file cannot be modified at this time
    case 16000: // database open for read-only access
        return tfReadOnly;
    case 1536:  // space quota exceeded for tablespace
    case 1650:  // unable to extend rollback segment
    case 1652:  // unable to extend temp segment
    case 1653:  // unable to extend table
    case 1654:  // unable to extend index
    case 1688:  // unable to extend table partition
    case 1691:  // unable to extend lob segment
    case 30036: // unable to extend segment in undo tablespace
        return tfFull;
    default:
        return tfNone;
    }
}

template <class Fn> decltype(auto) TOracleSession::Talk(Fn &&F)
{
    try {
        // decltype(auto) passes the callable's result through unchanged, so one wrapper serves
        // void calls and calls that return a cursor, a field list or a bool.
        return F();
    } catch (const EOracleError &e) {
        // Only the first lost-connection message is kept, until the next successful LogOn clears
        // it. The error is rethrown unchanged either way.
        if (e.ConnectionLost && FLost.isEmpty())
            FLost = e.Message;
        throw;
    }
}

std::shared_ptr<TOracleDriver> DefaultOracleDriver()
{
    return defaultDriver() ? defaultDriver() : OdbcOracleDriver();
}
void SetDefaultOracleDriver(std::shared_ptr<TOracleDriver> Driver) { defaultDriver() = std::move(Driver); }

// --- session ---

TOracleSession::TOracleSession(std::shared_ptr<TOracleDriver> Driver) : FDriver(std::move(Driver)) {}

TOracleSession::~TOracleSession()
{
    // Logging off first lets queries drop their cursors while the link still exists. The queries
    // are then detached so their destructors never touch this session, and the password is
    // overwritten with blanks.
    LogOff();
    for (TOracleQuery *q : FQueries)
        q->FSession = nullptr;
    FPassword.fill(QLatin1Char(' '));
}

void TOracleSession::SetLogonPassword(const QString &Password)
{
    // The old text is blanked before being replaced, as the destructor does.
    FPassword.fill(QLatin1Char(' '));
    FPassword = Password;
}

void TOracleSession::LogOn()
{
    // When already logged on, nothing happens: BeforeLogOn is not called and FLost keeps its
    // value.
    if (FLink)
        return;
    if (BeforeLogOn)
        BeforeLogOn(*this);
    // A session given no driver asks DefaultOracleDriver at each logon, so a driver set later is
    // picked up. FLost is cleared only after the logon succeeds.
    FLink = (FDriver ? FDriver : DefaultOracleDriver())->LogOn(LogonUsername, FPassword, LogonDatabase);
    FLost.clear();
}

void TOracleSession::LogOff()
{
    if (!FLink)
        return;
    // Cursors belong to the link, so every attached query drops its cursor before the link goes.
    for (TOracleQuery *q : FQueries)
        q->dropCursor();
    // The link is moved out first, so the session counts as logged off and the link is destroyed
    // even if Rollback throws.
    std::unique_ptr<TOracleLink> link = std::move(FLink);
    try {
        link->Rollback();
    } catch (const EQelError &) {
        // a broken connection has nothing left to roll back
    }
}

TOracleLink &TOracleSession::Link()
{
    if (!FLink)
        raiseNotConnected();
    return *FLink;
}

void TOracleSession::Commit()
{
    // Commit and Rollback run through Talk so a lost connection is recorded in FLost.
    Talk([this] { Link().Commit(); });
}
void TOracleSession::Rollback()
{
    Talk([this] { Link().Rollback(); });
}
int TOracleSession::BytesPerCharacter() { return Link().BytesPerCharacter(); }

// Answers without a link instead of raising, so names can be quoted before logon.
QString TOracleSession::IdentifierQuote() { return FLink ? FLink->IdentifierQuote() : QStringLiteral("\""); }

// --- query ---

TOracleQuery::TOracleQuery(TOracleSession *Session) { SetSession(Session); }

TOracleQuery::~TOracleQuery() { SetSession(nullptr); }

void TOracleQuery::SetSession(TOracleSession *Session)
{
    // Setting the same session again keeps the prepared cursor.
    if (Session == FSession)
        return;
    // The cursor belongs to the old session's link, so it is dropped before the query moves. The
    // query then leaves the old session's list and joins the new one.
    dropCursor();
    if (FSession)
        std::erase(FSession->FQueries, this);
    FSession = Session;
    if (FSession)
        FSession->FQueries.push_back(this);
}

void TOracleQuery::dropCursor()
{
    // Clearing FPreparedSql forces the next execution to prepare again, and FEof leaves Next with
    // nothing to fetch; FFields is kept.
    FCursor.reset();
    FPreparedSql.clear();
    FRow.clear();
    FEof = true;
}

void TOracleQuery::DeclareVariable(const QString &Name, int DataType, int CharsetForm, int CharsetId)
{
    const QString n = OracleVariableName(Name);
    int i = VariableIndex(n);
    if (i < 0) {
        FVariables.push_back({});
        i = int(FVariables.size()) - 1;
    }
    // Redeclaring replaces only Decl, so a value already set for the name is kept.
    FVariables[size_t(i)].Decl = {n, DataType, CharsetForm, CharsetId};
    // Forces ensurePrepared to prepare again even when the SQL text is unchanged.
    FVariablesChanged = true;
}

void TOracleQuery::DeleteVariables()
{
    FVariables.clear();
    FVariablesChanged = true;
}

QString TOracleQuery::VariableName(int Index) const
{
    if (Index < 0 || Index >= VariableCount())
        throw EOracleError(0, QStringLiteral("Variable index %1 out of range").arg(Index));
    return FVariables[size_t(Index)].Decl.Name;
}

int TOracleQuery::VariableIndex(const QString &Name) const
{
    const QString n = OracleVariableName(Name);
    for (size_t i = 0; i < FVariables.size(); ++i)
        if (FVariables[i].Decl.Name == n)
            return int(i);
    return -1;
}

int TOracleQuery::indexOrRaise(const QString &Name) const
{
    const int i = VariableIndex(Name);
    if (i < 0)
        throw EOracleError(0, QStringLiteral("Variable %1 does not exist").arg(OracleVariableName(Name)));
    return i;
}

void TOracleQuery::SetVariable(const QString &Name, const QVariant &Value) { SetVariable(indexOrRaise(Name), Value); }

void TOracleQuery::SetVariable(int Index, const QVariant &Value)
{
    // VariableName raises for an index outside 0..VariableCount()-1; its result is discarded.
    VariableName(Index); // range check
    FVariables[size_t(Index)].Value = Value;
}

QVariant TOracleQuery::GetVariable(const QString &Name) const { return GetVariable(indexOrRaise(Name)); }

QVariant TOracleQuery::GetVariable(int Index) const
{
    VariableName(Index);
    return FVariables[size_t(Index)].Value;
}

void TOracleQuery::ensurePrepared()
{
    if (!FSession)
        throw EOracleError(0, QStringLiteral("The query has no session"));
    TOracleLink &link = FSession->Link();
    const QString sql = SQL.join(QLatin1Char('\n'));
    // The cursor is reused only when it exists, no declaration changed and the joined text is
    // identical. Link() runs first, so a logged-off session raises even when a cursor is cached.
    if (FCursor && !FVariablesChanged && sql == FPreparedSql)
        return;
    dropCursor();
    FFields.clear();
    std::vector<TOracleVariableDecl> decls;
    decls.reserve(FVariables.size());
    for (const TVariable &v : FVariables)
        decls.push_back(v.Decl);
    // The declarations are copied in declaration order, which is the order rowValues sends values
    // in.
    FCursor = FSession->Talk([&] { return link.Prepare(sql, decls); });
    FPreparedSql = sql;
    FVariablesChanged = false;
}

std::vector<QVariant> TOracleQuery::rowValues(int Row) const
{
    std::vector<QVariant> values;
    values.reserve(FVariables.size());
    for (const TVariable &v : FVariables) {
        // A QVariantList is an array variable, and row r takes its element r. A single execution
        // passes -1, where an array is refused instead of being indexed.
        const bool array = v.Value.typeId() == QMetaType::QVariantList;
        if (array && Row < 0)
            throw EOracleError(0, QStringLiteral("Variable %1 holds an array").arg(v.Decl.Name));
        // Conversion to the declared type may raise ORA-01722 or ORA-01861 here, before anything
        // reaches the driver.
        values.push_back(toDeclared(array ? v.Value.toList().at(Row) : v.Value, v.Decl.DataType));
    }
    return values;
}

void TOracleQuery::Execute()
{
    ensurePrepared();
    FRow.clear();
    // FEof stays true if execution or the first fetch raises, so Next does nothing afterwards.
    FEof = true;
    FSession->Talk([this] {
        // Execution fetches the first row at once. After it, Field reads that row, and Eof is true
        // right away only for an empty result.
        FCursor->Execute(rowValues(-1));
        FFields = FCursor->Describe();
        FEof = !FCursor->Fetch(FRow);
    });
}

void TOracleQuery::ExecuteArray(int Rows)
{
    // Every array must hold at least Rows values. The check runs before preparing, so asking 3
    // rows of a 2-element list raises without touching the server.
    for (const TVariable &v : FVariables)
        if (v.Value.typeId() == QMetaType::QVariantList && v.Value.toList().size() < Rows)
            throw EOracleError(0, QStringLiteral("Variable %1 holds %2 values, %3 rows asked")
                                      .arg(v.Decl.Name)
                                      .arg(v.Value.toList().size())
                                      .arg(Rows));
    ensurePrepared();
    FRow.clear();
    FEof = true;
    for (int r = 0; r < Rows; ++r) {
        try {
            FSession->Talk([&] { FCursor->Execute(rowValues(r)); });
        } catch (const EOracleError &e) {
            bool goOn = false;
            // A lost connection is rethrown without calling OnArrayError. With no handler, or
            // Continue left false, the failing row stops the loop and later rows are not executed.
            if (OnArrayError && !e.ConnectionLost)
                OnArrayError(*this, r, e, goOn);
            if (!goOn)
                throw;
        }
    }
}

void TOracleQuery::Describe()
{
    ensurePrepared();
    FRow.clear();
    FEof = true;
    // The select list is read without executing, and no row is fetched.
    FFields = FSession->Talk([this] { return FCursor->Describe(); });
}

void TOracleQuery::Close()
{
    // Clearing the fields too makes FieldCount 0 after Close.
    dropCursor();
    FFields.clear();
}

void TOracleQuery::Next()
{
    // Past the end or without a cursor this does nothing. At the end FRow is cleared, so Field
    // returns null.
    if (FEof || !FCursor)
        return;
    FEof = !FSession->Talk([this] { return FCursor->Fetch(FRow); });
    if (FEof)
        FRow.clear();
}

const TOracleFieldInfo &TOracleQuery::FieldInfo(int Index) const
{
    if (Index < 0 || Index >= FieldCount())
        throw EOracleError(0, QStringLiteral("Field index %1 out of range").arg(Index));
    return FFields[size_t(Index)];
}

QVariant TOracleQuery::Field(int Index) const
{
    FieldInfo(Index);
    // The index is checked against the described fields. A missing or shorter row gives a null
    // QVariant rather than raising.
    return size_t(Index) < FRow.size() ? FRow[size_t(Index)] : QVariant();
}

bool TOracleQuery::FieldIsNull(int Index) const { return Field(Index).isNull(); }

QString TOracleQuery::FieldAsString(int Index) const
{
    const QVariant v = Field(Index);
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(v.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const TFormatSettings &fs = FormatSettings();
        // A time of exactly midnight prints as the date alone, using the current format settings.
        return dt.time() == QTime(0, 0) ? FormatDateTime(fs.ShortDateFormat, dt)
                                        : FormatDateTime(fs.ShortDateFormat + QLatin1Char(' ') + fs.LongTimeFormat, dt);
    }
    case QMetaType::QByteArray:
        // Binary values print as upper-case hex: bytes 0x0A, 0xFF give "0AFF".
        return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

qint64 TOracleQuery::FieldAsInteger(int Index) const
{
    const QVariant v = Field(Index);
    if (v.isNull())
        return 0;
    // Text and doubles go through toInteger, so "12.6" gives 13 and a non-number raises ORA-01722.
    return toInteger(v);
}

TSqlProbe OracleProbeFailure(int Code, const QString &Message)
{
    // ORA-00942: no such table or view (also said of one the login may not
    // see); ORA-01031: insufficient privileges. Through other drivers the
    // SQLSTATE in the text tells.
    static const QRegularExpression missing(QStringLiteral("\\b(42S02|42P01)\\b|no such table"));
    if (Code == 942 || missing.match(Message).hasMatch())
        return spMissing;
    static const QRegularExpression noRight(QStringLiteral("\\b42501\\b"));
    return Code == 1031 || noRight.match(Message).hasMatch() ? spNoReadRight : spRefused;
}

TSqlNameLookup OracleTableLookup(TOracleSession &Session)
{
    TSqlNameLookup lookup;
    lookup.Quote = Session.IdentifierQuote();
    lookup.Folding = nfUpper;
    // The probe captures the session by reference, so the lookup must not outlive it. Each try
    // builds a throwaway query and describes a select whose "where 1=0" returns no rows.
    lookup.Probe = [&Session](const QString &SqlName, QString &Reason) {
        try {
            TOracleQuery q(&Session);
            q.SQL << QStringLiteral("select * from ") + SqlName + QStringLiteral(" where 1=0");
            q.Describe();
            return spFound;
        } catch (const EOracleError &e) {
            Reason = e.Message;
            return OracleProbeFailure(e.ErrorCode, e.Message);
        } catch (const std::exception &e) {
            Reason = ExceptionText(e);
            return spRefused;
        }
    };
    return lookup;
}

// --- script ---

QStringList TOracleScript::Statements() const
{
    static const QRegularExpression plsql(
        QStringLiteral("^(BEGIN|DECLARE|CREATE\\s+(OR\\s+REPLACE\\s+)?(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE))\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QStringList block;
    bool inBlock = false;
    // Blank blocks are dropped, so a "/" right after a statement already ended by ";" adds
    // nothing.
    const auto flush = [&] {
        const QString text = block.join(QLatin1Char('\n'));
        if (!IsBlankText(text))
            out << text;
        block.clear();
    };
    for (const QString &line : Lines) {
        const QString t = TrimCtl(line);
        // A lone "/" after trimming ends the current block, PL/SQL or not, and is never sent
        // itself.
        if (t == QLatin1String("/")) {
            flush();
            continue;
        }
        // The block's kind is decided by its first non-blank line only. A PL/SQL start keeps inner
        // semicolons and runs until "/".
        if (block.isEmpty()) {
            if (t.isEmpty())
                continue;
            inBlock = plsql.match(t).hasMatch();
        }
        block << line;
        // Outside PL/SQL a line ending in ";" ends the statement and loses its last semicolon, so
        // "select 1 from dual;" is sent as "select 1 from dual".
        if (!inBlock && t.endsWith(QLatin1Char(';'))) {
            QString &last = block.last();
            last.truncate(last.lastIndexOf(QLatin1Char(';')));
            flush();
        }
    }
    // A final statement without a terminator is still returned.
    flush();
    return out;
}

void TOracleScript::Execute()
{
    // One query serves every statement; setting SQL makes ensurePrepared prepare each one afresh.
    TOracleQuery q(Session);
    for (const QString &statement : Statements()) {
        q.SQL = statement.split(QLatin1Char('\n'));
        q.Execute();
    }
}

// --- loader ---

void TOracleLoader::GetDefaultColumns()
{
    TOracleQuery q(Session);
    q.SQL << QStringLiteral("select * from ") + TableName + QStringLiteral(" where 1=0");
    q.Describe();
    Columns.clear();
    for (int i = 0; i < q.FieldCount(); ++i) {
        const TOracleFieldInfo &f = q.FieldInfo(i);
        TColumn c;
        c.Name = f.Name;
        c.OracleType = f.DataType;
        // NUMBER (2) counts as an integer only with scale 0 and precision 1 to 18, which fits a
        // qint64. The other listed codes load as floats, and the rest as strings.
        if (f.DataType == 3 || (f.DataType == 2 && f.Scale == 0 && f.Precision > 0 && f.Precision <= 18))
            c.DataType = lkInteger;
        else if (f.DataType == 2 || f.DataType == 4 || f.DataType == 100 || f.DataType == 101)
            c.DataType = lkFloat;
        // The size is kept only for these codes; 0 means no length check in columnValue.
        if (f.DataType == 1 || f.DataType == 5 || f.DataType == 9 || f.DataType == 96 || f.DataType == 97)
            c.DataSize = f.Size;
        // Every date column starts with DefaultDateFormat and so is read through a date pattern in
        // Load.
        if (IsOracleDateType(f.DataType))
            c.DateFormat = DefaultDateFormat;
        Columns.push_back(c);
    }
}

int TOracleLoader::ColumnIndex(const QString &Name) const
{
    const auto bare = [](QString s) {
        s = s.trimmed();
        // One pair of surrounding double quotes is stripped after trimming, so "\"Name\"" matches
        // NAME.
        if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
            s = s.mid(1, s.size() - 2);
        return s;
    };
    const QString n = bare(Name);
    for (size_t i = 0; i < Columns.size(); ++i)
        if (bare(Columns[i].Name).compare(n, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TOracleLoader::Prepare()
{
    // Columns must be filled, by GetDefaultColumns or by hand, before Prepare.
    if (Columns.empty())
        throw EOracleError(0, QStringLiteral("The loader has no columns for table %1").arg(TableName));
    // MaxRows is at least 1, so the cell grid is never empty.
    MaxRows = std::max(MaxRows, 1);
    FPatterns.clear();
    QStringList names, values;
    auto q = std::make_unique<TOracleQuery>(Session);
    for (size_t i = 0; i < Columns.size(); ++i) {
        const TColumn &c = Columns[i];
        QString pattern;
        // Each DateFormat becomes a parsing pattern here, so an unknown format fails at Prepare
        // rather than Load. A column without one stores an empty pattern, keeping FPatterns
        // aligned with Columns.
        if (!c.DateFormat.isEmpty() && !OracleDateFormatToPattern(c.DateFormat, pattern))
            throw EOracleError(1821, QStringLiteral("ORA-01821: date format not recognized: ") + c.DateFormat);
        FPatterns << pattern;
        names << QuoteSqlIdentifier(c.Name, Session ? Session->IdentifierQuote() : QStringLiteral("\""));
        // Variables are named V1..Vn in column order, matching the indexes Load sets. Three
        // columns give "values (:V1, :V2, :V3)".
        const QString var = QStringLiteral("V%1").arg(i + 1);
        values << QLatin1Char(':') + var;
        // A date pattern takes precedence over the column's DataType.
        q->DeclareVariable(var, !pattern.isEmpty()           ? otDate
                                    : c.DataType == lkInteger ? otInteger
                                    : c.DataType == lkFloat   ? otFloat
                                                              : otString);
    }
    q->SQL << QStringLiteral("insert into ") + TableName + QStringLiteral(" (") + names.join(QStringLiteral(", "))
            + QStringLiteral(") values (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    // FQuery is set last, so Prepared() becomes true only once the whole statement was built
    // without raising.
    FQuery = std::move(q);
    // The grid is row-major, MaxRows by column count, all null to start.
    FCells.assign(size_t(MaxRows) * Columns.size(), QVariant());
}

void TOracleLoader::SetData(int Column, int Row, const QVariant &Value)
{
    if (!FQuery)
        throw EOracleError(0, QStringLiteral("The loader is not prepared"));
    if (Column < 0 || size_t(Column) >= Columns.size() || Row < 0 || Row >= MaxRows)
        throw EOracleError(0, QStringLiteral("Loader cell (%1, %2) out of range").arg(Column).arg(Row));
    // For example, with 3 columns, cell (1, 2) is FCells[2*3+1], which is FCells[7].
    FCells[size_t(Row) * Columns.size() + size_t(Column)] = Value;
}

QVariant TOracleLoader::columnValue(const TColumn &C, const QString &Pattern, const QVariant &V) const
{
    if (V.isNull() || !V.isValid())
        return {};
    // Text is parsed with the column's pattern, while QDateTime and QDate values pass through
    // unchanged.
    if (!Pattern.isEmpty() && V.typeId() != QMetaType::QDateTime && V.typeId() != QMetaType::QDate) {
        const QString text = variantText(V).trimmed();
        if (text.isEmpty())
            return {};
        TTimeStampRec r;
        QString msg;
        if (!TryStrToDateTimeByFormat(text, Pattern, r, msg, TFormatSettings::Invariant()))
            raiseDateMismatch();
        // UTC: a wall-clock time in a daylight-saving gap stays as written.
        return QDateTime(QDate(r.Year, r.Month, r.Day), QTime(r.Hour, r.Minute, r.Second, int(r.Fractions / 1000000)),
                         Qt::UTC);
    }
    // The limit is compared in UTF-8 bytes, so "é" counts as 2.
    if (C.DataType == lkString && C.DataSize > 0) {
        const qsizetype bytes = variantText(V).toUtf8().size();
        if (bytes > C.DataSize)
            throw EOracleError(12899, QStringLiteral("ORA-12899: value too large for column %1 (actual: %2, maximum: %3)")
                                          .arg(C.Name)
                                          .arg(bytes)
                                          .arg(C.DataSize));
    }
    return V;
}

void TOracleLoader::Load(int Rows)
{
    if (!FQuery)
        throw EOracleError(0, QStringLiteral("The loader is not prepared"));
    if (Rows > MaxRows)
        throw EOracleError(0, QStringLiteral("The loader holds %1 rows, %2 asked").arg(MaxRows).arg(Rows));
    const size_t cols = Columns.size();
    int failed = 0, firstRow = -1;
    std::unique_ptr<EOracleError> first;
    for (int r = 0; r < Rows; ++r) {
        try {
            // All of a row's cells become variables before the insert, so a conversion error skips
            // the row just as a database error would.
            for (size_t c = 0; c < cols; ++c)
                FQuery->SetVariable(int(c), columnValue(Columns[c], FPatterns.at(qsizetype(c)),
                                                        FCells[size_t(r) * cols + c]));
            FQuery->Execute();
        } catch (const EOracleError &e) {
            if (e.ConnectionLost)
                throw; // every row after it would fail alike
            // A row handed to OnRowError is neither counted nor summarised.
            if (OnRowError) {
                OnRowError(r, e);
                continue;
            }
            if (!first) {
                first = std::make_unique<EOracleError>(e);
                firstRow = r;
            }
            ++failed;
        }
    }
    // The cells are cleared once the loop ends, even when rows failed, so the next batch starts
    // from nulls.
    std::fill(FCells.begin(), FCells.end(), QVariant());
    if (first)
        throw EOracleError(first->ErrorCode, QStringLiteral("%1 of %2 rows not loaded; row %3: %4")
                                                 .arg(failed)
                                                 .arg(Rows)
                                                 .arg(firstRow + 1)
                                                 .arg(first->Message));
}

void TOracleLoader::Finish()
{
    // The query goes first, so Prepare must run again before another Load. Commit saves all work
    // on the session since its last commit, and nothing is committed when not connected.
    FQuery.reset();
    FCells.clear();
    if (Session && Session->Connected())
        Session->Commit();
}
