# The native services: the utility module, the digests, the device code, the block cipher and the two
# ciphers. Only WritablePathDirectories.cpp needs the engine (its writable path); the rest is plain code
# on platform/os.
add_library(services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockCipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LevelLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Md5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rc4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoleDataCipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenSize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sha1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextConversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenCipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WritablePathDirectories.cpp)
target_include_directories(services PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(services PUBLIC hostos engine)
