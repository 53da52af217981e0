/*
 * Tests TRegistry, a store of nested keys and typed values under separate roots, all kept in one
 * text file. Each test builds stores on a temporary file, writes through one store and checks the
 * result through a fresh one, so every value must survive being saved and read back. The tests
 * cover case handling in names, boolean and integer text, read-only and missing keys, deletion
 * rules, concurrent writers in separate processes, file permission checks, damaged files and a
 * hand-written file.
 */
#include "Registry.h"
#include "TestSupport.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

namespace {

class RegistryTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    // file is initialised from dir, which works only because dir is declared first. The "sub"
    // folder does not exist yet, so the first successful write has to create it.
    QString file = dir.filePath(QStringLiteral("sub/registry.ini"));

    // Each call makes a new store on the same file, which lets a test check what a different store
    // sees.
    TRegistry reg(TRegistryRoot root = TRegistryRoot::LocalMachine) const { return TRegistry(root, file); }
};

} // namespace

TEST_F(RegistryTest, NestedKeysAndValuesSurviveAFreshStore)
{
    struct Text {
        const char *name;
        QString value;
    };
    // The names cover the empty name (the key's default value), quotes, equals signs and "@",
    // which must stay an ordinary value name apart from the default. The values include control
    // characters, line breaks, an empty string and non-ASCII text, and all of them must
    // round-trip.
    const Text texts[] = {
        {"", QStringLiteral("default value")},
        {"Plain", QStringLiteral("C:\\Program Files\\lib.so")},
        {"Quotes \"and\" = signs", QStringLiteral("say \"hi\" = [x]")},
        {"Lines", QStringLiteral("one\ntwo\r\nthree\tfour\x01")},
        {"Empty", QString()},
        {"Unicode", QStringLiteral("Zoë ₂ 日本")},
        {"@", QStringLiteral("not the default")},
    };
    // INT_MIN and INT_MAX check that the stored integer text holds the full int range.
    const int integers[] = {0, -1, 42, INT_MIN, INT_MAX};
    {
        // The writer lives only inside this block, so everything checked below is read by a
        // separate store from the file.
        TRegistry w = reg(TRegistryRoot::ClassesRoot);
        ASSERT_TRUE(w.OpenKey(QStringLiteral("CLSID\\{1234}\\InprocServer32"), true)) << w.LastError().toStdString();
        for (const Text &t : texts)
            ASSERT_TRUE(w.WriteString(QString::fromUtf8(t.name), t.value)) << w.LastError().toStdString();
        for (int n : integers)
            ASSERT_TRUE(w.WriteInteger(QStringLiteral("Int%1").arg(n), n));
        // A leading backslash is accepted and names the same path from the root, as the later read
        // of "CLSID\\{1234}\\Verb\\0" shows.
        ASSERT_TRUE(w.OpenKey(QStringLiteral("\\CLSID\\{1234}\\Verb\\0"), true));
        ASSERT_TRUE(w.WriteString(QString(), QStringLiteral("Properties,0,2")));
    }
    TRegistry r = reg(TRegistryRoot::ClassesRoot);
    ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("CLSID\\{1234}\\InprocServer32")));
    for (const Text &t : texts) {
        EXPECT_TRUE(r.ValueExists(QString::fromUtf8(t.name))) << t.name;
        EXPECT_EQ(r.ReadString(QString::fromUtf8(t.name), QStringLiteral("?")), t.value) << t.name;
    }
    for (int n : integers)
        EXPECT_EQ(r.ReadInteger(QStringLiteral("Int%1").arg(n), 7), n);
    // An integer value can also be read as a string, which gives its decimal text.
    EXPECT_EQ(r.ReadString(QStringLiteral("Int-1")), QStringLiteral("-1"));
    // There are 7 texts plus 5 integers, giving 12. So the empty name counts as a value name, and
    // "@" is not merged with it.
    EXPECT_EQ(r.GetValueNames().size(), qsizetype(std::size(texts) + std::size(integers)));
    ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("CLSID\\{1234}")));
    // Only direct children are listed, so "0" under Verb does not appear here.
    EXPECT_EQ(r.GetKeyNames(), QStringList({QStringLiteral("InprocServer32"), QStringLiteral("Verb")}));
    ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("CLSID\\{1234}\\Verb\\0")));
    EXPECT_EQ(r.ReadString(QString()), QStringLiteral("Properties,0,2"));

    // Roots are separate trees in the one file.
    TRegistry other = reg(TRegistryRoot::LocalMachine);
    // Opening the empty path without create succeeds even in a root that has no keys, so a root
    // always exists.
    EXPECT_FALSE(other.KeyExists(QStringLiteral("CLSID")));
    EXPECT_TRUE(other.OpenKey(QString(), false));
    EXPECT_TRUE(other.GetKeyNames().isEmpty());
}

