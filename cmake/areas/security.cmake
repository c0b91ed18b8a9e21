# Account security: QR codes of second-factor enrolments through libqrencode;
# the tests read them back with zbar. The stand-in program serves the
# security routes (--security) with real TOTP checks and passkey ceremonies.
pkg_check_modules(VELQUIN_QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
target_link_libraries(app_kit PRIVATE PkgConfig::VELQUIN_QRENCODE)
target_link_libraries(app PRIVATE PkgConfig::VELQUIN_QRENCODE)
target_link_libraries(velquin-fake-service PRIVATE Qt6::Core OpenSSL::Crypto)

function(velquin_link_qr_reader)
  if(TARGET features_tests)
    pkg_check_modules(VELQUIN_ZBAR REQUIRED IMPORTED_TARGET zbar)
    target_link_libraries(features_tests PRIVATE PkgConfig::VELQUIN_ZBAR)
  endif()
endfunction()
# The test binaries are defined after the areas.
cmake_language(DEFER CALL velquin_link_qr_reader)
