# The folders of our own code are layers. Each line names a folder and the
# folders its code may include, lowest layers first ("lib": the libraries of
# lib/). A folder's library links the libraries of exactly those folders, so
# nothing links upward; the structure test (tests/structure) checks every
# include and every folder's link line against this table. This is the one
# place where the layers are written down.
set(PAGINOR_LAYERS
  "base: lib"
  "layout: base lib"
  "template: base lib"
  "ofd/xml: base lib"
  "ofd/archive: base lib"
  "ofd/fetch: ofd/archive base lib"
  "ofd/model: ofd/fetch ofd/archive ofd/xml layout base lib"
  "ofd/render: ofd/model ofd/fetch ofd/xml layout base lib"
  "ofd/parts: ofd/model ofd/archive ofd/xml base lib"
  "run: ofd/parts ofd/render ofd/model ofd/fetch ofd/archive ofd/xml template layout base lib"
  "app: run ofd/parts ofd/render ofd/model ofd/fetch ofd/archive ofd/xml template layout base lib")

# The library target of a folder: paginor_ and the folder, "/" as "_".
function(paginor_layer_target folder variable)
  string(REPLACE "/" "_" name "${folder}")
  set(${variable} "paginor_${name}" PARENT_SCOPE)
endfunction()

# paginor_layer(<folder> SOURCES ... LIBS ...): the folder's static library,
# linked (publicly) to the libraries of the folders the table lets it use and
# to the given libraries (those of lib/ and third-party ones).
function(paginor_layer folder)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  set(uses "")
  foreach(line IN LISTS PAGINOR_LAYERS)
    if(line MATCHES "^${folder}: (.*)$")
      string(REPLACE " " ";" uses "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT uses)
    message(FATAL_ERROR "paginor_layer: ${folder} is not in PAGINOR_LAYERS")
  endif()
  paginor_layer_target(${folder} target)
  add_library(${target} STATIC ${L_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(used IN LISTS uses)
    if(NOT used STREQUAL "lib")
      paginor_layer_target(${used} usedTarget)
      target_link_libraries(${target} PUBLIC ${usedTarget})
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC ${L_LIBS})
  paginor_warnings(${target})
  set(PAGINOR_LAYER_TARGET ${target} PARENT_SCOPE)
endfunction()
