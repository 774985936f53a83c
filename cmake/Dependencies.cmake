# Debian packages installed by scripts/setup.sh, and Yoga built from its sources.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(HARFBUZZ_SUBSET REQUIRED IMPORTED_TARGET harfbuzz-subset)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
# Small C libraries without state shared with other libraries are linked
# from their archives: every shared library costs each run its loading and
# relocation, a good part of a one-page conversion.
foreach(name GUMBO UUID)
  string(TOLOWER ${name} lower)
  find_library(${name}_ARCHIVE lib${lower}.a REQUIRED)
  set_target_properties(PkgConfig::${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${${name}_ARCHIVE}")
endforeach()
find_package(nlohmann_json 3.11 REQUIRED)
# The binary's allocator, linked from Debian's position-independent archive:
# no library to load at start, and the executable's malloc comes first for
# every library. Sanitizers and fuzzing bring their own malloc, so those
# builds keep the C library's.
if(PAGINOR_SANITIZE OR PAGINOR_FUZZ)
  set(PAGINOR_JEMALLOC OFF)
else()
  set(PAGINOR_JEMALLOC ON)
  find_library(JEMALLOC_LIBRARY libjemalloc_pic.a REQUIRED)
  add_library(jemalloc_lib INTERFACE)
  target_link_libraries(jemalloc_lib INTERFACE ${JEMALLOC_LIBRARY} Threads::Threads ${CMAKE_DL_LIBS} m)
endif()

find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
add_library(zint_lib INTERFACE)
target_include_directories(zint_lib INTERFACE ${ZINT_INCLUDE_DIR})
target_link_libraries(zint_lib INTERFACE ${ZINT_LIBRARY})

find_path(STB_INCLUDE_DIR stb_image_write.h PATHS /usr/include/stb REQUIRED)
find_library(STB_LIBRARY libstb.a REQUIRED)
add_library(stb_lib INTERFACE)
target_include_directories(stb_lib INTERFACE ${STB_INCLUDE_DIR})
target_link_libraries(stb_lib INTERFACE ${STB_LIBRARY})

if(NOT EXISTS "${PAGINOR_YOGA_DIR}/yoga/Yoga.h")
  message(FATAL_ERROR "Yoga not found in ${PAGINOR_YOGA_DIR}: run scripts/setup.sh first")
endif()
file(GLOB_RECURSE YOGA_SOURCES CONFIGURE_DEPENDS "${PAGINOR_YOGA_DIR}/yoga/*.cpp")
add_library(yoga STATIC ${YOGA_SOURCES})
target_include_directories(yoga SYSTEM PUBLIC "${PAGINOR_YOGA_DIR}")
target_compile_options(yoga PRIVATE -w)

# libxml2 and libcurl are opened with dlopen when first needed (lib/lazyxml,
# ofd/fetch/curl_library.cpp), by the run-time name (SONAME) of the very file found
# here: a library whose name changes with an upgrade then changes the build,
# instead of failing the first run that needs it.
function(paginor_soname variable library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library}
                  OUTPUT_VARIABLE dump RESULT_VARIABLE failed ERROR_QUIET)
  string(REGEX MATCH "SONAME[ \t]+([^ \t\r\n]+)" found "${dump}")
  if(failed OR NOT found)
    message(FATAL_ERROR "cannot read the run-time name of ${library} (with ${CMAKE_OBJDUMP})")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
list(GET LIBXML2_LINK_LIBRARIES 0 LIBXML2_FILE)
list(GET LIBCURL_LINK_LIBRARIES 0 LIBCURL_FILE)
paginor_soname(LIBXML2_SONAME ${LIBXML2_FILE})
paginor_soname(LIBCURL_SONAME ${LIBCURL_FILE})
message(STATUS "Opened on first use: ${LIBXML2_SONAME} ${LIBCURL_SONAME}")
