#pragma once
// The sample import configuration over a generated orders file and a fresh
// SQLite database, and an engine set up for it as the mapping editor does.

#include "ExprTestSupport.h"
#include "OdbcTestSupport.h"
#include "QELImporter.h"
#include "qeltools.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TOrdersFixture {
public:
    // Rows orders numbered from 10001; the rows in BadDates (from 1) carry a
    // date no format reads.
    explicit TOrdersFixture(int Rows, const QSet<int> &BadDates = {}, bool CreateTable = true)
    {
        QByteArray csv = "CUSTOMERID,ORDERNO,ORDERDATE,AMOUNT\r\n"; // the sample's line ends
        for (int i = 1; i <= Rows; ++i)
            csv += QStringLiteral("C%1,%2,%3,%4.25\r\n")
                       .arg(i % 97)
                       .arg(10000 + i)
                       .arg(BadDates.contains(i) ? QStringLiteral("99/99/2024") : QStringLiteral("15/03/2024"))
                       .arg(i)
                       .toUtf8();
        Csv = Dir.filePath(QStringLiteral("Orders.csv"));
        QFile f(Csv);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(csv) == csv.size());
        if (CreateTable) {
            QString msg;
            EXPECT_TRUE(vxtest::ExecSql(Db.ConnectionString(),
                                {QStringLiteral("create table Orders (CUSTOMERID varchar(10), ORDERNO integer primary "
                                                "key, ORDERDATE date, AMOUNT numeric(10,2))")},
                                msg))
                << msg.toStdString();
        }
    }

    // The sample configuration, reading the generated file; a rejected
    // conversion rejects the record.
    QStringList Script(const QStringList &SqlAfter = {}) const
    {
        QFile f(SourceDir() + QStringLiteral("/samples/Orders.trm"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        text.replace(QStringLiteral("SourceFile=Orders.csv"), QStringLiteral("SourceFile=") + Csv);
        text.replace(QStringLiteral("IfError=Set To Null"), QStringLiteral("IfError=Reject"));
        QStringList lines = text.split(QLatin1Char('\n'));
        lines << SqlAfter;
        return lines;
    }

    // As the mapping editor sets up the engine of its progress and preview dialogs.
    void SetUp(tQELImporter &E, const QStringList &SqlAfter = {}) const
    {
        E.ReaderConnection.SourceType = dsText;
        E.SetTargetType(dtODBC);
        TDataTargetRec target;
        target.Server = WideToAnsi(Db.ConnectionString());
        target.TargetTable = "Orders";
        E.SetDataTarget(target);
        E.Script = Script(SqlAfter);
        E.LoadScript(E.Script);
        EXPECT_TRUE(E.ScriptParsed);
        E.SetLogFileName(Dir.filePath(QStringLiteral("Orders.log")));
    }

    // The file with a Linux text file's line ends, which the sample
    // configuration ({CR}+{LF}) reads as one line.
    void UseLineFeeds() const
    {
        QFile f(Csv);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray lf = f.readAll().replace("\r\n", "\n");
        f.close();
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(lf) == lf.size());
    }

    int TableRows() const
    {
        const QList<QStringList> r = vxtest::QueryRows(Db.ConnectionString(), QStringLiteral("select count(*) from Orders"));
        return r.isEmpty() ? -1 : r.first().value(0).toInt();
    }

    // The repository, from the build's environment or this file's place in it.
    static QString SourceDir()
    {
        const QString env = qEnvironmentVariable("VX_SOURCE_DIR");
        return !env.isEmpty() ? env : QDir::cleanPath(QStringLiteral(__FILE__ "/../../../.."));
    }

    vxtest::TSqliteDb Db;
    QTemporaryDir Dir;
    QString Csv;
};
