// The mapping editor's script: writing and reading it, the Template page,
// script files and the recent-files list, the mapping check, the runs
// through the progress and preview dialogs, the log and rejected-records
// pages, printing and the theme.

#include "ImpEdUnit.h"

#include "DMToolsUn.h"
#include "FormStorageUn.h"
#include "FileNameEdit.h"
#include "ImpEdInternal.h"
#include "SqlScriptRun.h"
#include "ImpEdScriptText.h"
#include "QELImporter.h"
#include "QELScript.h"
#include "SePrintPreviewUn.h"
#include "SqlEditorUn.h"
#include "StyleManagerUn.h"
#include "UiPrompts.h"
#include "qeltools.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QSet>

#include <algorithm>

namespace {

// Script-file filter as pipe-separated caption and mask pairs; both the Template page's own open
// and save dialogs and the editor's Open and Save As prompts use it.
const char *const kScriptFilter = "All Files [*.*]|*.*|Tarmo Scripts  [*.trm]|*.trm";

// The Template page's highlighter: a word is a run of non-blank characters,
// and the script's words among them are drawn in the hot-light colour.
class TTemplateLexer : public QsciLexerCustom {
public:
    // Only two styles exist: 0 is the plain font, 1 is the same font made bold and drawn in the
    // hot-light colour; styleText assigns no other number.
    explicit TTemplateLexer(QObject *Parent) : QsciLexerCustom(Parent)
    {
        setDefaultFont(OriginalFont(QStringLiteral("Courier New"), 10));
        setFont(OriginalFont(QStringLiteral("Courier New"), 10), 0);
        QFont bold = OriginalFont(QStringLiteral("Courier New"), 10);
        bold.setBold(true);
        setFont(bold, 1);
        setColor(HotLightColor(), 1);
    }
    const char *language() const override { return "Template"; }
    // Styles 0 and 1 have names; any other number gets an empty string, which marks it as no style
    // of this lexer.
    QString description(int Style) const override
    {
        return Style == 0 ? QStringLiteral("Default") : Style == 1 ? QStringLiteral("Key word") : QString();
    }
    // Walks the range in alternating runs of blank and non-blank bytes and gives each run one
    // setStyling call, so the runs together cover the range exactly. Example: "ADD  x" gives "ADD"
    // (3 bytes, style 1), "  " (2 bytes, style 0), then "x" (1 byte, style 0).
    void styleText(int Start, int End) override
    {
        // With no editor attached there are no bytes to style.
        if (!editor())
            return;
        const QByteArray bytes = editor()->bytes(Start, End);
        startStyling(Start);
        int i = 0;
        const int n = int(bytes.size()) - 1; // bytes() ends with a terminating zero
        while (i < n) {
            int j = i;
            // Any byte at or below a space counts as blank: tabs, line breaks and other control
            // bytes too. UTF-8 lead and continuation bytes are above a space, so a multibyte word
            // stays in one run.
            const bool blank = uchar(bytes[i]) <= ' ';
            while (j < n && (uchar(bytes[j]) <= ' ') == blank)
                ++j;
            // The run is upper-cased before the lookup, so "begin" and "Begin" are styled as key
            // words too.
            const bool key = !blank && Words().contains(QString::fromUtf8(bytes.mid(i, j - i)).toUpper());
            // Lengths count bytes, the unit startStyling's position is given in.
            setStyling(j - i, key ? 1 : 0);
            i = j;
        }
    }
    // Built once, on the first call, as a function-local static, and shared by every lexer of this
    // kind.
    static const QSet<QString> &Words()
    {
        static const QSet<QString> words = [] {
            QSet<QString> w;
            for (const char *k :
                 {"ABORTONERROR", "ACCESSVERSION", "ADD", "BATCHSIZE", "BEGIN", "BLOCKLENGTH", "BLOCKS", "CALCULATED",
                  "CHECKCONSTRAINTS", "COMMITDATA", "CR", "CROSSTABLE", "DATABASE", "DATASOURCE", "DATASOURCETYPE",
                  "DATATARGET", "DATATARGETTYPE", "DEFAUL", "DEFAULT", "DELETE", "DELIMITED", "DELIMITER",
                  "DIRECTORY", "DISABLEBULKFETCH", "END", "EXCELSHEET", "EXCELVERSION", "FALSE", "FIELD", "FILEMASK",
                  "FILEUSEMASK", "FILTER", "FIRETRIGGERS", "FIRSTFIELD", "FOOTERLINES", "FORMAT", "FROM", "GROUP",
                  "HEADERLINES", "IFERROR", "IFNULL", "INSERT", "KEEPIDENTITY", "KEEPNULLS", "KEY", "LF",
                  "LINETERMINATOR", "MAPPEDTO", "MAPPING", "ODBC", "ODBCDSNNAME", "ODBCMASK", "ODBCUSEMASK", "ORACLE",
                  "ORDER", "PASSWORD", "QUOTE", "REJECTEDDELIMITER", "REJECTEDQUOTE", "SELECT", "SELECTSTATEMENT",
                  "SERVER", "SHOWSYSTEMTABLES", "SOURCEFIELDS", "SOURCEFILE", "SOURCEISTABLE", "SOURCETABLE",
                  "SOURCETABLES", "SQL_SEPARATOR", "SQLAFTER", "SQLBEFORE", "SQLSERVER", "TABLE", "TARGETTABLE",
                  "TEXT", "TRANSFORMATIONTYPE", "TRUE", "UNKNOWN", "UPDATE", "USEORACLEDIRECTPATH", "USERNAME",
                  "WRITEREJECTED"})
                w.insert(QString::fromLatin1(k));
            return w;
        }();
        return words;
    }
};

// Splits the bytes as script files are split, then rejoins the lines with LF alone.
QString decodeTextFile(const QByteArray &Bytes)
{
    return ScriptFileLines(Bytes).join(QLatin1String("\n"));
}

// Leaves a file holding only the UTF-8 byte-order mark.
void writeEmptyUtf8(const QString &FileName)
{
    // An empty name writes nothing and raises no error; the rejected page's clear-all passes its
    // field's name as it stands, which may be empty.
    if (FileName.isEmpty())
        return;
    QFile f(FileName);
    // Truncate drops the old content; a short write of the three bytes fails the same way a failed
    // open does.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("\xEF\xBB\xBF") != 3)
        throw EQelError(QStringLiteral("Cannot write ") + FileName + QStringLiteral(": ") + f.errorString());
}

} // namespace

