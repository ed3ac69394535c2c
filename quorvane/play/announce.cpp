/*
 * Passes round events to the commentary through a list guarded by a mutex: push gives a whole
 * batch one par, and take empties the list with a swap.
 */
#include "quorvane/play/announce.hpp"

namespace quorvane::inline play {

void EventList::push(const std::vector<RoundEvent>& events, const RoundRes& round) {
  // round.hole may already have moved on, so the first HoleDone event decides whose par is used.
  std::size_t hole = round.hole;
  for (const RoundEvent& e : events) {
    if (const auto* done = std::get_if<event::HoleDone>(&e)) {
      hole = done->hole;
      break;
    }
  }
  const std::uint32_t par = hole < round.holes.size() ? round.holes[hole].par : 4;
  std::lock_guard lock(mutex_);
  for (const RoundEvent& e : events) entries_.push_back(CommentaryEvent{e, par});
  // With 70 entries, the 6 oldest go.
  if (entries_.size() > 64) entries_.erase(entries_.begin(), entries_.end() - 64);
}

std::vector<CommentaryEvent> EventList::take() {
  std::lock_guard lock(mutex_);
  std::vector<CommentaryEvent> out;
  out.swap(entries_);
  return out;
}

void push_commentary_events(const CommentaryEvents& list, const std::vector<RoundEvent>& events,
                            const RoundRes& round) {
  if (list.list) list.list->push(events, round);
}

}  // namespace quorvane::play
