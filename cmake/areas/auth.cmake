# Security keys (libfido2) and signatures (OpenSSL's libcrypto) are a module
# of their own, libvelquin_keys.so, that the app loads on first use
# (core/auth/keys_module.h): a start that touches no security key and checks
# no update never maps them. Its sources have their own file type so that
# they stay out of the layer globs; like the media module it leaves the app's
# symbols to the dynamic linker. The software authenticator that the tests
# sign with lives there too.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(VELQUIN_FIDO2 REQUIRED IMPORTED_TARGET libfido2)

add_library(velquin_keys_objects OBJECT
  ${CMAKE_SOURCE_DIR}/core/auth/ed25519_verify.cc
  ${CMAKE_SOURCE_DIR}/core/auth/fido2_authenticator.cc
  ${CMAKE_SOURCE_DIR}/core/auth/keys_module_entry.cc
  ${CMAKE_SOURCE_DIR}/core/auth/software_authenticator.cc)
set_target_properties(velquin_keys_objects PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_compile_definitions(velquin_keys_objects PRIVATE VELQUIN_APP_LIBRARY)
target_include_directories(velquin_keys_objects PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velquin_keys_objects PRIVATE ${VELQUIN_LAYER_THIRD_PARTY} OpenSSL::Crypto
  PkgConfig::VELQUIN_FIDO2)

add_library(velquin_keys SHARED $<TARGET_OBJECTS:velquin_keys_objects>)
set_target_properties(velquin_keys PROPERTIES AUTOMOC OFF)
target_link_libraries(velquin_keys PRIVATE ${VELQUIN_LAYER_THIRD_PARTY} OpenSSL::Crypto PkgConfig::VELQUIN_FIDO2)
# Whatever runs the app can load the module.
add_dependencies(app velquin_keys)
