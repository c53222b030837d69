// INI files are user-editable: any bytes must parse, edit and re-read without a fault, and a value
// written must read back.
#include "platform/ini.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::IniDocument doc(bytes);
    for (const std::string& name : doc.sectionNames()) {
        doc.section(name);
        doc.get(name, "COM");
    }
    if (doc.set("Settings", "COM", "7") && platform::IniDocument(doc.text()).get("settings", "com") != "7")
        __builtin_trap();
    doc.removeKey("Settings", "COM");
    doc.removeSection("Show");
    return 0;
}
