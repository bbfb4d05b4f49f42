# Warning level and sanitizer flags shared by every target.
add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports every JS::Rooted as a dangling pointer.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-dangling-pointer>)
endif()
# The script engine's headers refuse DEBUG; never define it.
add_compile_definitions($<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)

option(HOST_THREAD_SANITIZE "Build with ThreadSanitizer (the tree that runs the tests marked TSAN)" OFF)
if(HOST_SANITIZE AND HOST_THREAD_SANITIZE)
  message(FATAL_ERROR "HOST_SANITIZE and HOST_THREAD_SANITIZE cannot be combined")
endif()
if(HOST_THREAD_SANITIZE)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(HOST_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer needs clang; the fuzz targets are built only there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(HOST_FUZZ ON)
else()
  set(HOST_FUZZ OFF)
endif()
