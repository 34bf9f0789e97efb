// Undoable commands: one step per command, exact rollback, undo and redo.
#include "FaultLoop.h"
#include "Fixtures.h"
#include "undo/Undo.h"

#include <map>
#include <optional>

using namespace dbtest;

namespace {

// A command that touches every undoable part of the project.
GSErrCode BusyBody(std::vector<API_Guid>& made)
{
    API_ElementMemo memo{};
    API_Element mesh = MeshWithMemo(memo);
    mesh.mesh().skirtLevel = 3.0;
    GSErrCode err = ACAPI_Element_Create(&mesh, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    if (err)
        return err;
    made.push_back(mesh.header.guid);
    API_Element slab{};
    slab.header.typeID = API_SlabID;
    if ((err = ACAPI_Element_GetDefaults(&slab, nullptr)))
        return err;
    SquareMemo(memo, 1, 1, 2);
    slab.slab().poly = {5, 1, 0};
    err = ACAPI_Element_Create(&slab, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    if (err)
        return err;
    made.push_back(slab.header.guid);
    if ((err = ACAPI_Element_SolidLink_Create(mesh.header.guid, slab.header.guid, APISolid_SubstDown, 1)))
        return err;
    API_UserData ud{};
    ud.dataVersion = 2;
    ud.platformSign = 0x6D6D;
    ud.dataHdl = BMAllocateHandle(600, ALLOCATE_CLEAR, 0);
    if (!ud.dataHdl)
        return APIERR_MEMFULL;
    (*ud.dataHdl)[0] = '5';
    err = ACAPI_Element_SetUserData(&mesh.header, &ud);
    BMKillHandle(&ud.dataHdl);
    if (err)
        return err;
    API_ModulData md{};
    md.dataVersion = 1;
    md.platformSign = 0x6D6D;
    md.dataHdl = BMAllocateHandle(4, ALLOCATE_CLEAR, 0);
    if (!md.dataHdl)
        return APIERR_MEMFULL;
    std::memcpy(*md.dataHdl, "abc", 4);
    err = ACAPI_ModulData_Store(&md);
    BMKillHandle(&md.dataHdl);
    if (err)
        return err;
    API_Attribute layer{};
    layer.header.typeID = API_LayerID;
    layer.header.index = 1;
    if ((err = ACAPI_Attribute_Get(&layer)))
        return err;
    layer.header.flags |= APILay_Locked;
    return ACAPI_Attribute_Modify(&layer, nullptr);
}

TEST(Undo, UndoThenRedoRestoresBothStatesExactly)
{
    kvhost::Session s;
    API_Guid keep;
    ASSERT_EQ(NoError, CreateHotspot(5, 5, &keep));
    const std::string before = kvhost::ProjectJson();
    std::vector<API_Guid> made;
    ASSERT_EQ(NoError, Command([&] {
        GS::Array<API_Guid> del;
        del.Push(keep);
        GSErrCode err = ACAPI_Element_Delete(del);
        return err ? err : BusyBody(made);
    }, "Busy"));
    const std::string after = kvhost::ProjectJson();
    ASSERT_NE(before, after);
    EXPECT_EQ(kvhost::UndoStepName(), "Busy");
    EXPECT_EQ(kvhost::UndoDepth(), 2u);

    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(kvhost::ProjectJson(), before);
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(kvhost::ProjectJson(), after);
    ASSERT_TRUE(kvhost::Undo());
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(kvhost::AllElements().empty());
    EXPECT_FALSE(kvhost::Undo());
    ASSERT_TRUE(kvhost::Redo());
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(kvhost::ProjectJson(), after);
    EXPECT_FALSE(kvhost::Redo());
}

TEST(Undo, AFailingBodyLeavesTheProjectAsBefore)
{
    kvhost::Session s;
    API_Guid keep;
    ASSERT_EQ(NoError, CreateHotspot(5, 5, &keep));
    ASSERT_EQ(NoError, SetUserData(keep, {'1', '2'}));
    const std::string before = kvhost::ProjectJson();
    std::vector<API_Guid> made;
    EXPECT_EQ(APIERR_CANCEL, Command([&] {
        // The element is changed and deleted before the body locks its layer.
        EXPECT_EQ(NoError, SetUserData(keep, {'x'}));
        GS::Array<API_Guid> del;
        del.Push(keep);
        EXPECT_EQ(NoError, ACAPI_Element_Delete(del));
        EXPECT_EQ(NoError, BusyBody(made));
        return APIERR_CANCEL;
    }));
    EXPECT_EQ(kvhost::ProjectJson(), before);
    EXPECT_EQ(kvhost::UndoDepth(), 2u);
    // A thrown exception is a failure too and never leaves the host.
    EXPECT_NE(NoError, Command([&]() -> GSErrCode {
        BusyBody(made);
        throw std::runtime_error("add-on bug");
    }));
    EXPECT_EQ(kvhost::ProjectJson(), before);
}

TEST(Undo, NestedCommandJoinsTheOuterStepAndRollsBackAlone)
{
    kvhost::Session s;
    API_Guid a, b;
    ASSERT_EQ(NoError, Command([&] {
        API_Element e = Blank(API_HotspotID);
        GSErrCode err = ACAPI_Element_Create(&e, nullptr);
        a = e.header.guid;
        // The inner command fails: only its own element goes.
        Command([&] {
            API_Element f = Blank(API_HotspotID);
            EXPECT_EQ(NoError, ACAPI_Element_Create(&f, nullptr));
            b = f.header.guid;
            return APIERR_CANCEL;
        });
        return err;
    }));
    EXPECT_EQ(kvhost::AllElements(), std::vector<API_Guid>{a});
    EXPECT_EQ(kvhost::UndoDepth(), 1u);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(kvhost::AllElements().empty());
}

TEST(Undo, SucceedingNestedCommandsUndoAndRedoAsTheOuterStep)
{
    kvhost::Session s;
    std::vector<API_Guid> old(4);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(NoError, CreateHotspot(i, 0, &old[i]));
    const std::string before = kvhost::ProjectJson();
    std::vector<API_Guid> made;
    ASSERT_EQ(NoError, Command([&] {
        // The outer step has seen old[0] before the inner ones change it again.
        GSErrCode err = SetUserData(old[0], {'o'});
        for (int level = 0; level < 2 && !err; ++level)
            err = Command([&] {
                GSErrCode e = SetUserData(old[0], {'i'});
                e = e ? e : SetUserData(old[1 + level], {char('a' + level)});
                return e ? e : CreateHotspot(10 + level, 0);
            });
        GS::Array<API_Guid> del;
        del.Push(old[3]);
        err = err ? err : ACAPI_Element_Delete(del);
        return err ? err : Command([&] { return BusyBody(made); });
    }, "Outer"));
    const std::string after = kvhost::ProjectJson();
    ASSERT_NE(before, after);
    EXPECT_EQ(kvhost::UndoStepName(), "Outer");
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(kvhost::ProjectJson(), before);
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(kvhost::ProjectJson(), after);
}

// A store with places (see undo::KeyLog) of its own, so that the log's handling of places made
// within steps is seen apart from the elements: keys in the order first located.
struct PlaceStore {
    using Key = int;
    using Value = std::optional<std::string>;
    using Pos = UInt32;
    std::vector<int> keys;
    std::vector<Value> values;
    Pos PlaceCount() const { return Pos(keys.size()); }
    Pos Locate(int key)
    {
        for (Pos at = 0; at < keys.size(); ++at)
            if (keys[at] == key)
                return at;
        keys.push_back(key);
        values.emplace_back();
        return Pos(keys.size() - 1);
    }
    const int& KeyAt(Pos at) const { return keys[at]; }
    Value ReadAt(Pos at) const { return values[at]; }
    void ExchangeAt(Pos at, Value& v) { std::swap(values[at], v); }
    Value Read(int key) const
    {
        for (std::size_t at = 0; at < keys.size(); ++at)
            if (keys[at] == key)
                return values[at];
        return {};
    }
    void Put(int key, Value v) { values[Locate(key)] = std::move(v); }
    // A change as a command makes it: logged first.
    void Set(int key, Value v)
    {
        kvhost::undo::Remember(*this, key);
        Put(key, std::move(v));
    }
    std::map<int, std::string> Live() const
    {
        std::map<int, std::string> m;
        for (std::size_t at = 0; at < keys.size(); ++at)
            if (values[at])
                m[keys[at]] = *values[at];
        return m;
    }
};

TEST(Undo, PlacesMadeWithinNestedStepsUndoRedoAndRollBackExactly)
{
    namespace undo = kvhost::undo;
    kvhost::Session s;
    PlaceStore store;
    store.Put(1, "one");  // outside any step
    store.Put(2, "two");
    const auto start = store.Live();

    undo::Begin("outer");
    store.Set(1, "a");  // older than the step
    store.Set(3, "x");  // made by the step
    undo::Begin("inner");
    store.Set(3, "y");   // made by the outer step before the inner one began
    store.Set(4, "z");   // made by the inner step
    store.Set(4, "zz");  // logged once
    store.Set(2, "b");
    undo::Commit();
    undo::Begin("rolled back");
    store.Set(5, "q");
    store.Set(1, "c");
    store.Set(3, std::nullopt);
    undo::Rollback();
    EXPECT_EQ(store.Live(), (std::map<int, std::string>{{1, "a"}, {2, "b"}, {3, "y"}, {4, "zz"}}));
    // The rolled-back step made the place of 5; the outer step now fills it.
    store.Set(5, "r");
    undo::Begin("late");  // an inner step whose log is the store's first in it
    store.Set(6, "w");
    store.Set(5, "rr");
    undo::Commit();
    undo::Commit();
    const auto done = store.Live();
    EXPECT_EQ(done, (std::map<int, std::string>{{1, "a"}, {2, "b"}, {3, "y"}, {4, "zz"}, {5, "rr"}, {6, "w"}}));
    ASSERT_EQ(undo::UndoDepth(), 1u);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(undo::UndoLast());
        EXPECT_EQ(store.Live(), start);
        ASSERT_TRUE(undo::RedoLast());
        EXPECT_EQ(store.Live(), done);
    }

    // What a step made and removed again leaves no step; what it made and a later step
    // changes is undone step by step.
    undo::Begin("made and gone");
    store.Set(7, "t");
    store.Set(7, std::nullopt);
    undo::Commit();
    EXPECT_EQ(undo::UndoDepth(), 1u);
    undo::Begin("made");
    store.Set(8, "m");
    undo::Commit();
    undo::Begin("changed");
    store.Set(8, "n");
    store.Set(1, std::nullopt);
    undo::Commit();
    ASSERT_TRUE(undo::UndoLast());
    EXPECT_EQ(store.Read(8), "m");
    EXPECT_EQ(store.Read(1), "a");
    ASSERT_TRUE(undo::UndoLast());
    EXPECT_EQ(store.Read(8), std::nullopt);
    ASSERT_TRUE(undo::UndoLast());
    EXPECT_EQ(store.Live(), start);

    // The outer step has no log of the store when the inner one commits: it takes the inner log.
    undo::Begin("outer without a log");
    undo::Begin("inner");
    store.Set(9, "i");
    store.Set(2, "bb");
    undo::Commit();
    store.Set(10, "o");
    store.Set(9, "ii");
    undo::Commit();
    const auto last = store.Live();
    ASSERT_TRUE(undo::UndoLast());
    EXPECT_EQ(store.Live(), start);
    ASSERT_TRUE(undo::RedoLast());
    EXPECT_EQ(store.Live(), last);
}

// Elements made within nested commands, and user data set on them there, come and go with
// the outer command; one made by an inner command that failed leaves nothing.
TEST(Undo, ElementsMadeWithinNestedCommandsUndoAndRedoExactly)
{
    kvhost::Session s;
    API_Guid old;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &old));
    const std::string before = kvhost::ProjectJson();
    API_Guid a, b, failed;
    ASSERT_EQ(NoError, Command([&] {
        API_Element e = Blank(API_HotspotID);
        e.hotspot().pos = {1, 1};
        GSErrCode err = ACAPI_Element_Create(&e, nullptr);
        a = e.header.guid;
        err = err ? err : Command([&] {
            API_Element f = Blank(API_HotspotID);
            f.hotspot().pos = {2, 2};
            GSErrCode inner = ACAPI_Element_Create(&f, nullptr);
            b = f.header.guid;
            inner = inner ? inner : SetUserData(b, {'b'});
            inner = inner ? inner : SetUserData(a, {'a'});
            return inner ? inner : SetUserData(old, {'o'});
        });
        EXPECT_EQ(APIERR_CANCEL, Command([&] {
            API_Element f = Blank(API_HotspotID);
            EXPECT_EQ(NoError, ACAPI_Element_Create(&f, nullptr));
            failed = f.header.guid;
            EXPECT_EQ(NoError, SetUserData(a, {'x'}));
            return APIERR_CANCEL;
        }));
        return err ? err : SetUserData(b, {'B'});
    }, "Nested"));
    const std::string after = kvhost::ProjectJson();
    EXPECT_EQ(kvhost::AllElements(), (std::vector<API_Guid>{old, a, b}));
    EXPECT_EQ(GetUserData(a), std::vector<char>{'a'});
    EXPECT_EQ(GetUserData(b), std::vector<char>{'B'});
    GSErrCode err = NoError;
    Get(failed, &err);
    EXPECT_EQ(APIERR_BADID, err);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(kvhost::Undo());
        EXPECT_EQ(kvhost::ProjectJson(), before);
        ASSERT_TRUE(kvhost::Redo());
        EXPECT_EQ(kvhost::ProjectJson(), after);
    }
}

