// Creating library parts from a list of sections: saved parts, refused ones, the placeable flag.
#include "LibPartFixture.h"

#include "API/AddPar.h"
#include "Journal.h"

#include <cstring>
#include <memory>

using namespace kvtest;

namespace {

class CreateTest : public LibPartTest {
protected:
    IO::Location target;

    void SetUp() override
    {
        LibPartTest::SetUp();
        target = kvhost::lib::ToLocation(folder);
    }

    // A record for a new object in the test's folder.
    API_LibPart Record(const char* name)
    {
        API_LibPart rec;
        std::memset(&rec, 0, sizeof rec);
        rec.typeID = APILib_ObjectID;
        rec.isPlaceable = true;
        rec.ownerID = FourCC("KVPL");
        rec.version = 4;
        QM_LibPart::SetDocuName(rec, QM_String(name));
        std::strcpy(rec.parentUnID, UnID(1).c_str());
        rec.location = &target;
        return rec;
    }

    // The sections of Oak without its first ancestry section.
    QM_List<QM_LibPartSection> OakSections()
    {
        QM_List<QM_LibPartSection> list;
        EXPECT_TRUE(QM_LibPart::Sections(IndexOf("Oak"), list, nullptr));
        QM_LibPart::SectionRemove(list, kQM_SectAncestry);
        return list;
    }
};

TEST_F(CreateTest, CreatedPartIsFoundByNameAndUnIDAfterSave)
{
    QM_List<QM_LibPartSection> list = OakSections();
    API_LibPart rec = Record("Birch");
    QM_Long index = 0;
    double a = 6, b = 7;
    ASSERT_TRUE(QM_LibPart::Create(rec, list, nullptr, &a, &b, true, nullptr, &index, nullptr));
    ASSERT_NE(rec.location, &target);  // the host's location of the new file; ours is untouched
    std::unique_ptr<IO::Location> saved(rec.location);
    EXPECT_GE(index, 1);
    EXPECT_EQ(index, rec.index);

    EXPECT_EQ(IndexOf("Birch"), index);
    API_LibPart byID;
    ASSERT_TRUE(QM_LibPart::LibPart(rec.ownUnID, byID));
    QM_LibPart::DeleteLocation(byID);
    EXPECT_EQ(byID.index, index);
    EXPECT_TRUE(QM_String::Equals(byID.parentUnID, UnID(1).c_str()));
    EXPECT_TRUE(byID.isPlaceable);
    EXPECT_EQ(byID.ownerID, FourCC("KVPL"));
    bool child = false;
    std::string oak = UnID(1);
    EXPECT_TRUE(QM_LibPart::IsSuccessor(oak.data(), QM_String("Birch"), child, true));
    EXPECT_TRUE(child);

    // Sections in list order, the parameters with the given sizes and the default details.
    QM_List<QM_LibPartSection> back;
    ASSERT_TRUE(QM_LibPart::Sections(index, back, nullptr));
    ASSERT_EQ(back.count, list.count);
    for (QM_Long i = 0; i < list.count; ++i)
        EXPECT_EQ((*back.handle)[i].header.sectType, (*list.handle)[i].header.sectType) << i;
    EXPECT_EQ((*back.handle)[0].a, 6);
    EXPECT_EQ((*back.handle)[0].b, 7);
    const kvhost::lib::PartFile file = [&] {
        kvhost::lib::PartFile p;
        std::string error;
        EXPECT_TRUE(kvhost::lib::ParsePart(ReadBytes(folder / "Birch.gsm"), p, error)) << error;
        return p;
    }();
    const std::string& pard = file.sections[0].bytes;
    EXPECT_NE(pard.find(R"("autoHotspots":true)"), std::string::npos) << pard;
    EXPECT_NE(pard.find(R"("fixedSize":false)"), std::string::npos) << pard;
    EXPECT_NE(pard.find(R"("keepProportions":true)"), std::string::npos) << pard;
    EXPECT_NE(pard.find(R"("hideInSettings":false)"), std::string::npos) << pard;
    EXPECT_EQ(file.sections[1].bytes, "LINE2 0, 0, A, B\r\nHOTSPOT2 0, 0\n");
    EXPECT_EQ(file.sections[2].bytes, std::string("\x89PNG\r\n\x1a\n\0\0\x01\xff", 12));
    EXPECT_EQ(file.sections[2].flags, 9u);
}

TEST_F(CreateTest, ParametersGivenApartReplaceTheSections)
{
    QM_List<QM_LibPartSection> list = OakSections();
    API_AddParType** params = nullptr;
    ASSERT_TRUE(QM_LibPart::Params(IndexOf("Pine"), &params, nullptr, nullptr, nullptr));
    std::strcpy((*params)[0].name, "W");
    API_LibPartDetails details = {false, true, true, false};
    API_LibPart rec = Record("Elm");
    QM_Long index = 0;
    ASSERT_TRUE(QM_LibPart::Create(rec, list, params, nullptr, nullptr, false, &details, &index, nullptr));
    delete rec.location;
    ACAPI_DisposeAddParHdl(&params);
    API_AddParType** got = nullptr;
    double a = 0;
    ASSERT_TRUE(QM_LibPart::Params(index, &got, &a, nullptr, nullptr));
    EXPECT_STREQ((*got)[0].name, "W");
    EXPECT_EQ(a, 2.5);  // the section's own size
    ACAPI_DisposeAddParHdl(&got);

    // An empty list makes a part without sections.
    QM_List<QM_LibPartSection> none;
    API_LibPart bare = Record("Bare");
    ASSERT_TRUE(QM_LibPart::Create(bare, none, nullptr, nullptr, nullptr, true, nullptr, &index, nullptr));
    delete bare.location;
    QM_List<QM_LibPartSection> back;
    ASSERT_TRUE(QM_LibPart::Sections(index, back, nullptr));
    EXPECT_EQ(back.count, 0);
}

// Every way the host can refuse a creation: nothing is saved, and the good part of the same
// name stays exactly as it was.
TEST_F(CreateTest, RefusedCreationLeavesTheFolderUnchanged)
{
    struct Case {
        const char* service;
        int skip;
    } const cases[] = {
        {"ACAPI_LibPart_AllowOverwrite", 0},    {"ACAPI_LibPart_Create", 0},
        {"ACAPI_LibPart_GetSect_ParamDef", 0},  {"ACAPI_LibPart_SetDetails_ParamDef", 0},
        {"ACAPI_LibPart_AddSection", 0},        {"ACAPI_LibPart_AddSection", 1},
        {"ACAPI_LibPart_AddSection", 3},        {"ACAPI_LibPart_Save", 0},
        {"PartFileWrite", 0},
    };
    const QM_Long oak = IndexOf("Oak");
    const std::string oakID = Utf8(QM_LibPart::OwnUnID(oak));
    const auto before = Snapshot(session.Root());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + std::to_string(c.skip));
        QM_List<QM_LibPartSection> list = OakSections();
        session.FailNext(c.service, APIERR_GENERAL, c.skip);
        API_LibPart rec = Record("Oak");
        QM_Long index = 5;
        EXPECT_FALSE(QM_LibPart::Create(rec, list, nullptr, nullptr, nullptr, true, nullptr, &index, nullptr));
        session.ClearFailures();
        EXPECT_EQ(index, -1);
        EXPECT_EQ(rec.location, &target);
        EXPECT_EQ(Snapshot(session.Root()), before);
        EXPECT_EQ(Utf8(QM_LibPart::OwnUnID(oak)), oakID);
        // Overwriting is forbidden again after every attempt.
        API_LibPart plain = Record("Oak");
        EXPECT_EQ(ACAPI_LibPart_Create(&plain), APIERR_NAMEALREADYUSED);
    }
    // A record with neither data nor text cannot be added, and nothing is saved.
    session.GetJournal().Clear();
    QM_List<QM_LibPartSection> list = OakSections();
    QM_LibPartSection empty;
    empty.header.sectType = FourCC("XTRA");
    list.AddData(empty, -1);
    API_LibPart rec = Record("Oak");
    EXPECT_FALSE(QM_LibPart::Create(rec, list, nullptr, nullptr, nullptr, true, nullptr, nullptr, nullptr));
    EXPECT_EQ(Snapshot(session.Root()), before);
    EXPECT_FALSE(session.GetJournal().Contains("ACAPI_LibPart_Save"));
}

