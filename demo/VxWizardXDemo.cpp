// VxWizardXDemo: a small host program that embeds the VxWizardX control and
// drives it through its interface. It links nothing of the control library;
// the control must be registered (scripts/run-demo does it).

#include "MUn.h"

#include <QApplication>
#include <clocale>

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexmora Activex Demo"));
    QApplication::setApplicationVersion(QStringLiteral("3.6.1.3"));
    // The control lives in this thread's apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result;
    {
        TMFrm form;
        form.show();
        result = app.exec();
    }
    CoUninitialize();
    return result;
}
