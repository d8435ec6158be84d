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

#include "platform/clock.h"
#include "platform/cpu_features.h"
#include "platform/debug_output.h"
#include "platform/exec_memory.h"
#include "platform/file_replace.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/process_recorder.h"
#include "platform/single_instance.h"
#include "platform/text_encoding.h"
#include "platform/thread.h"
