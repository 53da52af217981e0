/*
 * Test doubles and event-loop helpers for window tests. TFakePrompts installs itself as the prompt
 * provider while it lives, answers each message box from Replies and each dialog or input box from
 * Answers, and records what was asked. WhenModal and WaitUntil let a test act while a modal
 * dialog's own event loop runs, or wait for work the event loop finishes. The screenshot helpers
 * write PNGs only when VX_SCREENSHOT_DIR is set; the last three build long text, read a cell's
 * tool tip and check that an icon draws anything.
 */
#include "UiTestSupport.h"
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// The destructor clears the provider to null rather than to any earlier one, so two fakes must not
// overlap.
TFakePrompts::TFakePrompts() { SetUiPrompts(this); }
TFakePrompts::~TFakePrompts() { SetUiPrompts(nullptr); }

QMessageBox::StandardButton TFakePrompts::MessageDlg(QWidget *, TMsgDlgType Type, const QString &Text,
                                                     QMessageBox::StandardButtons Buttons)
{
    Messages.append({Type, Text, Buttons});
    // With no reply queued, the first of Ok, No, Cancel that Buttons offers is chosen:
    // Yes|No|Cancel gives No, and Yes alone gives NoButton.
    if (!Replies.isEmpty())
        return Replies.takeFirst();
    for (auto b : {QMessageBox::Ok, QMessageBox::No, QMessageBox::Cancel})
        if (Buttons & b)
            return b;
    return QMessageBox::NoButton;
}

QString TFakePrompts::NextAnswer(const QString &What, bool &Given)
{
    Asked.append(What);
    // Given tells a queued empty string apart from no answer left, since both return an empty
    // QString.
    Given = !Answers.isEmpty();
    return Given ? Answers.takeFirst() : QString();
}

bool TFakePrompts::InputQuery(QWidget *, const QString &Caption, const QString &Prompt, QString &Value)
{
    bool given;
    // Recorded in Asked as "Caption|Prompt", the form a test compares against.
    const QString a = NextAnswer(Caption + QLatin1Char('|') + Prompt, given);
    if (given)
        Value = a;
    return given;
}

QString TFakePrompts::OpenFileName(QWidget *, const QString &Caption, const QString &, const QString &Filter)
{
    bool given;
    return NextAnswer(Caption + QLatin1Char('|') + Filter, given);
}

QString TFakePrompts::SaveFileName(QWidget *, const QString &Caption, const QString &, const QString &Filter,
                                   const QString &)
{
    bool given;
    return NextAnswer(Caption + QLatin1Char('|') + Filter, given);
}

QString TFakePrompts::DirectoryName(QWidget *, const QString &Caption, const QString &)
{
    bool given;
    return NextAnswer(Caption, given);
}

bool TFakePrompts::PrintDialog(QWidget *, QPrinter &Printer)
{
    bool given;
    const QString file = NextAnswer(QStringLiteral("Print"), given);
    // The answer becomes the PDF file the printer writes to; with none left the dialog counts as
    // cancelled and the printer is untouched.
    if (given) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(file);
    }
    return given;
}

bool TFakePrompts::PrinterSetupDialog(QWidget *, QPrinter &)
{
    bool given;
    NextAnswer(QStringLiteral("Printer Setup"), given);
    return given;
}

void WhenModal(std::function<void(QWidget *)> Action)
{
    // The modal widget already active is remembered so the poll waits for a new one; QPointer
    // turns null if it is destroyed meanwhile.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto *timer = new QTimer(qApp);
    // Held by a shared pointer because the lambda captures by value and is not mutable; 6000 polls
    // at 10 ms come to about one minute.
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *w = QApplication::activeModalWidget();
        const bool found = w && w != before && w->isVisible();
        // A generous bound so a broken test fails instead of waiting for ever.
        if (!found && ++*polls < 6000)
            return;
        timer->stop();
        // deleteLater rather than delete, because the timer is still inside its own timeout
        // signal.
        timer->deleteLater();
        if (found)
            Action(w);
        else
            ADD_FAILURE() << "no modal window was shown";
    });
    timer->start(10);
}

bool WaitUntil(const std::function<bool()> &Done)
{
    // Returns at once, without spinning the loop, when already done.
    if (Done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Done())
            loop.quit();
    });
    // Two minutes at most; after that the loop ends and Done() is checked one last time.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
    return Done();
}

namespace {
int screenshotCount = 0;

// <dir>/<number>-<test>-<name>.png
QString screenshotFile(const QString &Dir, const QString &Name)
{
    // With no test running, info is null and the test part of the name is empty.
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests are named "Name/Param": no folder of their own.
    const QString test = QString::fromUtf8(info ? info->name() : "").replace(QLatin1Char('/'), QLatin1Char('-'));
    return QDir(Dir).filePath(
        QStringLiteral("%1-%2-%3.png").arg(++screenshotCount, 3, 10, QLatin1Char('0')).arg(test, Name));
}

class ScreenshotFilter : public QObject {
public:
    explicit ScreenshotFilter(QString Dir) : QObject(qApp), FDir(std::move(Dir)) {}
    bool eventFilter(QObject *Obj, QEvent *Ev) override
    {
        auto *w = qobject_cast<QWidget *>(Obj);
        if (Ev->type() == QEvent::Show && w && w->isWindow() && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip) {
            QPointer<QWidget> p(w);
            // The grab waits for a later turn of the event loop, after the Show event has been
            // handled; p guards against the window being destroyed in between.
            QTimer::singleShot(0, this, [this, p] {
                if (!p)
                    return;
                const QString name = p->objectName().isEmpty() ? QLatin1String(p->metaObject()->className())
                                                                : p->objectName();
                p->grab().save(screenshotFile(FDir, name));
            });
        }
        // Returns false so the Show event still reaches the window.
        return false;
    }

private:
    QString FDir;
};
}

void InstallScreenshots()
{
    const QString dir = qEnvironmentVariable("VX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    qApp->installEventFilter(new ScreenshotFilter(dir));
}

void SaveScreenshot(QWidget &Window, const QString &Name)
{
    const QString dir = qEnvironmentVariable("VX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        Window.grab().save(screenshotFile(dir, Name));
}

QString LongRemark(qsizetype Size)
{
    QString r;
    // Appends whole sentences until Size is reached, so the result can exceed Size by up to one
    // sentence.
    for (int i = 0; r.size() < Size; ++i)
        r += QStringLiteral("Remains of a gull found on runway %1, engine n°2 inspected; ").arg(i);
    return r;
}

QString ToolTipAt(QAbstractItemView &View, const QModelIndex &Index)
{
    const QPoint at = View.visualRect(Index).center();
    // A tool tip event at the cell's centre, in viewport and global coordinates, sent
    // synchronously to the viewport.
    QHelpEvent e(QEvent::ToolTip, at, View.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(View.viewport(), &e);
    // QToolTip is one shared window, so this reads whatever tip is showing at the moment.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

bool HasPicture(const QIcon &Icon)
{
    // Any pixel with non-zero alpha counts as drawn; an image with no pixels gives false.
    const QImage img = Icon.pixmap(16, 16).toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).alpha() > 0)
                return true;
    return false;
}
