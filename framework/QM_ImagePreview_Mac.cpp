// A library part's picture drawn into a list-view cell, for the pickers.
#include "QM_Image.h"

#include "QM_LibPart.h"

#include "GS/GSMemory.h"

bool QM_Image::DlgPreview(DGListViewUpdateData* update, QM_Long const& index, bool image)
{
    if (index < 1 || !update || !update->drawContext)
        return false;
    API_PictureHandle picture{APIPictForm_Default, nullptr};
    bool read = false;
    if (image) {
        QM_Location file;
        read = QM_LibPart::Location(index, file) && ReadFromFile(file, picture, false);
    } else {
        read = ReadFromLibPart(index, picture);
    }
    if (!read) {
        BMKillHandle(&picture.pictHdl);
        return false;
    }
    DlgPreview(update, picture);
    BMKillHandle(&picture.pictHdl);
    return true;
}
