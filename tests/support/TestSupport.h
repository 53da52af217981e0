#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Small helpers shared by every test program.
namespace vxtest {
// Folder of the source tree (for samples/ and tests/fixtures/).
QString SourceDir();
// Writes bytes to a file, creating folders; returns the absolute path.
QString WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);
}
