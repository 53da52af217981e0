// The wizard's collecting pages (load, operation, source type, source file,
// format, cross table, transformation, mapping, SQL, export file, logging,
// save): their controls, the source-type rules, the mode switch and the
// Next checks.
#include "WizardUn.h"

#include "WizardConnRules.h"
#include "WizardShell.h"
#include "WizardWidgets.h"

#include "QelFileReader.h"
#include "ImpEdUnit.h"
#include "SqlEditorUn.h"
#include "UiPrompts.h"
#include "qeltools.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <Qsci/qsciscintilla.h>
#include <QStackedWidget>
#include <QTimer>

// Builds a named combo of one of three kinds. ckList gives a fixed list; any other kind gives an
// editable box, read-only when the kind is ckReadOnlyText. Items are added before Shown is
// applied, so a list combo can select Shown among them. A null Shown keeps whatever addItems left
// current.
QComboBox *NewCombo(QWidget *Parent, const char *Name, const QStringList &Items, TComboKind Kind,
                    const QString &Shown)
{
    auto *c = Named(new QComboBox(Parent), Name);
    c->setEditable(Kind != ckList);
    if (Kind != ckList) {
        // NoInsert keeps text typed and confirmed with Enter out of the item list, so the list
        // stays the preset choices.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->lineEdit()->setReadOnly(Kind == ckReadOnlyText);
        // A long text set by a configuration shows its beginning, not its end.
        QObject::connect(c, &QComboBox::editTextChanged, c, [c] {
            // Only resets when the user is not typing; otherwise every keystroke would throw the
            // cursor back to the start.
            if (!c->lineEdit()->hasFocus())
                c->lineEdit()->setCursorPosition(0);
        });
    }
    c->addItems(Items);
    // isNull, not isEmpty: an empty but non-null Shown is still applied and clears an editable
    // box.
    if (!Shown.isNull())
        SetComboText(c, Shown);
    c->setMinimumWidth(120);
    return c;
}

// An editable box takes any text. A list box switches only to an item whose text matches exactly,
// case included, and otherwise keeps its current item, so an unknown value is dropped without a
// message.
void SetComboText(QComboBox *Box, const QString &Text)
{
    if (Box->isEditable()) {
        Box->setEditText(Text);
        return;
    }
    const int i = Box->findText(Text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0)
        Box->setCurrentIndex(i);
}

// Every page built with this gets 24/16/24/12 margins and 10-pixel spacing. Mapping and the SQL
// pages use their own 4-pixel layouts instead, so their frames fill the page.
QVBoxLayout *PageLayout(QWidget *Page)
{
    auto *l = new QVBoxLayout(Page);
    l->setContentsMargins(24, 16, 24, 12);
    l->setSpacing(10);
    return l;
}

namespace {
// A group with a form layout; rows are added by the caller.
QFormLayout *FormIn(QGroupBox *G)
{
    // Right-aligned labels and growing fields give every group's rows one look.
    auto *f = new QFormLayout(G);
    f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    f->setHorizontalSpacing(10);
    return f;
}

QGroupBox *RadioGroup(QWidget *Parent, const QString &Caption, std::initializer_list<QRadioButton *> Radios)
{
    auto *g = NewGroup(Parent, Caption);
    auto *l = new QVBoxLayout(g);
    l->setSpacing(8);
    for (QRadioButton *r : Radios) {
        // Radios are created on the page; moving them into the group makes Qt's auto-exclusivity
        // apply among the group's buttons only.
        r->setParent(g);
        l->addWidget(r);
    }
    return g;
}

QWidget *FileGroup(QWidget *Parent, const QString &Caption, TFileNameEdit *Edit)
{
    // Wraps a single file edit in a captioned group; the edit is reparented into it.
    auto *g = NewGroup(Parent, Caption);
    auto *l = new QVBoxLayout(g);
    Edit->setParent(g);
    l->addWidget(Edit);
    return g;
}

// Shared by the format page and the rejected-records format; the tab character is offered as the
// word "TAB".
const QStringList kDelimiters = {",", ";", "/", "\\", "|", "TAB"};
const QStringList kQuotes = {"'", "\""};

// Reads a text file to show it; large files show their beginning only, so
// the page never stalls.
QString ReadTextForView(const QString &FileName)
{
    // 1 << 20 is 1,048,576 bytes. Reading stops there even inside a line, so a large file shows a
    // cut last line. A file that cannot be opened shows an empty view.
    constexpr qint64 kMaxShown = 1 << 20;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text;
    DecodeAnsiText(f.read(kMaxShown), text);
    return text;
}
} // namespace

