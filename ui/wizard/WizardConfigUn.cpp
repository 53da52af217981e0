// The wizard's settings: the source and target records read from and
// written into the controls, the hand-over to the mapping editor, applying,
// building, loading and saving configurations, and what every showing does.
#include "WizardUn.h"

#include "WizardConnRules.h"
#include "WizardExportScript.h"
#include "WizardWidgets.h"

#include "ImpEdUnit.h"
#include "ImpEdScriptText.h"
#include "QelFileReader.h"
#include "SqlScriptRun.h"
#include "UiPrompts.h"
#include "qelDataReaderUn.h"
#include "qeltools.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
// Shorthands for the conversions between the controls' QString texts and the byte strings that the
// connection and target records store.
QByteArray ansi(const QString &S) { return WideToAnsi(S); }
QString wide(const QByteArray &S) { return AnsiToWide(S); }

// Ignores an index outside the combo's items, so a stored choice of 5 on a three-item combo keeps
// whatever entry is current.
void setIndex(QComboBox *Box, int Index)
{
    if (Index >= 0 && Index < Box->count())
        Box->setCurrentIndex(Index);
}

// Text of a configuration file: by its byte-order mark, else UTF-8 when it
// is valid UTF-8, else Windows-1252.
QString DecodeConfigText(const QByteArray &Bytes)
{
    // A recognised mark decides the decoding and is cut off first, so the text never begins with a
    // stray mark character; the UTF-8 mark is tested before the two-byte ones.
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.mid(3));
    if (Bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(Bytes.mid(2));
    if (Bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(Bytes.mid(2));
    // No mark: DecodeAnsiText fills text from the raw bytes.
    QString text;
    DecodeAnsiText(Bytes, text);
    return text;
}
} // namespace

// ---------------------------------------------------------------- source

TReaderConnection TWizardFrm::GetSourceConnection()
{
    // Starts from the stored record so that fields without a control keep their last set or loaded
    // values. The controls then overwrite every field they hold, and the result is written back,
    // so FSourceConnection matches the page after each call.
    TReaderConnection c = FSourceConnection;
    c.SourceType = SelectedSourceType();
    // An empty combo reports index -1; clamping to 0 stores the first entry rather than letting
    // uint8_t(-1) become 255.
    c.AccessVersion = uint8_t(std::max(0, cbAccessVersion->currentIndex()));
    c.ExcelVersion = uint8_t(std::max(0, cbExcelVersion->currentIndex()));
    c.FileEncoding = uint8_t(std::max(0, cbFileEncoding->currentIndex()));
    c.HeaderLines = rseHeaderLines->value();
    c.FooterLines = rseFooterLines->value();
    c.Delimited = rbDelimited->isChecked();
    c.Delimiter = ansi(cbDataDelimeter->currentText());
    c.Quote = ansi(cbDataQuote->currentText());
    c.LineTerminator = ansi(cbLineTerminator->currentText());
    c.CrossTable = StepCbx->isChecked();
    c.FirstField = StartPosition->value();
    c.Blocks = Steps->value();
    c.BlockLength = StepLength->value();
    c.FileUseMask = cbTEXTUseMask->isChecked();
    c.FileMask = ansi(TEXTMaskEdt->text());
    c.SourceFile = ansi(feText->FileName());
    c.SourceDirectory = ansi(deDBF->FileName());
    c.ServerName = ansi(cbODBC->currentText());
    c.UserName = ansi(UserEdt->text());
    c.Password = ansi(PasswordEdt->text());
    c.Database = ansi(cbDatabase2->currentText());
    // The Oracle database is picked in the same server combo, so both fields take the one text.
    c.OracleDatabase = c.ServerName;
    // SourceTable must stay one of the listed tables. It is cleared when none is listed, and
    // replaced by the first listed table when it was removed; e.g. a stored "B" with the list {A,
    // C} becomes "A".
    const QStringList tables = SourceTableItems();
    c.SourceTables = ansi(JoinTableList(tables));
    if (tables.isEmpty())
        c.SourceTable.clear();
    else if (!tables.contains(wide(c.SourceTable)))
        c.SourceTable = ansi(tables.first());
    c.SelectStatement = ansi(SelectStatementText());
    c.SourceIsTable = rbOdbcTables->isChecked();
    c.OdbcUseMask = cbODBCUseMask->isChecked();
    c.OdbcMask = ansi(ODBCMaskEdt->text());
    c.ShowSystemTables = cbShowSystemTables->isChecked();
    FSourceConnection = c;
    return c;
}

