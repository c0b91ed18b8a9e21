# The Secret Service session that the app opens at launch on a thread of its
# own (core/storage/secret_service_session.h). libsecret's headers bring
# glib's flags, so its source has a file type of its own: it stays out of
# the layer globs, builds apart and joins the app library.
pkg_check_modules(VELQUIN_SECRET REQUIRED IMPORTED_TARGET libsecret-1)
add_library(velquin_secret_session OBJECT ${CMAKE_SOURCE_DIR}/core/storage/secret_service_session.cc)
set_target_properties(velquin_secret_session PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
# glib names a field "signals", which Qt spells as a keyword.
target_compile_definitions(velquin_secret_session PRIVATE VELQUIN_APP_LIBRARY QT_NO_KEYWORDS)
target_include_directories(velquin_secret_session PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velquin_secret_session PRIVATE ${VELQUIN_LAYER_THIRD_PARTY} PkgConfig::VELQUIN_SECRET)
target_sources(app PRIVATE $<TARGET_OBJECTS:velquin_secret_session>)
target_link_libraries(app PRIVATE PkgConfig::VELQUIN_SECRET)