// Creates the collecting pages in wizard order, stores each control in its member, and wires the
// slots. The handlers below use these members, so this must run before any of them. Each radio
// group's first button is created checked, so a fresh wizard starts as a new text-file import with
// "Add Records".
void TWizardFrm::BuildCollectingPages()
{
    // ---- 1 welcome
    {
        QWidget *p = AddPage(wpWelcome);
        QVBoxLayout *l = PageLayout(p);
        auto *intro = new QLabel(p);
        intro->setTextFormat(Qt::PlainText);
        intro->setWordWrap(true);
        // Plain text format, so the text is shown literally and never read as rich text.
        intro->setText(QStringLiteral(
            "This Wizard helps you to load and export data from/into various datasources\n"
            "such as delimited and fixed width files, Oracle, MS Sql Server, Excel ,Acess, DBF or ODBC data source\n"
            "into/from Oracle, MS SQL Server or any ODBC compliant database"));
        l->addSpacing(12);
        l->addWidget(intro);
        l->addSpacing(12);
        l->addWidget(new QLabel(QStringLiteral("Click next to start working with the wizard"), p));
        l->addStretch(1);
        auto *g = NewGroup(p, QStringLiteral("Product Information:"));
        QFormLayout *f = FormIn(g);
        Version = Named(new QLabel(g), "Version");
        f->addRow(QStringLiteral("Version:"), Version);
        l->addWidget(g);
    }
    // ---- 2 load configuration
    {
        QWidget *p = AddPage(wpOpen);
        QVBoxLayout *l = PageLayout(p);
        rbCreateConf = NewRadio(p, "rbCreateConf", QStringLiteral("Create new configuration"), true);
        rbOpenConf = NewRadio(p, "rbOpenConf", QStringLiteral("Open configuration"));
        rbOpenRun = NewRadio(p, "rbOpenRun", QStringLiteral("Open Configuration and Run"));
        l->addWidget(RadioGroup(p, QStringLiteral("Operation:"), {rbCreateConf, rbOpenConf, rbOpenRun}));
        feOpen = Named(new TFileNameEdit(TFileNameEdit::fkOpenFile, QStringLiteral("Configuration File"), p), "feOpen");
        l->addWidget(FileGroup(p, QStringLiteral("File Name:"), feOpen));
        l->addStretch(1);
        connect(feOpen, &TFileNameEdit::afterDialog, this, [this](const QString &Name) {
            GuardSlot(this, [&] {
                QString msg;
                // The message box appears only when loading fails and leaves a message; a false
                // result with an empty message shows nothing.
                if (!feOpenAfterDialog(Name, msg) && !msg.isEmpty())
                    ShowError(this, msg);
            });
        });
    }
    // ---- 3 operation type
    {
        QWidget *p = AddPage(wpOperationType);
        QVBoxLayout *l = PageLayout(p);
        rbImport = NewRadio(p, "rbImport", QStringLiteral("Import Data"), true);
        rbExport = NewRadio(p, "rbExport", QStringLiteral("Export Data"));
        l->addWidget(RadioGroup(p, QStringLiteral("Operation Type:"), {rbImport, rbExport}));
        l->addStretch(1);
    }
    // ---- 4 data source type
    {
        QWidget *p = AddPage(wpDSType);
        QVBoxLayout *l = PageLayout(p);
        rbText = NewRadio(p, "rbText", QStringLiteral("Text File(s)"), true);
        rbExcel = NewRadio(p, "rbExcel", QStringLiteral("Excel File(s)"));
        rbOdbc = NewRadio(p, "rbOdbc", QStringLiteral("ODBC"));
        rbAccess = NewRadio(p, "rbAccess", QStringLiteral("Access File(s)"));
        rbDBF = NewRadio(p, "rbDBF", QStringLiteral("DBF File(s)"));
        rbMSSQL = NewRadio(p, "rbMSSQL", QStringLiteral("MS SQL Server"));
        rbOracle = NewRadio(p, "rbOracle", QStringLiteral("Oracle"));
        l->addWidget(RadioGroup(p, QStringLiteral("Data Source:"),
                                {rbText, rbExcel, rbOdbc, rbAccess, rbDBF, rbMSSQL, rbOracle}));
        l->addStretch(1);
    }
    // ---- 5 source file
    {
        QWidget *p = AddPage(wpUseMask);
        QVBoxLayout *l = PageLayout(p);
        pcSourceFile = Named(new QStackedWidget(p), "pcSourceFile");
        auto *tsText = Named(new QWidget(pcSourceFile), "tsSourceText");
        auto *tl = new QVBoxLayout(tsText);
        tl->setContentsMargins(0, 0, 0, 0);
        feText = Named(new TFileNameEdit(TFileNameEdit::fkOpenFile, QStringLiteral("Source File"), tsText), "feText");
        tl->addWidget(FileGroup(tsText, QStringLiteral("File Name:"), feText));
        auto *tsDbf = Named(new QWidget(pcSourceFile), "tsSourceDBF");
        auto *dl = new QVBoxLayout(tsDbf);
        dl->setContentsMargins(0, 0, 0, 0);
        deDBF = Named(new TFileNameEdit(TFileNameEdit::fkDirectory, QStringLiteral("Directory Name"), tsDbf), "deDBF");
        dl->addWidget(FileGroup(tsDbf, QStringLiteral("Directory Name:"), deDBF));
        // Stack index 0 is the file tab and index 1 the folder tab. rbTextClick selects by this
        // order, and UseMaskPNextButtonClick treats index 0 as the tab that needs a file name.
        pcSourceFile->addWidget(tsText);
        pcSourceFile->addWidget(tsDbf);
        pcSourceFile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        l->addWidget(pcSourceFile);

        auto *row = new QHBoxLayout;
        gbFilesMask = NewGroup(p, QString(), "gbFilesMask");
        QFormLayout *mf = FormIn(gbFilesMask);
        TEXTMaskEdt = NewEdit(gbFilesMask, "TEXTMaskEdt", QStringLiteral("Mask"));
        cbTEXTUseMask = NewCheck(gbFilesMask, "cbTEXTUseMask", QStringLiteral("Use Mask to find files to load"));
        mf->addRow(QStringLiteral("Mask:"), TEXTMaskEdt);
        mf->addRow(QString(), cbTEXTUseMask);
        row->addWidget(gbFilesMask, 2);
        gbVersion = NewGroup(p, QStringLiteral("Version:"), "gbVersion");
        auto *vl = new QVBoxLayout(gbVersion);
        // Both version combos start on their 2007 entry. UseMaskPEnterPage shows only the one that
        // matches the source type.
        cbExcelVersion = NewCombo(gbVersion, "cbExcelVersion", {"Excel 3.0-2003", "Excel 2007"}, ckList, "Excel 2007");
        cbAccessVersion =
            NewCombo(gbVersion, "cbAccessVersion", {"Access 4.0-2003", "Access 2007"}, ckList, "Access 2007");
        vl->addWidget(cbExcelVersion);
        vl->addWidget(cbAccessVersion);
        vl->addStretch(1);
        row->addWidget(gbVersion, 1);
        l->addLayout(row);

        smEditor = Named(new QPlainTextEdit(p), "smEditor");
        smEditor->setReadOnly(true);
        smEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
        smEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        l->addWidget(smEditor, 1);
        // Without the file's text (workbooks, databases, folders) the groups stay at the top.
        for (QGroupBox *g : {gbFilesMask, gbVersion})
            g->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        l->addStretch(0);
        // Every tab change, including the ones rbTextClick makes, shows or hides the mask group
        // through tsSourceDBFShow.
        connect(pcSourceFile, &QStackedWidget::currentChanged, this, [this] { tsSourceDBFShow(); });
        connect(feText, &TFileNameEdit::afterDialog, this,
                [this](const QString &Name) { GuardSlot(this, [&] { feTextAfterDialog(Name); }); });
        // A name typed over the old one (then Enter, Tab or a click elsewhere) shows as a chosen one does.
        connect(feText->Edit(), &QLineEdit::editingFinished, this, [this] {
            // Comparing with FShownSourceFile keeps a plain focus change from re-reading the file
            // already shown; ShowSourceFile keeps that field current.
            if (feText->FileName() != FShownSourceFile)
                GuardSlot(this, [&] { feTextAfterDialog(feText->FileName()); });
        });
    }
    // ---- 6 format
    {
        QWidget *p = AddPage(wpTextExcel);
        QVBoxLayout *l = PageLayout(p);
        rgDataFormat = NewGroup(p, QStringLiteral("File Format:"), "rgDataFormat");
        auto *fl = new QHBoxLayout(rgDataFormat);
        rbFixed = NewRadio(rgDataFormat, "rbFixed", QStringLiteral("Fixed"), true);
        rbDelimited = NewRadio(rgDataFormat, "rbDelimited", QStringLiteral("Delimited"));
        cbFileEncoding = NewCombo(rgDataFormat, "cbFileEncoding", {"Auto", "Ansi", "UTF-8", "UTF-16LE ", "UTF-16BE"},
                                  ckList, "Auto");
        fl->addWidget(rbFixed);
        fl->addSpacing(12);
        fl->addWidget(rbDelimited);
        fl->addStretch(1);
        fl->addWidget(new QLabel(QStringLiteral("File Encoding:"), rgDataFormat));
        fl->addWidget(cbFileEncoding);
        l->addWidget(rgDataFormat);

        gbFormat = NewGroup(p, QString(), "gbFormat");
        QFormLayout *ff = FormIn(gbFormat);
        // The delimiter and quote boxes are editable, so any text, not only a listed one, can be
        // entered and saved.
        cbDataDelimeter = NewCombo(gbFormat, "cbDataDelimeter", kDelimiters, ckText, ",");
        cbDataQuote = NewCombo(gbFormat, "cbDataQuote", kQuotes, ckText, "'");
        cbLineTerminator = NewCombo(gbFormat, "cbLineTerminator", {"{CR}+{LF}", "{LF}", "{CR}"}, ckText, "{CR}+{LF}");
        ff->addRow(QStringLiteral("Delimiter:"), cbDataDelimeter);
        ff->addRow(QStringLiteral("Text Qualifier:"), cbDataQuote);
        ff->addRow(QStringLiteral("Line Terminator:"), cbLineTerminator);
        l->addWidget(gbFormat);

        gbLines = NewGroup(p, QStringLiteral("Lines to Skip:"), "gbLines");
        QFormLayout *lf = FormIn(gbLines);
        // The header and footer counts run from 0 to 1,000,000 and start at 0.
        rseHeaderLines = NewSpin(gbLines, "rseHeaderLines", 0, 1000000, 0);
        rseFooterLines = NewSpin(gbLines, "rseFooterLines", 0, 1000000, 0);
        lf->addRow(QStringLiteral("Header:"), rseHeaderLines);
        lf->addRow(QStringLiteral("Footer:"), rseFooterLines);
        l->addWidget(gbLines);
        l->addStretch(1);
    }
    // ---- 7 cross table
    {
        QWidget *p = AddPage(wpCrossTable);
        QVBoxLayout *l = PageLayout(p);
        StepCbx = NewCheck(p, "StepCbx", QStringLiteral("Source File is a Cross Table:"));
        l->addWidget(StepCbx);
        gbSteps = NewGroup(p, QString(), "gbSteps");
        QFormLayout *f = FormIn(gbSteps);
        // The cross-table spins start at 1 and cannot go below it, so a block count or length of
        // zero cannot be entered.
        StartPosition = NewSpin(gbSteps, "StartPosition", 1, 1000000, 1);
        StartPosition->setToolTip(QStringLiteral("First Field No within the Cross Table"));
        Steps = NewSpin(gbSteps, "Steps", 1, 1000000, 1);
        Steps->setToolTip(QStringLiteral("Number of blocks within the Cross Table"));
        StepLength = NewSpin(gbSteps, "StepLength", 1, 1000000, 1);
        StepLength->setToolTip(QStringLiteral("Block Length"));
        f->addRow(QStringLiteral("First Field:"), StartPosition);
        f->addRow(QStringLiteral("Blocks:"), Steps);
        f->addRow(QStringLiteral("Block Length:"), StepLength);
        l->addWidget(gbSteps);
        l->addStretch(1);
    }
    // ---- 12 transformations
    {
        QWidget *p = AddPage(wpTransformations);
        QVBoxLayout *l = PageLayout(p);
        rbADD = NewRadio(p, "rbADD", QStringLiteral("Add Records"), true);
        rbADDUPDATE = NewRadio(p, "rbADDUPDATE", QStringLiteral("Add New And Update Old Records"));
        rbUPDATE = NewRadio(p, "rbUPDATE", QStringLiteral("Update Records"));
        rbDELETE = NewRadio(p, "rbDELETE", QStringLiteral("Delete Records"));
        rbADDONLY = NewRadio(p, "rbADDONLY", QStringLiteral("Add NEW Records"));
        l->addWidget(RadioGroup(p, QStringLiteral("Transformation Type:"),
                                {rbADD, rbADDUPDATE, rbUPDATE, rbDELETE, rbADDONLY}));
        l->addStretch(1);
    }
    // ---- 13 mapping: the editor frame fills the page
    {
        QWidget *p = AddPage(wpMapping);
        auto *l = new QVBoxLayout(p);
        l->setContentsMargins(4, 4, 4, 4);
        // The mapping frame fills the page; MappingPEnterPage refreshes it each time the page is
        // entered.
        ise = Named(new TImpEdFrm(p), "ise");
        l->addWidget(ise);
    }
    // ---- 15, 16 SQL before and after
    {
        // One loop builds both SQL pages; only the object name, the print title and the member
        // that receives the frame differ.
        for (TWizardPage page : {wpSqlBefore, wpSqlAfter}) {
            QWidget *p = AddPage(page);
            auto *l = new QVBoxLayout(p);
            l->setContentsMargins(4, 4, 4, 4);
            auto *e = new TSqlEditorFrm(p);
            e->setObjectName(page == wpSqlBefore ? QStringLiteral("SqlEditorBefore") : QStringLiteral("SqlEditorAfter"));
            e->PrintTitle = page == wpSqlBefore ? QStringLiteral("Sql Before") : QStringLiteral("Sql After");
            l->addWidget(e);
            (page == wpSqlBefore ? SqlEditorBefore : SqlEditorAfter) = e;
        }
    }
    // ---- 17 export file
    {
        QWidget *p = AddPage(wpTargetFile);
        QVBoxLayout *l = PageLayout(p);
        pcExport = Named(new QStackedWidget(p), "pcExport");
        auto *tsDir = Named(new QWidget(pcExport), "tsExportDirectory");
        auto *dl = new QVBoxLayout(tsDir);
        dl->setContentsMargins(0, 0, 0, 0);
        deExport = Named(new TFileNameEdit(TFileNameEdit::fkDirectory, QStringLiteral("Export Directory"), tsDir), "deExport");
        dl->addWidget(FileGroup(tsDir, QStringLiteral("Directory Name:"), deExport));
        dl->addStretch(1);
        auto *tsFile = Named(new QWidget(pcExport), "tsExportFile");
        auto *fl = new QVBoxLayout(tsFile);
        fl->setContentsMargins(0, 0, 0, 0);
        feExport = Named(new TFileNameEdit(TFileNameEdit::fkSaveFile, QStringLiteral("Source File"), tsFile), "feExport");
        feExport->SetFilter(QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*"));
        fl->addWidget(FileGroup(tsFile, QStringLiteral("File Name:"), feExport));
        fl->addStretch(1);
        // Index 0 is the directory tab and index 1 the file tab. Nothing on this page switches
        // between them.
        pcExport->addWidget(tsDir);
        pcExport->addWidget(tsFile);
        l->addWidget(pcExport);
        l->addStretch(1);
    }
    // ---- 18 logging
    {
        QWidget *p = AddPage(wpLogging);
        QVBoxLayout *l = PageLayout(p);
        cbLogFile = NewCheck(p, "cbLogFile", QStringLiteral("Create Log File"), true);
        gbLogFile = NewGroup(p, QString(), "gbLogFile");
        QFormLayout *lf = FormIn(gbLogFile);
        feLog = Named(new TFileNameEdit(TFileNameEdit::fkSaveFile, QStringLiteral("Log File"), gbLogFile), "feLog");
        lf->addRow(QStringLiteral("File Name:"), feLog);
        cbRejectedRecords = NewCheck(p, "cbRejectedRecords", QStringLiteral("Create Rejected Records File"), true);
        gbRejectedFile = NewGroup(p, QString(), "gbRejectedFile");
        QFormLayout *rf = FormIn(gbRejectedFile);
        feRejected = Named(new TFileNameEdit(TFileNameEdit::fkSaveFile, QStringLiteral("Rejected Records File"),
                                             gbRejectedFile),
                           "feRejected");
        rf->addRow(QStringLiteral("File Name:"), feRejected);
        auto *format = NewGroup(gbRejectedFile, QStringLiteral("File Format:"));
        QFormLayout *ff = FormIn(format);
        cbRDelimiter = NewCombo(format, "cbRDelimiter", kDelimiters, ckText, ",");
        cbRQuote = NewCombo(format, "cbRQuote", kQuotes, ckText, "'");
        ff->addRow(QStringLiteral("Delimiter:"), cbRDelimiter);
        ff->addRow(QStringLiteral("Text Qualifier:"), cbRQuote);
        // The format group sits inside gbRejectedFile, so its delimiter and quote are disabled or
        // hidden together with that group, by the checkbox or by export mode.
        rf->addRow(format);
        l->addWidget(cbRejectedRecords);
        l->addWidget(gbRejectedFile);
        l->addSpacing(8);
        l->addWidget(cbLogFile);
        l->addWidget(gbLogFile);
        l->addStretch(1);
        // Both checkboxes start checked and toggled fires only on a change, so both groups start
        // enabled.
        connect(cbLogFile, &QCheckBox::toggled, gbLogFile, &QWidget::setEnabled);
        connect(cbRejectedRecords, &QCheckBox::toggled, gbRejectedFile, &QWidget::setEnabled);
    }
    // ---- 23 save
    {
        QWidget *p = AddPage(wpSave);
        QVBoxLayout *l = PageLayout(p);
        feSave = Named(new TFileNameEdit(TFileNameEdit::fkSaveFile, QStringLiteral("Configuration File"), p), "feSave");
        l->addWidget(FileGroup(p, QStringLiteral("File Name:"), feSave));
        // The save dialog has asked already before a chosen file is replaced.
        connect(feSave, &TFileNameEdit::afterDialog, this, [this](const QString &Name) { FOwnConfigFiles << Name; });
        cbSave = NewCheck(p, "cbSave", QStringLiteral("Save Settings to a file"), true);
        l->addWidget(cbSave);
        l->addStretch(1);
    }

}

// ---------------------------------------------------------------- source-type rules

TDataSourceType TWizardFrm::SelectedSourceType() const
{
    // Tests the radios in a fixed order and returns the first one checked. ODBC is the fallback,
    // so rbOdbc needs no test, and a state with none checked also reads as ODBC.
    if (rbText->isChecked())
        return dsText;
    if (rbExcel->isChecked())
        return dsExcel;
    if (rbAccess->isChecked())
        return dsAccess;
    if (rbDBF->isChecked())
        return dsDbf;
    if (rbMSSQL->isChecked())
        return dsSqlServer;
    if (rbOracle->isChecked())
        return dsOracle;
    return dsODBC;
}

void TWizardFrm::rbTextClick()
{
    // Which pages show follows from the page rule; here the rest of what the type decides.
    const TDataSourceType t = SelectedSourceType();
    // Text, Excel and Access are file sources and get the file tab. DBF and the database types get
    // the folder tab, and the format page title is left as it was.
    if (t == dsText || t == dsExcel || t == dsAccess) {
        SetPageTitle(wpTextExcel, QStringLiteral("File Format"));
        pcSourceFile->setCurrentIndex(0);
    } else {
        pcSourceFile->setCurrentIndex(1);
    }
    // Only the three file types set a filter; the other types keep the last one set.
    if (t == dsText)
        feText->SetFilter(QStringLiteral("All files (*.*)|*.*"));
    else if (t == dsExcel)
        feText->SetFilter(QStringLiteral("Excel (*.xls)|*.xls"));
    else if (t == dsAccess)
        feText->SetFilter(QStringLiteral("Access (*.mdb)|*.mdb"));
    // The second database box and its label show for SQL Server only; the server label text
    // follows the type.
    cbDatabase2->setVisible(t == dsSqlServer);
    DatabaseLbl->setVisible(t == dsSqlServer);
    DSLbl->setText(SourceServerLabel(t));
    UpdateButtons();
}

// Entering the page reapplies the type rules from the radios as they stand, including radios a
// loaded configuration has set.
void TWizardFrm::DSTypePEnterPage() { rbTextClick(); }

bool TWizardFrm::IsExportMode() const { return !rbImport->isChecked(); }

void TWizardFrm::SetExportMode(bool Export)
{
    // Export checks Delimited and ODBC, so SelectedSourceType then returns dsODBC, matching the
    // page rule's export branch. Switching back to import does not uncheck them.
    if (Export) {
        gbFormat->setTitle(QStringLiteral("Format:"));
        rbExport->setChecked(true);
        rbDelimited->setChecked(true);
        rbOdbc->setChecked(true);
        SetPageSubtitle(wpReady, QStringLiteral("  Check information below and click next to start exporting data"));
        SetPageSubtitle(wpProgress, ProgressSubtitle(true, rsRunning));
    } else {
        rbImport->setChecked(true);
        SetPageSubtitle(wpReady, QStringLiteral("  Check information below and click next to start processing data"));
        SetPageSubtitle(wpProgress, ProgressSubtitle(false, rsRunning));
        gbFormat->setTitle(QString());
    }
    // The source connection stack shows index 1 for an export and index 0 for an import.
    pcSourceConnection->setCurrentIndex(Export ? 1 : 0);
    gbRejectedFile->setVisible(!Export);
    cbRejectedRecords->setVisible(!Export);
    rgDataFormat->setVisible(!Export);
    gbLines->setVisible(!Export);
    // Exports end their lines one way whatever the box holds.
    const QString lineEnds = Export ? QStringLiteral("Exports end every line with CR LF ({CR}+{LF})") : QString();
    // The cast relies on gbFormat's layout being the form made by FormIn. labelForField finds the
    // "Line Terminator:" label so that it greys out with the box.
    QWidget *lineEndsLabel = static_cast<QFormLayout *>(gbFormat->layout())->labelForField(cbLineTerminator);
    for (QWidget *w : {static_cast<QWidget *>(cbLineTerminator), lineEndsLabel}) {
        w->setEnabled(!Export);
        w->setToolTip(lineEnds);
    }
    // Reapplies the type rules, since the source radio may have just changed to ODBC.
    rbTextClick();
}

void TWizardFrm::SetDefaultLogNames()
{
    // Fills only names that are empty and whose box is checked. Example: a host at "/opt/app/wiz"
    // gives "/opt/app/wiz.log" and "/opt/app/wiz.tab".
    if (cbLogFile->isChecked() && feLog->FileName().isEmpty())
        feLog->SetFileName(ChangeFileExt(HostProgramPath(), QStringLiteral(".log")));
    if (cbRejectedRecords->isChecked() && feRejected->FileName().isEmpty())
        feRejected->SetFileName(ChangeFileExt(HostProgramPath(), QStringLiteral(".tab")));
}

// ---------------------------------------------------------------- checks and page handlers

bool TWizardFrm::OpenPNextButtonClick()
{
    const QString file = feOpen->FileName();
    // The open check runs first, so an empty name is reported before any load is attempted.
    if (!Check(OpenPageCheck(rbOpenConf->isChecked(), rbOpenRun->isChecked(), file)))
        return false;
    QString msg;
    // A name typed instead of chosen in the dialog is loaded here.
    if ((rbOpenConf->isChecked() || rbOpenRun->isChecked()) && file != FLoadedConfig &&
        !LoadConfigFile(file, msg))
        return Check(msg);
    // Open and Run starts only after the load above succeeds. A failed start with an empty message
    // stays on the page without a message box.
    if (rbOpenRun->isChecked() && !StartRun(msg)) {
        if (!msg.isEmpty())
            ShowError(this, msg);
        return false;
    }
    return true;
}

bool TWizardFrm::UseMaskPNextButtonClick()
{
    // A file name is required only on the file tab (index 0); on the folder tab only an empty mask
    // can fail.
    if (!Check(SourceFilePageCheck(cbTEXTUseMask->isChecked(), TEXTMaskEdt->text(), pcSourceFile->currentIndex() == 0,
                                   feText->FileName())))
        return false;
    // Stores feText's name converted by WideToAnsi, even when the folder tab is showing.
    FSourceConnection.SourceFile = WideToAnsi(feText->FileName());
    return true;
}

void TWizardFrm::UseMaskPEnterPage()
{
    // On entry the text view shows for text sources only, and the version group for Excel or
    // Access, showing only the matching combo.
    const TDataSourceType t = SelectedSourceType();
    smEditor->setVisible(t == dsText);
    gbVersion->setVisible(t == dsExcel || t == dsAccess);
    cbAccessVersion->setVisible(t == dsAccess);
    cbExcelVersion->setVisible(t == dsExcel);
    tsSourceDBFShow();
    // Re-reads the file on every entry, so the view follows the current name and any changes to
    // the file on disk.
    if (t == dsText)
        ShowSourceFile(feText->FileName());
}

void TWizardFrm::feTextAfterDialog(const QString &Name)
{
    if (rbText->isChecked())
        ShowSourceFile(Name);
}

void TWizardFrm::ShowSourceFile(const QString &Name)
{
    // A name that is no file (mistyped, or gone since) shows nothing, not the file before.
    FShownSourceFile = Name;
    // The name is recorded before the read, so the editingFinished comparison sees it even when
    // the path is not a file.
    smEditor->setPlainText(QFileInfo(Name).isFile() ? ReadTextForView(Name) : QString());
}

// The mask group shows only while the file tab (index 0) is current.
void TWizardFrm::tsSourceDBFShow() { gbFilesMask->setVisible(pcSourceFile->currentIndex() == 0); }

void TWizardFrm::MappingPEnterPage()
{
    // Every entry into the mapping page rebuilds it in this order: target fields first, then the
    // source grid, then the automatic format.
    ise->HideStandaloneParts();
    ListTargetFields(true);
    ise->RefreshSourceGrid();
    ise->AutoFormatGridItmClick();
}

bool TWizardFrm::SqlBeforePNextButtonClick()
{
    // Leaving SQL Before copies both SQL texts into the mapping frame, including the SQL After
    // text, which is not on this page.
    ise->SetSqlBeforeText(SqlBeforeText());
    ise->SetSqlAfterText(SqlAfterText());
    return true;
}

bool TWizardFrm::LoggingPNextButtonClick()
{
    return Check(LoggingPageCheck(cbLogFile->isChecked(), feLog->FileName(), cbRejectedRecords->isChecked(),
                                  feRejected->FileName()));
}

// ---------------------------------------------------------------- texts of the editors

QString TWizardFrm::SqlBeforeText() const { return SqlEditorBefore->smEditor->text(); }
// These read and write each frame's inner smEditor, so the frames must already exist;
// BuildCollectingPages creates the before and after frames.
void TWizardFrm::SetSqlBeforeText(const QString &Text) { SqlEditorBefore->smEditor->setText(Text); }
QString TWizardFrm::SqlAfterText() const { return SqlEditorAfter->smEditor->text(); }
void TWizardFrm::SetSqlAfterText(const QString &Text) { SqlEditorAfter->smEditor->setText(Text); }
QString TWizardFrm::SelectStatementText() const { return SqlEditorSource->smEditor->text(); }
void TWizardFrm::SetSelectStatementText(const QString &Text) { SqlEditorSource->smEditor->setText(Text); }
