#pragma once
// The base of the editor frames: the tool bar `tb`, the pop-up menu `pmSe`,
// the open and save dialogs' settings and printing through the print
// component `SynEditPrint` with the program's header and footer. The frame
// itself binds no command: a descendant connects the actions to its editor
// (TSqlEditorFrm does). Shortcuts work while the focus is inside the frame,
// so a window may hold several frames.
//
// To print or preview: point SynEditPrint.SynEdit at the editor, set
// PrintTitle (the header's first item, e.g. "Sql Before") and
// SynEditPrint.Tag (the theme of the preview window), then tbPrintClick() or
// tbPreviewClick().

#include "EditorPrintUn.h"
#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class QPrinter;
class QToolBar;
class QsciScintilla;

// What the open and save dialogs are given; Filter in "Name|pattern|..." form.
struct TFileDialogSettings {
    QString Filter;
    QString DefaultExt;
    QString FileName;
};

// A text file as an editor shows it: a byte-order mark decides the encoding,
// without one valid UTF-8 is UTF-8 and anything else Windows-1252. False with
// a message when it cannot be read.
bool LoadEditorText(const QString &FileName, QString &Text, QString &Msg);
// Lines as a list of lines saves them: UTF-8 without a mark, each line ended by CR LF.
bool SaveEditorText(const QString &FileName, const QString &Text, QString &Msg);
// The open dialog, then the file into Editor: the file's name, empty when
// cancelled or unreadable (the error shown).
QString OpenFileIntoEditor(QWidget *Parent, QsciScintilla *Editor, const TFileDialogSettings &Dialog);
// The save dialog, then Editor's text into the file (an error shown).
void SaveEditorToFile(QWidget *Parent, const QsciScintilla *Editor, const TFileDialogSettings &Dialog);
// The same for a text that is not the editor's as shown.
void SaveEditorToFile(QWidget *Parent, const QString &Text, const TFileDialogSettings &Dialog);

class TDefEditorFrm : public QWidget {
    Q_OBJECT
public:
    explicit TDefEditorFrm(QWidget *Owner = nullptr);
    ~TDefEditorFrm() override;

    QToolBar *tb;
    QAction *tbOpen, *tbSaveAs, *tbSaveToDb, *tbPrint, *tbPreview, *tbClearAll, *tbCut, *tbCopy, *tbPaste, *tbUndo,
        *tbSearch, *tbFindNext, *tbFindPrevios, *tbReplace;
    QMenu *pmSe;
    TFileDialogSettings od{QString(), QStringLiteral("txt"), QString()}, sd{QString(), QStringLiteral("txt"), QString()};
    TEditorPrint SynEditPrint;
    QString PrintTitle;

    // The print dialog's printer, kept from one print to the next.
    QPrinter &Printer();
    // The program's header and footer with PrintTitle as first item.
    void SetupHeaderFooter();
    // The print preview of SynEditPrint in the theme SynEditPrint.Tag.
    void tbPreviewClick();
    // The print dialog, then SynEditPrint prints.
    void tbPrintClick();

protected:
    // A command of the tool bar (when Image >= 0) and of the frame's shortcuts.
    QAction *NewAction(const char *Name, const QString &Text, const QString &Hint, int Image,
                       const QKeySequence &Key = {});

private:
    std::unique_ptr<QPrinter> FPrinter;
};
