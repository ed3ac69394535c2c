// The renderer's assets: meshes, images and materials made on the device,
// updated in place and freed again with what owned them.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/check.hpp"
#include "engine/gfx/render.hpp"
#include "engine/gfx/render_internal.hpp"

namespace engine {

namespace {

VkFormat vk_format(ImageFormat f) {
  switch (f) {
    case ImageFormat::Rgba8Srgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case ImageFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case ImageFormat::Rg8Unorm: return VK_FORMAT_R8G8_UNORM;
    case ImageFormat::R8Unorm: return VK_FORMAT_R8_UNORM;
    case ImageFormat::R32Sfloat: return VK_FORMAT_R32_SFLOAT;
    case ImageFormat::Bc1Srgb: return VK_FORMAT_BC1_RGBA_SRGB_BLOCK;
    case ImageFormat::Bc1Unorm: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case ImageFormat::Bc3Srgb: return VK_FORMAT_BC3_SRGB_BLOCK;
    case ImageFormat::Bc3Unorm: return VK_FORMAT_BC3_UNORM_BLOCK;
  }
  // Reached only by a value that matches no case, which is then taken as sRGB RGBA8.
  return VK_FORMAT_R8G8B8A8_SRGB;
}

// Writes `mesh` into `g`'s buffers (made or grown as needed).
void upload_mesh(VkContext& ctx, GpuMesh& g, Mesh mesh) {
  std::size_t n = mesh.positions.size();
  // An empty mesh still gets one vertex of zeros, as Vulkan doesn't allow a buffer of size zero.
  std::vector<float> v(std::max<std::size_t>(n, 1) * k_vertex_floats, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    float* o = &v[i * k_vertex_floats];
    glm::vec3 p = mesh.positions[i];
    // An attribute list may be empty or shorter than the positions. A vertex past its end takes a
    // default: normal up, UVs at zero, tangent along x with w at 1, colour white.
    glm::vec3 nn = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
    glm::vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0);
    glm::vec4 t = i < mesh.tangents.size() ? mesh.tangents[i] : glm::vec4(1, 0, 0, 1);
    glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1);
    glm::vec2 uv1 = i < mesh.uvs1.size() ? mesh.uvs1[i] : glm::vec2(0);
    // Interleaved as 18 floats: position 0-2, normal 3-5, first UVs 6-7, tangent 8-11, colour
    // 12-15, second UVs 16-17. The position must stay first, since the code for previous positions
    // below reads the first three floats of each vertex.
    float vals[k_vertex_floats] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, t.x,  t.y,
                                   t.z, t.w, c.x, c.y,  c.z,  c.w,  uv1.x, uv1.y};
    std::memcpy(o, vals, sizeof(vals));
  }
  g.bounds = mesh_bounding_sphere(mesh);
  std::vector<std::uint32_t> idx = mesh.indices;
  if (idx.empty()) {  // no index list: the vertices in order
    for (std::uint32_t i = 0; i < n; ++i) idx.push_back(i);
  }
  // From here on every index is below `n`, which the cluster code needs when it uses them to look
  // into `copy_of` and `v`.
  idx.erase(std::remove_if(idx.begin(), idx.end(), [&](std::uint32_t i) { return i >= n; }), idx.end());
  // Only whole triangles are kept: 8 indices become 8 / 3 * 3 = 6.
  idx.resize(idx.size() / 3 * 3);
  // Taken before the cluster list or the dummy index is added, so it counts the mesh's own list
  // alone and stays 0 for an empty mesh.
  g.index_count = static_cast<std::uint32_t>(idx.size());
  g.lo = glm::vec3(0.0f);
  g.hi = glm::vec3(0.0f);
  if (mesh.bounds) {
    // Given where the vertex stage puts the vertices (billboards, blocks of
    // tree feet, grass on the terrain): the positions would say less.
    g.lo = mesh.bounds->min;
    g.hi = mesh.bounds->max;
  } else if (n) {
    g.lo = g.hi = mesh.positions[0];
    for (const glm::vec3& p : mesh.positions) {
      g.lo = glm::min(g.lo, p);
      g.hi = glm::max(g.hi, p);
    }
  }
  // Host-visible buffers: meshes here are small and lavapipe shares memory.
  // Buffers are reused when big enough (meshes rewritten every frame).
  auto fill = [&](GpuBuffer& b, const void* data, std::size_t bytes, VkBufferUsageFlags usage) {
    // A buffer is replaced when too small and never shrunk, so it can be larger than the mesh in
    // it. Draws must go by `index_count`, not by the buffer's size.
    if (b.size < bytes) {
      destroy_buffer(ctx, b);
      b = create_buffer(ctx, bytes, usage, true);
    }
    if (bytes) std::memcpy(b.mapped, data, bytes);
  };
  // A mesh rewritten with as many vertices (cloth from its kept copy) keeps
  // where its vertices were, read from the buffer before it is overwritten.
  if (mesh.keep_cpu_copy && g.version > 0 && g.vertex_count == n && n > 0 && g.vertices.mapped) {
    // Positions alone, packed at 12 bytes a vertex: 1000 vertices take 12,000 bytes.
    const std::size_t bytes = n * 3 * sizeof(float);
    if (g.previous_positions.size < bytes) {
      destroy_buffer(ctx, g.previous_positions);
      g.previous_positions = create_buffer(ctx, bytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, true);
    }
    const float* was = static_cast<const float*>(g.vertices.mapped);
    float* keep = static_cast<float*>(g.previous_positions.mapped);
    bool moved = false;
    for (std::size_t i = 0; i < n; ++i) {
      // Once one vertex differs the comparison is skipped, but the copying goes on to the last
      // vertex. Bytes are compared, so a change from 0.0 to -0.0 counts as a move.
      std::memcpy(keep + i * 3, was + i * k_vertex_floats, 3 * sizeof(float));
      moved = moved || std::memcmp(keep + i * 3, &v[i * k_vertex_floats], 3 * sizeof(float)) != 0;
    }
    // The same vertices again: nothing to follow.
    g.previous_of = moved ? g.version + 1 : 0;
  }
  // Clusters for meshes whose positions say where their triangles are (not
  // those placed by their vertex stage, nor those rewritten as they go).
  g.clusters.clear();
  if (!mesh.bounds && !mesh.keep_cpu_copy && idx.size() / 3 >= k_clustered_mesh_triangles) {
    // The clusters are built on a copy, so that `idx` keeps the mesh's own triangle order for
    // draws of the whole mesh.
    std::vector<std::uint32_t> reordered = idx;
    g.clusters = build_mesh_clusters(reordered, mesh.positions);
    // The vertices are laid out again cluster after cluster, each cluster
    // drawing vertices of its own (one shared with an earlier cluster is
    // copied): a rasteriser that shades the whole span of vertices a small
    // draw refers to shades only the cluster's. The mesh's own index list
    // keeps its order over the first copy of each vertex.
    std::vector<float> laid;
    laid.reserve(v.size() + v.size() / 4);
    // Both map a source vertex to its place in `laid`, with ~0u for one not laid out yet:
    // `copy_of` follows the latest copy, `first_copy` stays on the first.
    std::vector<std::uint32_t> copy_of(n, ~0u), first_copy(n, ~0u);
    for (MeshCluster& c : g.clusters) {
      const std::size_t first_vertex = laid.size() / k_vertex_floats;
      for (std::uint32_t k = c.first_index; k < c.first_index + c.index_count; ++k) {
        const std::uint32_t source = reordered[k];
        std::uint32_t& at = copy_of[source];
        // A copy is reused only if this cluster made it. With a cluster starting at vertex 100, a
        // source vertex last copied to 40 is appended again, and the next reference to it in the
        // same cluster finds the new place, at 100 or beyond, and shares it.
        if (at == ~0u || at < first_vertex) {
          at = std::uint32_t(laid.size() / k_vertex_floats);
          if (first_copy[source] == ~0u) first_copy[source] = at;
          const float* vertex = &v[std::size_t(source) * k_vertex_floats];
          laid.insert(laid.end(), vertex, vertex + k_vertex_floats);
        }
        reordered[k] = at;
      }
      // The cluster list is stored behind the mesh's own list in the same buffer: with 3000
      // indices of its own, the cluster that starts at 0 in `reordered` starts at 3000 there.
      c.first_index += g.index_count;
    }
    // Relies on the clusters covering every index of the list together. A vertex found in no
    // cluster would have no first copy and become ~0u here.
    for (std::uint32_t& i : idx) i = first_copy[i];
    v = std::move(laid);
    // Whole draws read the first `index_count` indices; what follows is reached only through the
    // ranges in `g.clusters`.
    idx.insert(idx.end(), reordered.begin(), reordered.end());
  }
  fill(g.vertices, v.data(), v.size() * sizeof(float), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
  // The vertices of the mesh as given, without the copies made for clusters. The next upload
  // compares its own count with this one to decide whether previous positions can be kept.
  g.vertex_count = static_cast<std::uint32_t>(n);
  // One dummy index keeps the buffer from having size zero. It isn't drawn, since `index_count` is
  // already set to 0.
  if (idx.empty()) idx.push_back(0);
  fill(g.indices, idx.data(), idx.size() * 4, VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
  ++g.version;
  // The last use of `mesh`, which is moved from here. Without `keep_cpu_copy` an older copy is
  // dropped too, and `Renderer::mesh` then gives an empty mesh.
  if (mesh.keep_cpu_copy) g.cpu = std::move(mesh);
  else g.cpu = Mesh{};
}

}  // namespace

