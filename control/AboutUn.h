#pragma once
// TVxWizardXAbout: the control's about box.

#include <QDialog>

// Caption "About", client area 304 by 205, a fixed dialog border with only a
// system menu, centred on the screen.
class TVxWizardXAbout : public QDialog {
    Q_OBJECT
public:
    explicit TVxWizardXAbout(QWidget *Parent = nullptr);

protected:
    void showEvent(QShowEvent *Event) override;
};
