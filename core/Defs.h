// The feature base's shared definitions: the entity kinds, the link record every element of
// the add-on carries in its user data (UserData), an element with its kind (ElemData), and
// the small guards and the floor-plan rule that the element services share.
#pragma once
#include "QM_BuildVariant.h"
#include "QM_Elements.h"
#include "QM_List.h"
#include "QM_String.h"

#include "API/Database.h"
#include "API/Elements.h"
#include "GS/GSMemory.h"

#include <string_view>
#include <type_traits>

// The kinds of thing the add-on owns. The number is used in code; elements store the code
// character of EntityCode.
enum Entities : int {
    Entity_Global = 0,        // the global settings: no element
    Entity_Point = 1,         // survey point (hotspot)
    Entity_Constraint = 2,    // break line (line)
    Entity_Outline = 3,       // terrain outline (fill)
    Entity_Terrain = 4,       // terrain (mesh)
    Entity_ContourLine = 5,   // contour-line object
    Entity_Road = 6,
    Entity_Plateau = 7,
    Entity_Paint = 8,         // coloured area
    Entity_Building = 9,
    Entity_Wall = 10,
    Entity_SideWalk = 11,
    Entity_Basin = 12,
    Entity_LevelMarker = 13,
    Entity_PointMarker = 14,
    Entity_Obstacle = 15,     // retaining wall
    Entity_Section = 16,      // road cross section
    Entity_Unused = 17,
    Entity_SlopeRange = 18,
    Entity_CutFill = 19,      // the further cut-and-fill kind, handled like roads, plateaus and sidewalks
    Entity_Bridge = 20,
    Entity_Railway = 21,      // the Windows variant only
};

// The highest kind this deliverable knows.
inline constexpr Entities kLastEntity = kv::kHasRailway ? Entity_Railway : Entity_Bridge;

// The code character that marks an element as of the kind; 0 for kinds without one (0, 17,
// and the railway outside the Windows variant).
char EntityCode(Entities kind);
// Kinds 1 to kLastEntity: the kinds a record can be read as.
bool EntityInRange(Entities kind);
// The kinds made of three objects (result, cut and fill): roads, plateaus, sidewalks, kind
// 19, and the railway in the Windows variant.
bool HasTrio(Entities kind);

// The code character of a record that has been unlinked.
inline constexpr char kUnlinkedCode = '0';
// Version of the current record layout; the old layout is version 1.
inline constexpr Int32 kUserDataVersion = 2;
// Size of an old-layout record.
inline constexpr int kOldUserDataWidth = 54;

// A field that exists in the Windows variant only: in the other one it holds nothing, so
// that shared code names it in both and only the Windows code gives it a value.
struct AbsentField {
    bool operator==(AbsentField const&) const { return true; }
    bool operator!=(AbsentField const&) const { return false; }
};
template <class T>
using RailwayField = std::conditional_t<kv::kHasRailway, T, AbsentField>;

// Raised by a feature just before it creates its elements, so that the new-element events of
// that creation are not taken for copies; lowered by a failing creator or when the event
// collector has seen the transaction's events.
extern bool gIsCreating;

// The empty text that by-index getters hand out for an index without a text field.
QM_String const& EmptyText();

// A host memory block the add-on asked for, released on every path.
struct HandleGuard {
    GSHandle h = nullptr;
    HandleGuard() = default;
    explicit HandleGuard(GSHandle handle) : h(handle) {}
    HandleGuard(HandleGuard const&) = delete;
    HandleGuard& operator=(HandleGuard const&) = delete;
    ~HandleGuard()
    {
        if (h)
            (void)BMKillHandle(&h);  // a release cannot be refused in a way the caller could act on
    }
};

// A memo the host filled, released on every path.
struct MemoGuard {
    API_ElementMemo memo{};
    MemoGuard() = default;
    MemoGuard(MemoGuard const&) = delete;
    MemoGuard& operator=(MemoGuard const&) = delete;
    ~MemoGuard() { QM_ReleaseMemo(memo); }
};

