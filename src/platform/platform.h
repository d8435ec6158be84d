#pragma once
// The platform layer: everything the runtime needs of the machine, in our own words. No other folder
// includes an SDL, ImGui, FreeType or system header for these services; they come through here.
//
//   text_encoding.h    CP932 <-> UTF-8, character-boundary truncation
//   debug_output.h     the debug sink (stderr as UTF-8, replaceable and capturable)
//   message_box.h      message boxes through a replaceable handler
//   clock.h            the wrapping millisecond clock (injectable), sleep, local time
//   thread.h           suspended-start threads, semaphores, re-entrant locks
//   single_instance.h  the one-instance guard
//   process.h          module path, current folder, exit, relaunch, opening links
//   process_recorder.h launch and exit recorders for tests and the headless backend
//   file_replace.h     replacing kept files by writing beside them and renaming
//   exec_memory.h      write-then-seal memory for generated code
//   cpu_features.h     processor features, with an override for tests
//   path_resolver.h    title paths (`\`, any case, CP932) to files on disk
//   device_context.h   software device contexts over pixel buffers
//   geometry.h         rectangles and points
//   window.h           windows, procedures, messages, frame buffers, cursors
//   menu.h             menus by command id and accelerators
//   dialog.h           modal dialogs from templates, controls by id
//   display.h          display modes, full screen, picture fitting
//   input.h            key state by key code, mouse state
//   cursor.h           cursor files
//   headless.h         the test backend; sdl_backend.h the real one

#include "platform/clock.h"
#include "platform/cpu_features.h"
#include "platform/cursor.h"
#include "platform/debug_output.h"
#include "platform/device_context.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/exec_memory.h"
#include "platform/file_replace.h"
#include "platform/geometry.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/path_resolver.h"
#include "platform/process.h"
#include "platform/process_recorder.h"
#include "platform/single_instance.h"
#include "platform/text_encoding.h"
#include "platform/thread.h"
#include "platform/window.h"
