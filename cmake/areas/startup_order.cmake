# The code that runs from exec to the sign-in screen is placed together at the
# head of the app library's code, so that a start maps a few hundred pages of
# code instead of pages spread over the whole library. The functions are
# listed in cmake/startup_functions.txt and, after them, those of a signed-in
# session in cmake/session_functions.txt (both written by scripts/startup-order.sh);
# a name that no longer exists matches nothing and costs nothing. The release
# build compiles each function into a section of its own for this (CMakeLists.txt).
if(NOT BUILD_TESTING AND VELQUIN_STARTUP_ORDER)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/startup_functions.txt velquin_startup_functions)
  # Then the code a signed-in session runs on its way through every
  # destination (cmake/session_functions.txt), so that it, too, lies on few
  # pages rather than across the library.
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/session_functions.txt velquin_session_functions)
  list(APPEND velquin_startup_functions ${velquin_session_functions})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/startup_functions.txt
    ${CMAKE_SOURCE_DIR}/cmake/session_functions.txt)
  set(body "")
  foreach(name IN LISTS velquin_startup_functions)
    if(name MATCHES "^(.*)\\.cold$")
      string(APPEND body "    *(.text.unlikely.${CMAKE_MATCH_1})\n")
    else()
      string(APPEND body "    *(.text.${name} .text.startup.${name} .text.unlikely.${name})\n")
    endif()
  endforeach()
  set(VELQUIN_STARTUP_ORDER_SCRIPT ${CMAKE_BINARY_DIR}/startup_order.ld)
  file(CONFIGURE OUTPUT ${VELQUIN_STARTUP_ORDER_SCRIPT}
    CONTENT "SECTIONS\n{\n  .text.startup_path :\n  {\n${body}  }\n}\nINSERT BEFORE .text;\n")
  target_link_options(app PRIVATE -Wl,-T,${VELQUIN_STARTUP_ORDER_SCRIPT})
  set_property(TARGET app APPEND PROPERTY LINK_DEPENDS ${VELQUIN_STARTUP_ORDER_SCRIPT})
endif()