TEST_F(RegistryTest, NamesMatchIgnoringCaseAndKeepTheirCase)
{
    TRegistry w = reg();
    ASSERT_TRUE(w.OpenKey(QStringLiteral("SOFTWARE\\Zentorix\\WizardFrm.ise"), true));
    ASSERT_TRUE(w.WriteString(QStringLiteral("f1.Caption"), QStringLiteral("a.trm")));
    ASSERT_TRUE(w.WriteString(QStringLiteral("F1.CAPTION"), QStringLiteral("b.trm"))); // same value
    ASSERT_TRUE(w.OpenKey(QStringLiteral("software\\ZENTORIX\\wizardfrm.ISE"), true)); // no second key

    TRegistry r = reg();
    // Lookups ignore case, but listings keep the spelling of the first write: "WizardFrm.ise" and
    // "f1.Caption". The later "F1.CAPTION" write only replaced the value.
    ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("Software\\zentorix")));
    EXPECT_EQ(r.GetKeyNames(), QStringList{QStringLiteral("WizardFrm.ise")});
    ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("software\\zentorix\\WIZARDFRM.ISE")));
    EXPECT_EQ(r.GetValueNames(), QStringList{QStringLiteral("f1.Caption")});
    EXPECT_EQ(r.ReadString(QStringLiteral("F1.caption")), QStringLiteral("b.trm"));
    ASSERT_TRUE(r.OpenKeyReadOnly(QString()));
    // The empty path opens the root itself, whose listing shows "SOFTWARE" as it was first
    // spelled.
    EXPECT_EQ(r.GetKeyNames(), QStringList{QStringLiteral("SOFTWARE")});
}

TEST_F(RegistryTest, BooleanTexts)
{
    struct Case {
        const char *text;
        bool fallback, expected;
    };
    // Reading a bool trims spaces and ignores case. "true", "yes", "y" and "1" give true, while
    // "false", "no", "n" and "0" give false. Any other text, the empty one included, returns the
    // fallback, so "maybe" gives true or false to match the fallback passed.
    const Case cases[] = {
        {"TRUE", false, true}, {"yes", false, true},  {"Y", false, true},   {" true ", false, true},
        {"FALSE", true, false}, {"No", true, false},  {"n", true, false},   {"1", false, true},
        {"0", true, false},     {"maybe", true, true}, {"maybe", false, false}, {"", true, true},
    };
    TRegistry w = reg();
    ASSERT_TRUE(w.OpenKey(QStringLiteral("SOFTWARE\\Zentorix"), true));
    for (const Case &c : cases) {
        ASSERT_TRUE(w.WriteString(QStringLiteral("b"), QString::fromUtf8(c.text)));
        EXPECT_EQ(w.ReadBool(QStringLiteral("b"), c.fallback), c.expected) << c.text;
    }
    // The stored integer 5 reads as true even with a false fallback.
    ASSERT_TRUE(w.WriteInteger(QStringLiteral("b"), 5));
    EXPECT_TRUE(w.ReadBool(QStringLiteral("b"), false));
    // WriteBool stores the text "FALSE" or "TRUE", which reads back as a plain string.
    ASSERT_TRUE(w.WriteBool(QStringLiteral("b"), false));
    EXPECT_EQ(w.ReadString(QStringLiteral("b")), QStringLiteral("FALSE"));
    ASSERT_TRUE(w.WriteBool(QStringLiteral("b"), true));
    EXPECT_EQ(w.ReadString(QStringLiteral("b")), QStringLiteral("TRUE"));
    EXPECT_TRUE(w.ReadBool(QStringLiteral("missing"), true));
    EXPECT_EQ(w.ReadInteger(QStringLiteral("b"), -3), -3); // text that is no number
}

