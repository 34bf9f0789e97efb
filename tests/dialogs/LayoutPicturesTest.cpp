// The settings layouts' pictures and icons as the plug-in ships them: every item carries the
// image it should, and every image a layout or its dialog shows is a picture of the plug-in,
// the Windows variant's own only in that variant.
#include "AddonSession.h"
#include "LayoutPictures.h"

#include "res/ResourceStore.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using kvtest::AllLayoutPictures;
using kvtest::ForThisVariant;
using kvtest::LayoutPictures;

// The layout as this variant's plug-in has it: its own one first.
const nlohmann::json* Layout(short id)
{
    if (const nlohmann::json* own = kvhost::res::Find(std::string("GDLG:") + KV_TEST_VARIANT, id))
        return own;
    return kvhost::res::Find("GDLG", id);
}

// A shipped picture: a PNG, in base64.
bool Shipped(short image)
{
    const nlohmann::json* p = kvhost::res::Find("PICT", image);
    if (!p || !p->contains("png") || !(*p)["png"].is_string())
        return false;
    const std::string data = (*p)["png"];
    return data.rfind("iVBORw0KGgo", 0) == 0 && data.size() > 60;
}

TEST(LayoutPictures, EveryPictureItemCarriesItsImage)
{
    kvtest::AddonSession session;
    for (LayoutPictures const& l : AllLayoutPictures()) {
        if (!ForThisVariant(l))
            continue;
        SCOPED_TRACE("layout " + std::to_string(l.layout));
        const nlohmann::json* layout = Layout(l.layout);
        ASSERT_NE(layout, nullptr);
        std::set<short> seen;
        for (const auto& item : (*layout)["items"]) {
            const short n = item["n"].get<short>();
            const std::string kind = item["kind"];
            const bool picture = kind == "icon" || kind == "picture";
            const short image = item.contains("image") ? item["image"].get<short>() : 0;
            if (auto it = l.images.find(n); it != l.images.end()) {
                EXPECT_EQ(image, it->second) << "item " << n;
                seen.insert(n);
            } else if (l.atOpening.count(n)) {
                seen.insert(n);  // the dialog sets it
            } else {
                EXPECT_FALSE(picture) << "item " << n << " is a picture of no image";
                EXPECT_EQ(image, 0) << "item " << n;
            }
        }
        for (auto const& [n, image] : l.images)
            EXPECT_TRUE(seen.count(n)) << "the layout has no item " << n;
        for (auto const& [n, image] : l.atOpening)
            EXPECT_TRUE(seen.count(n)) << "the layout has no item " << n;
    }
}

TEST(LayoutPictures, EveryImageShownIsAPictureOfThePlugin)
{
    kvtest::AddonSession session;
    std::set<short> here, anywhere;
    for (LayoutPictures const& l : AllLayoutPictures()) {
        std::set<short> used;
        for (auto const& [n, image] : l.images)
            used.insert(image);
        for (auto const& [n, image] : l.atOpening)
            used.insert(image);
        used.insert(l.alsoShown.begin(), l.alsoShown.end());
        anywhere.insert(used.begin(), used.end());
        if (ForThisVariant(l))
            here.insert(used.begin(), used.end());
    }
    for (short image : here)
        EXPECT_TRUE(Shipped(image)) << "image " << image;
    // And nothing else. The Windows variant's own pictures stay out of the macOS plug-in; the
    // pictures of the macOS variant's own layouts are shipped in both.
    const bool windows = std::string(KV_TEST_VARIANT) == "win";
    for (auto const& [key, resource] : kvhost::res::Store().resources) {
        if (key.first == "PICT") {
            const short image = short(key.second);
            EXPECT_TRUE(windows ? anywhere.count(image) : here.count(image))
                << "picture " << image << " is shown by no dialog of the variant";
        }
    }
}

}  // namespace
