# Project-wide compile rules and the helpers that declare deliverables and tests.

set(KIVO_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# Sources are UTF-8; every narrow literal lands in the binary as GBK (code page 936).
set(KIVO_CHARSET -finput-charset=UTF-8 -fexec-charset=GBK)

function(kivo_target_defaults target)
  target_compile_options(${target} PRIVATE ${KIVO_WARNINGS} ${KIVO_CHARSET})
  target_compile_definitions(${target} PRIVATE WINVER=0x0501 _WIN32_WINNT=0x0501 _WIN32_IE=0x0600
                             __USE_MINGW_ANSI_STDIO=1)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

# kivo_deliverable(name EXE|GUI|DLL SOURCES ... [RC file.rc] [DEF file.def] [LIBS ...])
# Builds one shipped module into the program directory.
function(kivo_deliverable name kind)
  cmake_parse_arguments(D "" "RC;DEF" "SOURCES;LIBS" ${ARGN})
  set(srcs ${D_SOURCES})
  if(D_RC)
    list(APPEND srcs ${D_RC})
  endif()
  if(kind STREQUAL "DLL")
    add_library(${name} SHARED ${srcs})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
    if(D_DEF)
      target_sources(${name} PRIVATE ${D_DEF})
      target_link_options(${name} PRIVATE -Wl,--enable-stdcall-fixup)
    endif()
  else()
    add_executable(${name} ${srcs})
    if(kind STREQUAL "GUI")
      set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
    endif()
  endif()
  kivo_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${KIVO_PROGRAM_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${KIVO_PROGRAM_DIR})
  set_property(GLOBAL APPEND PROPERTY KIVO_DELIVERABLES ${name})
endfunction()

# kivo_unit_test(name SOURCES ... [LIBS ...] [LABELS ...] [LOCK resource...])
# A GoogleTest executable run under Wine inside the shared test prefix.
function(kivo_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kivo_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kivo_testkit GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels unit)
  if(T_LABELS)
    set(labels ${T_LABELS})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    FIXTURES_REQUIRED wineprefix
    ENVIRONMENT "${KIVO_TEST_ENV}"
    TIMEOUT 300)
  # Window tests share one display, cursor and foreground window: one at a time.
  set(locks ${T_LOCK})
  if("ui" IN_LIST labels)
    list(APPEND locks uidisplay)
  endif()
  if(locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()
