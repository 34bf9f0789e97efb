// Notifications at the end of each transaction: order, frames, before-state.
#include "Fixtures.h"
#include "ParamFixture.h"

#include "API/ElementEdit.h"

#include <fstream>

using namespace dbtest;

namespace {

struct Seen {
    API_ElementDBEventID id;
    API_Guid guid;
    double parentX = 0;  // hotspot x before the change, when the host gave it
    bool hasParent = false;
    bool hasTran = false;
    double dragX = 0;
};
std::vector<Seen> gSeen;
int gRounds = 0;

GSErrCode Recorder(const API_NotifyElementType* ev)
{
    Seen s{ev->notifID, ev->elemHead.guid};
    API_Element parent{};
    if (ACAPI_Notify_GetParentElement(&parent, nullptr, 0, nullptr) == NoError) {
        s.hasParent = true;
        if (parent.header.typeID == API_HotspotID)
            s.parentX = parent.hotspot().pos.x;
    }
    API_ActTranPars tran{};
    if (ACAPI_Notify_GetTranParams(&tran) == NoError) {
        s.hasTran = true;
        s.dragX = tran.theDisp.x;
    }
    gSeen.push_back(s);
    return NoError;
}

TEST(Notify, NewChangeEditDeleteInOrderWithBeforeState)
{
    kvhost::Session s;
    gSeen.clear();
    ASSERT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, Recorder));
    ASSERT_EQ(NoError, ACAPI_Notify_InstallElementObserver(Recorder));
    API_Guid a, b;
    ASSERT_EQ(NoError, Command([&] {
        API_Element e = Blank(API_HotspotID);
        e.hotspot().pos = {1, 0};
        EXPECT_EQ(NoError, ACAPI_Element_Create(&e, nullptr));
        a = e.header.guid;
        API_Element f = Blank(API_HotspotID);
        f.hotspot().pos = {2, 0};
        GSErrCode err = ACAPI_Element_Create(&f, nullptr);
        b = f.header.guid;
        return err;
    }));
    ASSERT_EQ(gSeen.size(), 4u);
    EXPECT_EQ(gSeen[0].id, APINotifyElement_BeginEvents);
    EXPECT_EQ(gSeen[1].id, APINotifyElement_New);
    EXPECT_EQ(gSeen[1].guid, a);
    EXPECT_EQ(gSeen[2].guid, b);
    EXPECT_EQ(gSeen[3].id, APINotifyElement_EndEvents);

    // Only observed elements report changes; the before-state comes with them.
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(a));
    gSeen.clear();
    ASSERT_EQ(NoError, Command([&] {
        for (const API_Guid& g : {a, b}) {
            API_Element e = Get(g);
            e.hotspot().pos.x += 10;
            API_Element mask;
            ACAPI_ELEMENT_MASK_CLEAR(mask);
            ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pos);
            GSErrCode err = ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
            if (err)
                return err;
        }
        return NoError;
    }));
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[1].id, APINotifyElement_Change);
    EXPECT_EQ(gSeen[1].guid, a);
    EXPECT_TRUE(gSeen[1].hasParent);
    EXPECT_EQ(gSeen[1].parentX, 1.0);
    EXPECT_FALSE(gSeen[1].hasTran);

    gSeen.clear();
    ASSERT_EQ(NoError, kvhost::UserDrag({a}, 2.5, 0));
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[1].id, APINotifyElement_Edit);
    EXPECT_EQ(gSeen[1].parentX, 11.0);
    EXPECT_TRUE(gSeen[1].hasTran);
    EXPECT_EQ(gSeen[1].dragX, 2.5);

    gSeen.clear();
    ASSERT_EQ(NoError, kvhost::UserDelete({a, b}));
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[1].id, APINotifyElement_Delete);
    EXPECT_EQ(gSeen[1].guid, a);

    // Outside an event there is no before-state to give.
    API_Element parent{};
    EXPECT_EQ(APIERR_REFUSEDCMD, ACAPI_Notify_GetParentElement(&parent, nullptr, 0, nullptr));
}

TEST(Notify, FailedCommandsAndUserDataSendNothing)
{
    kvhost::Session s;
    gSeen.clear();
    ACAPI_Notify_CatchNewElement(nullptr, Recorder);
    ACAPI_Notify_InstallElementObserver(Recorder);
    Command([&] {
        API_Element e = Blank(API_HotspotID);
        EXPECT_EQ(NoError, ACAPI_Element_Create(&e, nullptr));
        return APIERR_CANCEL;
    });
    EXPECT_TRUE(gSeen.empty());
    API_Guid g;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &g));
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(g));
    gSeen.clear();
    ASSERT_EQ(NoError, SetUserData(g, {'1'}));
    EXPECT_TRUE(gSeen.empty());
}

