// The one place where the library manager builds and reads IO::Location.
// PROVISIONAL: a stand-in IO::Location holding a path, until the host's IO
// layer provides the class; then this file keeps only the three helpers.
#include "SessionLibrary.h"

namespace IO {
class Location {
public:
    explicit Location(std::filesystem::path p) : path(std::move(p)) {}
    std::filesystem::path path;
};
}  // namespace IO

namespace kvhost::lib {

IO::Location* NewLocation(const std::filesystem::path& path) { return new IO::Location(path); }

bool PathOf(const IO::Location* location, std::filesystem::path& path)
{
    if (!location)
        return false;
    path = location->path;
    return true;
}

void DeleteLocation(IO::Location*& location)
{
    delete location;
    location = nullptr;
}

}  // namespace kvhost::lib
