#pragma once
// TVxWizard: the control object behind the COM face. It keeps every
// published property in a plain field, owns the small panel a host embeds
// and the wizard form it drives, and reads and writes its persisted state.
// Every member copies the properties into the wizard (ApplyToWizard), acts,
// and copies the wizard's state back (ReadFromWizard); a member that fails
// stops at once and leaves the properties as they were.

#include "QelTypes.h"

#include <QByteArray>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>

class QWidget;
class TWizardFrm;

// The published properties in declaration order, which is also the order of
// the persisted state: P(type, name).
#define VX_WIZARD_PROPERTIES(P)                                                                    \
    P(bool, SourceConnectionEnabled)                                                               \
    P(bool, TargetConnectionEnabled)                                                               \
    P(bool, ImportConnectionEnabled)                                                               \
    P(bool, ParseConnection)                                                                       \
    P(TOperationType, OperationType)                                                               \
    P(TDataSourceType, ImportSourceType)                                                           \
    P(QString, OdbcSourceDsnName)                                                                  \
    P(QString, OdbcSourceUserName)                                                                 \
    P(QString, OdbcSourcePassword)                                                                 \
    P(QString, OdbcSourceTable)                                                                    \
    P(QString, OdbcSourceTables)                                                                   \
    P(bool, OdbcSourceIsTable)                                                                     \
    P(QString, OdbcSourceSelectStatement)                                                          \
    P(bool, OdbcSourceUseMask)                                                                     \
    P(bool, OdbcSourceShowSystemTables)                                                            \
    P(QString, OdbcSourceMask)                                                                     \
    P(QString, SourceFile)                                                                         \
    P(bool, SourceFileIsDelimited)                                                                 \
    P(QString, SourceFileDelimiter)                                                                \
    P(QString, SourceFileQuote)                                                                    \
    P(uint32_t, SourceFileHeaderLines)                                                             \
    P(uint32_t, SourceFileFooterLines)                                                             \
    P(bool, SourceFileIsCrossTable)                                                                \
    P(uint32_t, SourceFileFirstField)                                                              \
    P(uint32_t, SourceFileBlocks)                                                                  \
    P(uint32_t, SourceFileBlockLength)                                                             \
    P(bool, SourceFileUseMask)                                                                     \
    P(QString, SourceFileMask)                                                                     \
    P(TDataTargetType, ImportTargetType)                                                           \
    P(QString, TargetServerName)                                                                   \
    P(QString, TargetDatabase)                                                                     \
    P(QString, TargetUserName)                                                                     \
    P(QString, TargetPassword)                                                                     \
    P(QString, TargetTable)                                                                        \
    P(TTransformationType, TransformationType)                                                     \
    P(QString, RejectedRecordsFile)                                                                \
    P(QString, RejectedRecordsDelimeter)                                                           \
    P(QString, RejectedRecordsQualifier)                                                           \
    P(bool, RejectedEnabled)                                                                       \
    P(TDataTargetType, ExportSourceType)                                                           \
    P(QString, ExportSourceServerName)                                                             \
    P(QString, ExportSourceDatabase)                                                               \
    P(QString, ExportSourceUserName)                                                               \
    P(QString, ExportSourcePassword)                                                               \
    P(bool, ExportSourceIsTable)                                                                   \
    P(QString, ExportSourceTables)                                                                 \
    P(QString, ExportSourceSelectStatement)                                                        \
    P(bool, ExportSourceUseMask)                                                                   \
    P(QString, ExportSourceMask)                                                                   \
    P(QString, ExportFile)                                                                         \
    P(QString, ExportDirectory)                                                                    \
    P(QString, ExportFileDelimeter)                                                                \
    P(QString, ExportFileQualifier)                                                                \
    P(QString, LogFile)                                                                            \
    P(bool, LoggingEnabled)                                                                        \
    P(QString, SqlBefore)                                                                          \
    P(QString, SqlAfter)                                                                           \
    P(QString, SqlDelimiter)                                                                       \
    P(bool, ShowWelcomePage)                                                                       \
    P(bool, ShowLoadPage)                                                                          \
    P(bool, ShowSavePage)                                                                          \
    P(bool, ShowSqlBeforePage)                                                                     \
    P(bool, ShowSqlAfterPage)                                                                      \
    P(bool, ShowBanner)                                                                            \
    P(QString, WizardImage)

class TVxWizard;

// The interface's Visible: the panel's own visibility, not a stored field.
class TVxPanelVisibility {
public:
    explicit TVxPanelVisibility(TVxWizard &Owner) : FOwner(Owner) {}
    operator bool() const;
    TVxPanelVisibility &operator=(bool Visible);

private:
    TVxWizard &FOwner;
};

// The published properties as plain fields; each starts false, 0, empty or
// at ordinal 0.
struct TVxWizardProperties {
#define VX_DECLARE_FIELD(type, name) type name{};
    VX_WIZARD_PROPERTIES(VX_DECLARE_FIELD)
#undef VX_DECLARE_FIELD
};

// The names of the engine's enumeration values, by ordinal ("dtOracle").
std::span<const char *const> EnumValueNames(TOperationType);
std::span<const char *const> EnumValueNames(TDataSourceType);
std::span<const char *const> EnumValueNames(TDataTargetType);
std::span<const char *const> EnumValueNames(TTransformationType);

class TVxWizard : public TVxWizardProperties {
public:
    TVxWizard();
    ~TVxWizard();
    TVxWizard(const TVxWizard &) = delete;
    TVxWizard &operator=(const TVxWizard &) = delete;

    TVxPanelVisibility Visible{*this};

    // The panel a host embeds: caption "VxWizardX", 20 by 20, hidden. Once
    // attached, the host's widget tree owns it and may delete it at any time;
    // attaching again then makes a new one. A panel without a parent is never
    // shown as a window of its own.
    QLabel *Panel() const { return FPanel; }
    void SetParentWidget(QWidget *Parent);
    void SetBounds(const QRect &Bounds);
    QRect Bounds() const;
    bool PanelVisible() const;
    void SetPanelVisible(bool Visible);

    // The persisted state: a component stream beginning with "TPF0". Load
    // throws on a damaged stream and then changes nothing.
    QByteArray SaveState() const;
    void LoadState(const QByteArray &State);

    // The members of the interface; each throws on failure.
    void ShowWizard();
    void OpenScript();
    void Execute();
    void SetScript(const QString &Script);
    QString GetScript();
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName);
    void ShowAboutBox();

    // The wizard form: made by the first member that needs it, kept (hidden
    // between calls) until the control goes.
    TWizardFrm *Wizard() const { return FWizard.get(); }
    TWizardFrm &EnsureWizard();
    // Writes the flags, the picture and the properties of the group that
    // OperationType chooses, then the common ones, and makes the first
    // enabled page active.
    TWizardFrm &ApplyToWizard();
    // Reads back the properties of that group and the common ones.
    void ReadFromWizard();

private:
    void CreatePanel();
    void ApplyImportGroup(TWizardFrm &W);
    void ApplyExportGroup(TWizardFrm &W);
    void ReadImportGroup(TWizardFrm &W);
    void ReadExportGroup(TWizardFrm &W);

    std::unique_ptr<TWizardFrm> FWizard;

    QPointer<QLabel> FPanel;
    QRect FBounds{0, 0, 20, 20}; // kept for a host that deleted the panel
    bool FPanelVisible = false;  // while the panel has no parent
};
