#pragma once
// The search dialog ("Search Text") of the SQL editors, and the base of the
// replace dialog (dlgReplaceText). The editor search glue
// (EditorSearchUn) creates them, fills them from the shared search state, shows
// them modally and reads them back. OK moves the typed texts to the top of
// their lists; texts, lists, options and direction are kept in the form
// storage ("TextSearchDialog\", "TextReplaceDialog\") from one use to the next.

#include "FormStorageUn.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// A combo box's list as history: at most the first 10 items, joined by CR LF;
// setting it replaces the list and keeps the text shown.
QString ComboHistory(const QComboBox &Box);
void SetComboHistory(QComboBox &Box, const QString &Value);

// Puts Text first in Box's list: removed where it stood, inserted at the top;
// an empty text changes nothing. The box shows Text afterwards.
void MoveTextToTop(QComboBox &Box, const QString &Text);

class TTextSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextSearchDialog(QWidget *Owner = nullptr);

    QLabel *Label1;
    QComboBox *cbSearchText;
    QGroupBox *gbSearchOptions;
    QCheckBox *cbSearchCaseSensitive, *cbSearchWholeWords, *cbSearchFromCursor, *cbSearchSelectedOnly;
    QGroupBox *rgSearchDirection;
    QRadioButton *rbForward, *rbBackward;
    QPushButton *btnOK, *btnCancel;
    TFormStorage fs{QStringLiteral("TextSearchDialog\\")};

    QString GetSearchText() const;
    void SetSearchText(const QString &Value);
    // At most the first 10 items, joined by CR LF.
    QString GetSearchTextHistory() const;
    void SetSearchTextHistory(const QString &Value);
    void SetSearchWholeWords(bool Value);

    bool SearchCaseSensitive() const;
    bool SearchWholeWords() const;
    bool SearchFromCursor() const;
    bool SearchSelectionOnly() const;
    bool SearchBackwards() const;

    void done(int Result) override;

protected:
    // Lays the dialog out, with the replace row when Replace.
    TTextSearchDialog(QWidget *Owner, bool Replace);
    virtual void MoveTextsToTop();
    virtual void SaveSettings() const;
    virtual void RestoreSettings();
    void SaveCombo(const QString &Name, const QComboBox &Box) const;
    void RestoreCombo(const QString &Name, QComboBox &Box);
    void SaveOptions() const;
    void RestoreOptions();

    QComboBox *NewTextBox(const char *Name);
    QLabel *ReplaceLabel = nullptr;
    QComboBox *ReplaceBox = nullptr;
};
