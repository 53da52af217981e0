#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

namespace vxtest {
QString SourceDir()
{
    const QByteArray env = qgetenv("VX_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(VX_SOURCE_DIR) : QString::fromLocal8Bit(env);
}

QString WriteFile(const QString &path, const QByteArray &bytes)
{
    QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(bytes);
    return info.absoluteFilePath();
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TFileSizeLimit::TFileSizeLimit(long long Bytes)
{
    rlimit r{};
    if (getrlimit(RLIMIT_FSIZE, &r) != 0)
        return;
    FSoft = r.rlim_cur;
    FHandler = std::signal(SIGXFSZ, SIG_IGN);
    r.rlim_cur = rlim_t(Bytes);
    FSet = setrlimit(RLIMIT_FSIZE, &r) == 0;
}

TFileSizeLimit::~TFileSizeLimit()
{
    if (FSet) {
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = rlim_t(FSoft);
        setrlimit(RLIMIT_FSIZE, &r);
    }
    if (FHandler != SIG_ERR)
        std::signal(SIGXFSZ, FHandler);
}
}
