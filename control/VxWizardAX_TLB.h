/*
 * Declares the VxWizardAX type library's identifiers, enumerations and dual interface, and builds
 * from one member list both the abstract IVxWizardX and a constexpr table of names, dispatch ids,
 * variant types and virtual-table slots. Each expansion of VX_IVXWIZARDX_MEMBERS walks the list in
 * the same order, so a member's table position matches its place in the interface declaration. The
 * table gives slots from 7 upward, one per method and two per property (get, then put). A
 * static_assert pins the member and slot counts, so adding, removing or changing the kind of a
 * member stops the build until those numbers are updated.
 */
#pragma once
// The type library of VxWizardAX: identifiers, enumerations and the dual
// interface IVxWizardX, described once in VX_IVXWIZARDX_MEMBERS. The list
// generates the interface's virtual table, the dispatch table and the
// dispatch code, so the three cannot drift apart. Hosts include this header
// and link only the component object layer.

#include "VxCom.h"

#include <array>
#include <cstddef>
#include <type_traits>

// Fixed for good: hosts and registrations depend on them.
constexpr GUID LIBID_VxWizardAX = {0xA58CA803, 0x3E6F, 0x4415, {0xAB, 0x1E, 0x67, 0x6C, 0x7B, 0x66, 0x89, 0xE4}};
// IID_IVxWizardX names the dual interface's virtual table, DIID_IVxWizardXEvents the empty event
// interface, and CLSID_VxWizardX the one class the server creates and registers.
constexpr IID IID_IVxWizardX = {0x9DEBEB71, 0x27D1, 0x46C7, {0x82, 0xD7, 0x3A, 0xFD, 0x22, 0x3D, 0xF5, 0xC4}};
constexpr IID DIID_IVxWizardXEvents = {0x9863B308, 0x2CEB, 0x4525, {0x96, 0x2F, 0x16, 0xB0, 0xD9, 0x0B, 0x8B, 0x3D}};
constexpr CLSID CLSID_VxWizardX = {0x4E11BA49, 0x4D43, 0x472F, {0x8F, 0x67, 0x0D, 0xC4, 0x16, 0xAF, 0xF3, 0x5E}};
constexpr GUID GUID_TxOperationType = {0x5BB18D39, 0xC9AC, 0x4EE2, {0x82, 0x6E, 0x2E, 0xCF, 0xEA, 0x7F, 0x63, 0xD3}};
constexpr GUID GUID_TxDataSourceType = {0x8666FBFB, 0xE53F, 0x4AB4, {0x9A, 0x91, 0x10, 0xA6, 0x9C, 0xC5, 0x50, 0xFF}};
constexpr GUID GUID_TxDataTargetType = {0xBDBAAEE7, 0x05B4, 0x4EA3, {0x91, 0x5D, 0xF7, 0xFE, 0xCF, 0x99, 0xC4, 0x86}};
constexpr GUID GUID_TxTransformationType = {0x2BCF6194, 0x21E8, 0x4D54, {0x86, 0x23, 0x7C, 0x02, 0xA3, 0xF2, 0xB6, 0xB3}};

// Major and minor go into TypeLibAttr and the registry; Unregister builds the type library key
// from them in hex, so 1 and 0 give "1.0".
constexpr uint16_t VxWizardAXMajorVersion = 1;
constexpr uint16_t VxWizardAXMinorVersion = 0;
constexpr LCID VxWizardAXLocale = 0x0409;

// Scoped, because the engine's enumerations use the same constant names and
// values; the control passes the values through unchanged.
enum class TxOperationType : int32_t { otImport = 0, otExport = 1 };
// Declaration order differs from numeric order; only the explicit values matter, so dsDbf is 3
// though it is declared sixth.
enum class TxDataSourceType : int32_t {
    dsText = 1, dsODBC = 2, dsExcel = 5, dsNone = 0, dsAccess = 4, dsDbf = 3, dsSqlServer = 6, dsOracle = 7
};
// Used for ExportSourceType as well as ImportTargetType.
enum class TxDataTargetType : int32_t { dtOracle = 7, dtSqlServer = 6, dtODBC = 2, dtNone = 0 };
enum class TxTransformationType : int32_t { ttADD = 0, ttADDONLY = 1, ttADDUPDATE = 2, ttUPDATE = 3, ttDELETE = 4 };