TEST(Notify, CatcherFiltersByType)
{
    kvhost::Session s;
    gSeen.clear();
    API_ToolBoxItem lines{API_LineID, 0};
    ACAPI_Notify_CatchNewElement(&lines, Recorder);
    ASSERT_EQ(NoError, CreateHotspot(0, 0));
    EXPECT_TRUE(gSeen.empty());
    API_Element l = Blank(API_LineID);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&l, nullptr); }));
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[1].guid, l.header.guid);
}

// Events tell of the elements as the transaction left them, also when the handler changes
// or deletes the later ones before their turn; catcher and observer each get their own
// frame, the handler of the first event first.
struct Told {
    const char* to;
    API_ElementDBEventID id;
    API_Guid guid;
    UInt32 stamp;
};
std::vector<Told> gTold;
API_Guid gMoveOnFirst = APINULLGuid, gDeleteOnFirst = APINULLGuid;

// The first events told: to whom, and which.
void ExpectTold(const std::vector<std::pair<std::string, API_ElementDBEventID>>& order)
{
    ASSERT_GE(gTold.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(gTold[i].to, order[i].first) << i;
        EXPECT_EQ(gTold[i].id, order[i].second) << i;
    }
}

// Moves the hotspot `g` by (dx, dy).
GSErrCode MoveHotspot(const API_Guid& g, double dx, double dy = 0)
{
    API_Element e = Get(g);
    e.hotspot().pos.x += dx;
    e.hotspot().pos.y += dy;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pos);
    return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
}

GSErrCode Catcher(const API_NotifyElementType* ev)
{
    gTold.push_back({"catcher", ev->notifID, ev->elemHead.guid, ev->elemHead.modiStamp});
    if (ev->notifID == APINotifyElement_New && gMoveOnFirst != APINULLGuid) {
        const API_Guid move = gMoveOnFirst, gone = gDeleteOnFirst;
        gMoveOnFirst = gDeleteOnFirst = APINULLGuid;
        EXPECT_EQ(NoError, MoveHotspot(move, 100));
        API_Elem_Head head{};
        head.guid = move;
        API_UserData ud{};
        ud.dataHdl = BMAllocateHandle(600, ALLOCATE_CLEAR, 0);
        (*ud.dataHdl)[0] = 'm';
        EXPECT_EQ(NoError, ACAPI_Element_SetUserData(&head, &ud));
        BMKillHandle(&ud.dataHdl);
        GS::Array<API_Guid> del;
        del.Push(gone);
        EXPECT_EQ(NoError, ACAPI_Element_Delete(del));
    }
    return NoError;
}

GSErrCode Observer(const API_NotifyElementType* ev)
{
    gTold.push_back({"observer", ev->notifID, ev->elemHead.guid, ev->elemHead.modiStamp});
    return NoError;
}

