# The journal probes: one journaled number order (journal_probe) and one
# journaled job creation (job_probe) against a service URL given on the
# command line, able to kill themselves at a named step. The kill-and-restart
# tests in core_tests, features_tests and main_tests spawn them from the same
# bin folder.
if(NOT BUILD_TESTING)
  return()
endif()
add_executable(journal_probe tools/journal_probe/main.cpp)
target_link_libraries(journal_probe PRIVATE app)
add_executable(job_probe tools/job_probe/main.cpp)
target_link_libraries(job_probe PRIVATE app)

# A dependency of the link step only: a target-level one would hold back every
# compile of the test binary until the probe is built.
function(velquin_journals_link_probe)
  if(TARGET core_tests)
    set_property(TARGET core_tests APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:journal_probe>)
  endif()
  if(TARGET features_tests)
    set_property(TARGET features_tests APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:job_probe>)
    set_property(TARGET features_tests APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:journal_probe>)
  endif()
  if(TARGET main_tests)
    set_property(TARGET main_tests APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:journal_probe>)
  endif()
endfunction()
# The test binaries are defined after the area files are read.
cmake_language(DEFER CALL velquin_journals_link_probe)
