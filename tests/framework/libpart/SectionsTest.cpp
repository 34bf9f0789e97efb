// Section records, reading all sections of a part, and changing one section in place.
#include "LibPartFixture.h"

#include "API/AddPar.h"

#include <cstring>

using namespace kvtest;

namespace {

QM_List<QM_String> Lines(std::initializer_list<const char*> texts)
{
    QM_List<QM_String> out;
    for (const char* t : texts)
        out.AddData(t ? QM_String(t) : QM_String(), -1);
    return out;
}

std::string Bytes(GSConstHandle h) { return h ? std::string(*h, std::size_t(BMGetHandleSize(h))) : std::string(); }

const kvhost::lib::PartSection* FileSection(const kvhost::lib::PartFile& p, const char* code, Int16 sub = 0)
{
    for (const auto& s : p.sections)
        if (kvhost::lib::CodeText(s.type) == code && s.subIdent == sub)
            return &s;
    return nullptr;
}

kvhost::lib::PartFile ReadPart(const fs::path& file)
{
    kvhost::lib::PartFile p;
    std::string error;
    EXPECT_TRUE(kvhost::lib::ParsePart(ReadBytes(file), p, error)) << error;
    return p;
}

TEST(QM_LibPartSection, TextFromLinesSkipsEmptyOnes)
{
    AddonSession s;
    QM_List<QM_String> lines = Lines({"a", "", nullptr, "b"});
    QM_LibPartSection sect(kQM_Sect2DScript, lines, 1.5, 2.5, 4, 0);
    EXPECT_EQ(sect.header.sectType, kQM_Sect2DScript);
    EXPECT_EQ(sect.header.subIdent, 4);
    EXPECT_EQ(sect.a, 1.5);
    ASSERT_NE(sect.text, nullptr);
    EXPECT_EQ(sect.data, nullptr);
    EXPECT_EQ(Utf8(sect.GetText()), "ab");
    QM_LibPartSection none;
    EXPECT_EQ(none.GetText().units, nullptr);
}

TEST(QM_LibPartSection, CopiesAreDeep)
{
    AddonSession s;
    const char raw[] = "\x01\x00\x02";
    GSHandle h = nullptr;
    ASSERT_EQ(BMPtrToHandle(raw, &h, 3), NoError);
    API_LibPartSection header = {FourCC("PICT"), 2, 7, 9};
    GS::UniString text = GS::UniString::FromUTF8("t");
    QM_LibPartSection a(header, h, &text, 1, 2);
    BMKillHandle(&h);
    QM_LibPartSection b(a);
    EXPECT_NE(b.data, a.data);
    EXPECT_NE(b.text, a.text);
    EXPECT_EQ(Bytes(b.data), std::string(raw, 3));
    EXPECT_EQ(b.header.sectFlags, 9u);
    a.ClearData();
    EXPECT_EQ(Bytes(b.data), std::string(raw, 3));
    QM_LibPartSection c;
    c = b;
    c = c;  // assignment to itself keeps the data
    EXPECT_EQ(Bytes(c.data), std::string(raw, 3));
    char** copy = c.GetDataCopy();
    EXPECT_EQ(Bytes(copy), std::string(raw, 3));
    BMKillHandle(&copy);
    QM_List<QM_String> lines = Lines({"x"});
    c.SetText(lines);
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(Utf8(c.GetText()), "x");
    EXPECT_TRUE(c.Set_BinData(FourCC("BIN1"), b.data, 3, 4, 1, 0));
    EXPECT_EQ(c.text, nullptr);
    EXPECT_EQ(c.header.sectType, FourCC("BIN1"));
    EXPECT_FALSE(c.Set_BinData(FourCC("BIN1"), nullptr, 3, 4, 1, 0));
}

TEST_F(LibPartTest, SectionsInFileOrderWithSizesFromTheParameters)
{
    QM_List<QM_LibPartSection> all;
    ASSERT_TRUE(QM_LibPart::Sections(IndexOf("Pine"), all, nullptr));
    ASSERT_EQ(all.count, 5);
    const QM_LibPartSection* s = *all.handle;
    const unsigned int types[] = {kQM_SectAncestry, kQM_SectParams, kQM_Sect2DScript, FourCC("PICT"),
                                  kQM_SectAncestry};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s[i].header.sectType, types[i]) << i;
    // The ancestry section comes before the parameters: no sizes yet.
    EXPECT_EQ(s[0].a, 0);
    EXPECT_EQ(s[0].b, 0);
    EXPECT_EQ(s[1].a, 2.5);
    EXPECT_EQ(s[3].b, 1.5);
    // Parameters as a parameter handle with their own array handles.
    ASSERT_NE(s[1].data, nullptr);
    EXPECT_EQ(s[1].text, nullptr);
    ASSERT_EQ(BMGetHandleSize(s[1].data), GSSize(3 * sizeof(API_AddParType)));
    const auto* pars = reinterpret_cast<const API_AddParType*>(*s[1].data);
    EXPECT_STREQ(pars[2].name, "XYZ");
    EXPECT_EQ(reinterpret_cast<double*>(*pars[2].value.array)[3], 4.5);
    // Scripts have text and bytes; the picture only bytes, exactly.
    ASSERT_NE(s[2].text, nullptr);
    EXPECT_EQ(Utf8(s[2].GetText()), "LINE2 0, 0, A, B\r\nHOTSPOT2 0, 0\n");
    EXPECT_EQ(s[3].text, nullptr);
    EXPECT_EQ(Bytes(s[3].data), std::string("\x89PNG\r\n\x1a\n\0\0\x01\xff", 12));
    EXPECT_EQ(s[3].header.subIdent, 3);
    EXPECT_EQ(s[3].header.sectVersion, 1);
    EXPECT_EQ(s[3].header.sectFlags, 9u);

