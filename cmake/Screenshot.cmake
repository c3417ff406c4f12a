# The tool behind scripts/screenshot; off by default, it is no part of the product.
option(VELLORAN_SCREENSHOT_TOOL "Build the tool that renders docs/screenshot.png" OFF)
if(VELLORAN_SCREENSHOT_TOOL)
  add_executable(velloran-screenshot tools/screenshot_main.cpp)
  target_link_libraries(velloran-screenshot PRIVATE velloran_app Qt6::Test velloran_warnings)
endif()
