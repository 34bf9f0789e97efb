// Attributes: pens, layers, line types with their definitions, fills,
// materials and building materials.
#include "API/Attributes.h"

#include "GS/GSMemory.h"
#include "Session.h"
#include "attr/AttrStore.h"
#include "base/Hex.h"
#include "db/Store.h"

#include <cstring>
#include <map>

namespace kvhost::attr {

struct AttrRec {
    API_Attribute attr{};
    std::vector<API_DashItems> dashes;
    std::vector<API_LineItems> lineItems;
};

// Undoable attribute table keyed by type and index.
struct Table : undo::MapStore<Int64, AttrRec> {};

Int64 KeyOf(API_AttrTypeID type, API_AttributeIndex index) { return (Int64(type) << 32) | UInt16(index); }

void SetName(API_Attr_Head& head, const char* name)
{
    std::memset(head.name, 0, sizeof head.name);
    std::strncpy(head.name, name, sizeof head.name - 1);
}

struct Attributes {
    Table table;
    Attributes()
    {
        auto add = [this](API_Attribute a, const char* name, std::vector<API_DashItems> dashes = {},
                          std::vector<API_LineItems> items = {}) {
            SetName(a.header, name);
            a.header.guid = GSGuid2APIGuid(GS::Guid::Generate());
            AttrRec rec;
            rec.attr = a;
            rec.dashes = std::move(dashes);
            rec.lineItems = std::move(items);
            table.map[KeyOf(a.header.typeID, a.header.index)] = std::move(rec);
        };
        const double pens[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, {0.5, 0.5, 0.5}, {1, 0.5, 0}};
        for (int i = 0; i < 6; ++i) {
            API_Attribute a{};
            a.header.typeID = API_PenID;
            a.header.index = API_AttributeIndex(i + 1);
            a.pen.rgb = {pens[i][0], pens[i][1], pens[i][2]};
            a.pen.width = 0.18 + 0.07 * i;
            add(a, ("Pen " + std::to_string(i + 1)).c_str());
        }
        API_Attribute layer{};
        layer.header.typeID = API_LayerID;
        layer.header.index = 1;
        layer.layer.conClassId = 1;
        add(layer, "Base layer");
        API_Attribute solid{};
        solid.header.typeID = API_LinetypeID;
        solid.header.index = 1;
        solid.linetype.type = APILine_SolidLine;
        solid.linetype.defineScale = 100.0;
        add(solid, "Solid Line");
        API_Attribute dashed{};
        dashed.header.typeID = API_LinetypeID;
        dashed.header.index = 2;
        dashed.linetype.type = APILine_DashedLine;
        dashed.linetype.defineScale = 100.0;
        dashed.linetype.period = 1.5;
        dashed.linetype.nItems = 1;
        add(dashed, "Dashed", {{1.0, 0.5}});
        API_Attribute symbol{};
        symbol.header.typeID = API_LinetypeID;
        symbol.header.index = 3;
        symbol.linetype.type = APILine_SymbolLine;
        symbol.linetype.defineScale = 100.0;
        symbol.linetype.period = 4.0;
        symbol.linetype.height = 1.0;
        symbol.linetype.nItems = 2;
        API_LineItems tick{};
        tick.itemType = APILine_SeparatorItem;
        tick.itemPos = 0.0;
        API_LineItems centre{};
        centre.itemType = APILine_CenterLineItem;
        centre.itemPos = 0.5;
        centre.itemLength = 3.0;
        add(symbol, "Fence", {}, {tick, centre});
        const unsigned char full[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const unsigned char diag[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
        const char* fillNames[] = {"Solid Fill", "Empty Fill", "Diagonal Hatch"};
        for (int i = 0; i < 3; ++i) {
            API_Attribute f{};
            f.header.typeID = API_FilltypeID;
            f.header.index = API_AttributeIndex(i + 1);
            f.filltype.subType = i == 0 ? 2 : i == 1 ? 3 : 0;
            std::memcpy(f.filltype.bitPat.patt, i == 0 ? full : i == 1 ? diag + 8 - 8 : diag, 8);
            if (i == 1)
                std::memset(f.filltype.bitPat.patt, 0, 8);
            add(f, fillNames[i]);
        }
        API_Attribute mat{};
        mat.header.typeID = API_MaterialID;
        mat.header.index = 1;
        mat.material.surfaceRGB = {0.7, 0.7, 0.7};
        add(mat, "Generic Surface");
        API_Attribute grass{};
        grass.header.typeID = API_MaterialID;
        grass.header.index = 2;
        grass.material.surfaceRGB = {0.3, 0.6, 0.2};
        add(grass, "Grass");
        // The surfaces the add-on's terrain, plateau and road are made of by default.
        const struct {
            API_AttributeIndex index;
            const char* name;
            double r, g, b;
        } surfaces[] = {{26, "Meadow", 0.42, 0.62, 0.28},    {33, "Soil", 0.55, 0.42, 0.3},
                        {69, "Gravel", 0.74, 0.72, 0.66},    {77, "Excavated Earth", 0.6, 0.48, 0.36},
                        {78, "Filled Earth", 0.68, 0.58, 0.42}, {99, "Asphalt", 0.3, 0.3, 0.32}};
        for (const auto& s : surfaces) {
            API_Attribute m{};
            m.header.typeID = API_MaterialID;
            m.header.index = s.index;
            m.material.surfaceRGB = {s.r, s.g, s.b};
            add(m, s.name);
        }
        API_Attribute bmat{};
        bmat.header.typeID = API_BuildingMaterialID;
        bmat.header.index = 1;
        bmat.buildingMaterial.cutFill = 1;
        bmat.buildingMaterial.cutFillPen = 1;
        add(bmat, "Generic Material");
    }
};

Attributes& Get() { return CurrentSession().State<Attributes>(); }

bool ValidType(API_AttrTypeID t)
{
    switch (t) {
    case API_PenID: case API_LayerID: case API_LinetypeID: case API_FilltypeID: case API_MaterialID:
    case API_BuildingMaterialID:
        return true;
    default:
        return false;
    }
}

const AttrRec* Find(API_AttrTypeID type, API_AttributeIndex index)
{
    auto& map = Get().table.map;
    auto it = map.find(KeyOf(type, index));
    return it == map.end() ? nullptr : &it->second;
}

const AttrRec* FindByName(API_AttrTypeID type, const char* name)
{
    for (const auto& [key, rec] : Get().table.map)
        if (rec.attr.header.typeID == type && std::strncmp(rec.attr.header.name, name, API_AttrNameLen) == 0)
            return &rec;
    return nullptr;
}

// The stored record handed out, with the caller's Unicode name pointer kept and filled.
void HandOut(const AttrRec& rec, API_Attribute& out)
{
    GS::UniString* uni = out.header.uniStringNamePtr;
    out = rec.attr;
    out.header.uniStringNamePtr = uni;
    if (uni)
        *uni = GS::UniString::FromUTF8(rec.attr.header.name);
}

// The name of the record the caller gives, cut at the field (terminated).
std::string NameOf(const API_Attr_Head& head) { return std::string(head.name, strnlen(head.name, API_AttrNameLen)); }

GSErrCode DefsFrom(const API_Attribute& a, const API_AttributeDef* defs, AttrRec& rec)
{
    rec.dashes.clear();
    rec.lineItems.clear();
    if (a.header.typeID != API_LinetypeID || !defs)
        return NoError;
    if (defs->ltype_dashItems) {
        const GSSize n = BMGetHandleSize(reinterpret_cast<GSConstHandle>(defs->ltype_dashItems));
        if (n % GSSize(sizeof(API_DashItems)))
            return APIERR_BADPARS;
        rec.dashes.assign(*defs->ltype_dashItems, *defs->ltype_dashItems + n / GSSize(sizeof(API_DashItems)));
    }
    if (defs->ltype_lineItems) {
        const GSSize n = BMGetHandleSize(reinterpret_cast<GSConstHandle>(defs->ltype_lineItems));
        if (n % GSSize(sizeof(API_LineItems)))
            return APIERR_BADPARS;
        rec.lineItems.assign(*defs->ltype_lineItems, *defs->ltype_lineItems + n / GSSize(sizeof(API_LineItems)));
    }
    return NoError;
}

void Write(const AttrRec& rec)
{
    Table& t = Get().table;
    const Int64 key = KeyOf(rec.attr.header.typeID, rec.attr.header.index);
    kvhost::undo::Remember(t, key);
    t.Put(key, rec);
}

}  // namespace kvhost::attr

namespace kvhost::db {

bool LayerExists(API_AttributeIndex layer) { return attr::Find(API_LayerID, layer) != nullptr; }

bool LayerVisible(API_AttributeIndex layer)
{
    const attr::AttrRec* r = attr::Find(API_LayerID, layer);
    return r && !(r->attr.header.flags & APILay_Hidden);
}

bool MaterialColour(API_AttributeIndex material, API_RGBColor& colour)
{
    const attr::AttrRec* r = attr::Find(API_MaterialID, material);
    if (r)
        colour = r->attr.material.surfaceRGB;
    return r != nullptr;
}

bool LayerLocked(API_AttributeIndex layer)
{
    const attr::AttrRec* r = attr::Find(API_LayerID, layer);
    return r && (r->attr.header.flags & APILay_Locked);
}

}  // namespace kvhost::db

using namespace kvhost::attr;

GSErrCode ACAPI_Attribute_Get(API_Attribute* attribute)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Attribute_Get"))
        return *f;
    if (!attribute || !ValidType(attribute->header.typeID))
        return APIERR_BADPARS;
    const AttrRec* rec = nullptr;
    if (attribute->header.index > 0) {
        rec = Find(attribute->header.typeID, attribute->header.index);
        if (!rec)
            return APIERR_BADINDEX;
    } else {
        const std::string name = NameOf(attribute->header);
        if (name.empty())
            return APIERR_BADINDEX;
        rec = FindByName(attribute->header.typeID, name.c_str());
        if (!rec)
            return APIERR_BADNAME;
    }
    HandOut(*rec, *attribute);
    return NoError;
}

GSErrCode ACAPI_Attribute_Create(API_Attribute* attribute, API_AttributeDef* defs)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Attribute_Create"))
        return *f;
    if (!attribute || !ValidType(attribute->header.typeID))
        return APIERR_BADPARS;
    const std::string name = NameOf(attribute->header);
    if (name.empty())
        return APIERR_BADNAME;
    if (const AttrRec* existing = FindByName(attribute->header.typeID, name.c_str())) {
        HandOut(*existing, *attribute);
        return APIERR_ATTREXIST;
    }
    AttrRec rec;
    rec.attr = *attribute;
    rec.attr.header.uniStringNamePtr = nullptr;
    SetName(rec.attr.header, name.c_str());
    if (GSErrCode err = DefsFrom(rec.attr, defs, rec))
        return err;
    API_AttributeIndex top = 0;
    for (const auto& [key, r] : Get().table.map)
        if (r.attr.header.typeID == attribute->header.typeID && r.attr.header.index > top)
            top = r.attr.header.index;
    if (top == 0x7FFF)
        return APIERR_GENERAL;
    rec.attr.header.index = API_AttributeIndex(top + 1);
    rec.attr.header.guid = GSGuid2APIGuid(GS::Guid::Generate());
    Write(rec);
    HandOut(rec, *attribute);
    kvhost::Record("ACAPI_Attribute_Create", name);
    return NoError;
}

