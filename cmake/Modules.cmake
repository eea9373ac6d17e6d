# kestrun_checking_pch(TARGET): the checking builds (sanitizers, fuzzing) parse the standard headers a
# library's files share once for the library; the release build compiles each file as it stands.
function(kestrun_checking_pch target)
  if(KESTRUN_SANITIZE OR KESTRUN_FUZZ)
    target_precompile_headers(${target} PRIVATE <cstdint> <cstring> <cstdio> <cstdlib> <cmath> <string>
                              <vector> <algorithm> <memory> <utility> <unordered_map> <map> <functional>)
  endif()
endfunction()

# kestrun_module(NAME DIRS dir... [FILES pattern...] [EXCLUDE prefix...] [LIBS lib...])
# One static library per subsystem; its sources are every .cpp below the given folders, less those whose
# path starts with an EXCLUDE prefix (a folder or the start of file names, as in scripts/layers.txt),
# plus the files that the FILES patterns match. LIBS names the engine library directly below it first,
# then its own external libraries.
function(kestrun_module name)
  cmake_parse_arguments(M "" "" "DIRS;FILES;EXCLUDE;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${M_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  foreach(x ${M_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${x}")
  endforeach()
  foreach(f ${M_FILES})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${f})
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  kestrun_checking_pch(${name})
  if(M_LIBS)
    target_link_libraries(${name} PUBLIC ${M_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KESTRUN_MODULES ${name})
endfunction()

# kestrun_link_engine(TARGET): links the engine. Each library links the one below it (and its own
# external libraries), so linking the top library brings every library in layer order, highest first,
# and each finds what it needs in those after it.
function(kestrun_link_engine target)
  target_link_libraries(${target} PRIVATE kestrun_app)
endfunction()
