# The WebAssembly build (CMake preset `web`, configured through emcmake): what Debian ships as native
# libraries or CMake packages is given here as the same target names, so the project's own
# CMakeLists stay as they are. Nothing here is read by a native build.

# Every reader of outside data reports through exceptions (the JSON library's among them).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# C++20 coroutines through this emscripten's <experimental/coroutine> (cmake/web/include/coroutine);
# clang 14 warns at each coroutine that the experimental traits go away in clang 15, which this
# toolchain is not.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/cmake/web/include)
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Header-only libraries from Debian, each through a folder that links to it alone: putting
# /usr/include itself on the path would mix the native C library into emscripten's.
set(RUNNER_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${RUNNER_WEB_INCLUDE})
foreach(lib nlohmann glm stb)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "web build: /usr/include/${lib} is missing (bash scripts/setup.sh installs it)")
  endif()
  if(NOT EXISTS ${RUNNER_WEB_INCLUDE}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${RUNNER_WEB_INCLUDE}/${lib} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${RUNNER_WEB_INCLUDE})
add_library(glm::glm INTERFACE IMPORTED GLOBAL)
target_include_directories(glm::glm SYSTEM INTERFACE ${RUNNER_WEB_INCLUDE})

add_library(stb_web STATIC ${CMAKE_SOURCE_DIR}/cmake/web/stb_impl.cpp)
target_include_directories(stb_web SYSTEM PUBLIC ${RUNNER_WEB_INCLUDE})
target_compile_options(stb_web PRIVATE -w)
add_library(PkgConfig::STB INTERFACE IMPORTED GLOBAL)
target_link_libraries(PkgConfig::STB INTERFACE stb_web)

# The renderers' OpenGL is WebGL2 (OpenGL ES 3.0) in the browser; the name is the native loader's.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)
target_link_options(PkgConfig::EPOXY INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

add_subdirectory(${CMAKE_SOURCE_DIR}/third_party/bullet3 ${CMAKE_BINARY_DIR}/third_party/bullet3)
add_library(PkgConfig::BULLET INTERFACE IMPORTED GLOBAL)
target_link_libraries(PkgConfig::BULLET INTERFACE bullet3_vendored)

# emcmake names node with --experimental-wasm-threads, which node 20 refuses; the tests need no
# threads, so plain node runs them.
find_program(RUNNER_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${RUNNER_NODE})

# Programs run under node see the real filesystem, so --content, --settings and --trace work as
# natively; the wasm sits inside the .js (this emscripten's loader cannot fetch a file under node).
set(RUNNER_WEB_NODE_LINK -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=1)

if(RUNNER_TESTS)
  set(gtest_src /usr/src/googletest)
  if(NOT EXISTS ${gtest_src}/googletest/src/gtest-all.cc)
    message(FATAL_ERROR "web build: ${gtest_src} is missing (Debian's googletest package)")
  endif()
  add_library(gtest_web STATIC ${gtest_src}/googletest/src/gtest-all.cc
    ${gtest_src}/googlemock/src/gmock-all.cc)
  target_include_directories(gtest_web SYSTEM PUBLIC ${gtest_src}/googletest/include
    ${gtest_src}/googlemock/include)
  target_include_directories(gtest_web PRIVATE ${gtest_src}/googletest ${gtest_src}/googlemock)
  target_compile_options(gtest_web PRIVATE -w)
  set_target_properties(gtest_web PROPERTIES UNITY_BUILD OFF)
  add_library(gtest_main_web STATIC ${gtest_src}/googletest/src/gtest_main.cc)
  target_link_libraries(gtest_main_web PUBLIC gtest_web)
  add_library(GTest::gtest INTERFACE IMPORTED GLOBAL)
  target_link_libraries(GTest::gtest INTERFACE gtest_web)
  add_library(GTest::gmock INTERFACE IMPORTED GLOBAL)
  target_link_libraries(GTest::gmock INTERFACE gtest_web)
  add_library(GTest::gtest_main INTERFACE IMPORTED GLOBAL)
  target_link_libraries(GTest::gtest_main INTERFACE gtest_main_web)
endif()
