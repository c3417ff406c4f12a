# Fails when a source includes a header of a folder above its own. The folders,
# lowest first; each may include its own and the ones before it, so the
# platform never sees the logic and the logic never sees the window.
#   cmake -DSOURCE_DIR=... -DSTAMP=... -P CheckIncludeOrder.cmake
set(order platform logic/contracts logic/fsutil logic/settings logic/list logic/options
  logic/engine logic/application app)
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(wrong "")
foreach(source ${sources})
  file(RELATIVE_PATH relative ${SOURCE_DIR}/src ${source})
  get_filename_component(folder ${relative} DIRECTORY)
  list(FIND order ${folder} rank)
  if(rank EQUAL -1)
    string(APPEND wrong "\n  ${source}: a folder outside the order")
    continue()
  endif()
  file(STRINGS ${source} includes REGEX "^#include \"[a-z]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([a-z]+(/[a-z]+)?)/[^/\"]+\".*" "\\1" target "${line}")
    list(FIND order ${target} targetRank)
    if(targetRank EQUAL -1)
      # "app/X.h" is the folder app; "logic/engine/X.h" names its folder whole.
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" target "${line}")
      list(FIND order ${target} targetRank)
    endif()
    if(targetRank GREATER rank)
      string(APPEND wrong "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "Includes against the order ${order}:${wrong}")
endif()
file(TOUCH ${STAMP})
