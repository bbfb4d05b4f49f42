# The server message codec and fragment reassembly: plain native code on zlib only, used by the client
# socket and by the codec's tests, fuzzers and benchmarks.
add_library(msgcodec STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MsgCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MsgPacket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PacketReassembler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FragmentWriter.cpp)
target_include_directories(msgcodec PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(msgcodec PUBLIC ZLIB::ZLIB)
