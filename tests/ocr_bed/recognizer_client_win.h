// The stand-in's side of the loopback service (recognizer_service.py): sends one image and
// takes back its lines. Runs on the recognition's own thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace zelmot::ocr_bed {

// Bgra8 pixels, rows from the top; engine_languages is "eng", "rus" or "rus+eng". Fails with
// the HRESULT to report: the socket's error, or the one the service names.
std::expected<std::vector<std::wstring>, HRESULT> recognize_on_host(std::span<const uint8_t> pixels, int32_t width,
                                                                    int32_t height,
                                                                    const std::string& engine_languages);

// Tells the developer why the stand-in refused: on standard error and the debugger's output.
void complain(const std::string& text);

}  // namespace zelmot::ocr_bed
