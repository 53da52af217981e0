/*
 * Matches names against "*" and "?" masks with a greedy scan that backtracks only to the most
 * recent "*". Files in one folder are listed and filtered with the file-name form of the mask.
 */
#include "FileMask.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

bool WildcardMatch(QStringView Name, QStringView Mask, Qt::CaseSensitivity Cs)
{
    auto same = [Cs](QChar a, QChar b) {
        return a == b || (Cs == Qt::CaseInsensitive && a.toCaseFolded() == b.toCaseFolded());
    };
    // Greedy walk that returns to the last "*" on a mismatch: linear in
    // practice, never exponential.
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    // Example: Name "abcbd", Mask "a*bd". 'a' matches and "*" records starM 1 and starN 1. 'b'
    // matches, but 'd' against 'c' fails, so the scan returns to m 2 with n 2. It fails again and
    // moves to n 3, then "bd" matches. The loop ends with m 4, which equals the mask size, so the
    // result is true.
    while (n < Name.size()) {
        if (m < Mask.size() && Mask[m] == QLatin1Char('*')) {
            starM = m++;
            starN = n;
        } else if (m < Mask.size() && (Mask[m] == QLatin1Char('?') || same(Mask[m], Name[n]))) {
            ++m;
            ++n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name, so "abc" matches "abc**".
    while (m < Mask.size() && Mask[m] == QLatin1Char('*'))
        ++m;
    return m == Mask.size();
}

bool FileNameMatchesMask(QStringView Name, QStringView Mask)
{
    if (WildcardMatch(Name, Mask, Qt::CaseInsensitive))
        return true;
    // Example: "README" fails "*.*" because it has no '.'. Retrying with "*" succeeds. "a.b"
    // against "x.*" is not retried because it contains a '.'.
    if (Mask.endsWith(QLatin1String(".*")) && !Name.contains(QLatin1Char('.')))
        return WildcardMatch(Name, Mask.chopped(2), Qt::CaseInsensitive);
    return false;
}

QStringList ListMatchingFiles(const QString &Folder, const QString &Mask)
{
    QStringList names;
    if (Mask.isEmpty())
        return names;
    // An empty folder means the current directory, and QDir::Hidden also lists names that start
    // with a dot.
    QDir dir(Folder.isEmpty() ? QStringLiteral(".") : Folder);
    if (!dir.exists())
        return names;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &fi : entries) {
        // Symbolic links count when they lead to a regular file.
        if (fi.isFile() && FileNameMatchesMask(fi.fileName(), Mask))
            names << fi.fileName();
    }
    // Entries come unsorted, so sorting gives an order independent of the directory. QString
    // ordering compares character codes, which makes it case-sensitive.
    std::sort(names.begin(), names.end());
    return names;
}
