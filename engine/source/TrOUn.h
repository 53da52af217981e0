#pragma once
// A node of the record pipeline: every record it is given goes on to its
// listener nodes, and so does the end of data.

#include "QelTypes.h"

#include <vector>

class TTrO {
public:
    TTrO() = default;
    virtual ~TTrO() = default;
    TTrO(const TTrO &) = delete;
    TTrO &operator=(const TTrO &) = delete;

    // Keeps a reference to Value (not a copy) and passes it to every listener.
    virtual void SetData(const TTrValues &Value);
    // End of data, passed to every listener.
    virtual void Finish();

    const TTrValues *Data() const { return FData; }
    bool WriteToRejected() const { return FWriteToRejected; }

    TTrValues OutputData;
    std::vector<TTrO *> Listeners; // not owned
    TWriteToLog onWriteToLog;
    TSetOutPuts onSetOutPuts;
    bool Cancel = false;
    bool CurrentRejected = false;

private:
    const TTrValues *FData = nullptr;
    bool FWriteToRejected = false;
};
