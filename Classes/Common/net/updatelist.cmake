# The per-frame update list that CClientSocket.update(dt) drives; shared by the sockets and the HTTP
# manager, so it depends on nothing of theirs.
add_library(updatelist STATIC ${CMAKE_CURRENT_LIST_DIR}/UpdateList.cpp)
target_include_directories(updatelist PUBLIC ${PROJECT_SOURCE_DIR})
