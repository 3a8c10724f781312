# The system's stb_image (2.27) lets the JPEG bit readers take more bits than they have: on
# a damaged stream the bit count goes negative and the next refill shifts by 32 or more.
# The image decoders include a copy whose refill starts again from an empty buffer there;
# configuring fails when the header no longer has the expected shape.
set(stb_in /usr/include/stb/stb_image.h)
set(stb_out ${CMAKE_BINARY_DIR}/stb-checked/stb/stb_image.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stb_in} ${CMAKE_CURRENT_LIST_FILE})
file(READ ${stb_in} stb_text)

function(stb_replace old new)
  string(FIND "${stb_text}" "${old}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "stb_image.h: expected text not found: ${old}")
  endif()
  string(REPLACE "${old}" "${new}" replaced "${stb_text}")
  set(stb_text "${replaced}" PARENT_SCOPE)
endfunction()

# A refill after the readers took more bits than there were starts from an empty buffer
# (what was taken past the end read as zeros either way), so its shifts stay below 32.
stb_replace("static void stbi__grow_buffer_unsafe(stbi__jpeg *j)
{
   do {"
            "static void stbi__grow_buffer_unsafe(stbi__jpeg *j)
{
   if (j->code_bits < 0) { j->code_buffer = 0; j->code_bits = 0; }
   do {")

# Still a system header: its own warnings are not ours.
file(WRITE ${stb_out}.new "#pragma GCC system_header\n${stb_text}")
file(COPY_FILE ${stb_out}.new ${stb_out} ONLY_IF_DIFFERENT)
set(ZELMOT_STB_CHECKED_INCLUDE ${CMAKE_BINARY_DIR}/stb-checked)
