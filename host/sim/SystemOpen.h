// The test-facing side of Platform::OpenWithDefaultApplication.
#pragma once
#include <string>
#include <vector>

namespace kvhost {

// The paths handed to the system's open facility so far, each as the one argument it got.
const std::vector<std::string>& OpenedDocuments();

}  // namespace kvhost
