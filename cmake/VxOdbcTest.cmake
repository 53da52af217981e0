# Private ODBC configuration for the tests: a driver list and data sources in
# the build folder, so no test reads or writes the machine's own files.
# Sets VX_ODBC_CONFIG_DIR and appends ODBCSYSINI/ODBCINI to VX_TEST_ENVIRONMENT.
set(VX_ODBC_CONFIG_DIR ${PROJECT_BINARY_DIR}/odbc)
set(odbc_driver_dirs /usr/lib/x86_64-linux-gnu/odbc /usr/lib/odbc /usr/lib64)
find_file(VX_SQLITE_ODBC_DRIVER libsqlite3odbc.so PATHS ${odbc_driver_dirs} NO_DEFAULT_PATH)
find_file(VX_PSQL_ODBC_DRIVER_W psqlodbcw.so PATHS ${odbc_driver_dirs} NO_DEFAULT_PATH)
find_file(VX_PSQL_ODBC_DRIVER_A psqlodbca.so PATHS ${odbc_driver_dirs} NO_DEFAULT_PATH)
find_file(VX_MARIADB_ODBC_DRIVER libmaodbc.so PATHS ${odbc_driver_dirs} NO_DEFAULT_PATH)
if(NOT VX_SQLITE_ODBC_DRIVER)
  message(WARNING "SQLite ODBC driver not found: database tests will fail (run scripts/setup)")
endif()

set(inst "")
foreach(name "SQLite3" "SQL Server")
  string(APPEND inst "[${name}]\nDescription=SQLite3 ODBC driver\nDriver=${VX_SQLITE_ODBC_DRIVER}\nThreading=2\n\n")
endforeach()
# The file drivers' names as the system writes them, answered by SQLite
# through a shim that reads their DBQ= / SourceDB= (tests/fakes).
foreach(name "Microsoft Excel Driver (*.xls)" "Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)"
             "Microsoft Access Driver (*.MDB)" "Microsoft Access Driver (*.mdb, *.accdb)"
             "Microsoft Visual FoxPro Driver")
  string(APPEND inst "[${name}]\nDescription=SQLite3 ODBC driver for file sources\nDriver=${PROJECT_BINARY_DIR}/fakes/libvxfiledrivershim.so\nThreading=2\n\n")
endforeach()
# The SQLite driver as one that takes no multi-row insert (tests/fakes).
string(APPEND inst "[SQLite3 Single Row]\nDescription=SQLite3 ODBC driver refusing multi-row inserts\nDriver=${PROJECT_BINARY_DIR}/fakes/libvxsinglerowshim.so\nThreading=2\n\n")
string(APPEND inst "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode)\nDriver=${VX_PSQL_ODBC_DRIVER_W}\n\n")
string(APPEND inst "[PostgreSQL ANSI]\nDescription=PostgreSQL ODBC driver (ANSI)\nDriver=${VX_PSQL_ODBC_DRIVER_A}\n\n")
string(APPEND inst "[MariaDB]\nDescription=MariaDB Connector/ODBC\nDriver=${VX_MARIADB_ODBC_DRIVER}\n\n")
file(WRITE ${VX_ODBC_CONFIG_DIR}/odbcinst.ini "${inst}")

# Data sources on one shared SQLite file: tests that write through them use
# table names of their own. The 40-character name checks long listings.
set(VX_ODBC_SHARED_DB ${VX_ODBC_CONFIG_DIR}/shared.sqlite)
set(dsn "")
foreach(name "VxSQLite" "VxSQLite_Data_Source_Name_Of_40_Chars_XY")
  string(APPEND dsn "[${name}]\nDriver=SQLite3\nDatabase=${VX_ODBC_SHARED_DB}\nTimeout=100000\n\n")
endforeach()
# The data source of the sample configuration, on a SQLite file of its own.
set(VX_ODBC_SAMPLE_DB ${VX_ODBC_CONFIG_DIR}/tarmox.sqlite)
string(APPEND dsn "[ODBC_FOXPRO_TARMOX]\nDriver=SQLite3\nDatabase=${VX_ODBC_SAMPLE_DB}\nTimeout=100000\n\n")
file(WRITE ${VX_ODBC_CONFIG_DIR}/odbc.ini "${dsn}")
# User data sources: an empty file, so the user's own never show up.
file(WRITE ${VX_ODBC_CONFIG_DIR}/user-odbc.ini "")

list(APPEND VX_TEST_ENVIRONMENT
  "ODBCSYSINI=${VX_ODBC_CONFIG_DIR}"
  "ODBCINI=${VX_ODBC_CONFIG_DIR}/user-odbc.ini"
  "VX_ODBC_SHARED_DB=${VX_ODBC_SHARED_DB}"
  "VX_ODBC_SAMPLE_DB=${VX_ODBC_SAMPLE_DB}")

# Stand-in libraries built under tests/fakes.
list(APPEND VX_TEST_ENVIRONMENT
  "VX_FAKE_BCP_LIBRARY=${PROJECT_BINARY_DIR}/fakes/libvxfakebcp.so"
  "VX_FAKE_BCP_MISSING_LIBRARY=${PROJECT_BINARY_DIR}/fakes/libvxfakebcp_missing.so"
  "VX_FAKE_ODBC_LIBRARY=${PROJECT_BINARY_DIR}/fakes/libvxfakeodbc.so")
