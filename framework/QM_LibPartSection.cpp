// QM_LibPartSection: deep copies of section bytes, texts and parameter handles.
#include "QM_LibPartSection.h"

#include "API/AddPar.h"

#include <cstring>

namespace {

GSHandle CopyBytes(GSConstHandle src)
{
    GSHandle out = nullptr;
    if (!src || BMHandleToHandle(src, &out) != 0)
        return nullptr;
    return out;
}

void KillData(unsigned int type, GSHandle& data)
{
    if (!data)
        return;
    if (type == kQM_SectParams) {
        auto params = reinterpret_cast<API_AddParType**>(data);
        ACAPI_DisposeAddParHdl(&params);
    } else {
        BMKillHandle(&data);
    }
    data = nullptr;
}

GSHandle CopyData(unsigned int type, GSConstHandle src)
{
    return type == kQM_SectParams ? QM_CopyParamHandle(src) : CopyBytes(src);
}

}  // namespace

GSHandle QM_CopyParamHandle(GSConstHandle params)
{
    if (!params)
        return nullptr;
    const GSSize size = BMGetHandleSize(params);
    if (size < 0 || size % GSSize(sizeof(API_AddParType)) != 0)
        return nullptr;
    GSHandle out = CopyBytes(params);
    if (!out)
        return nullptr;
    const GSSize count = size / GSSize(sizeof(API_AddParType));
    auto* recs = reinterpret_cast<API_AddParType*>(*out);
    // Until its own handles are copied, a record must not point at the source's.
    for (GSSize i = 0; i < count; ++i) {
        if (recs[i].typeMod == API_ParArray)
            recs[i].value.array = nullptr;
        recs[i].paramHandle = nullptr;
    }
    const auto* src = reinterpret_cast<const API_AddParType*>(*params);
    for (GSSize i = 0; i < count; ++i) {
        bool ok = true;
        if (src[i].typeMod == API_ParArray && src[i].value.array) {
            recs[i].value.array = CopyBytes(src[i].value.array);
            ok = recs[i].value.array != nullptr;
        }
        if (ok && src[i].paramHandle) {
            recs[i].paramHandle = CopyBytes(src[i].paramHandle);
            ok = recs[i].paramHandle != nullptr;
        }
        if (!ok) {
            auto h = reinterpret_cast<API_AddParType**>(out);
            ACAPI_DisposeAddParHdl(&h);
            return nullptr;
        }
    }
    return out;
}

QM_LibPartSection::QM_LibPartSection() { std::memset(&header, 0, sizeof header); }

QM_LibPartSection::QM_LibPartSection(unsigned int type, QM_List<QM_String>& lines, double const& a_,
                                     double const& b_, short subIdent, short other)
    : a(a_), b(b_)
{
    SetHeader(type, subIdent, other);
    SetText(lines);
}

QM_LibPartSection::QM_LibPartSection(API_LibPartSection const& header_, char** data_, GS::UniString* text_,
                                     double const& a_, double const& b_)
    : header(header_), a(a_), b(b_)
{
    if (data_)
        data = ::CopyData(header.sectType, data_);
    if (text_)
        text = new GS::UniString(*text_);
}

QM_LibPartSection::QM_LibPartSection(QM_LibPartSection const& other) : header(other.header), a(other.a), b(other.b)
{
    data = ::CopyData(header.sectType, other.data);
    if (other.text)
        text = new GS::UniString(*other.text);
}

QM_LibPartSection::QM_LibPartSection(QM_LibPartSection&& other) noexcept
    : header(other.header), a(other.a), b(other.b), data(other.data), text(other.text)
{
    other.data = nullptr;
    other.text = nullptr;
}

QM_LibPartSection& QM_LibPartSection::operator=(QM_LibPartSection const& other)
{
    if (&other == this)
        return *this;
    ClearData();
    header = other.header;
    a = other.a;
    b = other.b;
    data = ::CopyData(header.sectType, other.data);
    if (other.text)
        text = new GS::UniString(*other.text);
    return *this;
}

QM_LibPartSection::~QM_LibPartSection()
{
    ClearData();
    std::memset(&header, 0, sizeof header);
    a = b = 0;
}

void QM_LibPartSection::SetHeader(unsigned int type, short subIdent, short other)
{
    std::memset(&header, 0, sizeof header);
    header.sectType = type;
    header.subIdent = subIdent;
    header.sectVersion = other;
}

bool QM_LibPartSection::SetText(QM_List<QM_String>& lines)
{
    ClearData();
    text = new GS::UniString();
    for (QM_Long i = 0; i < lines.count; ++i) {
        const QM_String& line = (*lines.handle)[i];
        if (line.units && line.length > 0)
            text->Append(line.units, line.length);
    }
    return true;
}

QM_String QM_LibPartSection::GetText() const
{
    if (text)
        return QM_String(text->ToUStr(), text->GetLength());
    if (data) {
        const GSSize n = BMGetHandleSize(data);
        if (n > 0)
            return QM_String(*data, unsigned(n), QM_String::Application);
        return QM_String("");
    }
    return QM_String();
}

bool QM_LibPartSection::Set_BinData(unsigned int type, char** data_, double const& a_, double const& b_,
                                    short subIdent, short other)
{
    ClearData();
    SetHeader(type, subIdent, other);
    a = a_;
    b = b_;
    data = ::CopyData(type, data_);
    return data != nullptr;
}

void QM_LibPartSection::CopyData(char** data_, bool)
{
    if (!data_)
        return;
    KillData(header.sectType, data);
    data = ::CopyData(header.sectType, data_);
}

void QM_LibPartSection::ClearData()
{
    KillData(header.sectType, data);
    delete text;
    text = nullptr;
}

char** QM_LibPartSection::GetDataCopy() const { return ::CopyData(header.sectType, data); }
