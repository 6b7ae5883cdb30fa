# The include check on a small tree: device may use system and base, not session.
#   cmake -DCHECK=<tools/check-layers.cmake> -DWORK_DIR=<scratch folder> -P layers_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/src/session/session.h" "#pragma once\n")
file(WRITE "${WORK_DIR}/src/system/runtime_dir.h" "#pragma once\n")

# include line of src/device/link.cpp | whether the check passes
set(cases
    "#include \"system/runtime_dir.h\"|pass"
    "#include <vector>|pass"
    "#include <sys/socket.h>|pass"
    "#include <session/session.h>|fail"
    "#include \"session/session.h\"|fail"
    "  #  include   <session/session.h>|fail")
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 line)
  list(GET fields 1 expected)
  file(WRITE "${WORK_DIR}/src/device/link.cpp" "${line}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR}/src -DFOLDER=device
            "-DALLOWED=device|system|base" "-DKNOWN=base|device|session|system" -P ${CHECK}
    RESULT_VARIABLE result ERROR_VARIABLE output)
  if(expected STREQUAL "pass" AND NOT result EQUAL 0)
    message(SEND_ERROR "'${line}' was refused:\n${output}")
    math(EXPR failures "${failures} + 1")
  elseif(expected STREQUAL "fail")
    if(result EQUAL 0)
      message(SEND_ERROR "'${line}' was let through")
      math(EXPR failures "${failures} + 1")
    elseif(NOT output MATCHES "src/device/link.cpp includes session/session.h")
      message(SEND_ERROR "'${line}': the message names not both files:\n${output}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the include check failed")
endif()
