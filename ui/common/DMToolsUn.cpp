#include "DMToolsUn.h"
#include "qeltools.h"
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

QFont OriginalFont(const QString &Family, int PointSize)
{
    const bool mono = Family.startsWith(QLatin1String("Courier"), Qt::CaseInsensitive);
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"), PointSize);
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    return f;
}

QColor HotLightColor() { return QColor(0, 102, 204); }

QIcon TImageList::Icon(int Index) const
{
    return Index >= 0 && Index < FIcons.size() ? FIcons[Index] : QIcon();
}

int TImageList::Add(const QIcon &Icon)
{
    FIcons.append(Icon);
    return int(FIcons.size()) - 1;
}

bool TEditorSearchEngine::FindFirst(QsciScintilla &Editor, const QString &Text, const TSearchOptions &Options) const
{
    if (Text.isEmpty())
        return false;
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
        Editor.getSelection(&line, &index, &l2, &i2);
    }
    return Editor.findFirst(Text, FRegex, Options.MatchCase, Options.WholeWords, false, !Options.Backwards, line,
                            index, true, false, true);
}

namespace {
// A small drawn image for the pictures the style does not offer.
QIcon glyph(const QColor &Back, const QString &Letters, int Size = 16)
{
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Back);
    p.setPen(Back.darker(150));
    p.drawRoundedRect(QRectF(0.5, 0.5, Size - 1, Size - 1), Size / 5.0, Size / 5.0);
    QFont f = OriginalFont(QStringLiteral("Tahoma"), 6);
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
    const char *keywords(int Set) const override
    {
        if (Set == 1) {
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
    const QColor blue(40, 90, 170), green(40, 130, 60), red(180, 40, 40), grey(100, 100, 100);
    for (const QIcon &i :
         {icon(QStyle::SP_DialogOpenButton), icon(QStyle::SP_DialogSaveButton), icon(QStyle::SP_DriveHDIcon),
          glyph(grey, QStringLiteral("P")), icon(QStyle::SP_FileDialogContentsView),
          icon(QStyle::SP_DialogResetButton), glyph(red, QStringLiteral("X")), glyph(blue, QStringLiteral("C")),
          glyph(blue, QStringLiteral("V")), icon(QStyle::SP_ArrowBack), glyph(blue, QStringLiteral("F")),
          icon(QStyle::SP_ArrowDown), icon(QStyle::SP_ArrowUp), glyph(blue, QStringLiteral("R")),
          icon(QStyle::SP_MediaPlay), icon(QStyle::SP_MediaStop), icon(QStyle::SP_BrowserReload),
          glyph(green, QStringLiteral("+")), icon(QStyle::SP_TrashIcon), icon(QStyle::SP_FileDialogDetailedView),
          icon(QStyle::SP_DialogCloseButton), icon(QStyle::SP_DialogHelpButton)})
        Images.Add(i);

    for (const char *t : {"", "T", "OD", "DB", "AC", "XL", "MS", "OR", "E"})
        ilConnType.Add(*t ? glyph(blue, QString::fromLatin1(t)) : QIcon());
    ilOutlook.Add(glyph(green, QStringLiteral("IN"), 32));
    ilOutlook.Add(glyph(blue, QStringLiteral("EX"), 32));
    ilLog.Add(icon(QStyle::SP_MessageBoxInformation));
    ilLog.Add(icon(QStyle::SP_MessageBoxWarning));
    ilLog.Add(icon(QStyle::SP_MessageBoxCritical));
    ilTree.Add(icon(QStyle::SP_DirIcon));
    ilTree.Add(glyph(blue, QStringLiteral("T")));
    ilTree.Add(glyph(grey, QStringLiteral("f")));
    imgTable.Add(glyph(blue, QStringLiteral("T")));
    imgTable.Add(glyph(green, QStringLiteral("V")));
}

QsciLexerSQL *TdmTools::NewSqlHighlighter(QObject *Owner) const
{
    auto *l = new TSqlLexer(Owner);
    configureSql(*l);
    return l;
}

QsciLexerHTML *TdmTools::NewHtmlHighlighter(QObject *Owner) const { return new QsciLexerHTML(Owner); }

void TdmTools::ApplyToolBarTheme(QToolBar *ToolBar, int Theme) const
{
    PaintGradient(ToolBar, SM.StartingButtonColor(), SM.EndingButtonColor(), Theme >= 1);
}

void TdmTools::PaintMenu(QMenu *Menu) const
{
    if (!Menu)
        return;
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

static TdmTools *theTools = nullptr;

TdmTools &dmTools()
{
    if (!theTools) {
        theTools = new TdmTools;
        // Images must go before the application that made them.
        qAddPostRoutine([] {
            delete theTools;
            theTools = nullptr;
        });
    }
    return *theTools;
}
