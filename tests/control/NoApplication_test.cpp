// A host that has no QApplication cannot create the control: it gets a
// failing result with the reason, and the process goes on.

#include "VxComUtil.h"
#include "VxWizardAX_TLB.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(VxWizardAXWithoutApplication, RegistersButRefusesToCreateTheControl)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr); // a Qt Core host, without widgets
    QTemporaryDir dir;
    qputenv("VX_REGISTRY_FILE", QFile::encodeName(dir.filePath(QStringLiteral("registry.ini"))));
    void *library = dlopen(VX_WIZARDAX_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr) << dlerror();
    auto registerServer = reinterpret_cast<LPFNREGISTERSERVER>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK) << TakeErrorDescription().toStdString();

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    TComPtr<IVxWizardX> x;
    EXPECT_EQ(CoCreateInstance(CLSID_VxWizardX, nullptr, CLSCTX_INPROC_SERVER, IID_IVxWizardX, x.OutVoid()), E_FAIL);
    EXPECT_FALSE(x);
    EXPECT_TRUE(TakeErrorDescription().contains(QStringLiteral("QApplication")));
    CoUninitialize();
    qunsetenv("VX_REGISTRY_FILE");
}
