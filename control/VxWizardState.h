#pragma once
// The component stream in which a host keeps a control's published
// properties: "TPF0", the class name, the object name, then each property
// as its name and a typed value, ended by two empty list ends (no
// properties left, no children).

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <variant>

// An enumeration value, stored by the name of its value ("dtOracle").
struct TStreamIdent {
    QString Name;
};
using TStreamValue = std::variant<bool, int64_t, QString, TStreamIdent>;

struct TStreamProperty {
    QString Name;
    TStreamValue Value;
};

struct TComponentImage {
    QString ClassName;
    QString ObjectName;
    QList<TStreamProperty> Properties;
};

// Integers take the smallest of 1, 2 or 4 bytes; a string of ASCII only is
// stored as 8-bit text, any other as UTF-8.
QByteArray WriteComponentStream(const TComponentImage &Image);
// Reads what WriteComponentStream writes, and UTF-16 strings; throws
// std::runtime_error naming what is wrong when the stream is damaged.
TComponentImage ReadComponentStream(const QByteArray &Stream);
