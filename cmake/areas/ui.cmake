# Screen kit and shell: the Hanken Grotesk files packaged as a Qt resource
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
  qt_add_resources(app velquin_fonts PREFIX /fonts BASE ${VELQUIN_FONT_DIR} FILES ${VELQUIN_FONT_FILES})
endif()

include(${CMAKE_SOURCE_DIR}/cmake/VelquinWebHosts.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/VelquinVoiceSamples.cmake)
