#pragma once
// The platform layer: everything the runtime needs of the machine, in our own words. No other folder
// includes an SDL, ImGui, FreeType or system header for these services; they come through here.
//
//   text_encoding.h  CP932 <-> UTF-8, character-boundary truncation
//   debug_output.h   the debug sink (stderr as UTF-8, replaceable and capturable)
//   message_box.h    message boxes through a replaceable handler
//   window.h         windows, procedures, messages, frame buffers, cursors
//   menu.h           menus by command id and accelerators
//   dialog.h         modal dialogs from templates, controls by id
//   display.h        display modes, full screen, picture fitting
//   input.h          key state by key code, mouse state
//   cursor.h         cursor files
//   headless.h       the test backend; sdl_backend.h the real one

#include "platform/cursor.h"
#include "platform/debug_output.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "platform/window.h"