TEST_F(CreateTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    const auto before = Snapshot(session.Root());
    const std::string longName(256, 'n');
    for (const char* name : {"../Oak", "..", ".", "a/b", "a\\b", "/Oak", "", longName.c_str()}) {
        SCOPED_TRACE(name);
        QM_List<QM_LibPartSection> list = OakSections();
        API_LibPart rec = Record("x");
        const QM_String n(name);
        std::memset(rec.docu_UName, 0, sizeof rec.docu_UName);
        std::memcpy(rec.docu_UName, n.units, std::min<std::size_t>(n.length, API_UniLongNameLen) * 2);
        QM_Long index = 0;
        EXPECT_FALSE(QM_LibPart::Create(rec, list, nullptr, nullptr, nullptr, true, nullptr, &index, nullptr));
        EXPECT_EQ(index, -1);
        EXPECT_EQ(Snapshot(session.Root()), before);
    }
    EXPECT_FALSE(session.GetJournal().Contains("ACAPI_LibPart_Create"));
    // Dots inside a name are a plain file name.
    QM_List<QM_LibPartSection> list = OakSections();
    API_LibPart rec = Record("a..b");
    EXPECT_TRUE(QM_LibPart::Create(rec, list, nullptr, nullptr, nullptr, true, nullptr, nullptr, nullptr));
    delete rec.location;
    EXPECT_TRUE(fs::exists(folder / "a..b.gsm"));
}

