// Journal of host calls.
#include "Journal.h"

namespace kvhost {

void Journal::Record(std::string_view service, std::string_view detail)
{
    entries_.push_back({std::string(service), std::string(detail)});
}

std::size_t Journal::Count(std::string_view service) const
{
    std::size_t n = 0;
    for (const auto& e : entries_)
        n += e.service == service;
    return n;
}

std::string Journal::Text() const
{
    std::string out;
    for (const auto& e : entries_) {
        out += e.service;
        if (!e.detail.empty()) {
            out += ": ";
            out += e.detail;
        }
        out += '\n';
    }
    return out;
}

}  // namespace kvhost