// ---------------------------------------------------------------- text pages

QString PageText(const TSqlEditorFrm *Page)
{
    return Page->smEditor->text();
}

void SetPageText(TSqlEditorFrm *Page, const QString &Text)
{
    Page->smEditor->setText(Text);
}

QStringList PageLines(const TSqlEditorFrm *Page)
{
    return TextLines(Page->smEditor->text());
}

QString TImpEdFrm::SqlBeforeText() const { return PageText(seSqlBefore); }
void TImpEdFrm::SetSqlBeforeText(const QString &Text) { SetPageText(seSqlBefore, Text); }
QString TImpEdFrm::SqlAfterText() const { return PageText(seSqlAfter); }
void TImpEdFrm::SetSqlAfterText(const QString &Text) { SetPageText(seSqlAfter, Text); }

// Adds four pages to PCTarget after the ones it already holds: SQL, Template, log, rejected.
// PageChanged takes indexes 2, 3 and 4 as Template, log and rejected, so this order must stay.
void TImpEdFrm::BuildOtherPages()
{
    // SQL before and after.
    tsSql = new QWidget(PCTarget);
    tsSql->setObjectName(QStringLiteral("tsSql"));
    auto *sl = new QVBoxLayout(tsSql);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    TB1 = new QTabBar(tsSql);
    TB1->setObjectName(QStringLiteral("TB1"));
    TB1->addTab(QStringLiteral("Sql Before"));
    TB1->addTab(QStringLiteral("Sql After"));
    TB1->setExpanding(false);
    pcSql = new QStackedWidget(tsSql);
    pcSql->setObjectName(QStringLiteral("pcSql"));
    seSqlBefore = new TSqlEditorFrm(pcSql);
    seSqlBefore->setObjectName(QStringLiteral("seSqlBefore"));
    seSqlAfter = new TSqlEditorFrm(pcSql);
    seSqlAfter->setObjectName(QStringLiteral("seSqlAfter"));
    pcSql->addWidget(seSqlBefore);
    pcSql->addWidget(seSqlAfter);
    BindPrint(seSqlBefore, QStringLiteral("Sql Before"), nullptr);
    BindPrint(seSqlAfter, QStringLiteral("Sql After"), nullptr);
    // Tab index equals stack index, so Sql Before has to be added to the stack first, as it is to
    // the tab bar.
    connect(TB1, &QTabBar::currentChanged, pcSql, &QStackedWidget::setCurrentIndex);
    sl->addWidget(TB1);
    sl->addWidget(pcSql, 1);
    PCTarget->addWidget(tsSql);

    // Template.
    tsScript = new QWidget(PCTarget);
    tsScript->setObjectName(QStringLiteral("tsScript"));
    auto *tl = new QVBoxLayout(tsScript);
    tl->setContentsMargins(0, 0, 0, 0);
    seScript = new TSqlEditorFrm(tsScript);
    seScript->setObjectName(QStringLiteral("seScript"));
    // The lexer is parented to the editor widget, so it goes when the widget goes.
    seScript->smEditor->setLexer(new TTemplateLexer(seScript->smEditor));
    // The page's own Open and Save As dialogs use the script filter and the trm extension.
    seScript->od.Filter = seScript->sd.Filter = QLatin1String(kScriptFilter);
    seScript->od.DefaultExt = seScript->sd.DefaultExt = QStringLiteral("trm");
    BindPrint(seScript, QStringLiteral("Script File"), [this] { return FScriptFileName; });
    // The page shows passwords masked: what its own Open reads is masked too,
    // and its own Save As writes the real values, never the mask.
    disconnect(seScript->tbOpen, &QAction::triggered, nullptr, nullptr);
    disconnect(seScript->tbSaveAs, &QAction::triggered, nullptr, nullptr);
    connect(seScript->tbOpen, &QAction::triggered, this, [this] {
        GuardSlot(this, [this] {
            // An empty result is taken as nothing read. The loaded text is then set again through
            // SetScriptPage, which masks its passwords with FHiddenPasswords.
            if (!OpenFileIntoEditor(this, seScript->smEditor, seScript->od).isEmpty())
                SetScriptPage(PageLines(seScript));
        });
    });
    connect(seScript->tbSaveAs, &QAction::triggered, this, [this] {
        GuardSlot(this, [this] {
            // ScriptPageLines puts the real passwords back in place of the masks; the lines are
            // joined with CR LF.
            SaveEditorToFile(this, ScriptPageLines().join(QLatin1String("\r\n")), seScript->sd);
        });
    });
    tl->addWidget(seScript);
    PCTarget->addWidget(tsScript);

    // Transformation log.
    tsLogFile = new QWidget(PCTarget);
    tsLogFile->setObjectName(QStringLiteral("tsLogFile"));
    auto *ll = new QVBoxLayout(tsLogFile);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    auto *logBar = new QWidget(tsLogFile);
    auto *lb = new QHBoxLayout(logBar);
    lb->setContentsMargins(0, 0, 4, 0);
    tbLog = new QToolBar(logBar);
    tbLog->setObjectName(QStringLiteral("tbLog"));
    tbLog->setIconSize(QSize(16, 16));
    tbLog->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const TImageList &img = dmTools().Images;
    // Each action is owned by the editor and has its text as its tooltip.
    const auto action = [this](const char *Name, const char *Text, const QIcon &Icon) {
        auto *a = new QAction(Icon, QString::fromLatin1(Text), this);
        a->setObjectName(QString::fromLatin1(Name));
        a->setToolTip(a->text());
        return a;
    };
    tbPrintLog = action("tbPrintLog", "Print Log", img.Icon(tiPrint));
    tbPreview1 = action("tbPreview1", "Print Preview", img.Icon(tiPreview));
    tbClearLog = action("tbClearLog", "Clear Log", img.Icon(tiClear));
    tbEdit = action("tbEdit", "Edit Log File", img.Icon(tiEditFile));
    for (QAction *a : {tbPrintLog, tbPreview1, tbClearLog, tbEdit})
        tbLog->addAction(a);
    lb->addWidget(tbLog);
    feLog = new TFileNameEdit(TFileNameEdit::fkSaveFile, QStringLiteral("Log File"), logBar);
    feLog->setObjectName(QStringLiteral("feLog"));
    feLog->SetFilter(QStringLiteral("Log Files (*.log)|*.log|All files (*.*)|*.*"));
    lb->addWidget(feLog, 1);
    ll->addWidget(logBar);
    lvLog = new QTreeWidget(tsLogFile);
    lvLog->setObjectName(QStringLiteral("lvLog"));
    lvLog->setColumnCount(4);
    lvLog->setHeaderLabels({QStringLiteral("Line No"), QStringLiteral("Type"), QStringLiteral("Time"),
                            QStringLiteral("Description")});
    lvLog->setRootIsDecorated(false);
    lvLog->setUniformRowHeights(true);
    lvLog->setAlternatingRowColors(true);
    lvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLog->setColumnWidth(0, 60);
    // Wide enough for "Information" with its icon and a whole date and time in this font.
    const QFontMetrics fm = lvLog->fontMetrics();
    // Each width has a floor, so a narrow font still gets at least 80 and 115 pixels.
    lvLog->setColumnWidth(1, std::max(80, fm.horizontalAdvance(QStringLiteral("Information")) + 36));
    lvLog->setColumnWidth(2, std::max(115, fm.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16));
    lvLog->setColumnWidth(3, 700);
    // The right-click menu lists just the actions added to lvLog below.
    lvLog->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *preview = action("PrintPreview2", "Print Preview", img.Icon(tiPreview));
    auto *clear = action("Clear1", "Clear", img.Icon(tiClear));
    connect(preview, &QAction::triggered, this, [this] { GuardSlot(this, [this] { tbPreview1Click(); }); });
    connect(clear, &QAction::triggered, this, [this] { GuardSlot(this, [this] { tbClearLogClick(); }); });
    lvLog->addActions({preview, clear});
    ll->addWidget(lvLog, 1);
    PCTarget->addWidget(tsLogFile);
    // A new log name reloads the list only while the log page is current and the editor is shown;
    // otherwise the load waits until PageChanged shows the page.
    connect(feLog, &TFileNameEdit::changed, this, [this] {
        if (PCTarget->currentWidget() == tsLogFile && isVisible())
            GuardSlot(this, [this] { tsLogFileShow(); });
    });

    // Rejected records.
    tsRejected = new QWidget(PCTarget);
    tsRejected->setObjectName(QStringLiteral("tsRejected"));
    auto *rl = new QVBoxLayout(tsRejected);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    auto *rejBar = new QWidget(tsRejected);
    auto *rb = new QHBoxLayout(rejBar);
    rb->setContentsMargins(0, 0, 4, 0);
    feRejected = new TFileNameEdit(TFileNameEdit::fkSaveFile, QStringLiteral("Rejected Records File"), rejBar);
    feRejected->setObjectName(QStringLiteral("feRejected"));
    feRejected->SetFilter(QStringLiteral("All files (*.*)|*.*"));
    rb->addWidget(feRejected, 1);
    rl->addWidget(rejBar);
    seRejected = new TSqlEditorFrm(tsRejected);
    seRejected->setObjectName(QStringLiteral("seRejected"));
    BindPrint(seRejected, QStringLiteral("Rejected Records File"), [this] { return feRejected->FileName(); });
    // The clear-all button also empties the file.
    disconnect(seRejected->tbClearAll, &QAction::triggered, seRejected, nullptr);
    connect(seRejected->tbClearAll, &QAction::triggered, this,
            [this] { GuardSlot(this, [this] { seRejectedtbClearAllClick(); }); });
    rl->addWidget(seRejected, 1);
    PCTarget->addWidget(tsRejected);
    // On the Template and rejected pages, the run, stop-on-error and log buttons are hidden and
    // the log toggle is turned off before ShowLogPanel is called.
    for (TSqlEditorFrm *f : {seScript, seRejected}) {
        for (QAction *a : {f->ToolButton1, f->tbStopOnError, f->tbShowLog})
            a->setVisible(false);
        f->tbShowLog->setChecked(false);
        f->ShowLogPanel();
    }
    // Hidden editor that holds the log text only while PrintLog prints it.
    smLog = new QsciScintilla(tsLogFile);
    smLog->setObjectName(QStringLiteral("smLog"));
    smLog->setUtf8(true);
    smLog->hide();
    connect(feRejected, &TFileNameEdit::changed, this, [this] {
        if (PCTarget->currentWidget() == tsRejected && isVisible())
            GuardSlot(this, [this] { tsRejectedShow(); });
    });
}

