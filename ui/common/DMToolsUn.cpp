/*
 * Supplies the resources every window shares: fonts mapped to the installed families, indexed icon
 * lists, SQL and HTML highlighters, menu, tab-bar and toolbar styling, and a search wrapper over
 * the QScintilla editor. Each tool picture comes from the freedesktop icon theme when the theme
 * has it, and otherwise from a small drawn badge with letters. TdmTools builds all the lists once,
 * and dmTools() creates that single object lazily and deletes it when the application ends. The
 * constructor calls UseToolIconTheme before its first theme lookup, so any fallback theme and
 * search paths are in place when the icons are resolved.
 */
#include "DMToolsUn.h"
#include "qeltools.h"
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <iterator>

// The match is a case-insensitive prefix: "courier new" and "Courier" give DejaVu Sans Mono, while
// "Tahoma" and "Arial" give DejaVu Sans. The style hint lets Qt pick a similar font when the named
// family is missing.
QFont OriginalFont(const QString &Family, int PointSize)
{
    const bool mono = Family.startsWith(QLatin1String("Courier"), Qt::CaseInsensitive);
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"), PointSize);
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    return f;
}

// A fixed RGB value; the system palette is not read.
QColor HotLightColor() { return QColor(0, 102, 204); }

// Out-of-range indexes, for example -1 or Count(), give a null icon rather than failing.
QIcon TImageList::Icon(int Index) const
{
    return Index >= 0 && Index < FIcons.size() ? FIcons[Index] : QIcon();
}

// Returns the new icon's index: 0 for the first Add, 1 for the next, and so on. The index enums
// therefore hold only while the constructor adds icons in their order.
int TImageList::Add(const QIcon &Icon)
{
    FIcons.append(Icon);
    return int(FIcons.size()) - 1;
}

// An empty Text returns false and leaves the editor untouched. Searches never wrap past the end
// (or the start, backwards). Regular expressions use C++11 syntax, not POSIX.
bool TEditorSearchEngine::FindFirst(QsciScintilla &Editor, const QString &Text, const TSearchOptions &Options) const
{
    if (Text.isEmpty())
        return false;
    // A line and index of -1 make QScintilla search from the caret, which covers a forward search
    // that is not EntireScope.
    int line = -1, index = -1;
    if (Options.SelectedOnly)
        return Editor.findFirstInSelection(Text, FRegex, Options.MatchCase, Options.WholeWords,
                                           !Options.Backwards, true, false, true);
    if (Options.EntireScope) {
        if (Options.Backwards)
            Editor.lineIndexFromPosition(Editor.length(), &line, &index);
        else
            line = index = 0;
    } else if (Options.Backwards && Editor.hasSelectedText()) {
        // Start before the current match, or the same match is found again.
        int l2, i2;
        // Only the selection's start goes into line and index; the end position is discarded.
        Editor.getSelection(&line, &index, &l2, &i2);
    }
    return Editor.findFirst(Text, FRegex, Options.MatchCase, Options.WholeWords, false, !Options.Backwards, line,
                            index, true, false, true);
}

