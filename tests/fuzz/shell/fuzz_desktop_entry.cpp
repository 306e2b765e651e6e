// Desktop entries of any content: the program named (and the command run) is either refused
// with a reason or taken, never both, and a taken one is a path or a name found on PATH (never
// empty).

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "shell/programlink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const rv57::Result<QString> link = rv57::ProgramOfDesktopEntry(content);
    if (link.IsOk() ? link.Value().isEmpty() : link.Err().Reason().empty()) std::abort();
    const rv57::Result<rv57::DesktopCommand> command = rv57::CommandOfDesktopEntry(content);
    if (command.IsOk() ? command.Value().program.isEmpty() : command.Err().Reason().empty())
        std::abort();
    return 0;
}
