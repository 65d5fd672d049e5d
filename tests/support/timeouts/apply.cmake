# Run by CTest before any test starts: sets the run's time scale when
# nothing set it yet (scripts/test-pace, from the usable cores and the load
# right now), hands it to every test in QEV_TEST_TIME_SCALE, and stretches
# each test's time-out by it.  QEV_TEST_TIMEOUTS: name and seconds on a
# quiet machine, in pairs.
if("$ENV{QEV_TEST_TIME_SCALE}" STREQUAL "")
  execute_process(COMMAND bash "${QEV_TEST_PACE}" OUTPUT_VARIABLE pace RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "scripts/test-pace could not tell the time scale")
  endif()
  string(REGEX REPLACE "^[0-9]+ " "" scale "${pace}")
  set(ENV{QEV_TEST_TIME_SCALE} "${scale}")
endif()
set(scale "$ENV{QEV_TEST_TIME_SCALE}")
if(NOT scale MATCHES "^([0-9]+)(\\.([0-9]*))?$")
  message(FATAL_ERROR "QEV_TEST_TIME_SCALE=${scale} is not a number (e.g. 1, 2.5)")
endif()
# In hundredths, for CMake's whole-number arithmetic.
set(whole "${CMAKE_MATCH_1}")
string(SUBSTRING "${CMAKE_MATCH_3}00" 0 2 hundredths)
math(EXPR hundredths "${whole} * 100 + ${hundredths}")
if(hundredths LESS 100)
  set(hundredths 100)
endif()
list(LENGTH QEV_TEST_TIMEOUTS count)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET QEV_TEST_TIMEOUTS ${i} name)
    list(GET QEV_TEST_TIMEOUTS ${j} seconds)
    math(EXPR seconds "(${seconds} * ${hundredths} + 99) / 100")
    set_tests_properties("${name}" PROPERTIES TIMEOUT ${seconds})
  endforeach()
endif()
