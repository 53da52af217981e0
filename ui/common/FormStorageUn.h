#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// A form's stored settings: named values and the window's placement under one
// path of the application's registry key (the original's machine-wide
// "SOFTWARE\Zentorix", kept in the user's registry file). Booleans read
// "TRUE, YES, Y" as true and "FALSE, NO, N" as false. A switched-off storage
// reads every default and writes nothing.
class TFormStorage {
public:
    explicit TFormStorage(QString AppStoragePath = {});

    QString AppStoragePath; // e.g. "DlgFrm\"
    bool Active = true;

    // The full key: "SOFTWARE\Zentorix\" + AppStoragePath, without a trailing backslash.
    QString KeyPath() const;

    QString ReadString(const QString &Name, const QString &Default = {}) const;
    int ReadInteger(const QString &Name, int Default = 0) const;
    bool ReadBool(const QString &Name, bool Default = false) const;
    QStringList ReadStrings(const QString &Name) const; // a list kept in the sub-key Name
    void WriteString(const QString &Name, const QString &Value) const;
    void WriteInteger(const QString &Name, int Value) const;
    void WriteBool(const QString &Name, bool Value) const;
    void WriteStrings(const QString &Name, const QStringList &Values) const;

    // The window's position only ("Left", "Top").
    void SavePosition(const QWidget &Window) const;
    // Moves the window to its stored position; False (and the window left where
    // it is) when none is stored or it lies on no screen.
    bool RestorePosition(QWidget &Window) const;
    // Position, size and the maximised state.
    void SavePlacement(const QWidget &Window) const;
    bool RestorePlacement(QWidget &Window) const;
};