TEST_F(CreateTest, SetPlaceableRewritesThePartInPlace)
{
    const QM_Long oak = IndexOf("Oak");
    QM_List<QM_LibPartSection> before;
    ASSERT_TRUE(QM_LibPart::Sections(oak, before, nullptr));
    const std::string id = Utf8(QM_LibPart::OwnUnID(oak));
    ASSERT_TRUE(QM_LibPart::SetPlaceable(QM_String("Oak.gsm"), false, nullptr));
    API_LibPart rec;
    ASSERT_TRUE(QM_LibPart::LibPart(oak, rec));
    QM_LibPart::DeleteLocation(rec);
    EXPECT_FALSE(rec.isPlaceable);
    EXPECT_EQ(IndexOf("Oak"), oak);
    EXPECT_EQ(Utf8(QM_LibPart::OwnUnID(oak)).substr(0, 38), id.substr(0, 38));  // same main GUID
    EXPECT_TRUE(QM_String::Equals(rec.parentUnID, API_RootUnID));
    QM_List<QM_LibPartSection> after;
    ASSERT_TRUE(QM_LibPart::Sections(oak, after, nullptr));
    ASSERT_EQ(after.count, before.count);
    EXPECT_EQ(Utf8((*after.handle)[2].GetText()), Utf8((*before.handle)[2].GetText()));
    EXPECT_FALSE(fs::exists(folder / "Oak.gsm.gsm"));

    EXPECT_FALSE(QM_LibPart::SetPlaceable(QM_String("Nothing"), false, nullptr));
    const auto snap = Snapshot(session.Root());
    session.FailNext("ACAPI_LibPart_Save", APIERR_GENERAL);
    EXPECT_FALSE(QM_LibPart::SetPlaceable(QM_String("Oak"), true, nullptr));
    EXPECT_EQ(Snapshot(session.Root()), snap);
}

}  // namespace
