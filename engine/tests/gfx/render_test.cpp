#include "engine/gfx/render.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/render_test_scene.hpp"
#include "engine/gfx/screenshot.hpp"
#include "engine/gfx/vk_context.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace {

struct Px {
  int r, g, b;
  int sum() const { return r + g + b; }
};

Px pixel(const RgbaImage& im, glm::vec2 p) {
  const std::uint8_t* q = im.at(std::uint32_t(p.x), std::uint32_t(p.y));
  return {q[0], q[1], q[2]};
}

glm::vec2 project(const TestScene& s, glm::uvec2 size, glm::vec3 world) {
  auto p = world_to_viewport(s.frame.cameras[0].camera, s.frame.cameras[0].world, glm::vec2(size), world);
  EXPECT_TRUE(p.has_value());
  return p.value_or(glm::vec2(0));
}

// One renderer for the whole suite: device creation on lavapipe is the
// slow part.
class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RendererConfig c;
    c.width = 320;
    c.height = 180;
    auto r = Renderer::create(c);
    if (!r) {
      error_ = new std::string(r.error());
      return;
    }
    renderer_ = new Renderer(std::move(*r));
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
    delete error_;
    error_ = nullptr;
  }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "pas de Vulkan : " << *error_;
  }
  static Renderer* renderer_;
  static std::string* error_;
};
Renderer* RenderTest::renderer_ = nullptr;
std::string* RenderTest::error_ = nullptr;

TEST_F(RenderTest, SceneShowsSkyShadowAndExtensionColour) {
  auto scene = build_test_scene(*renderer_);
  ASSERT_TRUE(scene) << scene.error();
  scene->frame.capture = true;
  ASSERT_TRUE(renderer_->render(scene->frame));
  RgbaImage im = renderer_->read_pixels();
  ASSERT_EQ(im.width, 320u);
  ASSERT_EQ(im.height, 180u);

  auto path = std::filesystem::temp_directory_path() / "engine_gfx_scene.png";
  ASSERT_TRUE(write_png(path, im));
  auto back = read_png(path);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->pixels, im.pixels);
  std::filesystem::remove(path);

  glm::uvec2 size{im.width, im.height};
  Px sky = pixel(im, {160, 2});
  EXPECT_GT(sky.b, sky.r) << "ciel bleu en haut";
  EXPECT_GT(sky.sum(), 300);
  Px lit = pixel(im, project(*scene, size, scene->lit_ground));
  Px shade = pixel(im, project(*scene, size, scene->shadowed_ground));
  EXPECT_GT(lit.sum(), shade.sum() + 60) << "sol éclairé " << lit.sum() << ", à l'ombre " << shade.sum();
  EXPECT_GT(lit.g, lit.r) << "sol vert";
  Px tinted = pixel(im, project(*scene, size, scene->tinted_center));
  EXPECT_GT(tinted.r, 240);
  EXPECT_LT(tinted.g, 15);
  EXPECT_GT(tinted.b, 240);
}

// Items above a grey ground, seen from (0, 4, 10) in a sun travelling along
// (1, −1, 0): what a card 1 m up shades falls 1 m towards +x. Gives the
// picture's colour at a point of the scene.
class SlantedSunTest : public RenderTest {
protected:
  // A double-sided card of one colour.
  MaterialHandle card_material(glm::vec4 colour) {
    Material card;
    card.standard.base_color = colour;
    card.standard.double_sided = true;
    auto m = renderer_->add_material(card);
    EXPECT_TRUE(m.has_value());
    return m.value_or(MaterialHandle{});
  }
  static Material grey_ground() {
    Material ground;
    ground.standard.base_color = {0.6f, 0.6f, 0.6f, 1.0f};
    ground.standard.perceptual_roughness = 0.9f;
    return ground;
  }
  std::function<Px(glm::vec3)> render_above_ground(std::vector<DrawItem> items, const Material& ground = grey_ground()) {
    auto mg = renderer_->add_material(ground);
    EXPECT_TRUE(mg.has_value());
    return render_above_ground(std::move(items), mg.value_or(MaterialHandle{}));
  }
  std::function<Px(glm::vec3)> render_above_ground(std::vector<DrawItem> items, MaterialHandle ground) {
    FrameInput frame;
    frame.items.push_back({renderer_->add_mesh(mesh_plane(20.0f, 20.0f)), ground, glm::mat4(1.0f)});
    frame.items.insert(frame.items.end(), items.begin(), items.end());
    CameraView cam;
    cam.world = Transform::looking_at({0, 4, 10}, {0, 0.5f, 0}).matrix();
    frame.cameras.push_back(cam);
    SunView sun;
    sun.world = Transform::looking_at({0, 0, 0}, glm::normalize(glm::vec3(1.0f, -1.0f, 0.0f))).matrix();
    sun.light.cascades.maximum_distance = 30.0f;
    sun.light.cascades.first_far_bound = 8.0f;
    frame.sun = sun;
    // The far cascades catch up with a new scene on their slower cadence:
    // a few frames, and none keeps what the last test drew.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(renderer_->render(frame));
    frame.capture = true;
    EXPECT_TRUE(renderer_->render(frame));
    auto im = std::make_shared<const RgbaImage>(renderer_->read_pixels());
    return [im, cam](glm::vec3 p) {
      auto q = world_to_viewport(cam.camera, cam.world, glm::vec2(im->width, im->height), p);
      EXPECT_TRUE(q.has_value());
      return pixel(*im, q.value_or(glm::vec2(0)));
    };
  }
  const glm::mat4 above = Transform::from_translation({0, 1, 0}).matrix();
};

