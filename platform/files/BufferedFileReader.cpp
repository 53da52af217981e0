/*
 * Reads a file through one reusable buffer whose window starts at file offset FBufStart and holds
 * FBufLen valid bytes, with FBufPos as the read cursor inside it. Read, ReadByte and ExtractLine
 * consume bytes from the window and call Fill to slide it forward when it is used up. SetPosition
 * keeps the window when the target lies inside it, and otherwise empties it so the next Fill
 * starts there. ReadAt goes straight to the file with pread and never touches the window. The file
 * size is taken once at open, and all reads stop there.
 */
#include "BufferedFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString errnoText(int err) { return QString::fromLocal8Bit(strerror(err)); }
}

// The buffer is at least 16 bytes, so a BufferSize of 0 or a negative one still gives a usable
// window.
TBufferedFileReader::TBufferedFileReader(const QString &FileName, int BufferSize)
    : FFileName(FileName), FBuf(size_t(std::max(BufferSize, 16)))
{
    const QByteArray path = FileName.toLocal8Bit();
    if (path.isEmpty())
        throw EFileReadError("Cannot open file \"\". No file name");
    FHandle = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Opening a directory read-only can succeed, so fstat checks for one. A failing fstat or a
    // directory closes the handle, and errno is set to the fstat error or EISDIR so that the
    // message built below names it.
    if (FHandle >= 0 && (::fstat(FHandle, &st) != 0 || S_ISDIR(st.st_mode))) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(FHandle);
        FHandle = -1;
        errno = err;
    }
    if (FHandle < 0) {
        const QString msg = QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, errnoText(errno));
        throw EFileReadError(msg.toStdString());
    }
    FSize = int64_t(st.st_size);
}

TBufferedFileReader::~TBufferedFileReader()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

void TBufferedFileReader::SetPosition(int64_t Pos)
{
    // Positions past the end are clamped to FSize. A position equal to the window end is kept in
    // the window: FBufPos becomes FBufLen, and the next Fill advances FBufStart by FBufLen to
    // exactly that position. Example: window 100..163, Pos 164 gives FBufPos 64, and Fill then
    // reads from 164.
    Pos = std::clamp<int64_t>(Pos, 0, FSize);
    if (Pos >= FBufStart && Pos <= FBufStart + int64_t(FBufLen)) {
        FBufPos = size_t(Pos - FBufStart);
        return;
    }
    // An empty window at Pos makes the next Fill add 0 to FBufStart, so reading resumes at Pos.
    FBufStart = Pos;
    FBufPos = 0;
    FBufLen = 0;
}

int64_t TBufferedFileReader::ReadAt(int64_t Pos, void *Buffer, int64_t Count) const
{
    int64_t done = 0;
    auto *out = static_cast<unsigned char *>(Buffer);
    while (done < Count) {
        // pread leaves the descriptor's offset alone, which lets this const method run between
        // buffered reads without disturbing them. A short count keeps looping, and 0 means the
        // real end of the file.
        const ssize_t n = ::pread(FHandle, out + done, size_t(Count - done), off_t(Pos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFileReadError("Read error");
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void TBufferedFileReader::Shrank(int64_t Pos) const
{
    struct stat st {};
    const int64_t now = ::fstat(FHandle, &st) == 0 ? int64_t(st.st_size) : Pos;
    const QString msg =
        QStringLiteral("The file \"%1\" became shorter while it was read: it held %2 bytes when it was opened, %3 now")
            .arg(FFileName)
            .arg(FSize)
            .arg(now);
    throw EFileReadError(msg.toStdString());
}

bool TBufferedFileReader::Fill()
{
    // Called only once the window is consumed, so the next window starts right after the old one.
    FBufStart += int64_t(FBufLen);
    FBufPos = 0;
    FBufLen = 0;
    if (FBufStart >= FSize)
        return false;
    // Only up to the size the file had when opened: its end then is the end.
    FBufLen = size_t(ReadAt(FBufStart, FBuf.data(), std::min<int64_t>(int64_t(FBuf.size()), FSize - FBufStart)));
    // The file still had bytes here when it was opened, so a read of nothing means it was
    // truncated since.
    if (FBufLen == 0)
        Shrank(FBufStart);
    return true;
}

int64_t TBufferedFileReader::Read(void *Buffer, int64_t Count)
{
    auto *out = static_cast<unsigned char *>(Buffer);
    int64_t done = 0;
    while (done < Count) {
        if (FBufPos >= FBufLen && !Fill())
            break;
        // Copies whatever is left in the window, up to what is still wanted, then refills. The
        // result is short only when the window ends at FSize.
        const size_t n = std::min(FBufLen - FBufPos, size_t(Count - done));
        memcpy(out + done, FBuf.data() + FBufPos, n);
        FBufPos += n;
        done += int64_t(n);
    }
    return done;
}

void TBufferedFileReader::ExtractLine(int LineEnd, bool EofEnds, QByteArray &Line)
{
    // An unknown LineEnd leaves first at -1, so nothing is searched for and the line runs to the
    // end of the file.
    Line.resize(0); // keeps the capacity for the next line
    int first = -1, second = -1;
    switch (LineEnd) {
    case leCR: first = '\r'; break;
    case leLF: first = '\n'; break;
    case leCRLF: first = '\r'; second = '\n'; break;
    case leLFCR: first = '\n'; second = '\r'; break;
    default: break; // leEOF: the rest of the file
    }
    auto append = [&](const unsigned char *from, size_t n) {
        Line.append(reinterpret_cast<const char *>(from), qsizetype(n));
    };
    for (;;) {
        if (FBufPos >= FBufLen && !Fill()) {
            if (EofEnds || LineEnd == leEOF)
                return;
            throw EFileReadError("Read error");
        }
        const unsigned char *start = FBuf.data() + FBufPos;
        const size_t avail = FBufLen - FBufPos;
        const void *hit = first < 0 ? nullptr : memchr(start, first, avail);
        // No terminator in the window: all of it goes into the line and the loop refills.
        if (!hit) {
            append(start, avail);
            FBufPos = FBufLen;
            continue;
        }
        const size_t at = size_t(static_cast<const unsigned char *>(hit) - start);
        append(start, at);
        FBufPos += at + 1;
        if (second < 0)
            return;
        // Two-byte terminator: the second byte may lie in the next buffer.
        if (FBufPos >= FBufLen && !Fill()) {
            Line.append(char(first)); // a lone first byte at the end stays in the line
            continue;
        }
        // Example with leCRLF and "ab\r\ncd": '\r' is found at 2, "ab" is appended and FBufPos
        // moves to 3; the '\n' there is consumed and "ab" is returned. With "ab\rx", the '\r' is
        // put back into the line and the search goes on from 'x'.
        if (FBuf[FBufPos] == second) {
            ++FBufPos;
            return;
        }
        Line.append(char(first));
    }
}
