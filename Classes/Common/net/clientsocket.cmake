# The game-server connection: the client socket on the codec and the update list (native, no script
# engine).
add_library(clientsocket STATIC ${CMAKE_CURRENT_LIST_DIR}/ClientSocket.cpp)
target_include_directories(clientsocket PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(clientsocket PUBLIC updatelist msgcodec hostos engine)
