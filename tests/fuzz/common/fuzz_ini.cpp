// INI texts come from files the user or a skin author wrote: any bytes must parse, and a
// document must survive a write and a re-parse with the written key readable.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "common/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    rv57::IniDocument doc = rv57::IniDocument::Parse(text);
    for (const auto& section : doc.Sections())
        for (const auto& key : doc.Keys(section)) (void)doc.ReadInteger(section, key, 0);
    doc.Write("Fuzz", "Key", "42");
    const rv57::IniDocument again = rv57::IniDocument::Parse(doc.Serialize());
    if (again.ReadInteger("fuzz", "KEY", -1) != 42) std::abort();
    return 0;
}
