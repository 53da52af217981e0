#include "QelFileReader.h"

#include <QStringDecoder>

#include <cstring>

namespace {

constexpr uint32_t kPartialUnit = 0xFFFFFFFFu; // a code unit cut off by the end of the file
constexpr int kFooterChunk = 65536;

// Windows-1252 at 0x80..0x9F; the rest of the high half is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes UTF-8 into Out; false when the bytes are not valid UTF-8.
bool decodeUtf8(QByteArrayView Bytes, QString &Out)
{
    Out.resize(Bytes.size());
    QChar *out = Out.data();
    qsizetype i = 0;
    // Plain ASCII needs no decoder.
    while (i < Bytes.size() && uchar(Bytes[i]) < 0x80) {
        out[i] = QChar(char16_t(uchar(Bytes[i])));
        ++i;
    }
    if (i == Bytes.size())
        return true;
    // A U+FEFF here is a character of the text: the file's own mark was
    // skipped before its first line.
    QStringDecoder dec(QStringConverter::Utf8,
                       QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QChar *end = dec.appendToBuffer(out + i, Bytes.sliced(i));
    Out.resize(end - Out.constData());
    return !dec.hasError();
}

bool isTerminatorKind(int Kind)
{
    return Kind == reCR || Kind == reLF || Kind == reCRLF || Kind == reLFCR;
}

// First and second code unit of a terminator kind (second -1 for one unit).
void terminatorUnits(int Kind, int &First, int &Second)
{
    First = Kind == reLF || Kind == reLFCR ? '\n' : '\r';
    Second = Kind == reCRLF ? '\n' : Kind == reLFCR ? '\r' : -1;
}

} // namespace

void DecodeUtf8Text(QByteArrayView Bytes, QString &Out)
{
    decodeUtf8(Bytes, Out);
}

void DecodeAnsiText(QByteArrayView Bytes, QString &Out)
{
    if (decodeUtf8(Bytes, Out))
        return;
    Out.resize(Bytes.size());
    QChar *out = Out.data();
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const uchar b = uchar(Bytes[i]);
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
}

TqelFileReader::TqelFileReader(const QString &FileName, int BufferSize)
    : TBufferedFileReader(FileName, BufferSize)
{
}

int TqelFileReader::UnitSize() const
{
    switch (Encoding) {
    case feUtf16LE:
    case feUtf16BE:
        return 2;
    case feUtf32LE:
    case feUtf32BE:
        return 4;
    default:
        return 1;
    }
}

void TqelFileReader::PrepareRead()
{
    SetPosition(0);
    Encoding = feAnsi;
    unsigned char m[6] = {};
    const int64_t n = Read(m, sizeof m);
    // Later matches win: FF FE 00 00 is UTF-32, not UTF-16.
    if (n >= 2 && m[0] == 0xFF && m[1] == 0xFE)
        Encoding = feUtf16LE;
    if (n >= 2 && m[0] == 0xFE && m[1] == 0xFF)
        Encoding = feUtf16BE;
    if (n >= 3 && m[0] == 0xEF && m[1] == 0xBB && m[2] == 0xBF)
        Encoding = feUtf8;
    if (n >= 4 && m[0] == 0xFF && m[1] == 0xFE && m[2] == 0 && m[3] == 0)
        Encoding = feUtf32LE;
    if (n >= 4 && m[0] == 0 && m[1] == 0 && m[2] == 0xFE && m[3] == 0xFF)
        Encoding = feUtf32BE;
    static constexpr int kMarkSize[7] = {0, 0, 3, 2, 2, 4, 4};
    const int64_t start = kMarkSize[Encoding];
    if (ForcedEncoding >= feAnsi && ForcedEncoding <= feUtf32BE)
        Encoding = ForcedEncoding;
    EndPos = FooterLines > 0 ? FindFooterStart(start) : Size();
    SetPosition(start);
}

// Where the last FooterLines lines begin, as a forward scan of the lines
// would find it, but walking back from the end of the file so only the tail
// is read, each byte once. Code units are read in the encoding's width so a
// UTF-16 or UTF-32 terminator is matched whole.
int64_t TqelFileReader::FindFooterStart(int64_t Start)
{
    if (!isTerminatorKind(LineEnd) || Size() <= Start)
        return 0; // one line or none: every line is a footer line
    int first = 0, second = 0;
    terminatorUnits(LineEnd, first, second);
    const int u = UnitSize();
    const bool bigEndian = Encoding == feUtf16BE || Encoding == feUtf32BE;
    const int64_t units = (Size() - Start) / u;
    const int64_t chunkUnits = kFooterChunk / u;
    std::vector<unsigned char> buf(size_t(chunkUnits * u));

    // Terminators are counted from the end. When the last one closes the
    // file, the last line is the one before it, so one more is needed.
    // 64-bit: FooterLines may be as large as an int holds.
    int64_t needed = -1, found = 0;
    int64_t next = -1; // the unit after the one being looked at
    for (int64_t hi = units; hi > 0;) {
        const int64_t lo = std::max<int64_t>(0, hi - chunkUnits);
        const int64_t bytes = (hi - lo) * u;
        const int64_t got = ReadAt(Start + lo * u, buf.data(), bytes);
        if (got != bytes)
            Shrank(Start + lo * u + got);
        for (int64_t k = hi - 1; k >= lo; --k) {
            const unsigned char *p = buf.data() + (k - lo) * u;
            uint32_t c = 0;
            for (int b = 0; b < u; ++b)
                c |= uint32_t(p[bigEndian ? b : u - 1 - b]) << (8 * (u - 1 - b));
            int64_t endUnit = -1;
            if (c == uint32_t(first) && (second < 0 || next == second))
                endUnit = second < 0 ? k + 1 : k + 2;
            next = c;
            if (endUnit < 0)
                continue;
            const int64_t end = Start + endUnit * u;
            if (needed < 0)
                needed = end == Size() ? int64_t(FooterLines) + 1 : FooterLines;
            if (++found == needed)
                return end;
        }
        hi = lo;
    }
    return 0;
}

uint32_t TqelFileReader::ReadUnit(int Size)
{
    unsigned char b[4];
    for (int i = 0; i < Size; ++i) {
        const int c = ReadByte();
        if (c < 0)
            return kPartialUnit;
        b[i] = uchar(c);
    }
    const bool bigEndian = Encoding == feUtf16BE || Encoding == feUtf32BE;
    uint32_t v = 0;
    for (int i = 0; i < Size; ++i)
        v |= uint32_t(b[bigEndian ? i : Size - 1 - i]) << (8 * (Size - 1 - i));
    return v;
}

char16_t TqelFileReader::ReadWideChar()
{
    const uint32_t c = ReadUnit(2);
    return c == kPartialUnit ? char16_t(0xFFFD) : char16_t(c);
}

void TqelFileReader::ReadUnitLine(QString &Line)
{
    Line.resize(0);
    const int u = UnitSize();
    const bool terminated = isTerminatorKind(LineEnd);
    int first = 0, second = 0;
    terminatorUnits(LineEnd, first, second);
    auto append = [&](uint32_t c) {
        if (u == 2 && c != kPartialUnit) {
            Line.append(QChar(char16_t(c)));
        } else if (c == kPartialUnit || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            Line.append(QChar(QChar::ReplacementCharacter));
        } else if (c >= 0x10000) {
            Line.append(QChar(QChar::highSurrogate(c)));
            Line.append(QChar(QChar::lowSurrogate(c)));
        } else {
            Line.append(QChar(char16_t(c)));
        }
    };
    Terminated = false;
    while (!Eof()) {
        const uint32_t c = ReadUnit(u);
        if (!terminated || c != uint32_t(first)) {
            append(c);
            continue;
        }
        if (second < 0) {
            Terminated = true;
            return;
        }
        // A lone first unit at the very end, or one not followed by the
        // second, is an ordinary character.
        if (Eof()) {
            append(c);
            return;
        }
        const int64_t back = Position();
        if (ReadUnit(u) == uint32_t(second)) {
            Terminated = true;
            return;
        }
        SetPosition(back);
        append(c);
    }
}

void TqelFileReader::ReadRawLine(QByteArray &Line)
{
    const int64_t start = Position();
    ExtractLine(LineEnd, true, Line);
    Terminated = Position() - start > Line.size();
    ++LineNo;
}

void TqelFileReader::ReadTextLine(QString &Line)
{
    switch (Encoding) {
    case feUtf16LE:
    case feUtf16BE:
    case feUtf32LE:
    case feUtf32BE:
        ReadUnitLine(Line);
        break;
    case feUtf8:
        ReadRawLine(FRaw);
        DecodeUtf8Text(FRaw, Line);
        return;
    default:
        ReadRawLine(FRaw);
        DecodeAnsiText(FRaw, Line);
        return;
    }
    ++LineNo;
}

bool TqelFileReader::ReadUtf8Line(QByteArray &Bytes, QString &Text)
{
    if (UnitSize() != 1) {
        ReadTextLine(Text);
        return false;
    }
    ReadRawLine(Bytes);
    if (QByteArrayView(Bytes).isValidUtf8())
        return true;
    if (Encoding == feUtf8)
        DecodeUtf8Text(Bytes, Text);
    else
        DecodeAnsiText(Bytes, Text);
    return false;
}
