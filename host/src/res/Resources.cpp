// Loading the add-on's embedded resources and the string-list calls.
#include "ResourceStore.h"

#include "API/HostErrors.h"
#include "API/Resources.h"
#include "Session.h"

namespace kvhost::res {

ResourceStore& Store() { return CurrentSession().State<ResourceStore>(); }

const nlohmann::json* Find(const std::string& type, Int32 id)
{
    auto& all = Store().resources;
    auto it = all.find({type, id});
    return it == all.end() ? nullptr : &it->second;
}

namespace {

// Resources are keyed by 32-bit ids: a larger one would alias another.
bool IdInRange(const nlohmann::json& id)
{
    if (id.is_number_unsigned())
        return id.get<UInt64>() <= UInt64(INT32_MAX);
    const Int64 v = id.get<Int64>();
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Deepest nesting of the resources' JSON (dialog layouts need about eight
// levels); the modules that read resources may walk their values recursively.
constexpr int kMaxResourceDepth = 64;

bool AddResource(ResourceStore& store, nlohmann::json&& r, const std::string& file, std::string* error)
{
    if (!r.is_object() || !r.contains("type") || !r.contains("id") || !r["type"].is_string() ||
        !r["id"].is_number_integer()) {
        if (error)
            *error = file + ": a resource needs a string \"type\" and an integer \"id\"";
        return false;
    }
    const std::string type = r["type"];
    if (!IdInRange(r["id"])) {
        if (error)
            *error = file + ": resource " + type + " has an id out of range";
        return false;
    }
    const Int32 id = r["id"];
    if (store.resources.count({type, id})) {
        if (error)
            *error = file + ": resource " + type + " " + std::to_string(id) + " defined twice";
        return false;
    }
    if (type == "STR#") {
        if (!r.contains("strings") || !r["strings"].is_array()) {
            if (error)
                *error = file + ": string list " + std::to_string(id) + " has no \"strings\" array";
            return false;
        }
        std::vector<GS::UniString> texts;
        for (const auto& s : r["strings"]) {
            if (!s.is_string()) {
                if (error)
                    *error = file + ": string list " + std::to_string(id) + " holds a non-text entry";
                return false;
            }
            texts.push_back(GS::UniString::FromUTF8(s.get<std::string>()));
        }
        store.stringLists[id] = std::move(texts);
    }
    store.resources[{type, id}] = std::move(r);
    return true;
}

}  // namespace

}  // namespace kvhost::res

namespace kvhost {

bool Session::LoadAddonResources(const char* json, std::string* error)
{
    // A failed load leaves no resources at all.
    auto& store = res::Store();
    store = res::ResourceStore{};
    res::ResourceStore fresh;
    if (!json) {
        if (error)
            *error = "no resources";
        return false;
    }
    // Values nested too deep are dropped while parsing (so they cost nothing) and
    // the whole load is refused.
    bool tooDeep = false;
    nlohmann::json all = nlohmann::json::parse(
        json,
        [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            tooDeep = tooDeep || depth > res::kMaxResourceDepth;
            return !tooDeep;
        },
        false);
    if (tooDeep) {
        if (error)
            *error = "resources nest deeper than " + std::to_string(res::kMaxResourceDepth) + " levels";
        return false;
    }
    if (all.is_discarded() || !all.is_array()) {
        if (error)
            *error = "resources are not a JSON array";
        return false;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        nlohmann::json& file = all[i];
        const std::string where = "resource file " + std::to_string(i + 1);
        if (!file.is_object() || !file.contains("file") || !file["file"].is_string()) {
            if (error)
                *error = where + " needs a text \"file\"";
            return false;
        }
        const std::string name = file["file"];
        if (!file.contains("content")) {
            if (error)
                *error = name + " (" + where + ") has no \"content\"";
            return false;
        }
        nlohmann::json& content = file["content"];
        if (content.is_array()) {
            for (auto& r : content)
                if (!res::AddResource(fresh, std::move(r), name, error))
                    return false;
        } else if (!res::AddResource(fresh, std::move(content), name, error)) {
            return false;
        }
    }
    fresh.loaded = true;
    store = std::move(fresh);
    return true;
}

}  // namespace kvhost

bool ACAPI_Resource_GetLocUStr(GS::UniString* text, Int16 resID, Int16 index, GSResModule)
{
    if (!text || kvhost::InjectedFailure("ACAPI_Resource_GetLocUStr"))
        return false;
    auto& lists = kvhost::res::Store().stringLists;
    auto it = lists.find(resID);
    // A miss is legal (the add-on falls back to English) but journalled, so that a
    // session can show that every text it needed was there.
    if (it == lists.end()) {
        kvhost::Record("ACAPI_Resource_GetLocUStr", "missed: no string list " + std::to_string(resID));
        return false;
    }
    if (index < 1 || std::size_t(index) > it->second.size()) {
        kvhost::Record("ACAPI_Resource_GetLocUStr", "missed: string list " + std::to_string(resID) +
                                                        " has no index " + std::to_string(index));
        return false;
    }
    *text = it->second[std::size_t(index) - 1];
    return true;
}

Int32 kvhost::res::StringCount(Int16 resID)
{
    auto& lists = kvhost::res::Store().stringLists;
    auto it = lists.find(resID);
    return it == lists.end() ? 0 : Int32(it->second.size());
}
