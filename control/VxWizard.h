#pragma once
// The control object behind the COM face. Until the wizard form is part of
// the library it is a plain property store: every property keeps what is put,
// and the operations that need the wizard report that it is not available.

#include "QelTypes.h"

#include <QString>
#include <cstdint>

class TVxWizard {
public:
    // Published properties, in declaration order; all start false, 0, empty or ordinal 0.
    bool SourceConnectionEnabled = false;
    bool TargetConnectionEnabled = false;
    bool ImportConnectionEnabled = false;
    bool ParseConnection = false;
    TOperationType OperationType = otImport;
    TDataSourceType ImportSourceType = dsNone;
    QString OdbcSourceDsnName;
    QString OdbcSourceUserName;
    QString OdbcSourcePassword;
    QString OdbcSourceTable;
    QString OdbcSourceTables;
    bool OdbcSourceIsTable = false;
    QString OdbcSourceSelectStatement;
    bool OdbcSourceUseMask = false;
    bool OdbcSourceShowSystemTables = false;
    QString OdbcSourceMask;
    QString SourceFile;
    bool SourceFileIsDelimited = false;
    QString SourceFileDelimiter;
    QString SourceFileQuote;
    uint32_t SourceFileHeaderLines = 0;
    uint32_t SourceFileFooterLines = 0;
    bool SourceFileIsCrossTable = false;
    uint32_t SourceFileFirstField = 0;
    uint32_t SourceFileBlocks = 0;
    uint32_t SourceFileBlockLength = 0;
    bool SourceFileUseMask = false;
    QString SourceFileMask;
    TDataTargetType ImportTargetType = dtNone;
    QString TargetServerName;
    QString TargetDatabase;
    QString TargetUserName;
    QString TargetPassword;
    QString TargetTable;
    TTransformationType TransformationType = ttADD;
    QString RejectedRecordsFile;
    QString RejectedRecordsDelimeter;
    QString RejectedRecordsQualifier;
    bool RejectedEnabled = false;
    TDataTargetType ExportSourceType = dtNone;
    QString ExportSourceServerName;
    QString ExportSourceDatabase;
    QString ExportSourceUserName;
    QString ExportSourcePassword;
    bool ExportSourceIsTable = false;
    QString ExportSourceTables;
    QString ExportSourceSelectStatement;
    bool ExportSourceUseMask = false;
    QString ExportSourceMask;
    QString ExportFile;
    QString ExportDirectory;
    QString ExportFileDelimeter;
    QString ExportFileQualifier;
    QString LogFile;
    bool LoggingEnabled = false;
    QString SqlBefore;
    QString SqlAfter;
    QString SqlDelimiter;
    bool ShowWelcomePage = false;
    bool ShowLoadPage = false;
    bool ShowSavePage = false;
    bool ShowSqlBeforePage = false;
    bool ShowSqlAfterPage = false;
    bool ShowBanner = false;
    QString WizardImage;
    // The panel's visibility; the control starts hidden.
    bool Visible = false;

    // Operations that drive the wizard; each throws on failure.
    void ShowWizard();
    void OpenScript();
    void Execute();
    void SetScript(const QString &script);
    QString GetScript();
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName);
    void ShowAboutBox();
};
