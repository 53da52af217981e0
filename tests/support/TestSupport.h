#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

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

// While it lives, the locale environment variables (LC_ALL, LC_NUMERIC,
// LC_TIME, LANG) are the ones given (a null value: unset), the others
// unset; they come back after.
class TLocaleEnvironment {
public:
    TLocaleEnvironment(std::initializer_list<std::pair<const char *, const char *>> Variables);
    ~TLocaleEnvironment();
    TLocaleEnvironment(const TLocaleEnvironment &) = delete;
    TLocaleEnvironment &operator=(const TLocaleEnvironment &) = delete;

private:
    std::vector<std::pair<const char *, std::optional<QByteArray>>> FSaved;
};

// While it lives, the C library writes and reads numbers with a decimal
// comma, as under a host's setlocale(LC_ALL, "") with LC_NUMERIC=de_DE.UTF-8:
// a locale made for it in a folder of its own. Ready() is false, with Why(),
// when it could not be made.
class TCommaCNumeric {
public:
    TCommaCNumeric();
    ~TCommaCNumeric();
    TCommaCNumeric(const TCommaCNumeric &) = delete;
    TCommaCNumeric &operator=(const TCommaCNumeric &) = delete;
    bool Ready() const { return FWhy.isEmpty(); }
    const QString &Why() const { return FWhy; }

private:
    QTemporaryDir FDir;
    QString FWhy;
    std::optional<QByteArray> FLocPath;
};
}
