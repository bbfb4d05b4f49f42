# The file downloader behind "c_Downloader" (native, no script engine): the downloads and their callables
# on the engine's downloader, the cache names and paths, and the saving of bodies.
add_library(downloader STATIC
  ${CMAKE_CURRENT_LIST_DIR}/c_Downloader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadCachePath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadFileSaver.cpp)
target_include_directories(downloader PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(downloader PUBLIC enginedownloader engine crypto)

# Its script object "c_Downloader".
add_library(downloader_binding STATIC ${CMAKE_CURRENT_LIST_DIR}/c_DownloaderBinding.cpp)
target_link_libraries(downloader_binding PUBLIC downloader jsb)