// The members of IVxWizardX in virtual-table order (from slot 7):
//   METHOD(name, dispid)                  no parameters
//   METHOD_IN(name, dispid, type, param)  one in parameter
//   METHOD_RET(name, dispid, type)        one out,retval parameter "Value"
//   PROP(name, dispid, type)              get_name(type *Value), then put_name(type)
#define VX_IVXWIZARDX_MEMBERS(METHOD, METHOD_IN, METHOD_RET, PROP)                                 \
    METHOD(ShowWizard, 201)                                                                        \
    METHOD(OpenScript, 202)                                                                        \
    METHOD(Execute, 203)                                                                           \
    METHOD_IN(SetScript, 204, BSTR, script)                                                        \
    METHOD_RET(GetScript, 205, BSTR)                                                               \
    METHOD_IN(LoadFromFile, 206, BSTR, filename)                                                   \
    METHOD_IN(SaveToFile, 207, BSTR, filename)                                                     \
    PROP(SourceConnectionEnabled, 208, VARIANT_BOOL)                                               \
    PROP(TargetConnectionEnabled, 209, VARIANT_BOOL)                                               \
    PROP(ImportConnectionEnabled, 210, VARIANT_BOOL)                                               \
    PROP(ParseConnection, 211, VARIANT_BOOL)                                                       \
    PROP(OperationType, 212, TxOperationType)                                                      \
    PROP(ImportSourceType, 213, TxDataSourceType)                                                  \
    PROP(OdbcSourceDsnName, 214, BSTR)                                                             \
    PROP(OdbcSourceUserName, 215, BSTR)                                                            \
    PROP(OdbcSourcePassword, 216, BSTR)                                                            \
    PROP(OdbcSourceTable, 217, BSTR)                                                               \
    PROP(OdbcSourceTables, 218, BSTR)                                                              \
    PROP(OdbcSourceIsTable, 219, VARIANT_BOOL)                                                     \
    PROP(OdbcSourceSelectStatement, 220, BSTR)                                                     \
    PROP(OdbcSourceUseMask, 221, VARIANT_BOOL)                                                     \
    PROP(OdbcSourceShowSystemTables, 222, VARIANT_BOOL)                                            \
    PROP(OdbcSourceMask, 223, BSTR)                                                                \
    PROP(SourceFile, 224, BSTR)                                                                    \
    PROP(SourceFileIsDelimited, 225, VARIANT_BOOL)                                                 \
    PROP(SourceFileDelimiter, 226, BSTR)                                                           \
    PROP(SourceFileQuote, 227, BSTR)                                                               \
    PROP(SourceFileHeaderLines, 228, uint32_t)                                                     \
    PROP(SourceFileFooterLines, 229, uint32_t)                                                     \
    PROP(SourceFileIsCrossTable, 230, VARIANT_BOOL)                                                \
    PROP(SourceFileFirstField, 231, uint32_t)                                                      \
    PROP(SourceFileBlocks, 232, uint32_t)                                                          \
    PROP(SourceFileBlockLength, 233, uint32_t)                                                     \
    PROP(SourceFileUseMask, 234, VARIANT_BOOL)                                                     \
    PROP(SourceFileMask, 235, BSTR)                                                                \
    PROP(ImportTargetType, 237, TxDataTargetType)                                                  \
    PROP(TargetServerName, 238, BSTR)                                                              \
    PROP(TargetDatabase, 239, BSTR)                                                                \
    PROP(TargetUserName, 240, BSTR)                                                                \
    PROP(TargetPassword, 241, BSTR)                                                                \
    PROP(TargetTable, 242, BSTR)                                                                   \
    PROP(TransformationType, 243, TxTransformationType)                                            \
    PROP(RejectedRecordsFile, 244, BSTR)                                                           \
    PROP(RejectedRecordsDelimeter, 245, BSTR)                                                      \
    PROP(RejectedRecordsQualifier, 246, BSTR)                                                      \
    PROP(RejectedEnabled, 247, VARIANT_BOOL)                                                       \
    PROP(ExportSourceType, 248, TxDataTargetType)                                                  \
    PROP(ExportSourceServerName, 249, BSTR)                                                        \
    PROP(ExportSourceDatabase, 250, BSTR)                                                          \
    PROP(ExportSourceUserName, 251, BSTR)                                                          \
    PROP(ExportSourcePassword, 252, BSTR)                                                          \
    PROP(ExportSourceIsTable, 253, VARIANT_BOOL)                                                   \
    PROP(ExportSourceTables, 254, BSTR)                                                            \
    PROP(ExportSourceSelectStatement, 255, BSTR)                                                   \
    PROP(ExportSourceUseMask, 256, VARIANT_BOOL)                                                   \
    PROP(ExportSourceMask, 257, BSTR)                                                              \
    PROP(ExportFile, 258, BSTR)                                                                    \
    PROP(ExportDirectory, 259, BSTR)                                                               \
    PROP(ExportFileDelimeter, 260, BSTR)                                                           \
    PROP(ExportFileQualifier, 261, BSTR)                                                           \
    PROP(LogFile, 262, BSTR)                                                                       \
    PROP(LoggingEnabled, 263, VARIANT_BOOL)                                                        \
    PROP(SqlBefore, 264, BSTR)                                                                     \
    PROP(SqlAfter, 265, BSTR)                                                                      \
    PROP(SqlDelimiter, 266, BSTR)                                                                  \
    PROP(ShowWelcomePage, 267, VARIANT_BOOL)                                                       \
    PROP(ShowLoadPage, 268, VARIANT_BOOL)                                                          \
    PROP(ShowSavePage, 269, VARIANT_BOOL)                                                          \
    PROP(ShowSqlBeforePage, 270, VARIANT_BOOL)                                                     \
    PROP(ShowSqlAfterPage, 271, VARIANT_BOOL)                                                      \
    PROP(ShowBanner, 272, VARIANT_BOOL)                                                            \
    PROP(Visible, 281, VARIANT_BOOL)                                                               \
    METHOD(AboutBox, -552)                                                                         \
    PROP(WizardImage, 236, BSTR)