// Stamps are counted in the step that takes them: a nested command that fails gives its stamps
// back, at any depth; one that succeeds keeps them; undo and redo restore the count.
TEST(Undo, StampsComeBackWithTheStepThatTookThem)
{
    kvhost::Session s;
    API_Guid first;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &first));
    const UInt32 base = Get(first).header.modiStamp;
    const std::string before = kvhost::ProjectJson();
    std::vector<API_Guid> made;
    auto make = [&] {
        API_Element e = Blank(API_HotspotID);
        const GSErrCode err = ACAPI_Element_Create(&e, nullptr);
        made.push_back(e.header.guid);
        return err;
    };
    ASSERT_EQ(NoError, Command([&] {
        GSErrCode err = make();
        EXPECT_EQ(APIERR_CANCEL, Command([&] {
            (void)make();
            (void)make();
            return APIERR_CANCEL;
        }));
        err = err ? err : make();
        err = err ? err : Command([&] { return make(); });
        EXPECT_EQ(APIERR_CANCEL, Command([&] {
            EXPECT_EQ(NoError, Command([&] { return make(); }));
            return APIERR_CANCEL;
        }));
        return err ? err : make();
    }));
    ASSERT_EQ(made.size(), 7u);
    const std::vector<std::pair<std::size_t, UInt32>> kept = {{0, 1}, {3, 2}, {4, 3}, {6, 4}};
    for (const auto& [at, plus] : kept) {
        SCOPED_TRACE(at);
        EXPECT_EQ(Get(made[at]).header.modiStamp, base + plus);
    }
    EXPECT_EQ(kvhost::AllElements(), (std::vector<API_Guid>{first, made[0], made[3], made[4], made[6]}));
    const std::string after = kvhost::ProjectJson();

    API_Guid next;
    ASSERT_EQ(NoError, CreateHotspot(1, 1, &next));
    EXPECT_EQ(Get(next).header.modiStamp, base + 5);
    const std::string last = kvhost::ProjectJson();
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(kvhost::ProjectJson(), after);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(kvhost::ProjectJson(), before);
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(kvhost::ProjectJson(), after);
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(kvhost::ProjectJson(), last);
    API_Guid again;
    ASSERT_EQ(NoError, CreateHotspot(2, 2, &again));
    EXPECT_EQ(Get(again).header.modiStamp, base + 6);
}

