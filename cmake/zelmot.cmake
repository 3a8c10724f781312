# Build helpers shared by every subsystem folder.

# Same bytes from both builds: no fused multiply-add, UTF-8 sources and literals.
add_compile_options(-ffp-contract=off -finput-charset=UTF-8 -fexec-charset=UTF-8)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>)
add_compile_definitions(FMT_HEADER_ONLY)
if(ZELMOT_TEST_SWITCHES)
  add_compile_definitions(ZELMOT_TEST_SWITCHES)
endif()

if(ZELMOT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZELMOT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
  # Only system DLLs at run time.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # The Windows build sees only the header-only libraries, never all of /usr/include.
  set(ZELMOT_SYSINC ${CMAKE_BINARY_DIR}/sysinc)
  file(MAKE_DIRECTORY ${ZELMOT_SYSINC})
  foreach(dir nlohmann stb fmt)
    if(NOT EXISTS ${ZELMOT_SYSINC}/${dir})
      file(CREATE_LINK /usr/include/${dir} ${ZELMOT_SYSINC}/${dir} SYMBOLIC)
    endif()
  endforeach()
  include_directories(SYSTEM ${ZELMOT_SYSINC})
endif()

set(ZELMOT_IMGUI_DIR ${CMAKE_SOURCE_DIR}/third_party/imgui)

# zelmot_test(name SOURCES ... [LIBS ...] [NATIVE_ONLY] [WINDOWS_ONLY])
# Builds one GoogleTest program. Natively each case is its own CTest test; under Wine the
# program is one test (starting Wine per case would cost more than the cases).
function(zelmot_test name)
  cmake_parse_arguments(T "NATIVE_ONLY;WINDOWS_ONLY" "" "SOURCES;LIBS" ${ARGN})
  if(T_NATIVE_ONLY AND WIN32)
    return()
  endif()
  if(T_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zelmot_gtest)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE ZELMOT_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
