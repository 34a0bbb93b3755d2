# Pads the linked stub STUB with zero bytes to exactly SIZE bytes; a larger stub fails the build
# (and is removed, so that the next build links it again).
file(SIZE "${STUB}" size)
if(size GREATER SIZE)
  file(REMOVE "${STUB}")
  message(FATAL_ERROR "crv98-sfx is ${size} bytes, more than the ${SIZE} bytes that "
                      "self-extracting files reserve for it")
endif()
message(STATUS "crv98-sfx: ${size} bytes, padded to ${SIZE}")
# The loader maps only what the ELF headers name, so trailing zero bytes change nothing.
execute_process(COMMAND truncate -s ${SIZE} "${STUB}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${STUB}")
  message(FATAL_ERROR "padding ${STUB} failed")
endif()
