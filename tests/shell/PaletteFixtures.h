// A session with the main palette open as the menu opens it, and what its items and the
// sub-palettes' items show.
#pragma once
#include "AddonSession.h"
#include "EntryPoints.h"
#include "Main.h"
#include "ScriptedUser.h"
#include "SubPlts.h"
#include "ToolsPlt.h"

#include "DialogModel.h"
#include "Project.h"
#include "Script.h"

#include "API/LibPart.h"

#include <fstream>
#include <iterator>
#include <string>

namespace palettetest {

constexpr short kMain = 32400;

// The digest of a shipped picture, as the host decodes it (the variant's own folder first).
inline UInt64 Picture(const std::string& name)
{
    const std::string library = std::string(KV_SOURCE_DIR) + "/resources/library/";
    std::ifstream in(library + KV_TEST_VARIANT + "/BuiltIn/" + name, std::ios::binary);
    if (!in)
        in.open(library + "BuiltIn/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << "no picture " << name;
    return kvhost::dg::PictureDigest(bytes.data(), bytes.size());
}

// The picture last drawn into an item (0: none).
inline UInt64 Drawn(short dialID, short item)
{
    const auto& ops = kvhost::dg::Drawn(dialID, item);
    return ops.empty() ? 0 : ops.back().pixels;
}

// Which named picture an item shows, for messages.
inline std::string DrawnName(short dialID, short item, std::initializer_list<std::string> names)
{
    const UInt64 d = Drawn(dialID, item);
    for (const std::string& n : names)
        if (Picture(n) == d)
            return n;
    return d == 0 ? "nothing" : "another picture";
}

class PaletteSession : public kvtest::AddonSession {
public:
    explicit PaletteSession(kvhost::SessionOptions options = kvtest::VariantOptions())
        : kvtest::AddonSession(std::move(options))
    {
        EXPECT_EQ(NoError, ACAPI_Register_BuiltInLibrary());
        gMain = Main();
        gMain.InitDefaults();
        gIsCreating = false;
        gIsACNorvegian = false;
        gIsACAustrian = false;
        gIsXYEdit = true;
        ResetSubPalettes();
    }
    ~PaletteSession()
    {
        gCToolsPlt.DoClose();
        ResetSubPalettes();
        gIsACNorvegian = false;
        gIsACAustrian = false;
        gIsXYEdit = true;
        gMain = Main();
        gIsCreating = false;
    }
    // Declared after the session's own state: it checks the script once the palette is closed.
    kvtest::ScriptedUser user;

    void Open()
    {
        gCToolsPlt.DoOpen();
        gCToolsPltClose = false;
        ASSERT_EQ(gCToolsPlt.dialogId, kMain);
    }
};

}  // namespace palettetest

namespace palettetest {

// The normal pictures of a sub-palette's buttons, in item order, in this variant.
inline std::vector<std::string> SubPictures(short resID)
{
    const bool win = std::string(KV_TEST_VARIANT) == "win";
    auto inputs = [](const char* fifth) {
        std::vector<std::string> v{"Pal_TXT.jpg", "Pal_DXF.jpg", "Pal_SHP.jpg", "Pal_MeshAC.jpg"};
        if (fifth)
            v.push_back(fifth);
        for (const char* n : {"Pal_Point.jpg", "Pal_Constr.jpg", "Pal_Outline.jpg", "Pal_Mesh.jpg", "Pal_CL.jpg",
                              "Pal_Slopes.jpg", "Pal_ExpTxt.jpg", "Pal_Manual.jpg"})
            v.push_back(n);
        return v;
    };
    switch (resID) {
    case 32401: return inputs(nullptr);
    case 32407: return inputs("Pal_SOSI.jpg");
    case 32575: return inputs("Pal_ASC.jpg");
    case 32402:
        if (win)
            return {"Pal_Poly.jpg",     "Pal_Hatch.jpg",  "Pal_Plateau.jpg",  "Pal_Road.jpg",  "Pal_RoadSect.jpg",
                    "Pal_Bridge.jpg",   "Pal_Sidewalk.jpg", "Pal_Railway.jpg", "Pal_Manual.jpg"};
        return {"Pal_Poly.jpg",   "Pal_Hatch.jpg",    "Pal_Plateau.jpg", "Pal_Road.jpg",
                "Pal_RoadSect.jpg", "Pal_Bridge.jpg", "Pal_Sidewalk.jpg", "Pal_Manual.jpg"};
    case 32403:
        if (win)
            return {"Pal_Poly.jpg", "Pal_Hatch.jpg",    "Pal_Tree.jpg",  "Pal_Basin.jpg", "Pal_Building.jpg",
                    "Pal_Wall.jpg", "Pal_Obstacle.jpg", "Pal_Paint.jpg", "Pal_XYZ.jpg",   "Pal_Manual.jpg"};
        return {"Pal_Poly.jpg", "Pal_Hatch.jpg",    "Pal_Tree.jpg",  "Pal_Dam.jpg", "Pal_Basin.jpg", "Pal_Building.jpg",
                "Pal_Wall.jpg", "Pal_Obstacle.jpg", "Pal_Paint.jpg", "Pal_XYZ.jpg", "Pal_Manual.jpg"};
    case 32404:
        return {"Pal_Compute.jpg", "Pal_Gravity.jpg", "Pal_Marker.jpg", "Pal_Camera.jpg", "Pal_Setts.jpg",
                "Pal_Manual.jpg"};
    case 32405: return {"Pal_RoadSect.jpg", "Pal_Manual.jpg"};
    case 32406: return {"Pal_SOSI_XYZ.jpg", "Pal_SOSI_Imp.jpg", "Pal_Manual.jpg"};
    default: return {};
    }
}

// A picture's form in a state: "Pal_X.jpg" -> "Pal_X_Dis.jpg" / "Pal_X_Press.jpg". The SOSI
// pictures have one form; the XY edit button's pressed form is its normal one.
inline std::string Form(const std::string& normal, const char* state)
{
    if (normal.rfind("Pal_SOSI_", 0) == 0)
        return normal;
    if (normal.rfind("Pal_XYZ", 0) == 0 && std::string(state) == "_Press")
        return normal;
    return normal.substr(0, normal.size() - 4) + state + ".jpg";
}

// The open sub-palettes' layouts.
inline std::vector<short> OpenSubs()
{
    std::vector<short> open;
    for (short id : {32401, 32402, 32403, 32404, 32405, 32406, 32407, 32575})
        if (DGIsDialogOpen(id))
            open.push_back(id);
    return open;
}

}  // namespace palettetest
