# Source collection: every .cpp under the given areas, tests and benchmarks apart.
function(velquin_collect_sources out)
  set(result "")
  foreach(area IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${area}/*.cpp ${CMAKE_SOURCE_DIR}/${area}/*.h)
    foreach(f IN LISTS found)
      if(NOT f MATCHES "_test\\.cpp$" AND NOT f MATCHES "/windows/" AND NOT f MATCHES "_test_support\\.(h|cpp)$")
        list(APPEND result ${f})
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(velquin_precompile target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
    <QtCore/QDateTime> <QtCore/QUrl> <QtCore/QHash> <QtCore/QTimer>
    <QtNetwork/QNetworkReply> <QtWidgets/QWidget>
    <qcoro/qcorotask.h> <nlohmann/json.hpp>
    <functional> <memory> <optional> <string> <vector> <map> <variant>)
endfunction()

# One GoogleTest binary for every *_test.cpp under an area, registered with CTest
# as shards (GoogleTest's own sharding, about eight test files a shard) so that
# ctest runs the parts of a large binary side by side, each shard in a D-Bus
# session and keyring of its own.
function(velquin_add_test_binary name area)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${area}/*_test.cpp
    ${CMAKE_SOURCE_DIR}/${area}/*_test_support.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  target_link_libraries(${name} PRIVATE velquin_test_support)
  if(VELQUIN_SANITIZE)
    # The test code itself carries AddressSanitizer only, lightly optimised: the
    # undefined-behaviour checks and -O1 made its files three times as costly
    # to compile. The code under test keeps both sanitizers. At -Og g++ warns of
    # uninitialised optionals that are not.
    target_compile_options(${name} PRIVATE -Og -fno-sanitize=undefined -Wno-maybe-uninitialized)
  endif()
  # The printers come with the precompiled header: the compiler takes that
  # header only as a source's first include.
  velquin_precompile(${name})
  target_precompile_headers(${name} PRIVATE <tools/testing/qt_printers.h>)
  list(LENGTH tests files)
  math(EXPR shards "(${files} + 7) / 8")
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(test ${name})
    if(shards GREATER 1)
      set(test ${name}_${index})
    endif()
    add_test(NAME ${test} COMMAND ${CMAKE_SOURCE_DIR}/tools/testing/private_session.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELQUIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELQUIN_FAKE_SERVICE=$<TARGET_FILE:velquin-fake-service>;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};GST_REGISTRY=${VELQUIN_TEST_GST_REGISTRY}"
      FIXTURES_REQUIRED gst_registry TIMEOUT 900)
  endforeach()
endfunction()
