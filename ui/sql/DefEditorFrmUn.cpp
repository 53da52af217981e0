/*
 * Loads and saves editor text as files and provides the base frame of the editors. The free
 * functions read a file, choosing its encoding from a byte-order mark, and write UTF-8 with CR LF
 * line ends; the dialog helpers wrap them and show any error. TDefEditorFrm builds the tool bar
 * and the pop-up menu from shared actions, makes its printer on first use and prints through
 * SynEditPrint after setting up the header and footer.
 */
#include "DefEditorFrmUn.h"
#include "DMToolsUn.h"
#include "QelFileReader.h"
#include "SePrintPreviewUn.h"
#include "SqlScriptRun.h"
#include "UiPrompts.h"
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QToolBar>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

bool LoadEditorText(const QString &FileName, QString &Text, QString &Msg)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Msg = QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    // encodingForData gives an encoding only when the bytes start with a byte-order mark; without
    // one, DecodeAnsiText decides.
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        // ConvertInitialBom keeps the mark in the decoded text as U+FEFF, which is then cut off.
        QStringDecoder decode(*bom, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        Text = decode(bytes);
        if (Text.startsWith(QChar(0xFEFF)))
            Text.remove(0, 1);
    } else {
        DecodeAnsiText(bytes, Text);
    }
    return true;
}

// Every line, the last included, ends in CR LF. QSaveFile writes to a temporary file and replaces
// the target only on commit, so a failed or short write leaves the old file as it was.
bool SaveEditorText(const QString &FileName, const QString &Text, QString &Msg)
{
    QSaveFile f(FileName);
    QByteArray bytes;
    for (const QString &line : TextLines(Text))
        bytes += line.toUtf8() + "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        Msg = QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, f.errorString());
        return false;
    }
    return true;
}

// The editor keeps its text unless the file was read in full.
QString OpenFileIntoEditor(QWidget *Parent, QsciScintilla *Editor, const TFileDialogSettings &Dialog)
{
    const QString file = UiPrompts().OpenFileName(Parent, QStringLiteral("Open"), Dialog.FileName, Dialog.Filter);
    if (file.isEmpty())
        return {};
    QString text, msg;
    if (!LoadEditorText(file, text, msg)) {
        ShowError(Parent, msg);
        return {};
    }
    Editor->setText(text);
    return file;
}

void SaveEditorToFile(QWidget *Parent, const QsciScintilla *Editor, const TFileDialogSettings &Dialog)
{
    SaveEditorToFile(Parent, Editor->text(), Dialog);
}

// An empty name means the dialog was cancelled, and then nothing is written and no error is shown.
void SaveEditorToFile(QWidget *Parent, const QString &Text, const TFileDialogSettings &Dialog)
{
    const QString file =
        UiPrompts().SaveFileName(Parent, QStringLiteral("Save As"), Dialog.FileName, Dialog.Filter, Dialog.DefaultExt);
    QString msg;
    if (!file.isEmpty() && !SaveEditorText(file, Text, msg))
        ShowError(Parent, msg);
}

