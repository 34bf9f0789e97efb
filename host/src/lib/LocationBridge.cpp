// The one place where the library manager builds and reads IO::Location.
#include "IOLocationStub.h"
#include "SessionLibrary.h"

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