namespace {
// Each meaning's picture: its name in the freedesktop icon theme, and the
// letters of a drawn badge for a desktop theme that lacks the name.
struct TToolImageName {
    TToolImage Image;
    const char *Theme;
    // The constructor decodes this as UTF-8, so a non-ASCII badge such as tiRun's triangle draws
    // correctly.
    const char *Letters;
};
// Row i must describe image i. The static_assert below checks this at compile time, so an enum
// value added without a row, or out of place, stops the build.
constexpr TToolImageName toolImageNames[] = {
    {tiOpen, "document-open", "O"},
    {tiSave, "document-save", "S"},
    {tiSaveAs, "document-save-as", "SA"},
    {tiSaveToDb, "document-send", "DB"},
    {tiEditFile, "document-edit", "E"},
    {tiPrint, "document-print", "P"},
    {tiPreview, "document-print-preview", "PV"},
    {tiPrinterSetup, "document-properties", "PS"},
    {tiScale, "zoom-fit-best", "Z"},
    {tiPreviousPage, "go-previous", "<"},
    {tiNextPage, "go-next", ">"},
    {tiClose, "window-close", "X"},
    {tiClear, "edit-clear-all", "CL"},
    {tiCut, "edit-cut", "CU"},
    {tiCopy, "edit-copy", "C"},
    {tiPaste, "edit-paste", "V"},
    {tiUndo, "edit-undo", "U"},
    {tiRedo, "edit-redo", "R"},
    {tiSearch, "edit-find", "F"},
    {tiFindNext, "go-down-search", "F+"},
    {tiFindPrevious, "go-up-search", "F-"},
    {tiReplace, "edit-find-replace", "FR"},
    {tiRun, "media-playback-start", "\u25B6"},
    {tiRunScript, "system-run", "RS"},
    {tiStopOnError, "process-stop", "ST"},
    {tiRefresh, "view-refresh", "RF"},
    {tiAdd, "list-add", "+"},
    {tiDelete, "edit-delete", "-"},
    {tiReadOnly, "object-locked", "RO"},
    {tiProperties, "configure", "OP"},
    {tiBuildSql, "code-block", "QB"},
    {tiShowSql, "text-x-sql", "SQ"},
    {tiShowTables, "view-sidetree", "T"},
    {tiShowLog, "view-list-text", "L"},
    {tiShowTree, "view-list-tree", "TR"},
    {tiShowMapping, "view-split-left-right", "M"},
    {tiDataPreview, "view-preview", "DP"},
    {tiCheckScript, "dialog-ok-apply", "OK"},
    {tiAddColumn, "edit-table-insert-column-right", "C+"},
    {tiDeleteColumn, "edit-table-delete-column", "C-"},
    {tiClearMapping, "edit-clear", "CM"},
    {tiAutoMap, "tools-wizard", "AM"},
    {tiFilter, "view-filter", "FI"},
};
constexpr bool inImageOrder()
{
    for (int i = 0; i < tiToolImageCount; ++i)
        if (toolImageNames[i].Image != i)
            return false;
    return true;
}
// Checks both the row count and the order, so Images.Icon(tiX) always gives tiX's picture.
static_assert(std::size(toolImageNames) == tiToolImageCount && inImageOrder());

// A small drawn image for the pictures the style does not offer.
QIcon glyph(const QColor &Back, const QString &Letters, int Size = 16)
{
    // The transparent fill keeps the area outside the rounded corners see-through.
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Back);
    p.setPen(Back.darker(150));
    // The half-pixel offset puts the one-pixel border on pixel centres. The corner radius is
    // Size/5, which is 3.2 pixels at 16.
    p.drawRoundedRect(QRectF(0.5, 0.5, Size - 1, Size - 1), Size / 5.0, Size / 5.0);
    QFont f = OriginalFont(QStringLiteral("Tahoma"), 6);
    // The pixel size replaces the point size. At Size 16, two or more letters use 7 pixels and one
    // letter uses 10. At Size 32 they use 14 and 20.
    f.setPixelSize(Letters.size() > 1 ? Size * 7 / 16 : Size * 10 / 16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, Letters);
    return QIcon(pm);
}

void configureSql(QsciLexerSQL &L)
{
    L.setDefaultFont(OriginalFont(QStringLiteral("Courier New"), 10));
    // Style -1 applies the font to every style, so no style keeps a proportional font.
    L.setFont(OriginalFont(QStringLiteral("Courier New"), 10), -1);
    for (int s : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                  QsciLexerSQL::CommentLineHash, QsciLexerSQL::CommentDocKeyword})
        L.setColor(QColor(0, 128, 0), s);
    L.setColor(HotLightColor(), QsciLexerSQL::Keyword);
    L.setColor(HotLightColor(), QsciLexerSQL::PlusKeyword);
    L.setColor(QColor(255, 0, 0), QsciLexerSQL::Number);
}

// The SQL highlighter in the Oracle dialect: PL/SQL and SQL*Plus words on top of the base list.
class TSqlLexer : public QsciLexerSQL {
public:
    using QsciLexerSQL::QsciLexerSQL;
    // Set 1 is the main keyword list and set 4 the SQL*Plus list; any other set is the base
    // lexer's.
    const char *keywords(int Set) const override
    {
        if (Set == 1) {
            // The list is static because the returned pointer must outlive this call. It is built
            // once, and the leading blank keeps the base list's last word apart from "begin".
            static const QByteArray words =
                QByteArray(QsciLexerSQL::keywords(1)) +
                " begin declare exception loop elsif exit raise return returning cursor function "
                "procedure package body type rowtype varchar2 nvarchar2 number pls_integer binary_integer "
                "boolean clob blob nclob raw long rowid rownum sysdate systimestamp dual nvl nvl2 decode "
                "connect prior start sequence nextval currval synonym tablespace merge minus";
            return words.constData();
        }
        if (Set == 4) // SQL*Plus words
            return "accept append break btitle clear column compute copy define describe disconnect "
                   "execute host pause print prompt remark repfooter repheader run save set show "
                   "spool start timing ttitle undefine variable whenever";
        return QsciLexerSQL::keywords(Set);
    }
};
}

