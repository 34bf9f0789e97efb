// Finding library parts by name, index and unique ID, their names and IDs, the instance and
// ancestry tests.
#include "LibPartFixture.h"

#include "API/Elements.h"
#include "API/Notify.h"

using namespace kvtest;

namespace {

TEST_F(LibPartTest, SearchByNameCutsTheExtension)
{
    struct Case {
        const char* asked;
        const char* found;  // nullptr: not found
    } const cases[] = {
        {"Oak", "Oak"},
        {"oak.gsm", "Oak"},          // names compare without case; the extension is dropped
        {"Road.fix2.gsm", "Road.fix2"},  // only from the last '.'
        {"Road.fix2", nullptr},      // searched as "Road"
        {"Tree 2.5", "Tree 2"},
        {"Missing", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        API_LibPart rec;
        const bool ok = QM_LibPart::LibPart(c.asked, APILib_ObjectID, rec);
        EXPECT_EQ(ok, c.found != nullptr);
        if (ok) {
            EXPECT_EQ(Utf8(QM_String(rec.docu_UName)), c.found);
            EXPECT_NE(rec.location, nullptr);
            QM_LibPart::DeleteLocation(rec);
        }
        EXPECT_EQ(QM_LibPart::Index(c.asked, APILib_ObjectID) >= 1, c.found != nullptr);
    }
}

TEST_F(LibPartTest, SearchPassesHostCodesAndMissingDefinitions)
{
    API_LibPart rec;
    EXPECT_EQ(QM_LibPart::Search(QM_String("Oak"), APILib_ObjectID, rec), NoError);
    EXPECT_EQ(QM_String::Equals(rec.ownUnID, UnID(1).c_str()), true);
    QM_LibPart::DeleteLocation(rec);
    // Listed, but its file is no part: not found anywhere.
    EXPECT_EQ(QM_LibPart::Search(QM_String("Broken"), APILib_ObjectID, rec), kQM_Error);
    EXPECT_EQ(rec.location, nullptr);
    EXPECT_EQ(QM_LibPart::Index("Broken", APILib_ObjectID), -1);
    EXPECT_EQ(QM_LibPart::Search(QM_String("Nothing"), APILib_ObjectID, rec), APIERR_BADNAME);
    session.FailNext("ACAPI_LibPart_Search", APIERR_MEMFULL);
    EXPECT_EQ(QM_LibPart::Search(QM_String("Oak"), APILib_ObjectID, rec), APIERR_MEMFULL);
}

TEST_F(LibPartTest, NamesTooLongForTheFieldAreNotFound)
{
    // 300 units: the field holds 255; cutting it would find another part.
    std::string longName(300, 'x');
    const fs::path other = session.Root() / "Long";
    WriteBytes(other / (std::string(200, 'x') + ".gsm"),
               kvhost::lib::WritePart(MakePart(std::string(200, 'x'), UnID(40), API_RootUnID)));
    const IO::Location loc = kvhost::lib::ToLocation(other);
    ASSERT_EQ(ACAPI_Environment_AddLibrary(&loc), NoError);
    API_LibPart rec;
    EXPECT_NE(QM_LibPart::Search(QM_String(longName.c_str()), APILib_ObjectID, rec), NoError);
    EXPECT_GE(QM_LibPart::Index(std::string(200, 'x').c_str(), APILib_ObjectID), 1);
    EXPECT_EQ(QM_LibPart::Index(std::string(256, 'x').c_str(), APILib_ObjectID), -1);
    std::string longID = UnID(1) + std::string(100, 'z');
    EXPECT_FALSE(QM_LibPart::LibPart(longID.c_str(), rec));
}

TEST_F(LibPartTest, IndexUnIDAndNameQueries)
{
    const QM_Long oak = IndexOf("Oak");
    ASSERT_GE(oak, 1);
    EXPECT_TRUE(QM_LibPart::Exist(oak));
    EXPECT_FALSE(QM_LibPart::Exist(QM_Long(-1)));
    EXPECT_FALSE(QM_LibPart::Exist(QM_Long(0)));
    EXPECT_FALSE(QM_LibPart::Exist(QM_Long(100000)));
    EXPECT_FALSE(QM_LibPart::Exist(IndexOf("Broken")));

    EXPECT_EQ(Utf8(QM_LibPart::DocuName(oak)), "Oak");
    EXPECT_EQ(QM_LibPart::DocuName(QM_Long(100000)).units, nullptr);
    QM_String name("before");
    EXPECT_FALSE(QM_LibPart::DocuName(QM_Long(100000), name));
    EXPECT_EQ(name.length, 0u);
    EXPECT_NE(name.units, nullptr);

    EXPECT_EQ(Utf8(QM_LibPart::OwnUnID(oak)), UnID(1));
    EXPECT_EQ(Utf8(QM_LibPart::OwnUnID(QM_Long(100000))), "");
    QM_String id("before");
    EXPECT_TRUE(QM_LibPart::OwnUnID(QM_String("Pine.gsm"), APILib_ObjectID, id));
    EXPECT_EQ(Utf8(id), UnID(2));
    EXPECT_FALSE(QM_LibPart::OwnUnID(QM_String("Nothing"), APILib_ObjectID, id));
    EXPECT_EQ(Utf8(id), "");

    API_LibPart rec;
    ASSERT_TRUE(QM_LibPart::LibPart(UnID(2).c_str(), rec));
    EXPECT_EQ(rec.index, IndexOf("Pine"));
    QM_LibPart::DeleteLocation(rec);
    ASSERT_TRUE(QM_LibPart::LibPart(UnID(2, 7).c_str(), rec));  // same main GUID
    EXPECT_EQ(rec.index, IndexOf("Pine"));
    QM_LibPart::DeleteLocation(rec);
    EXPECT_FALSE(QM_LibPart::LibPart(UnID(77).c_str(), rec));
    EXPECT_FALSE(QM_LibPart::LibPart(static_cast<char const*>(""), rec));

    session.FailNext("ACAPI_LibPart_Get", APIERR_GENERAL);
    EXPECT_FALSE(QM_LibPart::Exist(oak));
}

TEST_F(LibPartTest, AncestryWalk)
{
    struct Case {
        const char* what;
        std::string parent;
        const char* name;
        bool directOnly;
        bool made;
        bool result;
    } const cases[] = {
        {"direct parent", UnID(1), "Pine", false, true, true},
        {"direct only, direct parent", UnID(1), "Pine", true, true, true},
        {"grandparent", UnID(1), "Cone", false, true, true},
        {"direct only, grandparent", UnID(1), "Cone", true, true, false},
        {"parent of another revision", UnID(1, 5), "Pine", false, true, true},
        {"child of the root, other parent", UnID(2), "Oak", false, true, false},
        {"the root itself", API_RootUnID, "Cone", false, true, true},
        {"own ID is no ancestor", UnID(3), "Cone", false, true, false},
        {"child of a revision of Oak", UnID(1), "Late", false, true, true},
        {"broken chain", UnID(1), "Orphan", false, false, false},
        {"cycle", UnID(1), "CycA", false, false, false},
        {"cycle, direct only", UnID(1), "CycB", true, true, false},
        {"named part missing", UnID(1), "Nothing", false, false, false},
        {"names are used as given", UnID(1), "Pine.gsm", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string parent = c.parent;
        bool result = !c.result;
        EXPECT_EQ(QM_LibPart::IsSuccessor(parent.data(), QM_String(c.name), result, c.directOnly), c.made);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(LibPartTest, AncestryStopsWhenTheHostRefuses)
{
    std::string parent = UnID(1);
    bool result = true;
    session.FailNext("ACAPI_LibPart_Search", APIERR_GENERAL, 1);  // the first step up
    EXPECT_FALSE(QM_LibPart::IsSuccessor(parent.data(), QM_String("Cone"), result, false));
    EXPECT_FALSE(result);
}

}  // namespace

namespace {

TEST_F(LibPartTest, PlacedInstancesOfAPart)
{
    const QM_Long oak = IndexOf("Oak");
    API_Element obj{};
    obj.header.typeID = API_ObjectID;
    ASSERT_EQ(ACAPI_Element_GetDefaults(&obj, nullptr), NoError);
    obj.object().libInd = Int32(oak);
    ASSERT_EQ(ACAPI_CallUndoableCommand(GS::UniString("place"),
                                        [&] { return ACAPI_Element_Create(&obj, nullptr); }),
              NoError);
    bool result = false;
    EXPECT_TRUE(QM_LibPart::IsType(oak, obj.header, result));
    EXPECT_TRUE(result);
    result = true;
    EXPECT_FALSE(QM_LibPart::IsType(IndexOf("Pine"), obj.header, result));
    EXPECT_FALSE(result);
    EXPECT_FALSE(QM_LibPart::IsType(QM_Long(100000), obj.header, result));
    session.FailNext("ACAPI_Element_Get", APIERR_GENERAL);
    EXPECT_FALSE(QM_LibPart::IsType(oak, obj.header, result));
    // Only objects can match; nothing is asked of the host for any other type.
    API_Elem_Head other = obj.header;
    other.typeID = API_LineID;
    session.FailNext("ACAPI_LibPart_Get", APIERR_GENERAL);
    EXPECT_FALSE(QM_LibPart::IsType(oak, other, result));
    // The refusal is still waiting: IsType did not ask for the part.
    EXPECT_FALSE(QM_LibPart::Exist(oak));
    EXPECT_TRUE(QM_LibPart::Exist(oak));
}

}  // namespace
