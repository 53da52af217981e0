#pragma once
#include <QString>
#include <QStringList>

#include <functional>

// Settings store with the shape of the system registry: roots, keys reached by
// backslash paths ("SOFTWARE\Zentorix\DlgFrm"), named values of string or
// integer type (the empty name is the key's default value).
//
// Everything lives in one INI-like file of the current user; the local-machine
// root is kept there too, since users cannot write machine-wide settings.
// Key and value names compare case-insensitively and keep the case they were
// created with. Each operation reads the file afresh, so changes made by other
// processes are seen at once; each change rewrites the file atomically
// (temporary file + rename) under an exclusive lock on "<file>.lock", so two
// processes never lose each other's writes. A missing file is an empty store.
// The file decides which libraries a host loads, so a group- or world-writable
// file is refused.

enum class TRegistryRoot { LocalMachine, ClassesRoot, CurrentUser };

// VX_REGISTRY_FILE when set, else <user config folder>/VxWizard/registry.ini.
QString RegistryFileName();

struct TRegistryTree;
struct TRegistryKey;
struct TRegistryValue;

class TRegistry
{
public:
    explicit TRegistry(TRegistryRoot Root = TRegistryRoot::CurrentUser,
                       const QString &FileName = RegistryFileName());

    const QString &FileName() const { return FFileName; }
    TRegistryRoot RootKey() const { return FRoot; }
    // Changing the root closes the open key.
    void SetRootKey(TRegistryRoot Root);

    // Key paths are taken from the root; a leading backslash is allowed and
    // the empty path is the root itself. With CanCreate the key and its
    // missing parents are created.
    bool OpenKey(const QString &Key, bool CanCreate);
    bool OpenKeyReadOnly(const QString &Key);
    void CloseKey();
    bool HasCurrentKey() const { return FOpen; }
    QString CurrentPath() const { return FCurrentPath; }

    bool KeyExists(const QString &Key);
    // Fails for a missing key, a root, or a key that still has sub-keys.
    bool DeleteKey(const QString &Key);

    // Values of the open key. Reads give Default when the key or value is
    // missing or the file cannot be read (LastError then says why).
    bool ValueExists(const QString &Name);
    QString ReadString(const QString &Name, const QString &Default = {});
    int ReadInteger(const QString &Name, int Default = 0);
    // "TRUE", "YES", "Y" are true, "FALSE", "NO", "N" false (any case); an
    // integer value is true when not 0; anything else gives Default.
    bool ReadBool(const QString &Name, bool Default = false);
    bool WriteString(const QString &Name, const QString &Value);
    bool WriteInteger(const QString &Name, int Value);
    // Stored as the text "TRUE" or "FALSE".
    bool WriteBool(const QString &Name, bool Value);
    bool DeleteValue(const QString &Name);
    QStringList GetKeyNames();
    QStringList GetValueNames();

    // Why the last failing operation failed.
    const QString &LastError() const { return FLastError; }

private:
    bool Fail(const QString &Message);
    bool ResolvePath(const QString &Key, QStringList &Parts);
    bool Load(TRegistryTree &Tree);
    bool Change(const std::function<bool(TRegistryTree &)> &Edit);
    TRegistryKey *OpenedKey(TRegistryTree &Tree);
    TRegistryKey *LoadOpenedKey(TRegistryTree &Tree);
    bool ChangeOpenedKey(const std::function<bool(TRegistryKey &)> &Edit);
    bool ReadValue(const QString &Name, TRegistryValue &Value);
    bool WriteValue(const QString &Name, bool IsInteger, const QString &Text, int Integer);

    QString FFileName;
    TRegistryRoot FRoot;
    bool FOpen = false;
    bool FReadOnly = false;
    QStringList FCurrent; // path parts of the open key
    QString FCurrentPath;
    QString FLastError;
};
