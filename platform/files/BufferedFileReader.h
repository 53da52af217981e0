#pragma once
// A read-only file with its own buffer: byte and line extraction, and
// positioning anywhere (also backwards) without reopening the file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

class EFileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TBufferedFileReader {
public:
    // Line terminator kinds of ExtractLine.
    enum : int { leEOF = 0, leCR = 2, leLF = 3, leCRLF = 4, leLFCR = 5 };

    // Throws EFileReadError when the file cannot be opened. Size is fixed
    // here: what the file gains later is not read, and a file that turns
    // out shorter while it is read throws EFileReadError naming both sizes.
    TBufferedFileReader(const QString &FileName, int BufferSize);
    virtual ~TBufferedFileReader();
    TBufferedFileReader(const TBufferedFileReader &) = delete;
    TBufferedFileReader &operator=(const TBufferedFileReader &) = delete;

    int64_t Position() const { return FBufStart + int64_t(FBufPos); }
    void SetPosition(int64_t Pos);
    int64_t Size() const { return FSize; }
    bool Eof() const { return Position() >= FSize; }

    // Reads up to Count bytes at the current position; returns how many were read.
    int64_t Read(void *Buffer, int64_t Count);
    // Reads at an absolute position without moving the current one.
    int64_t ReadAt(int64_t Pos, void *Buffer, int64_t Count) const;
    // The next byte, or -1 at the end of the file.
    int ReadByte()
    {
        if (FBufPos < FBufLen || Fill())
            return FBuf[FBufPos++];
        return -1;
    }

    // Bytes up to the first terminator of kind LineEnd, which is consumed and
    // not returned. With EofEnds the end of the file also ends the line (kind
    // leEOF reads to the end); otherwise reaching it first throws "Read error".
    void ExtractLine(int LineEnd, bool EofEnds, QByteArray &Line);

protected:
    // Throws the error of a file found to end at Pos, before Size.
    [[noreturn]] void Shrank(int64_t Pos) const;

private:
    bool Fill();

    QString FFileName;
    int FHandle = -1;
    int64_t FSize = 0;
    int64_t FBufStart = 0; // file offset of FBuf[0]
    size_t FBufPos = 0;
    size_t FBufLen = 0;
    std::vector<unsigned char> FBuf;
};
