# What a build without tests ships carries its code alone: each program's and
# library's debug information moves to <file>.debug beside it, which gdb,
# valgrind and the symbolizers find through the link the file keeps to it.
# The symbol table stays, so crash reports still name functions.
if(NOT BUILD_TESTING AND CMAKE_OBJCOPY AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  function(velquin_split_debug_info)
    foreach(target Velquin app velquin_media velquin_keys)
      if(TARGET ${target})
        add_custom_command(TARGET ${target} POST_BUILD
          COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
          COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
                  $<TARGET_FILE:${target}>
          COMMENT "Moving the debug information of ${target} beside it"
          VERBATIM)
      endif()
    endforeach()
  endfunction()
  # The targets of areas included after this file exist by then.
  cmake_language(DEFER CALL velquin_split_debug_info)
endif()