// Stores the record first so fields without a control survive to the next GetSourceConnection,
// then writes each remaining field into its control.
void TWizardFrm::SetSourceConnection(const TReaderConnection &C)
{
    FSourceConnection = C;
    // Any type without a case of its own, ODBC included, selects the ODBC button.
    switch (C.SourceType) {
    case dsText: rbText->setChecked(true); break;
    case dsExcel: rbExcel->setChecked(true); break;
    case dsAccess: rbAccess->setChecked(true); break;
    case dsDbf: rbDBF->setChecked(true); break;
    case dsSqlServer: rbMSSQL->setChecked(true); break;
    case dsOracle: rbOracle->setChecked(true); break;
    default: rbOdbc->setChecked(true); break;
    }
    // setIndex keeps the current entry when a stored index is beyond the combo's items.
    setIndex(cbAccessVersion, C.AccessVersion);
    setIndex(cbExcelVersion, C.ExcelVersion);
    setIndex(cbFileEncoding, C.FileEncoding);
    rseHeaderLines->setValue(C.HeaderLines);
    rseFooterLines->setValue(C.FooterLines);
    (C.Delimited ? rbDelimited : rbFixed)->setChecked(true);
    SetComboText(cbDataDelimeter, wide(C.Delimiter));
    SetComboText(cbDataQuote, wide(C.Quote));
    SetComboText(cbLineTerminator, wide(C.LineTerminator));
    StepCbx->setChecked(C.CrossTable);
    StartPosition->setValue(C.FirstField);
    Steps->setValue(C.Blocks);
    StepLength->setValue(C.BlockLength);
    cbTEXTUseMask->setChecked(C.FileUseMask);
    TEXTMaskEdt->setText(wide(C.FileMask));
    feText->SetFileName(wide(C.SourceFile));
    deDBF->SetFileName(wide(C.SourceDirectory));
    SetComboText(cbODBC, wide(C.ServerName));
    UserEdt->setText(wide(C.UserName));
    PasswordEdt->setText(wide(C.Password));
    SetComboText(cbDatabase2, wide(C.Database));
    // Blank names from the split list are dropped so no empty row reaches the source tables list.
    QStringList tables;
    for (const QString &t : SplitTableList(wide(C.SourceTables)))
        if (!IsBlankText(t))
            tables << t;
    // A source that lists no tables reads its one table.
    if (tables.isEmpty() && !IsBlankText(wide(C.SourceTable)))
        tables << wide(C.SourceTable);
    SetSourceTableItems(tables);
    SetSelectStatementText(wide(C.SelectStatement));
    (C.SourceIsTable ? rbOdbcTables : rbOdbcStatemet)->setChecked(true);
    cbODBCUseMask->setChecked(C.OdbcUseMask);
    ODBCMaskEdt->setText(wide(C.OdbcMask));
    cbShowSystemTables->setChecked(C.ShowSystemTables);
}

// ---------------------------------------------------------------- target

TDataTargetRec TWizardFrm::GetTargetRec()
{
    // Starts from the stored record so fields not on the page keep their values; if no
    // transformation button is checked, the stored type stays.
    TDataTargetRec r = FTargetRec;
    r.Server = ansi(cbTdServer->currentText());
    r.Database = ansi(DatabaseEd->currentText());
    r.UserName = ansi(tdUserEdt->text());
    r.Password = ansi(tdPasswordEdt->text());
    r.TargetTable = ansi(cbtdTables->currentText());
    if (rbADD->isChecked())
        r.TransformationType = ttADD;
    else if (rbADDONLY->isChecked())
        r.TransformationType = ttADDONLY;
    else if (rbADDUPDATE->isChecked())
        r.TransformationType = ttADDUPDATE;
    else if (rbUPDATE->isChecked())
        r.TransformationType = ttUPDATE;
    else if (rbDELETE->isChecked())
        r.TransformationType = ttDELETE;
    FTargetRec = r;
    return r;
}

