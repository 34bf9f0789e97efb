// QM_DoSaveAC: saving through the host's save command with the option record of one kind.
#pragma once
#include "QM_File.h"

#include "API/Model3D.h"
#include "API/View3D.h"

// The caller fills the record of the kind it selects; a kind outside 1 to 4 saves without
// options.
class QM_DoSaveAC {
public:
    short kind = 0;
    API_SavePars_Project project{};  // kind 1
    API_SavePars_Picture picture{};  // kind 2
    API_SavePars_Object object{};    // kind 3
    API_SavePars_Drawing drawing{};  // kind 4

    // The host's error code, 0 when saved.
    [[nodiscard]] GSErrCode Save(API_FTypeID const& type, QM_Location const& location) const;
};
