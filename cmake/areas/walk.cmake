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
  add_test(NAME program_walk_tests
    COMMAND unshare -n sh -c "ip link set lo up && exec \"$1\" \"$0\"" $<TARGET_FILE:program_walk_tests>
            ${CMAKE_SOURCE_DIR}/tools/testing/private_session.sh)
  set_tests_properties(program_walk_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELQUIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 600)
endif()
