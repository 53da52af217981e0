#pragma once
// A target writer that keeps its table in memory: it lists the columns it is
// given, keeps the rows it is asked to insert, update or delete (selected by
// the key fields' values), can be told to fail any operation, and writes
// every call into a journal.

#include "ImporterDMUn.h"

#include <QSet>
#include <QStringList>

#include <map>

namespace vxtest {

// A column of the fake table.
TQELFieldDef FakeColumn(const char *Name, const char *DataType = "VARCHAR", int Length = 50,
                        bool Mandatory = false);

class TFakeWriter : public TImporterDM {
public:
    // Columns listed by GetFieldDefs; FieldsError makes it raise instead.
    TQELFieldDefs Columns;
    QString FieldsError;

    // Outcomes.
    bool ConnectOk = true;
    QString ConnectMessage = QStringLiteral("Login failed");
    bool FinishOk = true;
    int64_t LostAtFinish = 0; // rows Finish reports accepted but not saved
    bool RollsBackAll = false;  // Finish rolls back every write of the run
    TRowCounts RollsBackRows;   // or these, written since the last commit
    QString FinishMessage;
    bool InsertOk = true, UpdateOk = true, DeleteOk = true;
    bool ExistsFails = false;
    int ThrowOnInsert = -1;        // the insert (0-based) that raises
    QSet<QString> RefusedValues;   // SetValue refuses these, with an error message
    QSet<QString> SilentlyRefused; // SetValue refuses these without one
    bool ScriptConnectOk = true;
    QSet<QString> FailingStatements; // ExecSql fails on a statement holding one of these
    QString ExecError = QStringLiteral("syntax error");

    // State and record of the calls.
    std::map<QString, QStringList> Rows; // by key (the key fields' values joined by "|")
    QStringList InsertedRows;            // every inserted row in order, values joined by ","
    QStringList Journal;
    QStringList Executed;
    int Inserts = 0;
    bool Cancelled = false; // FCancelled as Finish saw it

    void GetFieldDefs(const QString &Table, TQELFieldDefs &FieldDefs) override;
    void Prepare(TQELFieldDefs &FieldDefs, const QString &Table) override;
    bool Connect(QString &Msg) override;
    bool SetValue(TQELFieldDef &FieldDef) override;
    TExistsResult RecordExists() override;
    bool InsertRecord() override;
    bool UpdateRecord() override;
    bool DeleteRecord() override;
    bool Finish(QString &Msg) override;
    bool ConnectForScript(QString &Msg) override;
    bool ExecSql(const QString &Sql, QString &Err) override;
    bool Disconnect(QString &Msg) override;

    // Puts a row with the given key into the table.
    void AddRow(const QString &Key, const QStringList &Values = {}) { Rows[Key] = Values; }

private:
    QString KeyOfCurrent() const;
    QStringList CurrentValues() const;
    TQELFieldDefs *FDefs = nullptr;
};

} // namespace vxtest
