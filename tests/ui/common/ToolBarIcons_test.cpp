// The tool-bar buttons of every window: each shows a picture of the icon
// theme (never a drawn badge), one meaning has one picture across the windows
// and one picture one meaning, and each button's tool tip holds its caption.

#include "DMToolsUn.h"
#include "PrvFrmEh.h"
#include "SePrintPreviewUn.h"
#include "SqlEditorUn.h"
#include "TableBrowserUn.h"
#include "UiTestSupport.h"
#include "WizardUn.h"
#include "fuAQBuilder.h"

#include <QMap>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
struct TButton {
    QString Where; // window and button
    QString Caption, ToolTip;
    QIcon Icon;
};

// The buttons of Window's tool bars, and the panel buttons named.
QList<TButton> toolButtons(const QString &Window, QWidget &W, const QStringList &PanelButtons = {})
{
    QList<QToolButton *> found;
    for (QToolBar *bar : W.findChildren<QToolBar *>())
        for (QToolButton *b : bar->findChildren<QToolButton *>())
            if (b->objectName() != QLatin1String("qt_toolbar_ext_button"))
                found << b;
    for (const QString &name : PanelButtons) {
        const auto named = W.findChildren<QToolButton *>(name);
        EXPECT_FALSE(named.isEmpty()) << Window.toStdString() << " has no " << name.toStdString();
        found << named;
    }
    QList<TButton> out;
    for (QToolButton *b : found)
        out << TButton{Window + QLatin1Char('.') + b->objectName(), b->text(), b->toolTip(), b->icon()};
    return out;
}

// Meanings the windows word differently; any other caption is a meaning of its own.
const QList<QStringList> sameMeaning = {
    {"Print", "Print Log"},
    {"Print Preview", "Preview"},
    {"Refresh", "Refresh Fields List"},
    {"Search", "Find"},
    {"Run Sql", "Import"},
    {"Run Script", "Run as script"},
    {"Build Sql", "Sql Builder"},
    {"Save to the Repository", "Repository"},
    {"Clear All", "Clear Log", "Clear Log Before Run"},
    {"Data Source Options", "Target", "Properties"},
    {"Close", "Hide"},
};

QString meaning(const TButton &B)
{
    const QString caption = B.Caption.isEmpty() ? B.ToolTip : B.Caption;
    for (const QStringList &words : sameMeaning)
        if (words.contains(caption, Qt::CaseInsensitive))
            return words.first();
    return caption;
}
} // namespace

TEST(ToolBarIcons, ThemePicturesOneMeaningOneIconToolTipsWithCaptions)
{
    TSqlEditorFrm sqlEditor;
    TTableBrowserFrm browser;
    TfmAQBuilder builder(nullptr, nullptr, 4);
    TSePrintPreviewFrm preview;
    TPreviewFormEh gridPreview;
    TWizardFrm wizard; // its SQL pages, mapping editor, log and rejected pages

    QList<TButton> all;
    all << toolButtons("SqlEditorFrm", sqlEditor, {"JvXPToolButton2"})
        << toolButtons("TableBrowserFrm", browser, {"btnCloseTables", "JvXPToolButton2"})
        << toolButtons("fmAQBuilder", builder, {"sbShowQueryTree", "sbProperties"})
        << toolButtons("SePrintPreviewFrm", preview) << toolButtons("PreviewFormEh", gridPreview)
        << toolButtons("WizardFrm", wizard, {"JvXPToolButton1", "JvXPToolButton2"});
    ASSERT_GT(all.size(), 60);

    QMap<QString, QSet<QString>> iconsOfMeaning, meaningsOfIcon;
    for (const TButton &b : all) {
        SCOPED_TRACE(b.Where.toStdString());
        EXPECT_FALSE(b.Icon.name().isEmpty()) << "not a picture of the icon theme";
        EXPECT_TRUE(HasPicture(b.Icon)) << "an empty square";
        EXPECT_FALSE(b.ToolTip.isEmpty());
        EXPECT_TRUE(b.ToolTip.contains(b.Caption, Qt::CaseInsensitive)) << b.ToolTip.toStdString();
        iconsOfMeaning[meaning(b)] << b.Icon.name();
        meaningsOfIcon[b.Icon.name()] << meaning(b);
    }
    for (auto it = iconsOfMeaning.cbegin(); it != iconsOfMeaning.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " is drawn as "
                                        << QStringList(it.value().values()).join(", ").toStdString();
    for (auto it = meaningsOfIcon.cbegin(); it != meaningsOfIcon.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " stands for "
                                        << QStringList(it.value().values()).join(", ").toStdString();
}
