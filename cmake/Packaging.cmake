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
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velloran developers <velloran@brimvale.invalid>")
# The Qt runtime for the program; the embedded lame and oggdec are copies of
# this machine's, so they need the libraries these were linked against.
set(VELLORAN_DEB_DEPENDS
  libc6 libstdc++6 libgcc-s1 libqt6core6 libqt6gui6 libqt6widgets6
  libmp3lame0 libsndfile1 libvorbisfile3 libvorbis0a libvorbisenc2 libogg0 libflac12 libopus0
  libmpg123-0 libtinfo6 libtag1v5
  fonts-liberation fonts-dejavu-core)
list(JOIN VELLORAN_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)

if(VELLORAN_TESTS)
  add_test(NAME install_tree COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSTAGE=${CMAKE_BINARY_DIR}/install-tree-test
    -DSAMPLES_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Samples
    -DPROGRAM_DIR=${VELLORAN_INSTALL_DIR} -DPREFIX=/usr
    -P ${CMAKE_SOURCE_DIR}/cmake/CheckInstallTree.cmake)
endif()
