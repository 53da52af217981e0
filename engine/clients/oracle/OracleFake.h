#pragma once
// An in-memory Oracle for logic tests: it answers statements from a script
// of answers, records every execution with its values and its transaction
// outcome, and fails logons, statements or single rows on demand.

#include "OracleClient.h"

#include <QRegularExpression>

#include <map>
#include <optional>

class TFakeOracleDriver : public TOracleDriver {
public:
    enum TState { fsPending, fsCommitted, fsRolledBack };
    struct TCall {
        QString Sql;                       // as the query sent it
        std::map<QString, QVariant> Values; // variable name -> value as bound
        std::vector<TOracleVariableDecl> Declared; // the statement's variables
        TState State = fsPending;
    };
    struct TAnswer {
        QRegularExpression Sql;
        std::vector<TOracleFieldInfo> Fields;
        std::vector<std::vector<QVariant>> Rows;
    };
    struct TError {
        QRegularExpression Sql;
        int Occurrence; // 0-based count of matching executions; -1: every one
        int Code;
        QString Message;
        int Seen = 0;
    };

    // Statements whose text matches Pattern (a case-insensitive regular
    // expression) describe as Fields and return Rows. The first match wins.
    void AddAnswer(const QString &Pattern, std::vector<TOracleFieldInfo> Fields,
                   std::vector<std::vector<QVariant>> Rows = {});
    // The Occurrence-th execution of a statement matching Pattern fails; in
    // an array execution every row is one execution.
    void InjectError(const QString &Pattern, int Occurrence, int Code, const QString &Message);
    // Decides freely; returns an error to fail the execution.
    std::function<std::optional<EOracleError>(const TCall &)> ErrorHook;

    // When set, LogOn fails with it.
    std::optional<EOracleError> LogOnError;
    // When set, every roll-back fails with it (a connection that is gone).
    std::optional<EOracleError> RollbackError;
    // When set, the commit whose number (from 1) FailingCommit gives fails
    // with it, and the transaction ends rolled back, as the database ends it.
    std::optional<EOracleError> CommitError;
    int FailingCommit = 1;
    int Commits = 0; // commits asked for, failed ones too
    int BytesPerChar = 1;

    // What happened.
    std::vector<TCall> Calls;  // successful executions, in order
    QStringList Events;        // "LOGON user@db", "COMMIT", "ROLLBACK", "LOGOFF"
    QString LastUser, LastPassword, LastDatabase;
    int OpenLinks = 0;
    // Calls whose text matches Pattern, optionally only in one state.
    std::vector<TCall> CallsMatching(const QString &Pattern, std::optional<TState> State = std::nullopt) const;

    std::unique_ptr<TOracleLink> LogOn(const QString &User, const QString &Password,
                                       const QString &Database) override;

private:
    friend class TFakeOracleLink;
    friend class TFakeOracleCursor;
    void endTransaction(TState State);
    std::vector<TAnswer> FAnswers;
    std::vector<TError> FErrors;
};