GSErrCode ACAPI_Attribute_Modify(API_Attribute* attribute, API_AttributeDef* defs)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Attribute_Modify"))
        return *f;
    if (!attribute || !ValidType(attribute->header.typeID))
        return APIERR_BADPARS;
    const AttrRec* old = Find(attribute->header.typeID, attribute->header.index);
    if (!old)
        return APIERR_BADINDEX;
    const std::string name = NameOf(attribute->header);
    if (name.empty())
        return APIERR_BADNAME;
    const AttrRec* same = FindByName(attribute->header.typeID, name.c_str());
    if (same && same != old)
        return APIERR_ATTREXIST;
    AttrRec rec = *old;
    rec.attr = *attribute;
    rec.attr.header.uniStringNamePtr = nullptr;
    rec.attr.header.guid = old->attr.header.guid;
    SetName(rec.attr.header, name.c_str());
    if (defs)
        if (GSErrCode err = DefsFrom(rec.attr, defs, rec))
            return err;
    Write(rec);
    kvhost::Record("ACAPI_Attribute_Modify", name);
    return NoError;
}

GSErrCode ACAPI_Attribute_Delete(const API_Attr_Head* attrHead)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Attribute_Delete"))
        return *f;
    if (!attrHead || !ValidType(attrHead->typeID))
        return APIERR_BADPARS;
    if (!Find(attrHead->typeID, attrHead->index))
        return APIERR_BADINDEX;
    // The first layer and the first pen are the host's own and stay.
    if (attrHead->index == 1 && (attrHead->typeID == API_LayerID || attrHead->typeID == API_PenID))
        return APIERR_REFUSEDCMD;
    Table& t = Get().table;
    const Int64 key = KeyOf(attrHead->typeID, attrHead->index);
    kvhost::undo::Remember(t, key);
    t.Put(key, std::nullopt);
    kvhost::Record("ACAPI_Attribute_Delete", std::to_string(attrHead->index));
    return NoError;
}

