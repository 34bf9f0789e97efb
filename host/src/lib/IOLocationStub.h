// PROVISIONAL stand-in for IO::Location until the host's IO layer provides it:
// a path inside the session. Only the library manager's bridge files include it;
// replace this include by the IO layer's header when that lands.
#pragma once
#include <filesystem>

namespace IO {
class Location {
public:
    Location() = default;
    explicit Location(std::filesystem::path p) : path(std::move(p)) {}
    std::filesystem::path path;
};
}  // namespace IO
