// Fixtures of the feature-base tests: bodies run inside one undoable command, the stored
// user-data block of an element, small meshes, fills and objects, and record field lists.
#pragma once
#include "AddonSession.h"
#include "ElementFixtures.h"
#include "Handles.h"
#include "Project.h"

#include "API/Database.h"
#include "API/Elements.h"
#include "API/Notify.h"
#include "API/RGBColor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace coretest {

// Runs the body in one undoable command that always ends well, so that a refused step of the
// body is not undone by the host: what the body left behind stays to be looked at.
inline bool Within(const std::function<bool()>& body)
{
    bool result = false;
    EXPECT_EQ(NoError, kvtest::InCommand([&] {
                  result = body();
                  return NoError;
              }));
    return result;
}

// The element's user data as the host stores it.
struct StoredRecord {
    bool present = false;
    Int32 version = 0;
    UInt16 sign = 0;
    std::vector<unsigned char> bytes;
};

inline StoredRecord Stored(const API_Guid& guid)
{
    StoredRecord r;
    API_Elem_Head head{};
    head.guid = guid;
    API_UserData data{};
    if (ACAPI_Element_GetUserData(&head, &data) != NoError)
        return r;
    r.present = true;
    r.version = data.dataVersion;
    r.sign = data.platformSign;
    const GSSize n = BMGetHandleSize(data.dataHdl);
    r.bytes.assign(reinterpret_cast<unsigned char*>(*data.dataHdl), reinterpret_cast<unsigned char*>(*data.dataHdl) + n);
    EXPECT_EQ(NoError, BMKillHandle(&data.dataHdl));
    return r;
}

// Stores a block of our own making as the element's user data.
inline void Store(const API_Guid& guid, const std::vector<unsigned char>& bytes, Int32 version, UInt16 sign)
{
    API_Elem_Head head{};
    head.guid = guid;
    GSHandle h = BMAllocateHandle(GSSize(bytes.size()), 0, 0);
    ASSERT_NE(h, nullptr);
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    API_UserData data{};
    data.dataVersion = version;
    data.platformSign = sign;
    data.dataHdl = h;
    EXPECT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_SetUserData(&head, &data); }));
    EXPECT_EQ(NoError, BMKillHandle(&h));
}

// Puts the text's bytes at the offset of a block.
inline void Put(std::vector<unsigned char>& block, int offset, const std::string& text)
{
    ASSERT_LE(offset + text.size(), block.size());
    std::memcpy(block.data() + offset, text.data(), text.size());
}

inline API_Element Read(const API_Guid& guid)
{
    API_Element e;
    std::memset(&e, 0, sizeof e);
    e.header.guid = guid;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&e));
    return e;
}

inline API_Element Head(const API_Guid& guid)
{
    API_Element e;
    std::memset(&e, 0, sizeof e);
    e.header.guid = guid;
    return e;
}

