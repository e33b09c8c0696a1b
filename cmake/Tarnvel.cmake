# Shared helpers for the subsystem libraries and their tests.

# tarnvel_library(NAME SOURCES... [PCH headers...]) : a static library with the Qt precompiled header.
function(tarnvel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE
    <QtCore/QString> <QtCore/QVariant> <QtCore/QObject> <QtCore/QByteArray>
    <QtCore/QList> <QtCore/QMap> <functional> <memory> <string> <vector>)
endfunction()

# tarnvel_test(NAME SOURCES... LIBS...) : one GoogleTest executable run by ctest
# offscreen, each test process in its own temporary home (see tests/support).
function(tarnvel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarnvel_testsupport GTest::gtest)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARNVEL_TEST=1"
               TIMEOUT 300)
endfunction()