TEST_F(RegistryTest, MissingFileAndMissingKeysAreEmptyAndNeverCreated)
{
    TRegistry r = reg();
    // With no file at all, lookups fail or return their fallback, and a failed open sets
    // LastError.
    EXPECT_FALSE(r.KeyExists(QStringLiteral("Software\\ORACLE\\ALL_HOMES")));
    EXPECT_FALSE(r.OpenKeyReadOnly(QStringLiteral("Software\\ORACLE\\ALL_HOMES")));
    EXPECT_FALSE(r.LastError().isEmpty());
    EXPECT_FALSE(r.OpenKey(QStringLiteral("Software\\ORACLE"), false));
    EXPECT_EQ(r.ReadString(QStringLiteral("LAST_HOME"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_FALSE(r.ValueExists(QStringLiteral("LAST_HOME")));
    EXPECT_FALSE(r.WriteString(QStringLiteral("x"), QStringLiteral("y"))); // no key open
    // None of the calls above may create the file: opening without create, the reads and the
    // refused write all leave it absent.
    EXPECT_FALSE(QFile::exists(file));

    ASSERT_TRUE(r.OpenKey(QStringLiteral("Software\\ORACLE\\HOME0"), true));
    ASSERT_TRUE(r.WriteString(QStringLiteral("ORACLE_HOME"), QStringLiteral("/opt/oracle")));
    // A failed open drops the key that was open before, so no key is current afterwards.
    EXPECT_FALSE(r.OpenKeyReadOnly(QStringLiteral("Software\\ORACLE\\HOME1")));
    EXPECT_FALSE(r.HasCurrentKey());
    EXPECT_TRUE(r.OpenKeyReadOnly(QStringLiteral("Software\\ORACLE\\HOME0")));
    // A key opened read-only refuses writes and deletes, and its stored value stays as it was.
    EXPECT_FALSE(r.WriteString(QStringLiteral("ORACLE_HOME"), QStringLiteral("/tmp"))); // read-only
    EXPECT_FALSE(r.DeleteValue(QStringLiteral("ORACLE_HOME")));
    EXPECT_EQ(r.ReadString(QStringLiteral("ORACLE_HOME")), QStringLiteral("/opt/oracle"));

    // Malformed paths are refused both when creating and when looking up: an empty segment from a
    // doubled backslash, a trailing backslash, a line break inside a name, and a path made only of
    // separators.
    for (const char *bad : {"a\\\\b", "a\\", "a\nb", "\\\\"}) {
        EXPECT_FALSE(r.OpenKey(QString::fromUtf8(bad), true)) << bad;
        EXPECT_FALSE(r.KeyExists(QString::fromUtf8(bad))) << bad;
    }
}

TEST_F(RegistryTest, DeletionRules)
{
    TRegistry w = reg(TRegistryRoot::ClassesRoot);
    // Opening with create builds every missing parent, so "CLSID\\{X}" exists after the first
    // path.
    for (const char *key : {"CLSID\\{X}\\MiscStatus\\1", "CLSID\\{X}\\Control", "VxWizardAX.VxWizardX\\Clsid"})
        ASSERT_TRUE(w.OpenKey(QString::fromUtf8(key), true));
    ASSERT_TRUE(w.OpenKey(QStringLiteral("CLSID\\{X}"), false));
    ASSERT_TRUE(w.WriteString(QString(), QStringLiteral("VxWizardX Control")));
    ASSERT_TRUE(w.WriteString(QStringLiteral("Extra"), QStringLiteral("x")));

    // Deleting a value ignores case, and deleting a value that is already gone fails.
    EXPECT_TRUE(w.DeleteValue(QStringLiteral("EXTRA")));
    EXPECT_FALSE(w.ValueExists(QStringLiteral("Extra")));
    EXPECT_FALSE(w.DeleteValue(QStringLiteral("Extra")));
    EXPECT_TRUE(w.ValueExists(QString()));

    // A key that still has subkeys cannot be deleted, nor can a root (the empty path) or a key
    // that does not exist. These failures remove nothing, as the check after them shows.
    EXPECT_FALSE(w.DeleteKey(QStringLiteral("CLSID\\{X}\\MiscStatus"))); // still has "1"
    EXPECT_FALSE(w.DeleteKey(QStringLiteral("CLSID\\{X}")));
    EXPECT_FALSE(w.DeleteKey(QString()));                          // a root
    EXPECT_FALSE(w.DeleteKey(QStringLiteral("CLSID\\{Y}")));       // missing
    EXPECT_TRUE(w.KeyExists(QStringLiteral("clsid\\{x}\\miscstatus\\1")));

    // Deleting children before their parents then succeeds, and names still match without case, as
    // "control" shows.
    for (const char *key : {"CLSID\\{X}\\MiscStatus\\1", "CLSID\\{X}\\MiscStatus", "CLSID\\{X}\\control",
                            "VxWizardAX.VxWizardX\\Clsid", "VxWizardAX.VxWizardX"})
        EXPECT_TRUE(w.DeleteKey(QString::fromUtf8(key))) << key << w.LastError().toStdString();
    // Deleting the open key succeeds. Afterwards reads return the fallback and writes fail, so the
    // store does not re-create the key.
    EXPECT_TRUE(w.DeleteKey(QStringLiteral("CLSID\\{X}"))); // the open key itself
    EXPECT_EQ(w.ReadString(QString(), QStringLiteral("gone")), QStringLiteral("gone"));
    EXPECT_FALSE(w.WriteString(QString(), QStringLiteral("x"))); // does not bring it back
    // Fresh stores confirm that the deletion reached the file and that the parent "CLSID" remains.
    EXPECT_FALSE(TRegistry(TRegistryRoot::ClassesRoot, file).KeyExists(QStringLiteral("CLSID\\{X}")));
    EXPECT_TRUE(TRegistry(TRegistryRoot::ClassesRoot, file).KeyExists(QStringLiteral("CLSID")));
}

TEST_F(RegistryTest, ChangesOfAnotherStoreAreSeenAndNotLost)
{
    // Two stores on one file take turns writing to the same key. Each must pick up the other's
    // changes before saving, or a save made from stale contents would drop the other's values.
    TRegistry a = reg(), b = reg();
    ASSERT_TRUE(a.OpenKey(QStringLiteral("SOFTWARE\\Zentorix\\DlgFrm"), true));
    ASSERT_TRUE(b.OpenKey(QStringLiteral("Software\\Zentorix\\DlgFrm"), false));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(a.WriteInteger(QStringLiteral("A%1").arg(i), i));
        ASSERT_TRUE(b.WriteInteger(QStringLiteral("B%1").arg(i), i));
        EXPECT_EQ(b.ReadInteger(QStringLiteral("A%1").arg(i), -1), i);
    }
    // Twenty values from each store give 40.
    EXPECT_EQ(a.GetValueNames().size(), 40);
}

TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing)
{
    // Four child processes each write 40 integers into their own key at the same time, reopening
    // the key between writes. A lost update in any child shows below as a missing or wrong value.
    const int writers = 4, values = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TRegistry r(TRegistryRoot::CurrentUser, file);
            bool ok = r.OpenKey(QStringLiteral("Shared\\Writer%1").arg(w), true);
            for (int v = 0; ok && v < values; ++v)
                ok = r.WriteInteger(QStringLiteral("v%1").arg(v), w * 1000 + v)
                     && r.OpenKey(QStringLiteral("Shared\\Writer%1").arg(w), false);
            // _exit ends the child without running the exit handlers it inherited through fork.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // Each child is reaped, and it counts as successful only if it exited with code 0.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TRegistry r(TRegistryRoot::CurrentUser, file);
    for (int w = 0; w < writers; ++w) {
        ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("Shared\\Writer%1").arg(w))) << r.LastError().toStdString();
        EXPECT_EQ(r.GetValueNames().size(), values);
        for (int v = 0; v < values; ++v)
            EXPECT_EQ(r.ReadInteger(QStringLiteral("v%1").arg(v), -1), w * 1000 + v);
    }
    // No temporary file is left behind.
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files).size(), 2); // file + lock
}