TEST(Notify, EventsTellOfElementsAsTheTransactionLeftThem)
{
    kvhost::Session s;
    ASSERT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, Catcher));
    ASSERT_EQ(NoError, ACAPI_Notify_InstallElementObserver(Observer));
    API_Guid x, y;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &x));
    ASSERT_EQ(NoError, CreateHotspot(0, 1, &y));
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(x));
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(y));
    gTold.clear();
    std::vector<API_Guid> made;
    ASSERT_EQ(NoError, Command([&]() -> GSErrCode {
        API_Element old = Get(x);
        old.hotspot().pos.y = 7;
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pos);
        if (GSErrCode err = ACAPI_Element_Change(&old, &mask, nullptr, 0, true))
            return err;
        GS::Array<API_Guid> del;
        del.Push(y);
        if (GSErrCode err = ACAPI_Element_Delete(del))
            return err;
        for (int k = 0; k < 3; ++k) {
            API_Element e = Blank(API_HotspotID);
            e.hotspot().pos = {double(k), 5};
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr))
                return err;
            made.push_back(e.header.guid);
        }
        return NoError;
    }));
    const UInt32 xStamp = Get(x).header.modiStamp;
    // The observer's frame first (x changed before the elements were made), then the
    // catcher's.
    ASSERT_EQ(gTold.size(), 9u);
    const std::vector<std::pair<std::string, API_ElementDBEventID>> order = {
        {"observer", APINotifyElement_BeginEvents}, {"observer", APINotifyElement_Change},
        {"observer", APINotifyElement_Delete},      {"observer", APINotifyElement_EndEvents},
        {"catcher", APINotifyElement_BeginEvents},  {"catcher", APINotifyElement_New},
        {"catcher", APINotifyElement_New},          {"catcher", APINotifyElement_New},
        {"catcher", APINotifyElement_EndEvents},
    };
    ExpectTold(order);
    EXPECT_EQ(gTold[1].guid, x);
    EXPECT_EQ(gTold[1].stamp, xStamp);
    EXPECT_EQ(gTold[2].guid, y);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(gTold[5 + k].guid, made[k]) << k;

    // The handler moves the second element and deletes the third on the first event: both
    // are still told of, as they were.
    gTold.clear();
    made.clear();
    std::vector<UInt32> stamps;
    ASSERT_EQ(NoError, Command([&]() -> GSErrCode {
        for (int k = 0; k < 3; ++k) {
            API_Element e = Blank(API_HotspotID);
            e.hotspot().pos = {double(k), 9};
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr))
                return err;
            made.push_back(e.header.guid);
            stamps.push_back(Get(e.header.guid).header.modiStamp);
        }
        gMoveOnFirst = made[1];
        gDeleteOnFirst = made[2];
        return NoError;
    }));
    ASSERT_EQ(gTold.size(), 5u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(gTold[1 + k].id, APINotifyElement_New) << k;
        EXPECT_EQ(gTold[1 + k].guid, made[k]) << k;
        EXPECT_EQ(gTold[1 + k].stamp, stamps[k]) << k;
    }
    EXPECT_EQ(Get(made[1]).hotspot().pos.x, 101.0);
    EXPECT_NE(Get(made[1]).header.modiStamp, stamps[1]);
    EXPECT_EQ(GetUserData(made[1]).at(0), 'm');
    GSErrCode err;
    Get(made[2], &err);
    EXPECT_EQ(err, APIERR_BADID);
    // One step, undone and redone whole.
    ASSERT_TRUE(kvhost::Undo());
    Get(made[0], &err);
    EXPECT_EQ(err, APIERR_BADID);
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(Get(made[1]).hotspot().pos.x, 101.0);
    EXPECT_EQ(GetUserData(made[1]).at(0), 'm');
    Get(made[2], &err);
    EXPECT_EQ(err, APIERR_BADID);
}

// The catcher's frame comes first; its handler moves one observed element and deletes
// another while their observer events still wait: at its begin, at its event, at its end.
// The observer is told of both as the transaction left them, and of the handler's changes in
// the round after.
// A handler's changes: `move` 100 along x, then `also`, then `gone` deleted.
template <class Also>
void MoveAndDelete(const API_Guid& move, const API_Guid& gone, Also also)
{
    EXPECT_EQ(NoError, MoveHotspot(move, 100));
    also();
    GS::Array<API_Guid> del;
    del.Push(gone);
    EXPECT_EQ(NoError, ACAPI_Element_Delete(del));
}

enum class ChangeAt { Begin, Event, End };
ChangeAt gChangeAt = ChangeAt::Event;
API_Guid gToMove = APINULLGuid, gToDelete = APINULLGuid;

GSErrCode LateCatcher(const API_NotifyElementType* ev)
{
    gTold.push_back({"catcher", ev->notifID, ev->elemHead.guid, ev->elemHead.modiStamp});
    const bool now = (gChangeAt == ChangeAt::Begin && ev->notifID == APINotifyElement_BeginEvents) ||
                     (gChangeAt == ChangeAt::Event && ev->notifID == APINotifyElement_New) ||
                     (gChangeAt == ChangeAt::End && ev->notifID == APINotifyElement_EndEvents);
    if (!now || gToMove == APINULLGuid)
        return NoError;
    const API_Guid move = gToMove, gone = gToDelete;
    gToMove = gToDelete = APINULLGuid;
    MoveAndDelete(move, gone, [&] { EXPECT_EQ(NoError, SetUserData(move, {'q'})); });
    return NoError;
}

