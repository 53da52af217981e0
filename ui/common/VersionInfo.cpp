/*
 * Answers version queries from text compiled into the program: FileVersion and ProductVersion give
 * VX_VERSION_TEXT for any existing file.
 */
#include "VersionInfo.h"
#include <QFileInfo>

void GetVersionInfoValue(const QString &FileName, const QString &Key, QString &Value)
{
    Value.clear();
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return;
    if (Key == QLatin1String("FileVersion") || Key == QLatin1String("ProductVersion"))
        Value = QStringLiteral(VX_VERSION_TEXT);
}
