// QM_Selection: the host's current selection as two parallel lists (headers and records),
// filtered by element type, library part and editability; neig handles for selecting; and
// the photorendered picture of the selected elements.
#pragma once
#include "QM_BuildVariant.h"
#include "QM_List.h"

#include "API/Elements.h"
#include "API/Pictures.h"
#include "API/View3D.h"

class QM_Selection {
public:
    QM_List<API_Elem_Head> fHeads;  // entry i is the header of fElements' entry i
    QM_List<API_Element> fElements;

    QM_Selection() = default;
    ~QM_Selection() = default;
    QM_Selection(QM_Selection const&) = delete;
    QM_Selection& operator=(QM_Selection const&) = delete;

    // True when the selection was read, also when it is empty. libInd <= 0: any library part.
    bool GetSelected(bool clear, API_ElemTypeID const& type, bool onlyEditable, bool planIn3D, QM_Long libInd);
    static bool GetSelected(QM_List<API_Element>& elements, bool clear, API_ElemTypeID const& type,
                            bool onlyEditable, bool planIn3D, QM_Long libInd);
    static bool GetSelected(QM_List<API_Elem_Head>& heads, bool clear, API_ElemTypeID const& type,
                            bool onlyEditable, bool planIn3D, QM_Long libInd);
    // The number of elements that pass, -1 when the selection cannot be read.
    static QM_Long GetNSelected(bool clear, API_ElemTypeID const& type, bool onlyEditable, bool planIn3D,
                                QM_Long libInd);

    // A new host handle of neigs that the caller frees; false only when it cannot be had.
    static bool ToNeigsPriv(QM_List<API_Neig>& neigs, API_Neig*** handle);
    static bool ToNeigsPriv(QM_List<API_Element>& elements, API_Neig*** handle);
    static bool ToNeigsPriv(QM_List<API_Elem_Head>& heads, API_Neig*** handle);
    // Adds the element to the selection or removes it; false only when the host refuses.
    static bool SelectPriv(API_Elem_Head const& header, bool add);

    // macOS variant only (QM_Selection_Mac.cpp).
    // In a section-like window the floor-plan parents of the selected section elements.
    bool Get2DSelected(bool clear, API_ElemTypeID const& type, bool onlyEditable, QM_Long libInd);
    // Photorenders the selected elements into `picture` with the given settings, which are
    // restored afterwards; true when the picture was made and everything was restored.
    static bool GetPhotorenderingImage(API_PictureHandle& picture, API_FTypeID fileType, API_3DWindowInfo* window,
                                       API_3DProjectionInfo* projection, API_RendEffects* effects,
                                       API_RendImage* image, API_3DStyle* style, bool addMime);
};

// The library-part index of windows, doors, objects and lamps; 0 for other types.
QM_Long QM_Selection_LibInd(API_Element const& element);