TEST(Notify, ElementsAHandlerChangesBeforeTheirEventsInALaterFrameAreToldAsTheTransactionLeftThem)
{
    for (ChangeAt at : {ChangeAt::Begin, ChangeAt::Event, ChangeAt::End}) {
        SCOPED_TRACE(int(at));
        kvhost::Session s;
        ASSERT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, LateCatcher));
        ASSERT_EQ(NoError, ACAPI_Notify_InstallElementObserver(Observer));
        API_Guid x, w, z;
        ASSERT_EQ(NoError, CreateHotspot(0, 0, &x));
        ASSERT_EQ(NoError, CreateHotspot(0, 1, &w));
        ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(x));
        ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(w));
        gTold.clear();
        gChangeAt = at;
        UInt32 xStamp = 0, wStamp = 0;
        ASSERT_EQ(NoError, Command([&]() -> GSErrCode {
            if (GSErrCode err = CreateHotspot(5, 5, &z))
                return err;
            for (const API_Guid& g : {x, w})
                if (GSErrCode err = MoveHotspot(g, 0, 7))
                    return err;
            xStamp = Get(x).header.modiStamp;
            wStamp = Get(w).header.modiStamp;
            gToMove = x;
            gToDelete = w;
            return NoError;
        }));
        EXPECT_EQ(gToMove, APINULLGuid);  // the handler ran
        ASSERT_GE(gTold.size(), 7u);
        const std::vector<std::pair<std::string, API_ElementDBEventID>> first = {
            {"catcher", APINotifyElement_BeginEvents},  {"catcher", APINotifyElement_New},
            {"catcher", APINotifyElement_EndEvents},    {"observer", APINotifyElement_BeginEvents},
            {"observer", APINotifyElement_Change},      {"observer", APINotifyElement_Change},
            {"observer", APINotifyElement_EndEvents},
        };
        ExpectTold(first);
        EXPECT_EQ(gTold[1].guid, z);
        EXPECT_EQ(gTold[4].guid, x);
        EXPECT_EQ(gTold[4].stamp, xStamp);
        EXPECT_EQ(gTold[5].guid, w);
        EXPECT_EQ(gTold[5].stamp, wStamp);
        // The handler's own changes: the next round tells the observer of them.
        ASSERT_EQ(gTold.size(), 11u);
        EXPECT_EQ(gTold[8].id, APINotifyElement_Change);
        EXPECT_EQ(gTold[8].guid, x);
        EXPECT_EQ(gTold[8].stamp, Get(x).header.modiStamp);
        EXPECT_NE(gTold[8].stamp, xStamp);
        EXPECT_EQ(gTold[9].id, APINotifyElement_Delete);
        EXPECT_EQ(gTold[9].guid, w);
        EXPECT_EQ(GetUserData(x).at(0), 'q');
        // One step: undone whole, redone whole.
        ASSERT_TRUE(kvhost::Undo());
        GSErrCode err;
        Get(z, &err);
        EXPECT_EQ(err, APIERR_BADID);
        EXPECT_EQ(Get(x).hotspot().pos.x, 0.0);
        EXPECT_EQ(Get(w).hotspot().pos.y, 1.0);
        ASSERT_TRUE(kvhost::Redo());
        EXPECT_EQ(Get(x).hotspot().pos.x, 100.0);
        Get(w, &err);
        EXPECT_EQ(err, APIERR_BADID);
    }
}

// One handler as both catcher and observer, as the add-on installs it: one frame with every
// event in the order of the changes. At its begin, at its first event or at its end it moves a
// new element, deletes another and starts observing a changed element that had no observer:
// the frame tells of each as the transaction left it and of nothing the handler added.
ChangeAt gOneAt = ChangeAt::Event;
API_Guid gOneMove = APINULLGuid, gOneDelete = APINULLGuid, gOneObserve = APINULLGuid;

GSErrCode OneHandler(const API_NotifyElementType* ev)
{
    gTold.push_back({"one", ev->notifID, ev->elemHead.guid, ev->elemHead.modiStamp});
    const bool now = (gOneAt == ChangeAt::Begin && ev->notifID == APINotifyElement_BeginEvents) ||
                     (gOneAt == ChangeAt::Event && ev->notifID == APINotifyElement_Change) ||
                     (gOneAt == ChangeAt::End && ev->notifID == APINotifyElement_EndEvents);
    if (!now || gOneMove == APINULLGuid)
        return NoError;
    const API_Guid move = gOneMove, gone = gOneDelete, watch = gOneObserve;
    gOneMove = gOneDelete = gOneObserve = APINULLGuid;
    EXPECT_EQ(NoError, ACAPI_Element_AttachObserver(watch));
    MoveAndDelete(move, gone, [] {});
    return NoError;
}

