#pragma once
// The platform layer: everything the runtime needs of the machine, in our own words. No other folder
// includes an SDL, ImGui, FreeType or system header for these services; they come through here.
//
//   text_encoding.h  CP932 <-> UTF-8, character-boundary truncation
//   debug_output.h   the debug sink (stderr as UTF-8, replaceable and capturable)
//   message_box.h    message boxes through a replaceable handler

#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
