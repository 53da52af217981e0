#pragma once
// What the wizard asks of the mapping editor on its mapping page: the
// settings it hands over and takes back, the import script it reads and
// writes, and the few commands the page runs. The editor frame implements
// it through a small adapter; tests may put a stand-in in its place.

#include "QelTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// The loading options the wizard and the editor exchange.
struct TEditorLoadOptions {
    bool UseOracleDirectPath = false;
    bool CommitData = false;
    bool FireTriggers = false;
    bool KeepIdentity = false;
    bool KeepNulls = false;
    bool CheckConstraints = false;
    int BatchSize = 0;
    QString SqlSeparator;
    QString RejectedDelimiter;
    QString RejectedQuote;
};

class TWizardEditorLink {
public:
    virtual ~TWizardEditorLink() = default;

    virtual QWidget *Frame() = 0;
    // Hides the editor's script, SQL, log and rejected pages, its file box and
    // the buttons the wizard's own pages stand for.
    virtual void HideForWizard() = 0;
    // Lists the target's fields, reads the source preview and sizes its columns.
    virtual void RefreshForMappingPage() = 0;

    virtual void SetTargetType(TDataTargetType Type) = 0;
    virtual TDataTargetType TargetType() = 0;
    virtual void SetTargetRec(const TDataTargetRec &Rec) = 0;
    virtual TDataTargetRec TargetRec() = 0;
    virtual void SetSourceConnection(const TReaderConnection &C) = 0;
    virtual TReaderConnection GetSourceConnection() = 0;
    virtual TEditorLoadOptions Options() = 0;
    // Stores the options; a run from the editor never aborts on the first error.
    virtual void SetOptions(const TEditorLoadOptions &O) = 0;
    virtual void SetLogFile(const QString &Name) = 0;
    virtual QString GetLogFile() = 0; // the editor's default name when it holds none
    virtual void SetRejectedFile(const QString &Name) = 0;
    virtual QString GetRejectedFile() = 0;
    virtual QString SqlBefore() = 0;
    virtual QString SqlAfter() = 0;
    virtual void SetSqlBefore(const QString &Sql) = 0;
    virtual void SetSqlAfter(const QString &Sql) = 0;
    // The connection the editor's SQL before editor runs its script on.
    virtual TWriterConnection SqlBeforeConnection() = 0;

    // Whether a script read supplies the source and target connections.
    virtual void SetParseConnection(bool Value) = 0;
    // Reads an import script; False with the reason when it could not.
    virtual bool LoadScriptText(const QString &Text, QString &Msg) = 0;
    // The import script of the editor's state.
    virtual QStringList GetScriptLines() = 0;
    // The mapping check before a run; False with the message when the mapping cannot run.
    virtual bool CheckScript(QString &Msg) = 0;
    // Whether the target's field list is open (there is something to map and run).
    virtual bool FieldsListOpen() = 0;
};

// Makes the mapping editor for a wizard; empty until an editor is linked in.
extern std::function<std::unique_ptr<TWizardEditorLink>(QWidget *Parent)> CreateWizardEditor;
