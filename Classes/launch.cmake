# Window settings from the command line (no engine, no script engine).
add_library(launchsettings STATIC ${CMAKE_CURRENT_LIST_DIR}/LaunchSettings.cpp)
target_include_directories(launchsettings PUBLIC ${PROJECT_SOURCE_DIR})
