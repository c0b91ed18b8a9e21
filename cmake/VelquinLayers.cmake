# The app library is built from layers, each an object library that sees only
# its own headers and those of the layers it stands on. A layer's headers are
# reached through a folder of links (build/layers/<layer>/core/...), so an
# include of a higher layer's header finds no file and fails the build.
# Sources are collected by folder: a new file lands in its folder's layer, a
# new folder in the top layer.

set(VELQUIN_LAYER_FARM ${CMAKE_BINARY_DIR}/layers)
set(VELQUIN_LAYER_CLAIMED "" CACHE INTERNAL "")

# The libraries whose headers every layer may use.
set(VELQUIN_LAYER_THIRD_PARTY
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Svg Qt6::DBus
  QCoro6::Core QCoro6::Network qt6keychain nlohmann_json::nlohmann_json
  SQLite::SQLite3 ICU::uc ICU::i18n ${PHONENUMBER_LIBRARY})

function(velquin_layer_link farm path)
  get_filename_component(parent ${farm}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${farm}/${path} SYMBOLIC)
endfunction()

# velquin_add_layer(<name> [DIRS folders...] [REST_OF area] [HEADERS single headers...]
#                   [ON layers...] [REST])
# DIRS: the folders whose sources and headers make the layer.
# REST_OF: every folder of the area that no earlier layer claimed, so that a
#   new folder there lands in this layer.
# HEADERS: single headers of another folder that the layer's users may see
#   (plain vocabulary such as the HTTP value types); their sources stay in
#   their folder's layer.
# REST: the layer takes every source under main/, core/, features/ and l10n/
#   that no earlier layer claimed, and sees the whole tree.
function(velquin_add_layer name)
  cmake_parse_arguments(L "REST" "REST_OF" "DIRS;HEADERS;ON" ${ARGN})
  set(target app_${name})
  set(farm ${VELQUIN_LAYER_FARM}/${name})
  if(L_REST_OF)
    file(GLOB folders RELATIVE ${CMAKE_SOURCE_DIR} LIST_DIRECTORIES true CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${L_REST_OF}/*)
    foreach(folder IN LISTS folders)
      if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} AND NOT folder IN_LIST VELQUIN_LAYER_CLAIMED)
        list(APPEND L_DIRS ${folder})
      endif()
    endforeach()
  endif()
  if(L_REST)
    velquin_collect_sources(sources main core features l10n)
    foreach(dir IN LISTS VELQUIN_LAYER_CLAIMED)
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
    endforeach()
  else()
    velquin_collect_sources(sources ${L_DIRS})
    set(claimed ${VELQUIN_LAYER_CLAIMED} ${L_DIRS})
    set(VELQUIN_LAYER_CLAIMED "${claimed}" CACHE INTERNAL "")
  endif()
  add_library(${target} OBJECT ${sources})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_definitions(${target} PRIVATE VELQUIN_APP_LIBRARY)
  if(L_REST)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  else()
    # rm never follows the links into the source tree.
    execute_process(COMMAND rm -rf ${farm})
    foreach(path IN LISTS L_DIRS L_HEADERS)
      velquin_layer_link(${farm} ${path})
    endforeach()
    target_include_directories(${target} PUBLIC ${farm})
  endif()
  target_link_libraries(${target} PUBLIC ${VELQUIN_LAYER_THIRD_PARTY})
  foreach(below IN LISTS L_ON)
    target_link_libraries(${target} PUBLIC app_${below})
  endforeach()
  if(TARGET app_base AND NOT name STREQUAL "base")
    target_precompile_headers(${target} REUSE_FROM app_base)
  else()
    velquin_precompile(${target})
  endif()
endfunction()

# A build of one source against a layer that must fail on the include named
# by forbidden (or succeed when forbidden is empty): a test of the boundary.
function(velquin_layer_probe layer header forbidden)
  string(MAKE_C_IDENTIFIER "${layer}_${header}" id)
  set(source ${CMAKE_BINARY_DIR}/layer_probes/${id}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  add_library(layer_probe_${id} OBJECT EXCLUDE_FROM_ALL ${source})
  set_target_properties(layer_probe_${id} PROPERTIES AUTOMOC OFF)
  target_link_libraries(layer_probe_${id} PRIVATE app_${layer})
  add_test(NAME layer_probe_${id}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layer_probe_${id})
  # One build of the tree at a time: probes that find a layer out of date
  # would otherwise rebuild it side by side and trip over each other's files.
  set_tests_properties(layer_probe_${id} PROPERTIES RESOURCE_LOCK velquin_build_tree)
  if(forbidden)
    string(REPLACE "." "\\." pattern "${forbidden}: No such file or directory")
    set_tests_properties(layer_probe_${id} PROPERTIES PASS_REGULAR_EXPRESSION "${pattern}")
  endif()
endfunction()

# Every header of the app compiles on its own: one generated source per
# header, built without the precompiled header.
function(velquin_add_header_check)
  file(GLOB_RECURSE headers RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/main/*.h ${CMAKE_SOURCE_DIR}/core/*.h
    ${CMAKE_SOURCE_DIR}/features/*.h ${CMAKE_SOURCE_DIR}/l10n/*.h)
  set(sources "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" "_h.cpp" source "${CMAKE_BINARY_DIR}/header_check/${header}")
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(velquin_header_check OBJECT ${sources})
  set_target_properties(velquin_header_check PROPERTIES AUTOMOC OFF)
  target_link_libraries(velquin_header_check PRIVATE app GTest::gtest GTest::gmock Qt6::Test fake_service)
  # Only parsing matters here: no optimisation, debug data or sanitizer code.
  target_compile_options(velquin_header_check PRIVATE -O0 -g0 -fno-sanitize=all)
endfunction()
