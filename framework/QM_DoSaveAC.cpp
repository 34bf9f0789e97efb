// Saving through the host with the selected option record.
#include "QM_DoSaveAC.h"

#include "IO/Location.h"

#include <cstring>

GSErrCode QM_DoSaveAC::Save(API_FTypeID const& type, QM_Location const& location) const
{
    IO::Location file = location;
    API_FileSavePars pars;
    std::memset(&pars, 0, sizeof pars);
    pars.fileTypeID = type;
    pars.file = &file;
    const void* options = nullptr;
    switch (kind) {
    case 1: options = &project; break;
    case 2: options = &picture; break;
    case 3: options = &object; break;
    case 4: options = &drawing; break;
    default: break;
    }
    return ACAPI_Automate_Save(&pars, options);
}
