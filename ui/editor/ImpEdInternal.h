#pragma once
// Helpers the mapping editor's source files share; not for other callers.

#include <QString>
#include <QStringList>

class TSqlEditorFrm;

// The text of one of the editor's text pages (SQL before and after, the
// Template, the rejected records).
QString PageText(const TSqlEditorFrm *Page);
void SetPageText(TSqlEditorFrm *Page, const QString &Text);
// The page's lines, split at CR LF, CR or LF; a final line break adds no line.
QStringList PageLines(const TSqlEditorFrm *Page);