    // A copy of the list owns its own parameter handle.
    QM_List<QM_LibPartSection> copy(all);
    all.Reset();
    const auto* cp = reinterpret_cast<const API_AddParType*>(*(*copy.handle)[1].data);
    EXPECT_EQ(reinterpret_cast<double*>(*cp[2].value.array)[0], 1.0);

    EXPECT_FALSE(QM_LibPart::Sections(IndexOf("Broken"), all, nullptr));
    EXPECT_FALSE(QM_LibPart::Sections(QM_Long(0), all, nullptr));
    session.FailNext("ACAPI_LibPart_GetSectionList", APIERR_GENERAL);
    EXPECT_FALSE(QM_LibPart::Sections(IndexOf("Pine"), all, nullptr));
    EXPECT_EQ(all.count, 0);
}

TEST_F(LibPartTest, SectionsTheHostDoesNotGiveAreLeftOut)
{
    QM_List<QM_LibPartSection> all;
    // The parameters cannot be read: that section is skipped, the rest carry no sizes.
    session.FailNext("ACAPI_LibPart_GetParams", APIERR_GENERAL);
    ASSERT_TRUE(QM_LibPart::Sections(IndexOf("Pine"), all, nullptr));
    ASSERT_EQ(all.count, 4);
    EXPECT_EQ((*all.handle)[1].header.sectType, kQM_Sect2DScript);
    EXPECT_EQ((*all.handle)[1].a, 0);
    // A script whose text is refused is read again as bytes.
    session.FailNext("ACAPI_LibPart_GetSection", APIERR_GENERAL, 1);
    ASSERT_TRUE(QM_LibPart::Sections(IndexOf("Pine"), all, nullptr));
    ASSERT_EQ(all.count, 5);
    EXPECT_EQ((*all.handle)[2].text, nullptr);
    EXPECT_EQ(Utf8((*all.handle)[2].GetText()), "LINE2 0, 0, A, B\r\nHOTSPOT2 0, 0\n");
}

TEST_F(LibPartTest, OneSectionAndItsError)
{
    QM_LibPartSection out;
    int err = 5;
    ASSERT_TRUE(QM_LibPart::Section(IndexOf("Oak"), kQM_SectAncestry, out, &err, nullptr));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(out.header.subIdent, 0);  // the first of the two
    EXPECT_FALSE(QM_LibPart::Section(IndexOf("Oak"), kQM_Sect3DScript, out, &err, nullptr));
    EXPECT_EQ(err, kQM_Error);
    err = 5;
    EXPECT_FALSE(QM_LibPart::Section(QM_Long(-1), kQM_Sect2DScript, out, &err, nullptr));
    EXPECT_EQ(err, kQM_Error);
    EXPECT_TRUE(QM_LibPart::Section(IndexOf("Oak"), kQM_Sect2DScript, out, nullptr, nullptr));
    QM_String pw("secret");
    EXPECT_TRUE(QM_LibPart::Section(IndexOf("Oak"), kQM_Sect2DScript, out, nullptr, &pw));
}

