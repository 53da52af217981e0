// vxregsvr [-u] <library>: registers (or with -u unregisters) an in-process
// server by calling its DllRegisterServer (DllUnregisterServer).

#include "VxComUtil.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

int main(int argc, char **argv)
{
    const bool unregister = argc == 3 && std::strcmp(argv[1], "-u") == 0;
    const char *library = unregister ? argv[2] : argc == 2 && argv[1][0] != '-' ? argv[1] : nullptr;
    if (!library) {
        std::fprintf(stderr, "usage: vxregsvr [-u] <library>\n");
        return 2;
    }
    // Registration records the path it was loaded from, so load it by its full path.
    const QString path = QFileInfo(QFile::decodeName(library)).absoluteFilePath();
    const QByteArray local = QFile::encodeName(path);
    const char *entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    void *handle = dlopen(local.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "vxregsvr: cannot load %s: %s\n", local.constData(), dlerror());
        return 3;
    }
    auto fn = reinterpret_cast<LPFNREGISTERSERVER>(dlsym(handle, entry));
    if (!fn) {
        std::fprintf(stderr, "vxregsvr: %s has no %s\n", local.constData(), entry);
        return 3;
    }
    const HRESULT hr = fn();
    if (FAILED(hr)) {
        std::fprintf(stderr, "vxregsvr: %s in %s failed with 0x%08X: %s\n", entry, local.constData(),
                     unsigned(hr), TakeErrorDescription().toLocal8Bit().constData());
        return 1;
    }
    std::printf("vxregsvr: %s in %s succeeded.\n", entry, local.constData());
    return 0;
}
