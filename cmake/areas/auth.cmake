# Passkeys: FIDO2 security keys through libfido2, and ES256 signatures of the
# software authenticator through OpenSSL's libcrypto.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(VELQUIN_FIDO2 REQUIRED IMPORTED_TARGET libfido2)
target_link_libraries(app PUBLIC OpenSSL::Crypto)
target_link_libraries(app PRIVATE PkgConfig::VELQUIN_FIDO2)
target_link_libraries(app_api PUBLIC OpenSSL::Crypto PRIVATE PkgConfig::VELQUIN_FIDO2)