TEST_F(LibPartTest, SectionRemoveTakesOnlyTheFirst)
{
    QM_List<QM_LibPartSection> all;
    ASSERT_TRUE(QM_LibPart::Sections(IndexOf("Oak"), all, nullptr));
    QM_LibPart::SectionRemove(all, kQM_SectAncestry);
    ASSERT_EQ(all.count, 4);
    EXPECT_EQ((*all.handle)[0].header.sectType, kQM_SectParams);
    EXPECT_EQ((*all.handle)[3].header.sectType, kQM_SectAncestry);
    EXPECT_EQ((*all.handle)[3].header.subIdent, 1);
    QM_LibPart::SectionRemove(all, kQM_Sect3DScript);
    EXPECT_EQ(all.count, 4);
}

TEST_F(LibPartTest, LinesOfASectionRebuildTheScript)
{
    QM_LibPartSection script;
    ASSERT_TRUE(QM_LibPart::Section(IndexOf("Oak"), kQM_Sect2DScript, script, nullptr, nullptr));
    QM_List<QM_String> lines;
    QM_LibPart::SectionData(script, lines, false);
    ASSERT_EQ(lines.count, 3);  // the text ends with a break: an empty last line
    EXPECT_EQ(Utf8((*lines.handle)[0]), "LINE2 0, 0, A, B");
    EXPECT_EQ(Utf8((*lines.handle)[2]), "");
    QM_LibPart::SectionData(script, lines, true);
    QM_LibPartSection rebuilt(kQM_Sect2DScript, lines, 0, 0, 0, 0);
    EXPECT_EQ(Utf8(rebuilt.GetText()), "LINE2 0, 0, A, B\nHOTSPOT2 0, 0\n\n");
    QM_LibPartSection empty;
    QM_LibPart::SectionData(empty, lines, false);
    EXPECT_EQ(lines.count, 1);
}

