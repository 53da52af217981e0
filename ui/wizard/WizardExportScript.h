#pragma once
// The export configuration script: plain text lines, the first one "EXPORT",
// then the sections Datasource, Datatarget, SqlBefore and SqlAfter. The
// wizard writes it from its controls and reads it back into them; the export
// run itself takes its settings from the controls.

#include "QelTypes.h"

#include <QString>
#include <QStringList>

// What an export script holds, as the wizard's controls show it.
struct TExportSettings {
    QString SourceType; // written: the type word (TargetTypeWord); read: the database type combo's text
    QString Server, Database, UserName, Password;
    QString SqlSeparator;
    bool SourceIsTable = false;
    QStringList SourceTables;
    bool UseMask = false;
    QString Mask;
    bool ShowSystemTables = false; // written only
    QString SelectStatement;
    QString Delimiter, Quote, ExportFile, ExportDirectory;
    QString SqlBefore, SqlAfter;
    // Read only: key lines no section takes, as "Configuration script line
    // 9: unknown key Delimeter, ignored".
    QStringList Warnings;
};

// The lines of the script, without line ends. SQL lines that are blank are
// left out; a line break inside a one-line value is written as a blank, so a
// value can never add a line of its own.
QStringList BuildExportScript(const TExportSettings &S);

// Reads the lines into S, which holds the controls' current values: a key
// that is missing leaves its value; the statement, the SQL texts and the
// table flag start empty. Keys are the text before a line's first "=",
// without regard to case and surrounding blanks; the connection keys are
// read only with ParseConnection. "SQLSERVER" comes back as "SQL SERVER".
void ParseExportScript(const QStringList &Lines, bool ParseConnection, TExportSettings &S);
