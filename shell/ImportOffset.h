// The project offset across one import command: the import's passes move it so that the
// result dialogs can offer "Use previous offset", but an import that makes nothing (a cancel,
// a rolled-back step) must not leave the project shifted.
#pragma once
#include "ObjectLP.h"

class ImportOffset {
public:
    ImportOffset() : before_(gOffset) {}
    ~ImportOffset()
    {
        if (!kept_)
            gOffset = before_;
    }
    ImportOffset(ImportOffset const&) = delete;
    ImportOffset& operator=(ImportOffset const&) = delete;
    // The import made its elements with the offset now in gOffset.
    void Keep() { kept_ = true; }

private:
    API_Coord before_;
    bool kept_ = false;
};