TDefEditorFrm::TDefEditorFrm(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("DefEditorFrm"));
    tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setIconSize(dmTools().Images.Size());
    pmSe = new QMenu(this);
    pmSe->setObjectName(QStringLiteral("pmSe"));

    // NewAction adds to the tool bar in call order, so the separators between these calls split it
    // into groups.
    tbOpen = NewAction("tbOpen", QStringLiteral("Open"), QStringLiteral("Open"), tiOpen);
    tbSaveAs = NewAction("tbSaveAs", QStringLiteral("Save As"), QStringLiteral("Save As"), tiSaveAs);
    tbSaveToDb = NewAction("tbSaveToDb", QStringLiteral("Save to the Repository"),
                           QStringLiteral("Save to the Repository"), tiSaveToDb);
    tb->addSeparator();
    tbPrint = NewAction("tbPrint", QStringLiteral("Print"), QStringLiteral("Print File"), tiPrint);
    tbPreview = NewAction("tbPreview", QStringLiteral("Print Preview"), QStringLiteral("Print Preview"), tiPreview);
    tb->addSeparator();
    tbClearAll = NewAction("tbClearAll", QStringLiteral("Clear All"), QStringLiteral("Clear All"), tiClear);
    tb->addSeparator();
    tbCut = NewAction("tbCut", QStringLiteral("Cut"), QStringLiteral("Cut"), tiCut, QKeySequence(Qt::CTRL | Qt::Key_X));
    tbCopy = NewAction("tbCopy", QStringLiteral("Copy"), QStringLiteral("Copy"), tiCopy,
                       QKeySequence(Qt::CTRL | Qt::Key_C));
    tbPaste = NewAction("tbPaste", QStringLiteral("Paste"), QStringLiteral("Paste"), tiPaste,
                        QKeySequence(Qt::CTRL | Qt::Key_V));
    tbUndo = NewAction("tbUndo", QStringLiteral("Undo"), QStringLiteral("Undo"), tiUndo,
                       QKeySequence(Qt::CTRL | Qt::Key_Z));
    tb->addSeparator();
    tbSearch = NewAction("tbSearch", QStringLiteral("Search"), QStringLiteral("Search"), tiSearch,
                         QKeySequence(Qt::CTRL | Qt::Key_F));
    tbFindNext = NewAction("tbFindNext", QStringLiteral("Repeat Search"), QStringLiteral("Repeat Search"), tiFindNext,
                           QKeySequence(Qt::Key_F3));
    tbFindPrevios = NewAction("tbFindPrevios", QStringLiteral("Find Previous"), QStringLiteral("Find Previous"),
                              tiFindPrevious);
    tbReplace = NewAction("tbReplace", QStringLiteral("Replace"), QStringLiteral("Replace"), tiReplace,
                          QKeySequence(Qt::CTRL | Qt::Key_R));

    // The menu holds a subset of the actions: Save to the Repository, Clear All and Find Previous
    // are on the tool bar only.
    pmSe->addActions({tbOpen, tbSaveAs});
    pmSe->addSeparator();
    pmSe->addActions({tbPrint, tbPreview});
    pmSe->addSeparator();
    pmSe->addActions({tbCut, tbCopy, tbPaste, tbUndo});
    pmSe->addSeparator();
    pmSe->addActions({tbSearch, tbFindNext, tbReplace});

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(tb);
}

TDefEditorFrm::~TDefEditorFrm() = default;

QAction *TDefEditorFrm::NewAction(const char *Name, const QString &Text, const QString &Hint, int Image,
                                  const QKeySequence &Key)
{
    // The action is added to the frame itself, so its shortcut fires while the focus is anywhere
    // inside the frame, even when the tool bar does not show it.
    auto *a = new QAction(dmTools().Images.Icon(Image), Text, this);
    a->setObjectName(QLatin1String(Name));
    a->setToolTip(Hint);
    a->setShortcut(Key);
    // Several frames in one window must not make a key ambiguous.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    if (Image >= 0) {
        tb->addAction(a);
        // The tool button gets the action's object name, so it can be found by the same name.
        tb->widgetForAction(a)->setObjectName(QLatin1String(Name));
    }
    return a;
}

// Made on first use and then kept, so paper and printer chosen in the dialog stay for the next
// print or preview.
QPrinter &TDefEditorFrm::Printer()
{
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

void TDefEditorFrm::SetupHeaderFooter() { SetupEditorHeaderFooter(SynEditPrint, PrintTitle); }

void TDefEditorFrm::tbPreviewClick()
{
    SetupHeaderFooter();
    ShowPrintPreview(this, &Printer(), SynEditPrint.Tag, [this](QPagedPaintDevice &D) { SynEditPrint.Print(D); });
}

// A cancelled dialog prints nothing; the header and footer are set up only after the printer is
// chosen.
void TDefEditorFrm::tbPrintClick()
{
    if (!UiPrompts().PrintDialog(this, Printer()))
        return;
    SetupHeaderFooter();
    SynEditPrint.Print(Printer());
}
