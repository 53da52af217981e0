#pragma once
// Writer for a table reached through ODBC: prepared statements with "?"
// parameters, one transaction per run unless every statement commits.

#include "ImporterDMUn.h"

class TODBCImporterDM : public TImporterDM {
public:
    bool SetValue(TQELFieldDef &FieldDef) override;
    bool Connect(QString &Msg) override;
    bool Finish(QString &Msg) override;
    void Prepare(TQELFieldDefs &FieldDefs, const QString &Table) override;
};
