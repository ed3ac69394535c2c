// What the shot pipeline announces to the ears: one-shot sound requests
// (a message the sound systems play) and the round events handed to the
// commentary. Travel, practice and the menus write the same requests.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "quorvane/rules/events.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::inline play {

// The surface index shared by landing and footstep sounds.
enum class SoundSurface : std::uint8_t { Fairway, Rough, Green, Bunker, Path, Tree, Water };

enum class SfxKind : std::uint8_t { Strike, Land, Tree, Cup, Flag, Ready, Applause, Ooh };

// A request for one non-spatial one-shot sound.
struct PlaySfx {
  SfxKind kind = SfxKind::Ready;
  std::uint8_t index = 0;  // club class (Strike) or SoundSurface (Land)
  float strength = 0.0f;   // 0 to 1

  static PlaySfx strike(std::uint8_t club_class, float strength) { return {SfxKind::Strike, club_class, strength}; }
  static PlaySfx land(SoundSurface s, float strength) {
    return {SfxKind::Land, static_cast<std::uint8_t>(s), strength};
  }
  static PlaySfx of(SfxKind kind) { return {kind, 0, 0.0f}; }
};

// An entry of the commentary event list: a round event and its hole's par.
struct CommentaryEvent {
  RoundEvent event;
  std::uint32_t par = 4;
};

// The list filled by the play code and emptied by the commentary each frame;
// at most the 64 most recent entries. One list per application, held by the
// engine resource `CommentaryEvents`; pushes may come from any thread.
class EventList {
 public:
  void push(const std::vector<RoundEvent>& events, const RoundRes& round);
  std::vector<CommentaryEvent> take();

 private:
  std::mutex mutex_;
  std::vector<CommentaryEvent> entries_;
};

// The engine resource that shares the list between the play code and the
// commentary (copies share one list).
struct CommentaryEvents {
  std::shared_ptr<EventList> list = std::make_shared<EventList>();
};

// Hands the round events of one applied shot (or replay request) to the
// commentary.
void push_commentary_events(const CommentaryEvents& list, const std::vector<RoundEvent>& events,
                            const RoundRes& round);

}  // namespace quorvane::play