// A transformation type without a case leaves the buttons as they were.
void TWizardFrm::SetTargetRec(const TDataTargetRec &R)
{
    FTargetRec = R;
    SetComboText(cbTdServer, wide(R.Server));
    SetComboText(DatabaseEd, wide(R.Database));
    tdUserEdt->setText(wide(R.UserName));
    tdPasswordEdt->setText(wide(R.Password));
    SetComboText(cbtdTables, wide(R.TargetTable));
    switch (R.TransformationType) {
    case ttADD: rbADD->setChecked(true); break;
    case ttADDONLY: rbADDONLY->setChecked(true); break;
    case ttADDUPDATE: rbADDUPDATE->setChecked(true); break;
    case ttUPDATE: rbUPDATE->setChecked(true); break;
    case ttDELETE: rbDELETE->setChecked(true); break;
    }
}

// Any combo text other than the two named types reads as ODBC.
TDataTargetType TWizardFrm::GetTargetDbType() const { return TargetDbTypeFromText(cbDbType->currentText()); }

void TWizardFrm::SetTargetDbType(TDataTargetType T)
{
    // Only the texts: the type-change handlers run when a user picks a type.
    const QString text = TargetDbTypeText(T);
    // The target combo and the export tab's combo always show the same type after this call.
    SetComboText(cbDbType, text);
    SetComboText(cbDbType2, text);
}

// ---------------------------------------------------------------- the mapping editor

void TWizardFrm::PushSettingsToEditor()
{
    ise->SetTargetType(GetTargetDbType());
    ise->SetTargetRec(GetTargetRec());
    ise->FUseOracleDirectPath = rbDPL->isChecked();
    // Oracle takes its commit choice from the "Commit every Array" box, other types from the
    // "Every Statement" button. Likewise the batch size below comes from the SQL Server spin for
    // SQL Server and from the array size spin otherwise.
    ise->FCommitData = ise->FTargetType == dtOracle ? cbCommit->isChecked() : RadioButton1->isChecked();
    ise->FFireTriggers = cbFireTriggers->isChecked();
    ise->FKeepIdentity = cbKeepIdentity->isChecked();
    ise->FKeepNulls = cbKeepNulls->isChecked();
    ise->FCheckConstraints = cbCheckConstraints->isChecked();
    ise->FBatchSize = ise->FTargetType == dtSqlServer ? rseBatchSize->value() : rseArraySize->value();
    ise->FSqlSeparator = cbSeparator->currentText();
    ise->UpdateTargetCaption(); // the editor's SQL runs cut at this separator
    ise->SetLogFile(feLog->FileName());
    ise->SetRejectedFile(feRejected->FileName());
    ise->FRejectedDelimiter = cbRDelimiter->currentText();
    ise->FRejectedQuote = cbRQuote->currentText();
    // Reading the source here also refreshes FSourceConnection from the controls.
    ise->SetSourceConnection(GetSourceConnection());
    ise->SetSqlBeforeText(SqlBeforeText());
    ise->SetSqlAfterText(SqlAfterText());
}

// ---------------------------------------------------------------- configurations

namespace {
// While a configuration is read without a window, what would be shown in a
// message box is kept instead, and every other question is cancelled.
class TQuietPrompts : public TUiPrompts {
public:
    // Installs itself as the prompt handler only when Active, keeping the previous one, which the
    // destructor puts back; it must therefore end within the scope that created it.
    explicit TQuietPrompts(bool Active) : FSaved(&UiPrompts()), FActive(Active)
    {
        if (FActive)
            SetUiPrompts(this);
    }
    ~TQuietPrompts() override
    {
        if (FActive)
            SetUiPrompts(FSaved);
    }
    QStringList Messages;
    QMessageBox::StandardButton MessageDlg(QWidget *, TMsgDlgType, const QString &Text,
                                           QMessageBox::StandardButtons Buttons) override
    {
        Messages << Text;
        // A box offering Ok is answered Ok and any other is cancelled; e.g. a Yes|No question
        // returns Cancel, so nothing is confirmed unseen.
        return Buttons & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Cancel;
    }
    // Each question that needs an answer reports no answer: no text, file, directory or printer.
    bool InputQuery(QWidget *, const QString &, const QString &, QString &) override { return false; }
    QString OpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString DirectoryName(QWidget *, const QString &, const QString &) override { return {}; }
    bool PrintDialog(QWidget *, QPrinter &) override { return false; }
    bool PrinterSetupDialog(QWidget *, QPrinter &) override { return false; }

private:
    TUiPrompts *FSaved;
    bool FActive;
};
} // namespace

