#pragma once
// An engine whose writer is the in-memory fake, configuration scripts built
// from a few settings, and the log read back as "Status|Message" lines.

#include "FakeWriter.h"
#include "OdbcTestSupport.h"
#include "QELImporter.h"
#include "qeltools.h"

#include <QTemporaryDir>

#include <functional>

namespace vxtest {

// The clock of engine tests: it stands still at 15/01/2003 13:45:30.
QDateTime FixedEngineClock();

// An engine whose writer for the ODBC, SQL Server and Oracle targets is a
// TFakeWriter, set up by Setup each time one is created.
class TTestEngine : public tQELImporter {
public:
    std::function<void(TFakeWriter &)> Setup;
    TFakeWriter *Fake = nullptr;

protected:
    std::unique_ptr<TImporterDM> CreateWriter(TDataTargetType Type) override;
};

// One field block of a configuration script.
struct FieldBlock {
    FieldBlock(QString Name_ = {}, QString Mapping_ = QStringLiteral("Mapped To"), QString MappedTo_ = {},
               QString Calculated_ = {}, QString Format_ = {}, QString Default_ = {},
               QString IfNull_ = QStringLiteral("Ignore"), QString IfError_ = QStringLiteral("Reject"))
        : Name(std::move(Name_)), Mapping(std::move(Mapping_)), MappedTo(std::move(MappedTo_)),
          Calculated(std::move(Calculated_)), Format(std::move(Format_)), Default(std::move(Default_)),
          IfNull(std::move(IfNull_)), IfError(std::move(IfError_))
    {
    }
    QString Name, Mapping, MappedTo, Calculated, Format, Default, IfNull, IfError;
    bool Key = false;
};

// The settings of a test script; the source is a delimited text file.
struct ScriptSpec {
    QString SourceFile;
    QString Delimiter = QStringLiteral(",");
    int HeaderLines = 0;
    QStringList SourceFields;
    QString Filter;
    QStringList ExtraSource; // more key lines of the Datasource section
    QString Table = QStringLiteral("T");
    QString Transformation = QStringLiteral("ADD");
    QString SqlSeparator;
    std::vector<FieldBlock> Blocks;
    QStringList SqlBefore, SqlAfter;
};

QStringList BuildScript(const ScriptSpec &S);

// An engine that reads a text source and writes to the ODBC target
// ConnectionString, logging to Dir's run.log and rejecting records into its
// rejected.csv (removed first).
std::unique_ptr<tQELImporter> OdbcTextEngine(const QTemporaryDir &Dir, const QString &ConnectionString);

// A layout that maps each of Fields to the column of its name in Table; its
// source file is never read (for a database source).
ScriptSpec ByNameLayout(const QTemporaryDir &Dir, const QString &Table, const QStringList &Fields);

// An engine that reads the database source Source (a connection string) by
// Select, or without one its table SourceTable, and writes by Layout to the
// ODBC target Target, logging to Dir's run.log (removed first).
std::unique_ptr<tQELImporter> OdbcSourceEngine(const QTemporaryDir &Dir, const QString &Target,
                                               const ScriptSpec &Layout, const QString &Source,
                                               const QString &SourceTable, const QString &Select = QString());

// The log file as "Status|Message" lines; the file's byte-order mark and
// each line's date are checked on the way. Dir, when given, is written as
// "<dir>" in the messages.
QStringList ReadLog(const QString &FileName, const QString &Dir = QString());

} // namespace vxtest
