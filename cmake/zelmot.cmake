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

# The path of the program (ZELMOT_PROGRAM) for a test or benchmark that starts it, built first.
function(zelmot_uses_program target)
  target_compile_definitions(${target} PRIVATE ZELMOT_PROGRAM="$<TARGET_FILE:zelmot>")
  add_dependencies(${target} zelmot)
endfunction()

# How a Windows test runs on the test bed, for the options the test functions below share:
#   DESKTOP: it drives the bed's one desktop (cursor, input, foreground, topmost windows, the
#     screen's pixels), so it runs alone: any other window appearing meanwhile could take the
#     foreground or the pointer.
#   WITHOUT_ENCODER: its process runs on Wine's own mfreadwrite, without the bed's encoder
#     stand-in (Wine takes the overrides from the environment a process starts with, so a
#     Windows test cannot switch them for a child process).
#   WITHOUT_MEDIA_FOUNDATION: mfplat and mfreadwrite turned off, as on a Windows N edition.
function(zelmot_bed_options test)
  cmake_parse_arguments(S "DESKTOP;WITHOUT_ENCODER;WITHOUT_MEDIA_FOUNDATION" "" "" ${ARGN})
  if(S_DESKTOP)
    set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK desktop)
  endif()
  if(S_WITHOUT_ENCODER)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION "WINEDLLOVERRIDES=string_append:\;mfreadwrite=b")
  endif()
  if(S_WITHOUT_MEDIA_FOUNDATION)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
                 "WINEDLLOVERRIDES=string_append:\;mfplat,mfreadwrite=d")
  endif()
endfunction()

set(ZELMOT_BED_OPTIONS DESKTOP WITHOUT_ENCODER WITHOUT_MEDIA_FOUNDATION)

# zelmot_test(name SOURCES ... [LIBS ...] [DEPENDS ...] [NATIVE_ONLY] [WINDOWS_ONLY] [PROGRAM]
#             [DESKTOP] [WITHOUT_ENCODER] [WITHOUT_MEDIA_FOUNDATION])
# Builds one GoogleTest program. Natively each case is its own CTest test; under Wine the
# program is one test (starting Wine per case would cost more than the cases). PROGRAM: it
# starts the program (zelmot_uses_program); DEPENDS: targets it needs built (helpers it
# starts, the bed's stand-ins); the other options as zelmot_bed_options says, under Wine.
function(zelmot_test name)
  cmake_parse_arguments(T "NATIVE_ONLY;WINDOWS_ONLY;PROGRAM;${ZELMOT_BED_OPTIONS}" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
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
  if(T_PROGRAM)
    zelmot_uses_program(${name})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    zelmot_bed_options(${name} ${ARGN})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# zelmot_test_cases(name OF program FILTER pattern [ONLY_HERE] [DESKTOP] [WITHOUT_ENCODER]
#                   [WITHOUT_MEDIA_FOUNDATION])
# Under Wine: the cases of the Windows test `program` that the GoogleTest filter picks, once
# more as a test of their own, in a process started as the options say. ONLY_HERE: the
# program's own test leaves them out.
function(zelmot_test_cases name)
  cmake_parse_arguments(C "ONLY_HERE;${ZELMOT_BED_OPTIONS}" "OF;FILTER" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${C_OF} --gtest_brief=1 --gtest_filter=${C_FILTER})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  zelmot_bed_options(${name} ${ARGN})
  if(C_ONLY_HERE)
    set_property(TEST ${C_OF} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${C_FILTER}")
  endif()
endfunction()

# zelmot_program_test(name SCRIPT script [TIMEOUT seconds] [DESKTOP] [WITHOUT_ENCODER]
#                     [WITHOUT_MEDIA_FOUNDATION])
# Under Wine: a shell script that drives the whole program, called with the program and
# scripts/wine-run (default timeout 300 s).
function(zelmot_program_test name)
  cmake_parse_arguments(P "${ZELMOT_BED_OPTIONS}" "SCRIPT;TIMEOUT" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  if(NOT P_TIMEOUT)
    set(P_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/${P_SCRIPT} $<TARGET_FILE:zelmot>
           ${CMAKE_SOURCE_DIR}/scripts/wine-run)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${P_TIMEOUT})
  zelmot_bed_options(${name} ${ARGN})
endfunction()
