// Going to a story: the story command's go-to action.
#include "API/Database.h"

#include "Session.h"
#include "db/Store.h"

#include <string>

using namespace kvhost::db;

// Makes the story with the given index the active one and records the call; an index no story
// carries leaves the project unchanged and returns APIERR_BADINDEX.
GSErrCode ACAPI_Environment_GoToStory(Int16 index)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Environment_GoToStory"))
        return *f;
    Project& p = GetProject();
    for (const Story& s : p.stories)
        if (s.index == index) {
            p.actStory = index;
            kvhost::Record("ACAPI_Environment_GoToStory", std::to_string(index));
            return NoError;
        }
    return APIERR_BADINDEX;
}
