# Target-side dependencies from the setup script's cache, and GoogleTest from Debian's sources.

function(kivo_import_static name lib incdir)
  if(NOT EXISTS ${lib})
    message(FATAL_ERROR "${lib} is missing: run scripts/setup.sh first")
  endif()
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${lib}
                        INTERFACE_INCLUDE_DIRECTORIES ${incdir})
endfunction()

kivo_import_static(kivo::crypto ${KIVO_DEPS_PREFIX}/lib/libcrypto.a ${KIVO_DEPS_PREFIX}/include)
set_property(TARGET kivo::crypto PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)
kivo_import_static(kivo::ssl ${KIVO_DEPS_PREFIX}/lib/libssl.a ${KIVO_DEPS_PREFIX}/include)
set_property(TARGET kivo::ssl PROPERTY INTERFACE_LINK_LIBRARIES kivo::crypto)
# cJSON's object marks its functions for export; a library that links it must not export them, so
# the modules link a copy without the export directives.
set(_kivo_cjson ${CMAKE_BINARY_DIR}/deps/libcjson.a)
if(NOT EXISTS ${_kivo_cjson} OR ${KIVO_DEPS_PREFIX}/lib/libcjson.a IS_NEWER_THAN ${_kivo_cjson})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/deps)
  execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.drectve ${KIVO_DEPS_PREFIX}/lib/libcjson.a
                  ${_kivo_cjson} RESULT_VARIABLE _kivo_rc)
  if(NOT _kivo_rc EQUAL 0)
    message(FATAL_ERROR "cannot make ${_kivo_cjson}")
  endif()
endif()
kivo_import_static(kivo::cjson ${_kivo_cjson} ${KIVO_DEPS_PREFIX}/include)
kivo_import_static(kivo::minizip ${KIVO_DEPS_PREFIX}/lib/libminizip.a ${KIVO_DEPS_PREFIX}/include/minizip)
find_library(KIVO_ZLIB NAMES libz.a z REQUIRED)
set_property(TARGET kivo::minizip PROPERTY INTERFACE_LINK_LIBRARIES ${KIVO_ZLIB})

set(GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main gmock gmock_main)
  target_link_options(${t} INTERFACE -static)
endforeach()
