# Installed layout: the program keeps its interpreter, "Samples" and its
# optional files beside itself, so they all go into one folder; the desktop
# sees a launcher link on PATH, a menu entry and the icon.
include(GNUInstallDirs)

set(VELLORAN_INSTALL_DIR /opt/velloran CACHE PATH
  "Absolute folder for the program, its interpreter and the files it reads beside itself")

install(TARGETS velloran velloran-cmd RUNTIME DESTINATION ${VELLORAN_INSTALL_DIR})
install(TARGETS velloran_tags LIBRARY DESTINATION ${VELLORAN_INSTALL_DIR})

# Made by the build when the sample files are generated.
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Samples DESTINATION ${VELLORAN_INSTALL_DIR} OPTIONAL)

# The skin and the pointers are optional; they sit in resources/ as they will
# sit beside the program.
install(FILES ${CMAKE_SOURCE_DIR}/resources/HAND-M.CUR ${CMAKE_SOURCE_DIR}/resources/drag.ico
  DESTINATION ${VELLORAN_INSTALL_DIR} OPTIONAL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/x DESTINATION ${VELLORAN_INSTALL_DIR} OPTIONAL
  FILES_MATCHING PATTERN o.cjs)

# The program reaches its interpreter through applicationDirPath(), which
# resolves the link to the real folder.
set(VELLORAN_LAUNCHER ${CMAKE_BINARY_DIR}/packaging/velloran)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ${VELLORAN_INSTALL_DIR}/velloran ${VELLORAN_LAUNCHER} SYMBOLIC)
install(FILES ${VELLORAN_LAUNCHER} DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/velloran.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The software centre's description, the manual page, the licences and the
# history, as Debian lays them out; the version is the project's.
set(VELLORAN_APPSTREAM_ID invalid.brimvale.velloran)
set(VELLORAN_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${VELLORAN_APPSTREAM_ID}.metainfo.xml.in
  ${VELLORAN_PACKAGING_OUT}/${VELLORAN_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${VELLORAN_PACKAGING_OUT}/${VELLORAN_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velloran)
# Compressed without a name or a time stamp, so the same tree gives the same bytes.
foreach(page velloran.1 changelog)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${page}.in ${VELLORAN_PACKAGING_OUT}/${page} @ONLY)
  add_custom_command(OUTPUT ${VELLORAN_PACKAGING_OUT}/${page}.gz
    COMMAND gzip -9n -c ${VELLORAN_PACKAGING_OUT}/${page} > ${VELLORAN_PACKAGING_OUT}/${page}.gz
    DEPENDS ${VELLORAN_PACKAGING_OUT}/${page} VERBATIM)
  list(APPEND VELLORAN_COMPRESSED_PAGES ${VELLORAN_PACKAGING_OUT}/${page}.gz)
endforeach()
add_custom_target(velloran_pages ALL DEPENDS ${VELLORAN_COMPRESSED_PAGES})
install(FILES ${VELLORAN_PACKAGING_OUT}/velloran.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VELLORAN_PACKAGING_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velloran)
foreach(size ${VELLORAN_ICON_SIZES})
  install(FILES ${VELLORAN_ICON_DIR}/velloran-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME velloran.png)
endforeach()
install(FILES ${VELLORAN_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velloran)
set(CPACK_PACKAGE_VENDOR Brimvale)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Batch converter from Ogg Vorbis to MP3")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Velloran converts a list of Ogg Vorbis files into MP3 files in one batch.\n"
  "It fills its list from picked files, a folder scan or a drop from the file\n"
  "manager, and carries its own decoder and encoder.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The program folder is an absolute destination; staging through DESTDIR keeps
# it inside the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://velloran.brimvale.invalid/)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velloran developers <velloran@brimvale.invalid>")
# The libraries of the program, its interpreter and its tag module come from
# dpkg-shlibdeps; the embedded lame and oggdec are this machine's, so theirs are
# the packages that hold what ldd finds for them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(${CMAKE_CURRENT_LIST_DIR}/ToolDependencies.cmake)
velloran_tool_packages(VELLORAN_TOOL_PACKAGES ${VELLORAN_LAME} ${VELLORAN_OGGDEC})
# libc6 comes from the scan, with its version.
list(REMOVE_ITEM VELLORAN_TOOL_PACKAGES libc6)
set(VELLORAN_DEB_DEPENDS ${VELLORAN_TOOL_PACKAGES} fonts-liberation fonts-dejavu-core)
list(JOIN VELLORAN_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Qt's Wayland platform: without it a Wayland desktop runs the window through
# XWayland (blurred when scaled by a fraction), or not at all where
# QT_QPA_PLATFORM=wayland is set or XWayland is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
include(CPack)

if(VELLORAN_TESTS)
  add_test(NAME install_tree COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSTAGE=${CMAKE_BINARY_DIR}/install-tree-test
    -DSAMPLES_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Samples
    -DPROGRAM_DIR=${VELLORAN_INSTALL_DIR} -DPREFIX=/usr
    -P ${CMAKE_SOURCE_DIR}/cmake/CheckInstallTree.cmake)
  # Fortified calls only where the build fortifies them.
  set(fortified $<AND:$<NOT:$<BOOL:${VELLORAN_SANITIZE}>>,$<NOT:$<CONFIG:Debug>>>)
  add_test(NAME package COMMAND ${CMAKE_SOURCE_DIR}/tests/check-package ${CMAKE_BINARY_DIR}
    $<${fortified}:--fortified>)
  # Both install the build; install_manifest.txt is one file.
  set_tests_properties(install_tree package PROPERTIES RESOURCE_LOCK install)
endif()
