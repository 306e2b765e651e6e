#pragma once
// Other modes of an X11 test program (tests/support/x11main.cpp): a test may start its own
// program again as a helper process, `program OPTION ARG...`, on the display the test runs on.
// Such a run does the mode's work instead of starting a server and running the tests.

namespace rv57::test {

using X11TestMode = int (*)(int argc, char** argv);

// Registers `run` for the command line `program option ...` (from a static initialiser);
// returns true so that the registration can initialise a constant.
bool RegisterX11TestMode(const char* option, X11TestMode run);

}  // namespace rv57::test
