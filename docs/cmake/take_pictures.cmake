# Runs a program's picture switch (skyvale --render-pages DIR, tessaly --render
# DIR) offscreen into a fresh DIR. The list of files it writes goes to
# DIR.txt rather than into the build log; what it reports as wrong still shows,
# and a program that fails stops the build.
foreach(var PROGRAM SWITCH DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "take_pictures.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${DIR}")
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
  COMMAND "${PROGRAM}" "${SWITCH}" "${DIR}"
  OUTPUT_FILE "${DIR}.txt"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${SWITCH} ${DIR} failed (${result}); the files it wrote are listed in ${DIR}.txt")
endif()
