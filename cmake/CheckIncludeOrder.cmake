# Fails when a source includes a header of a folder above its own. The folders,
# lowest first; each may include its own and the ones before it. The layers'
# include roots already keep the platform from the logic and the logic from the
# window; this keeps the logic's own folders in one direction too.
#   cmake -DSOURCE_DIR=... -DSTAMP=... -P CheckIncludeOrder.cmake
set(order platform contracts fsutil settings list options engine app)
file(GLOB_RECURSE sources ${SOURCE_DIR}/1-platform/*.cpp ${SOURCE_DIR}/1-platform/*.h
  ${SOURCE_DIR}/2-logic/*.cpp ${SOURCE_DIR}/2-logic/*.h
  ${SOURCE_DIR}/3-app/*.cpp ${SOURCE_DIR}/3-app/*.h)
set(wrong "")
foreach(source ${sources})
  get_filename_component(folder ${source} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  list(FIND order ${folder} rank)
  file(STRINGS ${source} includes REGEX "^#include \"[a-z]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" target "${line}")
    list(FIND order ${target} targetRank)
    if(targetRank GREATER rank)
      string(APPEND wrong "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "Includes against the order ${order}:${wrong}")
endif()
file(TOUCH ${STAMP})
