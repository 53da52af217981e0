#pragma once
// An import of 20 records (N1,1 to N20,20) into the table HR.T of a fake
// Oracle client, one row at a time or in arrays, for the tests of what a
// failing insert does to the run.

#include "EngineTestSupport.h"
#include "OdbcTestSupport.h"
#include "OracleFake.h"
#include "QELImporter.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <memory>

namespace vxtest {
struct TOracleFakeRun {
    std::shared_ptr<TFakeOracleDriver> Fake = std::make_shared<TFakeOracleDriver>();
    QTemporaryDir Dir;
    TInvariantSettings Fixed{FixedEngineClock};
    tQELImporter E;
    QString Msg;

    TOracleFakeRun()
    {
        SetDefaultOracleDriver(Fake);
        Fake->AddAnswer(QStringLiteral("all_Tab_Columns"),
                        {{QStringLiteral("TABLE_NAME"), 1}, {QStringLiteral("COLUMN_NAME"), 1},
                         {QStringLiteral("DATA_TYPE"), 1}, {QStringLiteral("DATA_LENGTH"), 2},
                         {QStringLiteral("DATA_SCALE"), 2}, {QStringLiteral("COLUMN_ID"), 2},
                         {QStringLiteral("NULLABLE"), 1}, {QStringLiteral("DATA_DEFAULT"), 1},
                         {QStringLiteral("COMMENTS"), 1}},
                        {{"T", "NAME", "VARCHAR2", 20, 0, 1, "Y", QVariant(), QVariant()},
                         {"T", "ID", "NUMBER", 10, 0, 2, "N", QVariant(), QVariant()}});
    }
    ~TOracleFakeRun() { SetDefaultOracleDriver(nullptr); }

    // Runs the import with BatchSize (1: a row at a time, 0: arrays of 1000).
    bool Run(int BatchSize)
    {
        ScriptSpec layout;
        layout.SourceFile = Dir.filePath(QStringLiteral("in.csv"));
        layout.Table = QStringLiteral("HR.T");
        layout.SourceFields = {"NAME", "ID"};
        for (const QString &f : layout.SourceFields)
            layout.Blocks.push_back({f, QStringLiteral("Mapped To"), f});
        QByteArray lines;
        for (int i = 1; i <= 20; ++i)
            lines += "N" + QByteArray::number(i) + "," + QByteArray::number(i) + "\n";
        WriteFile(layout.SourceFile, lines);
        E.SetLogFileName(Dir.filePath(QStringLiteral("run.log")));
        E.LoggingEnabled = true;
        E.ReaderConnection.SourceType = dsText;
        E.SetTargetType(dtOracle);
        E.SetDataTarget(TDataTargetRec());
        E.Script = BuildScript(layout);
        E.LoadScript(E.Script);
        E.BatchSize = BatchSize;
        return E.RunImport(Msg);
    }
};
} // namespace vxtest
