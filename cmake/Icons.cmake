# The product icon is drawn once, as SVG; every PNG size is rendered from it at
# build time, embedded in the program and installed for the desktop.
set(VELLORAN_ICON_SVG ${CMAKE_SOURCE_DIR}/resources/icons/velloran.svg)
set(VELLORAN_ICON_SIZES 16 32 48 64 128 256)
set(VELLORAN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)

find_program(VELLORAN_RSVG_CONVERT rsvg-convert)
if(NOT VELLORAN_RSVG_CONVERT)
  message(FATAL_ERROR
    "Velloran renders its icon with 'rsvg-convert'. Install the Debian package "
    "'librsvg2-bin' (apt-get install librsvg2-bin) and configure again.")
endif()

set(VELLORAN_ICON_PNGS "")
foreach(size ${VELLORAN_ICON_SIZES})
  set(png ${VELLORAN_ICON_DIR}/velloran-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELLORAN_ICON_DIR}
    COMMAND ${VELLORAN_RSVG_CONVERT} --width=${size} --height=${size} --format=png
            --output=${png} ${VELLORAN_ICON_SVG}
    DEPENDS ${VELLORAN_ICON_SVG}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND VELLORAN_ICON_PNGS ${png})
endforeach()

# Read through ProductIcon(), which registers this resource by its name.
qt_add_resources(velloran_app velloran_icons
  PREFIX /icons
  BASE ${VELLORAN_ICON_DIR}
  FILES ${VELLORAN_ICON_PNGS}
  OPTIONS -no-compress)