TEST_F(RegistryTest, RefusesFilesOthersCanWriteAndDamagedFiles)
{
    {
        TRegistry w = reg();
        ASSERT_TRUE(w.OpenKey(QStringLiteral("Key"), true));
        ASSERT_TRUE(w.WriteString(QStringLiteral("v"), QStringLiteral("1")));
    }
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
    // The store creates the file with mode 0600, so only its owner can read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Each mode lets the group or others write. The store must then refuse to open or create keys,
    // give the reason in LastError and leave the file's bytes unchanged.
    for (mode_t mode : {mode_t(0666), mode_t(0620), mode_t(0602)}) {
        ASSERT_EQ(chmod(QFile::encodeName(file).constData(), mode), 0);
        const QByteArray before = vxtest::ReadFile(file);
        TRegistry r = reg();
        EXPECT_FALSE(r.OpenKey(QStringLiteral("Key"), false)) << mode;
        EXPECT_TRUE(r.LastError().contains(QLatin1String("writable by other users"))) << r.LastError().toStdString();
        EXPECT_FALSE(r.OpenKey(QStringLiteral("Other"), true));
        EXPECT_EQ(vxtest::ReadFile(file), before);
    }

    // A file this store cannot read is reported and left as it is, never rewritten.
    const QByteArray damaged = "[HKEY_LOCAL_MACHINE\\Key]\n\"v\"=\"1\"\nstray text\n";
    vxtest::WriteFile(file, damaged);
    // Restoring 0600 clears the permission refusal, so the loop below tests the parser's damage
    // reports instead.
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0600), 0);
    // Each text is broken in a different way: stray text, a value before any key header, an
    // unknown root name, an unterminated quoted string, and an integer with trailing characters.
    for (const QByteArray &bad : {damaged, QByteArray("\"v\"=\"before any key\"\n"),
                                  QByteArray("[HKEY_NOWHERE\\Key]\n"), QByteArray("[HKEY_LOCAL_MACHINE\\Key]\n\"v\"=\"open\n"),
                                  QByteArray("[HKEY_LOCAL_MACHINE\\Key]\n\"v\"=int:12x\n")}) {
        vxtest::WriteFile(file, bad);
        TRegistry r = reg();
        EXPECT_FALSE(r.KeyExists(QStringLiteral("Key"))) << bad.constData();
        EXPECT_FALSE(r.OpenKey(QStringLiteral("Key"), true)) << bad.constData();
        EXPECT_TRUE(r.LastError().contains(QLatin1String("damaged"))) << r.LastError().toStdString();
        EXPECT_EQ(vxtest::ReadFile(file), bad);
    }
}

