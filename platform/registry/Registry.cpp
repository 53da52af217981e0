#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// An empty Name is the key's default value. IsInteger decides whether Text or Integer holds the
// value.
struct TRegistryValue
{
    QString Name;
    bool IsInteger = false;
    QString Text;
    int Integer = 0;
};

// Values and sub-keys keep their file or insertion order. Names stay unique case-insensitively
// because every insert first looks the name up with FindNamed.
struct TRegistryKey
{
    QString Name;
    std::vector<TRegistryValue> Values;
    std::vector<TRegistryKey> Keys;
};

struct TRegistryTree
{
    // Indexed by the ordinal of TRegistryRoot, in the same order as RootNames.
    std::array<TRegistryKey, 3> Roots;
};

namespace {

// The order must follow TRegistryRoot, because the index links a root name in the file to the tree
// slot and to FRoot.
const char *const RootNames[] = {"HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER"};

bool SameName(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Returns the first case-insensitive match as a pointer into the vector. A later push_back or
// erase on that vector invalidates it.
template<typename T>
T *FindNamed(std::vector<T> &Items, const QString &Name)
{
    for (T &item : Items)
        if (SameName(item.Name, Name))
            return &item;
    return nullptr;
}

template<typename T>
QStringList NamesOf(const std::vector<T> &Items)
{
    QStringList names;
    for (const T &item : Items)
        names << item.Name;
    return names;
}

// Empty Parts gives Root itself. With Create, missing children are appended and walked into. The
// returned pointer stays valid only while no parent's Keys vector changes.
TRegistryKey *Walk(TRegistryKey &Root, const QStringList &Parts, bool Create)
{
    TRegistryKey *key = &Root;
    for (const QString &part : Parts) {
        TRegistryKey *child = FindNamed(key->Keys, part);
        if (!child) {
            if (!Create)
                return nullptr;
            key->Keys.push_back(TRegistryKey{part, {}, {}});
            child = &key->Keys.back();
        }
        key = child;
    }
    return key;
}

// Control characters would break the one-line section headers of the file.
bool SplitKeyPath(QString Path, QStringList &Parts)
{
    // Only one leading backslash is dropped, so "\\a" gives an empty first part and is rejected.
    if (Path.startsWith(u'\\'))
        Path.remove(0, 1);
    Parts.clear();
    if (Path.isEmpty())
        return true;
    Parts = Path.split(u'\\');
    for (const QString &part : Parts) {
        // Empty parts come from doubled or trailing backslashes, as in "a\\" or "a\\\\b", and are
        // refused.
        if (part.isEmpty())
            return false;
        for (QChar ch : part)
            if (ch.unicode() < 32 || ch.unicode() == 127)
                return false;
    }
    return true;
}

// ---- file format -----------------------------------------------------------
// [HKEY_CLASSES_ROOT\CLSID\{...}]      a key (its parents exist implicitly)
// @="text"                              the default value
// "Name"="text"                         a string value
// "Name"=int:-12                        an integer value

void AppendQuoted(QString &Out, const QString &Text)
{
    // The escapes are exactly those ReadQuoted decodes. Example: a tab becomes \t and code 1
    // becomes \x01. Other characters are written as they are and end up UTF-8 encoded in the file.
    Out += u'"';
    for (QChar ch : Text) {
        switch (ch.unicode()) {
        case '\\': Out += QLatin1String("\\\\"); break;
        case '"': Out += QLatin1String("\\\""); break;
        case '\n': Out += QLatin1String("\\n"); break;
        case '\r': Out += QLatin1String("\\r"); break;
        case '\t': Out += QLatin1String("\\t"); break;
        default:
            if (ch.unicode() < 32 || ch.unicode() == 127)
                Out += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
            else
                Out += ch;
        }
    }
    Out += u'"';
}

bool IsHexDigit(QChar Ch)
{
    // std::isxdigit takes only values in the unsigned char range, so wider code units are rejected
    // first.
    return Ch.unicode() < 128 && std::isxdigit(Ch.unicode());
}

// Reads a quoted text starting at Line[Pos] == '"'; Pos ends after the closing quote.
bool ReadQuoted(const QString &Line, qsizetype &Pos, QString &Text)
{
    // Returns false for a missing opening quote, an unterminated text or an unknown escape.
    Text.clear();
    if (Pos >= Line.size() || Line[Pos] != u'"')
        return false;
    for (++Pos; Pos < Line.size(); ++Pos) {
        QChar ch = Line[Pos];
        if (ch == u'"') {
            ++Pos;
            return true;
        }
        if (ch != u'\\') {
            Text += ch;
            continue;
        }
        if (++Pos >= Line.size())
            return false;
        switch (Line[Pos].unicode()) {
        case '\\': Text += u'\\'; break;
        case '"': Text += u'"'; break;
        case 'n': Text += u'\n'; break;
        case 'r': Text += u'\r'; break;
        case 't': Text += u'\t'; break;
        case 'x': {
            // \x needs two hex digits still on the line. Example: "\x1f" adds the character with
            // code 31.
            if (Pos + 2 >= Line.size() || !IsHexDigit(Line[Pos + 1]) || !IsHexDigit(Line[Pos + 2]))
                return false;
            Text += QChar(char16_t(Line.mid(Pos + 1, 2).toUInt(nullptr, 16)));
            Pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

bool ParseValueLine(const QString &Line, TRegistryValue &Value)
{
    qsizetype pos = 0;
    Value = TRegistryValue{};
    // A leading '@' leaves Name empty, which makes this the default value.
    if (Line.startsWith(u'@'))
        pos = 1;
    else if (!ReadQuoted(Line, pos, Value.Name))
        return false;
    if (pos >= Line.size() || Line[pos] != u'=')
        return false;
    ++pos;
    if (Line.mid(pos).startsWith(QLatin1String("int:"))) {
        bool ok = false;
        Value.IsInteger = true;
        // The rest of the line must parse as a base-10 int, or the line is rejected.
        Value.Integer = Line.mid(pos + 4).toInt(&ok, 10);
        return ok;
    }
    // Nothing may follow the closing quote.
    return ReadQuoted(Line, pos, Value.Text) && pos == Line.size();
}

// Parses the whole file, or stops at the first bad line and gives its 1-based number. A header
// creates its key and any missing parents. Value lines before the first header are rejected, and a
// repeated value name keeps the last one.
bool ParseTree(const QByteArray &Bytes, TRegistryTree &Tree, QString &Error)
{
    QString text = QString::fromUtf8(Bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(u'\n');
    TRegistryKey *section = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        bool ok = false;
        if (line.startsWith(u'[')) {
            QStringList parts;
            // "[HKEY_CURRENT_USER]" leaves no parts after the root, so values below it go on the
            // root itself. "[]" and unknown roots fail.
            if (line.endsWith(u']') && SplitKeyPath(line.mid(1, line.size() - 2), parts) && !parts.isEmpty()) {
                const QString root = parts.takeFirst();
                for (size_t r = 0; r < Tree.Roots.size() && !ok; ++r) {
                    if (SameName(root, QLatin1String(RootNames[r]))) {
                        section = Walk(Tree.Roots[r], parts, true);
                        ok = true;
                    }
                }
            }
        } else {
            TRegistryValue value;
            ok = section && ParseValueLine(line, value);
            if (ok) {
                if (TRegistryValue *old = FindNamed(section->Values, value.Name))
                    *old = value;
                else
                    section->Values.push_back(value);
            }
        }
        if (!ok) {
            Error = QStringLiteral("line %1 is not a key or value line").arg(i + 1);
            return false;
        }
    }
    return true;
}

void SerializeKey(const TRegistryKey &Key, const QString &Path, bool IsRoot, QString &Out)
{
    // A root gets a header only when it has values, while every other key gets one even when
    // empty. That keeps empty keys through a write and a reload, because parsing a header creates
    // the key. Parents come before their children, depth first.
    if (!IsRoot || !Key.Values.empty()) {
        Out += QLatin1String("\n[") + Path + QLatin1String("]\n");
        for (const TRegistryValue &value : Key.Values) {
            if (value.Name.isEmpty())
                Out += u'@';
            else
                AppendQuoted(Out, value.Name);
            Out += u'=';
            if (value.IsInteger)
                Out += QLatin1String("int:") + QString::number(value.Integer);
            else
                AppendQuoted(Out, value.Text);
            Out += u'\n';
        }
    }
    for (const TRegistryKey &child : Key.Keys)
        SerializeKey(child, Path + u'\\' + child.Name, false, Out);
}

QByteArray Serialize(const TRegistryTree &Tree)
{
    // The opening line starts with ';', so ParseTree skips it.
    QString out = QStringLiteral("; VxWizard settings. Keys in [brackets]; values as \"Name\"=\"text\", "
                                 "\"Name\"=int:N; @ is a key's default value.\n");
    for (size_t r = 0; r < Tree.Roots.size(); ++r)
        SerializeKey(Tree.Roots[r], QLatin1String(RootNames[r]), true, out);
    return out.toUtf8();
}

// ---- file access -----------------------------------------------------------

QString SystemError(const QString &What, const QString &FileName)
{
    // Reads errno when called, so it must come right after the failing call.
    return QStringLiteral("%1 %2: %3").arg(What, FileName, QString::fromLocal8Bit(std::strerror(errno)));
}

bool ReadStore(const QString &FileName, TRegistryTree &Tree, QString &Error)
{
    Tree = TRegistryTree{};
    // A missing file is an empty store. Handing the descriptor to QFile closes it on every return,
    // and fstat checks the same file that is then read.
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        Error = SystemError(QStringLiteral("Cannot open the settings file"), FileName);
        return false;
    }
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Error = QStringLiteral("The settings file %1 is not a regular file").arg(FileName);
        return false;
    }
    // Group- or world-writable files are refused before anything is read.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        Error = QStringLiteral("The settings file %1 is writable by other users and is not used; "
                               "make it writable by its owner only").arg(FileName);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Error = QStringLiteral("Cannot read the settings file %1: %2").arg(FileName, file.errorString());
        return false;
    }
    QString parseError;
    // Change stops when loading fails, so a damaged file is never overwritten.
    if (!ParseTree(bytes, Tree, parseError)) {
        Error = QStringLiteral("The settings file %1 is damaged (%2); it is left as it is").arg(FileName, parseError);
        return false;
    }
    return true;
}

bool WriteAll(int Fd, const QByteArray &Bytes)
{
    qsizetype done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::write(Fd, Bytes.constData() + done, size_t(Bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure, so the loop cannot spin forever.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Readers open whichever complete file the rename left, so they need no lock.
bool ReplaceStore(const QString &FileName, const QByteArray &Bytes, QString &Error)
{
    // The temporary file lies in the same folder, so rename stays on one file system and replaces
    // the store in one step. mkostemp fills in the XXXXXX.
    QByteArray temp = QFile::encodeName(FileName + QLatin1String(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // created 0600
    if (fd < 0) {
        Error = SystemError(QStringLiteral("Cannot create a temporary file next to"), FileName);
        return false;
    }
    // fsync comes before the rename so the new name never points at unwritten data. close runs
    // even when writing failed.
    bool ok = WriteAll(fd, Bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), QFile::encodeName(FileName).constData()) == 0;
    if (!ok) {
        Error = SystemError(QStringLiteral("Cannot write the settings file"), FileName);
        ::unlink(temp.constData());
        return false;
    }
    // The directory is synced so the rename itself is kept. A failure here is ignored, since the
    // new file is already in place.
    const int dir = ::open(QFile::encodeName(QFileInfo(FileName).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Exclusive advisory lock on "<file>.lock", held across read-change-write.
class TStoreLock
{
public:
    ~TStoreLock()
    {
        if (FFd >= 0)
            ::close(FFd); // releases the lock
    }
    bool Acquire(const QString &FileName, QString &Error)
    {
        const QString lockName = FileName + QLatin1String(".lock");
        // The lock file is created 0600 and is never removed. flock waits until another holder
        // closes its descriptor.
        FFd = ::open(QFile::encodeName(lockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd < 0) {
            Error = SystemError(QStringLiteral("Cannot open the lock file"), lockName);
            return false;
        }
        while (::flock(FFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                Error = SystemError(QStringLiteral("Cannot lock"), lockName);
                return false;
            }
        }
        return true;
    }

private:
    int FFd = -1;
};

} // namespace

QString RegistryFileName()
{
    const QString fromEnv = qEnvironmentVariable("VX_REGISTRY_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QLatin1String("/VxWizard/registry.ini");
}

TRegistry::TRegistry(TRegistryRoot Root, const QString &FileName)
    : FFileName(FileName), FRoot(Root)
{
}

// FCurrent is relative to the root, so a new root closes the open key.
void TRegistry::SetRootKey(TRegistryRoot Root)
{
    CloseKey();
    FRoot = Root;
}

// Always returns false, so callers can write "return Fail(...)" or "x || Fail(...)".
bool TRegistry::Fail(const QString &Message)
{
    FLastError = Message;
    return false;
}

bool TRegistry::ResolvePath(const QString &Key, QStringList &Parts)
{
    return SplitKeyPath(Key, Parts) || Fail(QStringLiteral("Invalid key name \"%1\"").arg(Key));
}

bool TRegistry::Load(TRegistryTree &Tree)
{
    QString error;
    return ReadStore(FFileName, Tree, error) || Fail(error);
}

// Order: create the folder, take the lock, load under the lock, edit, write. Loading after locking
// makes the edit apply to the latest contents. An edit returning false writes nothing, and the
// lock is released when the scope ends.
bool TRegistry::Change(const std::function<bool(TRegistryTree &)> &Edit)
{
    QString error;
    if (!QDir().mkpath(QFileInfo(FFileName).absolutePath()))
        return Fail(QStringLiteral("Cannot create the folder of the settings file %1").arg(FFileName));
    TStoreLock lock;
    if (!lock.Acquire(FFileName, error))
        return Fail(error);
    TRegistryTree tree;
    if (!Load(tree) || !Edit(tree))
        return false;
    return ReplaceStore(FFileName, Serialize(tree), error) || Fail(error);
}

TRegistryKey *TRegistry::LoadOpenedKey(TRegistryTree &Tree)
{
    return Load(Tree) ? OpenedKey(Tree) : nullptr;
}

bool TRegistry::ChangeOpenedKey(const std::function<bool(TRegistryKey &)> &Edit)
{
    // Without an open key the lambda's OpenedKey fails with "No key is open", after the lock has
    // been taken.
    if (FOpen && FReadOnly)
        return Fail(QStringLiteral("The key %1 is open read-only").arg(FCurrentPath));
    return Change([&](TRegistryTree &tree) {
        TRegistryKey *key = OpenedKey(tree);
        return key && Edit(*key);
    });
}

TRegistryKey *TRegistry::OpenedKey(TRegistryTree &Tree)
{
    if (!FOpen) {
        Fail(QStringLiteral("No key is open"));
        return nullptr;
    }
    // Walked again on every call, because another process may have deleted the key since it was
    // opened.
    TRegistryKey *key = Walk(Tree.Roots[size_t(FRoot)], FCurrent, false);
    if (!key)
        Fail(QStringLiteral("The key %1 no longer exists").arg(FCurrentPath));
    return key;
}

bool TRegistry::OpenKey(const QString &Key, bool CanCreate)
{
    // Closes first, so a failed open leaves no key open.
    CloseKey();
    QStringList parts;
    TRegistryTree tree;
    if (!ResolvePath(Key, parts) || !Load(tree))
        return false;
    if (!Walk(tree.Roots[size_t(FRoot)], parts, false)) {
        if (!CanCreate)
            return Fail(QStringLiteral("The key %1 does not exist").arg(parts.join(u'\\')));
        // Creation walks again under the lock, so a key that another process made in the meantime
        // is simply found.
        if (!Change([&](TRegistryTree &t) { return Walk(t.Roots[size_t(FRoot)], parts, true) != nullptr; }))
            return false;
    }
    FOpen = true;
    FReadOnly = false;
    FCurrent = parts;
    // Stored without a leading backslash and with the caller's spelling, not the stored case.
    FCurrentPath = parts.join(u'\\');
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &Key)
{
    if (!OpenKey(Key, false))
        return false;
    FReadOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    FOpen = false;
    FReadOnly = false;
    FCurrent.clear();
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const QString &Key)
{
    QStringList parts;
    TRegistryTree tree;
    // A bad path or an unreadable file gives false and sets LastError.
    return ResolvePath(Key, parts) && Load(tree) && Walk(tree.Roots[size_t(FRoot)], parts, false);
}

bool TRegistry::DeleteKey(const QString &Key)
{
    QStringList parts;
    if (!ResolvePath(Key, parts))
        return false;
    if (parts.isEmpty())
        return Fail(QStringLiteral("A root key cannot be deleted"));
    const QString name = parts.takeLast();
    // Used only in messages, without the leading backslash.
    const QString path = Key.startsWith(u'\\') ? Key.mid(1) : Key;
    return Change([&](TRegistryTree &tree) {
        TRegistryKey *parent = Walk(tree.Roots[size_t(FRoot)], parts, false);
        TRegistryKey *key = parent ? FindNamed(parent->Keys, name) : nullptr;
        if (!key)
            return Fail(QStringLiteral("The key %1 does not exist").arg(path));
        if (!key->Keys.empty())
            return Fail(QStringLiteral("The key %1 still has sub-keys").arg(path));
        // A key with values but no sub-keys is removed together with its values. The index comes
        // from the pointer's offset in Keys.
        parent->Keys.erase(parent->Keys.begin() + (key - parent->Keys.data()));
        return true;
    });
}

// False for a missing key, a missing value or a load failure. Only the first and last set
// LastError, and a missing value leaves it as it was.
bool TRegistry::ReadValue(const QString &Name, TRegistryValue &Value)
{
    TRegistryTree tree;
    TRegistryKey *key = LoadOpenedKey(tree);
    const TRegistryValue *found = key ? FindNamed(key->Values, Name) : nullptr;
    if (found)
        Value = *found;
    return found;
}

bool TRegistry::ValueExists(const QString &Name)
{
    TRegistryValue value;
    return ReadValue(Name, value);
}

QString TRegistry::ReadString(const QString &Name, const QString &Default)
{
    TRegistryValue value;
    if (!ReadValue(Name, value))
        return Default;
    // An integer value reads as its decimal text, for example -12 as "-12".
    return value.IsInteger ? QString::number(value.Integer) : value.Text;
}

int TRegistry::ReadInteger(const QString &Name, int Default)
{
    TRegistryValue value;
    if (!ReadValue(Name, value))
        return Default;
    if (value.IsInteger)
        return value.Integer;
    bool ok = false;
    // Text is trimmed and read in base 10. Example: " 42 " gives 42, while "4x" gives Default.
    const int n = value.Text.trimmed().toInt(&ok, 10);
    return ok ? n : Default;
}

bool TRegistry::ReadBool(const QString &Name, bool Default)
{
    TRegistryValue value;
    if (!ReadValue(Name, value))
        return Default;
    if (value.IsInteger)
        return value.Integer != 0;
    // The words are checked first, then an integer in the text: "2" gives true, "0" false and
    // "maybe" gives Default.
    const QString text = value.Text.trimmed();
    for (const char *t : {"TRUE", "YES", "Y"})
        if (SameName(text, QLatin1String(t)))
            return true;
    for (const char *f : {"FALSE", "NO", "N"})
        if (SameName(text, QLatin1String(f)))
            return false;
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    return ok ? n != 0 : Default;
}

bool TRegistry::WriteValue(const QString &Name, bool IsInteger, const QString &Text, int Integer)
{
    // Creates the value when missing and otherwise replaces it, type included, so writing a string
    // over an integer value makes it a string.
    return ChangeOpenedKey([&](TRegistryKey &key) {
        TRegistryValue *value = FindNamed(key.Values, Name);
        if (!value) {
            key.Values.push_back(TRegistryValue{Name, {}, {}, {}});
            value = &key.Values.back();
        }
        value->IsInteger = IsInteger;
        value->Text = Text;
        value->Integer = Integer;
        return true;
    });
}

bool TRegistry::WriteString(const QString &Name, const QString &Value)
{
    return WriteValue(Name, false, Value, 0);
}

bool TRegistry::WriteInteger(const QString &Name, int Value)
{
    return WriteValue(Name, true, QString(), Value);
}

bool TRegistry::WriteBool(const QString &Name, bool Value)
{
    // ReadBool recognises these words, so a value written here reads back the same.
    return WriteString(Name, Value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

bool TRegistry::DeleteValue(const QString &Name)
{
    // A missing value fails and nothing is written.
    return ChangeOpenedKey([&](TRegistryKey &key) {
        TRegistryValue *value = FindNamed(key.Values, Name);
        if (!value)
            return Fail(QStringLiteral("The value \"%1\" does not exist in %2").arg(Name, FCurrentPath));
        key.Values.erase(key.Values.begin() + (value - key.Values.data()));
        return true;
    });
}

QStringList TRegistry::GetKeyNames()
{
    TRegistryTree tree;
    const TRegistryKey *key = LoadOpenedKey(tree);
    // Names in stored order. The list is empty when the key is gone or the file cannot be read.
    return key ? NamesOf(key->Keys) : QStringList();
}

QStringList TRegistry::GetValueNames()
{
    TRegistryTree tree;
    const TRegistryKey *key = LoadOpenedKey(tree);
    return key ? NamesOf(key->Values) : QStringList();
}
