// The parameter adapters: each names its library part's parameters by a small index and moves
// values, matrices and whole settings records to and from a bound parameter list. Mode 1
// writes; any other mode reads (matrix reads: mode 0 only).
#pragma once
#include <initializer_list>
#include "DefsRecords.h"

#include "QM_Coords.h"
#include "QM_Elements.h"
#include "QM_Geometry.h"
#include "QM_List.h"
#include "QM_Params.h"
#include "QM_Poly3D.h"
#include "QM_String.h"
#include "QM_StringUnits.h"

#include "API/AddPar.h"
#include "API/Elements.h"
#include "API/RGBColor.h"
#include "API/Selection.h"
#include "GS/Array.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

class RailwayData;

// One earthwork volume of a terrain.
class CalculationVolume {
public:
    double values[3] = {};
    char name[16] = {};  // at most 15 bytes and a zero
    QM_String text;
};

// One painted area of a painter object.
class PaintInfo {
public:
    QM_List<QM_CoordLong> nodes;
    short pattern = 0;
    short pen = 0;
    short patternPen = 0;
    short patternBackgroundPen = 0;
    short material = 0;
    double heightDifference = 0;

    void Reset();
};

// The root adapter. It does not own the handle it is bound to; whoever binds it frees it.
class BaseLP {
public:
    QM_Params params;

    void Bind(API_AddParType** handle) { params.Bind(handle); }

    virtual char const* ParamName(long index);
    virtual bool ShrtPar(short& value, long index, short mode);
    virtual bool LngPar(QM_Long& value, long index, short mode);
#if defined(KV_VARIANT_WINDOWS)
    // The Windows variant's 32-bit integer slots, in the order its adapters have them.
    virtual bool LngPar32(Int32& value, long index, short mode);
#endif
    virtual bool DblPar(double& value, long index, short mode);
    virtual bool DblParName(double& value, QM_String& name, short mode);
    virtual bool StrPar(QM_String& value, long index, short mode);
    virtual bool StrParName(QM_String& value, QM_String& name, short mode);
    virtual bool ShrtMatrixPar(QM_List<short>& cells, QM_Long& rows, QM_Long& columns, long index, short mode);
    virtual bool LngMatrixPar(QM_List<QM_Long>& cells, QM_Long& rows, QM_Long& columns, long index, short mode);
#if defined(KV_VARIANT_WINDOWS)
    virtual bool LngMatrixPar32(QM_List<Int32>& cells, QM_Long& rows, QM_Long& columns, long index, short mode);
#endif
    virtual bool DblMatrixPar(QM_List<double>& cells, QM_Long& rows, QM_Long& columns, long index, short mode);
    virtual bool DblMatrixParName(QM_List<double>& cells, QM_Long& rows, QM_Long& columns, QM_String& name,
                                  short mode);
    virtual bool StrMatrixPar(QM_List<QM_String>& cells, QM_Long& rows, QM_Long& columns, long index, short mode);
    virtual bool StrMatrixParName(QM_List<QM_String>& cells, QM_Long& rows, QM_Long& columns, QM_String& name,
                                  short mode);

    // Helpers of the derived adapters: a whole list as one n by 1 matrix; points as n by k rows.
    bool ShrtColumn(QM_List<short>& cells, long index, short mode);
    bool DblColumn(QM_List<double>& cells, long index, short mode);
    bool StrColumn(QM_List<QM_String>& cells, long index, short mode);
    bool Points3D(QM_List<API_Coord3D>& points, long index, short mode);
    bool CodedPoints(QM_List<QM_CoordLong>& points, long index, short mode);
    bool CodedPoints3D(QM_List<QM_Coord3DLong>& points, long index, short mode, bool statusBeforeZ);
    bool Point2D(API_Coord& point, long index, short mode);
    bool Colours(API_RGBColor& c1, API_RGBColor& c2, API_RGBColor& c3, API_RGBColor& c4, long index, short mode);
    // Copies every parameter of this list, except the names given, into the target's list.
    bool CopyParamsExcept(BaseLP& target, char const* const* skipped, int nSkipped);
    // The add-on's language, counted from 1, into the part's "language" parameter.
    bool WriteLanguage();

