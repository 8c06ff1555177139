#include "snmp/MibBrowser.h"

#include <cstddef>
#include <cstdint>
#include <string>

// MIB text through the parser with imports recorded only (nothing is read from disk), then
// everything that walks what was built: listings, the pending list, selections and reset.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    snmp::MibBrowser browser;
    snmp::InlineBuffer answer;
    browser.HandleConfig("AutoLoadMibs", "false", answer);
    browser.HandleConfig("CacheDescriptions", size % 2 ? "true" : "false", answer);
    browser.ParseText(text.c_str());
    browser.SelectNode("");
    browser.ListSuccessors();
    browser.ListTraps();
    browser.HandleConfig("UndefinedSymbols", nullptr, answer);
    // A selection made of the input's first line, strict and not.
    const std::string line = text.substr(0, text.find('\n'));
    browser.SetStrictSelection(size % 3 == 0);
    if (browser.SelectNode(line.c_str()) == 0) {
        browser.SelectedOid();
        browser.SelectedDescription();
        browser.ListChildren();
        browser.HandleConfig("ReturnEnumValues", nullptr, answer);
    }
    browser.ParseText(text.c_str()); // the same modules again: cached, merged or refused
    browser.ResetBrowser();
    return 0;
}
