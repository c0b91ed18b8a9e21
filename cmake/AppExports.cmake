# Writes the version script of the app library: the host's entry, the app
# symbols that the media module's objects leave undefined, and the static
# data of inline code that the module defines too (so that the module binds
# to the app's one copy). Everything else stays local to the library.
#   cmake -DNM=<nm> -DOUT=<map> -DOBJECTS=<objects;...> -P AppExports.cmake
execute_process(COMMAND ${NM} --format=posix ${OBJECTS}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on the media module's objects")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(names velquinAppEntry)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_.$]+) ([A-Za-z]) ")
    set(name ${CMAKE_MATCH_1})
    set(type ${CMAKE_MATCH_2})
    if((type STREQUAL "U" AND name MATCHES "7velquin") OR type STREQUAL "u" OR type STREQUAL "V")
      list(APPEND names ${name})
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(JOIN names ";\n    " body)
set(script "{\n  global:\n    ${body};\n  local: *;\n};\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL script)
    return()
  endif()
endif()
file(WRITE ${OUT} "${script}")
