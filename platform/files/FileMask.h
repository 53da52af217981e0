#pragma once
// Wildcard masks: "*" any run of characters, "?" exactly one; every other
// character (also "[") stands for itself.

#include <QString>
#include <QStringList>

// Matches the whole of Name against Mask.
bool WildcardMatch(QStringView Name, QStringView Mask, Qt::CaseSensitivity Cs);

// File-name masks as users of the original platform know them: case does not
// matter, and a trailing ".*" also matches a name without an extension, so
// "*.*" matches every name.
bool FileNameMatchesMask(QStringView Name, QStringView Mask);

// Names (not paths) of the regular files in Folder that match Mask, sorted.
// A missing folder gives an empty list; sub-folders are not searched.
QStringList ListMatchingFiles(const QString &Folder, const QString &Mask);
