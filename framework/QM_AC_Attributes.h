// QM_Attribute and QM_LayerState: layers (creating, checking before use, display states),
// attribute names, and previews of pens, line types and fill patterns in dialog items.
#pragma once
#include "QM_BuildVariant.h"
#include "QM_Color.h"
#include "QM_Dialogs.h"
#include "QM_String.h"

#include "API/Attributes.h"
#include "DG/DG.h"

// A host attribute record; callers view a record they have read as a QM_Attribute to ask
// for its name.
class QM_Attribute {
public:
    API_Attribute attribute;

    // The host's error code, 0 on success. A layer of that name is given the flags and
    // intersection group again. A name longer than the host's name field is refused.
    static GSErrCode CreateLayer(QM_String const& name, short flags, QM_Long group, short* index,
                                 API_Attribute* out);
    // True when elements may be put on the layer; a hidden or locked layer is shown and
    // unlocked when the user agrees.
    static bool CheckLayer(short index);
    static GSErrCode GetName(short index, API_AttrTypeID type, QM_String& name);
    // Empty when the held header's index is 0 or less.
    QM_String GetHeaderName() const;

    static void DlgPreview(DGListUpdateData& data, API_Attribute& attribute, QM_Rect* rect);
    static void DlgPenPreview(DGUserUpdateData& data, API_RGBColor& colour, QM_Rect* rect);
    static void DlgPenPreview(DGListUpdateData& data, API_RGBColor& colour, QM_Rect* rect);
    static void DlgLineTypePreview(DGListUpdateData& data, API_LinetypeType& lineType, QM_Rect* rect);
    static void PreviewPen(QM_Dialog_Draw& target, API_RGBColor& colour, QM_Rect* rect);
    static void PreviewLineType(QM_Dialog_Draw& target, API_LinetypeType& lineType, QM_Color& colour,
                                QM_Rect* rect);
    static void PreviewFillType(QM_Dialog_Draw& target, unsigned char* pattern, QM_Color& frame, QM_Color& fore,
                                QM_Color& back, QM_Rect* rect);
};

// The display state of one layer.
struct QM_LayerState {
    bool hidden = false;
    bool locked = false;
    bool notMyControl = false;
    bool forceToWire = false;

    // Replaces the whole flag word of the layer of that name by this state. Neither a missing
    // layer nor a refused change is reported.
    void SetFromName(QM_String const& name) const;
};
