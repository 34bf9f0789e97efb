// The library-part and image pickers over the loaded libraries (macOS variant only): the
// shared selection record, the folder tree and the dialog callback.
#pragma once
#include "QM_Dialogs.h"
#include "QM_File.h"
#include "QM_List.h"
#include "QM_String.h"

inline constexpr short kQM_SelectLibPartDialogID = 32742;
inline constexpr short kQM_SelectImageDialogID = 32737;

// Folders deeper than this below a library folder are not scanned: the scan's work and the
// tree's depth stay bounded whatever the disk holds.
inline constexpr int kQM_MaxLibraryFolderDepth = 32;

struct QM_Dialog_SelectDataType {
    QM_String name;                    // in: to preselect; out: the chosen part's name
    QM_Long index = -1;                // in: to preselect (0 or less: by name); out: the chosen index
    char const* parentUnID = nullptr;  // library-part picker: only this part's kind, null: any
    bool imageMode = false;
    bool ownOnly = false;              // handed to QM_LibPart::IsSuccessor
    QM_Long format = -1;               // image picker: -1 any, else the one format code (0 to 5)
};
extern QM_Dialog_SelectDataType QM_Dialog_SelectData;

struct QM_Dialog_TreeElementData {
    QM_String name;     // the file name without its extension
    QM_Long index = 0;  // library-part index
    int format = -1;    // image picker: the picture's format code
};

struct QM_Dialog_TreeFolderData {
    QM_String name;
    QM_List<QM_Dialog_TreeElementData> parts;
    QM_Long treeItem = -1;  // -1 until shown
    QM_Long parent = -1;    // index in the folder list, -1 for a library's top folder
};

// The pickers' state while one is open.
struct QM_Dialog_SelectState {
    QM_List<QM_Dialog_TreeFolderData> folders;  // depth first, each parent before its children
    QM_Long selectedFolder = -1;
    QM_Long selectedPart = -1;  // position in the selected folder's parts
};
QM_Dialog_SelectState& QM_Dialog_SelectCurrent();

// The format name shown for a picker format code (0 to 5), empty for any other.
QM_String QM_Dialog_ImageFormatName(QM_Long format);

short QM_Dialog_SelectLibPartCallBack(short message, short dialID, short item, DGUserData userData,
                                      DGMessageData messageData);
// Adds `folder` and its subfolders that lead to a qualifying part to `list`; `found` becomes
// true when anything was added. Marks the preselected part in the pickers' state.
void QM_Dialog_ScanTreeFolder(QM_List<QM_Dialog_TreeFolderData>& list, QM_Location* folder, QM_Long parent,
                              bool& found, QM_String const& name, QM_Long index, char const* parentUnID);
// Fills the list view with the parts of folder `folder` (none for -1 or an unknown folder).
void QM_Dialog_SetListView(QM_List<QM_Dialog_TreeFolderData>& list, short dialID, short item, QM_Long folder);
