# The crash-report test runs this program twice: once to crash, once to
# deliver the report at its next start.
if(BUILD_TESTING)
  add_executable(apm_crash_child ${CMAKE_SOURCE_DIR}/tools/apm_crash_child/main.cpp)
  target_include_directories(apm_crash_child PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(apm_crash_child PRIVATE app)
  # Its invalid write must reach the signal handler, not the null check of UBSan.
  target_compile_options(apm_crash_child PRIVATE -fno-sanitize=null)

  function(velquin_telemetry_wire_crash_child)
    if(TARGET core_tests)
      # Needed by the test run, not by the compiles: a link dependency only.
      # The test finds the child beside itself, so no compile of core_tests names a path.
      set_property(TARGET core_tests APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:apm_crash_child>)
    endif()
  endfunction()
  # core_tests is defined after the area files are read.
  cmake_language(DEFER CALL velquin_telemetry_wire_crash_child)
endif()
