#pragma once
// Writer for SQL Server targets. New records (ADD) go through the bulk-copy
// interface: every column is bound once to a buffer of its own, each record
// rewrites the buffers as text and sends the row, and every BatchSize rows a
// batch is committed. The other transformation types use prepared statements
// exactly as the ODBC writer does.

#include "ImporterDMUn.h"
#include "ODBCHUn.h"

#include <memory>
#include <vector>

// Bytes of a column's bulk-copy buffer: a 32-bit length indicator, then room
// for the value's text. A column of up to 255 characters gets 4 bytes per
// character (UTF-8 and UTF-16 both need that many) and some slack; a longer
// or unbounded column gets the largest buffer.
int BcpBufferSize(int Length);

// One bulk-copy column buffer. The block never moves while it is bound.
class TBcpBuffer {
public:
    explicit TBcpBuffer(int Size);
    const unsigned char *Block() const { return FBlock.get(); }
    int Size() const { return FSize; }
    int Room() const { return FSize - 4; } // bytes behind the indicator
    int Indicator() const;
    const unsigned char *Data() const { return FBlock.get() + 4; }
    void SetNull();
    // Copies N bytes (and Zeros zero bytes) and sets the indicator; false,
    // with nothing written, when they do not fit.
    bool Set(const void *Bytes, qsizetype N, int Indicator, int Zeros = 0);

private:
    std::unique_ptr<unsigned char[]> FBlock;
    int FSize;
};

class TSQLImporterDM : public TImporterDM {
public:
    TSQLImporterDM();
    ~TSQLImporterDM() override;

    bool SetValue(TQELFieldDef &FieldDef) override;
    bool Connect(QString &Msg) override;
    bool InsertRecord() override;
    bool Finish(QString &Msg) override;
    void Prepare(TQELFieldDefs &FieldDefs, const QString &Table) override;

    const std::vector<TBcpBuffer> &BcpBuffers() const { return FBcpBuffers; }
    int RowsSent() const { return FRowsSent; }

private:
    bool BulkCopy() const { return Connection.TransformationType == ttADD; }
    bool StartBulkCopy(QString &Msg);
    bool FillBuffer(TQELFieldDef &F);
    // Books a committed batch: Saved rows of the FRowsInBatch sent.
    void BatchSaved(int Saved);
    bool EndBulkCopy(QString &Msg);
    void ReleaseBulkCopy();

    int FRowsSent = 0;                   // send attempts since Prepare or Connect
    std::vector<TBcpBuffer> FBcpBuffers; // by column number - 1
    TQELFieldDefs *FFieldDefs = nullptr; // the engine's definitions, not a copy
    int FRowsInBatch = 0;                // rows sent since the last batch
    int64_t FBatchFirstRecord = -1;      // record of the batch's first send; -1: none sent yet
    int64_t FBatchLastRecord = 0;        // record of the batch's last send
    bool FBcpHeld = false;               // the bulk-copy library count is ours to release
    QStringList FLossReports;            // why rows were lost, in order
    bool FCopyBroken = false;            // a batch or the completion failed
};
