#pragma once
// Helpers of the wizard's window tests: pumping events until something
// happened, files, and the host program's arguments.

#include "WizardUn.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace wiztest {
// Processes events until Done() holds; a generous bound turns a hang into a failure.
template <class F> bool WaitFor(F &&Done)
{
    for (int i = 0; i < 20000 && !Done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}

inline QByteArray ReadBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Path.toStdString();
    f.write(Bytes);
}

// Real-shaped delimited files (comma, double-quoted, CR LF). Bird strikes:
// 14 columns with headers such as "Cost Total $", quoted values holding
// commas, dates with times, empty values.
inline QByteArray BirdStrikesCsv(int Rows)
{
    QByteArray b = "Record ID,Aircraft Type,Airport Name,Altitude Bin,Aircraft Make Model,Wildlife Number struck,"
                   "Effect Impact to flight,Flight Date,Aircraft Airline Operator,Origin State,"
                   "When Phase of flight,Wildlife Species,Cost Total $,Feet above ground\r\n";
    const char *const airports[] = {"\"LAGUARDIA NY\"", "DALLAS/FORT WORTH INTL ARPT", "\"LAKEFRONT, NEW ORLEANS\""};
    for (int i = 0; i < Rows; ++i)
        b += QByteArray::number(202152 + i) + ",Airplane," + airports[i % 3] + ",> 1000 ft,B-737-400," +
             (i % 2 ? "Over 100" : "2 to 10") + "," + (i % 4 ? "" : "Engine Shut Down") + ",11/" +
             QByteArray::number(1 + i % 28) + "/2000 0:00,US AIRWAYS*,New York,Climb,Unknown bird - medium,\"" +
             QByteArray::number(30 + i) + ",736\"," + QByteArray::number(1500 + i) + "\r\n";
    return b;
}

// Films: 16 columns, a header with non-ASCII letters, titles in other
// scripts, quotes doubled inside quoted values.
inline QByteArray MoviesCsv(int Rows)
{
    QByteArray b = "Title,Original Title,Année,Genre,Director,Country,Language,Runtime,Rating,Votes,Budget,Gross,"
                   "Release Date,Studio,Tagline,Notes\r\n";
    const char *const titles[] = {"\"Amélie\",\"Le Fabuleux Destin d'Amélie Poulain\"",
                                  "\"Spirited Away\",\"千と千尋の神隠し\"",
                                  "\"Crouching Tiger, Hidden Dragon\",\"臥虎藏龍\""};
    for (int i = 0; i < Rows; ++i)
        b += QByteArray(titles[i % 3]) + "," + QByteArray::number(2000 + i % 3) +
             ",Drama,\"Jeunet, Jean-Pierre\",France,fr,122,8.3," + QByteArray::number(700000 + i) +
             ",\"$10,000,000\",,2001-04-25,UGC,\"She said \"\"Run\"\"\",\r\n";
    return b;
}

// Starts the run and clicks Stop at the run's first look at the event loop
// (after the SQL before); the run ends stopped, not as a clean finish.
inline void StartAndStopTheRun(TWizardFrm &W)
{
    QString msg;
    ASSERT_TRUE(W.StartRun(msg)) << msg.toStdString();
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, W.BtnCancel, &QPushButton::click);
    stop.start(0);
    ASSERT_TRUE(WaitFor([&] { return !W.Timer1->isActive() && !W.IsRunning(); }));
    EXPECT_EQ(W.BtnCancel->text(), "Stopped");
    EXPECT_FALSE(W.MStatus->text().contains("Execution Completed"));
}

// Replaces the host program's arguments while it lives.
class THostArguments {
public:
    explicit THostArguments(QStringList Args) : FSaved(HostArguments)
    {
        HostArguments = [Args] { return Args; };
    }
    ~THostArguments() { HostArguments = FSaved; }

private:
    decltype(HostArguments) FSaved;
};

// Shows Host as a host program does with Config as its first argument: the
// run starts at once, the log and rejected files are named after Config, and
// the wizard closes itself at the end.
inline void RunAsHostWith(TWizardFrm &Host, const QString &Config, const QString &Log, const QString &Rejected)
{
    Host.FParseConnection = true;
    Host.Timer1->setInterval(0);
    THostArguments withFile{{"host", Config}};
    Host.show();
    EXPECT_EQ(Host.ActivePage(), wpProgress);
    EXPECT_EQ(Host.feLog->FileName(), Log);
    EXPECT_EQ(Host.feRejected->FileName(), Rejected);
    ASSERT_TRUE(WaitFor([&] { return !Host.isVisible(); }));
    EXPECT_EQ(Host.BtnCancel->text(), "Finished") << Host.MStatus->text().toStdString();
}

// Shows Host as RunAsHostWith does, for a run that fails: the wizard ends on
// the progress page and stays open on the reason.
inline void RunAsHostToItsFailure(TWizardFrm &Host, const QString &Config)
{
    Host.FParseConnection = true;
    Host.Timer1->setInterval(0);
    THostArguments withFile{{"host", Config}};
    Host.show();
    EXPECT_EQ(Host.ActivePage(), wpProgress);
    ASSERT_TRUE(WaitFor(
        [&] { return !Host.Timer1->isActive() && !Host.IsRunning() && Host.BtnCancel->text() == "Finished"; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Host.isVisible());
}
} // namespace wiztest