TEST(Notify, OneHandlerForBothGetsOneFrameAsTheTransactionLeftTheElements)
{
    for (ChangeAt at : {ChangeAt::Begin, ChangeAt::Event, ChangeAt::End}) {
        SCOPED_TRACE(int(at));
        kvhost::Session s;
        ASSERT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, OneHandler));
        ASSERT_EQ(NoError, ACAPI_Notify_InstallElementObserver(OneHandler));
        API_Guid x, y, u;
        ASSERT_EQ(NoError, CreateHotspot(0, 0, &x));
        ASSERT_EQ(NoError, CreateHotspot(0, 1, &y));
        ASSERT_EQ(NoError, CreateHotspot(0, 2, &u));  // changed, not observed
        ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(x));
        ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(y));
        gTold.clear();
        gOneAt = at;
        std::vector<API_Guid> made;
        std::vector<UInt32> stamps;
        UInt32 xStamp = 0;
        ASSERT_EQ(NoError, Command([&]() -> GSErrCode {
            for (const API_Guid& g : {x, u})
                if (GSErrCode err = MoveHotspot(g, 0, 7))
                    return err;
            xStamp = Get(x).header.modiStamp;
            GS::Array<API_Guid> del;
            del.Push(y);
            if (GSErrCode err = ACAPI_Element_Delete(del))
                return err;
            for (int k = 0; k < 4; ++k) {
                API_Guid g;
                if (GSErrCode err = CreateHotspot(double(k), 9, &g))
                    return err;
                made.push_back(g);
                stamps.push_back(Get(g).header.modiStamp);
            }
            gOneMove = made[1];
            gOneDelete = made[2];
            gOneObserve = u;
            return NoError;
        }));
        EXPECT_EQ(gOneMove, APINULLGuid);  // the handler ran
        const std::vector<std::pair<std::string, API_ElementDBEventID>> frame = {
            {"one", APINotifyElement_BeginEvents}, {"one", APINotifyElement_Change},
            {"one", APINotifyElement_Delete},      {"one", APINotifyElement_New},
            {"one", APINotifyElement_New},         {"one", APINotifyElement_New},
            {"one", APINotifyElement_New},         {"one", APINotifyElement_EndEvents},
        };
        ExpectTold(frame);
        ASSERT_GE(gTold.size(), frame.size());
        EXPECT_EQ(gTold[1].guid, x);
        EXPECT_EQ(gTold[1].stamp, xStamp);
        EXPECT_EQ(gTold[2].guid, y);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(gTold[3 + k].guid, made[k]) << k;
            EXPECT_EQ(gTold[3 + k].stamp, stamps[k]) << k;
        }
        // The handler's changes are its own transaction: none of its elements is observed,
        // so nothing follows.
        EXPECT_EQ(gTold.size(), frame.size());
        EXPECT_EQ(Get(made[1]).hotspot().pos.x, 101.0);
        GSErrCode err;
        Get(made[2], &err);
        EXPECT_EQ(err, APIERR_BADID);
        // One step, undone and redone whole.
        ASSERT_TRUE(kvhost::Undo());
        Get(made[0], &err);
        EXPECT_EQ(err, APIERR_BADID);
        EXPECT_EQ(Get(y).hotspot().pos.y, 1.0);
        ASSERT_TRUE(kvhost::Redo());
        EXPECT_EQ(Get(made[1]).hotspot().pos.x, 101.0);
        Get(made[2], &err);
        EXPECT_EQ(err, APIERR_BADID);
    }
}

// A handler that answers every event with a new element: the host stops
// delivering after a bounded number of rounds and the command still ends.
GSErrCode Breeder(const API_NotifyElementType* ev)
{
    if (ev->notifID == APINotifyElement_New) {
        ++gRounds;
        API_Element e = Blank(API_HotspotID);
        EXPECT_EQ(NoError, ACAPI_Element_Create(&e, nullptr));
    }
    return NoError;
}

TEST(Notify, HandlersThatKeepChangingTheProjectAreCut)
{
    kvhost::Session s;
    gRounds = 0;
    ACAPI_Notify_CatchNewElement(nullptr, Breeder);
    ASSERT_EQ(NoError, CreateHotspot(0, 0));
    EXPECT_GT(gRounds, 1);
    EXPECT_LE(gRounds, 16);
    EXPECT_EQ(kvhost::UndoDepth(), 1u);  // the handlers' elements join the step
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(kvhost::AllElements().empty());
}