TEST_F(LibPartTest, SectionRoundTripIsByteExact)
{
    const fs::path file = folder / "Oak.gsm";
    const std::string before = ReadBytes(file);
    const QM_Long oak = IndexOf("Oak");
    // Every section but the parameters, read and written back as read.
    QM_List<QM_LibPartSection> all;
    ASSERT_TRUE(QM_LibPart::Sections(oak, all, nullptr));
    for (QM_Long i = 0; i < all.count; ++i) {
        QM_LibPartSection& s = (*all.handle)[i];
        if (!s.IsParameters()) {
            EXPECT_TRUE(QM_LibPart::SectionUpd(oak, s, nullptr, nullptr)) << i;
        }
    }
    EXPECT_EQ(ReadBytes(file), before);

    // A script rewritten from its own lines.
    QM_LibPartSection script;
    ASSERT_TRUE(QM_LibPart::Section(oak, kQM_Sect2DScript, script, nullptr, nullptr));
    QM_List<QM_String> lines;
    QM_LibPart::SectionData(script, lines, false);
    QM_List<QM_String> joined;
    for (QM_Long i = 0; i < lines.count; ++i) {
        joined.AddData((*lines.handle)[i], -1);
        if (i + 1 < lines.count)
            joined.AddData(QM_String(i == 0 ? "\r\n" : "\n"), -1);
    }
    EXPECT_TRUE(QM_LibPart::SectionUpd_Text(oak, kQM_Sect2DScript, joined, nullptr, 0, nullptr));
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(LibPartTest, UpdatingOneSection)
{
    const fs::path file = folder / "Oak.gsm";
    const QM_Long oak = IndexOf("Oak");
    kvhost::lib::PartFile expected = ReadPart(file);
    QM_List<QM_String> lines = Lines({"PROJECT2 3, 270, 2\n"});
    ASSERT_TRUE(QM_LibPart::SectionUpd_Text(oak, kQM_Sect2DScript, lines, nullptr, 0, nullptr));
    const_cast<kvhost::lib::PartSection*>(FileSection(expected, "2DSC"))->bytes = "PROJECT2 3, 270, 2\n";
    EXPECT_EQ(ReadBytes(file), kvhost::lib::WritePart(expected));

    // The second ancestry section by its sub-identifier.
    QM_List<QM_String> anc = Lines({"changed"});
    ASSERT_TRUE(QM_LibPart::SectionUpd_Text(oak, kQM_SectAncestry, anc, nullptr, 1, nullptr));
    EXPECT_EQ(FileSection(ReadPart(file), "ANCS", 1)->bytes, "changed");
    EXPECT_EQ(FileSection(ReadPart(file), "ANCS", 0)->bytes, API_RootUnID);

    // Parameters: a changed value, new sizes and details.
    QM_LibPartSection pard;
    ASSERT_TRUE(QM_LibPart::Section(oak, kQM_SectParams, pard, nullptr, nullptr));
    reinterpret_cast<API_AddParType*>(*pard.data)[0].value.real = 7.25;
    pard.a = 9;
    API_LibPartDetails details = {false, true, false, true};
    ASSERT_TRUE(QM_LibPart::SectionUpd(oak, pard, &details, nullptr));
    double a = 0, b = 0;
    QM_Long count = 0;
    API_AddParType** params = nullptr;
    ASSERT_TRUE(QM_LibPart::Params(oak, &params, &a, &b, &count));
    EXPECT_EQ(a, 9);
    EXPECT_EQ(b, 1.5);
    EXPECT_EQ(count, 3);
    EXPECT_EQ((*params)[0].value.real, 7.25);
    ACAPI_DisposeAddParHdl(&params);
    EXPECT_NE(FileSection(ReadPart(file), "PARD")->bytes.find("\"fixedSize\":true"), std::string::npos);

    // What cannot be updated changes nothing.
    const std::string saved = ReadBytes(file);
    QM_LibPartSection nothing;
    nothing.header.sectType = kQM_Sect2DScript;
    EXPECT_FALSE(QM_LibPart::SectionUpd(oak, nothing, nullptr, nullptr));
    QM_List<QM_String> s3 = Lines({"x"});
    EXPECT_FALSE(QM_LibPart::SectionUpd_Text(oak, kQM_Sect3DScript, s3, nullptr, 0, nullptr));
    EXPECT_FALSE(QM_LibPart::SectionUpd_Text(QM_Long(0), kQM_Sect2DScript, s3, nullptr, 0, nullptr));
    for (const char* service : {"ACAPI_LibPart_Get", "ACAPI_LibPart_GetSect_ParamDef",
                                "ACAPI_LibPart_SetDetails_ParamDef", "ACAPI_LibPart_UpdateSection", "PartFileWrite"}) {
        SCOPED_TRACE(service);
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(QM_LibPart::SectionUpd(oak, pard, &details, nullptr));
        session.ClearFailures();
        EXPECT_EQ(ReadBytes(file), saved);
    }
}

TEST_F(LibPartTest, ParametersOfAPart)
{
    const QM_Long oak = IndexOf("Oak");
    API_AddParType** params = nullptr;
    ASSERT_TRUE(QM_LibPart::Params(oak, &params, nullptr, nullptr, nullptr));
    ASSERT_NE(params, nullptr);
    EXPECT_STREQ((*params)[1].name, "nome");
    ACAPI_DisposeAddParHdl(&params);
    QM_Long count = 0;
    EXPECT_TRUE(QM_LibPart::Params(oak, nullptr, nullptr, nullptr, &count));
    EXPECT_EQ(count, 3);
    for (const char* service : {"ACAPI_LibPart_GetParams", "ACAPI_LibPart_OpenParameters",
                                "ACAPI_LibPart_GetActParameters"}) {
        SCOPED_TRACE(service);
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(QM_LibPart::Params(oak, &params, nullptr, nullptr, &count));
        EXPECT_EQ(params, nullptr);
        session.ClearFailures();
        // The parameters were closed again: getting them without opening is refused.
        API_AddParType** open = nullptr;
        EXPECT_EQ(ACAPI_LibPart_GetActParameters(&open, nullptr, nullptr), APIERR_REFUSEDCMD);
    }
    EXPECT_FALSE(QM_LibPart::Params(QM_Long(0), &params, nullptr, nullptr, nullptr));
}

}  // namespace
