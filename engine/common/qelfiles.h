#pragma once
// Writing to the files a run leaves behind (the log, the rejected-records
// file, export files) so that a full disk or a size limit leaves whole lines
// and is reported in the system's words.

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

// Writes all of Bytes at the device's position (an unbuffered file: every
// byte reaches the system, so a failure is known at once). A device that
// takes part of them is asked for the rest, so that a failure carries the
// system's reason ("No space left on device") and never "Unknown error". On
// failure the file is cut back to the size it had before, so it holds no
// half line, and Error holds the reason.
bool WriteWhole(QFileDevice &File, QByteArrayView Bytes, QString &Error);
