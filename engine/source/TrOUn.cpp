/*
 * Forwards each record, kept by pointer, and the end to every listener.
 */
#include "TrOUn.h"

void TTrO::SetData(const TTrValues &Value)
{
    FData = &Value;
    for (TTrO *l : Listeners)
        l->SetData(Value);
}

void TTrO::Finish()
{
    for (TTrO *l : Listeners)
        l->Finish();
}
