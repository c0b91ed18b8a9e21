# The kit preview program: every block family's *_gallery.cpp registers a
# section; the program renders them all to PNG files and checks what the
# pictures show. The test command runs it once. Without tests the app library
# exports only what the host and the media module use (cmake/areas/calling.cmake),
# which the preview cannot link against, so there it is built only when asked for.
file(GLOB VELQUIN_KIT_PREVIEW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/kit_preview/*.cpp)
# It measures rings and cut texts with the screen check's rules.
add_executable(kit_preview ${VELQUIN_KIT_PREVIEW_SOURCES} ${CMAKE_SOURCE_DIR}/tools/testing/screen_rules.cpp
  ${CMAKE_SOURCE_DIR}/tools/testing/screen_text_rules.cpp ${CMAKE_SOURCE_DIR}/tools/testing/screen_locale_rules.cpp
  ${CMAKE_SOURCE_DIR}/tools/testing/screen_layout_rules.cpp
  ${CMAKE_SOURCE_DIR}/tools/testing/screen_accessibility_rules.cpp ${CMAKE_SOURCE_DIR}/tools/testing/accessible_tree.cpp)
target_include_directories(kit_preview PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(kit_preview PRIVATE app Qt6::Test)
velquin_precompile(kit_preview)
if(BUILD_TESTING)
  add_test(NAME kit_preview COMMAND kit_preview --out ${CMAKE_BINARY_DIR}/kit_preview --locales en,ar,ja)
  set_tests_properties(kit_preview PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
else()
  set_target_properties(kit_preview PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
