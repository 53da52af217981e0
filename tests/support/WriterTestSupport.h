#pragma once
// Field definitions and values as the engine hands them to a target writer.

#include "QelTypes.h"

#include <QDateTime>

namespace vxtest {

// A mapped target field; a key field is also the table's primary key.
inline TQELFieldDef TargetField(int No, const char *Name, const char *Type, uint8_t Kind, int Length, bool Key = false)
{
    TQELFieldDef f;
    f.No = No;
    f.Name = QString::fromUtf8(Name);
    f.DataType = QString::fromLatin1(Type);
    f.FieldKind = Kind;
    f.Length = Length;
    f.Key = Key;
    f.PK = Key;
    f.MappingType = mtMappedTo;
    return f;
}

inline TTimeStampRec TimeStampOf(const QDateTime &DT)
{
    const QDate d = DT.date();
    const QTime t = DT.time();
    return {int16_t(d.year()), uint16_t(d.month()), uint16_t(d.day()), uint16_t(t.hour()), uint16_t(t.minute()),
            uint16_t(t.second()), uint32_t(t.msec()) * 1000000u};
}

} // namespace vxtest