// FPage records the page shown; picking the same page again returns at once, so the Template is
// not read a second time.
void TImpEdFrm::PageChanged(int Index)
{
    const int old = FPage;
    if (old == Index)
        return;
    FPage = Index;
    PCTarget->setCurrentIndex(Index);
    if (old == 2) {
        // Text typed on the Template page takes effect when the page is left;
        // a script that cannot be read keeps the page open with the text.
        TImpEdScript s = ScriptState();
        QString msg;
        if (!ReadImpEdScript(ScriptPageLines(), ParseConnection, DisableDataSource, s, msg)) {
            // FPage, the tab bar and the stack all go back to 2. The blocker stops TB's
            // setCurrentIndex from calling PageChanged again; the exception then reports the
            // reader's message.
            FPage = 2;
            const QSignalBlocker block(TB);
            TB->setCurrentIndex(2);
            PCTarget->setCurrentIndex(2);
            throw EQelError(msg);
        }
        // Applied before the new page loads, so a Template shown next, or a run, uses the text
        // just read.
        ApplyScript(s);
    }
    // Showing the Template rebuilds it from the current state; the log and rejected pages reload
    // from their files each time they are shown.
    if (Index == 2)
        tsScriptShow();
    else if (Index == 3)
        tsLogFileShow();
    else if (Index == 4)
        tsRejectedShow();
}

