// The system file dialogs (open one, open several, save) and the folder dialog.
#pragma once
#include "FTM/FileTypeManager.h"
#include "IO/Location.h"

#include <vector>

namespace DG {

class SystemDialogPanel;

class FileDialog {
public:
    enum Type { OpenFile, OpenMultiFile, Save };
    explicit FileDialog(Type type);

    // Offers a registered file type as a filter, in the order added.
    bool AddFilter(FTM::GeneralID type, UInt32 extensionOption = 0);
    void SetTitle(const GS::UniString& title);
    bool SetFolder(const IO::Location& folder);
    // Save: proposes a file name (the last name of the location).
    bool SelectFile(const IO::Location& file, bool select = true);
    // Shows the dialog with the panels added to it; true when the user confirmed.
    bool Invoke();
    UInt32 GetSelectionCount() const;
    IO::Location GetSelectedFile(UInt32 index) const;
    // The filter the user had chosen, from 0 in the order added.
    UInt32 GetSelectedFilter() const;

private:
    bool Answer();
    friend class SystemDialogPanel;  // a panel adds itself while it lives
    std::vector<SystemDialogPanel*> panels_;
    Type type_;
    std::vector<FTM::GeneralID> filters_;
    GS::UniString title_;
    IO::Location folder_;
    IO::Location proposed_;
    std::vector<IO::Location> chosen_;
    UInt32 filter_ = 0;
};

class FolderDialog {
public:
    FolderDialog() = default;
    void SetTitle(const GS::UniString& title);
    bool SetFolder(const IO::Location& folder);
    bool Invoke();
    IO::Location GetFolder() const;

private:
    GS::UniString title_;
    IO::Location folder_;
    IO::Location chosen_;
};

}  // namespace DG
