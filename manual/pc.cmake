# The PC device and its script binding ("pc.PcDevice").
add_library(pcdevice STATIC ${CMAKE_CURRENT_LIST_DIR}/PcDevice.cpp ${CMAKE_CURRENT_LIST_DIR}/jsb_pc_auto.cpp)
target_include_directories(pcdevice PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pcdevice PUBLIC jsb hostos_dialog)
