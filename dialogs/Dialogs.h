// Terrain and general dialogs: the curve-segmentation dialog.
#pragma once
#include "DialogBase.h"
#include "ObjectGeometry.h"

#include "DG/DG.h"

// The segmentation settings; the choice between count and length is a radio pair, by its own rule.
template <>
struct DlgFields<SegmentationData> {
    static constexpr DlgField<SegmentationData> list[] = {{0, &SegmentationData::alongArc},
                                                          {1, &SegmentationData::segmentCount},
                                                          {2, &SegmentationData::segmentLength}};
};

// Dialog 32536, "Curve segmentation": how arcs are cut into straight segments. OK writes all
// three settings into the caller's record; Cancel leaves it alone.
class SegmentationDlg {
public:
    short dialID = 0;                  // 0 while closed
    SegmentationData* data = nullptr;  // the caller's record, edited directly on OK

    // Opens the dialog on the SegmentationData given; true on OK.
    static bool ShowDialog(void* data);

    void SetItems();
    void GetItems();
    // Items 1 and 2 end the dialog with their number; other clicks are ignored.
    short MsgClick(short item) const;
    // Radio 5 enables the segment count, radio 8 the segment length.
    void MsgChange(short item);
    // The count and the length.
    static DlgTable Items();
};

short SegmentationDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData msgData);