    // A record's fields through its numbered accessors, each with its parameter index: read
    // into the record, or written from it (mode 1). False at the first failure.
    struct FieldPar {
        long index;
        short field;
    };
    template <class Rec>
    bool ShrtFields(Rec& rec, std::initializer_list<FieldPar> fields, short mode)
    {
        for (const FieldPar& f : fields) {
            short v = rec.GetShrt(f.field);
            if (!ShrtPar(v, f.index, mode))
                return false;
            if (mode != 1)
                rec.SetShrt(f.field, v);
        }
        return true;
    }
    template <class Rec>
    bool DblFields(Rec& rec, std::initializer_list<FieldPar> fields, short mode)
    {
        for (const FieldPar& f : fields) {
            double v = rec.GetDbl(f.field);
            if (!DblPar(v, f.index, mode))
                return false;
            if (mode != 1)
                rec.SetDbl(f.field, v);
        }
        return true;
    }
};

// Objects that stand on a terrain.
class BaseIDLP : public BaseLP {
public:
    Entities kind;

    explicit BaseIDLP(Entities k) : kind(k) {}

    char const* ParamName(long index) override;

    bool ostacolo(QM_List<QM_Long>& counts, QM_List<QM_CoordLong>& nodes, short mode);
    bool cutsennenode(QM_List<QM_CoordLong>& first, QM_List<QM_CoordLong>& second);
    bool perimetrobaseSX(QM_List<QM_Coord3DLong>& points, short mode);
    bool perimetrobaseDX(QM_List<QM_Coord3DLong>& points, short mode);
    bool perimetrobase(QM_List<QM_Coord3DLong>& points, short mode);

    bool GetOperator(API_Element& obj, QM_String& role);
    bool GetAttachTerrain(Entities kind, API_Elem_Head& head, API_Guid& terrain, bool anyKind);
    bool GetAttachEntities(API_Element& obj, API_Guid* result, API_Guid* cut, API_Guid* fill, QM_String* role,
                           Entities kind, bool anyKind);
    bool UnlinkAttachTerrain(Entities kind, API_Element& obj);
    bool UnlinkAttachTerrainNoUData(API_Element& obj);
    bool UnlinkAttachEntities(API_Element& obj, Entities kind);
    bool SetChangeLevel(API_Element& obj, short value);
    bool SetChangeLevel(API_Element& obj, bool xyEdit);
    bool InvertChangeLevel(API_Element& obj);
    bool SetMeshSkirtMater(API_Element& obj, short& material);
    bool SetMeshSkirt(API_Element& obj, double& level);
    bool SetMeshSkirtMaterLevel(API_Element& obj, API_Element& mesh, bool material, bool level);
    bool SetShow2D(API_Element& obj, short value);
    bool ResetMacroName(API_Element& obj);

protected:
    // Binds the object's memo, runs the body on it and releases the memo; with `change` the
    // changed parameters are written back to the object (parameters only).
    template <class Body>
    bool OnObject(API_Element& obj, bool change, Body&& body);
};

// The preferences object.
class PrefsLP : public BaseLP {
public:
    char const* ParamName(long index) override;

    bool DefaultsPoint(PointData& rec, short mode);
    bool DefaultsConstraint(ConstraintData& rec, short mode);
    bool DefaultsOutline(OutlineData& rec, short mode);
    bool DefaultsContourLine(ContourLineData& rec, short mode);
    bool DefaultsTerrain(TerrainData& rec, short mode);
    bool DefaultsDigging(DiggingData& rec, short mode);
    bool DefaultsRoad(RoadData& rec, short mode);
    bool DefaultsSection(SectionData& rec, short mode);
    bool DefaultsSidewalk(SideWalkData& rec, short mode);
    bool DefaultsBasin(Basin::BasinData& rec, short mode);
    bool DefaultsBuilding(BuildingData& rec, short mode);
    bool DefaultsPaint(PaintData& rec, short mode);
    bool DefaultsWall(WallData& rec, short mode);
    bool DefaultsObstacle(ObstacleData& rec, short mode);
    bool DefaultsMarker(MarkerData& rec, short mode);
    bool DefaultsSlope(SlopeRangeData& rec, short mode);
    bool DefaultsBridge(BridgeData& rec, short mode);
    bool DefaultsGlobal(GlobalData& rec, short mode);
    // The Windows variant only (railway/).
    bool DefaultsRailway(RailwayData& rec, short mode);
    bool showdepthRGB(API_RGBColor& c1, API_RGBColor& c2, API_RGBColor& c3, API_RGBColor& c4, short mode);

