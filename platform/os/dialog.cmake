# The file-open dialog on GTK 3, a target of its own so that only what shows a dialog links GTK.
add_library(hostos_dialog STATIC ${CMAKE_CURRENT_LIST_DIR}/GtkFileDialog.cpp)
target_include_directories(hostos_dialog PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hostos_dialog PUBLIC PkgConfig::GTK3)
