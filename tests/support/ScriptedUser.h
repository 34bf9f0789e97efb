// The scripted user inside a test: script failures become test failures, and the
// script must be finished (nothing pending, no dialog open) when the test ends.
#pragma once
#include "Script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvtest {

class ScriptedUser {
public:
    ScriptedUser()
    {
        kvhost::GetScript().SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    }
    ~ScriptedUser()
    {
        if (!kvhost::GetScript().Failed())
            kvhost::GetScript().Finish();
    }
    kvhost::Script& operator*() { return kvhost::GetScript(); }
    kvhost::Script* operator->() { return &kvhost::GetScript(); }
};

// For tests of the script itself: failures are collected instead of reported.
class FailureCollector {
public:
    FailureCollector()
    {
        kvhost::GetScript().SetFailureHandler([this](const std::string& m) { messages.push_back(m); });
    }
    std::vector<std::string> messages;
};

}  // namespace kvtest
