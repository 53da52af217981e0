/*
 * Adds a replacement-text history box to the search dialog: the base constructor builds it in
 * replace mode, and each settings and move-to-top step runs the base version first, then the same
 * step for this box.
 */
#include "dlgReplaceText.h"
#include <QComboBox>

TTextReplaceDialog::TTextReplaceDialog(QWidget *Owner) : TTextSearchDialog(Owner, true)
{
    Label2 = ReplaceLabel;
    cbReplaceText = ReplaceBox;
    // This is set before restoring so settings are read under this key. Restoring here rather than
    // in the base constructor lets the override reach the replace box.
    fs.AppStoragePath = QStringLiteral("TextReplaceDialog\\");
    RestoreSettings();
}

QString TTextReplaceDialog::GetReplaceText() const { return cbReplaceText->currentText(); }
void TTextReplaceDialog::SetReplaceText(const QString &Value) { cbReplaceText->setEditText(Value); }
QString TTextReplaceDialog::GetReplaceTextHistory() const { return ComboHistory(*cbReplaceText); }
void TTextReplaceDialog::SetReplaceTextHistory(const QString &Value) { SetComboHistory(*cbReplaceText, Value); }

void TTextReplaceDialog::MoveTextsToTop()
{
    TTextSearchDialog::MoveTextsToTop();
    MoveTextToTop(*cbReplaceText, GetReplaceText());
}

void TTextReplaceDialog::SaveSettings() const
{
    TTextSearchDialog::SaveSettings();
    SaveCombo(cbReplaceText->objectName(), *cbReplaceText);
}

void TTextReplaceDialog::RestoreSettings()
{
    TTextSearchDialog::RestoreSettings();
    RestoreCombo(cbReplaceText->objectName(), *cbReplaceText);
}
