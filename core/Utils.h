// The operator layer and layer states (Layer, gLayer), and the element helpers shared by the
// terrain-side commands and the feature base: fill contours, survey-point filtering, plain
// fills, element existence and the copy of an object's shared settings to its siblings.
#pragma once
#include "Defs.h"
#include "DefsRecords.h"

#include "QM_AC_Attributes.h"
#include "QM_List.h"
#include "QM_String.h"

#include "API/APICoords.h"
#include "API/Elements.h"

// One recorded layer: its attribute index and the state it had before it was opened.
struct LayerState {
    short index;
    bool hidden;
    bool locked;
    bool notMyControl;
    bool forceToWire;
};

// The add-on's layers by number; number 0 is the operator layer "KV_Operators", on which the
// cut and fill objects live hidden and in wireframe.
class Layer {
public:
    QM_List<QM_String> names;

    Layer();

    // Creates the operator layer hidden and in wireframe, intersection group 0, or gives an
    // existing one those settings again; false when the host refuses.
    bool CreateAll();
    // Layer n's attribute index, the operator layer created when missing; 1, the host's first
    // layer, when it cannot be found or created and for every other n.
    short GetIdx(short n);
    // n = 0: the operator layer's state before, then the given flags applied (null: false);
    // any other n: an all-false state and nothing changed.
    QM_LayerState SetState(short n, bool* hidden, bool* locked, bool* notMyControl, bool* wireframe);
    // Applies the state to the operator layer (n = 0) or to the layer of attribute index n.
    void SetState(short n, QM_LayerState const& state);
    // Applies each recorded state to its layer, in list order.
    void SetState(QM_List<LayerState> const& states);
    // Records the layers of the elements, each once with the state it had, and makes them
    // visible and unlocked (all flags cleared).
    void SetVisibleUnlock(QM_List<ElemData>& elements, QM_List<LayerState>& states, bool reset);
    void SetVisibleUnlock(QM_List<API_Element>& elements, QM_List<LayerState>& states, bool reset);
    void SetVisibleUnlock(QM_List<API_Elem_Head>& heads, QM_List<LayerState>& states, bool reset);
    // The operator layer's state (n = 0); false when it cannot be read.
    bool GetState(short n, QM_LayerState& state);
    // Opens add-on layer n as the list forms open an element's layer; its state before.
    QM_LayerState SetVisibleUnlock(short n);
};

extern Layer gLayer;

// The outer contour of a fill, closed (first vertex repeated), without a repeated closing vertex.
[[nodiscard]] bool CosFromHatch(API_Elem_Head& fill, QM_List<API_Coord>& cos);
[[nodiscard]] bool CosFromHatch(API_Elem_Head& fill, QM_List<API_Coord3D>& cos);
// A survey point as the terrain-side commands read it: position, height and story.
struct SurveyPointInfo {
    API_Coord pos;
    double z;
    short story;
};
// Every hotspot of the project that carries a survey point's record, appended in the host's
// order; with `withHeight` its height is read from the record as well (points whose record
// cannot be read are left out).
void SurveyPoints(QM_List<SurveyPointInfo>& points, bool withHeight);
// Keeps the vertices of the closed list that stand on survey points, closed again; the 3D
// form gives them the point's height.
void RemoveCosNoPointEntities(QM_List<API_Coord>& cos);
void RemoveCosNoPointEntities(QM_List<API_Coord3D>& cos);
// A fill from the vertices with the settings, created in the host and selected; `fill`
// receives it.
[[nodiscard]] bool CreateHatchSimple(QM_List<API_Coord>& cos, HatchData& settings, API_Element& fill);
[[nodiscard]] bool CreateHatchSimple(QM_List<API_Coord3D>& cos, HatchData& settings, API_Element& fill);
// True when some element of the project has the GUID.
[[nodiscard]] bool ElementExist(API_Guid& guid);
// Marks the object fields that FillObject copies: group, story, drawing order and lock of the
// header; the seven attribute fields, the override switches, the mirror flag and the placement.
void FillObjectMask(API_Element& mask);
void FillObject(API_Element const& source, API_Element& target1, API_Element& target2);

// The host's process window: InitPrg opens it titled with the product name for `phases`
// phases; SetPrgPhase starts the next phase with its text and the bar's maximum. The host's
// answers are not looked at: a window that cannot open leaves the work running without one.
void InitPrg(short& phases);
void SetPrgPhase(QM_String& title, int& maximum);