// A user copy is one step: copies moved by the offset, with memo, user data and ID text but
// no links and no observer, each reported by a copy event.
TEST(Notify, UserCopySendsCopyEventsAndLeavesLinksBehind)
{
    kvhost::Session s;
    gSeen.clear();
    API_Guid mesh, hot;
    API_ElementMemo memo{};
    API_Element m = MeshWithMemo(memo);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&m, &memo); }));
    ASSERT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    mesh = m.header.guid;
    API_Element obj = Blank(API_ObjectID);
    obj.object().pos = {1, 2};
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&obj, nullptr); }));
    hot = obj.header.guid;
    ASSERT_EQ(NoError, SetUserData(hot, {'a', 'b', 'c'}));
    ASSERT_EQ(NoError, Command([&] {
        API_ElementMemo info{};
        GS::UniString text("H-1");
        info.elemInfoString = &text;
        API_Element e = Get(hot);
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        return ACAPI_Element_Change(&e, &mask, &info, APIMemoMask_ElemInfoString, true);
    }));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(mesh, hot, APISolid_Add, 1); }));
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(hot));
    ASSERT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, Recorder));
    ASSERT_EQ(NoError, ACAPI_Notify_InstallElementObserver(Recorder));
    const std::size_t depth = kvhost::UndoDepth();

    std::vector<API_Guid> copies;
    ASSERT_EQ(NoError, kvhost::UserCopy({hot, mesh}, 5, -1, &copies));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    ASSERT_EQ(gSeen.size(), 4u);
    for (int i : {0, 1}) {
        EXPECT_EQ(gSeen[1 + i].id, APINotifyElement_Copy);
        EXPECT_EQ(gSeen[1 + i].guid, copies[std::size_t(i)]);
        EXPECT_FALSE(gSeen[1 + i].hasParent);
    }
    const API_Element copy = Get(copies[0]);
    EXPECT_EQ(copy.object().pos.x, 6);
    EXPECT_EQ(copy.object().pos.y, 1);
    EXPECT_EQ(GetUserData(copies[0]), (std::vector<char>{'a', 'b', 'c'}));
    GS::UniString text;
    ASSERT_EQ(NoError, ACAPI_Database_GetElementInfoString(&copies[0], &text));
    EXPECT_EQ(text.ToUTF8(), "H-1");
    API_ElementMemo moved{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(copies[1], &moved, APIMemoMask_Polygon));
    EXPECT_EQ((*moved.coords)[1].x, 5);
    EXPECT_EQ((*moved.coords)[1].y, -1);
    ASSERT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&moved));
    // The original keeps its link and its place; the copies have none of its links.
    GS::Array<API_Guid> ops;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(mesh, &ops));
    EXPECT_EQ(ops.GetSize(), 1u);
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(copies[1], &ops));
    EXPECT_EQ(ops.GetSize(), 0u);
    EXPECT_EQ(Get(hot).object().pos.x, 1);
    // Not observed: a change of the copy reports nothing.
    gSeen.clear();
    ASSERT_EQ(NoError, kvhost::UserDrag({copies[0]}, 1, 0));
    EXPECT_TRUE(gSeen.empty());
    // A missing element copies nothing.
    EXPECT_EQ(APIERR_BADID, kvhost::UserCopy({hot, API_Guid{77, 77}}, 1, 1, &copies));
    EXPECT_TRUE(copies.empty());
}

// The object settings dialog's OK: the values in one step, one change event; a value the
// dialog cannot hold changes nothing.
TEST(Notify, UserChangeParametersIsOneStepWithAChangeEvent)
{
    kvhost::Session s;
    API_Element obj = Blank(API_ObjectID);
    API_ElementMemo memo{};
    memo.params = kvtest::MakeParams({kvtest::Real("A", 1), kvtest::Text("operatore", u"cut"),
                                      kvtest::RealArray("M", 1, 2, {1, 2})});
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&obj, &memo); }));
    ASSERT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(obj.header.guid));
    ASSERT_EQ(NoError, ACAPI_Notify_InstallElementObserver(Recorder));
    const std::size_t depth = kvhost::UndoDepth();
    auto params = [&] {
        API_ElementMemo back{};
        EXPECT_EQ(NoError, ACAPI_Element_GetMemo(obj.header.guid, &back, APIMemoMask_AddPars));
        const double a = (*back.params)[0].value.real;
        const std::u16string t(reinterpret_cast<const char16_t*>((*back.params)[1].value.uStr));
        EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&back));
        return std::make_pair(a, t);
    };

    gSeen.clear();
    ASSERT_EQ(NoError, kvhost::UserChangeParameters(obj.header.guid, {{"A", 2.5}, {"operatore", std::string("fill")}}));
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[1].id, APINotifyElement_Change);
    EXPECT_EQ(gSeen[1].guid, obj.header.guid);
    EXPECT_TRUE(gSeen[1].hasParent);
    EXPECT_EQ(params(), std::make_pair(2.5, std::u16string(u"fill")));

    gSeen.clear();
    for (const std::vector<kvhost::UserParam>& bad :
         {std::vector<kvhost::UserParam>{{"A", 7}, {"nothing", 1}}, {{"A", std::string("text")}},
          {{"operatore", 3}}, {{"M", 3}}}) {
        EXPECT_EQ(APIERR_BADPARS, kvhost::UserChangeParameters(obj.header.guid, bad));
        EXPECT_EQ(params(), std::make_pair(2.5, std::u16string(u"fill")));
    }
    EXPECT_TRUE(gSeen.empty());
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(params(), std::make_pair(1.0, std::u16string(u"cut")));
}

