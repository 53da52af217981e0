#pragma once
// Helpers of the wizard's window tests: pumping events until something
// happened, a stand-in mapping editor, and finding the wizard's controls.

#include "WizardEditorLink.h"
#include "WizardUn.h"

#include <QCoreApplication>
#include <QFile>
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

// A mapping editor that keeps what it is handed and gives back what a test
// sets as "read from the script".
class TFakeEditor : public TWizardEditorLink {
public:
    explicit TFakeEditor(QWidget *Parent) : FFrame(new QWidget(Parent)) { FFrame->setObjectName("ise"); }

    // What the last script read gave.
    TDataTargetType ScriptTargetType = dtODBC;
    TDataTargetRec ScriptTarget;
    TReaderConnection ScriptSource;
    TEditorLoadOptions ScriptOptions;
    QString ScriptSqlBefore, ScriptSqlAfter, ScriptLog, ScriptRejected;
    bool LoadFails = false;
    // State.
    QString LoadedText;
    bool ParseConnection = false;
    TDataTargetType Type = dtNone;
    TDataTargetRec Target;
    TReaderConnection Source;
    TEditorLoadOptions Opts;
    QString Log, Rejected, Before, After;
    bool FieldsOpen = false;
    QString CheckMessage; // a failing mapping check

    QWidget *Frame() override { return FFrame; }
    void HideForWizard() override {}
    void RefreshForMappingPage() override {}
    void SetTargetType(TDataTargetType T) override { Type = T; }
    TDataTargetType TargetType() override { return Type; }
    void SetTargetRec(const TDataTargetRec &R) override { Target = R; }
    TDataTargetRec TargetRec() override { return Target; }
    void SetSourceConnection(const TReaderConnection &C) override { Source = C; }
    TReaderConnection GetSourceConnection() override { return Source; }
    TEditorLoadOptions Options() override { return Opts; }
    void SetOptions(const TEditorLoadOptions &O) override { Opts = O; }
    void SetLogFile(const QString &N) override { Log = N; }
    QString GetLogFile() override { return Log.isEmpty() ? QStringLiteral("Tarmo.log") : Log; }
    void SetRejectedFile(const QString &N) override { Rejected = N; }
    QString GetRejectedFile() override { return Rejected.isEmpty() ? QStringLiteral("Rejected Records.tab") : Rejected; }
    QString SqlBefore() override { return Before; }
    QString SqlAfter() override { return After; }
    void SetSqlBefore(const QString &S) override { Before = S; }
    void SetSqlAfter(const QString &S) override { After = S; }
    TWriterConnection SqlBeforeConnection() override { return {}; }
    void SetParseConnection(bool V) override { ParseConnection = V; }
    bool LoadScriptText(const QString &Text, QString &Msg) override
    {
        if (LoadFails) {
            Msg = QStringLiteral("Failed to get list of fields:");
            return false;
        }
        LoadedText = Text;
        if (ParseConnection) {
            Type = ScriptTargetType;
            Target = ScriptTarget;
            Source = ScriptSource;
        }
        Opts = ScriptOptions;
        Before = ScriptSqlBefore;
        After = ScriptSqlAfter;
        Log = ScriptLog;
        Rejected = ScriptRejected;
        FieldsOpen = true;
        return true;
    }
    QStringList GetScriptLines() override { return {QStringLiteral("Datasource"), QString()}; }
    bool CheckScript(QString &Msg) override
    {
        Msg = CheckMessage;
        return Msg.isEmpty();
    }
    bool FieldsListOpen() override { return FieldsOpen; }

private:
    QWidget *FFrame;
};

// While it lives, every new wizard gets a stand-in editor, reachable here.
class TFakeEditorInstaller {
public:
    TFakeEditorInstaller()
    {
        FSaved = CreateWizardEditor;
        CreateWizardEditor = [this](QWidget *Parent) {
            auto e = std::make_unique<TFakeEditor>(Parent);
            Last = e.get();
            return std::unique_ptr<TWizardEditorLink>(std::move(e));
        };
    }
    ~TFakeEditorInstaller() { CreateWizardEditor = FSaved; }
    TFakeEditor *Last = nullptr;

private:
    decltype(CreateWizardEditor) FSaved;
};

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
} // namespace wiztest
