# vx_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [MAIN <target>])
# MAIN names the library holding main() (default vxtestmain).
# One GoogleTest executable registered with ctest. Tests run with the C.UTF-8
# locale and the private ODBC configuration the build writes (when present).
function(vx_add_test name)
  cmake_parse_arguments(ARG "" "MAIN" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN vxtestmain)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ARG_MAIN} GTest::gtest GTest::gmock)
  set(env "LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen;VX_SOURCE_DIR=${PROJECT_SOURCE_DIR};VX_BINARY_DIR=${PROJECT_BINARY_DIR};VX_REGISTRY_FILE=${PROJECT_BINARY_DIR}/test-registry/${name}.ini")
  if(DEFINED VX_TEST_ENVIRONMENT)
    list(APPEND env ${VX_TEST_ENVIRONMENT})
  endif()
  # gtest_discover_tests flattens its property list, so an ENVIRONMENT of
  # several variables would keep only the first: run the tests through env.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
  # The same environment, one VAR=value a line beside the program, for
  # scripts that run it outside ctest (scripts/screenshots).
  list(JOIN env "\n" env_lines)
  file(GENERATE OUTPUT "$<TARGET_FILE:${name}>.env" CONTENT "${env_lines}\n")
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" TIMEOUT 600)
endfunction()
