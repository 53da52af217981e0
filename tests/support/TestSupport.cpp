#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
}
