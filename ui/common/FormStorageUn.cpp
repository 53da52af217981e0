/*
 * Stores named values and window positions in the registry, under the application key plus this
 * storage's path. Each read or write opens the key through openKey and closes it when the returned
 * pointer goes out of scope, so no handle is kept between calls. When Active is false, or the key
 * cannot be opened, reads return their defaults and writes do nothing. String lists live in a
 * subkey named after the list, as a Count value followed by Item0, Item1 and so on.
 */
#include "FormStorageUn.h"
#include "Registry.h"
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <memory>

namespace {
const QString appKey = QStringLiteral("SOFTWARE\\Zentorix");

// Uses available geometry, which leaves out taskbars and docks; only the window's top-left corner
// is tested.
bool onSomeScreen(const QPoint &P)
{
    for (const QScreen *s : QGuiApplication::screens())
        if (s->availableGeometry().contains(P))
            return true;
    return false;
}
}

TFormStorage::TFormStorage(QString Path) : AppStoragePath(std::move(Path)) {}

// Trims backslashes at both ends: "DlgFrm\" becomes the application key plus "\DlgFrm". A path of
// only backslashes gives the application key itself.
QString TFormStorage::KeyPath() const
{
    QString p = AppStoragePath;
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    return p.isEmpty() ? appKey : appKey + QLatin1Char('\\') + p;
}

// Opens the key for one read or write; nullptr when switched off or not there.
static std::unique_ptr<TRegistry> openKey(const TFormStorage &S, const QString &Sub, bool Write)
{
    if (!S.Active)
        return nullptr;
    auto reg = std::make_unique<TRegistry>(TRegistryRoot::LocalMachine);
    const QString key = Sub.isEmpty() ? S.KeyPath() : S.KeyPath() + QLatin1Char('\\') + Sub;
    // Writes open the key with OpenKey(key, true); reads open it read-only, so a key that is not
    // there makes a read return its default.
    if (!(Write ? reg->OpenKey(key, true) : reg->OpenKeyReadOnly(key)))
        return nullptr;
    return reg;
}

QString TFormStorage::ReadString(const QString &Name, const QString &Default) const
{
    auto r = openKey(*this, {}, false);
    return r ? r->ReadString(Name, Default) : Default;
}

int TFormStorage::ReadInteger(const QString &Name, int Default) const
{
    auto r = openKey(*this, {}, false);
    return r ? r->ReadInteger(Name, Default) : Default;
}

bool TFormStorage::ReadBool(const QString &Name, bool Default) const
{
    auto r = openKey(*this, {}, false);
    return r ? r->ReadBool(Name, Default) : Default;
}

// A missing subkey, or a Count of 0, gives an empty list.
QStringList TFormStorage::ReadStrings(const QString &Name) const
{
    QStringList out;
    if (auto r = openKey(*this, Name, false)) {
        const int n = r->ReadInteger(QStringLiteral("Count"), 0);
        for (int i = 0; i < n; ++i)
            out << r->ReadString(QStringLiteral("Item%1").arg(i));
    }
    return out;
}

void TFormStorage::WriteString(const QString &Name, const QString &Value) const
{
    if (auto r = openKey(*this, {}, true))
        r->WriteString(Name, Value);
}

void TFormStorage::WriteInteger(const QString &Name, int Value) const
{
    if (auto r = openKey(*this, {}, true))
        r->WriteInteger(Name, Value);
}

void TFormStorage::WriteBool(const QString &Name, bool Value) const
{
    if (auto r = openKey(*this, {}, true))
        r->WriteBool(Name, Value);
}

void TFormStorage::WriteStrings(const QString &Name, const QStringList &Values) const
{
    auto r = openKey(*this, Name, true);
    if (!r)
        return;
    // Items beyond the new count would be read back by nobody; drop them.
    for (const QString &v : r->GetValueNames())
        r->DeleteValue(v);
    r->WriteInteger(QStringLiteral("Count"), int(Values.size()));
    for (int i = 0; i < Values.size(); ++i)
        r->WriteString(QStringLiteral("Item%1").arg(i), Values[i]);
}

void TFormStorage::SavePosition(const QWidget &Window) const
{
    auto r = openKey(*this, {}, true);
    if (!r)
        return;
    // For a maximized window, the corner of its normal geometry is stored, so a restore places the
    // unmaximized window.
    const QPoint p = Window.isMaximized() ? Window.normalGeometry().topLeft() : Window.pos();
    r->WriteInteger(QStringLiteral("Left"), p.x());
    r->WriteInteger(QStringLiteral("Top"), p.y());
}

bool TFormStorage::RestorePosition(QWidget &Window) const
{
    auto r = openKey(*this, {}, false);
    if (!r || !r->ValueExists(QStringLiteral("Left")) || !r->ValueExists(QStringLiteral("Top")))
        return false;
    const QPoint p(r->ReadInteger(QStringLiteral("Left")), r->ReadInteger(QStringLiteral("Top")));
    // A screen that is gone must not take the window with it.
    if (!onSomeScreen(p))
        return false;
    Window.move(p);
    return true;
}

// Writes the position through SavePosition first, then opens the key a second time for the size
// and the maximized flag.
void TFormStorage::SavePlacement(const QWidget &Window) const
{
    SavePosition(Window);
    auto r = openKey(*this, {}, true);
    if (!r)
        return;
    const QSize s = Window.isMaximized() ? Window.normalGeometry().size() : Window.size();
    r->WriteInteger(QStringLiteral("Width"), s.width());
    r->WriteInteger(QStringLiteral("Height"), s.height());
    r->WriteBool(QStringLiteral("Maximized"), Window.isMaximized());
}

bool TFormStorage::RestorePlacement(QWidget &Window) const
{
    // The size and state are applied only when the position was restored, so a window from a
    // missing screen keeps its default size.
    if (!RestorePosition(Window))
        return false;
    auto r = openKey(*this, {}, false);
    // A missing value reads as 0, and the w > 0 && h > 0 test below then leaves the current size
    // alone.
    const int w = r->ReadInteger(QStringLiteral("Width"), 0), h = r->ReadInteger(QStringLiteral("Height"), 0);
    if (w > 0 && h > 0)
        Window.resize(w, h);
    if (r->ReadBool(QStringLiteral("Maximized"), false))
        Window.setWindowState(Window.windowState() | Qt::WindowMaximized);
    return true;
}