// A card whose texture keeps only its +x half: only the kept half casts a
// shadow (on x 1…2), and the other half lets the light through (on x 0…1).
TEST_F(SlantedSunTest, MaskedCardCastsTheShadowOfWhatItKeeps) {
  Image mask;
  mask.format = ImageFormat::Rgba8Srgb;
  mask.width = 2;
  mask.height = 1;
  mask.levels = {{40, 120, 40, 0, 40, 120, 40, 255}};
  auto image = renderer_->add_image(mask);
  ASSERT_TRUE(image) << image.error();
  SamplerDesc nearest;
  nearest.mag = nearest.min = nearest.mip = FilterMode::Nearest;
  nearest.address_u = nearest.address_v = AddressMode::ClampToEdge;
  Material card;
  card.standard.base_color_texture = Texture{*image, nearest};
  card.standard.alpha_mode = AlphaMode::Mask;
  card.standard.alpha_cutoff = 0.5f;
  card.standard.double_sided = true;
  auto mc = renderer_->add_material(card);
  ASSERT_TRUE(mc);
  const auto at = render_above_ground({{renderer_->add_mesh(mesh_plane(2.0f, 2.0f)), *mc, above}});
  const Px open = at({-2.5f, 0.0f, 0.0f});
  EXPECT_GT(open.sum(), at({1.5f, 0.0f, 0.0f}).sum() + 60) << "the kept half shades the ground";
  EXPECT_NEAR(at({0.5f, 0.0f, 0.0f}).sum(), open.sum(), 30) << "the dropped half lets the light through";
}

// A shadow-only item (an entity's shadow proxy) shades the ground as a
// caster does and is seen nowhere; the small card drawn at its place casts
// nothing itself.
TEST_F(SlantedSunTest, ShadowOnlyItemCastsButIsNotSeen) {
  const MaterialHandle red = card_material({1.0f, 0.0f, 0.0f, 1.0f});
  DrawItem seen{renderer_->add_mesh(mesh_plane(0.4f, 0.4f)), red, above};
  seen.casts_shadows = false;
  DrawItem proxy{renderer_->add_mesh(mesh_plane(2.0f, 2.0f)), red, above};
  proxy.shadow_only = true;
  const auto at = render_above_ground({seen, proxy});
  EXPECT_GT(at({-2.5f, 0.0f, 0.0f}).sum(), at({1.5f, 0.0f, 0.0f}).sum() + 60) << "the proxy shades the ground";
  const Px middle = at({0.0f, 1.0f, 0.0f});
  EXPECT_GT(middle.r, middle.g + 80) << "the small card is drawn";
  const Px rim = at({-0.8f, 1.0f, 0.6f});
  EXPECT_LT(std::abs(rim.r - rim.g), 40) << "the proxy itself is not drawn";
}

// A cut-out surface takes its shadow from a single filtered lookup: a ground
// drawn cut out is shaded and lit as the opaque one, inside the shadow, just
// past its edge and in the open (only the edge's blur is narrower).
TEST_F(SlantedSunTest, CutOutGroundIsShadedAsAnOpaqueOne) {
  const DrawItem caster{renderer_->add_mesh(mesh_plane(2.0f, 2.0f)), card_material({0.2f, 0.2f, 0.8f, 1.0f}), above};
  Material cut_ground = grey_ground();
  cut_ground.standard.alpha_mode = AlphaMode::Mask;
  const auto opaque = render_above_ground({caster});
  const auto cut_out = render_above_ground({caster}, cut_ground);
  for (const float x : {1.0f, 0.3f, 2.3f, -2.5f})
    EXPECT_NEAR(cut_out({x, 0.0f, 0.3f}).sum(), opaque({x, 0.0f, 0.3f}).sum(), 24) << "at x " << x;
  EXPECT_GT(cut_out({-2.5f, 0.0f, 0.3f}).sum(), cut_out({1.0f, 0.0f, 0.3f}).sum() + 60) << "the card shades it";
}