// The serial comes from a counter shared with the materials, which lets `assets_since` tell what
// came after a mark. Handle ids start at 1, the slot being `id - 1`, so 0 names no mesh.
MeshHandle Renderer::add_mesh(Mesh mesh) {
  Impl& r = *impl_;
  GpuMesh g;
  upload_mesh(*r.ctx, g, std::move(mesh));
  g.serial = ++r.assets_added;
  return MeshHandle{Impl::place(r.meshes, r.free_meshes, std::move(g))};
}

// A handle that isn't live is ignored, so a second removal doesn't put the id on the free list
// twice. The buffers go at once, which is possible between frames because `render` waits for its
// fence before it returns. The id can be given out again, so handles to a removed mesh must be
// dropped.
void Renderer::remove_mesh(MeshHandle h) {
  Impl& r = *impl_;
  if (!r.mesh_live(h)) return;
  GpuMesh& g = r.meshes[h.id - 1];
  destroy_buffer(*r.ctx, g.vertices);
  destroy_buffer(*r.ctx, g.indices);
  destroy_buffer(*r.ctx, g.previous_positions);
  g = GpuMesh{};
  // Must come after the reset above, which overwrites the flag.
  g.live = false;
  r.free_meshes.push_back(h.id);
}

// Frees the material's own buffers and descriptor sets but not its textures, which are assets of
// their own and may be shared with other materials.
void Renderer::remove_material(MaterialHandle h) {
  Impl& r = *impl_;
  if (!r.material_live(h)) return;
  GpuMaterial& g = r.materials[h.id - 1];
  destroy_buffer(*r.ctx, g.ubo);
  destroy_buffer(*r.ctx, g.ext_ubo);
  // A material without an extension has no second set, hence the null check. Freeing sets one by
  // one needs a pool created with the flag that allows it.
  for (VkDescriptorSet* set : {&g.set, &g.ext_set})
    if (*set) {
      vkFreeDescriptorSets(r.ctx->device, r.pool, 1, set);
      r.ctx->tally.gone(VkObjectKind::DescriptorSet);
    }
  g = GpuMaterial{};
  g.live = false;
  r.free_materials.push_back(h.id);
}

