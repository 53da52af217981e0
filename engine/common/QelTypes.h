#pragma once
// Types the engine, the reader, the writers, the expression engine and the
// user interface hand to one another. Wide text is QString, 8-bit text
// (the system code page, UTF-8 here) is QByteArray.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

enum TDataSourceType : uint8_t {
    dsNone, dsText, dsODBC, dsDbf, dsAccess, dsExcel, dsSqlServer, dsOracle, dsEntered
};

enum TOperationType : uint8_t { otImport, otExport };

enum TTransformationType : uint8_t { ttADD, ttADDONLY, ttADDUPDATE, ttUPDATE, ttDELETE };

enum TDataTargetType : uint8_t {
    dtNone, dtText, dtODBC, dtDbf, dtAccess, dtExcel, dtSqlServer, dtOracle
};

// Field rules stored as plain bytes; their captions live in qeltools.
using TMappingType = uint8_t;   // 0 Not Mapped, 1 Mapped To, 2 Sql Function, 3 Calculated, 4 Script
using TIfNullAction = uint8_t;  // 0 Ignore, 1 Set To Default, 2 Reject, 3 Abort
using TIfErrorAction = uint8_t; // 0 Reject, 1 Set To Null, 2 Set To Default, 5 (any other) Abort

enum : TMappingType { mtNotMapped = 0, mtMappedTo = 1, mtSqlFunction = 2, mtCalculated = 3, mtScript = 4 };
enum : TIfNullAction { naIgnore = 0, naSetToDefault = 1, naReject = 2, naAbort = 3 };
enum : TIfErrorAction { eaReject = 0, eaSetToNull = 1, eaSetToDefault = 2, eaAbort = 5 };

// What a failed write says of the target beyond its record: the table (or a
// column or other object its statements name) does not exist, the user may
// not write it, the database takes no writes, or it has no room left. Any
// of these fails every record alike: it ends an import run at once.
enum TTargetFailure : uint8_t { tfNone, tfGone, tfDenied, tfReadOnly, tfFull };

// File encodings of a text source (0 = detect by byte-order mark).
enum : uint8_t {
    feDetect = 0, feAnsi = 1, feUtf8 = 2, feUtf16LE = 3, feUtf16BE = 4, feUtf32LE = 5, feUtf32BE = 6
};

// What a value read from a database is where its text cannot say: bytes
// (the text shows them as \x and two hexadecimal digits a byte, the bytes
// themselves travel alongside), or a number of a database that types each
// value rather than each column (SQLite), which a column of no type of its
// own keeps as that number.
enum TValueKind : uint8_t { vkText, vkBytes, vkInteger, vkReal };

struct TTrValue {
    QString Name;
    bool IsNull = false;
    QString Value;
    TValueKind Kind = vkText;
    QByteArray Bytes; // vkBytes: the value
};

struct TFieldMap {
    QByteArray Name;  // upper-cased when read from a configuration script
    int StartPos = 0; // 1-based, fixed-width text only
    int EndPos = 0;   // inclusive
    QString Value;    // the current record's value
    TValueKind Kind = vkText;
    QByteArray Bytes; // vkBytes: the value
};

struct TReaderConnection {
    QString Name;
    int ConnectionId = 0;
    TDataSourceType SourceType = dsNone;
    bool OdbcUseMask = false;
    QByteArray OdbcMask;
    bool FileUseMask = false;
    QByteArray FileMask;
    QByteArray SourceFile;
    QByteArray SourceDirectory;
    uint8_t FileEncoding = feDetect;
    bool Delimited = false;
    QByteArray Delimiter;
    QByteArray LineTerminator;
    QByteArray Quote;
    int HeaderLines = 0;
    int FooterLines = 0;
    QByteArray ServerName;
    QByteArray OracleDatabase;
    QByteArray Database;
    QByteArray UserName;
    QByteArray Password;
    bool SourceIsTable = false;
    QByteArray SourceTable;
    QByteArray SourceTables;
    QByteArray SelectStatement;
    bool ShowSystemTables = false;
    bool DisableBulkFetch = false;
    bool CrossTable = false;
    int FirstField = 0;
    int Blocks = 0;
    int BlockLength = 0;
    QString RejectedDelimiter;
    QString RejectedQuote;
    uint8_t ExcelVersion = 0;
    uint8_t AccessVersion = 0;
};