std::vector<API_NotifyEventID> gProject;
GSErrCode ProjectRecorder(API_NotifyEventID id, Int32)
{
    gProject.push_back(id);
    return NoError;
}

TEST(Notify, ProjectEventsOfSaveOpenNewAndWindowChange)
{
    kvhost::Session s;
    gProject.clear();
    ACAPI_Notify_CatchProjectEvent(APINotify_All, ProjectRecorder);
    ASSERT_EQ(NoError, kvhost::SaveProject("p.json"));
    ASSERT_EQ(NoError, kvhost::OpenProject("p.json"));
    kvhost::SetFrontWindow(APIWind_3DModelID);
    kvhost::NewProject();
    // Opening closes the project in front first.
    std::vector<API_NotifyEventID> want = {APINotify_PreSave, APINotify_Save,          APINotify_Close,
                                           APINotify_Open,    APINotify_ChangeWindow, APINotify_New};
    EXPECT_EQ(gProject, want);
}

TEST(Notify, AFileThatCannotBeOpenedClosesNothing)
{
    kvhost::Session s;
    ASSERT_EQ(NoError, kvhost::SaveProject("p.json"));
    {
        std::ofstream broken(s.Root() / "broken.json");
        broken << "{ not a project";
    }
    gProject.clear();
    ACAPI_Notify_CatchProjectEvent(APINotify_All, ProjectRecorder);
    EXPECT_NE(NoError, kvhost::OpenProject("broken.json"));
    EXPECT_TRUE(gProject.empty());
}

}  // namespace

namespace {

GSErrCode NewHotspot(double x, API_Guid& guid)
{
    API_Element e = Blank(API_HotspotID);
    e.hotspot().pos = {x, 0};
    const GSErrCode err = ACAPI_Element_Create(&e, nullptr);
    guid = e.header.guid;
    return err;
}

}  // namespace

// Elements made in a transaction and elements it found there are told of once each, in the
// order of their first changes, whichever came first, and with the state they ended in.
TEST(Notify, MadeAndOlderElementsMixedOnceEachInFirstChangeOrder)
{
    kvhost::Session s;
    API_Guid old1, old2;
    ASSERT_EQ(NoError, CreateHotspot(1, 0, &old1));
    ASSERT_EQ(NoError, CreateHotspot(2, 0, &old2));
    ASSERT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, Recorder));
    ASSERT_EQ(NoError, ACAPI_Notify_InstallElementObserver(Recorder));
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(old1));
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(old2));
    struct Want {
        API_ElementDBEventID id;
        API_Guid guid;
        double x;  // the hotspot's x as told
    };
    auto check = [](const std::vector<Want>& want) {
        ASSERT_EQ(gSeen.size(), want.size() + 2);
        EXPECT_EQ(gSeen.front().id, APINotifyElement_BeginEvents);
        EXPECT_EQ(gSeen.back().id, APINotifyElement_EndEvents);
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(gSeen[i + 1].id, want[i].id);
            EXPECT_EQ(gSeen[i + 1].guid, want[i].guid);
            EXPECT_EQ(Get(want[i].guid).hotspot().pos.x, want[i].x);
        }
    };

    // Made first, then an older one, then both again.
    gSeen.clear();
    API_Guid n1, n2, n3;
    ASSERT_EQ(NoError, Command([&] {
        GSErrCode err = NewHotspot(10, n1);
        err = err ? err : MoveHotspot(old1, 100);
        err = err ? err : NewHotspot(20, n2);
        err = err ? err : MoveHotspot(n1, 1);
        err = err ? err : MoveHotspot(old1, 100);
        err = err ? err : NewHotspot(30, n3);
        GS::Array<API_Guid> gone;
        gone.Push(n2);
        return err ? err : ACAPI_Element_Delete(gone);  // made and gone: nothing to tell
    }));
    check({{APINotifyElement_New, n1, 11}, {APINotifyElement_Change, old1, 201}, {APINotifyElement_New, n3, 30}});
    EXPECT_EQ(gSeen[2].parentX, 1.0);

    // An older one first, then made ones changed after the older one again.
    gSeen.clear();
    API_Guid n4, n5;
    ASSERT_EQ(NoError, Command([&] {
        GSErrCode err = MoveHotspot(old2, 5);
        err = err ? err : NewHotspot(40, n4);
        err = err ? err : NewHotspot(50, n5);
        err = err ? err : MoveHotspot(old2, 5);
        err = err ? err : MoveHotspot(n4, 2);
        return err ? err : MoveHotspot(old1, 1);
    }));
    check({{APINotifyElement_Change, old2, 12},
           {APINotifyElement_New, n4, 42},
           {APINotifyElement_New, n5, 50},
           {APINotifyElement_Change, old1, 202}});
    EXPECT_EQ(gSeen[1].parentX, 2.0);
    EXPECT_EQ(gSeen[4].parentX, 201.0);
}

