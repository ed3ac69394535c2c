#pragma once
// What one frame draws, worked out before its commands are recorded, and
// handed from pass to pass (render_frame*.cpp).

#include <array>
#include <vector>

#include "engine/gfx/render_internal.hpp"

namespace engine {

inline glm::vec3 forward_of(const glm::mat4& world) {
  return glm::normalize(glm::vec3(world * glm::vec4(0, 0, -1, 0)));
}

// An opaque item that moved since the target's last frame.
struct MovingItem {
  std::uint32_t item, record;
  glm::mat4 before;  // its model matrix last frame
  bool deformed;     // its vertices were rewritten: each has its own motion
};

// What one camera draws, culled and in drawing order, grouped into
// instanced draws.
struct CameraDraws {
  std::vector<Batch> opaque, blended;  // opaque and masked near to far, then blended far to near
  // Opaque items that moved since the target's last frame, with their
  // instance record (temporal anti-aliasing follows them).
  std::vector<MovingItem> moving;
  // Opaque and masked items whose material's own stage sways them, drawn
  // into the motion image through that material's motion stage.
  std::vector<Batch> animated;
  bool any_motion() const { return !moving.empty() || !animated.empty(); }
};

// One camera's temporal history: where its pixels were last frame.
struct TaaPass {
  glm::mat4 reproject{1.0f};
  glm::dmat4 before{1.0};  // last frame's view-projection (unjittered)
  bool valid = false;
};

struct FramePlan {
  // Active cameras in order; an empty list still clears the target (one
  // frame record, `slots` counts it).
  std::vector<const CameraView*> cams;
  std::size_t n_slots = 1;

  // Shadows: the cascades (following the first camera) and those drawn again.
  bool shadows = false;
  ShadowCascades cascades;
  std::array<bool, k_max_shadow_cascades> redraw{};
  glm::vec3 shadow_eye{0.0f}, shadow_forward{0, 0, -1};

  // Screen effects of this frame.
  bool msaa = false, taa_on = false, aa = false;
  bool to_ldr = false;  // a last pass writes the colour target
  bool hdr_on = false, ssao_on = false, transmission_on = false;
  const GpuImage* scene_target = nullptr;  // what the cameras draw into
  const GpuImage* msaa_target = nullptr;
  VkFormat scene_format = VK_FORMAT_UNDEFINED;
  // The first camera leaves part of the target out.
  bool partial = false;

  // Temporal anti-aliasing: this target's history (null: off), the frame's
  // jitter, the clock at the target's last frame, each camera's history.
  TaaHistory* taa = nullptr;
  glm::vec2 jitter{0.0f};
  float previous_time = 0.0f;
  std::vector<TaaPass> taa_passes;
  float seconds = 0.0f;  // since the renderer started

  // What is drawn: gizmo line vertices, each camera's draws and projection,
  // the shadow cascades' draws, and every instance record of the frame.
  std::uint32_t gizmo_vertices = 0;
  std::vector<CameraDraws> draws;
  std::vector<glm::mat4> projections;
  std::vector<std::uint32_t> index_counts;  // per mesh
  std::vector<const std::vector<MeshCluster>*> mesh_clusters;  // per mesh, null: not split
  std::vector<InstanceRecord> records;
  ShadowBatches shadow_batches;
};

}  // namespace engine
