#include "UiTestSupport.h"
#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

// Window tests: a fixed locale, the offscreen platform unless another is asked
// for (scripts/screenshots runs them under Xvfb), and settings in a private file.
static QtMessageHandler previousHandler = nullptr;

static void quietMessages(QtMsgType Type, const QMessageLogContext &Context, const QString &Msg)
{
    // The offscreen platform reports every dialog it cannot size like a window manager would.
    if (Msg.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    if (previousHandler)
        previousHandler(Type, Context, Msg);
}

int main(int argc, char **argv)
{
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "C.UTF-8");
    QTemporaryDir settings;
    setenv("VX_REGISTRY_FILE", settings.filePath(QStringLiteral("registry.ini")).toLocal8Bit().constData(), 1);
    previousHandler = qInstallMessageHandler(quietMessages);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InstallScreenshots();
    return RUN_ALL_TESTS();
}
