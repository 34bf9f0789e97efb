// Undo history: steps, nesting, rollback, undo and redo.
#include "undo/Undo.h"

#include "Session.h"

#include <cassert>

namespace kvhost::undo {

// Keeps a stack of open steps and two histories of closed ones. Begin pushes a step, and each
// Begin needs one Commit or Rollback, which closes the innermost. A nested step merges into the
// one around it; an outermost one joins the undo history. Since Swap exchanges logged and current
// values, UndoLast and RedoLast run the same swap and pass the step between the histories.
void Step::MergeInto(Step& outer)
{
    for (auto& [store, part] : parts_) {
        auto it = outer.index_.find(store);
        if (it == outer.index_.end()) {
            outer.parts_.emplace_back(store, std::move(part));
            outer.index_.emplace(store, outer.parts_.size() - 1);
        } else {
            // The outer log keeps its own before-value for a key both have logged, as that one is
            // older.
            part->MergeInto(*outer.parts_[it->second].second);
        }
    }
    parts_.clear();
    index_.clear();
    // LogFor would otherwise return a log this step no longer owns.
    lastStore_ = nullptr;
    lastPart_ = nullptr;
}

bool Step::Empty() const
{
    for (const auto& p : parts_)
        if (!p.second->Empty())
            return false;
    return true;
}

bool Step::Unchanged() const
{
    for (const auto& p : parts_)
        if (!p.second->Unchanged())
            return false;
    return true;
}

History& GetHistory() { return CurrentSession().State<History>(); }

void Begin(const std::string& name)
{
    History& h = GetHistory();
    // A command with one nested inside adds 1 to commands and 2 to steps.
    if (h.open.empty())
        ++h.commands;
    h.open.push_back(std::make_unique<Step>(name, ++h.steps));
}

void Commit()
{
    History& h = GetHistory();
    assert(!h.open.empty());
    std::unique_ptr<Step> step = std::move(h.open.back());
    h.open.pop_back();
    if (!h.open.empty()) {
        step->MergeInto(*h.open.back());
        return;
    }
    // A step whose changes cancel out (an element made and deleted again) is no step.
    if (step->Empty() || step->Unchanged())
        return;
    h.undo.push_back(std::move(step));
    // Reached only by a step that is kept, so a command that cancels out leaves redo available.
    h.redo.clear();
}

void Rollback()
{
    History& h = GetHistory();
    assert(!h.open.empty());
    std::unique_ptr<Step> step = std::move(h.open.back());
    h.open.pop_back();
    // Enclosing steps stay open with their own logs intact.
    step->Swap();
    for (auto& f : h.afterRestore)
        f();
}

bool UndoLast()
{
    History& h = GetHistory();
    // Refused while a step is open, whose before-values belong to the present state.
    if (!h.open.empty() || h.undo.empty())
        return false;
    std::unique_ptr<Step> step = std::move(h.undo.back());
    h.undo.pop_back();
    step->Swap();
    h.redo.push_back(std::move(step));
    for (auto& f : h.afterRestore)
        f();
    return true;
}

bool RedoLast()
{
    History& h = GetHistory();
    if (!h.open.empty() || h.redo.empty())
        return false;
    std::unique_ptr<Step> step = std::move(h.redo.back());
    h.redo.pop_back();
    step->Swap();
    h.undo.push_back(std::move(step));
    for (auto& f : h.afterRestore)
        f();
    return true;
}

std::size_t UndoDepth() { return GetHistory().undo.size(); }
std::size_t RedoDepth() { return GetHistory().redo.size(); }

std::string UndoName(std::size_t fromTop)
{
    History& h = GetHistory();
    if (fromTop >= h.undo.size())
        return {};
    // With three steps, fromTop 0 reads index 2, the newest.
    return h.undo[h.undo.size() - 1 - fromTop]->Name();
}

}  // namespace kvhost::undo
