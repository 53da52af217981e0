/*
 * Builds a modal dialog from an empty client panel above a fixed-height button bar, with OK and
 * Cancel at the right. OK and Enter go through RunOKHandler, which runs the optional OnOKBtnClick.
 * While that handler runs, SetModalResult only records the result, and the dialog closes
 * afterwards. The dialog's position is restored from fs just before it is first shown, and saved
 * from done().
 */
#include "DgUn.h"
#include "UiPrompts.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TDlgFrm::TDlgFrm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("DlgFrm"));
    setWindowTitle(QStringLiteral("DlgFrm"));
    resize(335, 330);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Panel1 has a fixed height and Panel2 is added with stretch 1, so resizing the dialog only
    // grows the client panel.
    Panel1->setFixedHeight(41);
    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(194);

    OKBtn = new QPushButton(QStringLiteral("OK"), Panel3);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), Panel3);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton *b : {OKBtn, CancelBtn})
        b->setFixedSize(75, 25);

    auto *buttons = new QHBoxLayout(Panel3);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(0, 0, 8, 0);
    bar->addStretch();
    bar->addWidget(Panel3);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(Panel2, 1);
    main->addWidget(Panel1);

    // OK presets mrOk, so a handler that returns without calling SetModalResult still closes the
    // dialog. Cancel closes at once.
    connect(OKBtn, &QPushButton::clicked, this, [this] { RunOKHandler(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// During the OK handler this only records the result; RunOKHandler closes with it once the handler
// returns.
void TDlgFrm::SetModalResult(int Result)
{
    FModalResult = Result;
    if (!FInOKHandler && Result != mrNone)
        done(Result);
}

// For example, Enter with a handler presets mrNone, so the dialog closes only if the handler calls
// SetModalResult with another result.
void TDlgFrm::RunOKHandler(int Preset)
{
    FModalResult = Preset;
    if (OnOKBtnClick) {
        FInOKHandler = true;
        // A failing handler keeps the dialog open: its caller must not read it as OK.
        if (!GuardSlot(this, [this] { OnOKBtnClick(); }))
            FModalResult = mrNone;
        FInOKHandler = false;
    }
    if (FModalResult != mrNone)
        done(FModalResult);
}

void TDlgFrm::setVisible(bool Visible)
{
    // Placed before showing, so the dialog never appears centred first.
    if (Visible && !isVisible())
        fs.RestorePosition(*this);
    QDialog::setVisible(Visible);
}

void TDlgFrm::done(int Result)
{
    // The position is saved only while the dialog is shown, so closing a hidden dialog does not
    // store a stale position.
    if (isVisible())
        fs.SavePosition(*this);
    QDialog::done(Result);
}

void TDlgFrm::keyPressEvent(QKeyEvent *Event)
{
    // Keys reach the dialog only when the focused control did not take them:
    // multi-line editors and grid cell editors keep their Enter.
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    // Ctrl, Alt or Meta with Enter skip OK and go to QDialog's handling.
    if (enter && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        RunOKHandler(OnOKBtnClick ? mrNone : mrOk);
        return;
    }
    QDialog::keyPressEvent(Event); // Escape: Cancel
}