struct TWriterConnection {
    TDataTargetType TargetType = dtNone;
    TTransformationType TransformationType = ttADD;
    QByteArray Server;
    QByteArray Database;
    QByteArray UserName;
    QByteArray Password;
    QByteArray TargetTable;
    bool UseOracleDirectPath = false;
    bool CommitData = false;
    bool FireTriggers = false;
    bool KeepIdentity = false;
    bool KeepNulls = false;
    bool CheckConstraints = false;
    int BatchSize = 0; // rows per batch; 0 or below: the writer chooses
    QByteArray TargetDirectory;
    QByteArray TargetFile;
    QByteArray SqlSeparator;
    uint8_t ExcelVersion = 0;
    uint8_t AccessVersion = 0;
};

// The most records an array or multi-row insert holds: no statement takes
// more parameters than this.
constexpr int kMaxBatchSize = 65535;

struct TDataTargetRec {
    QByteArray Server;
    QByteArray Database;
    QByteArray UserName;
    QByteArray Password;
    QByteArray TargetTable;
    TTransformationType TransformationType = ttADD;
};

// Progress of a run as display texts. Total and Position are 64-bit: a text
// source measures them in bytes.
struct TStatusInfo {
    QByteArray Source;
    QByteArray Target;
    QByteArray Started;
    QByteArray Operation;
    QByteArray TimeLeft;
    QByteArray TimeTaken;
    QByteArray RecPerSec;
    QByteArray Records;
    QByteArray Inserted;
    QByteArray Updated;
    QByteArray Deleted;
    QByteArray Rejected;
    QByteArray Filtered;
    QByteArray Errors;
    int64_t Total = 0;
    int64_t Position = 0;
};

// Date-time value as the writers bind it.
struct TTimeStampRec {
    int16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint32_t Fractions = 0; // nanoseconds, as ODBC counts them
    // The offset from UTC the value was written with, when it names one
    // ("+02:00"): the value is that instant, not a wall-clock time.
    bool HasZone = false;
    int16_t ZoneMinutes = 0; // east of UTC
};

// Bytes a statement parameter is bound to: owned by the field and rewritten
// only by the next bind, so the address the driver reads at execution stays
// put. Two zero bytes follow the data (a terminator for 8-bit or UTF-16 text).
// A long text is held as it is, shared with its owner, not copied: text
// data of both kinds ends in a zero unit.
struct TParamBuffer {
    TParamBuffer() = default;
    TParamBuffer(const TParamBuffer &O) { *this = O; }
    TParamBuffer &operator=(const TParamBuffer &O)
    {
        if (this == &O)
            return *this;
        if (O.Data)
            Assign(O.Data.get(), O.Size);
        else
            *this = TParamBuffer();
        Held = O.Held;
        HeldWide = O.HeldWide;
        return *this;
    }
    TParamBuffer(TParamBuffer &&) = default;
    TParamBuffer &operator=(TParamBuffer &&) = default;

