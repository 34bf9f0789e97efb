// The system's open facility, recorded per session.
#include "Platform/Launch.h"

#include "Session.h"
#include "SystemOpen.h"

namespace {

struct Opened {
    std::vector<std::string> paths;
};

}  // namespace

namespace Platform {

bool OpenWithDefaultApplication(const char* path)
{
    if (!path || kvhost::InjectedFailure("OpenWithDefaultApplication"))
        return false;
    kvhost::CurrentSession().State<Opened>().paths.emplace_back(path);
    kvhost::Record("OpenWithDefaultApplication", path);
    return true;
}

}  // namespace Platform

namespace kvhost {

const std::vector<std::string>& OpenedDocuments() { return CurrentSession().State<Opened>().paths; }

}  // namespace kvhost
