// GUIDs of new elements: what the open project holds is never handed out again, and
// a new element never takes the place of another.
#include "db/Store.h"

#include "Session.h"

#include <string_view>

namespace kvhost::db {

namespace {

constexpr std::size_t kGuidTextLength = 36;  // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"

// Every GUID text in a block of bytes (the add-ons keep their links as GUID texts).
void HoldGuidTexts(std::string_view bytes)
{
    for (std::size_t at = 0; at + kGuidTextLength <= bytes.size(); ++at) {
        GS::Guid g;
        if (bytes[at + 8] != '-' || !GS::Guid::FromText(std::string_view(bytes.data() + at, kGuidTextLength), g))
            continue;
        CurrentSession().HoldGuid(g.Bytes().data());
        at += kGuidTextLength - 1;
    }
}

}  // namespace

void HoldGuid(const API_Guid& guid)
{
    if (guid != APINULLGuid)
        CurrentSession().HoldGuid(APIGuid2GSGuid(guid).Bytes().data());
}

void HoldProjectGuids()
{
    const Project& p = GetProject();
    for (const Window& w : p.windows)
        HoldGuid(w.unId);
    p.elements.ForEach([](const ElemPtr& e) {
        HoldGuid(e->elem.header.guid);
        // What the record names (groups, hotlinks, owners, cameras, a section's parent)
        // may be gone; a new element must not become it.
        const auto* head = reinterpret_cast<const unsigned char*>(&e->elem.header);
        for (const Field& f : HeaderFields())
            if (f.kind == FieldKind::Guid)
                HoldGuid(*reinterpret_cast<const API_Guid*>(head + f.offset));
        for (const Field& f : PartFields(e->elem.header.typeID))
            if (f.kind == FieldKind::Guid)
                HoldGuid(*reinterpret_cast<const API_Guid*>(e->elem.PartBytes() + f.offset));
        if (e->userData)
            HoldGuidTexts(e->userData->Written());
    });
}

GSErrCode WriteNewElement(ElemPtr value, API_ElementDBEventID kind, const API_ActTranPars* tran, bool notify)
{
    return WriteNewElementIn(GetProject(), undo::CurrentStep(), std::move(value), kind, tran, notify);
}

GSErrCode WriteNewElementIn(Project& p, undo::Step* step, ElemPtr value, API_ElementDBEventID kind,
                            const API_ActTranPars* tran, bool notify)
{
    const API_Guid guid = value->elem.header.guid;
    if (guid == APINULLGuid || !StoreElementIn(p, step, guid, std::move(value), kind, tran, notify, true)) {
        Record("WriteNewElement", "refused: the GUID " + APIGuid2GSGuid(guid).ToText() + " names an element already");
        return APIERR_GUIDINUSE;
    }
    return NoError;
}

}  // namespace kvhost::db
