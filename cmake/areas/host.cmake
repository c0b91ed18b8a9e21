# The host program's extra needs: GStreamer for the microphone checks, xcb for
# the title-bar theme, fontconfig to start its set-up early, the host's sources
# inside host_tests, a stand-in module for the process tests, and the cross
# build of the Windows host.

pkg_check_modules(VELQUIN_HOST_GST REQUIRED IMPORTED_TARGET gstreamer-1.0)
pkg_check_modules(VELQUIN_HOST_XCB REQUIRED IMPORTED_TARGET xcb)
pkg_check_modules(VELQUIN_HOST_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

target_link_libraries(Velquin PRIVATE PkgConfig::VELQUIN_HOST_GST PkgConfig::VELQUIN_HOST_XCB
  PkgConfig::VELQUIN_HOST_FONTCONFIG)
target_compile_definitions(Velquin PRIVATE VELQUIN_HOST_HAS_XCB=1)

# A module that records what the host gives it (its own file type keeps it
# out of the host's and the tests' source globs).
if(BUILD_TESTING)
  add_library(velquin_fake_module SHARED ${CMAKE_SOURCE_DIR}/host/testing/fake_module.cc)
  target_include_directories(velquin_fake_module PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(velquin_fake_module PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  target_compile_definitions(velquin_fake_module PRIVATE VELQUIN_APP_LIBRARY)
  set_target_properties(velquin_fake_module PROPERTIES AUTOMOC OFF)
endif()

# The real program in its process test: a Qt plugin that the test loads into
# the program to press its controls by object name (the program carries no
# automation of its own), and the test itself, in a network namespace where
# the stand-in service can take the API port the program was built with.
# A release build makes the plugin only when asked for it by name (the
# start-up bench's walk by clicks loads it); it never ships.
if(BUILD_TESTING)
  add_library(velquin_automation MODULE ${CMAKE_SOURCE_DIR}/host/testing/automation_plugin.cc)
else()
  add_library(velquin_automation MODULE EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/host/testing/automation_plugin.cc)
endif()
target_link_libraries(velquin_automation PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Test)
set_target_properties(velquin_automation PROPERTIES AUTOMOC ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-plugins/generic)
if(BUILD_TESTING)
  add_executable(program_tests ${CMAKE_SOURCE_DIR}/host/program_test.cc)
  target_link_libraries(program_tests PRIVATE velquin_test_support)
  target_compile_options(program_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tools/testing/qt_printers.h)
  # It finds the program beside itself and the plug-in in the build folder.
  add_dependencies(program_tests Velquin velquin_automation)
  add_test(NAME program_tests
    COMMAND unshare -n sh -c "ip link set lo up && exec \"$0\"" $<TARGET_FILE:program_tests>)
  set_tests_properties(program_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endif()

# host_tests is created after the area files are read.
function(velquin_host_tests_setup)
  if(NOT TARGET host_tests)
    return()
  endif()
  velquin_collect_sources(host_sources host)
  list(FILTER host_sources EXCLUDE REGEX "/host/main\\.cpp$")
  target_sources(host_tests PRIVATE ${host_sources})
  target_link_libraries(host_tests PRIVATE Qt6::DBus PkgConfig::VELQUIN_HOST_GST PkgConfig::VELQUIN_HOST_XCB)
  # The tests find the program and the stand-in module beside themselves.
  target_compile_definitions(host_tests PRIVATE VELQUIN_HOST_HAS_XCB=1)
  add_dependencies(host_tests Velquin velquin_fake_module velquin_windows_host)
endfunction()
cmake_language(DEFER CALL velquin_host_tests_setup)

# The Windows host, cross-compiled so that it keeps building; never run here.
find_program(VELQUIN_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++ REQUIRED)
find_program(VELQUIN_MINGW_WINDRES NAMES x86_64-w64-mingw32-windres REQUIRED)
file(GLOB VELQUIN_WINDOWS_HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/windows/*.cpp)
file(GLOB VELQUIN_WINDOWS_HOST_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/windows/*.h)
set(VELQUIN_WINDOWS_SHARED_SOURCES
  ${CMAKE_SOURCE_DIR}/host/title_bar_theme.cpp
  ${CMAKE_SOURCE_DIR}/host/window_placement.cpp
  ${CMAKE_SOURCE_DIR}/host/microphone_access.cpp
  ${CMAKE_SOURCE_DIR}/host/native_plugins.cpp
  ${CMAKE_SOURCE_DIR}/host/command_line.cpp
  ${CMAKE_SOURCE_DIR}/host/desktop_registry_rows.cpp)
set(VELQUIN_WINDOWS_HOST_EXE ${CMAKE_BINARY_DIR}/windows/Velquin.exe)
set(VELQUIN_WINDOWS_HOST_RES ${CMAKE_BINARY_DIR}/windows/velquin_rc.o)
add_custom_command(
  OUTPUT ${VELQUIN_WINDOWS_HOST_RES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
  COMMAND ${VELQUIN_MINGW_WINDRES} -I${CMAKE_SOURCE_DIR}/host/windows
          ${CMAKE_SOURCE_DIR}/host/windows/velquin.rc -O coff -o ${VELQUIN_WINDOWS_HOST_RES}
  DEPENDS ${CMAKE_SOURCE_DIR}/host/windows/velquin.rc ${CMAKE_SOURCE_DIR}/host/windows/velquin.exe.manifest
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/host/windows
  VERBATIM)
add_custom_command(
  OUTPUT ${VELQUIN_WINDOWS_HOST_EXE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
  COMMAND ${VELQUIN_MINGW_CXX} -std=c++20 -municode -mwindows -O1 -Wall -Wextra -Werror
          -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX
          -I${CMAKE_SOURCE_DIR}
          ${VELQUIN_WINDOWS_HOST_SOURCES} ${VELQUIN_WINDOWS_SHARED_SOURCES} ${VELQUIN_WINDOWS_HOST_RES}
          -o ${VELQUIN_WINDOWS_HOST_EXE}
          -static -lole32 -ldwmapi -luuid -lshell32 -ladvapi32 -luser32
  DEPENDS ${VELQUIN_WINDOWS_HOST_SOURCES} ${VELQUIN_WINDOWS_HOST_HEADERS} ${VELQUIN_WINDOWS_SHARED_SOURCES}
          ${VELQUIN_WINDOWS_HOST_RES}
          ${CMAKE_SOURCE_DIR}/host/title_bar_theme.h ${CMAKE_SOURCE_DIR}/host/window_placement.h
          ${CMAKE_SOURCE_DIR}/host/microphone_access.h ${CMAKE_SOURCE_DIR}/host/native_plugins.h
          ${CMAKE_SOURCE_DIR}/host/command_line.h ${CMAKE_SOURCE_DIR}/host/desktop_registry_rows.h
  COMMENT "Cross-compiling the Windows host"
  VERBATIM)
add_custom_target(velquin_windows_host ALL DEPENDS ${VELQUIN_WINDOWS_HOST_EXE})
