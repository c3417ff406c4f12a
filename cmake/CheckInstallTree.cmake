# Installs the build into a staging folder and checks the tree the package is
# made from. Run by CTest with -DBUILD_DIR, -DSTAGE, -DPROGRAM_DIR, -DPREFIX.
file(REMOVE_RECURSE ${STAGE})
set(ENV{DESTDIR} ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected_programs ${PROGRAM_DIR}/velloran ${PROGRAM_DIR}/velloran-cmd)
set(expected_files
  ${PREFIX}/share/applications/velloran.desktop
  ${PREFIX}/share/icons/hicolor/scalable/apps/velloran.svg)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected_files ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/velloran.png)
endforeach()

set(problems "")
# Samples are optional, but once built they must travel with the program.
if(IS_DIRECTORY ${SAMPLES_DIR} AND NOT IS_DIRECTORY ${STAGE}${PROGRAM_DIR}/Samples)
  string(APPEND problems "\n  missing: ${PROGRAM_DIR}/Samples")
endif()
foreach(path ${expected_programs} ${expected_files})
  if(NOT EXISTS ${STAGE}${path} OR IS_DIRECTORY ${STAGE}${path})
    string(APPEND problems "\n  missing: ${path}")
  endif()
endforeach()
foreach(path ${expected_programs})
  execute_process(COMMAND test -x ${STAGE}${path} RESULT_VARIABLE not_executable)
  if(not_executable)
    string(APPEND problems "\n  not executable: ${path}")
  endif()
endforeach()

# The launcher must be a link, so that the program's folder is the real one.
set(launcher ${STAGE}${PREFIX}/bin/velloran)
if(NOT IS_SYMLINK ${launcher})
  string(APPEND problems "\n  not a symbolic link: ${PREFIX}/bin/velloran")
else()
  file(READ_SYMLINK ${launcher} target)
  if(NOT target STREQUAL "${PROGRAM_DIR}/velloran")
    string(APPEND problems "\n  ${PREFIX}/bin/velloran points to '${target}'")
  endif()
endif()

if(problems)
  message(FATAL_ERROR "The installed tree is not as expected:${problems}")
endif()
message(STATUS "Installed tree under ${STAGE} is complete")
