# qev_add_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>] [LABELS <labels...>])
# One Qt Test executable run by CTest under the offscreen platform.
# QEV_TIMEOUT_SCALE stretches every test's time-out: sanitized builds run
# several times slower.
set(QEV_TIMEOUT_SCALE 1 CACHE STRING "Factor applied to every test's time-out")

# qev_test_timeout(<name> <seconds>)
# The test's time-out on a quiet machine, several times what it takes
# there.  CTest stretches it by the run's time scale when it starts
# (support/timeouts/apply.cmake); QEV_TIMEOUT_SCALE on top.
function(qev_test_timeout name seconds)
  math(EXPR seconds "${seconds} * ${QEV_TIMEOUT_SCALE}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${seconds})
  set_property(GLOBAL APPEND PROPERTY QEV_TEST_TIMEOUTS "${name}" "${seconds}")
endfunction()

function(qev_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  qt_add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qevclient qevclientplugin qevtestsupport Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QEV_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts")
  qev_test_timeout(${name} ${ARG_TIMEOUT})
endfunction()