    // Index of a preference parameter as the macOS variant numbers it, in this build.
    static long Idx(long macIndex);
};

// A font name read from parameters: cut to 255 bytes, and the default text font when the
// machine lacks it.
QM_String CheckedFont(QM_String const& name);

class RoadLP : public BaseIDLP {
public:
    RoadLP() : BaseIDLP(Entity_Road) {}
    char const* ParamName(long index) override;
    bool roadSX(QM_List<API_Coord3D>& points, short mode);
    bool roadDX(QM_List<API_Coord3D>& points, short mode);
    bool Data(RoadData& rec, short mode);
    bool Data(SectionData& rec, short mode);
};

class SideWalkLP : public BaseIDLP {
public:
    SideWalkLP() : BaseIDLP(Entity_SideWalk) {}
    char const* ParamName(long index) override;
    bool Data(SideWalkData& rec, short mode);
};

class DiggingLP : public BaseIDLP {
public:
    bool sloped = false;
    DiggingLP() : BaseIDLP(Entity_Plateau) {}
    char const* ParamName(long index) override;
    bool Data(DiggingData& rec, bool slopedPlateau, short mode);
    bool GetDiggingLevel(API_Element& obj, double& level);
};

class WallLP : public BaseIDLP {
public:
    WallLP() : BaseIDLP(Entity_Wall) {}
    char const* ParamName(long index) override;
    bool Data(WallData& rec, short mode);
};

class BridgeLP : public BaseIDLP {
public:
    BridgeLP() : BaseIDLP(Entity_Bridge) {}
    char const* ParamName(long index) override;
    bool Data(BridgeData& rec, short mode);
};

class BuildingLP : public BaseIDLP {
public:
    BuildingLP() : BaseIDLP(Entity_Building) {}
    char const* ParamName(long index) override;
    bool Data(BuildingData& rec, short mode);
};

class ObstacleLP : public BaseIDLP {
public:
    ObstacleLP() : BaseIDLP(Entity_Obstacle) {}
    char const* ParamName(long index) override;
    bool Data(ObstacleData& rec, short mode);
    bool originale(QM_List<QM_CoordLong>& points, short mode);
};

class BasinLP : public BaseIDLP {
public:
    BasinLP() : BaseIDLP(Entity_Basin) {}
    char const* ParamName(long index) override;
    bool Data(Basin::BasinData& rec, short mode);
    bool perimetrobase(QM_List<QM_CoordLong>& points, short mode);
};

class BasinBuilderLP : public BaseIDLP {
public:
    BasinBuilderLP() : BaseIDLP(Entity_Global) {}
    char const* ParamName(long index) override;
};

class PaintLP : public BaseIDLP {
public:
    PaintLP() : BaseIDLP(Entity_Paint) {}
    char const* ParamName(long index) override;
    bool mat(QM_List<short>& cells, short mode) { return ShrtColumn(cells, 41, mode); }
    bool retino(QM_List<short>& cells, short mode) { return ShrtColumn(cells, 42, mode); }
    bool pennaretino(QM_List<short>& cells, short mode) { return ShrtColumn(cells, 43, mode); }
    bool sfondoretino(QM_List<short>& cells, short mode) { return ShrtColumn(cells, 44, mode); }
    bool penna(QM_List<short>& cells, short mode) { return ShrtColumn(cells, 45, mode); }
    bool dislivello(QM_List<double>& cells, short mode) { return DblColumn(cells, 49, mode); }
    bool origine(API_Coord& origin, short mode) { return Point2D(origin, 47, mode); }
    bool nodescoordinates(QM_List<QM_Long>& counts, QM_List<QM_CoordLong>& nodes, short mode);
    bool HatchesData(QM_List<PaintInfo>& areas, short mode);
    bool SetOrigine(API_Element& obj, API_Coord& origin, bool apply);
    bool Data(PaintData& rec, short mode);
    bool DataNotSet(PaintLP& target, bool unused);
};

