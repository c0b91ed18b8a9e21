# Screen kit and shell: the Hanken Grotesk fonts packaged as a Qt resource
# (":/fonts/..."), the web hosts the link and legal helpers compare with, and
# the host of the AI voices' samples.
set(VELQUIN_FONT_DIR ${CMAKE_SOURCE_DIR}/build/fonts-cache/hanken-grotesk)
if(NOT EXISTS ${VELQUIN_FONT_DIR}/.complete-5.3.0)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-fonts.sh RESULT_VARIABLE velquin_font_fetch)
  if(NOT velquin_font_fetch EQUAL 0)
    message(WARNING "Hanken Grotesk could not be fetched; the program falls back to the system font")
  endif()
endif()
file(GLOB VELQUIN_FONT_FILES ${VELQUIN_FONT_DIR}/*.woff2)
if(VELQUIN_FONT_FILES)
  # The web fonts are packaged unpacked and uncompressed: the program hands
  # FreeType the resource's bytes as they are, instead of decompressing each
  # font at every start and again for every face it opens.
  find_package(Freetype REQUIRED)
  add_executable(velquin-font-unpack tools/font_unpack/main.cpp)
  target_link_libraries(velquin-font-unpack PRIVATE Freetype::Freetype)
  set(velquin_font_out ${CMAKE_BINARY_DIR}/fonts)
  set(velquin_sfnt_files)
  foreach(woff IN LISTS VELQUIN_FONT_FILES)
    get_filename_component(name ${woff} NAME_WE)
    set(sfnt ${velquin_font_out}/${name}.ttf)
    add_custom_command(OUTPUT ${sfnt}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${velquin_font_out}
      COMMAND velquin-font-unpack ${woff} ${sfnt}
      DEPENDS velquin-font-unpack ${woff} VERBATIM)
    list(APPEND velquin_sfnt_files ${sfnt})
  endforeach()
  qt_add_resources(app velquin_fonts PREFIX /fonts BASE ${velquin_font_out} FILES ${velquin_sfnt_files}
    OPTIONS -no-compress)
endif()

include(${CMAKE_SOURCE_DIR}/cmake/VelquinWebHosts.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/VelquinVoiceSamples.cmake)

# The kit asks the X server whether a compositor runs, for the pop-ups that
# have rounded corners (core/widgets/popup_translucency.cpp).
pkg_check_modules(VELQUIN_KIT_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(app PRIVATE PkgConfig::VELQUIN_KIT_XCB)
