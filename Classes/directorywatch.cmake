# The directory watcher (nothing in the program starts it; the exit road stops it).
add_library(directorywatch STATIC ${CMAKE_CURRENT_LIST_DIR}/DirectoryWatch.cpp)
target_include_directories(directorywatch PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(directorywatch PUBLIC scripthost engine hostos Threads::Threads)