bool TWizardFrm::ApplyConfigText(const QString &Text, QString &Msg)
{
    // Prompts are silenced only while the window is hidden; a visible wizard asks as usual. The
    // previous handler returns when quiet goes out of scope at the end of this call.
    TQuietPrompts quiet(!isVisible());
    // Another configuration is in force: no file holds it until it is loaded
    // from or saved to one, so the save page asks before replacing any.
    FOwnConfigFiles.clear();
    // Warnings of an earlier export configuration must not outlive it.
    FExportConfigWarnings.clear();
    const bool ok = Guarded(Msg, [&] {
        MScript = TextLines(Text);
        // value(0) gives an empty string for empty text, so only a first line of exactly EXPORT
        // takes the export path, and that path leaves the mapping editor untouched.
        if (MScript.value(0) == QLatin1String("EXPORT")) {
            ParseExportScript(MScript);
            return true;
        }
        // Every other text is an import configuration.
        SetExportMode(false);
        ise->ParseConnection = FParseConnection;
        // Cleared here and set again only when the script's own target is taken below.
        FListedTarget.clear();
        // Without the script's connections the wizard's target wins: the
        // editor lists its fields when they are needed, not for a target about
        // to be replaced.
        if (!FParseConnection)
            ise->SetTargetType(dtNone);
        ise->LoadScriptText(Text);
        // The script wins: its type, target and source are copied into the controls. The key is
        // then taken from those controls, so it names the target the script listed.
        if (FParseConnection) {
            SetTargetDbType(ise->FTargetType);
            SetTargetRec(ise->FTargetRec);
            SetSourceConnection(ise->GetSourceConnection());
            (ise->FUseOracleDirectPath ? rbDPL : rbCP)->setChecked(true);
            FListedTarget = ListedTargetKey();
        } else {
            // The wizard wins: its target goes back into the editor, the same three settings
            // PushSettingsToEditor sends.
            ise->SetTargetType(GetTargetDbType());
            ise->SetTargetRec(GetTargetRec());
            ise->FUseOracleDirectPath = rbDPL->isChecked();
        }
        // The configuration's source field names go with the source as the
        // wizard holds it, so the mapping page does not take it for another.
        ise->SetSourceConnection(GetSourceConnection(), true);
        // Abort on error is switched off after every load, whatever the script held.
        ise->FAbortOnError = false;
        cbCommit->setChecked(ise->FCommitData);
        (ise->FCommitData ? RadioButton1 : rbOnceCompleted)->setChecked(true);
        cbFireTriggers->setChecked(ise->FFireTriggers);
        cbKeepIdentity->setChecked(ise->FKeepIdentity);
        cbKeepNulls->setChecked(ise->FKeepNulls);
        cbCheckConstraints->setChecked(ise->FCheckConstraints);
        // Both spins take the one batch size; PushSettingsToEditor reads back only the one that
        // belongs to the target type.
        rseBatchSize->setValue(ise->FBatchSize);
        rseArraySize->setValue(ise->FBatchSize);
        SetComboText(cbSeparator, ise->FSqlSeparator);
        SetComboText(cbRDelimiter, ise->FRejectedDelimiter);
        SetComboText(cbRQuote, ise->FRejectedQuote);
        SetSqlBeforeText(ise->SqlBeforeText());
        SetSqlAfterText(ise->SqlAfterText());
        feLog->SetFileName(ise->GetLogFile());
        feRejected->SetFileName(ise->GetRejectedFile());
        return true;
    });
    // What the editor reported while reading (a target whose fields cannot be
    // listed) comes back with the result.
    if (ok && !quiet.Messages.isEmpty())
        Msg = quiet.Messages.join(QStringLiteral("\r\n"));
    return ok;
}

QString TWizardFrm::BuildConfigText()
{
    // Export mode builds from the export controls; otherwise the page's settings go to the editor
    // first so its lines reflect them. Either way MScript holds the lines afterwards, and
    // SaveConfigFile writes those.
    if (IsExportMode()) {
        BuildExportScript(MScript);
    } else {
        PushSettingsToEditor();
        MScript = ise->GetScriptLines();
    }
    return LinesText(MScript);
}