// ---------------------------------------------------------------- script

TImpEdScript TImpEdFrm::ScriptState()
{
    // SourceFields is left as a fresh value: BuildScript fills it from ScriptSourceFields, and a
    // read fills it from the script.
    TImpEdScript s;
    s.Source = GetSourceConnection();
    s.Target = TargetSettings();
    s.Filter = FFilter;
    s.FieldsListOpen = FieldsList->Active();
    s.Rows = FieldsList->Rows();
    s.SqlBefore = PageLines(seSqlBefore);
    s.SqlAfter = PageLines(seSqlAfter);
    return s;
}

// One field for each column width, named after FSourceFields where it has an entry. Example: a
// fixed-width text source whose second field runs from 11 to 20 keeps 11 and 20. A delimited
// source, or a field with StartPos 0 or EndPos below StartPos, takes ColumnStartChar(widths, 2),
// and one less than ColumnEndChar, instead.
TFieldMaps TImpEdFrm::ScriptSourceFields() const
{
    // A fixed-width source keeps its fields' positions, any other takes them
    // from the column widths.
    const std::vector<int> widths = ColumnWidths();
    TFieldMaps fields(widths.size());
    for (size_t i = 0; i < widths.size(); ++i) {
        TFieldMap &f = fields[i];
        if (i < FSourceFields.size())
            f.Name = FSourceFields[i].Name;
        const bool kept = FSourceConnection.SourceType == dsText && !FSourceConnection.Delimited &&
                          i < FSourceFields.size() && FSourceFields[i].EndPos >= FSourceFields[i].StartPos &&
                          FSourceFields[i].StartPos > 0;
        f.StartPos = kept ? FSourceFields[i].StartPos : ColumnStartChar(widths, int(i) + 1);
        f.EndPos = kept ? FSourceFields[i].EndPos : ColumnEndChar(widths, int(i) + 1) - 1;
    }
    return fields;
}

// Commits the pending grid edit and disables the grid while the script is written. When the
// script's blocks rule (FBlocksOnPage), the rows come from the Template page, not from the fields
// list.
void TImpEdFrm::BuildScript(QStringList &Lines)
{
    CommitFieldEdit();
    gData->setEnabled(false);
    TImpEdScript s = ScriptState();
    s.SourceFields = ScriptSourceFields();
    if (FBlocksOnPage) {
        s.FieldsListOpen = true;
        s.Rows = ReadFieldBlockRows(ScriptPageLines());
    }
    Lines = WriteImpEdScript(s);
    SetScriptPage(Lines);
    // Reads as (FBlocksOnPage || list closed) ? empty : FListedKey: the listed target's key is
    // kept only when the script was written from an open list.
    FWrittenFor = FBlocksOnPage || !FieldsList->Active() ? QByteArray() : FListedKey;
    // Stored as read back from the page, so ApplyScript compares like with like, the masked
    // passwords already undone.
    FWrittenPage = ScriptPageLines();
    gData->setEnabled(true);
}

// Passwords are masked before the text is set. The trailing CR LF adds no line, since PageLines
// ignores a final line break, so the page yields the same lines again.
void TImpEdFrm::SetScriptPage(const QStringList &Lines)
{
    SetPageText(seScript, MaskScriptPasswords(Lines, FHiddenPasswords).join(QLatin1String("\r\n")) +
                              QLatin1String("\r\n"));
}

QStringList TImpEdFrm::ScriptPageLines() const
{
    // Puts back the values FHiddenPasswords holds for the masks shown on the page.
    return UnmaskScriptPasswords(PageLines(seScript), FHiddenPasswords);
}

// Writing the lines also refreshes the Template page and the values BuildScript records.
QStringList TImpEdFrm::GetScriptLines()
{
    QStringList lines;
    BuildScript(lines);
    return lines;
}

// The lines are read before anything changes, so a failure throws with the editor as it was. The
// page is set again only when its lines differ, so text that came from the page stays as typed.
void TImpEdFrm::ParseScript(const QStringList &Lines)
{
    TImpEdScript s = ScriptState();
    QString msg;
    if (!ReadImpEdScript(Lines, ParseConnection, DisableDataSource, s, msg))
        throw EQelError(msg);
    if (ScriptPageLines() != Lines)
        SetScriptPage(Lines);
    ApplyScript(s);
}