TEST_F(RegistryTest, ReadsAHandWrittenFile)
{
    // The hand-written file starts with a UTF-8 byte-order mark and a ";" comment line. It mixes
    // CRLF and LF line ends, spells the root in lower case, and uses "@" for the default value
    // with \t and \x7f escapes, all of which the reader must accept.
    vxtest::WriteFile(file, "\xEF\xBB\xBF; written by hand\r\n"
                            "[hkey_local_machine\\Software\\ORACLE\\ALL_HOMES]\r\n"
                            "\"LAST_HOME\"=\"0\"\r\n"
                            "\r\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\ORACLE\\HOME0]\n"
                            "\"ORACLE_HOME\"=\"/opt/oracle/client\"\n"
                            "@=\"tab\\there \\x7f\"\n");
    // The store refuses files that others can write, so the file is narrowed to 0600 first.
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0600), 0);
    TRegistry r = reg();
    ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("Software\\ORACLE\\ALL_HOMES"))) << r.LastError().toStdString();
    const QString home = r.ReadString(QStringLiteral("LAST_HOME"));
    // The value read from one key names the next key: "HOME" plus "0".
    ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("Software\\ORACLE\\HOME") + home));
    EXPECT_EQ(r.ReadString(QStringLiteral("ORACLE_HOME")), QStringLiteral("/opt/oracle/client"));
    EXPECT_EQ(r.ReadString(QString()), QStringLiteral("tab\there \x7f"));
}

TEST(RegistryFile, EnvironmentNamesTheFile)
{
    QTemporaryDir dir;
    // Both the old value and whether it was set are saved, so the variable can be put back as it
    // was at the end.
    const QByteArray saved = qgetenv("VX_REGISTRY_FILE");
    const bool wasSet = qEnvironmentVariableIsSet("VX_REGISTRY_FILE");
    const QString file = dir.filePath(QStringLiteral("from-env.ini"));
    // The path given in VX_REGISTRY_FILE becomes the file of any store built without an explicit
    // one.
    qputenv("VX_REGISTRY_FILE", QFile::encodeName(file));
    EXPECT_EQ(RegistryFileName(), file);
    TRegistry r(TRegistryRoot::LocalMachine);
    EXPECT_EQ(r.FileName(), file);
    ASSERT_TRUE(r.OpenKey(QStringLiteral("SOFTWARE\\Zentorix"), true));
    EXPECT_TRUE(QFile::exists(file));

    qunsetenv("VX_REGISTRY_FILE");
    // Without the variable, the file defaults to VxWizard/registry.ini in the generic config
    // location.
    EXPECT_EQ(RegistryFileName(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                      + QStringLiteral("/VxWizard/registry.ini"));
    if (wasSet)
        qputenv("VX_REGISTRY_FILE", saved);
}
