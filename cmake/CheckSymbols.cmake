# Lists the symbols of a built library with `nm -C` and fails when one matches ABSENT, or
# when none matches PRESENT (given to show that the names looked for are the right ones).
execute_process(COMMAND ${NM} -C ${LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -C ${LIB} failed (${status})")
endif()
if(DEFINED ABSENT AND symbols MATCHES "${ABSENT}")
  message(FATAL_ERROR "${LIB} holds a symbol it must not: ${CMAKE_MATCH_0}")
endif()
if(DEFINED PRESENT AND NOT symbols MATCHES "${PRESENT}")
  message(FATAL_ERROR "${LIB} lacks the symbols of ${PRESENT}")
endif()
message(STATUS "symbols of ${LIB} as expected")
