// Parts by file location: names from locations, file locations, the embedded test, and
// creating a part from a template.
#include "LibPartFixture.h"

#include "API/AddPar.h"
#include "Journal.h"

#include <cstring>

using namespace kvtest;

namespace {

// A path text in the variant's form: '/' written in the test stands for its separator.
QM_String VariantPath(std::string text)
{
    for (char& c : text)
        if (c == '/')
            c = kv::kPathSeparator;
    return QM_String(text.c_str());
}

QM_Location Loc(const std::string& text)
{
    QM_Location l;
    l.path = VariantPath(text);
    return l;
}

TEST(NameFromLocation, LastComponentLessExtension)
{
    AddonSession s;
    struct Case {
        const char* path;
        const char* name;
    } const cases[] = {
        {"/Lib/Library 22.0/MyPart", "MyPart"},
        {"/Lib/MyPart.gsm", "MyPart"},
        {"/Lib/Road.fix2.gsm", "Road.fix2"},
        {"/Lib.d/MyPart", "MyPart"},  // a '.' before the last separator does not count
        {"/Lib/", ""},
        {"/Lib/.gsm", ""},
        {"MyPart.gsm", "MyPart"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Utf8(QM_LibPart::NameFromLocation(Loc(c.path))), c.name);
    }
    QM_Location none;
    EXPECT_EQ(Utf8(QM_LibPart::NameFromLocation(none)), "");
}

TEST(IsEmbedded, LastComponentIsRfs)
{
    AddonSession s;
    struct Case {
        const char* path;
        bool embedded;
    } const cases[] = {
        {"/Embedded Library/rfs", true}, {"/x/RFS", true},       {"rfs", true},
        {"/x/rfsx", false},              {"/rfs/x", false},      {"/x/rfs/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QM_Location l = Loc(c.path);
        EXPECT_EQ(QM_LibPart::IsEmbedded(l), c.embedded);
    }
    QM_Location none;
    EXPECT_FALSE(QM_LibPart::IsEmbedded(none));
}

TEST_F(LibPartTest, PartsFoundByFileLocation)
{
    API_LibPart rec;
    ASSERT_TRUE(QM_LibPart::LibPart(Loc("/Other/Road.fix2.gsm"), APILib_ObjectID, rec));
    EXPECT_EQ(Utf8(QM_String(rec.docu_UName)), "Road.fix2");
    QM_LibPart::DeleteLocation(rec);
    EXPECT_TRUE(QM_LibPart::Exist(Loc("/Lib/Library 22.0/Oak"), APILib_ObjectID));
    EXPECT_FALSE(QM_LibPart::Exist(Loc("/Lib/"), APILib_ObjectID));
    EXPECT_FALSE(QM_LibPart::Exist(Loc("/Lib/Broken.gsm"), APILib_ObjectID));

    QM_Location out;
    ASSERT_TRUE(QM_LibPart::Location(IndexOf("Pine"), out));
    EXPECT_EQ(Utf8(out.path), Utf8(VariantPath("/Lib/Pine.gsm")));
    QM_Location other = Loc("/keep");
    ASSERT_TRUE(QM_LibPart::Location(Loc("/x/Oak.gsm"), APILib_ObjectID, other));
    EXPECT_EQ(Utf8(other.path), Utf8(VariantPath("/Lib/Oak.gsm")));
    other = Loc("/keep");
    EXPECT_FALSE(QM_LibPart::Location(QM_Long(100000), other));
    EXPECT_FALSE(QM_LibPart::Location(Loc("/x/Nothing"), APILib_ObjectID, other));
    EXPECT_EQ(Utf8(other.path), Utf8(VariantPath("/keep")));
}

class TemplateTest : public LibPartTest {
protected:
    void SetUp() override
    {
        LibPartTest::SetUp();
        fs::create_directories(folder / "Objects");
    }

    QM_List<QM_LibPartSection> Sections(const char* name)
    {
        QM_List<QM_LibPartSection> list;
        EXPECT_TRUE(QM_LibPart::Sections(IndexOf(name), list, nullptr));
        QM_LibPart::SectionRemove(list, kQM_SectAncestry);
        return list;
    }

    bool Make(const QM_Location& where, const char* docuName, const char* parent, bool setParent, QM_Long* index)
    {
        QM_List<QM_LibPartSection> list = Sections("Pine");
        return QM_LibPart::Create(IndexOf("Pine"), where, list, true, false, QM_String(docuName), QM_String(parent),
                                  setParent, nullptr, nullptr, nullptr, false, nullptr, index, nullptr);
    }
};

TEST_F(TemplateTest, NameTakenFromTheLocation)
{
    QM_Long index = 0;
    ASSERT_TRUE(Make(Loc("/Lib/Objects/Fir.gsm"), "", "", false, &index));
    EXPECT_GE(index, 1);
    EXPECT_TRUE(fs::exists(folder / "Objects" / "Fir.gsm"));
    EXPECT_EQ(IndexOf("Fir"), index);
    API_LibPart rec;
    ASSERT_TRUE(QM_LibPart::LibPart(index, rec));
    QM_LibPart::DeleteLocation(rec);
    EXPECT_EQ(rec.parentUnID[0], 0);  // no parent without setParent
    EXPECT_EQ(rec.ownerID, FourCC("KVPL"));  // owner and version from the template
    EXPECT_EQ(rec.version, 3);
    EXPECT_TRUE(rec.isPlaceable);
    EXPECT_FALSE(rec.isAuxiliary);
}

TEST_F(TemplateTest, GivenNameAndParents)
{
    QM_Long index = 0;
    // The location is the folder, used unchanged.
    ASSERT_TRUE(Make(Loc("/Lib/Objects"), "Oak2", "", true, &index));
    EXPECT_TRUE(fs::exists(folder / "Objects" / "Oak2.gsm"));
    bool child = false;
    std::string pine = UnID(2);
    // setParent with an empty parent ID: a child of the template.
    EXPECT_TRUE(QM_LibPart::IsSuccessor(pine.data(), QM_String("Oak2"), child, true));
    EXPECT_TRUE(child);

    ASSERT_TRUE(Make(Loc("/Lib/Objects"), "Oak3", UnID(5).c_str(), true, &index));
    std::string tree = UnID(5);
    EXPECT_TRUE(QM_LibPart::IsSuccessor(tree.data(), QM_String("Oak3"), child, true));
    EXPECT_TRUE(child);

    // A parent ID longer than the field is refused, not cut.
    const auto before = Snapshot(session.Root());
    const std::string tooLong = UnID(5) + std::string(60, 'x');
    EXPECT_FALSE(Make(Loc("/Lib/Objects"), "Oak4", tooLong.c_str(), true, &index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(Snapshot(session.Root()), before);
}

TEST_F(TemplateTest, NamesLeavingTheFolderAreRefused)
{
    // A good part of the same name as the attempts' target must stay as it is.
    QM_Long index = 0;
    ASSERT_TRUE(Make(Loc("/Lib/Objects"), "Keep", "", false, &index));
    session.GetJournal().Clear();
    const auto before = Snapshot(session.Root());
    struct Case {
        const char* location;
        const char* docuName;
    } const cases[] = {
        {"/Lib/Objects", "../Evil"},       {"/Lib/Objects", "a/b"},   {"/Lib/Objects", "a\\b"},
        {"/Lib/Objects", ".."},            {"/Lib/Objects/..", ""},   {"/Lib/Objects/.", ""},
        {"/Lib/Objects/", ""},             {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " | " + c.docuName);
        index = 0;
        EXPECT_FALSE(Make(Loc(c.location), c.docuName, "", false, &index));
        EXPECT_EQ(index, -1);
        EXPECT_EQ(Snapshot(session.Root()), before);
    }
    EXPECT_FALSE(session.GetJournal().Contains("ACAPI_LibPart_Create"));
    const std::string longName(256, 'k');
    EXPECT_FALSE(Make(Loc("/Lib/Objects"), longName.c_str(), "", false, &index));
    EXPECT_EQ(Snapshot(session.Root()), before);

    // A missing template, or a creation the host refuses half-way, saves nothing either.
    QM_List<QM_LibPartSection> list = Sections("Pine");
    EXPECT_FALSE(QM_LibPart::Create(QM_Long(100000), Loc("/Lib/Objects"), list, true, false, QM_String("Keep"),
                                    QM_String(""), false, nullptr, nullptr, nullptr, false, nullptr, &index,
                                    nullptr));
    session.FailNext("ACAPI_LibPart_AddSection", APIERR_MEMFULL, 1);
    EXPECT_FALSE(Make(Loc("/Lib/Objects"), "Keep", "", false, &index));
    EXPECT_EQ(Snapshot(session.Root()), before);
}

}  // namespace