TEST(Undo, RestoredElementsKeepTheirPlaceInTheOrder)
{
    kvhost::Session s;
    std::vector<API_Guid> g(3);
    for (auto& x : g)
        ASSERT_EQ(NoError, CreateHotspot(0, 0, &x));
    ASSERT_EQ(NoError, kvhost::UserDelete({g[1]}));
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(kvhost::AllElements(), g);
}

// A GUID handed out by a rolled-back or undone create stays unknown, even
// after later elements took its place in the order.
TEST(Undo, GuidsOfUndoneCreatesNeverReadAnotherElement)
{
    kvhost::Session s;
    API_Guid rolledBack = APINULLGuid;
    EXPECT_EQ(APIERR_CANCEL, Command([&] {
        API_Element e = Blank(API_HotspotID);
        EXPECT_EQ(NoError, ACAPI_Element_Create(&e, nullptr));
        rolledBack = e.header.guid;
        return APIERR_CANCEL;
    }));
    API_Guid undone, later, last;
    ASSERT_EQ(NoError, CreateHotspot(1, 1, &undone));
    ASSERT_TRUE(kvhost::Undo());
    ASSERT_EQ(NoError, CreateHotspot(2, 2, &later));
    ASSERT_EQ(NoError, CreateHotspot(3, 3, &last));
    for (const API_Guid& gone : {rolledBack, undone}) {
        GSErrCode err = NoError;
        Get(gone, &err);
        EXPECT_EQ(APIERR_BADID, err);
    }
    EXPECT_EQ(kvhost::AllElements(), (std::vector<API_Guid>{later, last}));
    EXPECT_EQ(2.0, Get(later).hotspot().pos.x);
    EXPECT_EQ(3.0, Get(last).hotspot().pos.x);
}

