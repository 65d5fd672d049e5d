#pragma once

#include <initializer_list>

// Ends the application's event loop, as an ordinary quit, when one of the
// given signals arrives (SIGTERM and SIGINT from `kill` or a terminal,
// SIGHUP from the end of a desktop session).  The signal handler only writes
// a byte to a pipe; the quit itself runs on the event loop's thread, so
// everything that follows a quit (stopping the core, writing settings) runs
// as it does when the program ends by itself.
namespace QuitSignals {

// Called once, after the application object exists.  False when the pipe
// or a handler cannot be set up.
bool install(std::initializer_list<int> quitSignals);

} // namespace QuitSignals
