// BaseRSWCls, the base of the band features (roads, sidewalks, the railway): the band's two
// end sides picked on its fill, its two edges, the outline joined from an axis offset to
// both sides and the temporary fill made of it.
#pragma once
#include "Object.h"

#include "API/Elements.h"

class BaseRSWCls : public BaseCls {
public:
    QM_List<PrimPoly> firstSide;           // the band's first edge line
    QM_List<PrimPoly> secondSide;          // the second, running back towards the start
    QM_Long firstExtreme = 0;              // 1-based: the first end side among the fill's primitives
    QM_Long lastExtreme = 0;               // and the last
    QM_List<QM_Coord3DLong> firstEdge;     // points of the first edge
    QM_List<QM_Coord3DLong> secondEdge;    // and of the second

    // Asks for the band's first and last end sides on the fill of sourceHead; each refused
    // click shows why and asks again. False on cancel or when a side is no primitive.
    [[nodiscard]] bool AskExtremes();
    // A click on the fill itself, judged by the side the host names.
    [[nodiscard]] bool AskExtremes1OnSelHatch(API_Neig& neig);
    [[nodiscard]] bool AskExtremes2OnSelHatch(API_Neig& neig);
    // A click elsewhere, judged by its point; the neig is completed on success.
    [[nodiscard]] bool AskExtremes1OnOtherHatch(API_Coord3D& point, API_Neig& neig);
    [[nodiscard]] bool AskExtremes2OnOtherHatch(API_Coord3D& point, API_Neig& neig);
    // The 1-based index of the first primitive with the segment's ends, either way round.
    [[nodiscard]] bool SearchExtreme(PrimSeg& segment, QM_Long& extreme);
    // Fills both edges from the fill's primitives between the two end sides; the primitives
    // left are those of the second edge.
    bool Causeway();
    // Joins both sides into one outline with its two ends; false when it crosses itself.
    [[nodiscard]] bool UnifyParallels();
    // Makes a fill of the outline on the story, reads it in as the feature's fill and
    // deletes it again.
    [[nodiscard]] bool CreateHatch(short story);
    // The terrain heights of both edges' points; the sampled range goes to minLevel and
    // maxLevel.
    [[nodiscard]] bool HeightsNew();
    // Moves both edges and the terrain's cut outline by -offset.
    void MoveCoordinates(API_Coord& offset);

private:
    // The index of the fill side the click names, or the error that refuses it.
    [[nodiscard]] bool OnSelHatch(API_Neig const& neig, QM_Long other, QM_Long& extreme);
    [[nodiscard]] bool OnOtherHatch(API_Coord3D const& point, API_Neig& neig, QM_Long other, QM_Long& extreme);
    // One prompt's picks until one is accepted; false on cancel.
    [[nodiscard]] bool AskSide(QM_Long prompt, bool last);
};

// Keeps the trios of one kind whole when the user copies, edits or deletes their objects.
// Each handler reads the floor plan, also with the 3D window in front, and false stops the
// chain of handlers for the event.
class DRSWNotifyCls {
public:
    Entities kind;

    explicit DRSWNotifyCls(Entities k) : kind(k) {}

    // A copied result object leaves its trio, alone and observed; copied cut and fill objects
    // are deleted.
    [[nodiscard]] bool CopyCmd(QM_List<API_Elem_Head>& heads);
    // An edited object's parameters and settings go to its two siblings.
    [[nodiscard]] bool EditChangeCmd(QM_List<API_Elem_Head>& heads);
    // Deletes what is left of every trio of the kind that lost an object.
    [[nodiscard]] bool DeleteCmd();
    // Plateaus: the skirt of every terrain the remaining objects shape is kept below their
    // levels.
    [[nodiscard]] bool DeleteCmdUpdSkirt(QM_List<API_Element>& objects);
};
