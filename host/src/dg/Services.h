// Host services behind the system dialogs that the add-on reaches through typed calls:
// file and folder dialogs, and the host's own default-settings dialogs.
#pragma once
#include "Engine.h"

#include "API/Resources.h"

#include <string>

namespace kvhost::dg {

// Shows a file or folder dialog: the scripted user answers it.
FileDialogAnswer RunFileDialog(const FileDialogRequest& request);
// Shows one of the host's settings dialogs ("SETD", "OBJS") on `record`; the user's editing
// comes from the script. NoError when confirmed, APIERR_CANCEL when cancelled.
GSErrCode RunHostSettingsDialog(const std::string& kind, const std::string& detail, void* record);

}  // namespace kvhost::dg
