# Shared helpers for the subsystem libraries and their tests.

# Each library compiles its sources in batches of this many files.
set(TARNVEL_UNITY_BATCH 32 CACHE STRING "Sources per unity batch (0: no unity build)")

# One precompiled header, built once and reused by every library and test:
# the Qt and standard headers that most units include.
add_library(tarnvel_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(tarnvel_pch PUBLIC Qt6::Widgets)
target_precompile_headers(tarnvel_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/TarnvelPch.h)
# The same for the engines, which see no widgets: Qt Core and Gui only.
add_library(tarnvel_pch_engine OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(tarnvel_pch_engine PUBLIC Qt6::Gui)
target_precompile_headers(tarnvel_pch_engine PRIVATE ${CMAKE_SOURCE_DIR}/cmake/TarnvelEnginePch.h)

# Tests are compiled without optimisation, which halves the cost of their
# units; what they test is the optimised code of the libraries. Their own
# precompiled headers, since one made with other optimisation is not used;
# these also hold GoogleTest and the Qt test headers.
set(TARNVEL_TEST_OPTIMISE -O0 CACHE STRING "Optimisation of the tests' own units")
foreach(kind IN ITEMS "" "_engine")
  add_library(tarnvel_pch_test${kind} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
  target_compile_options(tarnvel_pch_test${kind} PRIVATE ${TARNVEL_TEST_OPTIMISE})
  set_target_properties(tarnvel_pch_test${kind} PROPERTIES EXCLUDE_FROM_ALL ON)
endforeach()
find_package(GTest REQUIRED)
target_link_libraries(tarnvel_pch_test PUBLIC Qt6::Widgets Qt6::Network Qt6::Test GTest::gtest)
target_precompile_headers(tarnvel_pch_test PRIVATE ${CMAKE_SOURCE_DIR}/cmake/TarnvelTestPch.h)
target_link_libraries(tarnvel_pch_test_engine PUBLIC Qt6::Gui Qt6::Network Qt6::Test GTest::gtest)
target_precompile_headers(tarnvel_pch_test_engine PRIVATE ${CMAKE_SOURCE_DIR}/cmake/TarnvelEngineTestPch.h)

# The moc that AUTOMOC runs: Qt's, given the project's include folders only
# (cmake/moc.sh.in).
get_target_property(TARNVEL_REAL_MOC Qt6::moc IMPORTED_LOCATION)
configure_file(${CMAKE_SOURCE_DIR}/cmake/moc.sh.in ${CMAKE_BINARY_DIR}/tarnvel-moc @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# tarnvel_compile_setup(NAME [ENGINE] [TEST]) : ENGINE: a target that sees no
# widgets, on the engines' precompiled header. TEST: a test's own units,
# compiled as the tests are.
function(tarnvel_compile_setup name)
  cmake_parse_arguments(ARG "ENGINE;TEST" "" "" ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/tarnvel-moc)
  set(pch tarnvel_pch)
  if(ARG_TEST)
    set(pch tarnvel_pch_test)
    target_compile_options(${name} PRIVATE ${TARNVEL_TEST_OPTIMISE})
  endif()
  if(ARG_ENGINE)
    target_precompile_headers(${name} REUSE_FROM ${pch}_engine)
  else()
    target_precompile_headers(${name} REUSE_FROM ${pch})
  endif()
  if(TARNVEL_UNITY_BATCH GREATER 0)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TARNVEL_UNITY_BATCH})
    # Sources included into one unit look like headers to GCC, which then
    # warns about their file-local fixture classes.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    # The moc output joins the last batch instead of making a unit of its
    # own, which would load the precompiled header only for it.
    get_target_property(automoc ${name} AUTOMOC)
    if(automoc)
      set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/${name}_mocs.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${mocs}\"\n" @ONLY)
      set_source_files_properties(${mocs} PROPERTIES HEADER_FILE_ONLY ON)
      set_source_files_properties(${unit} PROPERTIES SKIP_AUTOGEN ON)
      target_sources(${name} PRIVATE ${unit})
    endif()
  endif()
endfunction()

# tarnvel_layer_target(NAME [ENGINE] [HEADERS...]) : puts a target under the
# layer check (scripts/check-layers). A header belongs to the target that
# compiles the source of the same name, else to the target that names it under
# HEADERS, else to the one target with sources in its folder. ENGINE: the
# target links no widgets and includes no widget header.
function(tarnvel_layer_target name)
  cmake_parse_arguments(ARG "ENGINE" "" "HEADERS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TARNVEL_LAYER_TARGETS ${name})
  if(ARG_ENGINE)
    set_property(TARGET ${name} PROPERTY TARNVEL_ENGINE ON)
  endif()
  set(headers)
  get_target_property(dir ${name} SOURCE_DIR)
  foreach(h IN LISTS ARG_HEADERS)
    cmake_path(ABSOLUTE_PATH h BASE_DIRECTORY ${dir} NORMALIZE)
    list(APPEND headers ${h})
  endforeach()
  set_property(TARGET ${name} PROPERTY TARNVEL_HEADERS ${headers})
endfunction()

# tarnvel_library(NAME [NO_MOC] [ENGINE] SOURCES... [HEADERS...] [PUBLIC...]
# [PRIVATE...]) : a static library. PUBLIC: the libraries its headers include;
# PRIVATE: those only its sources use. HEADERS: its headers that have no
# source. NO_MOC: it declares no Qt meta-objects (no moc step, no moc unit).
# ENGINE: it sees no widgets (checked by scripts/check-layers).
function(tarnvel_library name)
  cmake_parse_arguments(ARG "NO_MOC;ENGINE" "" "SOURCES;HEADERS;PUBLIC;PRIVATE" ${ARGN})
  set(engine)
  if(ARG_ENGINE)
    set(engine ENGINE)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  if(NOT ARG_NO_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  tarnvel_compile_setup(${name} ${engine})
  tarnvel_layer_target(${name} ${engine} HEADERS ${ARG_HEADERS})
endfunction()

# Writes what the layer check needs at configure time: each target's sources,
# headers and link edges (read by scripts/check-layers).
function(tarnvel_write_layers file)
  get_property(targets GLOBAL PROPERTY TARNVEL_LAYER_TARGETS)
  set(out "root ${CMAKE_SOURCE_DIR}\n")
  # The folders of the widget headers, which no engine includes.
  foreach(qt IN ITEMS Qt6::Widgets Qt6::MultimediaWidgets Qt6::WebEngineWidgets)
    if(TARGET ${qt})
      get_target_property(dirs ${qt} INTERFACE_INCLUDE_DIRECTORIES)
      foreach(d IN LISTS dirs)
        if(d MATCHES "Widgets$")
          string(APPEND out "widgets ${d}\n")
        endif()
      endforeach()
    endif()
  endforeach()
  foreach(t IN LISTS targets)
    string(APPEND out "target ${t}\n")
    get_target_property(engine ${t} TARNVEL_ENGINE)
    if(engine)
      string(APPEND out "engine\n")
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(type ${t} TYPE)
    set(sources)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(sources ${t} SOURCES)
      get_target_property(links ${t} LINK_LIBRARIES)
    endif()
    get_target_property(headers ${t} TARNVEL_HEADERS)
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    foreach(kind IN ITEMS sources headers links interface)
      if(NOT ${kind})
        continue()
      endif()
      foreach(item IN LISTS ${kind})
        if(kind STREQUAL "sources")
          cmake_path(ABSOLUTE_PATH item BASE_DIRECTORY ${dir} NORMALIZE)
          # Units the build makes (the moc output's batch) are not the tree's code.
          cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${item}" NORMALIZE made)
          if(made)
            continue()
          endif()
        endif()
        string(APPEND out "${kind} ${item}\n")
      endforeach()
    endforeach()
  endforeach()
  file(WRITE ${file} "${out}")
endfunction()

# tarnvel_test(NAME [MOC] [ENGINE] SOURCES... [HEADERS...] [LOCK resource]
# [ALONE suite...] LIBS...) : one GoogleTest executable run by ctest
# offscreen, one process per test suite, each process in its own temporary
# home (see tests/support). MOC: its sources declare Qt meta-objects. ENGINE:
# it tests engines and sees no widgets. LOCK: no two of its suites (or others
# with that lock) run at once. ALONE: suites whose tests each need a process
# of their own (what a process loads, per-process audio devices). LIBS: every
# library its sources include.
function(tarnvel_test name)
  cmake_parse_arguments(ARG "MOC;ENGINE" "LOCK" "SOURCES;HEADERS;LIBS;ALONE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(engine)
  set(support tarnvel_testsupport)
  if(ARG_ENGINE)
    set(engine ENGINE)
    set(support tarnvel_testsupport_engine)
  endif()
  set(props "ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;TARNVEL_TEST=1]==] TIMEOUT 900")
  if(ARG_LOCK)
    string(APPEND props " RESOURCE_LOCK ${ARG_LOCK}")
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC ${ARG_MOC})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${support} GTest::gtest)
  # The modules that the libraries load on first use.
  add_dependencies(${name} tarnvel_multimedia_module tarnvel_audio_module tarnvel_barcodes_module)
  tarnvel_compile_setup(${name} ${engine} TEST)
  tarnvel_layer_target(${name} ${engine} HEADERS ${ARG_HEADERS})
  # ctest asks the program for its suites as it starts.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(NAME [==[${name}]==])
set(EXE [==[$<TARGET_FILE:${name}>]==])
set(OUT [==[${out}]==])
set(ALONE [==[${ARG_ALONE}]==])
set(PROPS [===[${props}]===])
set(SELF [==[${include_file}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/TarnvelTestSuites.cmake]==])
include([==[${out}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
