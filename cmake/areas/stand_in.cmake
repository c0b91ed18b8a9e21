# The stand-in account: one whole sample account on the stand-in service, its
# control, and the far end that answers its calls. The program serves it by
# default; the tests link it in process. The sample's page scripts
# (tools/fake_service/*_routes.json) are compiled in, so the program needs no
# source tree beside it.

set(VELQUIN_STAND_IN_SAMPLES ${CMAKE_BINARY_DIR}/generated/tools/fake_service/sample_routes.h)
file(GLOB VELQUIN_STAND_IN_ROUTE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/fake_service/*_routes.json)
add_custom_command(
  OUTPUT ${VELQUIN_STAND_IN_SAMPLES}
  COMMAND ${CMAKE_COMMAND} -DOUT=${VELQUIN_STAND_IN_SAMPLES} "-DFILES=${VELQUIN_STAND_IN_ROUTE_FILES}"
          -P ${CMAKE_SOURCE_DIR}/cmake/StandInSamples.cmake
  DEPENDS ${VELQUIN_STAND_IN_ROUTE_FILES} ${CMAKE_SOURCE_DIR}/cmake/StandInSamples.cmake
  COMMENT "Compiling in the stand-in's page scripts"
  VERBATIM)

pkg_check_modules(VELQUIN_STAND_IN_GST REQUIRED IMPORTED_TARGET
  gstreamer-1.0 gstreamer-sdp-1.0 gstreamer-webrtc-1.0)

add_library(stand_in_account STATIC
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_control.cpp
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_account.cpp
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_sample.cpp
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_routes_account.cpp
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_routes_work.cpp
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_routes_phone.cpp
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_routes_billing.cpp
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_routes_numbers.cpp
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_sign_in_page.cpp
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_control_server.cpp
  ${VELQUIN_STAND_IN_SAMPLES})
set_target_properties(stand_in_account PROPERTIES AUTOMOC OFF)
target_include_directories(stand_in_account PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(stand_in_account PUBLIC fake_service Qt6::Core OpenSSL::Crypto)

# The far end of the program's calls: the calls' own far end (webrtcbin) in
# the stand-in's process. In-process tests go without it: their calls are
# refused as the service refuses a call it cannot carry.
add_library(stand_in_far_end STATIC
  ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_far_end.cc
  ${CMAKE_SOURCE_DIR}/core/calling/gst_far_end_test_support.cc)
set_target_properties(stand_in_far_end PROPERTIES AUTOMOC OFF)
target_compile_definitions(stand_in_far_end PRIVATE GST_USE_UNSTABLE_API)
target_link_libraries(stand_in_far_end PUBLIC stand_in_account PRIVATE PkgConfig::VELQUIN_STAND_IN_GST)
target_link_libraries(velquin-fake-service PRIVATE stand_in_far_end)

function(velquin_stand_in_link_tests)
  if(TARGET velquin_test_support)
    target_link_libraries(velquin_test_support PUBLIC stand_in_account)
  endif()
endfunction()
cmake_language(DEFER CALL velquin_stand_in_link_tests)

# The stand-in's own tests: the account against the client's routes, its
# state and events, and its control.
function(velquin_stand_in_tests)
  if(TARGET velquin_test_support)
    velquin_add_test_binary(tools_tests tools)
  endif()
endfunction()
cmake_language(DEFER CALL velquin_stand_in_tests)

# Calls to the account: the client's media call service against the
# account's far end, in a network namespace with a veth pair (libnice leaves
# loopback out of the client's candidates).
if(BUILD_TESTING)
  add_executable(stand_in_call_tests ${CMAKE_SOURCE_DIR}/tools/fake_service/stand_in_call_test.cc)
  target_link_libraries(stand_in_call_tests PRIVATE calling_media_test_support stand_in_far_end)
  target_compile_definitions(stand_in_call_tests PRIVATE GST_USE_UNSTABLE_API)
  target_compile_options(stand_in_call_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tools/testing/qt_printers.h)
  add_test(NAME stand_in_call_tests
    COMMAND unshare -n sh -c "ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 192.0.2.1/24 dev v0 && ip link set v0 up && ip link set v1 up && exec \"$0\""
            $<TARGET_FILE:stand_in_call_tests>)
  set_tests_properties(stand_in_call_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GST_REGISTRY=${VELQUIN_TEST_GST_REGISTRY}"
    FIXTURES_REQUIRED gst_registry TIMEOUT 300)
endif()