// A 10 by 10 mesh at height z.
inline API_Guid MakeMesh(double z = 0, double skirtLevel = 1)
{
    API_Element e = kvtest::DefaultOf(API_MeshID);
    const std::vector<API_Coord> coords{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    e.mesh().poly = {5, 1, 0};
    e.mesh().levelLines = {0, 0};
    e.mesh().skirtLevel = skirtLevel;
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    memo.pends = kvtest::HandleOf<Int32>({0, 5});
    memo.meshPolyZ = kvtest::HandleOf(std::vector<double>(coords.size(), z));
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return g;
}

// A fill of the closed vertex list (first vertex repeated at the end).
inline API_Guid MakeFill(const std::vector<API_Coord>& closed)
{
    API_Element e = kvtest::DefaultOf(API_HatchID);
    std::vector<API_Coord> coords{{0, 0}};
    coords.insert(coords.end(), closed.begin(), closed.end());
    e.hatch().poly = {Int32(closed.size()), 1, 0};
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    memo.pends = kvtest::HandleOf<Int32>({0, Int32(closed.size())});
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return g;
}

inline std::string Text(QM_String const& s) { return kvtest::Utf8(s); }

// A railway-only field: set and read in the Windows variant, nothing elsewhere.
template <class Field>
void SetRailwayText(Field& field, const std::string& text)
{
    if constexpr (std::is_same_v<Field, QM_String>)
        field = kvtest::Qm(text);
    else
        (void)field, (void)text;
}

template <class Field>
std::string RailwayText(const Field& field)
{
    if constexpr (std::is_same_v<Field, QM_String>)
        return Text(field);
    else
        return (void)field, std::string();
}

// One field of a record, named by the test in the order and with the type the record
// declares: S short, L long, D double, B bool, T text, C colour, G GUID.
struct FieldRef {
    enum Kind { Short, Long, Double, Bool, TextField, Colour, Guid } kind;
    void* at;
};

inline FieldRef S(short& f) { return {FieldRef::Short, &f}; }
inline FieldRef L(QM_Long& f) { return {FieldRef::Long, &f}; }
inline FieldRef D(double& f) { return {FieldRef::Double, &f}; }
inline FieldRef B(bool& f) { return {FieldRef::Bool, &f}; }
inline FieldRef T(QM_String& f) { return {FieldRef::TextField, &f}; }
inline FieldRef C(API_RGBColor& f) { return {FieldRef::Colour, &f}; }
inline FieldRef G(API_Guid& f) { return {FieldRef::Guid, &f}; }

// Gives field i a value of its own, different from a new record's.
inline void Scribble(const FieldRef& f, int i)
{
    switch (f.kind) {
    case FieldRef::Short: *static_cast<short*>(f.at) = short(100 + i); break;
    case FieldRef::Long: *static_cast<QM_Long*>(f.at) = QM_Long(100000 + i); break;
    case FieldRef::Double: *static_cast<double*>(f.at) = 0.25 + i; break;
    case FieldRef::Bool: *static_cast<bool*>(f.at) = true; break;
    case FieldRef::TextField: *static_cast<QM_String*>(f.at) = kvtest::Qm("text " + std::to_string(i)); break;
    case FieldRef::Colour: *static_cast<API_RGBColor*>(f.at) = {i / 100.0, i / 200.0, i / 300.0}; break;
    case FieldRef::Guid: *static_cast<API_Guid*>(f.at) = {UInt64(i), UInt64(i) * 7}; break;
    }
}

// The field's value as text, for comparisons.
inline std::string ValueOf(const FieldRef& f)
{
    switch (f.kind) {
    case FieldRef::Short: return std::to_string(*static_cast<short*>(f.at));
    case FieldRef::Long: return std::to_string(*static_cast<QM_Long*>(f.at));
    case FieldRef::Double: return std::to_string(*static_cast<double*>(f.at));
    case FieldRef::Bool: return *static_cast<bool*>(f.at) ? "true" : "false";
    case FieldRef::TextField: return "'" + Text(*static_cast<QM_String*>(f.at)) + "'";
    case FieldRef::Colour: {
        const API_RGBColor& c = *static_cast<API_RGBColor*>(f.at);
        return std::to_string(c.f_red) + "," + std::to_string(c.f_green) + "," + std::to_string(c.f_blue);
    }
    case FieldRef::Guid: {
        const API_Guid& g = *static_cast<API_Guid*>(f.at);
        return std::to_string(g.hi) + ":" + std::to_string(g.lo);
    }
    }
    return std::string();
}

// The English text of a refused side pick of a band's fill, by its message code (20 to 24).
inline std::string SidePickRefusal(int code)
{
    static const char* const kMessages[] = {
        "Click on a segment of the outermost polygon of the fill selected.",
        "You must click on a segment of the fill representing a line, not an arc.",
        "You must click on a segment different from the previous one.",
        "You must click on the selected fill.",
        "You must click on a segment not adjacent to the previous one.",
    };
    return code >= 20 && code <= 24 ? kMessages[code - 20] : std::string();
}

}  // namespace coretest
