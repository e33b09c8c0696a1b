# Run by ctest as it starts (the TEST_INCLUDE_FILES of a test folder, written
# by tarnvel_test): asks a GoogleTest program for its tests and adds one ctest
# test per suite, so that a suite's tests share one process (and its home);
# each test of a suite named in ALONE gets a process of its own. Expects NAME,
# EXE, OUT (the file of add_test calls it writes), ALONE, PROPS and SELF (the
# file that included this one).
if(NOT EXISTS "${EXE}")
  file(WRITE "${OUT}" "add_test(${NAME}_NOT_BUILT ${NAME}_NOT_BUILT)\n")
  return()
endif()
if(EXISTS "${OUT}" AND "${OUT}" IS_NEWER_THAN "${EXE}" AND "${OUT}" IS_NEWER_THAN "${SELF}")
  return()
endif()
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suite "")
set(alone -1)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(FIND ALONE "${suite}" alone)
    if(alone EQUAL -1)
      string(APPEND script "add_test([=[${suite}]=] \"${EXE}\" [=[--gtest_filter=${suite}.*]=])\n"
        "set_tests_properties([=[${suite}]=] PROPERTIES ${PROPS})\n")
    endif()
  elseif(line MATCHES "^  ([^ #]+)" AND NOT alone EQUAL -1)
    set(test "${suite}.${CMAKE_MATCH_1}")
    string(APPEND script "add_test([=[${test}]=] \"${EXE}\" [=[--gtest_filter=${test}]=])\n"
      "set_tests_properties([=[${test}]=] PROPERTIES ${PROPS})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")