// Returns false and leaves the image alone when the handle names none or when it is still needed:
// as a fallback texture, a render image, a GUI canvas or a texture of a live material. Materials
// therefore have to be removed before their images.
bool Renderer::remove_image(ImageHandle h) {
  Impl& r = *impl_;
  if (h.id == 0 || h.id > r.images.size() || !r.images[h.id - 1].image) return false;
  if (h.id == r.white.id || h.id == r.flat_normal.id || is_render_image(r, h.id)) return false;
  for (const GuiCanvasTarget& c : r.gui_canvases)
    if (c.image.id == h.id) return false;
  auto uses = [&](const std::optional<Texture>& t) { return t && t->image.id == h.id; };
  for (const GpuMaterial& m : r.materials) {
    if (!m.live) continue;
    const StandardMaterial& s = m.material.standard;
    if (uses(s.base_color_texture) || uses(s.normal_map_texture) || uses(s.occlusion_texture)) return false;
    if (m.material.extension)
      for (const Texture& t : m.material.extension->textures)
        if (t.image.id == h.id) return false;
  }
  // Both are looked up by the Vulkan image handle, so they go before the image does: a handle
  // value can come back for a later image, which would then find entries that aren't its own.
  r.pyramids.erase(r.images[h.id - 1].image);
  r.destroy_taa_history(r.images[h.id - 1].image);
  destroy_image(*r.ctx, r.images[h.id - 1]);
  r.free_images.push_back(h.id);
  return true;
}

