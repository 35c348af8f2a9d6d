# The helpers of common_paths: a library that fills its own path table (the test loads it from
# another folder than the program's) and a small program for RunAndWait to start.
add_library(common_paths_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/paths_probe.cpp)
kivo_target_defaults(common_paths_probe)
target_link_libraries(common_paths_probe PRIVATE kivo_common)
set_target_properties(common_paths_probe PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_executable(common_paths_child ${CMAKE_CURRENT_LIST_DIR}/paths_child.cpp)
kivo_target_defaults(common_paths_child)
set_target_properties(common_paths_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(common_paths common_paths_probe common_paths_child)
