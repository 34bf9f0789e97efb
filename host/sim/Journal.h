// What the add-on asked the host to do, in order, for tests and the runner's report.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kvhost {

struct JournalEntry {
    std::string service;  // the host call or subsystem, e.g. "ACAPI_Element_Create"
    std::string detail;   // a short human-readable account
};

class Journal {
public:
    void Record(std::string_view service, std::string_view detail = {});
    const std::vector<JournalEntry>& Entries() const { return entries_; }
    // Number of entries whose service equals `service`.
    std::size_t Count(std::string_view service) const;
    bool Contains(std::string_view service) const { return Count(service) > 0; }
    // Whole journal as text, one line per entry, for failure messages.
    std::string Text() const;
    void Clear() { entries_.clear(); }

private:
    std::vector<JournalEntry> entries_;
};

}  // namespace kvhost
