# qev_add_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>] [LABELS <labels...>])
# One Qt Test executable run by CTest under the offscreen platform.
# QEV_TIMEOUT_SCALE stretches every test's time-out: sanitized builds run
# several times slower.
set(QEV_TIMEOUT_SCALE 1 CACHE STRING "Factor applied to every test's time-out")
function(qev_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  qt_add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qevclient qevclientplugin qevtestsupport Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${QEV_TIMEOUT_SCALE}")
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QEV_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts")
endfunction()
