#include <QCoreApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

// Tests run in a fixed locale so results never depend on the machine's LANG.
int main(int argc, char **argv)
{
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "C.UTF-8");
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
