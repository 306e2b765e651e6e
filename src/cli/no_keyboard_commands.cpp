/*
 * Supplies an empty keyboard command list, so main offers none.
 */
#include "cli/cli.h"

namespace rv57 {
std::vector<CliCommand> KeyboardCommands() { return {}; }
}  // namespace rv57