// The pipeline of a material follows what it asks for, also when it changes:
// a ground that receives no shadow shows none, and shows the card's once it
// is changed to receive them.
TEST_F(SlantedSunTest, GroundChangedToReceiveShadowsShowsThem) {
  Material ground = grey_ground();
  ground.standard.receives_shadows = false;
  auto mg = renderer_->add_material(ground);
  ASSERT_TRUE(mg);
  const DrawItem caster{renderer_->add_mesh(mesh_plane(2.0f, 2.0f)), card_material({0.2f, 0.2f, 0.8f, 1.0f}), above};
  const auto bare = render_above_ground({caster}, *mg);
  EXPECT_NEAR(bare({1.0f, 0.0f, 0.3f}).sum(), bare({-2.5f, 0.0f, 0.3f}).sum(), 12) << "no shadow received";
  ground.standard.receives_shadows = true;
  ASSERT_TRUE(renderer_->set_material(*mg, ground));
  const auto shaded = render_above_ground({caster}, *mg);
  EXPECT_GT(shaded({-2.5f, 0.0f, 0.3f}).sum(), shaded({1.0f, 0.0f, 0.3f}).sum() + 60) << "the card's shadow";
}

// An untextured surface skips the picture lookup: the grey ground given a
// red picture at run time shows it, and is grey again once it loses it.
TEST_F(SlantedSunTest, GroundGivenAPictureShowsItAndLosesItAgain) {
  Image red;
  red.format = ImageFormat::Rgba8Srgb;
  red.width = red.height = 1;
  red.levels = {{230, 30, 30, 255}};
  auto image = renderer_->add_image(red);
  ASSERT_TRUE(image) << image.error();
  Material ground = grey_ground();
  auto mg = renderer_->add_material(ground);
  ASSERT_TRUE(mg);
  const glm::vec3 at{-2.5f, 0.0f, 0.3f};
  const Px grey = render_above_ground({}, *mg)(at);
  EXPECT_NEAR(grey.r, grey.g, 12) << "grey without a picture";
  ground.standard.base_color_texture = Texture{*image, {}};
  ASSERT_TRUE(renderer_->set_material(*mg, ground));
  const Px pictured = render_above_ground({}, *mg)(at);
  EXPECT_GT(pictured.r, pictured.g + 60) << "the picture's red";
  ground.standard.base_color_texture.reset();
  ASSERT_TRUE(renderer_->set_material(*mg, ground));
  const Px again = render_above_ground({}, *mg)(at);
  EXPECT_NEAR(again.r, grey.r, 6);
  EXPECT_NEAR(again.g, grey.g, 6);
}

// Two upright cards facing the camera, one letting 60 % of its diffuse
// light through: lit from behind, it glows and the opaque one stays dark;
// lit from the front, both show the same colour.
TEST_F(RenderTest, DiffuseTransmissionLightsACardFromBehind) {
  Material opaque;
  opaque.standard.base_color = {0.3f, 0.6f, 0.2f, 1.0f};
  opaque.standard.perceptual_roughness = 0.9f;
  opaque.standard.double_sided = true;
  Material thin = opaque;
  thin.standard.diffuse_transmission = 0.6f;
  auto mo = renderer_->add_material(opaque);
  auto mt = renderer_->add_material(thin);
  ASSERT_TRUE(mo && mt);
  const MeshHandle card = renderer_->add_mesh(mesh_plane(1.5f, 1.5f));
  // The plane's +y normal turned to +z, towards the camera.
  const glm::mat4 upright = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
  auto shine = [&](glm::vec3 travel) {
    FrameInput frame;
    frame.items.push_back({card, *mo, glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 0.0f)) * upright});
    frame.items.push_back({card, *mt, glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, 0.0f)) * upright});
    CameraView cam;
    cam.world = Transform::looking_at({0, 1, 5}, {0, 1, 0}).matrix();
    frame.cameras.push_back(cam);
    SunView sun;
    sun.world = Transform::looking_at({0, 0, 0}, glm::normalize(travel)).matrix();
    frame.sun = sun;
    frame.capture = true;
    EXPECT_TRUE(renderer_->render(frame));
    const RgbaImage im = renderer_->read_pixels();
    auto at = [&](glm::vec3 p) {
      auto q = world_to_viewport(cam.camera, cam.world, glm::vec2(im.width, im.height), p);
      EXPECT_TRUE(q.has_value());
      return pixel(im, q.value_or(glm::vec2(0)));
    };
    return std::pair{at({-1.0f, 1.0f, 0.0f}), at({1.0f, 1.0f, 0.0f})};
  };
  const auto [back_opaque, back_thin] = shine({0.0f, -0.4f, 1.0f});
  EXPECT_GT(back_thin.sum(), back_opaque.sum() + 60) << "la lumière traverse la carte fine";
  EXPECT_GT(back_thin.g, back_thin.b) << "de la couleur de la carte";
  const auto [front_opaque, front_thin] = shine({0.0f, -0.4f, -1.0f});
  EXPECT_NEAR(front_thin.sum(), front_opaque.sum(), 6) << "de face, la même couleur";
  EXPECT_GT(front_thin.sum(), back_thin.sum()) << "de face, plus claire qu'en transparence";
}

}  // namespace
}  // namespace engine
