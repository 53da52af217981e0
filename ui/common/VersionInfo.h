#pragma once
#include <QString>

// Version texts are compiled in from the project's version: an existing program
// or library file of this system answers "FileVersion" and "ProductVersion".
// Value is empty for a missing file or any other key; nothing is raised.
void GetVersionInfoValue(const QString &FileName, const QString &Key, QString &Value);