TdmTools::TdmTools() : UserName(ToolsUserName(SystemUserName()))
{
    QStyle *st = QApplication::style();
    auto icon = [st](QStyle::StandardPixmap sp) { return st->standardIcon(sp); };
    const QColor blue(40, 90, 170), green(40, 130, 60), grey(100, 100, 100);
    // Must run before the first QIcon::fromTheme below, or lookups happen without the fallback
    // theme and extra search paths.
    UseToolIconTheme();
    auto themed = [](const char *Name, const QIcon &Otherwise) {
        const QIcon i = QIcon::fromTheme(QLatin1String(Name));
        return i.isNull() ? Otherwise : i;
    };
    // Adds one icon per table row, in table order, so each Images index equals its TToolImage
    // value. The badge is drawn even when the theme supplies the picture.
    for (const TToolImageName &n : toolImageNames)
        Images.Add(themed(n.Theme, glyph(blue, QString::fromUtf8(n.Letters))));

    // An empty entry adds a null icon, which keeps the later entries at their positions.
    for (const char *t : {"", "T", "OD", "DB", "AC", "XL", "MS", "OR", "E"})
        ilConnType.Add(*t ? glyph(blue, QString::fromLatin1(t)) : QIcon());
    // Badges are drawn at 32 pixels to match ilOutlook's size.
    ilOutlook.Add(glyph(green, QStringLiteral("IN"), 32));
    ilOutlook.Add(glyph(blue, QStringLiteral("EX"), 32));
    // The theme's coloured status marks: its dialog pictures are line drawings at this size.
    ilLog.Add(themed("data-information", icon(QStyle::SP_MessageBoxInformation)));
    ilLog.Add(themed("data-warning", icon(QStyle::SP_MessageBoxWarning)));
    ilLog.Add(themed("data-error", icon(QStyle::SP_MessageBoxCritical)));
    ilTree.Add(icon(QStyle::SP_DirIcon));
    ilTree.Add(glyph(blue, QStringLiteral("T")));
    ilTree.Add(glyph(grey, QStringLiteral("f")));
    imgTable.Add(themed("table", glyph(blue, QStringLiteral("T"))));
    imgTable.Add(themed("view-form", glyph(green, QStringLiteral("V"))));
}

// Each call returns a new lexer owned by Owner, which Qt deletes with it. The caller must not
// share it between editors.
QsciLexerSQL *TdmTools::NewSqlHighlighter(QObject *Owner) const
{
    auto *l = new TSqlLexer(Owner);
    configureSql(*l);
    return l;
}

// Unlike the SQL lexer, this one keeps QScintilla's default fonts and colours.
QsciLexerHTML *TdmTools::NewHtmlHighlighter(QObject *Owner) const { return new QsciLexerHTML(Owner); }

void TdmTools::ApplyToolBarTheme(QToolBar *ToolBar, int Theme) const
{
    // Only Theme >= 1 turns the gradient on, so 0 and negative values look the same.
    PaintGradient(ToolBar, SM.StartingButtonColor(), SM.EndingButtonColor(), Theme >= 1);
}

void TdmTools::PaintMenu(QMenu *Menu) const
{
    if (!Menu)
        return;
    // The selected item takes the ending colour with a border 40% darker; everything else takes
    // the starting colour. Calling again replaces the whole style sheet.
    Menu->setStyleSheet(QStringLiteral("QMenu { background: %1; } QMenu::item:selected { background: %2; "
                                       "color: black; border: 1px solid %3; }")
                            .arg(SM.StartingButtonColor().name(), SM.EndingButtonColor().name(),
                                 SM.EndingButtonColor().darker(140).name()));
}

void TdmTools::PaintTabBar(QTabBar *Bar) const
{
    if (!Bar)
        return;
    Bar->setFont(OriginalFont(QStringLiteral("Tahoma"), 8));
    // ColorFromBgr takes values in blue-green-red order, not RGB.
    const QColor tab = ColorFromBgr(11919320), cream = ColorFromBgr(0xF0FBFF), maroon = ColorFromBgr(0x000080);
    Bar->setStyleSheet(QStringLiteral("QTabBar { background: %1; } QTabBar::tab { background: %2; "
                                      "border-right: 1px solid %3; padding: 3px 8px; } "
                                      "QTabBar::tab:selected { color: %4; }")
                           .arg(cream.name(), tab.name(), maroon.name(), HotLightColor().name()));
}

QString ToolsUserName(const QString &SystemName)
{
    return SystemName.isEmpty() ? QStringLiteral("UnKnown") : SystemName;
}

// Returns at the first table name the current theme resolves, leaving the settings untouched. Only
// when none of them resolves are the theme, fallback and paths changed.
void UseToolIconTheme()
{
    for (const TToolImageName &n : toolImageNames)
        if (QIcon::hasThemeIcon(QLatin1String(n.Theme)))
            return;
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    // The fallback is set before the search paths, so themes re-read after the path change pick it
    // up.
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    // A platform without a desktop (offscreen) searches no folder on disk. Setting
    // the paths also forgets the themes already read, which keep the fallback
    // they were read with.
    QStringList paths = QIcon::themeSearchPaths();
    // Adds every "icons" folder under the generic data locations (on Linux, for example
    // ~/.local/share/icons and /usr/share/icons), skipping any already listed.
    for (const QString &dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                        QStandardPaths::LocateDirectory))
        if (!paths.contains(dir))
            paths << dir;
    QIcon::setThemeSearchPaths(paths);
}

static TdmTools *theTools = nullptr;

// The object is created on first call; later calls return the same one.
TdmTools &dmTools()
{
    if (!theTools) {
        theTools = new TdmTools;
        // Images must go before the application that made them.
        qAddPostRoutine([] {
            delete theTools;
            // Cleared so a call after the application ends creates a new object instead of using a
            // deleted one.
            theTools = nullptr;
        });
    }
    return *theTools;
}