class ContourLineLP : public BaseIDLP {
public:
    ContourLineLP() : BaseIDLP(Entity_ContourLine) {}
    char const* ParamName(long index) override;
    bool Data(ContourLineData& rec, short mode);
    bool rgbcolore(API_RGBColor& c1, API_RGBColor& c2, API_RGBColor& c3, API_RGBColor& c4, short mode);
    bool BBcoor(QM_Box3D& box);
    bool Volumes(QM_List<CalculationVolume>& volumes, short mode);
    bool DataNotSet(ContourLineLP& target, bool keepVolumes);
};

class SlopeRangeLP : public BaseLP {
public:
    char const* ParamName(long index) override;
    bool Data(SlopeRangeData& rec, bool write);
    bool XYZmask(QM_List<QM_Poly3D>& polys);
    static void PgonsToDouble(QM_List<QM_Poly3D>& polys, QM_Long m, QM_List<double>& cells);
    bool indici(QM_List<QM_Long>& cells);
    bool slopes(QM_List<double>& cells);
};

class MarkerLP : public BaseLP {
public:
    char const* ParamName(long index) override;
    bool Data(MarkerData& rec, short mode);
    bool livello(QM_List<double>& cells, QM_Long& rows, QM_Long& columns, short mode);
    bool pointref(API_Coord& point, short mode) { return Point2D(point, 21, mode); }
};

class MarkerPtLP : public BaseLP {
public:
    char const* ParamName(long index) override;
    bool Data(MarkerData& rec, short mode);
    bool coordinates(QM_List<API_Coord3D>& points, short mode) { return Points3D(points, 7, mode); }
    bool codice(QM_List<QM_String>& codes, short mode) { return StrColumn(codes, 8, mode); }
    bool commenti(QM_List<QM_String>& comments, short mode) { return StrColumn(comments, 9, mode); }
};

class LocalizatorLP : public BaseLP {
public:
    char const* ParamName(long index) override;
};

// The project offset by which the add-on's coordinates differ from the project's; the project
// notifications store it.
extern API_Coord gOffset;

// The SOSI adapters: plain classes that are their own parameter list.
struct SOSICoLPData {
    double x = 0;
    double y = 0;
    double z = 0;
    double markerSize = 0;
    QM_String font;
    short contourPen = 0;
    double fontSize = 0;
    short textPen = 0;
    QM_String style;
};

class SOSICoLP : public QM_Params {
public:
    static char const* ParamName(long index);
    bool ShrtPar(short& value, long index, short mode);
    bool DblPar(double& value, long index, short mode);
    bool StrPar(QM_String& value, long index, short mode);
    bool Data(SOSICoLPData& rec, short mode);
};

class SOSIObjLP : public QM_Params {
public:
    static char const* ParamName(long index);
    bool ShrtPar(short& value, long index, short mode);
    bool StrPar(QM_String& value, long index, short mode);
    bool DblMatrixPar(QM_List<double>& cells, QM_Long& rows, QM_Long& columns, long index, short mode);
    bool XYZ(QM_List<QM_Coord3DLong>& points, short mode);
};

// One field of a record that a Data operation moves: the parameter index, the field in the
// working copy and its type. Read-only fields are read but never written.
struct LPField {
    enum Kind { Short, Long, Double, Text };
    long index;
    Kind kind;
    void* field;
    bool readOnly = false;
};
inline LPField FS(long i, short& f, bool ro = false) { return {i, LPField::Short, &f, ro}; }
inline LPField FL(long i, QM_Long& f) { return {i, LPField::Long, &f}; }
inline LPField FD(long i, double& f, bool ro = false) { return {i, LPField::Double, &f, ro}; }
inline LPField FT(long i, QM_String& f) { return {i, LPField::Text, &f}; }

// Moves the fields in order, stopping at the first failure.
bool MoveFields(BaseLP& lp, LPField const* fields, int n, short mode);
template <int N>
bool MoveFields(BaseLP& lp, LPField const (&fields)[N], short mode)
{
    return MoveFields(lp, fields, N, mode);
}

template <class Body>
inline bool BaseIDLP::OnObject(API_Element& obj, bool change, Body&& body)
{
    MemoGuard g;
    if (ACAPI_Element_GetMemo(obj.header.guid, &g.memo, APIMemoMask_All) != NoError)
        return false;
    Bind(g.memo.params);
    bool ok = body();
    if (ok && change) {
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        GS::Array<API_Guid> one;
        one.Push(obj.header.guid);
        ok = ACAPI_Element_ChangeParameters(one, &obj, &g.memo, &mask) == NoError;
    }
    Bind(nullptr);  // the handle goes with the memo
    return ok;
}


