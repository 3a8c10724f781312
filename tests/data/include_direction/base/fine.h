#include "base/text_encoding.h"
#include <windows.h>
#include <wrl/client.h>
// #include "main/app_state.h" in a comment is no include
