# Packaged images: every file under assets/ becomes the resource ":/assets/...",
# the one place that "asset://" addresses and the logo are read from.
file(GLOB_RECURSE VELQUIN_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
if(VELQUIN_ASSET_FILES)
  qt_add_resources(app velquin_assets PREFIX / BASE ${CMAKE_SOURCE_DIR} FILES ${VELQUIN_ASSET_FILES})
endif()
