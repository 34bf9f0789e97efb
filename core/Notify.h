// Notify: what one host transaction did to the elements, collected event by event and handed
// at its end to the fixed chain of feature handlers; gNotify is the add-on's one collector.
#pragma once
#include "Defs.h"
#include "QM_List.h"

#include "API/ElementEdit.h"
#include "API/Notify.h"

#include <cstdint>
#include <vector>

// Bits of the (event, gIsCreating) pairs a step of the chain runs for.
namespace notifyrun {
constexpr std::uint32_t Bit(int event, bool creating)
{
    return std::uint32_t(1) << ((event - 1) * 2 + (creating ? 1 : 0));
}
inline constexpr std::uint32_t kNewFree = Bit(APINotifyElement_New, false);
inline constexpr std::uint32_t kNewCreating = Bit(APINotifyElement_New, true);
inline constexpr std::uint32_t kCopy = Bit(APINotifyElement_Copy, false) | Bit(APINotifyElement_Copy, true);
inline constexpr std::uint32_t kChange = Bit(APINotifyElement_Change, false) | Bit(APINotifyElement_Change, true);
inline constexpr std::uint32_t kEdit = Bit(APINotifyElement_Edit, false) | Bit(APINotifyElement_Edit, true);
inline constexpr std::uint32_t kDelete = Bit(APINotifyElement_Delete, false) | Bit(APINotifyElement_Delete, true);
inline constexpr std::uint32_t kEvery = kNewFree | kNewCreating | kCopy | kChange | kEdit | kDelete;
// The band trios: every event but the add-on's own creation.
inline constexpr std::uint32_t kBand = kEvery & ~kNewCreating;
}  // namespace notifyrun

class Notify;

// One step of the chain: its name, the pairs it runs for, whether only the Windows variant has
// it, and the handler; false from the handler ends the chain.
struct NotifyStep {
    char const* name;
    std::uint32_t runsFor;
    bool windowsOnly;
    bool (*run)(Notify& notify);
};

// What the last end of a transaction did: its event, the steps that ran with their results,
// and the message shown (0 none, 30 or 53).
struct NotifyTrace {
    struct Ran {
        char const* name;
        bool result;
    };
    Int32 event = -5;
    bool dispatched = false;
    QM_Long heads = 0;  // handed to the chain
    std::vector<Ran> steps;
    short message = 0;
};

class Notify {
public:
    static constexpr Int32 kIdle = -5;

    Int32 eventID = kIdle;
    QM_List<API_Elem_Head> heads;
    // For change and edit events, each reported element as it was before, at the position of
    // its head; one the host could not give keeps a null GUID, and the handlers skip it, as
    // they skip heads past the end of the list (the list ends at the last head paired).
    QM_List<API_Element> parents;
    bool skirtWarning = false;
    API_ActTranPars tranPars{};
    API_EditPars editPars{};
    bool hasTranPars = false;
    NotifyTrace trace;

    Notify();
    ~Notify();
    Notify(Notify const&) = delete;
    Notify& operator=(Notify const&) = delete;

    void Reset();
    void TranParsStore();
    void ParentStore();
    // The before-states put at the positions of their heads (see `parents`).
    void PairParents();
    void ElemsFromHeads();
    void ObstaclesFromHeads(QM_List<API_Elem_Head>& obstacles);
    void ObstaclesRemove(QM_List<API_Elem_Head>& obstacles);
    void EndEvent();
    bool IsSection();

    // The chain of this variant, in order.
    static std::vector<NotifyStep const*> Chain();
    // The names of the steps that run for the event, as the chain has them.
    static std::vector<char const*> StepsFor(Int32 event, bool creating);
};

// The edit parameters that apply the reported transformation with the host's element edit.
API_EditPars EditParsOf(API_ActTranPars const& tran);

extern Notify gNotify;
