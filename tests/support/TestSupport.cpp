/*
 * Helpers that tests use to find the source tree, write and read files, and temporarily change
 * process-wide state: the file size limit with its signal handler, the locale environment
 * variables, and the C library's numeric locale. Each guard class saves what it changes in its
 * constructor and puts it back in its destructor, so it must live exactly as long as the test code
 * that needs the change. Two guards declared in one scope undo their changes in reverse order of
 * creation.
 */
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <clocale>
#include <csignal>
#include <sys/resource.h>

namespace vxtest {
QString SourceDir()
{
    const QByteArray env = qgetenv("VX_SOURCE_DIR");
    // The environment variable wins over the path compiled in as VX_SOURCE_DIR, so tests can be
    // pointed at another tree without rebuilding.
    return env.isEmpty() ? QStringLiteral(VX_SOURCE_DIR) : QString::fromLocal8Bit(env);
}

QString WriteFile(const QString &path, const QByteArray &bytes)
{
    QFileInfo info(path);
    // Folders are made first because QFile does not create them; an empty string returned means
    // the open failed.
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
    // If the limit cannot be read, nothing is changed and Set() stays false.
    if (getrlimit(RLIMIT_FSIZE, &r) != 0)
        return;
    FSoft = r.rlim_cur;
    // Ignoring SIGXFSZ turns a write past the limit into an error return instead of ending the
    // process; the previous handler is kept for the destructor.
    FHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit stays as it was, so the destructor can raise
    // the soft one back.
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
    // SIG_ERR is both the initial value and what a failed signal() returns, so a handler is put
    // back only when one was saved.
    if (FHandler != SIG_ERR)
        std::signal(SIGXFSZ, FHandler);
}

namespace {
std::optional<QByteArray> variable(const char *Name)
{
    return qEnvironmentVariableIsSet(Name) ? std::optional<QByteArray>(qgetenv(Name)) : std::nullopt;
}
void restore(const char *Name, const std::optional<QByteArray> &Value)
{
    if (Value)
        qputenv(Name, *Value);
    else
        qunsetenv(Name);
}
} // namespace

TLocaleEnvironment::TLocaleEnvironment(std::initializer_list<std::pair<const char *, const char *>> Variables)
{
    // All four are saved and unset before any given value is applied, so a variable left out of
    // Variables stays unset while the guard lives.
    for (const char *name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"}) {
        FSaved.emplace_back(name, variable(name));
        qunsetenv(name);
    }
    for (const auto &[name, value] : Variables)
        if (value)
            qputenv(name, value);
}

TLocaleEnvironment::~TLocaleEnvironment()
{
    // An originally unset variable is unset again rather than set to an empty value.
    for (const auto &[name, value] : FSaved)
        restore(name, value);
}

TCommaCNumeric::TCommaCNumeric() : FLocPath(variable("LOCPATH"))
{
    // Numbers only, over ASCII: made in a moment, unlike a whole country's locale.
    const QString source = WriteFile(FDir.filePath(QStringLiteral("comma.src")),
                                     "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                                     "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\nEND LC_NUMERIC\n");
    QProcess make;
    // -c makes localedef write the locale even when it warns; the ASCII character set keeps the
    // build quick.
    make.start(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"), source, QStringLiteral("-f"),
                                             QStringLiteral("ANSI_X3.4-1968"), FDir.filePath(QStringLiteral("comma"))});
    if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit) {
        FWhy = QStringLiteral("localedef did not run: ") + make.errorString();
        return;
    }
    // LOCPATH makes the C library look up the name "comma" in the temporary folder.
    qputenv("LOCPATH", QFile::encodeName(FDir.path()));
    // Success is judged by setlocale accepting the name; when it does not, localedef's output goes
    // into Why() and LOCPATH is put back.
    if (!std::setlocale(LC_NUMERIC, "comma")) {
        FWhy = QStringLiteral("the comma locale could not be set: ") + QString::fromLocal8Bit(make.readAll());
        restore("LOCPATH", FLocPath);
    }
}

TCommaCNumeric::~TCommaCNumeric()
{
    if (!Ready())
        return;
    // Goes back to C.UTF-8, the numeric locale the test mains set, not to whatever was active
    // before.
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    restore("LOCPATH", FLocPath);
}
}
