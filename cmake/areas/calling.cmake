# The calling engine's media on GStreamer: webrtcbin, the SDP helpers and
# libnice under it. Its source has its own file type so that it stays out of
# the layer globs: it builds apart (GStreamer's flags would void the shared
# precompiled header) and joins the app library as objects. Then the
# two-peer call test, which runs in a network namespace of its own because
# libnice leaves the loopback interface out of its candidates.

pkg_check_modules(VELQUIN_CALLING_GST REQUIRED IMPORTED_TARGET
  gstreamer-1.0 gstreamer-sdp-1.0 gstreamer-webrtc-1.0)

add_library(velquin_calling_gst OBJECT ${CMAKE_SOURCE_DIR}/core/calling/gst_media_engine.cc
  ${CMAKE_SOURCE_DIR}/core/calling/audio_devices_gst.cc)
set_target_properties(velquin_calling_gst PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_compile_definitions(velquin_calling_gst PRIVATE VELQUIN_APP_LIBRARY GST_USE_UNSTABLE_API)
target_include_directories(velquin_calling_gst PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velquin_calling_gst PRIVATE ${VELQUIN_LAYER_THIRD_PARTY} PkgConfig::VELQUIN_CALLING_GST)
target_sources(app PRIVATE $<TARGET_OBJECTS:velquin_calling_gst>)
target_link_libraries(app PRIVATE PkgConfig::VELQUIN_CALLING_GST)

if(BUILD_TESTING)
  # The far end of a real call and the two-peer harness, for the tests and the benchmarks.
  add_library(calling_media_test_support STATIC ${CMAKE_SOURCE_DIR}/core/calling/gst_far_end_test_support.cc
    ${CMAKE_SOURCE_DIR}/core/calling/gst_call_harness_test_support.cc)
  target_compile_definitions(calling_media_test_support PRIVATE GST_USE_UNSTABLE_API)
  target_link_libraries(calling_media_test_support PUBLIC velquin_test_support PkgConfig::VELQUIN_CALLING_GST)

  # Its own file type keeps it out of core_tests: it must run inside the namespace.
  add_executable(calling_media_tests ${CMAKE_SOURCE_DIR}/core/calling/gst_media_call_test.cc)
  target_link_libraries(calling_media_tests PRIVATE calling_media_test_support)
  target_compile_definitions(calling_media_tests PRIVATE GST_USE_UNSTABLE_API)
  target_compile_options(calling_media_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tools/testing/qt_printers.h)
  # lo up for the stand-in service, a veth pair on a TEST-NET address for ICE.
  add_test(NAME calling_media_tests
    COMMAND unshare -n sh -c "ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 192.0.2.1/24 dev v0 && ip link set v0 up && ip link set v1 up && exec \"$0\""
            $<TARGET_FILE:calling_media_tests>)
  set_tests_properties(calling_media_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 300)

  # Set-up, release and one-way latency of real calls; run in the namespace
  # by scripts/calling-bench.sh, not by ctest.
  add_executable(calling_media_benchmarks ${CMAKE_SOURCE_DIR}/bench/calling_media_bench.cc
    ${CMAKE_SOURCE_DIR}/bench/main.cpp)
  target_link_libraries(calling_media_benchmarks PRIVATE calling_media_test_support benchmark::benchmark)
endif()

# The alert tones (ringtone and second-call chime) play through libmpv. Its
# headers sit in the system include folder; only the library is linked, so
# mpv's compile flags stay off the layer that shares a precompiled header.
pkg_check_modules(VELQUIN_CALLING_MPV REQUIRED mpv)
target_link_libraries(app PRIVATE ${VELQUIN_CALLING_MPV_LINK_LIBRARIES})