// S is a copy, so the caller's state is never changed here.
void TImpEdFrm::ApplyScript(TImpEdScript S)
{
    // The editor names its source fields in brackets; the script's mappings,
    // expressions and filter follow, so that it runs as it did before it was
    // read here. A script they cannot follow keeps its own names.
    const QStringList read = ScriptPageLines();
    // A page other than the one BuildScript wrote last loses the listed key that went with it.
    if (read != FWrittenPage)
        FWrittenFor.clear(); // another script, or the editor's edited by hand
    QStringList page = read;
    // The page is set again only when bracketing changed a line.
    if (BracketSourceFieldNames(page, S) && page != read)
        SetScriptPage(page);
    // The previous script's rows go: this script's blocks are the rules until
    // its target is listed.
    FieldsList->Close();
    // From now on BuildScript takes its rows from the Template page's blocks.
    FBlocksOnPage = true;
    FFieldDefs.clear();
    FSourceFields = S.SourceFields;
    SetDataColumnCount(int(FSourceFields.size()));
    // Each column is sized from its field's start and end positions.
    for (size_t i = 0; i < FSourceFields.size(); ++i)
        SetColumnWidth(int(i), ColumnWidthForChars(FSourceFields[i].StartPos, FSourceFields[i].EndPos));
    FFilter = S.Filter;
    FScriptWarnings = S.Warnings;
    SetPageText(seSqlBefore, S.SqlBefore.join(QLatin1String("\r\n")));
    SetPageText(seSqlAfter, S.SqlAfter.join(QLatin1String("\r\n")));
    FSourceConnection = S.Source;
    ApplyTargetSettings(S.Target);
    // A target with no table opens the target properties; a failure to list the fields is shown,
    // and the script is applied anyway.
    if (FTargetType != dtNone) {
        if (FTargetRec.TargetTable.isEmpty()) {
            tbTargetPropertiesClick();
        } else {
            try {
                RefreshTargetFields();
            } catch (const std::exception &e) {
                ShowError(this, QStringLiteral("Failed to get list of fields:\r\n") + ExceptionText(e));
            }
        }
    }
    RefreshSourceFieldPicklists();
    SetSourceConnection(GetSourceConnection(), true); // the script's names are its source's
    // The script's own field names are kept apart from FSourceFields, which the line above may
    // rename.
    FScriptNames = S.SourceFields;
    RefreshSourceGrid();
    gData->viewport()->update();
    FieldsListAfterScroll();
}

// Acts only when the counts match and at least one name differs; for example, script fields [A, B]
// and columns [ID, B]. It is all or nothing: the page and every row are renamed in local copies.
// If any one cannot follow, only FSourceFields takes the new names, and the page, filter and list
// stay as they were.
void TImpEdFrm::FollowSourceFieldNames(const TFieldMaps &Named)
{
    // A database source names its fields after its columns when it is read.
    // The script read last follows those names where all its references can;
    // else its fields keep the names it gave them. The caller shows them.
    const bool renamed = FSourceFields.size() == Named.size() &&
                         !std::equal(Named.begin(), Named.end(), FSourceFields.begin(),
                                     [](const TFieldMap &a, const TFieldMap &b) { return a.Name == b.Name; });
    if (!renamed)
        return;
    QStringList page = ScriptPageLines();
    std::vector<TFieldRow> rows = FieldsList->Rows();
    bool follows = RenameScriptSourceFields(page, Named, FSourceFields);
    // Once follows is false, the && skips the remaining rows, so no further rules are tried.
    for (TFieldRow &r : rows)
        follows = follows && RenameFieldRule(MappingKindFromText(TrimCtl(r.MappingType)), r.MappedTo, r.Expression,
                                             Named, FSourceFields);
    if (!follows) {
        for (size_t i = 0; i < Named.size(); ++i)
            FSourceFields[i].Name = Named[i].Name;
        return;
    }
    SetScriptPage(page);
    RenameFieldRefs(FFilter, Named, FSourceFields);
    // The counter is raised around the posts and restored after; as an increment it nests with any
    // outer raise.
    ++FControlsOff;
    for (int i = 0; i < FieldsList->Count(); ++i)
        FieldsList->Post(i, rows[size_t(i)]);
    --FControlsOff;
}

void TImpEdFrm::LoadScriptText(const QString &Text)
{
    ParseScript(TextLines(Text));
}

// An empty name only forgets the current file. The file is read before anything changes, so a file
// that cannot be read leaves the page and the name as they were, and the message starts with the
// file name.
void TImpEdFrm::OpenScriptFile(const QString &FileName)
{
    if (FileName.isEmpty()) {
        FScriptFileName.clear();
        return;
    }
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EQelError(QStringLiteral("Cannot open ") + FileName + QStringLiteral(": ") + f.errorString());
    const QStringList lines = ScriptFileLines(f.readAll());
    TImpEdScript s = ScriptState();
    QString msg;
    if (!ReadImpEdScript(lines, ParseConnection, DisableDataSource, s, msg))
        throw EQelError(FileName + QStringLiteral(": ") + msg);
    SetScriptPage(lines);
    // The name is set before ApplyScript, so if applying then throws, the name already marks the
    // file as read; tbOpenClick checks this in its catch.
    FScriptFileName = FileName;
    ApplyScript(s);
}

// The lines are discarded: only the rebuilt page matters here.
void TImpEdFrm::tsScriptShow()
{
    QStringList lines;
    BuildScript(lines);
}

void TImpEdFrm::tsScriptHide()
{
    // Reads the page's text, with passwords unmasked, into the editor.
    ParseScript(ScriptPageLines());
}

// Commands that write the script take the text typed on the Template page
// first, as leaving the page would, so hand edits are never overwritten.
void TImpEdFrm::TakeTemplateEdits()
{
    if (PCTarget->currentWidget() == tsScript)
        tsScriptHide();
}

// ---------------------------------------------------------------- files

void TImpEdFrm::SaveScriptTo(const QString &FileName)
{
    // The lines are rebuilt from the current state, which refreshes the Template page too.
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file whole.
    const QStringList lines = GetScriptLines();
    QSaveFile f(FileName);
    // A script may hold passwords: only its owner reads it.
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(ScriptFileBytes(lines)) < 0 || !f.commit())
        throw EQelError(QStringLiteral("Cannot write ") + FileName + QStringLiteral(": ") + f.errorString());
}

// Example: inside a window named "Main", an editor named "ImpEd" stores under "Main.ImpEd\"; an
// editor that is its own window stores under "ImpEd\".
QString TImpEdFrm::RecentStoragePath() const
{
    const QWidget *w = window();
    return (w && w != this ? w->objectName() + QLatin1Char('.') : QString()) + objectName() + QLatin1Char('\\');
}