GSErrCode ACAPI_Attribute_GetNum(API_AttrTypeID typeID, API_AttributeIndex* count)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Attribute_GetNum"))
        return *f;
    if (count && typeID == API_FontID) {
        *count = kvhost::FontCount();
        return NoError;
    }
    if (!count || !ValidType(typeID))
        return APIERR_BADPARS;
    API_AttributeIndex top = 0;
    for (const auto& [key, r] : Get().table.map)
        if (r.attr.header.typeID == typeID && r.attr.header.index > top)
            top = r.attr.header.index;
    *count = top;
    return NoError;
}

GSErrCode ACAPI_Attribute_GetDef(API_AttrTypeID typeID, API_AttributeIndex index, API_AttributeDef* defs)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Attribute_GetDef"))
        return *f;
    if (!defs || !ValidType(typeID))
        return APIERR_BADPARS;
    std::memset(defs, 0, sizeof *defs);
    const AttrRec* rec = Find(typeID, index);
    if (!rec)
        return APIERR_BADINDEX;
    if (!rec->dashes.empty()) {
        GSHandle h = BMAllocateHandle(GSSize(rec->dashes.size() * sizeof(API_DashItems)), 0, 0);
        if (!h)
            return APIERR_MEMFULL;
        std::memcpy(*h, rec->dashes.data(), rec->dashes.size() * sizeof(API_DashItems));
        defs->ltype_dashItems = reinterpret_cast<API_DashItems**>(h);
    }
    if (!rec->lineItems.empty()) {
        GSHandle h = BMAllocateHandle(GSSize(rec->lineItems.size() * sizeof(API_LineItems)), 0, 0);
        if (!h) {
            ACAPI_DisposeAttrDefsHdls(defs);
            return APIERR_MEMFULL;
        }
        std::memcpy(*h, rec->lineItems.data(), rec->lineItems.size() * sizeof(API_LineItems));
        defs->ltype_lineItems = reinterpret_cast<API_LineItems**>(h);
    }
    return NoError;
}

