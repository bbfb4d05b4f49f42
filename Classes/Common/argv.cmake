# The command-line store (no script engine).
add_library(sysargv STATIC ${CMAKE_CURRENT_LIST_DIR}/c_SystemArgv.cpp)
target_include_directories(sysargv PUBLIC ${PROJECT_SOURCE_DIR})
