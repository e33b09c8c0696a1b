# Shared helpers for the subsystem libraries and their tests.

# Each library compiles its sources in batches of this many files.
set(TARNVEL_UNITY_BATCH 16 CACHE STRING "Sources per unity batch (0: no unity build)")

# One precompiled header, built once and reused by every library and test:
# the Qt and standard headers that most units include.
add_library(tarnvel_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(tarnvel_pch PUBLIC Qt6::Widgets)
target_precompile_headers(tarnvel_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/TarnvelPch.h)

function(tarnvel_compile_setup name)
  target_precompile_headers(${name} REUSE_FROM tarnvel_pch)
  if(TARNVEL_UNITY_BATCH GREATER 0)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TARNVEL_UNITY_BATCH})
    # Sources included into one unit look like headers to GCC, which then
    # warns about their file-local fixture classes.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# tarnvel_library(NAME SOURCES... LIBS...) : a static library.
function(tarnvel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  tarnvel_compile_setup(${name})
endfunction()

# tarnvel_test(NAME [MOC] SOURCES... LIBS...) : one GoogleTest executable run
# by ctest offscreen, each test process in its own temporary home (see
# tests/support). MOC: its sources declare Qt meta-objects.
function(tarnvel_test name)
  cmake_parse_arguments(ARG "MOC" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ${ARG_MOC})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarnvel_testsupport GTest::gtest)
  tarnvel_compile_setup(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARNVEL_TEST=1" TIMEOUT 300)
endfunction()
