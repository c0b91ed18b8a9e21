# The walk through the real program: the built Velquin binary against the
# stand-in account, pressed through its accessibility tree by the test plugin
# (host.cmake builds it), in a network namespace where the account takes the
# API port the program was built with (a veth pair on a TEST-NET address
# carries its call), in a D-Bus session of its own (the
# keyring and the desktop's appearance portal). scripts/fuzz.sh walk runs it
# with new seeds.
if(BUILD_TESTING)
  # Its notifications rise on the tests' notification server.
  add_executable(program_walk_tests ${CMAKE_SOURCE_DIR}/tools/walk/program_walk_test.cc
    ${CMAKE_SOURCE_DIR}/tools/walk/walk_rules.cc
    ${CMAKE_SOURCE_DIR}/core/desktop/notification_server_test_support.cpp)
  # The account's calls have the stand-in's own far end.
  target_link_libraries(program_walk_tests PRIVATE velquin_test_support stand_in_far_end Qt6::DBus)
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
      COMMAND unshare -n sh -c "ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 192.0.2.1/24 dev v0 && ip link set v0 up && ip link set v1 up && exec \"$1\" \"$0\" \"$2\"" $<TARGET_FILE:program_walk_tests>
              ${CMAKE_SOURCE_DIR}/tools/testing/private_session.sh --gtest_filter=ProgramWalkTest.${filter})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELQUIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};GST_REGISTRY=${VELQUIN_TEST_GST_REGISTRY}"
      FIXTURES_REQUIRED gst_registry TIMEOUT 600)
  endforeach()
endif()

# The walk's rules on their own cases, without the program.
if(BUILD_TESTING)
  add_executable(walk_rules_tests ${CMAKE_SOURCE_DIR}/tools/walk/walk_rules_test.cc
    ${CMAKE_SOURCE_DIR}/tools/walk/walk_rules.cc)
  target_include_directories(walk_rules_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(walk_rules_tests PRIVATE GTest::gtest_main nlohmann_json::nlohmann_json)
  add_test(NAME walk_rules_tests COMMAND walk_rules_tests)
endif()