// Runs the moves on a working copy of the record; a read reaches the record only when every
// move succeeded.
template <class Rec, class Fields>
bool OnWorkingCopy(Rec& rec, short mode, Fields&& fields)
{
    Rec work = rec;
    if (!fields(work))
        return false;
    if (mode != 1)
        rec = work;
    return true;
}

// The object's parameters bound to an adapter of type LP while `body(lp)` runs; when `change`
// and the body succeeded, written back together with the element's fields that `mask` marks
// (none without one). False when the parameters cannot be read or written.
template <class LP, class Body>
bool WithObjectParams(API_Element& object, bool change, Body&& body, API_Element const* mask = nullptr)
{
    MemoGuard memo;
    if (ACAPI_Element_GetMemo(object.header.guid, &memo.memo, APIMemoMask_AddPars) != NoError || !memo.memo.params)
        return false;
    LP lp;
    lp.Bind(memo.memo.params);
    const bool ok = body(lp);
    memo.memo.params = lp.params.params;  // the list may have grown while written
    lp.Bind(nullptr);                     // the handle goes with the memo
    if (!ok || !change)
        return ok;
    API_Element none;
    ACAPI_ELEMENT_MASK_CLEAR(none);
    GS::Array<API_Guid> one;
    one.Push(object.header.guid);
    return ACAPI_Element_ChangeParameters(one, &object, &memo.memo, mask ? mask : &none) == NoError;
}

// The edit of the selected objects, one after the other: `element(e)` sets the element's own
// fields that `mask` marks, `name` (when given) becomes its element ID, `params(lp)` rewrites
// the parameters bound to an adapter of type LP, and the object is changed. The changed element
// is read back into the list and `after(e)` runs on it. False at the first failure.
template <class LP, class Element, class Params, class After>
bool ChangeEachObject(QM_List<API_Element>& objects, API_Element const& mask, QM_String const* name,
                      Element&& element, Params&& params, After&& after)
{
    (void)ACAPI_Element_Select(nullptr, 0, false);
    for (QM_Long i = 0; i < objects.count; ++i) {
        API_Element& e = (*objects.handle)[i];
        element(e);
        MemoGuard g;
        if (ACAPI_Element_GetMemo(e.header.guid, &g.memo, APIMemoMask_AddPars | APIMemoMask_ElemInfoString) !=
                NoError ||
            !g.memo.params)
            return false;
        if (name) {
            delete g.memo.elemInfoString;
            g.memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(*name));
            if (!g.memo.elemInfoString)
                return false;
        }
        LP lp;
        lp.Bind(g.memo.params);
        const bool ok = params(lp);
        g.memo.params = lp.params.params;  // the list may have grown while written
        lp.Bind(nullptr);
        GS::Array<API_Guid> one;
        one.Push(e.header.guid);
        if (!ok || ACAPI_Element_ChangeParameters(one, &e, &g.memo, &mask) != NoError)
            return false;
        API_Element changed;
        std::memset(&changed, 0, sizeof changed);
        changed.header.guid = e.header.guid;
        if (ACAPI_Element_Get(&changed) != NoError)
            return false;
        e = changed;
        if (!after(e))
            return false;
    }
    return true;
}

namespace objectlp_detail {
template <class T, class = void>
struct HasPen3D : std::false_type {};
template <class T>
struct HasPen3D<T, std::void_t<decltype(std::declval<T&>().pen3D)>> : std::true_type {};
}  // namespace objectlp_detail

// What an edit of the selected objects opens with: the first one's parameters read into `data`
// through an adapter of type LP, with its layer, its element ID and, where the record keeps one,
// its 3D pen. False without a selection or when the parameters cannot be read.
template <class LP, class Data>
bool ReadFirstObjectSettings(QM_List<API_Element>& objects, Data& data)
{
    if (objects.count == 0)
        return false;
    API_Element& first = (*objects.handle)[0];
    if (!WithObjectParams<LP>(first, false, [&](LP& lp) { return lp.Data(data, 0); }))
        return false;
    data.layer = first.header.layer;
    data.name = QM_Element::GetInfoString(first);
    if constexpr (objectlp_detail::HasPen3D<Data>::value)
        data.pen3D = first.object().pen;
    return true;
}
