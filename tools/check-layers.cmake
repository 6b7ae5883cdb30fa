# Stops the build when a file of src/FOLDER includes a header of a folder of src/ it may not use.
#   cmake -DSOURCE_DIR=<src> -DFOLDER=device -DALLOWED="device|profile|..." -DKNOWN="app|base|..."
#         [-DSTAMP=<file written when all is well>] -P check-layers.cmake
# Both include forms count: a quoted include of "session/session.h" finds src/session through the
# include path just as <session/session.h> does. Headers of no folder of src/ (the system's, the
# libraries') are not looked at.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" allowed "${ALLOWED}")
string(REPLACE "|" ";" known "${KNOWN}")
string(REPLACE "|" ", " allowed_text "${ALLOWED}")

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${FOLDER}/*.h"
     "${SOURCE_DIR}/${FOLDER}/*.cpp")
set(failures 0)
foreach(file IN LISTS files)
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" top "${header}")
    if(header MATCHES "/" AND top IN_LIST known AND NOT top IN_LIST allowed)
      message(SEND_ERROR "src/${file} includes ${header} (src/${header}): "
                         "${FOLDER} may use only ${allowed_text}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) of src/${FOLDER} reach a folder it may not use")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
