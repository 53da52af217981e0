#pragma once
// Reads a text source file line by line: byte-order-mark detection or a
// forced encoding, one selected line terminator, header lines counted and the
// start of the trailing footer lines found before reading.

#include "QelTypes.h"
#include "qeltools.h"

#include "BufferedFileReader.h"

#include <QByteArrayView>

class TqelFileReader : public TBufferedFileReader {
public:
    explicit TqelFileReader(const QString &FileName, int BufferSize = 512);

    int HeaderLines = 0;
    int FooterLines = 0;                 // 0 or less: none
    int LineEnd = reCRLF;                // a TRecordEnd kind
    int64_t LineNo = 0;                  // lines read, header and footer lines included
    int64_t EndPos = 0;                  // byte position where the first footer line begins
    uint8_t Encoding = feAnsi;           // fixed by PrepareRead
    uint8_t ForcedEncoding = feDetect;   // 1..6 overrides the mark
    bool Terminated = false;             // the last line read ended at a terminator, not at the end

    void SetLineEnd(int Kind) { LineEnd = Kind; }
    // Detects the encoding, finds the footer start and positions the reader
    // after the byte-order mark. Call again after seeking to 0 to reread.
    void PrepareRead();
    // One line as bytes, without its terminator.
    void ReadRawLine(QByteArray &Line);
    // One line decoded by Encoding, without its terminator.
    void ReadTextLine(QString &Line);
    // One line of an 8-bit or UTF-8 file that is valid UTF-8: its bytes, for
    // the caller to decode as much of it as it needs (true). Any other line
    // is decoded into Text as ReadTextLine decodes it (false).
    bool ReadUtf8Line(QByteArray &Bytes, QString &Text);
    bool InHeader() const { return LineNo <= HeaderLines; }
    bool InFooter() const { return FooterLines > 0 && Position() > EndPos; }
    // One 16-bit code unit: high byte first for UTF-16 big-endian, else
    // low byte first.
    char16_t ReadWideChar();

private:
    int UnitSize() const;
    uint32_t ReadUnit(int Size);
    void ReadUnitLine(QString &Line);
    int64_t FindFooterStart(int64_t Start);

    QByteArray FRaw; // reused for every 8-bit line
};

// 8-bit text of a file without a mark: UTF-8 when it is valid UTF-8,
// otherwise Windows-1252. Reuses Out's storage.
void DecodeAnsiText(QByteArrayView Bytes, QString &Out);
// UTF-8, invalid sequences replaced. Reuses Out's storage.
void DecodeUtf8Text(QByteArrayView Bytes, QString &Out);
