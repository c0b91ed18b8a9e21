# The Secret Service session that the app opens at launch on a thread of its
# own (core/storage/secret_service_session.h). libsecret's headers bring
# glib's flags, so its source has a file type of its own: it stays out of
# the layer globs, builds apart and joins the app library.
pkg_check_modules(VELQUIN_SECRET REQUIRED IMPORTED_TARGET libsecret-1)
# The Qt-free probe that opens the session: compiled once, for the app
# library and for the host, which opens the session from its first line.
add_library(velquin_secret_probe OBJECT ${CMAKE_SOURCE_DIR}/core/storage/secret_service_probe.cc)
set_target_properties(velquin_secret_probe PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_include_directories(velquin_secret_probe PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(velquin_secret_probe PRIVATE PkgConfig::VELQUIN_SECRET)
add_library(velquin_secret_session OBJECT ${CMAKE_SOURCE_DIR}/core/storage/secret_service_session.cc)
set_target_properties(velquin_secret_session PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
# glib names a field "signals", which Qt spells as a keyword.
target_compile_definitions(velquin_secret_session PRIVATE VELQUIN_APP_LIBRARY QT_NO_KEYWORDS)
target_include_directories(velquin_secret_session PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velquin_secret_session PRIVATE ${VELQUIN_LAYER_THIRD_PARTY} PkgConfig::VELQUIN_SECRET)
target_sources(app PRIVATE $<TARGET_OBJECTS:velquin_secret_session> $<TARGET_OBJECTS:velquin_secret_probe>)
target_link_libraries(app PRIVATE PkgConfig::VELQUIN_SECRET)
target_sources(Velquin PRIVATE $<TARGET_OBJECTS:velquin_secret_probe>)
target_link_libraries(Velquin PRIVATE PkgConfig::VELQUIN_SECRET)

if(BUILD_TESTING)
  # The tests' bus monitor speaks GDBus, whose headers need the same care.
  set(VELQUIN_SECRET_MONITOR ${CMAKE_SOURCE_DIR}/core/storage/secret_service_monitor_test_support.cc)
  set_source_files_properties(${VELQUIN_SECRET_MONITOR} PROPERTIES
    SKIP_PRECOMPILE_HEADERS ON COMPILE_DEFINITIONS QT_NO_KEYWORDS)
  function(velquin_secret_wire_monitor)
    foreach(tests core_tests host_tests)
      if(TARGET ${tests})
        target_sources(${tests} PRIVATE ${VELQUIN_SECRET_MONITOR})
        target_link_libraries(${tests} PRIVATE PkgConfig::VELQUIN_SECRET)
      endif()
    endforeach()
  endfunction()
  # core_tests is defined after the area files are read.
  cmake_language(DEFER CALL velquin_secret_wire_monitor)
endif()
