// Reading and checking a scenario before it runs.
#include "Scenario.h"

#include "Actions.h"
#include "Fields.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace kvrunner {

namespace {

// Counts the nesting of lists and objects before the parser builds anything.
bool NestingWithin(std::string_view text, std::string& error)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxScenarioNesting) {
                error = "lists and objects nest deeper than " + std::to_string(kMaxScenarioNesting) + " at byte " +
                        std::to_string(i + 1);
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

bool Read(std::string_view text, Scenario& out, std::string& error)
{
    if (text.size() > kMaxScenarioBytes) {
        error = "the scenario is larger than " + std::to_string(kMaxScenarioBytes) + " bytes";
        return false;
    }
    if (!NestingWithin(text, error))
        return false;
    nlohmann::json top;
    try {
        top = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& ex) {
        // A syntax error, or a number beyond a double. what() starts with the library's
        // own tag, "[json.exception.parse_error.101] ".
        const std::string what = ex.what();
        const std::size_t tag = what.find("] ");
        error = "not JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2));
        return false;
    }
    const auto actions = top.is_object() ? top.find("actions") : top.end();
    if (!top.is_object() || actions == top.end() || !actions->is_array()) {
        error = "a scenario is a JSON object with an \"actions\" list";
        return false;
    }
    Scenario scenario;
    Fields fields(top, error);
    long long release = 0;
    if (fields.Has("release") && !WholeNumber(*top.find("release"), kFirstRelease, kLastRelease, release))
        return fields.Fail("release",
                           "must be " + std::to_string(kFirstRelease) + " or " + std::to_string(kLastRelease));
    scenario.release = Int32(release);
    if (fields.Has("inputs")) {
        const nlohmann::json& inputs = *top.find("inputs");
        if (!inputs.is_array() || inputs.size() > kMaxInputFiles)
            return fields.Fail("inputs", "must be a list of at most " + std::to_string(kMaxInputFiles) + " files");
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            nlohmann::json entry = {{"file", inputs[i]}};
            std::string why;
            Fields file(entry, why);
            std::string name;
            if (!file.FileInside("file", name))
                return fields.Fail("inputs", "entry " + std::to_string(i + 1) +
                                                 " must name a file beside the scenario (a relative path without \"..\")");
            scenario.inputs.push_back(name);
        }
    }
    scenario.steps.resize(actions->size());
    for (std::size_t i = 0; i < actions->size(); ++i) {
        Step& step = scenario.steps[i];
        step.number = i + 1;
        std::string why;
        if (!ReadStep((*actions)[i], step, why)) {
            error = StepPlace(step) + ": " + why;
            return false;
        }
    }
    out = std::move(scenario);
    return true;
}

}  // namespace

std::string StepPlace(const Step& step)
{
    std::string place = "step " + std::to_string(step.number);
    if (!step.name.empty())
        place += " (" + nlohmann::json(step.name).dump() + ")";
    return place;
}

bool ReadScenario(std::string_view text, Scenario& out, std::string& error)
{
    // Nothing the reading meets leaves it as an exception, not even a refused allocation.
    try {
        return Read(text, out, error);
    } catch (const std::exception& ex) {
        error = std::string("cannot read the scenario: ") + ex.what();
        return false;
    }
}

bool ReadScenarioFile(const std::string& path, Scenario& out, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        error = "cannot read scenario " + path + ": no such file";
        return false;
    }
    if (ec) {
        error = "cannot read scenario " + path + ": " + ec.message();
        return false;
    }
    if (fs::is_directory(status)) {
        error = "cannot read scenario " + path + ": it is a folder";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = "cannot read scenario " + path + ": not a regular file";
        return false;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        error = "cannot read scenario " + path + ": " + ec.message();
        return false;
    }
    if (size > kMaxScenarioBytes) {
        error = "cannot read scenario " + path + ": larger than " + std::to_string(kMaxScenarioBytes) + " bytes";
        return false;
    }
    std::string text(std::size_t(size), '\0');
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(text.data(), std::streamsize(size)) || in.peek() != std::ifstream::traits_type::eof()) {
        error = "cannot read scenario " + path + ": the read failed or the file changed meanwhile";
        return false;
    }
    if (!ReadScenario(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool StageInputs(const Scenario& scenario, const std::string& scenarioDir, const std::string& root,
                 std::string& error)
{
    namespace fs = std::filesystem;
    for (const std::string& name : scenario.inputs) {
        const fs::path from = fs::path(scenarioDir) / name, to = fs::path(root) / name;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(from, ec);
        if (ec || !fs::is_regular_file(status)) {
            error = "input " + from.string() + " is not a regular file";
            return false;
        }
        const std::uintmax_t size = fs::file_size(from, ec);
        if (ec || size > kMaxInputBytes) {
            error = "input " + from.string() + (ec ? ": " + ec.message() : " is larger than " +
                                                        std::to_string(kMaxInputBytes) + " bytes");
            return false;
        }
        fs::create_directories(to.parent_path(), ec);
        if (ec || !fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) || ec) {
            error = "cannot copy input " + from.string() + " into the session's folder" +
                    (ec ? ": " + ec.message() : std::string());
            return false;
        }
    }
    return true;
}

}  // namespace kvrunner