// Index must be 0 to 4; it is not checked. A single & is doubled so the menu shows it instead of
// taking it as a shortcut mark.
void TImpEdFrm::SetRecentFile(int Index, const QString &FileName)
{
    QAction *const items[] = {f1, f2, f3, f4, f5};
    FRecent[Index] = FileName;
    QString caption = FileName;
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    items[Index]->setText(caption);
}

void TImpEdFrm::SaveRecentFiles()
{
    const TFormStorage storage(RecentStoragePath());
    // Slot i is stored under key f(i+1).
    for (int i : {0, 1, 2, 4, 3})
        storage.WriteString(QStringLiteral("f%1.Caption").arg(i + 1), FRecent[i]);
}

// Reloads the list each time the menu opens; a key not in storage keeps the name in memory.
void TImpEdFrm::pmOpenPopup()
{
    const TFormStorage storage(RecentStoragePath());
    for (int i = 0; i < 5; ++i)
        SetRecentFile(i, storage.ReadString(QStringLiteral("f%1.Caption").arg(i + 1), FRecent[i]));
}

bool TImpEdFrm::IsRecentFile(const QString &FileName) const
{
    for (const QString &r : FRecent)
        if (r == FileName)
            return true;
    return false;
}

// Takes the first empty slot. A full list moves every name down one and drops the oldest:
// [a,b,c,d,e] plus f gives [f,a,b,c,d]. No duplicate check: callers ask IsRecentFile first.
void TImpEdFrm::AddRecentFile(const QString &FileName)
{
    int free = -1;
    for (int i = 0; i < 5 && free < 0; ++i)
        if (FRecent[i].isEmpty())
            free = i;
    if (free < 0) {
        for (int i = 4; i > 0; --i)
            SetRecentFile(i, FRecent[i - 1]);
        free = 0;
    }
    SetRecentFile(free, FileName);
    SaveRecentFiles();
}

void TImpEdFrm::tbOpenClick()
{
    const QString name =
        UiPrompts().OpenFileName(this, QStringLiteral("Open"), FScriptFileName, QLatin1String(kScriptFilter));
    if (name.isEmpty())
        return;
    // A file already listed is opened and the list left as it is.
    if (IsRecentFile(name)) {
        OpenScriptFile(name);
        return;
    }
    // The list takes the file once it has been read, even when its preview then fails.
    try {
        OpenScriptFile(name);
    } catch (...) {
        // FScriptFileName equals the name only once the file was read and put on the page, so a
        // file that could not be read is not listed, while one that failed later, while being
        // applied, is.
        if (FScriptFileName == name)
            AddRecentFile(name);
        throw;
    }
    AddRecentFile(name);
}

void TImpEdFrm::f1Click(int Index)
{
    // An out-of-range index or an empty slot does nothing.
    if (Index >= 0 && Index < 5 && !FRecent[Index].isEmpty())
        OpenScriptFile(FRecent[Index]);
}

void TImpEdFrm::tbSaveClick()
{
    // With no file yet, saving works as Save As.
    if (FScriptFileName.isEmpty()) {
        tbSaveAsClick();
        return;
    }
    TakeTemplateEdits();
    SaveScriptTo(FScriptFileName);
}

void TImpEdFrm::tbSaveAsClick()
{
    // Template edits are taken before the dialog, so a cancelled Save As still keeps them applied.
    TakeTemplateEdits();
    const QString name = UiPrompts().SaveFileName(this, QStringLiteral("Save As"), FScriptFileName,
                                                  QLatin1String(kScriptFilter), QStringLiteral("trm"));
    if (name.isEmpty())
        return;
    SaveScriptTo(name);
    FScriptFileName = name;
    // A file already listed is read back and applied after the save; a new one is added to the
    // list.
    if (IsRecentFile(name))
        OpenScriptFile(name);
    else
        AddRecentFile(name);
}

void TImpEdFrm::tbSaveToDBClick()
{
    // Edits are taken even when no database callback is set.
    TakeTemplateEdits();
    if (!onSaveToDb)
        return;
    QStringList lines = GetScriptLines();
    onSaveToDb(lines);
}

// ---------------------------------------------------------------- check and runs

TMappingCheck TImpEdFrm::MappingCheck(bool ShowErrors) const
{
    // Each block warning is added to the warnings with its own CR LF. A blank target table comes
    // before everything else; otherwise, nothing mapped together with dropped blocks refuses the
    // run with the warnings first.
    TMappingCheck c = CheckMappings(FieldsList->Rows(), ScriptSourceFields(), FFilter, FTargetType,
                                    FTargetRec.TransformationType, FUseOracleDirectPath, ShowErrors);
    const QString table = AnsiToWide(FTargetRec.TargetTable);
    for (const QString &w : FBlockWarnings)
        c.Warnings += w + QLatin1String("\r\n");
    // What stops a run of the engine stops it here, in the engine's words.
    if (IsBlankText(table))
        c.Refusal = NoTargetTableText(ScriptPageLines());
    else if (!c.AnythingMapped && !FBlockWarnings.isEmpty())
        c.Refusal = c.Warnings + NoColumnToWriteText(table);
    return c;
}

// Checks in order: a target with no table, a closed list (false with no message), a refusal,
// nothing mapped, then errors. With ShowErrors false, errors do not stop it, so a preview still
// runs.
bool TImpEdFrm::CheckScript(bool ShowErrors)
{
    // A target without a table has no fields to list, nor to check.
    if (FTargetType != dtNone && IsBlankText(AnsiToWide(FTargetRec.TargetTable))) {
        ShowError(this, NoTargetTableText(ScriptPageLines()));
        return false;
    }
    if (!FieldsList->Active())
        return false;
    const TMappingCheck c = MappingCheck(ShowErrors);
    if (!c.Refusal.isEmpty()) {
        ShowError(this, c.Refusal);
        return false;
    }
    if (!c.AnythingMapped) {
        ShowError(this, NothingMappedText());
        return false;
    }
    if (!c.Errors.isEmpty() && ShowErrors) {
        ShowError(this, c.Warnings + c.Errors + LinesText(FScriptWarnings)); // what was skipped may be the cause
        return false;
    }
    return true;
}

