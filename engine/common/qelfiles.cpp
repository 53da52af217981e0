#include "qelfiles.h"

#include <cerrno>
#include <cstring>

bool WriteWhole(QFileDevice &File, QByteArrayView Bytes, QString &Error)
{
    const qint64 before = File.size();
    qint64 done = 0;
    while (done < Bytes.size()) {
        errno = 0;
        const qint64 n = File.write(Bytes.data() + done, Bytes.size() - done);
        if (n > 0) {
            done += n;
            continue;
        }
        // A short write sets no error of its own: this second attempt at the
        // rest does, with the system's reason.
        const int err = errno;
        Error = n < 0 && File.error() != QFileDevice::NoError ? File.errorString()
                : err != 0                                    ? QString::fromLocal8Bit(std::strerror(err))
                                                              : QStringLiteral("the file takes no more data");
        if (done > 0)
            File.resize(before);
        return false;
    }
    return true;
}