TEST(Undo, UndoDropsRemovedElementsFromTheSelection)
{
    kvhost::Session s;
    API_Guid g;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &g));
    kvhost::UserSelect({g}, true);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(kvhost::SelectedGuids().empty());
}

TEST(Undo, CommandFailsWhenRefused)
{
    kvhost::Session s;
    s.FailNext("ACAPI_CallUndoableCommand", APIERR_REFUSEDCMD);
    bool ran = false;
    EXPECT_EQ(APIERR_REFUSEDCMD, Command([&] {
        ran = true;
        return NoError;
    }));
    EXPECT_FALSE(ran);
}

// Every host call of a command made to fail in turn: the command reports the
// failure and the project stays as it was.
TEST(Undo, FaultInjectionLoopLeavesTheProjectUnchanged)
{
    kvhost::Session s;
    API_Guid keep;
    ASSERT_EQ(NoError, CreateHotspot(5, 5, &keep));
    const std::string before = kvhost::ProjectJson();
    std::vector<API_Guid> made;
    kvtest::FaultLoop loop;
    loop.code = APIERR_MEMFULL;
    loop.maxCalls = 400;
    loop.prepare = [&] { made.clear(); };
    loop.operation = [&] { return Command([&] { return BusyBody(made); }) == NoError; };
    // A refused allocation may be one the command can do without (an optional memo part): the
    // command succeeds, and its undo must give the project back.
    loop.mayAbsorb = kvtest::OneOfTheServices({"BMAllocateHandle"});
    loop.check = [&](const kvtest::FaultRun& run) {
        if (run.refused && run.ok) {
            ASSERT_TRUE(kvhost::Undo()) << run.call;
            EXPECT_EQ(kvhost::ProjectJson(), before) << "fault " << run.call;
        }
    };
    const kvtest::FaultLoopResult r = kvtest::RunFaultLoop(s, loop);
    EXPECT_TRUE(r.completed);
    EXPECT_GT(r.failures, 10);
}

}  // namespace