QByteArray TWizardFrm::ListedTargetKey()
{
    const TDataTargetRec t = GetTargetRec();
    // Parts are joined with NUL bytes so that, e.g., server "ab" with database "c" never equals
    // server "a" with database "bc"; the type number leads.
    return QByteArray::number(GetTargetDbType()) + '\0' + t.Server + '\0' + t.Database + '\0' + t.TargetTable;
}

bool TWizardFrm::LoadConfigFile(const QString &FileName, QString &Msg)
{
    // No name means no file to load; the call succeeds and the wizard stays as it is.
    if (FileName.isEmpty())
        return true;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Msg = QStringLiteral("Cannot open file ") + FileName + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // The whole file is decoded before anything is applied; a failed apply leaves the loaded name,
    // the save name and the title unchanged.
    const QString text = DecodeConfigText(f.readAll());
    if (!ApplyConfigText(text, Msg))
        return false;
    FLoadedConfig = FileName;
    // Added after ApplyConfigText, which cleared the list, so the file just loaded may be
    // overwritten without a question.
    FOwnConfigFiles << FileName;
    feSave->SetFileName(FileName);
    setWindowTitle(QStringLiteral("Vexmora Wizard [") + FileName + QLatin1Char(']'));
    return true;
}

bool TWizardFrm::SaveConfigFile(const QString &FileName, QString &Msg)
{
    if (FileName.isEmpty()) {
        Msg = QStringLiteral("Please give the name of the configuration file");
        return false;
    }
    // The text is built before the file is opened, so a failure here leaves any existing file
    // untouched.
    if (!Guarded(Msg, [&] {
            BuildConfigText();
            return true;
        }))
        return false;
    // The file may hold passwords: written whole or not at all, readable by its owner only.
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly)) {
        Msg = QStringLiteral("Cannot write file ") + FileName + QStringLiteral(": ") + f.errorString();
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Written as ANSI bytes; LoadConfigFile reads such a file through DecodeConfigText's fallback.
    f.write(WideToAnsi(LinesText(MScript)));
    // Only commit() replaces the file; until then the old one is intact.
    if (!f.commit()) {
        Msg = QStringLiteral("Cannot write file ") + FileName + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // A saved file counts as the wizard's own, so later saves to it need no question.
    FOwnConfigFiles << FileName;
    return true;
}

bool TWizardFrm::MayReplaceConfigFile(const QString &FileName)
{
    const QFileInfo file(FileName);
    // No name, or a file that does not exist, needs no question.
    if (FileName.isEmpty() || !file.exists())
        return true;
    // QFileInfo equality compares locations, so a differently written path to an own file also
    // passes.
    for (const QString &own : std::as_const(FOwnConfigFiles))
        if (QFileInfo(own) == file)
            return true;
    // Only Yes allows the replacement; a Yes also makes the file an own one, so the same question
    // is not asked twice.
    if (MessageDlg(this, FileName + QStringLiteral(" already exists.\nDo you want to replace it?"), mtConfirmation,
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    FOwnConfigFiles << FileName;
    return true;
}

bool TWizardFrm::feOpenAfterDialog(const QString &FileName, QString &Msg)
{
    // An empty name loads nothing but still goes on; a failed load returns before any mode
    // changes.
    if (!FileName.isEmpty() && !LoadConfigFile(FileName, Msg))
        return false;
    // Once a configuration is loaded, "create" becomes "open"; "open and run" starts the run
    // straight away.
    if (rbCreateConf->isChecked())
        rbOpenConf->setChecked(true);
    else if (rbOpenRun->isChecked())
        return StartRun(Msg);
    return true;
}

void TWizardFrm::BuildExportScript(QStringList &Lines)
{
    // For an export, the target page's connection is the database read from, so it fills the
    // export settings' source fields.
    TExportSettings s;
    const TDataTargetRec t = GetTargetRec();
    s.SourceType = TargetTypeWord(GetTargetDbType());
    s.Server = wide(t.Server);
    s.Database = wide(t.Database);
    s.UserName = wide(t.UserName);
    s.Password = wide(t.Password);
    s.SqlSeparator = cbSeparator->currentText();
    s.SourceIsTable = rbOdbcTables->isChecked();
    s.SourceTables = SourceTableItems();
    s.UseMask = cbODBCUseMask->isChecked();
    s.Mask = ODBCMaskEdt->text();
    s.ShowSystemTables = cbShowSystemTables->isChecked();
    s.SelectStatement = SelectStatementText();
    s.Delimiter = cbDataDelimeter->currentText();
    s.Quote = cbDataQuote->currentText();
    s.ExportFile = feExport->FileName();
    s.ExportDirectory = deExport->FileName();
    s.SqlBefore = SqlBeforeText();
    s.SqlAfter = SqlAfterText();
    // The free function of the same name turns the gathered settings into script lines.
    Lines = ::BuildExportScript(s);
}

void TWizardFrm::ParseExportScript(const QStringList &Lines)
{
    // The controls' current values go into the settings as starting values; the parser receives
    // them with FParseConnection, and the result is written back to the controls in full.
    SetExportMode(true);
    TExportSettings s;
    s.SourceType = cbDbType2->currentText();
    s.Server = cbServer->currentText();
    s.Database = cbDatabase->currentText();
    s.UserName = UserEd->text();
    s.Password = PasswordEd->text();
    s.SqlSeparator = cbSqlDelimiter->currentText();
    s.SourceTables = SourceTableItems();
    s.UseMask = cbODBCUseMask->isChecked();
    s.Mask = ODBCMaskEdt->text();
    s.Delimiter = cbDataDelimeter->currentText();
    s.Quote = cbDataQuote->currentText();
    s.ExportFile = feExport->FileName();
    s.ExportDirectory = deExport->FileName();
    ::ParseExportScript(Lines, FParseConnection, s);
    // Kept so the warnings from reading the script remain available until the next configuration.
    FExportConfigWarnings = s.Warnings;
    SetComboText(cbDbType2, s.SourceType);
    SetComboText(cbServer, s.Server);
    SetComboText(cbDatabase, s.Database);
    UserEd->setText(s.UserName);
    PasswordEd->setText(s.Password);
    SetComboText(cbSqlDelimiter, s.SqlSeparator);
    SetSourceTableItems(s.SourceTables);
    cbODBCUseMask->setChecked(s.UseMask);
    ODBCMaskEdt->setText(s.Mask);
    SetSelectStatementText(s.SelectStatement);
    SetComboText(cbDataDelimeter, s.Delimiter);
    SetComboText(cbDataQuote, s.Quote);
    feExport->SetFileName(s.ExportFile);
    deExport->SetFileName(s.ExportDirectory);
    SetSqlBeforeText(s.SqlBefore);
    SetSqlAfterText(s.SqlAfter);
    // The export tab's database is copied to the target page, which GetTargetRec below reads.
    CopyDatabaseTabToTarget();
    (s.SourceIsTable ? rbOdbcTables : rbOdbcStatemet)->setChecked(true);
    // Refreshes FTargetRec from the target controls just filled.
    SetTargetRec(GetTargetRec());
}

// ---------------------------------------------------------------- showing

void TWizardFrm::FormShow()
{
    Version->setText(QStringLiteral(VX_VERSION_TEXT));
    // Runs on every showing, not only the first.
    ise->HideStandaloneParts();
    // A run's failure is reported for the showing it ran in.
    FRunFailure.clear();
    // A configuration named on the host's command line is run at every showing.
    const QString config = HostConfigArgument();
    // Without a command-line configuration, a showing only resets the run failure.
    if (config.isEmpty())
        return;
    QString msg;
    // A failed load is kept in FRunFailure and shown, and no run is scheduled.
    if (!LoadConfigFile(config, msg)) {
        FRunFailure = msg;
        ShowError(this, msg);
        return;
    }
    // Same as after the open dialog: a loaded configuration turns "create" into "open".
    if (rbCreateConf->isChecked())
        rbOpenConf->setChecked(true);
    feOpen->SetFileName(config);
    // The log and rejected files take the configuration's name with the extension changed to .log
    // and .tab.
    feLog->SetFileName(ChangeFileExt(config, QStringLiteral(".log")));
    feRejected->SetFileName(ChangeFileExt(config, QStringLiteral(".tab")));
    // Scheduled rather than run here, after every setting of the load has reached the controls.
    ScheduleRun();
}