void TImpEdFrm::tbCheckScriptClick()
{
    TakeTemplateEdits();
    CommitFieldEdit();
    if (!CheckScript(true))
        return;
    const QStringList warnings = FBlockWarnings + FScriptWarnings;
    if (warnings.isEmpty())
        ShowMessage(this, QStringLiteral("No errors have been found"));
    else
        MessageDlg(this, LinesText(warnings) + QStringLiteral("No errors have been found"), mtWarning);
}

void TImpEdFrm::LoadEngineScript(tQELImporter &E)
{
    // The same lines are kept in Script and loaded into the engine.
    E.Script = GetScriptLines();
    E.LoadScript(E.Script);
    // The blocks the editor dropped for naming no column are warned of too.
    E.ScriptWarnings << FScriptWarnings << FBlockWarnings;
}

void TImpEdFrm::SetupRunEngine(tQELImporter &E, bool Preview)
{
    // Source, target, script and log go to a preview and to a run alike.
    E.ReaderConnection = GetSourceConnection();
    E.SetTargetType(FTargetType);
    E.SetDataTarget(FTargetRec);
    LoadEngineScript(E);
    E.SetLogFileName(GetLogFile());
    if (Preview) {
        // A preview only checks, and keeps the flags the script set.
        E.CheckOnly = true;
        return;
    }
    // These replace what the script gave the engine.
    E.WriteRejected = FWriteRejected;
    E.AbortOnError = FAbortOnError;
    E.LoggingEnabled = true;
    E.RejectedFileName = GetRejectedFile();
    E.UseOracleDirectPath = FUseOracleDirectPath;
    E.CommitData = FCommitData;
}

void TImpEdFrm::ToolButton11Click()
{
    // Stops a log load that is running in tsLogFileShow's loop.
    FStopReading = true;
    TakeTemplateEdits();
    if (!FieldsList->Active())
        return;
    // Commits any pending field edit and refreshes the Template before the check.
    GetScriptLines();
    if (!CheckScript(true))
        return;
    if (RunEngineDialog)
        RunEngineDialog(*this, [this](tQELImporter &E) { SetupRunEngine(E, false); }, false);
    // After the run, the log or rejected page, if shown, reloads to show what the run wrote.
    if (PCTarget->currentWidget() == tsRejected && tsRejected->isVisible())
        tsRejectedShow();
    if (PCTarget->currentWidget() == tsLogFile && tsLogFile->isVisible())
        tsLogFileShow();
}

void TImpEdFrm::tbDataPreviewClick()
{
    TakeTemplateEdits();
    if (!FieldsList->Active())
        return;
    GetScriptLines();
    if (!CheckScript(false))
        return;
    if (RunEngineDialog)
        RunEngineDialog(*this, [this](tQELImporter &E) { SetupRunEngine(E, true); }, true);
}

// ---------------------------------------------------------------- log and rejected pages

QString TImpEdFrm::DefaultFilePath(const QString &Name) const
{
    // The application folder when it is writable; otherwise the per-user data folder, created if
    // missing.
    const QString dir = QCoreApplication::applicationDirPath();
    if (QFileInfo(dir).isWritable())
        return QDir(dir).filePath(Name);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return QDir(data).filePath(Name);
}

QString TImpEdFrm::GetLogFile()
{
    // An empty field is filled with the default path, so it is visible to the user.
    if (feLog->FileName().isEmpty())
        feLog->SetFileName(DefaultFilePath(QStringLiteral("Tarmo.log")));
    return feLog->FileName();
}

void TImpEdFrm::SetLogFile(const QString &FileName) { feLog->SetFileName(FileName); }

QString TImpEdFrm::GetRejectedFile()
{
    if (feRejected->FileName().isEmpty())
        feRejected->SetFileName(DefaultFilePath(QStringLiteral("Rejected Records.tab")));
    return feRejected->FileName();
}

void TImpEdFrm::SetRejectedFile(const QString &FileName) { feRejected->SetFileName(FileName); }

