# The application: start-up, module order, and the program.
add_library(appcore STATIC
  ${CMAKE_CURRENT_LIST_DIR}/WinAppDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientBindings.cpp)
target_include_directories(appcore PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(appcore PUBLIC launchsettings scripthost pcdevice sysargv_binding downloader_binding
  jshelper_binding ziphelper_binding clientsocket_binding httpclientsocket_binding vavi_binding voice jsb engine)

add_executable(gamehost ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(gamehost PRIVATE appcore directorywatch)
