// BaseCls::CopyData: the parameters, shared settings and ID text of an edited object of a
// trio copied onto its two siblings.
#include "Object.h"
#include "ObjectLP.h"
#include "Utils.h"

#include "QM_General.h"
#include "QM_StringUnits.h"

#include "GS/Array.h"

#include <cstring>
#include <new>

namespace {

constexpr long kRoleIndex = 7;
// The identifier parameters and the role: each object keeps its own.
constexpr long kFirstOwnIndex = 3;
constexpr long kLastOwnIndex = 7;

// One object of the trio read with its memo, and an adapter on the memo's parameters.
struct TrioObject {
    API_Element element;
    MemoGuard memo;
    BaseIDLP lp;
    explicit TrioObject(Entities kind) : lp(kind) { std::memset(&element, 0, sizeof element); }
    ~TrioObject() { lp.Bind(nullptr); }  // the handle goes with the memo
    TrioObject(TrioObject const&) = delete;
    TrioObject& operator=(TrioObject const&) = delete;

    bool Read(API_Guid const& guid)
    {
        element.header.guid = guid;
        if (ACAPI_Element_Get(&element) != NoError ||
            ACAPI_Element_GetMemo(guid, &memo.memo, APIMemoMask_AddPars | APIMemoMask_ElemInfoString) != NoError)
            return false;
        lp.Bind(memo.memo.params);
        return true;
    }

    // Parameters and ID text, then the shared settings.
    bool Write(API_Element const& settingsMask)
    {
        API_Element none;
        ACAPI_ELEMENT_MASK_CLEAR(none);
        GS::Array<API_Guid> one;
        one.Push(element.header.guid);
        return ACAPI_Element_ChangeParameters(one, &element, &memo.memo, &none) == NoError &&
               ACAPI_Element_Change(&element, &settingsMask, nullptr, 0, true) == NoError;
    }
};

bool OwnParameter(BaseIDLP& lp, QM_String const& name)
{
    for (long i = kFirstOwnIndex; i <= kLastOwnIndex; ++i)
        if (IsRole(name, lp.ParamName(i)))
            return true;
    return false;
}

bool SetInfoString(API_ElementMemo& memo, GS::UniString const& text)
{
    if (memo.elemInfoString) {
        *memo.elemInfoString = text;
        return true;
    }
    memo.elemInfoString = new (std::nothrow) GS::UniString(text);
    return memo.elemInfoString != nullptr;
}

}  // namespace

bool BaseCls::CopyData(API_Elem_Head& edited, Entities kind, bool otherKind)
{
    API_Element settingsMask;
    FillObjectMask(settingsMask);

    TrioObject source(kind);
    QM_String role;
    if (!source.Read(edited.guid) || !source.lp.StrPar(role, kRoleIndex, 0))
        return false;
    UserData record;
    if (!record.FromEntity(kind, source.element.header, otherKind))
        return false;
    const API_Guid result = QM_General::StringToGuid(record.resultID);
    const API_Guid cut = QM_General::StringToGuid(record.cutID);
    const API_Guid fill = QM_General::StringToGuid(record.fillID);
    const bool isResult = IsRole(role, "result");
    const bool isFill = !isResult && IsRole(role, "fill");
    const API_Guid guidA = isResult ? cut : result;
    const API_Guid guidB = isFill ? cut : fill;
    if (guidA == APINULLGuid || guidB == APINULLGuid)
        return true;

    TrioObject a(kind), b(kind);
    API_Guid linksA[3], linksB[3];  // result, cut, fill
    for (auto [object, links] : {std::pair{&a, linksA}, std::pair{&b, linksB}}) {
        if (!object->Read(object == &a ? guidA : guidB) ||
            !object->lp.GetAttachEntities(object->element, &links[0], &links[1], &links[2], nullptr, kind, otherKind))
            return false;
    }
    const GS::UniString info = QM_ToUniString(QM_Element::GetInfoString(source.element));
    if (!SetInfoString(a.memo.memo, info) || !SetInfoString(b.memo.memo, info))
        return false;

    // Both siblings must name the edited object in its own place.
    const int place = isResult ? 0 : isFill ? 2 : 1;
    if (!(linksA[place] == source.element.header.guid) || !(linksB[place] == linksA[place]))
        return true;

    QM_List<API_Element> trio;
    for (API_Element const* e : {&source.element, &a.element, &b.element})
        if (!trio.Append(*e))
            return false;
    QM_List<LayerState> states;
    gLayer.SetVisibleUnlock(trio, states, true);
    const bool ok = [&] {
        FillObject(source.element, a.element, b.element);
        for (QM_Long i = 0; i < QM_ParamsCount(source.memo.memo.params); ++i) {
            const QM_String name = source.lp.params.GetParamName(i);
            if (OwnParameter(source.lp, name))
                continue;
            if (!source.lp.params.CopyParamTo(a.lp.params, name, name, false, false) ||
                !source.lp.params.CopyParamTo(b.lp.params, name, name, false, false))
                return false;
        }
        return a.Write(settingsMask) && b.Write(settingsMask);
    }();
    gLayer.SetState(states);
    return ok;
}