// Each call takes a new generation. A call running further up the stack, re-entered through
// processEvents, sees the number change and stops. FStopReading, cleared here, lets a clear or a
// run stop the load too.
void TImpEdFrm::tsLogFileShow()
{
    FStopReading = false;
    const int generation = ++FLogGeneration;
    lvLog->clear();
    QFile f(GetLogFile());
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    const TImageList &icons = dmTools().ilLog;
    const QPointer<TImpEdFrm> alive(this); // the events let in may close the editor
    int line = 0;
    while (!f.atEnd() && !FStopReading && generation == FLogGeneration) {
        ++line;
        QByteArray bytes = f.readLine();
        // Strips CR and LF of any line ending.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        // A UTF-8 byte-order mark, such as writeEmptyUtf8 leaves, is dropped from the first line
        // only.
        if (line == 1 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        const QString text = QString::fromUtf8(bytes);
        const qsizetype t1 = text.indexOf(QLatin1Char('\t'));
        const qsizetype t2 = t1 < 0 ? -1 : text.indexOf(QLatin1Char('\t'), t1 + 1);
        const QString status = t1 < 0 ? text : text.left(t1);
        // Columns are tab-separated as status, time and description. A line with no tab is all
        // status; with one tab, the rest is time and the description is empty.
        auto *item = new QTreeWidgetItem(
            {QString::number(line), status, t1 < 0 ? QString() : text.mid(t1 + 1, t2 < 0 ? -1 : t2 - t1 - 1),
             t2 < 0 ? QString() : text.mid(t2 + 1)});
        const QString tail = status.mid(1);
        // The status is compared without its first letter, so "Error" and "error" both get the
        // error icon; anything unknown gets the information icon.
        const int image = tail == QLatin1String("rror") ? liError : tail == QLatin1String("arning") ? liWarning
                                                                                                     : liInformation;
        item->setIcon(1, icons.Icon(image));
        lvLog->addTopLevelItem(item);
        // Events are let in every 20 lines, and the loop returns at once if the editor was deleted
        // meanwhile.
        if (line % 20 == 0) {
            QCoreApplication::processEvents();
            if (!alive)
                return;
        }
    }
}

void TImpEdFrm::tbClearLogClick()
{
    FStopReading = true;
    // Lets a running load see the flag and stop before the list is cleared and the file emptied.
    QCoreApplication::processEvents();
    lvLog->clear();
    writeEmptyUtf8(GetLogFile());
}

void TImpEdFrm::tbEditClick()
{
    // Uses the field as it stands, with no default path.
    if (!feLog->FileName().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(feLog->FileName()));
}

QPrinter &TImpEdFrm::Printer()
{
    // Created on first use, then shared by every print and preview of the log.
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>();
    return *FPrinter;
}

void TImpEdFrm::SetPrintHeaderFooter(const QString &Title)
{
    SetupEditorHeaderFooter(SynEditPrint, Title);
}

void TImpEdFrm::PrintLog(bool Preview)
{
    SetPrintHeaderFooter(QStringLiteral("Log File"));
    QString text, msg;
    // The print goes through the hidden smLog with this page's header and footer and the current
    // theme.
    if (!LoadEditorText(GetLogFile(), text, msg))
        text.clear(); // a missing log prints as an empty page
    smLog->setText(text);
    SynEditPrint.SynEdit = smLog;
    SynEditPrint.Title = GetLogFile();
    SynEditPrint.Tag = FTheme;
    if (Preview) {
        TSePrintPreviewFrm dlg(this, &Printer());
        dlg.SetTheme(FTheme);
        // The preview asks for pages on demand and prints them onto its own device.
        dlg.SetPageSource([this](QPagedPaintDevice &D) { SynEditPrint.Print(D); });
        dlg.exec();
    } else if (UiPrompts().PrintDialog(this, Printer())) {
        SynEditPrint.Print(Printer());
    }
    // The hidden editor is emptied again only when the log page is current.
    if (PCTarget->currentWidget() == tsLogFile)
        smLog->clear();
}

void TImpEdFrm::tbPrintLogClick()
{
    PrintLog(false);
}

void TImpEdFrm::tbPreview1Click()
{
    PrintLog(true);
}

// The editor's own print and preview handlers for a text page: its title,
// for some pages the document's name, then the page's printing.
void TImpEdFrm::BindPrint(TSqlEditorFrm *Frame, const QString &Title, std::function<QString()> DocumentTitle)
{
    Frame->PrintTitle = Title;
    for (QAction *a : {Frame->tbPrint, Frame->tbPreview}) {
        disconnect(a, &QAction::triggered, Frame, nullptr);
        const bool preview = a == Frame->tbPreview;
        connect(a, &QAction::triggered, this, [this, Frame, Title, DocumentTitle, preview] {
            GuardSlot(this, [&] {
                Frame->PrintTitle = Title;
                Frame->SynEditPrint.SynEdit = Frame->smEditor;
                Frame->SynEditPrint.Title = DocumentTitle ? DocumentTitle() : QString();
                if (preview)
                    Frame->tbPreviewClick();
                else
                    Frame->tbPrintClick();
            });
        });
    }
}

void TImpEdFrm::tsRejectedShow()
{
    // Emptied first, so a missing or unreadable file shows an empty page, not the old text.
    SetPageText(seRejected, QString());
    QFile f(GetRejectedFile());
    if (f.exists() && f.open(QIODevice::ReadOnly))
        SetPageText(seRejected, decodeTextFile(f.readAll()));
}

void TImpEdFrm::seRejectedtbClearAllClick()
{
    SetPageText(seRejected, QString());
    // Takes the field as it stands: with an empty field only the page is cleared, since
    // writeEmptyUtf8 skips an empty name.
    writeEmptyUtf8(feRejected->FileName());
}

// ---------------------------------------------------------------- theme

void TImpEdFrm::ApplyThemeToToolBar(QToolBar *ToolBar)
{
    // The last argument is true for any theme from 1 up.
    PaintGradient(ToolBar, JvNavPaneStyleManager.StartingButtonColor(), JvNavPaneStyleManager.EndingButtonColor(),
                  FTheme >= 1);
}

void TImpEdFrm::SetTheme(int Value)
{
    // The same theme returns at once, so nothing is repainted.
    if (Value == FTheme)
        return;
    FTheme = Value;
    JvNavPaneStyleManager.SetTheme(Value);
    // Every toolbar in the editor, nested ones too, is repainted.
    for (QToolBar *t : findChildren<QToolBar *>())
        ApplyThemeToToolBar(t);
    for (QMenu *m : {pmOpen, PopupMenu1, GridMnu})
        dmTools().PaintMenu(m);
    for (TSqlEditorFrm *f : {seSqlBefore, seSqlAfter})
        PaintGradient(f->LogStrip, JvNavPaneStyleManager.StartingButtonColor(),
                      JvNavPaneStyleManager.EndingButtonColor(), true);
    // Each page's print, and the log print, carry the theme as their Tag.
    for (TSqlEditorFrm *f : {seSqlBefore, seSqlAfter, seScript, seRejected})
        f->SynEditPrint.Tag = Value;
    SynEditPrint.Tag = Value;
    QPalette p = sp->palette();
    p.setColor(QPalette::Window, dmTools().SM.StartingButtonColor());
    sp->setPalette(p);
}
