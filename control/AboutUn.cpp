/*
 * Builds a fixed-size about dialog with an information icon beside a column of the product name,
 * control name, version and a wrapped purpose line. Below them come a sunken rule and one OK
 * button that accepts the dialog. The constructor lays everything out once. showEvent then places
 * the dialog at the centre of the primary screen's available area each time it is shown, before
 * QDialog's own handling runs.
 */
#include "AboutUn.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TVxWizardXAbout::TVxWizardXAbout(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("VxWizardXAbout"));
    setWindowTitle(QStringLiteral("About"));
    // The fixed size and the fixed-size window hint keep the user from resizing the box, so the
    // layouts below must fit within 304 by 205.
    setFixedSize(304, 205);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *product = new QLabel(QStringLiteral("Vexmora Wizard"), this);
    product->setObjectName(QStringLiteral("ProductName"));
    QFont big = product->font();
    // The product name is drawn bold at 1.4 times the inherited point size; a 9-point default
    // becomes 12.6 points.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    product->setFont(big);
    auto *control = new QLabel(QStringLiteral("VxWizardX Control"), this);
    control->setObjectName(QStringLiteral("ControlName"));
    auto *version = new QLabel(QStringLiteral("Version %1").arg(QStringLiteral(VX_VERSION_TEXT)), this);
    version->setObjectName(QStringLiteral("Version"));
    auto *purpose = new QLabel(QStringLiteral("Data import and export wizard for text files and databases."), this);
    purpose->setObjectName(QStringLiteral("Comments"));
    purpose->setWordWrap(true);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(product);
    text->addWidget(control);
    text->addWidget(version);
    text->addSpacing(8);
    text->addWidget(purpose);
    // The stretch holds the text column at the top, so the product name lines up with the
    // top-aligned icon.
    text->addStretch();

    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(icon);
    top->addLayout(text, 1);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("OKButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // Passing this makes the outer layout the dialog's own, and the nested layouts become children
    // of it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(top, 1);
    layout->addWidget(line);
    layout->addWidget(buttons);
}

void TVxWizardXAbout::showEvent(QShowEvent *Event)
{
    // Centred on the screen, not over the host's window.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(Event);
}