// Each list entry becomes pure virtuals in list order, which fixes each member's virtual-table
// slot. Dispatch ids need not follow that order: WizardImage is 236 yet comes last. Moving an
// entry changes the slots that compiled hosts call.
#define VX_DECLARE_METHOD(name, id) virtual HRESULT name() noexcept = 0;
#define VX_DECLARE_METHOD_IN(name, id, type, param) virtual HRESULT name(type param) noexcept = 0;
#define VX_DECLARE_METHOD_RET(name, id, type) virtual HRESULT name(type *Value) noexcept = 0;
// A property makes two adjacent functions, get then put, which is why the table advances two slots
// per property.
#define VX_DECLARE_PROP(name, id, type)                                                            \
    virtual HRESULT get_##name(type *Value) noexcept = 0;                                          \
    virtual HRESULT put_##name(type Value) noexcept = 0;

// Dual interface "Dispatch interface for VxWizardX Control".
struct IVxWizardX : IDispatch {
    // Expanded here, the list yields functions that follow IDispatch's, from slot 7 on.
    VX_IVXWIZARDX_MEMBERS(VX_DECLARE_METHOD, VX_DECLARE_METHOD_IN, VX_DECLARE_METHOD_RET, VX_DECLARE_PROP)
};

// "Events interface for VxWizardX Control": a dispatch interface without members.
struct IVxWizardXEvents : IDispatch {
};

// ---------------------------------------------------------------- dispatch table

enum class TVxMemberKind : uint8_t { Method, Property };

