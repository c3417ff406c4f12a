# The tool kit travels inside the program: the decoder and the encoder are taken
# from this machine's Debian packages at configure time, the script from the tree.
find_program(VELLORAN_LAME lame PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VELLORAN_OGGDEC oggdec PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VELLORAN_LAME OR NOT VELLORAN_OGGDEC)
  message(FATAL_ERROR
    "Velloran embeds the MP3 encoder 'lame' and the Ogg Vorbis decoder 'oggdec' "
    "of this machine. Install the Debian packages 'lame' and 'vorbis-tools' "
    "(apt-get install lame vorbis-tools) and configure again.")
endif()
get_filename_component(VELLORAN_LAME "${VELLORAN_LAME}" REALPATH)
get_filename_component(VELLORAN_OGGDEC "${VELLORAN_OGGDEC}" REALPATH)
set(VELLORAN_SCRIPT "${CMAKE_SOURCE_DIR}/resources/ogg2mp3.bat")
configure_file(${CMAKE_SOURCE_DIR}/resources/toolkit.qrc.in ${CMAKE_BINARY_DIR}/toolkit.qrc @ONLY)
# Compressed: the tools are read once per item, but every start maps the
# program in, and uncompressed they were a fifth of it.
qt_add_resources(VELLORAN_TOOLKIT_SOURCES ${CMAKE_BINARY_DIR}/toolkit.qrc
  OPTIONS -compress-algo zlib -compress 9 -threshold 0)