GSErrCode ACAPI_DisposeAttrDefsHdls(API_AttributeDef* defs)
{
    if (!defs)
        return NoError;
    GSHandle a = reinterpret_cast<GSHandle>(defs->ltype_dashItems);
    GSHandle b = reinterpret_cast<GSHandle>(defs->ltype_lineItems);
    BMKillHandle(&a);
    BMKillHandle(&b);
    defs->ltype_dashItems = nullptr;
    defs->ltype_lineItems = nullptr;
    return NoError;
}

// --- project file

namespace kvhost::attr {

namespace {

template <class T>
bool VectorFromHex(const nlohmann::json& j, std::vector<T>& out)
{
    std::vector<unsigned char> bytes;
    if (!j.is_string() || !Unhex(j.get<std::string>(), bytes) || bytes.size() % sizeof(T))
        return false;
    out.resize(bytes.size() / sizeof(T));
    if (!bytes.empty())
        std::memcpy(out.data(), bytes.data(), bytes.size());
    return true;
}

}  // namespace

nlohmann::json ToJson()
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [key, rec] : Get().table.map) {
        API_Attribute a = rec.attr;
        a.header.uniStringNamePtr = nullptr;
        list.push_back({{"type", Int32(a.header.typeID)},
                        {"index", a.header.index},
                        {"name", std::string(a.header.name, strnlen(a.header.name, API_AttrNameLen))},
                        {"flags", a.header.flags},
                        {"record", Hex(&a, sizeof a)},
                        {"dashes", Hex(rec.dashes.data(), rec.dashes.size() * sizeof(API_DashItems))},
                        {"lineItems", Hex(rec.lineItems.data(), rec.lineItems.size() * sizeof(API_LineItems))}});
    }
    return list;
}

bool FromJson(const nlohmann::json& list, std::string& error)
{
    if (!list.is_array()) {
        error = "attributes is not a list";
        return false;
    }
    Table fresh;
    for (const auto& j : list) {
        AttrRec rec;
        std::vector<unsigned char> bytes;
        if (!j.is_object() || !j.contains("record") || !j["record"].is_string() ||
            !Unhex(j["record"].get<std::string>(), bytes) || bytes.size() != sizeof(API_Attribute)) {
            error = "an attribute record is malformed";
            return false;
        }
        std::memcpy(&rec.attr, bytes.data(), sizeof rec.attr);
        rec.attr.header.uniStringNamePtr = nullptr;
        rec.attr.header.name[API_AttrNameLen - 1] = 0;
        if (!ValidType(rec.attr.header.typeID) || rec.attr.header.index <= 0 ||
            (j.contains("dashes") && !VectorFromHex(j["dashes"], rec.dashes)) ||
            (j.contains("lineItems") && !VectorFromHex(j["lineItems"], rec.lineItems))) {
            error = "an attribute has a bad type, index or definition";
            return false;
        }
        const Int64 key = KeyOf(rec.attr.header.typeID, rec.attr.header.index);
        if (fresh.map.count(key)) {
            error = "two attributes share a type and index";
            return false;
        }
        fresh.map.emplace(key, std::move(rec));
    }
    if (!fresh.map.count(KeyOf(API_LayerID, 1))) {
        error = "the project has no first layer";
        return false;
    }
    Get().table.map.swap(fresh.map);
    for (const auto& [key, rec] : Get().table.map)
        db::HoldGuid(rec.attr.header.guid);
    return true;
}

}  // namespace kvhost::attr
