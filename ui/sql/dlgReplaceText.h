#pragma once
// The replace dialog ("Replace text"): the search dialog with "&Replace with:"
// under the search text; kept under "TextReplaceDialog\".

#include "dlgSearchText.h"

class TTextReplaceDialog : public TTextSearchDialog {
    Q_OBJECT
public:
    explicit TTextReplaceDialog(QWidget *Owner = nullptr);

    QLabel *Label2;
    QComboBox *cbReplaceText;

    QString GetReplaceText() const;
    void SetReplaceText(const QString &Value);
    QString GetReplaceTextHistory() const;
    void SetReplaceTextHistory(const QString &Value);

protected:
    void MoveTextsToTop() override;
    void SaveSettings() const override;
    void RestoreSettings() override;
};
