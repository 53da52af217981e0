/*
 * Implements the prompts that open windows. Each virtual method runs a modal Qt dialog and reduces
 * its outcome to the simple result its callers expect. UiPrompts returns the object installed by
 * SetUiPrompts, or a static base instance when none is installed, so calls made through it can be
 * redirected without changing the callers. FilterToQt turns the program's bar-separated filters
 * into Qt's name-filter form for the file dialogs.
 */
#include "UiPrompts.h"
#include <QFileDialog>
#include <QInputDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>

QMessageBox::StandardButton TUiPrompts::MessageDlg(QWidget *Parent, TMsgDlgType Type, const QString &Text,
                                                   QMessageBox::StandardButtons Buttons)
{
    static const struct {
        QMessageBox::Icon Icon;
        const char *Caption;
    } kinds[] = {{QMessageBox::Warning, "Warning"},
                 {QMessageBox::Critical, "Error"},
                 {QMessageBox::Information, "Information"},
                 {QMessageBox::Question, "Confirm"}};
    // Type indexes the table directly, so the table's order must follow TMsgDlgType: warning,
    // error, information, confirmation.
    const auto &k = kinds[Type];
    QMessageBox box(k.Icon, QString::fromLatin1(k.Caption), Text, Buttons, Parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool TUiPrompts::InputQuery(QWidget *Parent, const QString &Caption, const QString &Prompt, QString &Value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(Parent, Caption, Prompt, QLineEdit::Normal, Value, &ok);
    if (ok)
        Value = text;
    return ok;
}

QString TUiPrompts::OpenFileName(QWidget *Parent, const QString &Caption, const QString &FileName,
                                 const QString &Filter)
{
    return QFileDialog::getOpenFileName(Parent, Caption, FileName, FilterToQt(Filter));
}

QString TUiPrompts::SaveFileName(QWidget *Parent, const QString &Caption, const QString &FileName,
                                 const QString &Filter, const QString &DefaultExt)
{
    QFileDialog dlg(Parent, Caption, FileName, FilterToQt(Filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(DefaultExt);
    // A cancelled dialog, or one with nothing selected, gives an empty string; DefaultExt is added
    // to a typed name that has no suffix.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

QString TUiPrompts::DirectoryName(QWidget *Parent, const QString &Caption, const QString &Dir)
{
    return QFileDialog::getExistingDirectory(Parent, Caption, Dir);
}

bool TUiPrompts::PrintDialog(QWidget *Parent, QPrinter &Printer)
{
    QPrintDialog dlg(&Printer, Parent);
    return dlg.exec() == QDialog::Accepted;
}

bool TUiPrompts::PrinterSetupDialog(QWidget *Parent, QPrinter &Printer)
{
    QPageSetupDialog dlg(&Printer, Parent);
    return dlg.exec() == QDialog::Accepted;
}

static TUiPrompts *currentPrompts = nullptr;

TUiPrompts &UiPrompts()
{
    // The static instance is built on first use and lasts until the program ends; an installed
    // object is not owned here and must outlive its use.
    static TUiPrompts real;
    return currentPrompts ? *currentPrompts : real;
}

void SetUiPrompts(TUiPrompts *Prompts) { currentPrompts = Prompts; }

QString FilterToQt(const QString &Filter)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList out;
    // Walks the entries as name and pattern pairs; a trailing name with no pattern after it is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        // Semicolons become spaces, the separator Qt expects inside the parentheses.
        const QString given = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" would hide names without a dot here.
        QStringList patterns = given.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        const QString group = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        // Qt takes the patterns from the last parenthesised group of each entry.
        const QString givenGroup = QLatin1Char('(') + given + QLatin1Char(')');
        // A name that already ends in its own pattern group loses that group, so the group is not
        // repeated. For example, "Images" with "*.png;*.jpg" becomes "Images (*.png *.jpg)", and
        // "All Files (*.*)" with "*.*" becomes "All Files (*)".
        if (name.endsWith(givenGroup))
            name.chop(givenGroup.size());
        else
            name += QLatin1Char(' ');
        out << name + group;
    }
    return out.join(QLatin1String(";;"));
}
