# The kit preview program: every block family's *_gallery.cpp registers a
# section; the program renders them all to PNG files and checks what the
# pictures show. It is built in every configuration; the test command runs it
# once.
file(GLOB VELQUIN_KIT_PREVIEW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/kit_preview/*.cpp)
add_executable(kit_preview ${VELQUIN_KIT_PREVIEW_SOURCES})
target_include_directories(kit_preview PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(kit_preview PRIVATE app)
if(BUILD_TESTING)
  add_test(NAME kit_preview COMMAND kit_preview --out ${CMAKE_BINARY_DIR}/kit_preview --locales en,ar,ja)
  set_tests_properties(kit_preview PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