// Materials go first, because `remove_image` refuses an image that a live material uses. Its
// result is ignored on purpose: an image also used by a material outside `a` simply stays.
void Renderer::remove_assets(const RenderAssets& a) {
  for (MaterialHandle h : a.materials) remove_material(h);
  for (MeshHandle h : a.meshes) remove_mesh(h);
  for (ImageHandle h : a.images) (void)remove_image(h);
}

std::uint64_t Renderer::asset_mark() const { return impl_->assets_added; }

// With a mark of 10 this returns the assets with serials from 11 on that are still there. Slots
// are reused, so the serial and not the id tells age. Updating a mesh or a material keeps its
// serial, so neither counts as new.
RenderAssets Renderer::assets_since(std::uint64_t mark) const {
  const Impl& r = *impl_;
  RenderAssets out;
  for (std::uint32_t i = 0; i < r.meshes.size(); ++i)
    if (r.meshes[i].live && r.meshes[i].serial > mark) out.meshes.push_back(MeshHandle{i + 1});
  for (std::uint32_t i = 0; i < r.materials.size(); ++i)
    if (r.materials[i].live && r.materials[i].serial > mark) out.materials.push_back(MaterialHandle{i + 1});
  // Images keep their serials in a list of their own, which may be shorter than `images`; those
  // beyond its end aren't reported.
  for (std::uint32_t i = 0; i < r.images.size() && i < r.image_serials.size(); ++i)
    if (r.images[i].image && r.image_serials[i] > mark) out.images.push_back(ImageHandle{i + 1});
  return out;
}

// Writes into the same slot, so the handle and the serial stay valid and only the version moves
// on. A mesh that keeps its CPU copy goes on keeping it even if the new one doesn't ask, which
// also keeps it out of clustering.
void Renderer::update_mesh(MeshHandle h, Mesh mesh) {
  Impl& r = *impl_;
  if (!r.mesh_live(h)) return;
  // One frame in flight and `render` waits for it: the buffers are free.
  if (r.meshes[h.id - 1].cpu.keep_cpu_copy) mesh.keep_cpu_copy = true;
  upload_mesh(*r.ctx, r.meshes[h.id - 1], std::move(mesh));
}

// The pointer leads into the renderer's own storage: use it at once, as adding, updating or
// removing meshes can make it stale.
const Mesh* Renderer::mesh(MeshHandle h) const {
  if (!impl_->mesh_live(h)) return nullptr;
  return &impl_->meshes[h.id - 1].cpu;
}

