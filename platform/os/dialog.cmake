# GTK 3 (loaded on first use, see GtkLibrary.h) and the file-open dialog on it: a target of its own, built
# against GTK's headers but not linked with GTK, so that no program starts with GTK mapped.
add_library(hostos_dialog STATIC ${CMAKE_CURRENT_LIST_DIR}/GtkLibrary.cpp ${CMAKE_CURRENT_LIST_DIR}/GtkFileDialog.cpp)
target_include_directories(hostos_dialog PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(hostos_dialog SYSTEM PUBLIC ${GTK3_INCLUDE_DIRS})
target_compile_options(hostos_dialog PUBLIC ${GTK3_CFLAGS_OTHER})
target_link_libraries(hostos_dialog PUBLIC ${CMAKE_DL_LIBS})
