# The media stack is a module of its own, libvelquin_media.so, that the app
# loads on first use (core/calling/media_module.h): the calling engine's media
# on GStreamer (webrtcbin, the SDP helpers and libnice under it) and the alert
# tones on libmpv. The audio-device list stays in the app: it needs only
# GStreamer's core, which the host maps anyway, and the signed-in services
# read it at start. These sources (and the engine's internal .hh headers)
# have their own file type so that they stay out of the layer globs: they
# build apart (GStreamer's and mpv's flags would void the shared precompiled
# header). The module leaves the app's symbols to
# the dynamic linker, so it links no app library.
# Then the two-peer call test, which runs in a network namespace of its own
# because libnice leaves the loopback interface out of its candidates.

pkg_check_modules(VELQUIN_CALLING_GST REQUIRED IMPORTED_TARGET
  gstreamer-1.0 gstreamer-sdp-1.0 gstreamer-webrtc-1.0)
pkg_check_modules(VELQUIN_CALLING_MPV REQUIRED IMPORTED_TARGET mpv)
pkg_check_modules(VELQUIN_CALLING_GST_CORE REQUIRED IMPORTED_TARGET gstreamer-1.0)

add_library(velquin_audio_devices_gst OBJECT ${CMAKE_SOURCE_DIR}/core/calling/audio_devices_gst.cc)
set_target_properties(velquin_audio_devices_gst PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_compile_definitions(velquin_audio_devices_gst PRIVATE VELQUIN_APP_LIBRARY)
target_include_directories(velquin_audio_devices_gst PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velquin_audio_devices_gst PRIVATE ${VELQUIN_LAYER_THIRD_PARTY} PkgConfig::VELQUIN_CALLING_GST_CORE)
target_sources(app PRIVATE $<TARGET_OBJECTS:velquin_audio_devices_gst>)
target_link_libraries(app PRIVATE PkgConfig::VELQUIN_CALLING_GST_CORE)

add_library(velquin_media_objects OBJECT
  ${CMAKE_SOURCE_DIR}/core/calling/gst_camera_still.cc
  ${CMAKE_SOURCE_DIR}/core/calling/gst_media_engine.cc
  ${CMAKE_SOURCE_DIR}/core/calling/gst_peer_connection.cc
  ${CMAKE_SOURCE_DIR}/core/calling/gst_voice_recorder.cc
  ${CMAKE_SOURCE_DIR}/core/calling/incoming_call_alert_service_audio.cc
  ${CMAKE_SOURCE_DIR}/core/calling/media_module_entry.cc
  ${CMAKE_SOURCE_DIR}/core/calling/mpv_handle.cc
  ${CMAKE_SOURCE_DIR}/core/calling/mpv_recording_player.cc)
set_target_properties(velquin_media_objects PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_compile_definitions(velquin_media_objects PRIVATE VELQUIN_APP_LIBRARY GST_USE_UNSTABLE_API)
target_include_directories(velquin_media_objects PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velquin_media_objects PRIVATE ${VELQUIN_LAYER_THIRD_PARTY}
  PkgConfig::VELQUIN_CALLING_GST PkgConfig::VELQUIN_CALLING_MPV)

add_library(velquin_media SHARED $<TARGET_OBJECTS:velquin_media_objects>)
set_target_properties(velquin_media PROPERTIES AUTOMOC OFF)
target_link_libraries(velquin_media PRIVATE ${VELQUIN_LAYER_THIRD_PARTY}
  PkgConfig::VELQUIN_CALLING_GST PkgConfig::VELQUIN_CALLING_MPV)
# Whatever runs the app can load the module.
add_dependencies(app velquin_media)

# The app library exports only what the host and its modules (media, keys)
# use; the builds with tests keep every symbol for the tests. The modules'
# list is read from their objects: the app symbols they leave undefined, and
# the static data of inline code that both sides define, so that one copy
# serves both.
if(NOT BUILD_TESTING)
  set(VELQUIN_APP_EXPORTS ${CMAKE_BINARY_DIR}/app_exports.map)
  add_custom_command(
    OUTPUT ${VELQUIN_APP_EXPORTS}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOUT=${VELQUIN_APP_EXPORTS}
            "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:velquin_media_objects>;$<TARGET_OBJECTS:velquin_keys_objects>,|>"
            -P ${CMAKE_SOURCE_DIR}/cmake/AppExports.cmake
    DEPENDS $<TARGET_OBJECTS:velquin_media_objects> $<TARGET_OBJECTS:velquin_keys_objects>
            ${CMAKE_SOURCE_DIR}/cmake/AppExports.cmake
    COMMENT "Listing what the app library exports"
    VERBATIM)
  add_custom_target(velquin_app_exports DEPENDS ${VELQUIN_APP_EXPORTS})
  add_dependencies(app velquin_app_exports)
  target_link_options(app PRIVATE -Wl,--version-script=${VELQUIN_APP_EXPORTS})
  set_property(TARGET app APPEND PROPERTY LINK_DEPENDS ${VELQUIN_APP_EXPORTS})
endif()

if(BUILD_TESTING)
  # One plugin registry for every test process: a scan of the installed
  # plugins takes seconds, and each process has a home (and cache) of its own.
  set(VELQUIN_TEST_GST_REGISTRY ${CMAKE_BINARY_DIR}/gst-registry.bin)
  add_executable(gst_registry_warm ${CMAKE_SOURCE_DIR}/tools/testing/gst_registry_warm.cc)
  target_link_libraries(gst_registry_warm PRIVATE PkgConfig::VELQUIN_CALLING_GST_CORE)
  add_test(NAME gst_registry_warm COMMAND gst_registry_warm)
  set_tests_properties(gst_registry_warm PROPERTIES
    ENVIRONMENT "GST_REGISTRY=${VELQUIN_TEST_GST_REGISTRY}" FIXTURES_SETUP gst_registry TIMEOUT 300)

  # The far end of a real call and the two-peer harness, for the tests and the benchmarks.
  add_library(calling_media_test_support STATIC ${CMAKE_SOURCE_DIR}/core/calling/gst_far_end_test_support.cc
    ${CMAKE_SOURCE_DIR}/core/calling/gst_call_harness_test_support.cc)
  target_compile_definitions(calling_media_test_support PRIVATE GST_USE_UNSTABLE_API)
  target_link_libraries(calling_media_test_support PUBLIC velquin_test_support velquin_media
    PkgConfig::VELQUIN_CALLING_GST)

  # Its own file type keeps it out of core_tests: it must run inside the namespace.
  # The window's call glue and screens come with the app library.
  add_executable(calling_media_tests ${CMAKE_SOURCE_DIR}/core/calling/gst_media_call_test.cc
    ${CMAKE_SOURCE_DIR}/core/calling/gst_media_engine_parts_test.cc
    ${CMAKE_SOURCE_DIR}/features/inbound_agents/receptionist_preview_media_test.cc
    ${CMAKE_SOURCE_DIR}/main/call_window_media_test.cc)
  target_link_libraries(calling_media_tests PRIVATE calling_media_test_support)
  target_compile_definitions(calling_media_tests PRIVATE GST_USE_UNSTABLE_API)
  target_compile_options(calling_media_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tools/testing/qt_printers.h)
  # lo up for the stand-in service, a veth pair on a TEST-NET address for ICE.
  add_test(NAME calling_media_tests
    COMMAND unshare -n sh -c "ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 192.0.2.1/24 dev v0 && ip link set v0 up && ip link set v1 up && exec \"$0\""
            $<TARGET_FILE:calling_media_tests>)
  set_tests_properties(calling_media_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GST_REGISTRY=${VELQUIN_TEST_GST_REGISTRY}"
    FIXTURES_REQUIRED gst_registry TIMEOUT 300)

  # The voice clip recorder on a real pipeline and its playback through mpv;
  # camera stills from a test pattern; the device monitor with a provider of its own.
  add_executable(voice_clip_media_tests ${CMAKE_SOURCE_DIR}/core/calling/gst_voice_recorder_test.cc
    ${CMAKE_SOURCE_DIR}/core/calling/gst_camera_still_test.cc
    ${CMAKE_SOURCE_DIR}/core/calling/audio_devices_gst_test.cc)
  target_link_libraries(voice_clip_media_tests PRIVATE calling_media_test_support)
  target_compile_options(voice_clip_media_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tools/testing/qt_printers.h)
  add_test(NAME voice_clip_media_tests COMMAND voice_clip_media_tests)
  set_tests_properties(voice_clip_media_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GST_REGISTRY=${VELQUIN_TEST_GST_REGISTRY}"
    FIXTURES_REQUIRED gst_registry TIMEOUT 120)

  # The assembled program's voice pages record and play on the module's own
  # recorder and player, with a tone in place of the microphone.
  function(velquin_calling_link_main_tests)
    if(TARGET main_tests)
      target_link_libraries(main_tests PRIVATE velquin_media)
    endif()
  endfunction()
  cmake_language(DEFER CALL velquin_calling_link_main_tests)

  # Set-up, release and one-way latency of real calls; run in the namespace
  # by scripts/calling-bench.sh, not by ctest.
  add_executable(calling_media_benchmarks ${CMAKE_SOURCE_DIR}/bench/calling_media_bench.cc
    ${CMAKE_SOURCE_DIR}/bench/main.cpp)
  target_link_libraries(calling_media_benchmarks PRIVATE calling_media_test_support benchmark::benchmark)
endif()
