# The walk through the real program: the built Velquin binary against the
# stand-in account, pressed through its accessibility tree by the test plugin
# (host.cmake builds it), in a network namespace where the account takes the
# API port the program was built with, in a D-Bus session of its own (the
# keyring and the desktop's appearance portal). scripts/fuzz.sh walk runs it
# with new seeds.
if(BUILD_TESTING)
  # Its notifications rise on the tests' notification server.
  add_executable(program_walk_tests ${CMAKE_SOURCE_DIR}/tools/walk/program_walk_test.cc
    ${CMAKE_SOURCE_DIR}/core/desktop/notification_server_test_support.cpp)
  target_link_libraries(program_walk_tests PRIVATE velquin_test_support Qt6::DBus)
  target_compile_options(program_walk_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tools/testing/qt_printers.h)
  add_dependencies(program_walk_tests Velquin velquin_automation)
  # The fixed walk and the kept cases are two entries, each with its own
  # namespace and time.
  foreach(walk IN ITEMS "program_walk_tests:AnImpatientUserFindsNoFault"
                        "program_walk_kept_cases:TheKeptCasesPass")
    string(REPLACE ":" ";" walk "${walk}")
    list(GET walk 0 name)
    list(GET walk 1 filter)
    add_test(NAME ${name}
      COMMAND unshare -n sh -c "ip link set lo up && exec \"$1\" \"$0\" \"$2\"" $<TARGET_FILE:program_walk_tests>
              ${CMAKE_SOURCE_DIR}/tools/testing/private_session.sh --gtest_filter=ProgramWalkTest.${filter})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELQUIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      TIMEOUT 600)
  endforeach()
endif()
