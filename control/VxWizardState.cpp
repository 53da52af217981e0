/*
 * Serialises a component's class name, object name and property list into a tagged binary stream,
 * and parses it back. The writer emits the signature, two short strings, then each property as a
 * name followed by a tagged value, and ends with two zero bytes: one ends the properties and one
 * says there are no children. The reader checks the signature and walks the same layout with
 * TStreamReader, which throws std::runtime_error on a read past the end, a negative length or an
 * unknown tag. It accepts more string encodings than the writer produces.
 */
#include "VxWizardState.h"

#include "QelFileReader.h"

#include <QtEndian>
#include <stdexcept>

namespace {
const QByteArray Signature = QByteArrayLiteral("TPF0");

// Value tags of the stream.
enum : uint8_t {
    vaNull = 0,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaLString = 12,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
};

// Writes T as little-endian bytes whatever the host's byte order.
template <class T>
void Append(QByteArray &Out, T Value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(Value, bytes);
    Out.append(bytes, sizeof(T));
}

void WriteShortString(QByteArray &Out, const QString &Text)
{
    const QByteArray bytes = Text.toUtf8();
    // The length prefix is a single byte, so longer names cannot be stored.
    if (bytes.size() > 255)
        throw std::runtime_error("A name in the component stream is longer than 255 bytes");
    Out.append(char(bytes.size()));
    Out.append(bytes);
}

bool IsAscii(const QString &Text)
{
    for (QChar c : Text)
        if (c.unicode() > 127)
            return false;
    return true;
}

void WriteValue(QByteArray &Out, const TStreamValue &Value)
{
    if (const bool *b = std::get_if<bool>(&Value)) {
        Out.append(char(*b ? vaTrue : vaFalse));
    } else if (const int64_t *i = std::get_if<int64_t>(&Value)) {
        // Picks the smallest tag that holds the value: 100 becomes vaInt8 plus one byte, 1000
        // vaInt16 plus two, and 70000 vaInt32 plus four.
        if (*i >= INT8_MIN && *i <= INT8_MAX) {
            Out.append(char(vaInt8));
            Out.append(char(int8_t(*i)));
        } else if (*i >= INT16_MIN && *i <= INT16_MAX) {
            Out.append(char(vaInt16));
            Append(Out, int16_t(*i));
        } else if (*i >= INT32_MIN && *i <= INT32_MAX) {
            Out.append(char(vaInt32));
            Append(Out, int32_t(*i));
        } else {
            Out.append(char(vaInt64));
            Append(Out, *i);
        }
    } else if (const QString *s = std::get_if<QString>(&Value)) {
        const QByteArray bytes = s->toUtf8();
        // The reader decodes vaString and vaLString through DecodeAnsiText, so only ASCII uses
        // them. Non-ASCII text goes out as vaUTF8String with a 4-byte length.
        if (IsAscii(*s) && bytes.size() <= 255) {
            Out.append(char(vaString));
            Out.append(char(bytes.size()));
        } else {
            Out.append(char(IsAscii(*s) ? vaLString : vaUTF8String));
            Append(Out, int32_t(bytes.size()));
        }
        Out.append(bytes);
    } else {
        // Any value that is not a bool, integer or string must be a TStreamIdent.
        Out.append(char(vaIdent));
        WriteShortString(Out, std::get<TStreamIdent>(Value).Name);
    }
}

// Reads the stream front to back; any read past its end is a damaged stream.
class TStreamReader {
public:
    explicit TStreamReader(const QByteArray &Stream) : FData(Stream) {}

    const char *Take(qsizetype Count)
    {
        // Comparing with the bytes remaining, rather than adding Count to FPos, cannot overflow
        // for a huge Count.
        if (Count < 0 || Count > FData.size() - FPos)
            throw std::runtime_error("The component stream ends too early");
        const char *p = FData.constData() + FPos;
        FPos += Count;
        return p;
    }
    uint8_t Byte() { return uint8_t(*Take(1)); }
    template <class T>
    T Number()
    {
        return qFromLittleEndian<T>(Take(sizeof(T)));
    }
    QString ShortString()
    {
        const uint8_t n = Byte();
        return QString::fromUtf8(Take(n), n);
    }
    QString AnsiString(qsizetype Length)
    {
        QString s;
        DecodeAnsiText(QByteArrayView(Take(Length), Length), s);
        return s;
    }
    int32_t Length()
    {
        const int32_t n = Number<int32_t>();
        if (n < 0)
            throw std::runtime_error("The component stream holds a negative length");
        return n;
    }

    TStreamValue Value(const QString &Property)
    {
        switch (const uint8_t tag = Byte()) {
        case vaFalse: return false;
        case vaTrue: return true;
        case vaInt8: return int64_t(int8_t(Byte()));
        case vaInt16: return int64_t(Number<int16_t>());
        case vaInt32: return int64_t(Number<int32_t>());
        case vaInt64: return Number<int64_t>();
        case vaString: return AnsiString(Byte());
        case vaLString: return AnsiString(Length());
        case vaUTF8String: {
            const int32_t n = Length();
            return QString::fromUtf8(Take(n), n);
        }
        case vaWString: {
            const int32_t n = Length();
            // The count is in UTF-16 units of two bytes each; widening to qsizetype keeps the
            // doubled value from overflowing.
            const char *p = Take(qsizetype(n) * 2);
            QString s(n, Qt::Uninitialized);
            for (int32_t i = 0; i < n; ++i)
                s[i] = QChar(qFromLittleEndian<char16_t>(p + 2 * i));
            return s;
        }
        case vaIdent: return TStreamIdent{ShortString()};
        default:
            throw std::runtime_error(QStringLiteral("The value of %1 in the component stream has the unknown type %2")
                                         .arg(Property)
                                         .arg(tag)
                                         .toStdString());
        }
    }

private:
    // Only a reference is kept, so the array passed in must outlive the reader.
    const QByteArray &FData;
    qsizetype FPos = 0;
};
} // namespace

QByteArray WriteComponentStream(const TComponentImage &Image)
{
    QByteArray out = Signature;
    WriteShortString(out, Image.ClassName);
    WriteShortString(out, Image.ObjectName);
    for (const TStreamProperty &p : Image.Properties) {
        WriteShortString(out, p.Name);
        WriteValue(out, p.Value);
    }
    out.append(char(vaNull)); // end of the properties
    out.append(char(vaNull)); // no children
    return out;
}

TComponentImage ReadComponentStream(const QByteArray &Stream)
{
    if (!Stream.startsWith(Signature))
        throw std::runtime_error("The stored state is not a component stream (it does not begin with \"TPF0\")");
    TStreamReader in(Stream);
    in.Take(Signature.size());
    TComponentImage image;
    image.ClassName = in.ShortString();
    image.ObjectName = in.ShortString();
    // An empty name, written as a single zero byte, ends the list, so a property cannot have an
    // empty name.
    for (QString name = in.ShortString(); !name.isEmpty(); name = in.ShortString())
        image.Properties.append({name, in.Value(name)});
    // Anything but the writer's second zero byte would introduce child components, which are
    // refused. Bytes after it are not read.
    if (in.Byte() != vaNull)
        throw std::runtime_error("The component stream holds child components, which this control does not have");
    return image;
}
