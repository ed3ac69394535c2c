// Impact detection: the ground strikes found along a shot's trajectory, what
// each one leaves (pitch mark, particles, capture request) and when, the
// launch effects at the strike, and the water splash. The per-frame decision
// is the pure `detect_frame`; the system `detect` turns it into entities.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ballflight/sim_state.hpp"
#include "ballflight/simulate.hpp"
#include "engine/ecs.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/impacts/capture.hpp"
#include "quorvane/impacts/particles.hpp"
#include "quorvane/play/state.hpp"

namespace quorvane::impacts {

// One ground strike of a trajectory.
struct Impact {
  double t = 0.0;  // trajectory time, s
  Point3 point{};  // course point of the sample
  double speed = 0.0;  // m/s
  std::array<double, 2> dir{};  // horizontal direction of travel (east, north)
  bool first = false;  // first ground contact of the shot
  friend bool operator==(const Impact&, const Impact&) = default;
};

// Scans the samples for strikes, in trajectory order.
std::vector<Impact> scan_impacts(std::span<const ballflight::TrajectoryPoint> samples);

// Identity of a trajectory: bits of the last sample's time and sample count.
struct ShotKey {
  std::uint64_t time_bits = 0;
  std::uint64_t count = 0;
  friend bool operator==(const ShotKey&, const ShotKey&) = default;
};
ShotKey shot_key(std::span<const ballflight::TrajectoryPoint> samples);

struct ShotImpacts {
  ShotKey key;
  std::vector<Impact> impacts;
  std::uint64_t next = 0;  // first impact not yet handled
  bool splashed = false;
};

// clamp(speed / 25, 0.2, 1.6).
double impact_intensity(double speed);

// The mark, radius and capture name of a surface code at intensity `s`.
struct MarkClass {
  std::optional<Slot> material;  // none: no mark
  double radius = 0.0;
  std::string_view capture;
};
MarkClass mark_class(std::uint8_t code, double s);

// Effects quality: 0 with the "noimpacts" debug word, else from the graphics
// level in force (0 Low .. 3 Ultra; other values 1.0).
float effects_quality(bool noimpacts, std::uint8_t quality_level);
// Whether `word` occurs in the value of the debug switch (none: absent or not
// valid text).
bool debug_word_present(std::optional<std::string_view> value, std::string_view word);
// 1500 minus the live particles, never below 0.
std::uint64_t particle_budget(std::size_t alive);

inline constexpr std::size_t max_marks = 60;
inline constexpr std::uint64_t max_particles = 1500;

// The lowest seqs to remove so that `keep` remain; nothing below keep + 1.
std::vector<std::uint64_t> seqs_to_evict(std::vector<std::uint64_t> seqs, std::size_t keep);

// The mark's transform at an impact (radius r, intensity s).
engine::Transform mark_transform(const Course& course, const Origin& origin, const Impact& impact, double r, double s);

// The sample nearest to `end` horizontally (first of equals); none for no samples.
std::optional<std::size_t> water_entry_index(std::span<const ballflight::TrajectoryPoint> samples,
                                             const ballflight::Vec3& end);

// True for the irons, hybrids and wedges (club codes 7 to 25).
bool strikes_turf(std::uint8_t club);
// The built-in practice range (generator name exactly "quorvane").
bool is_practice_range(const Course& course);

// What detection reads of the shot in flight.
struct ShotView {
  const ballflight::SimResult* result = nullptr;
  bool putt = false;
  std::uint8_t club = 0;
  double ball_speed = 0.0;  // launch, m/s
  double clock = 0.0;       // playback, s
  Point3 start{};
};
ShotView shot_view(const Flight& flight);

struct MarkSpawn {
  Slot material = Slot::FairwayMark;
  engine::Transform transform;
  std::uint64_t seq = 0;
};

// Kept from frame to frame.
struct DetectState {
  std::optional<ShotImpacts> shot;
  std::uint64_t rng = 0;
  std::uint64_t marks = 0;  // marks made so far
};

struct DetectFrame {
  std::vector<MarkSpawn> marks;
  std::vector<ParticleSpawn> particles;
  std::vector<CaptureRequest> captures;
};

// One frame of detection (the assets exist). `shot` none: no shot in flight.
DetectFrame detect_frame(DetectState& state, const std::optional<ShotView>& shot, const Course& course,
                         const Origin& origin, bool noimpacts, float q, std::uint64_t budget);

// Marker component of a pitch mark.
struct ImpactMark {
  std::uint64_t seq = 0;
};

}  // namespace quorvane::impacts
