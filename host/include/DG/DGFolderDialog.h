// The host's folder dialog: the user picks one folder.
#pragma once
#include "GS/UniString.h"

#include <string>

namespace IO {
class Location;
}

namespace DG {

class FolderDialog {
public:
    FolderDialog();
    void SetTitle(const GS::UniString& title);
    // Shows the dialog; true when the user confirmed a folder.
    bool Invoke();
    // The confirmed folder (an empty location before a confirmed Invoke).
    IO::Location GetFolder() const;

private:
    GS::UniString title_;
    bool confirmed_ = false;
    std::string folder_;  // UTF-8 path of the confirmed folder
};

}  // namespace DG
