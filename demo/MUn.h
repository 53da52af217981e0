#pragma once
// TMFrm: the demo's main form. It creates the VxWizardX control by its class
// id, embeds it, sets its page options from check boxes and calls its
// methods; it knows the control only through IVxWizardX.

#include "VxComUtil.h"
#include "VxWizardAX_TLB.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TMFrm : public QWidget {
    Q_OBJECT
public:
    explicit TMFrm(QWidget *Parent = nullptr);
    ~TMFrm() override;

    QGroupBox *rgInterface;
    QCheckBox *cbxShowWelcomePage;
    QCheckBox *cbxShowLoad;
    QCheckBox *cbxShowSave;
    QCheckBox *cbxShowSqlBefore;
    QCheckBox *cbxShowSqlAfter;
    QCheckBox *cbxShowBanner;
    QGroupBox *JvgGroupBox1;
    QPushButton *Button1; // Execute
    QPushButton *Button2; // ShowWizard
    QPushButton *Button3; // OpenScript
    QPushButton *Button5; // About
    QGroupBox *JvgGroupBox2;
    QPlainTextEdit *Memo1; // the usage example
    QPlainTextEdit *Memo2; // the sample configuration, hidden
    QWidget *JvFilenameEdit1;
    QLineEdit *JvFilenameEdit1Text;
    QToolButton *JvFilenameEdit1Button;
    QLabel *Label1;

    // The embedded control; empty when it could not be created.
    IVxWizardX *VxWizardX1() const { return FControl.Get(); }

    // Puts the six page options, in the order the control expects them.
    void SyncInterfaceOptions();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void JvFilenameEdit1AfterDialog(const QString &FileName);

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void CreateControl();
    // The control, or an error naming why there is none.
    IVxWizardX &Control();
    void PutProperty(DISPID Id, const VARIANT &Value);
    void PutBoolean(DISPID Id, bool Value);
    void BrowseWizardImage();

    TComPtr<IVxWizardX> FControl;
    QString FCreateError;
    bool FShown = false;
};