// The floor-plan rule. `FrontIs3D` asks which window is in front (false when the host
// cannot say). `OnFloorPlan` runs `body` on the floor plan when `switchFromThreeD` is set:
// a refused switch runs nothing; afterwards the 3D window's database is made current again,
// also when the body failed. The result is the body's, and false when the way back is refused.
// Inside the body of an outer switch the floor plan is current already: a nested rule runs its
// body as it is and does not give the 3D window back under the outer one.
[[nodiscard]] bool FrontIs3D(bool& threeD);
[[nodiscard]] GSErrCode ChangeDatabaseTo(API_DatabaseTypeID type);
// How many floor-plan switches of OnFloorPlan are running.
extern int gFloorPlanSwitches;
template <class Body>
[[nodiscard]] bool OnFloorPlan(bool switchFromThreeD, Body&& body)
{
    if (!switchFromThreeD || gFloorPlanSwitches > 0)
        return body();
    if (ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
        return false;
    struct Running {
        Running() { ++gFloorPlanSwitches; }
        ~Running() { --gFloorPlanSwitches; }
        Running(Running const&) = delete;
        Running& operator=(Running const&) = delete;
    };
    bool ok = false;
    {
        Running running;
        ok = body();
    }
    const bool back = ChangeDatabaseTo(APIWind_3DModelID) == NoError;
    return ok && back;
}

// Exact comparison of a whole text with a role name ("result", "cut", "fill").
bool IsRole(QM_String const& text, char const* role);

// The GUID's 36-character text.
QM_String GuidText(API_Guid const& guid);

// One element's link record in memory, with the operations that write it to the element,
// read it back, test an element's kind, rewrite and detach it.
class UserDataWriter;

class UserData {
public:
    QM_String name;              // survey point: the name part of its code text
    QM_Long number = 0;          // survey point: its number
    double z = 0;                // survey point: its height
    bool withNumber = false;     // survey point: the code text is the name followed by the number
    QM_String comment;           // survey point
    QM_String terrainID;         // terrain: GUID text, "_" and three characters of its stamp
    API_Guid terrainGuid = APINULLGuid;  // terrain: the mesh GUID terrainID is built from
    QM_Long terrainStamp = 0;    // terrain: the mesh's modification stamp at linking time
    QM_String contourLineID;     // contour-line object: the identifier of its terrain
    QM_String paintID;           // coloured area: the identifier of its terrain
    QM_String resultID;          // road-like feature: GUID text of its result object
    QM_String fillID;            // road-like feature: GUID text of its fill object
    QM_String cutID;             // road-like feature: GUID text of its cut object
    QM_String terrainLink;       // any feature: GUID text of the terrain mesh it stands on
    QM_String roadID;            // road: its own result object; cross section: its road's roadID
    RailwayField<QM_String> railwayID;  // railway: the railway's counterpart of roadID
    double offsetX = 0;          // terrain: the project offset at linking time
    double offsetY = 0;
    double meshLevel = 0;        // terrain: the mesh's base level at linking time

    // Back to the state of a new object.
    void Reset();

    // Writes a current-layout record of the kind from this object (floor-plan rule).
    [[nodiscard]] bool LinkEntity(Entities kind, API_Elem_Head& head);
    // The same with the writer's block and front window, for many records in one command.
    [[nodiscard]] bool LinkEntity(Entities kind, API_Elem_Head& head, UserDataWriter& writer);
    // A survey point's record with the writer, as LinkEntity writes it for a point of that
    // height, code and comment (their UTF-8 bytes) without a number.
    [[nodiscard]] static bool LinkPoint(API_Elem_Head& head, UserDataWriter& writer, double z,
                                        std::string_view code, std::string_view comment);
    // Sets the four links from the elements and links cut, fill and result in that order.
    [[nodiscard]] bool LinkEntities(Entities kind, API_Element& cut, API_Element& fill, API_Element& result,
                                    API_Element& terrain, bool deleteFirst);
    [[nodiscard]] bool LinkEntities(Entities kind, API_Element& cut, API_Element& fill, API_Element& result,
                                    API_Element& terrain, QM_String const& road, bool deleteFirst);
    // Code character 0 and every field emptied, in the element's own block (floor-plan rule).
    [[nodiscard]] bool UnlinkEntity(API_Elem_Head& head);
    // True when the record is of the kind; its fields are then parsed into this object.
    [[nodiscard]] bool IsEntity(Entities kind, API_UserData const& record);
    [[nodiscard]] bool IsEntity(Entities kind, API_Elem_Head& head, bool floorPlanRule);
    // True when the element's record is of the kind: only its code character is read (no
    // floor-plan rule), for filters that pass every new element.
    [[nodiscard]] static bool HoldsEntity(Entities kind, API_Elem_Head const& head);
    // Parses the kind's fields whatever the code character says.
    [[nodiscard]] bool FromEntity(Entities kind, API_Elem_Head& head, bool floorPlanRule);
    [[nodiscard]] bool IsEntityNew(Entities kind, API_Element& element);
    // Rewrites an element's record in the current layout.
    [[nodiscard]] bool LinkEntityNew(Entities kind, API_Element& element);
    // Reads an old-layout record.
    [[nodiscard]] bool IsEntityOld(Entities kind, API_Element& element);
    [[nodiscard]] bool DetachEntityTerrain(Entities kind, API_Element& element, bool floorPlanRule);
    [[nodiscard]] bool DetachEntity(Entities kind, API_Element& element);

    QM_String GetTerrainIDID() const;
    QM_String GetTerrainIDTime() const;
    QM_String GetTerrainIDNoSep() const;
    QM_String GetContourLineIDTime() const;
    QM_String GetPaintIDTime() const;

private:
    // The current-layout block of the kind. `rewrite` gives LinkEntityNew's forms of points
    // (no number) and terrains (terrainID as held).
    void Encode(Entities kind, unsigned char* block, bool rewrite) const;
    void Decode(Entities kind, unsigned char const* block, QM_Long size, bool splitNumber);
    // The writer's block made ready for a record of the kind; null when the writer is not open.
    static unsigned char* Prepare(Entities kind, UserDataWriter& writer);
    [[nodiscard]] bool Write(Entities kind, API_Elem_Head& head, bool floorPlanRule, bool rewrite) const;
};

// What LinkEntity asks of the host before each record, asked once for a run of records
// written in one command (an import writes 10^5): one zero-filled block, of which only the
// fields the last record wrote are cleared again (the host keeps a copy), and the front
// window, which no user can change while a command runs.
class UserDataWriter {
public:
    UserDataWriter() = default;
    UserDataWriter(UserDataWriter const&) = delete;
    UserDataWriter& operator=(UserDataWriter const&) = delete;

    // False when the block cannot be allocated or the front window cannot be asked; the
    // writer then writes nothing.
    [[nodiscard]] bool Open();

private:
    friend class UserData;
    HandleGuard block_;
    bool threeD_ = false;
    bool open_ = false;
    Entities last_ = Entity_Global;  // the kind whose fields the block holds
};

// A whole element and its kind, so that lists can carry elements of several kinds.
struct ElemData {
    API_Element element;
    Entities kind;
};