// Elements made one after the other in one command, some of them edited again or rolled back
// by a nested command before it ends, and an older element changed after them.
TEST(Notify, ElementsMadeInARowKeepTheirOwnEditsAndANestedRollbackDropsItsOwn)
{
    kvhost::Session s;
    API_Guid old;
    ASSERT_EQ(NoError, CreateHotspot(5, 0, &old));
    ASSERT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, Recorder));
    ASSERT_EQ(NoError, ACAPI_Notify_InstallElementObserver(Recorder));
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(old));
    gSeen.clear();
    API_Guid n1, n2, n3, n4, copy = APINULLGuid, dropped = APINULLGuid;
    ASSERT_EQ(NoError, Command([&] {
        GSErrCode err = NewHotspot(1, n1);
        err = err ? err : NewHotspot(2, n2);
        err = err ? err : NewHotspot(3, n3);
        if (err)
            return err;
        // The second one dragged: its event carries the drag.
        GS::Array<API_Neig> neigs;
        API_Neig neig{};
        neig.guid = n2;
        neigs.Push(neig);
        API_EditPars drag{};
        drag.typeID = APIEdit_Drag;
        drag.withDelete = true;
        drag.endC = {2.5, 0, 0};
        if ((err = ACAPI_Element_Edit(&neigs, drag)))
            return err;
        // A copy of the first one, told as a copy among the new ones.
        neigs[0].guid = n1;
        drag.withDelete = false;
        drag.endC = {10, 0, 0};
        if ((err = ACAPI_Element_Edit(&neigs, drag)))
            return err;
        copy = neigs[0].guid;
        // A nested command makes one more and fails: it leaves nothing.
        EXPECT_EQ(APIERR_CANCEL, Command([&] {
                      EXPECT_EQ(NoError, NewHotspot(9, dropped));
                      EXPECT_EQ(NoError, MoveHotspot(n3, 1));
                      return APIERR_CANCEL;
                  }));
        err = MoveHotspot(old, 1);
        return err ? err : NewHotspot(4, n4);
    }));
    ASSERT_EQ(gSeen.size(), 8u);
    const std::vector<std::pair<API_ElementDBEventID, API_Guid>> want = {
        {APINotifyElement_New, n1},     {APINotifyElement_New, n2}, {APINotifyElement_New, n3},
        {APINotifyElement_Copy, copy},  {APINotifyElement_Change, old}, {APINotifyElement_New, n4}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gSeen[i + 1].id, want[i].first);
        EXPECT_EQ(gSeen[i + 1].guid, want[i].second);
        EXPECT_EQ(gSeen[i + 1].hasParent, want[i].second == old);
        EXPECT_EQ(gSeen[i + 1].hasTran, want[i].second == n2);
    }
    EXPECT_EQ(gSeen[2].dragX, 2.5);
    EXPECT_EQ(gSeen[5].parentX, 5.0);
    EXPECT_EQ(Get(n2).hotspot().pos.x, 4.5);
    EXPECT_EQ(Get(copy).hotspot().pos.x, 11.0);
    EXPECT_EQ(Get(n3).hotspot().pos.x, 3.0);
    GSErrCode err;
    Get(dropped, &err);
    EXPECT_EQ(err, APIERR_BADID);

    // Undone and redone whole, with nothing to tell of either.
    gSeen.clear();
    ASSERT_TRUE(kvhost::Undo());
    for (const API_Guid& g : {n1, n2, n3, copy, n4}) {
        Get(g, &err);
        EXPECT_EQ(err, APIERR_BADID);
    }
    EXPECT_EQ(Get(old).hotspot().pos.x, 5.0);
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(Get(n2).hotspot().pos.x, 4.5);
    EXPECT_EQ(Get(old).hotspot().pos.x, 6.0);
    EXPECT_TRUE(gSeen.empty());

    // The next command starts a run of its own.
    API_Guid n5;
    ASSERT_EQ(NoError, Command([&] { return NewHotspot(7, n5); }));
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[1].guid, n5);
    EXPECT_FALSE(gSeen[1].hasTran);
}
