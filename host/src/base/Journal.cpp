// Journal of host calls.
#include "Journal.h"

namespace kvhost {

// Gives each distinct name one number, its position in services_, so that entries hold a number
// instead of a string.
std::uint32_t Journal::ServiceOf(std::string_view service)
{
    // Calls come in runs of the same service.
    if (lastService_ < services_.size() && services_[lastService_] == service)
        return lastService_;
    auto it = serviceIndex_.find(service);
    if (it == serviceIndex_.end()) {
        services_.emplace_back(service);
        // The key views the string inside services_, not the caller's text, which may be gone
        // after the call. Strings in services_ must therefore not move or change while the index
        // is used.
        it = serviceIndex_.emplace(std::string_view(services_.back()), std::uint32_t(services_.size() - 1)).first;
    }
    lastService_ = it->second;
    return lastService_;
}

void Journal::Record(std::string_view service, std::string_view detail)
{
    const std::uint32_t s = ServiceOf(service);
    // The offset is the length of details_ before the append, so this line has to come first: with
    // 2 characters stored, "xyz" is entered as length 3 at offset 2.
    entries_.push_back({s, std::uint32_t(detail.size()), std::uint64_t(details_.size())});
    details_.append(detail);
}

// Spells out only the entries added since the last call: with 3 already spelled and 5 recorded, it
// adds 2. The returned vector is the shared cache, so a later call may move its elements.
const std::vector<JournalEntry>& Journal::Entries() const
{
    spelled_.reserve(entries_.size());
    for (std::size_t k = spelled_.size(); k < entries_.size(); ++k)
        spelled_.push_back({services_[entries_[k].service], std::string(DetailOf(entries_[k]))});
    return spelled_;
}

std::size_t Journal::Count(std::string_view service) const
{
    const auto it = serviceIndex_.find(service);
    if (it == serviceIndex_.end())
        return 0;
    std::size_t n = 0;
    for (const Entry& e : entries_)
        n += e.service == it->second;
    return n;
}

std::string Journal::Text() const
{
    std::string out;
    for (const Entry& e : entries_) {
        out += services_[e.service];
        if (e.detailLength > 0) {
            out += ": ";
            out += DetailOf(e);
        }
        out += '\n';
    }
    return out;
}

// The service names and their numbers stay valid for new entries. spelled_ must be emptied along
// with entries_, or Entries would take new entries for ones already spelled.
void Journal::Clear()
{
    entries_.clear();
    details_.clear();
    spelled_.clear();
}

}  // namespace kvhost
