#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <csignal>

// Small helpers shared by every test program.
namespace vxtest {
// Folder of the source tree (for samples/ and tests/fixtures/).
QString SourceDir();
// Writes bytes to a file, creating folders; returns the absolute path.
QString WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);

// While it lives, no file of this process grows beyond Bytes, as on a disk
// that is full: a write past the limit fails with "File too large" (the
// signal that would end the process is ignored meanwhile).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(long long Bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;
    bool Set() const { return FSet; }

private:
    bool FSet = false;
    unsigned long long FSoft = 0;
    void (*FHandler)(int) = SIG_ERR;
};
}
