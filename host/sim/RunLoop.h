// The host's run loop: delivers HTTP stream events and due timers. Tests and
// modal loops run it; nothing is delivered outside a run.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kvhost {

class RunLoop {
public:
    // One turn: waits up to `waitMs` for network activity, then delivers pending
    // events and due timers. True when something was delivered.
    static bool RunOnce(int waitMs = 10);
    // Runs until `done` holds or `maxTurns` turns have passed; true when done.
    static bool RunUntil(const std::function<bool()>& done, int maxTurns = 2000, int waitMs = 10);
    // Number of open streams and live timers (for leak checks in tests).
    static int ActiveCount();
    // URLs handed to Platform::LaunchURL so far.
    static const std::vector<std::string>& LaunchedURLs();
};

}  // namespace kvhost