    char *Assign(const void *Bytes, size_t N)
    {
        Held = QByteArray();
        HeldWide = QString();
        // Grown ahead: a buffer bound once is bound again only when it moves.
        // A long value does not keep its room for the short ones after it.
        const bool grow = !Data || Capacity < N + 2;
        if (grow || (Capacity > 65536 && (N + 2) * 4 < Capacity)) {
            Capacity = grow ? std::max({N + 2, 2 * Capacity, size_t(64)}) : N + 2;
            Data.reset(new char[Capacity]);
        }
        if (N)
            std::memcpy(Data.get(), Bytes, N);
        Data[N] = Data[N + 1] = 0;
        Size = N;
        return Data.get();
    }
    // A text longer than Assign should copy is held instead.
    static constexpr qsizetype kHoldAbove = 65536;
    const char *Hold(const QByteArray &Text)
    {
        Assign(nullptr, 0);
        Held = Text;
        return Held.constData();
    }
    const char *Hold(const QString &Text)
    {
        Assign(nullptr, 0);
        HeldWide = Text;
        return reinterpret_cast<const char *>(HeldWide.utf16());
    }
    const char *Get() const
    {
        if (!Held.isNull())
            return Held.constData();
        if (!HeldWide.isNull())
            return reinterpret_cast<const char *>(HeldWide.utf16());
        return Data.get();
    }

    std::unique_ptr<char[]> Data;
    size_t Size = 0;
    size_t Capacity = 0;
    QByteArray Held;
    QString HeldWide;
};

// Positions of a field's parameter in the writer's statements.
enum { pnInsert = 0, pnUpdate = 1, pnDelete = 2, pnCount = 3 };

struct TQELFieldDef {
    int No = 0;
    bool PK = false;
    bool Key = false;
    bool Mandatory = false;
    QString Name;
    QString DataType;
    int Length = 0;
    int Scale = 0;
    QVariant VariantValue;
    QString Value; // empty means null
    QByteArray AnsiValue;
    TTimeStampRec TimeStamp;
    TMappingType MappingType = mtNotMapped;
    QString MappedTo;
    int SourceIndex = -1;
    QString Expression;
    QString Format;
    QString DBDefault;
    QString Comments;
    QString Default;
    TIfNullAction IfNull = naIgnore;
    TIfErrorAction IfError = eaReject;
    QString ErrorMessage;
    // Value is text for the target's server to read where it is no value
    // of the engine's types: a source database's own text (infinity, a year
    // past 9999, NaN), or a money text ("$1,234.56").
    bool ServerText = false;
    // A database source's value as it came (TValueKind), its bytes for vkBytes.
    TValueKind ValueKind = vkText;
    QByteArray Bytes;
    int BindType = 0;
    // The column's SQL type as the target's catalogue gives it; 0 unknown.
    // A long text column is bound as bytes, so BindType cannot tell them apart.
    int SqlType = 0;
    int Precision = 0;
    int BufferLength = 0;
    int64_t ParamIndicator = 0; // SQLLEN: 64-bit on this platform
    alignas(8) unsigned char ParamData[28] = {};
    TParamBuffer ParamBuffer; // text values of a parameter bind
    uint8_t FieldKind = 0;
    uint8_t LoadKind = 0;
    int ParamNumbers[4] = {-1, -1, -1, -1};
};

// Dynamic arrays. Where a consumer must see later writes of an owner's array
// (the parser and the engine's system variables and source fields), it keeps
// a pointer to the owner's vector rather than a copy.
using StringArray = std::vector<QString>;
using TTrValues = std::vector<TTrValue>;
using TQELFieldDefs = std::vector<TQELFieldDef>;
using TFieldMaps = std::vector<TFieldMap>;

// Events: bound callables, none with a sender.
using TWriteToLog = std::function<void(const QString &Status, const QString &LogMessage)>;
using TProgresEvent = std::function<void(TStatusInfo &Value, bool &StopLoad)>;
using TPreviewEvent = std::function<void(const TQELFieldDefs &Data, bool &StopLoad, bool Rejected,
                                         int RecNo, int Step)>;
using TSetDataEvent = std::function<void(const TTrValues &Value)>;
using TSetOutPuts = std::function<void(TTrValues &Outputs, bool Rejected)>;
using TSaveToDbEvent = std::function<void(QStringList &Script)>;
using TOnChangeProperties = std::function<void()>;