// Maps a parameter type to its VARTYPE at compile time: VARIANT_BOOL to VT_BOOL, BSTR to VT_BSTR,
// uint32_t to VT_UI4.
template <class T>
constexpr VARTYPE VxVarType()
{
    if constexpr (std::is_same_v<T, VARIANT_BOOL>)
        return VT_BOOL;
    else if constexpr (std::is_same_v<T, BSTR>)
        return VT_BSTR;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return VT_UI4;
    else {
        // Any other type must be a 4-byte enum and is reported as VT_I4, which the int32_t-based
        // Tx enumerations satisfy; a type such as double fails the build here.
        static_assert(std::is_enum_v<T> && sizeof(T) == 4);
        return VT_I4;
    }
}

// One row per list entry, in list order, so row i describes the i-th member.
struct TVxDispMember {
    // The bare stringized name, such as "SourceFile", without get_ or put_.
    const char *Name;
    // Taken from the list unchanged and may be negative, as AboutBox's -552 is.
    DISPID DispId;
    TVxMemberKind Kind;
    VARTYPE Type;          // a property's type, a method's parameter type, VT_EMPTY for none
    const char *ParamName; // a method's parameter; "Value" for an out,retval one
    bool RetVal;           // the method's parameter is its result
    // Zero in every initializer below; the table's lambda then fills in the real value.
    int Slot;              // first virtual-table slot (a property's get; its put follows)
};

// Whatever its arguments, each entry expands to "+1", so "0" followed by 74 entries gives 74.
#define VX_COUNT_MEMBER(...) +1
constexpr size_t IVxWizardXMemberCount =
    0 VX_IVXWIZARDX_MEMBERS(VX_COUNT_MEMBER, VX_COUNT_MEMBER, VX_COUNT_MEMBER, VX_COUNT_MEMBER);

// A plain method has no parameter: VT_EMPTY and a null ParamName.
#define VX_TABLE_METHOD(name, id) {#name, id, TVxMemberKind::Method, VT_EMPTY, nullptr, false, 0},
#define VX_TABLE_METHOD_IN(name, id, type, param)                                                  \
    {#name, id, TVxMemberKind::Method, VxVarType<type>(), #param, false, 0},
// Type is the value's own type (BSTR gives VT_BSTR), not the pointer the C++ function takes.
#define VX_TABLE_METHOD_RET(name, id, type)                                                        \
    {#name, id, TVxMemberKind::Method, VxVarType<type>(), "Value", true, 0},
#define VX_TABLE_PROP(name, id, type) {#name, id, TVxMemberKind::Property, VxVarType<type>(), nullptr, false, 0},

// An immediately invoked constexpr lambda, so the whole table, slots included, exists at compile
// time.
inline constexpr std::array<TVxDispMember, IVxWizardXMemberCount> IVxWizardXMembers = [] {
    std::array<TVxDispMember, IVxWizardXMemberCount> members{{VX_IVXWIZARDX_MEMBERS(
        VX_TABLE_METHOD, VX_TABLE_METHOD_IN, VX_TABLE_METHOD_RET, VX_TABLE_PROP)}};
    // Traced: ShowWizard through SaveToFile take slots 7 to 13; SourceConnectionEnabled then takes
    // 14 for get and 15 for put; TargetConnectionEnabled starts at 16.
    int slot = 7; // after IUnknown's 3 and IDispatch's 4
    for (auto &m : members) {
        m.Slot = slot;
        slot += m.Kind == TVxMemberKind::Property ? 2 : 1;
    }
    return members;
}();

// One past the last function: the final entry, WizardImage, is a property at slot 145, so 145 + 2
// gives 147.
constexpr int IVxWizardXSlotCount =
    IVxWizardXMembers.back().Slot + (IVxWizardXMembers.back().Kind == TVxMemberKind::Property ? 2 : 1);
// 8 methods and 66 properties: 140 functions after the 7 of IDispatch.
static_assert(IVxWizardXMemberCount == 74 && IVxWizardXSlotCount == 147);
