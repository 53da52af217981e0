/*
 * Defines the fixed message prefixes of the ODBC layer as character arrays through the ODBC_MSG
 * macro, which is undefined again at the end so the name does not reach the files that include
 * this header. Each prefix is a plain char array, so it goes straight to FailText,
 * StatementFailText and AllocChecked, which take a const char * and append the handle's
 * diagnostics.
 */
#pragma once
// Message prefixes of the ODBC access layer, exactly as callers and logs show
// them; each is followed by the diagnostics text of the handle concerned. A
// pair ending in A and B stands around the statement that was sent.

#define ODBC_MSG(name, text) inline constexpr char name[] = text;

// Each expansion is an inline constexpr array, so every source file that includes the header
// shares one definition without a multiple-definition error. Some names carry the same text
// (msgAllocStmt and msgPrepareAlloc), and the three version-setting prefixes differ only in
// spacing and case, so a log line alone may not show which call failed.
ODBC_MSG(msgAllocEnv, "SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, FHENV) Failed:")
ODBC_MSG(msgSetVersion, "SQLSetEnvAttr(FHENV,SQL_ATTR_ODBC_VERSION, Pointer( SQL_OV_ODBC3),0) Failed:")
ODBC_MSG(msgBcpSetVersion, "SQLSetEnvAttr(FHENV,SQL_ATTR_ODBC_VERSION, POINTER( SQL_OV_ODBC3) Failed:")
ODBC_MSG(msgListSetVersion, "SQLSetEnvAttr(FHENV,SQL_ATTR_ODBC_VERSION, Pointer(SQL_OV_ODBC3),0) Failed:")
ODBC_MSG(msgPoolingOff, "SQLSetEnvAttr(FHENV,SQL_ATTR_CONNECTION_POOLING, Pointer(SQL_CP_OFF) Failed:")
ODBC_MSG(msgAllocDbc, "SQLAllocHandle(SQL_HANDLE_DBC, FHENV, fhdbc) Failed:")
ODBC_MSG(msgDriverConnect, "SQLDriverConnect Failed:")
ODBC_MSG(msgConnect, "SQLConnect Failed:")
ODBC_MSG(msgBcpOn, "SQLSetConnectAttr(Fhdbc, SQL_COPT_SS_BCP, Pointer(true),SQL_IS_UINTEGER) Failed:")
ODBC_MSG(msgAutocommitOff,
         "SQLSetConnectAttr(Fhdbc, SQL_ATTR_AUTOCOMMIT,Pointer(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER) Failed:")
ODBC_MSG(msgCommit, "SQLEndTran(SQL_HANDLE_DBC,FHDBC,SQL_COMMIT) Failed:")
ODBC_MSG(msgRollback, "SQLEndTran(SQL_HANDLE_DBC,FHDBC,SQL_ROLLBACK) Failed:")
ODBC_MSG(msgEntryPoint, "Error Getting adress for ")

ODBC_MSG(msgBrowse, "SQLBrowseConnect Failed:")
ODBC_MSG(msgAllocStmt, "SQLAllocHandle(SQL_HANDLE_STMT, FHDBC, FHSMT) Failed:")
ODBC_MSG(msgListDatabases,
         "SQLExecDirect(FHSMT,PChar ('select name from MASTER.dbo.sysdatabases order by name'), SQL_NTS) Failed:")
ODBC_MSG(msgDataSources, "SQLDataSources Failed:")
ODBC_MSG(msgConnectDsn, "Failed to connect to DSN: ")
ODBC_MSG(msgTables, "SQLTables Failed:")
ODBC_MSG(msgPrimaryKeys, "SQLPrimaryKeys Failed:")
ODBC_MSG(msgColAttribute, "SQLColAttribute Failed:")
ODBC_MSG(msgDescribeCol, "SQLDescribeCol Failed:")
ODBC_MSG(msgTrialSelectA, "SQLExecDirect(FHSMT,PChar ('select * from ")
ODBC_MSG(msgTrialSelectB, " where 1=2'), SQL_NTS) Failed:")
ODBC_MSG(msgColumns, "SQLColumns Failed:")
ODBC_MSG(msgGetInfo, "SQLGetInfo Failed:")
ODBC_MSG(msgOpenQueryA, "SQLExecDirect(FHSMT,PChar ('")
ODBC_MSG(msgOpenQueryB, "'), SQL_NTS) Failed:")
ODBC_MSG(msgSetStmtAttr, "SQLSetStmtAttr Failed:")

ODBC_MSG(msgPrepareAlloc, "SQLAllocHandle(SQL_HANDLE_STMT, FHDBC, FHSMT) Failed:")
ODBC_MSG(msgPrepareA, "SQLPrepare(FHSMT,PChar ('")
ODBC_MSG(msgPrepareB, "'), SQL_NTS) Failed:")
ODBC_MSG(msgExecAlloc, "SQLAllocHandle Failed:")
ODBC_MSG(msgBindField, " Field: ")
ODBC_MSG(msgBindValue, " Value: ")
ODBC_MSG(msgBindFailed, "SQLBindParameter Failed for Field ")
ODBC_MSG(msgBindFailedValue, " Value:")
ODBC_MSG(msgBcpInit, "bcp_init Failed:")
ODBC_MSG(msgFireTriggers, "SetFireTriggers Failed:")
ODBC_MSG(msgKeepIdentity, "SetKeepIdentity Failed:")
ODBC_MSG(msgKeepNulls, "SetKeepNulls Failed:")
ODBC_MSG(msgCheckConstraints, "SetCheckConstraints Failed:")
ODBC_MSG(msgBcpDone, "bcp_done Failed:")

#undef ODBC_MSG
