# The Windows build: the platform layer, ovo-print and their tests. Boost,
# OpenSSL, libcurl and WebView2 have no mingw-w64 builds in Debian, so the
# relay, pairing, shell and desktop program are left out. Libraries come as
# source: nlohmann/json (header only) from the host, libqrencode from
# Debian's source package (scripts/build-windows.sh fetches it), GoogleTest
# from Debian's googletest sources.
set(VENDARO_QRENCODE_SOURCE "" CACHE PATH "Unpacked libqrencode source (scripts/build-windows.sh fetches it)")
set(VENDARO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source")

add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)

# Only the json headers are copied, so the host's other headers never reach
# the Windows compiler.
find_path(VENDARO_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${VENDARO_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/header-only)
add_library(vendaro_nlohmann_json INTERFACE)
target_include_directories(vendaro_nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/header-only)
add_library(nlohmann_json::nlohmann_json ALIAS vendaro_nlohmann_json)

if(NOT EXISTS ${VENDARO_QRENCODE_SOURCE}/qrencode.h)
  message(FATAL_ERROR "VENDARO_QRENCODE_SOURCE must name the unpacked libqrencode source "
                      "(scripts/build-windows.sh fetches it)")
endif()
set(WITH_TOOLS OFF CACHE BOOL "" FORCE)
set(WITH_TESTS OFF CACHE BOOL "" FORCE)
set(WITHOUT_PNG ON CACHE BOOL "" FORCE)
add_subdirectory(${VENDARO_QRENCODE_SOURCE} ${CMAKE_BINARY_DIR}/qrencode EXCLUDE_FROM_ALL SYSTEM)
target_include_directories(qrencode SYSTEM INTERFACE ${VENDARO_QRENCODE_SOURCE})
set(VENDARO_QRENCODE_TARGET qrencode)

if(VENDARO_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VENDARO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

enable_testing()
add_subdirectory(native/text)
add_subdirectory(native/platform)
add_subdirectory(native/print_helper)
# The desktop program's own bridge commands and the main-PC role.
add_subdirectory(native/app/commands)
# The desktop program's side of the print helper exchange, without the relay
# around it: starting ovo-print and reading its answer line.
add_library(vendaro_print_runner STATIC
  native/printing/helper_runner.cpp native/printing/helper_answer.cpp native/relay/http/json_body.cpp)
target_include_directories(vendaro_print_runner PUBLIC ${PROJECT_SOURCE_DIR}/native)
target_link_libraries(vendaro_print_runner PUBLIC vendaro_platform vendaro_text nlohmann_json::nlohmann_json)
if(VENDARO_BUILD_TESTS)
  add_subdirectory(tests/native/windows)
endif()
