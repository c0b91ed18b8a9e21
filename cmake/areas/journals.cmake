# The journal probe: one journaled number order against a service URL given on
# its command line, able to kill itself at a named step. The kill-and-restart
# test in core_tests spawns it from the same bin folder.
if(NOT BUILD_TESTING)
  return()
endif()
add_executable(journal_probe tools/journal_probe/main.cpp)
target_link_libraries(journal_probe PRIVATE app)

# A dependency of the link step only: a target-level one would hold back every
# compile of core_tests until the probe is built.
function(velquin_journals_link_probe)
  if(TARGET core_tests)
    set_property(TARGET core_tests APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:journal_probe>)
  endif()
endfunction()
# core_tests is defined after the area files are read.
cmake_language(DEFER CALL velquin_journals_link_probe)
