// The element settings dialog restricted to the subtypes of a part (macOS variant only).
#include "DialogsTestUtil.h"

#include "API/Environment.h"
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "QM_LibPart.h"
#include "SessionLibrary.h"
#include "SettingsDialog.h"
#include "lib/PartFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using kvhost::SettingsDialogRecord;
using kvtest::DialogSession;
using kvtest::ScriptedUser;

const char* const kTreeID = "{2C000000-0000-4000-8000-000000000001}-{2C000000-0000-4000-8000-0000000000C1}";
const char* const kOakID = "{2D000000-0000-4000-8000-000000000002}-{2D000000-0000-4000-8000-0000000000D1}";

void WritePart(const fs::path& folder, const std::string& name, const char* unID, const char* parent)
{
    kvhost::lib::PartFile p;
    p.name = name;
    p.ownUnID = unID;
    p.parentUnID = parent;
    p.sections.push_back({FourCC("PARD"), 0, 0, 0,
                          R"({"a":2,"b":3,"params":[{"name":"A","type":"Length","value":2},)"
                          R"({"name":"B","type":"Length","value":3}]})"});
    fs::create_directories(folder);
    std::ofstream(folder / (name + ".gsm"), std::ios::binary) << kvhost::lib::WritePart(p);
}

API_Element Defaults()
{
    API_Element e{};
    e.header.typeID = API_ObjectID;
    EXPECT_EQ(ACAPI_Element_GetDefaults(&e, nullptr), NoError);
    return e;
}

class SubtypeSettings : public ::testing::Test {
protected:
    DialogSession session;
    ScriptedUser user;
    QM_Long oak = 0;

    void SetUp() override
    {
        const fs::path folder = session.Root() / "Parts";
        WritePart(folder, "KvTree", kTreeID, API_RootUnID);
        WritePart(folder, "KvOak", kOakID, kTreeID);
        const IO::Location loc = kvhost::lib::ToLocation(folder);
        ASSERT_EQ(ACAPI_Environment_AddLibrary(&loc), NoError);
        oak = QM_LibPart::Index("KvOak", APILib_ObjectID);
        ASSERT_GT(oak, 0);
    }
};

TEST_F(SubtypeSettings, TheStartingElementsPartIsPreselectedAndTheResultIsTheConfirmedDefaults)
{
    const API_Element before = Defaults();
    API_Element start = before;
    start.object().libInd = Int32(oak);
    start.object().angle = 0.5;
    user->HostSettings("OBJS", [&](void* r) {
        auto& rec = *static_cast<SettingsDialogRecord*>(r);
        EXPECT_EQ(rec.PartIndex(), oak);
        EXPECT_DOUBLE_EQ(rec.element.object().angle, 0.5);
        rec.element.object().angle = 0.25;
    }, true);
    API_Element result{};
    API_ElementMemo memo{};
    ASSERT_EQ(QM_Dialog::ElementSettings(&result, &memo, kTreeID, API_ObjectID, APIVarId_Generic, &start, nullptr,
                                         nullptr, true),
              NoError);
    EXPECT_EQ(result.object().libInd, oak);
    EXPECT_DOUBLE_EQ(result.object().angle, 0.25);
    EXPECT_NE(memo.params, nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    const API_Element after = Defaults();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(SubtypeSettings, CancelAndSelectionFailureLeaveTheDefaults)
{
    const API_Element before = Defaults();
    API_Element start = before;
    start.object().libInd = Int32(oak);
    user->HostSettings("OBJS", {}, false);
    EXPECT_EQ(QM_Dialog::ElementSettings(nullptr, nullptr, kTreeID, API_ObjectID, APIVarId_Generic, &start, nullptr,
                                         nullptr, true),
              APIERR_CANCEL);
    const API_Element afterCancel = Defaults();
    EXPECT_EQ(std::memcmp(&before, &afterCancel, sizeof before), 0);
    session.FailNext("ACAPI_Selection_Get", APIERR_GENERAL);
    EXPECT_EQ(QM_Dialog::ElementSettings(nullptr, nullptr, kTreeID, API_ObjectID, APIVarId_Generic, &start, nullptr,
                                         nullptr, false),
              kQM_Error);
    const API_Element afterFailure = Defaults();
    EXPECT_EQ(std::memcmp(&before, &afterFailure, sizeof before), 0);
}

}  // namespace
