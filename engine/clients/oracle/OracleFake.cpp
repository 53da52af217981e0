/*
 * Serves scripted results for tests. LogOn records the credentials and a LOGON event and returns a
 * link, and the link prepares cursors that each pick a scripted answer by regular expression. Each
 * successful execution appends a TCall to Calls. Commit and Rollback both go through
 * endTransaction, which settles every call still pending, so a call's State shows how its
 * transaction ended. Links and cursors hold a reference to the driver, so the driver must outlive
 * them.
 */
#include "OracleFake.h"

class TFakeOracleCursor : public TOracleCursorLink {
public:
    TFakeOracleCursor(TFakeOracleDriver &Driver, QString Sql, std::vector<TOracleVariableDecl> Variables)
        : FDriver(Driver), FSql(std::move(Sql)), FVariables(std::move(Variables))
    {
        // The answer is chosen once, when the statement is prepared: the first pattern, in
        // AddAnswer order, that matches anywhere in the text. Answers added after Prepare are
        // never seen by this cursor.
        for (const TFakeOracleDriver::TAnswer &a : FDriver.FAnswers)
            if (a.Sql.match(FSql).hasMatch()) {
                FAnswer = &a;
                break;
            }
    }

    std::vector<TOracleFieldInfo> Describe() override
    {
        return FAnswer ? FAnswer->Fields : std::vector<TOracleFieldInfo>();
    }

    void Execute(const std::vector<QVariant> &Values) override
    {
        TFakeOracleDriver::TCall call;
        call.Sql = FSql;
        call.Declared = FVariables;
        // Values pair with declared variables by position, and any surplus on either side is left
        // out. A repeated name keeps the later value.
        for (size_t i = 0; i < FVariables.size() && i < Values.size(); ++i)
            call.Values[FVariables[i].Name] = Values[i];
        // The reset comes first, so a failed execution leaves nothing to fetch even after an
        // earlier success.
        FNext = 0;
        FExecuted = false;
        // Seen advances only on matching executions and only for errors with Occurrence 0 or more.
        // With Occurrence 1, the first match sees 0 and passes, and the second sees 1 and throws.
        // A failed execution is never added to Calls.
        for (TFakeOracleDriver::TError &e : FDriver.FErrors)
            if (e.Sql.match(FSql).hasMatch() && (e.Occurrence < 0 || e.Occurrence == e.Seen++))
                throw EOracleError(e.Code, e.Message);
        // The hook runs only when no injected error fired, and it sees the bound values before the
        // call is recorded.
        if (FDriver.ErrorHook)
            if (std::optional<EOracleError> e = FDriver.ErrorHook(call))
                throw *e;
        FDriver.Calls.push_back(std::move(call));
        FExecuted = true;
    }

    bool Fetch(std::vector<QVariant> &Row) override
    {
        if (!FExecuted || !FAnswer || FNext >= FAnswer->Rows.size())
            return false;
        Row = FAnswer->Rows[FNext++];
        return true;
    }

private:
    TFakeOracleDriver &FDriver;
    QString FSql;
    std::vector<TOracleVariableDecl> FVariables;
    const TFakeOracleDriver::TAnswer *FAnswer = nullptr;
    size_t FNext = 0;
    bool FExecuted = false;
};

class TFakeOracleLink : public TOracleLink {
public:
    explicit TFakeOracleLink(TFakeOracleDriver &Driver) : FDriver(Driver) { ++FDriver.OpenLinks; }
    ~TFakeOracleLink() override
    {
        FDriver.Events << QStringLiteral("LOGOFF");
        --FDriver.OpenLinks;
    }
    std::unique_ptr<TOracleCursorLink> Prepare(const QString &Sql,
                                               const std::vector<TOracleVariableDecl> &Variables) override
    {
        return std::make_unique<TFakeOracleCursor>(FDriver, Sql, Variables);
    }
    void Commit() override
    {
        // Commits counts every attempt. With FailingCommit 2 and CommitError set, the first commit
        // succeeds, and the second rolls back the pending calls and then throws.
        if (++FDriver.Commits == FDriver.FailingCommit && FDriver.CommitError) {
            FDriver.endTransaction(TFakeOracleDriver::fsRolledBack);
            throw *FDriver.CommitError;
        }
        FDriver.endTransaction(TFakeOracleDriver::fsCommitted);
    }
    void Rollback() override
    {
        // A failed rollback leaves the calls pending and logs no ROLLBACK.
        if (FDriver.RollbackError)
            throw *FDriver.RollbackError;
        FDriver.endTransaction(TFakeOracleDriver::fsRolledBack);
    }
    int BytesPerCharacter() override { return FDriver.BytesPerChar; }

private:
    TFakeOracleDriver &FDriver;
};

void TFakeOracleDriver::AddAnswer(const QString &Pattern, std::vector<TOracleFieldInfo> Fields,
                                  std::vector<std::vector<QVariant>> Rows)
{
    FAnswers.push_back({QRegularExpression(Pattern, QRegularExpression::CaseInsensitiveOption), std::move(Fields),
                        std::move(Rows)});
}

void TFakeOracleDriver::InjectError(const QString &Pattern, int Occurrence, int Code, const QString &Message)
{
    FErrors.push_back(
        {QRegularExpression(Pattern, QRegularExpression::CaseInsensitiveOption), Occurrence, Code, Message});
}

std::vector<TFakeOracleDriver::TCall> TFakeOracleDriver::CallsMatching(const QString &Pattern,
                                                                      std::optional<TState> State) const
{
    const QRegularExpression re(Pattern, QRegularExpression::CaseInsensitiveOption);
    std::vector<TCall> out;
    for (const TCall &c : Calls)
        if (re.match(c.Sql).hasMatch() && (!State || c.State == *State))
            out.push_back(c);
    return out;
}

std::unique_ptr<TOracleLink> TFakeOracleDriver::LogOn(const QString &User, const QString &Password,
                                                      const QString &Database)
{
    // A failed logon records no credentials and no event.
    if (LogOnError)
        throw *LogOnError;
    LastUser = User;
    LastPassword = Password;
    LastDatabase = Database;
    Events << QStringLiteral("LOGON %1@%2").arg(User, Database);
    return std::make_unique<TFakeOracleLink>(*this);
}

// Only pending calls change, so each call keeps the outcome of the first transaction end after it
// ran.
void TFakeOracleDriver::endTransaction(TState State)
{
    Events << (State == fsCommitted ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    for (TCall &c : Calls)
        if (c.State == fsPending)
            c.State = State;
}
