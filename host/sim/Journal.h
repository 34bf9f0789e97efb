// What the add-on asked the host to do, in order, for tests and the runner's report.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvhost {

struct JournalEntry {
    std::string service;  // the host call or subsystem, e.g. "ACAPI_Element_Create"
    std::string detail;   // a short human-readable account
};

// An import records an entry per element: the entries are kept as a service number and a
// place in one text of all details, and spelled out as JournalEntry only when asked for.
class Journal {
public:
    void Record(std::string_view service, std::string_view detail = {});
    const std::vector<JournalEntry>& Entries() const;
    // Number of entries whose service equals `service`.
    std::size_t Count(std::string_view service) const;
    bool Contains(std::string_view service) const { return Count(service) > 0; }
    // Whole journal as text, one line per entry, for failure messages.
    std::string Text() const;
    void Clear();

private:
    struct Entry {
        std::uint32_t service;
        std::uint32_t detailLength;
        std::uint64_t detailAt;
    };
    std::uint32_t ServiceOf(std::string_view service);
    std::string_view DetailOf(const Entry& e) const { return std::string_view(details_).substr(e.detailAt, e.detailLength); }

    std::vector<Entry> entries_;
    std::string details_;
    std::deque<std::string> services_;  // a deque: the index's views stay put as it grows
    std::unordered_map<std::string_view, std::uint32_t> serviceIndex_;
    std::uint32_t lastService_ = ~std::uint32_t(0);
    mutable std::vector<JournalEntry> spelled_;  // the first entries_ spelled out
};

}  // namespace kvhost
