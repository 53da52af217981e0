#pragma once
// The dialogs' stored settings as the registry store holds them, and tests
// that start from none.

#include "Registry.h"

#include <QFile>

#include <gtest/gtest.h>

// A value under "SOFTWARE\Zentorix\<Path>", or "<none>".
inline QString Stored(const QString &Path, const QString &Name)
{
    TRegistry r(TRegistryRoot::LocalMachine);
    return r.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\Zentorix\\") + Path) && r.ValueExists(Name)
               ? r.ReadString(Name)
               : QStringLiteral("<none>");
}

class TFreshSettings : public testing::Test {
protected:
    void SetUp() override { QFile::remove(RegistryFileName()); }
};
