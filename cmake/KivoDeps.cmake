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
kivo_import_static(kivo::cjson ${KIVO_DEPS_PREFIX}/lib/libcjson.a ${KIVO_DEPS_PREFIX}/include)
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