std::expected<ImageHandle, std::string> add_image_impl(Renderer::Impl& r, const Image& im) {
  if (auto v = validate_image(im); !v) return std::unexpected(v.error());
  if (image_format_is_block(im.format) && !r.ctx->bc_textures)
    return std::unexpected(std::string("textures compressées BC1/BC3 non prises en charge par le périphérique"));
  GpuImageDesc d;
  d.format = vk_format(im.format);
  d.width = im.width;
  d.height = im.height;
  d.layers = im.layers;
  // One mip per level supplied; none are generated here.
  d.mips = static_cast<std::uint32_t>(im.levels.size());
  d.array_view = im.array;
  d.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  GpuImage g = create_image(*r.ctx, d);
  std::size_t total = 0;
  for (const auto& l : im.levels) total += l.size();
  GpuBuffer staging = create_buffer(*r.ctx, total, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true);
  std::vector<VkBufferImageCopy> copies;
  std::size_t off = 0;
  std::uint32_t w = im.width, h = im.height;
  for (std::uint32_t l = 0; l < im.levels.size(); ++l) {
    std::memcpy(static_cast<char*>(staging.mapped) + off, im.levels[l].data(), im.levels[l].size());
    VkBufferImageCopy c{};
    c.bufferOffset = off;
    // A level holds its layers one after the other without padding, so a single copy region fills
    // all of them.
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, l, 0, im.layers};
    c.imageExtent = {w, h, 1};
    copies.push_back(c);
    off += im.levels[l].size();
    // Halved with a floor of 1, as Vulkan sizes its mips: 8x2 is followed by 4x1, 2x1 and 1x1.
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  submit_now(*r.ctx, [&](VkCommandBuffer c) {
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    vkCmdCopyBufferToImage(c, staging.buffer, g.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                           static_cast<std::uint32_t>(copies.size()), copies.data());
    image_barrier(c, g.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  });
  // The copy must be finished on the GPU when `submit_now` returns, since its source is destroyed
  // here.
  destroy_buffer(*r.ctx, staging);
  const std::uint32_t id = Renderer::Impl::place(r.images, r.free_images, g);
  r.note_image(id);
  return ImageHandle{id};
}

std::expected<ImageHandle, std::string> Renderer::add_image(const Image& image) {
  return add_image_impl(*impl_, image);
}

// Serves new and existing materials alike: buffers and the standard set are made if absent and
// otherwise rewritten in place, so no frame may be using them. Textures are checked before `g` is
// touched.
std::expected<void, std::string> Renderer::Impl::write_material(GpuMaterial& g, const Material& m) {
  auto image_ok = [&](const std::optional<Texture>& t) {
    return !t || (t->image.id > 0 && t->image.id <= images.size() && images[t->image.id - 1].image);
  };
  const StandardMaterial& s = m.standard;
  if (!image_ok(s.base_color_texture) || !image_ok(s.normal_map_texture) || !image_ok(s.occlusion_texture))
    return std::unexpected(std::string("texture inconnue dans le matériau"));
  if (m.extension)
    for (const auto& t : m.extension->textures)
      if (!image_ok(t)) return std::unexpected(std::string("texture inconnue dans l'extension de matériau"));

  // Shaders and layout first: they decide which descriptor sets exist.
  g.vert = standard_vert;
  g.frag = standard_frag;
  g.layout = standard_pipeline_layout;
  // Cleared so that a material that loses its extension doesn't go on using the stages of the old
  // one.
  g.shadow_vert = g.motion_vert = g.geom = VK_NULL_HANDLE;
  std::uint32_t ext_textures = 0;
  if (m.extension) {
    const MaterialExtension& e = *m.extension;
    auto module = [&](std::span<const std::uint32_t> words) {
      // Modules are cached by the address of their words, not by content. Materials pointing at
      // the same array share one module, and the array must stay in place and unchanged for as
      // long as the cache is used.
      auto it = ext_modules.find(words.data());
      if (it != ext_modules.end()) return it->second;
      VkShaderModule mod = shader(words);
      ext_modules.emplace(words.data(), mod);
      return mod;
    };
    if (!e.vertex_spirv.empty()) g.vert = module(e.vertex_spirv);
    if (!e.fragment_spirv.empty()) g.frag = module(e.fragment_spirv);
    if (!e.geometry_spirv.empty()) {
      if (!ctx->geometry_shader) return std::unexpected(std::string("étape de géométrie absente de ce périphérique"));
      if (e.vertex_spirv.empty()) return std::unexpected(std::string("étape de géométrie sans étape de sommets"));
      g.geom = module(e.geometry_spirv);
    }
    g.shadow_vert = e.shadow_vertex_spirv.empty() ? VK_NULL_HANDLE : module(e.shadow_vertex_spirv);
    g.motion_vert = e.motion_vertex_spirv.empty() ? VK_NULL_HANDLE : module(e.motion_vertex_spirv);
    ext_textures = static_cast<std::uint32_t>(e.textures.size());
    // The layout depends on the number of textures alone; the set allocated below must come from
    // the layout for the same number.
    g.layout = ext_pipeline_layout(ext_textures);
  }
  g.ext_textures = ext_textures;

  MaterialUniform u{};
  u.base_color = s.base_color;
  u.emissive = glm::vec4(s.emissive, s.diffuse_transmission);
  u.params = {s.metallic, s.perceptual_roughness, s.reflectance, s.alpha_cutoff};
  u.flags.x = material_bits(s);
  u.flags.y = static_cast<std::uint32_t>(s.alpha_mode);
  if (!g.ubo.buffer) g.ubo = create_buffer(*ctx, sizeof(MaterialUniform), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true);
  std::memcpy(g.ubo.mapped, &u, sizeof(u));
  if (!g.set) {
    VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    ai.descriptorPool = pool;
    ai.descriptorSetCount = 1;
    ai.pSetLayouts = &material_layout;
    ENGINE_VK(vkAllocateDescriptorSets(ctx->device, &ai, &g.set));
    ctx->tally.made(VkObjectKind::DescriptorSet);
  }
  auto image_info = [&](const std::optional<Texture>& t, ImageHandle fallback) {
    // A material without this texture still needs a valid image in the binding, so the fallback is
    // bound with a default sampler.
    if (!t) return VkDescriptorImageInfo{sampler({}), images[fallback.id - 1].view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    return VkDescriptorImageInfo{sampler(t->sampler), images[t->image.id - 1].view,
                                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  };
  auto write_set = [&](VkDescriptorSet set, const GpuBuffer& ubo, std::size_t ubo_size,
                       const std::vector<VkDescriptorImageInfo>& infos) {
    VkDescriptorBufferInfo bi{ubo.buffer, 0, ubo_size};
    // Binding 0 is the uniform buffer and texture i goes to binding i + 1, so three textures take
    // 1 to 3. The writes point into `bi` and `infos`, which only have to live until the update
    // call returns.
    std::vector<VkWriteDescriptorSet> w(1 + infos.size(), {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET});
    w[0].dstSet = set;
    w[0].dstBinding = 0;
    w[0].descriptorCount = 1;
    w[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    w[0].pBufferInfo = &bi;
    for (std::size_t i = 0; i < infos.size(); ++i) {
      w[i + 1].dstSet = set;
      w[i + 1].dstBinding = static_cast<std::uint32_t>(i + 1);
      w[i + 1].descriptorCount = 1;
      w[i + 1].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
      w[i + 1].pImageInfo = &infos[i];
    }
    vkUpdateDescriptorSets(ctx->device, static_cast<std::uint32_t>(w.size()), w.data(), 0, nullptr);
  };
  write_set(g.set, g.ubo, sizeof(MaterialUniform),
            {image_info(s.base_color_texture, white), image_info(s.normal_map_texture, flat_normal),
             image_info(s.occlusion_texture, white)});

  // Unlike the standard set, whose layout is fixed, this one depends on the texture count, which
  // may have changed, so it is freed and allocated anew.
  if (g.ext_set) {
    vkFreeDescriptorSets(ctx->device, pool, 1, &g.ext_set);
    ctx->tally.gone(VkObjectKind::DescriptorSet);
    g.ext_set = VK_NULL_HANDLE;
  }
  if (m.extension) {
    const MaterialExtension& e = *m.extension;
    // An extension without uniforms still gets 16 bytes, so that binding 0 has a buffer.
    std::size_t size = std::max<std::size_t>(e.uniform.size(), 16);
    if (g.ext_ubo.size < size) {
      destroy_buffer(*ctx, g.ext_ubo);
      g.ext_ubo = create_buffer(*ctx, size, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true);
    }
    // The buffer may be larger than the new data: after 64 bytes of uniforms, 32 new ones would
    // leave the old second half for the shader to read.
    std::memset(g.ext_ubo.mapped, 0, g.ext_ubo.size);
    if (!e.uniform.empty()) std::memcpy(g.ext_ubo.mapped, e.uniform.data(), e.uniform.size());
    VkDescriptorSetLayout l = ext_layout(ext_textures);
    VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    ai.descriptorPool = pool;
    ai.descriptorSetCount = 1;
    ai.pSetLayouts = &l;
    ENGINE_VK(vkAllocateDescriptorSets(ctx->device, &ai, &g.ext_set));
    ctx->tally.made(VkObjectKind::DescriptorSet);
    std::vector<VkDescriptorImageInfo> infos;
    for (const auto& t : e.textures) infos.push_back(image_info(t, white));
    write_set(g.ext_set, g.ext_ubo, g.ext_ubo.size, infos);
  }
  // `remove_image` searches this copy for textures still in use, so it must match what the sets
  // were written with.
  g.material = m;
  return {};
}

// `write_material` returns its errors before it makes any buffer or set, so on failure the local
// `g` has nothing to free and no id or serial is used up.
std::expected<MaterialHandle, std::string> Renderer::add_material(const Material& material) {
  GpuMaterial g;
  if (auto r = impl_->write_material(g, material); !r) return std::unexpected(r.error());
  g.serial = ++impl_->assets_added;
  return MaterialHandle{Impl::place(impl_->materials, impl_->free_materials, std::move(g))};
}

std::expected<void, std::string> Renderer::set_material(MaterialHandle h, const Material& material) {
  if (!impl_->material_live(h)) return std::unexpected(std::string("matériau inconnu"));
  return impl_->write_material(impl_->materials[h.id - 1], material);
}

const Material* Renderer::material(MaterialHandle h) const {
  if (!impl_->material_live(h)) return nullptr;
  return &impl_->materials[h.id - 1].material;
}

}  // namespace engine
