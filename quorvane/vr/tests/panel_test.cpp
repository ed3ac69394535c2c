// The headset's panel: its views, where it floats, and what it says.
#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/ecs.hpp"
#include "quorvane/vr/panel.hpp"
#include "quorvane/vr/rig.hpp"

namespace quorvane::vr {
namespace {

// Checks the panel at three levels: pure helpers that make its lines, cards and tile rows, the
// place_panel system run in a headless app, and the drawing inside an ImGui frame without a
// renderer. The text and drawing tests share the two-hole round built here, whose first hole,
// number 3, is the one the title shows. The tee stands at north 20, so a pin at 157.16 gives a
// length of 137.16 m. The player is renamed because the expected lines spell that name.
RoundRes round_of(double pin_north) {
  HoleSetup h;
  h.number = 3;
  h.par = 4;
  h.tee = {100.0, 20.0, 0.0};
  h.tees = {h.tee};
  h.pin = {100.0, pin_north, 0.0};
  h.lengths = {pin_north - 20.0};
  h.length = pin_north - 20.0;
  HoleSetup h2 = h;
  h2.number = 4;
  auto r = new_round({h, h2}, GameSetup{});
  EXPECT_TRUE(r.has_value());
  r->players.at(0).name = "Ana";
  return std::move(*r);
}

TEST(VrPanel, ThreePanelPressesComeBackToTheShotView) {
  EXPECT_EQ(next_panel_mode(PanelMode::Shot), PanelMode::Card);
  EXPECT_EQ(next_panel_mode(PanelMode::Card), PanelMode::Hidden);
  EXPECT_EQ(next_panel_mode(PanelMode::Hidden), PanelMode::Shot);
}

TEST(VrPanel, FloatsBesideTheCalibratedBallSpotFacingTheEyes) {
  engine::App app;
  app.add_plugins(engine::HeadlessPlugins{});
  app.init_resource<VrInput>();
  app.init_resource<Rig>();
  app.init_resource<PanelMode>();
  app.add_systems(engine::Update, panel::place_panel);
  auto quad = app.world().spawn(engine::Transform::from_translation(panel_start), engine::Visibility::Inherited,
                                PanelQuad{});
  app.update();
  EXPECT_EQ(app.world().get<engine::Transform>(quad)->translation, panel_start);  // uncalibrated: stays

  // A quick calibration, not a precise one, is enough for the panel to be placed. Ball at the
  // room's origin and yaw 0 make the expected position readable as 1.6 m right, 1.5 m up and 2.2 m
  // ahead, since forward is -z.
  app.world().resource_mut<Rig>().calib = Calib{{0.0f, 0.0f}, 0.0f, false};
  app.update();
  const engine::Transform& t = *app.world().get<engine::Transform>(quad);
  EXPECT_NEAR(glm::distance(t.translation, glm::vec3(1.6f, 1.5f, -2.2f)), 0.0f, 1e-5f);
  // The eye is taken at 1.55 m above the ball spot, a little higher than the panel's centre, so
  // the quad also tilts slightly upwards.
  glm::vec3 towards_eye = glm::normalize(glm::vec3(0.0f, 1.55f, 0.0f) - t.translation);
  EXPECT_NEAR(glm::dot(t.rotation * glm::vec3(0, 0, 1), towards_eye), 1.0f, 1e-5f);  // its front faces the eye

  // The panel press: scorecard, hidden, back.
  app.world().resource_mut<VrInput>().panel = true;
  // Nothing in this app clears the panel flag, so each of the three updates counts as one more
  // press: Card, Hidden, then Shot again.
  app.update();
  EXPECT_EQ(app.world().resource<PanelMode>(), PanelMode::Card);
  app.update();
  EXPECT_EQ(app.world().resource<PanelMode>(), PanelMode::Hidden);
  // The quad's visibility follows the mode within the same update, with no frame of delay.
  EXPECT_EQ(*app.world().get<engine::Visibility>(quad), engine::Visibility::Hidden);
  app.update();
  EXPECT_EQ(*app.world().get<engine::Visibility>(quad), engine::Visibility::Inherited);
}

TEST(VrPanelText, HoleLinesInBothUnitsAndOnTheRange) {
  RoundRes round = round_of(157.16);  // 137.16 m from the tee
  Settings settings;
  settings.metric = true;
  EXPECT_EQ(panel_title(round, nullptr, settings), "Trou 3 — par 4 — drapeau à 137 m");
  settings.metric = false;
  // 137.16 m is exactly 150 yards (137.16 / 0.9144), so the two expected titles describe the same
  // length.
  EXPECT_EQ(panel_title(round, nullptr, settings), "Trou 3 — par 4 — drapeau à 150 yd");
  Mode range{1};
  // The mode wins over the hole: the round is still passed, yet none of its data appears.
  EXPECT_EQ(panel_title(round, &range, settings), "Practice");

  Aim aim;
  aim.club = 0;
  EXPECT_EQ(panel_player_line(round, &aim), "Ana — coup 1 — DR — départ");
  EXPECT_EQ(panel_player_line(round, nullptr), "Ana — coup 1 —  — départ");  // no aim: two dashes
  round.over = true;
  // A finished round gives no line at all rather than an empty string, so callers must test the
  // optional.
  EXPECT_EQ(panel_player_line(round, &aim), std::nullopt);
}

TEST(VrPanelText, SensorShotAndHelpLines) {
  EXPECT_EQ(panel_sensor_line(nullptr), std::nullopt);
  Oc oc;
  EXPECT_EQ(panel_sensor_line(&oc), "Capteur : en attente d'Open Connect");
  oc.device = "Capteur X";
  oc.shots = 12;
  EXPECT_EQ(panel_sensor_line(&oc), "Capteur : Capteur X (12 tirs)");
  // The error takes the place of the device name and shot count, although both are still set.
  oc.last_error = "127.0.0.1:921 : adresse déjà utilisée";
  EXPECT_EQ(panel_sensor_line(&oc), "Capteur : 127.0.0.1:921 : adresse déjà utilisée");

  ShotInfo shot;
  shot.player = "Ana";
  shot.club = 26;
  // An empty label stands for a shot still in the air; once a label is set it replaces that text.
  EXPECT_EQ(panel_shot_line(shot), "Ana PT : en vol…");
  shot.label = "dans le trou";
  EXPECT_EQ(panel_shot_line(shot), "Ana PT : dans le trou");

  // The flag selects the bench's mouse and keyboard help; false gives the help for the
  // controllers. Both are compared whole, line breaks included.
  EXPECT_EQ(vr_control_help_text(true),
            "Clic droit : tourner la tête · molette : avancer · F10 : poses types\n"
            "Clic gauche : viser · Q/E : club · Espace : tir · F4 : panneau\n"
            "F8 : aller voir (curseur) · F9 : revenir à la balle · F6 : recentrer");
  EXPECT_EQ(vr_control_help_text(false),
            "Gâchette droite : viser · stick droit : club · B : panneau · X : tir de test\n"
            "Gâchette gauche : aller voir · A : revenir à la balle\n"
            "Y : recentrer · Y maintenu 1 s : calibrer (manette droite posée sur la balle, vers la cible)");
}

TEST(VrPanelText, CardsOfNineHolesAndTileRowsOfFour) {
  using Cards = std::vector<std::pair<std::size_t, std::size_t>>;
  // The pairs are half-open ranges of hole indices, at most nine per card. With 12 holes the last
  // card is short: {9, 12} holds indices 9, 10 and 11.
  EXPECT_EQ(scorecard_cards(18), (Cards{{0, 9}, {9, 18}}));
  EXPECT_EQ(scorecard_cards(27), (Cards{{0, 9}, {9, 18}, {18, 27}}));
  EXPECT_EQ(scorecard_cards(12), (Cards{{0, 9}, {9, 12}}));

  Settings settings;
  settings.tiles = {HudTile::BallSpeed, HudTile::LaunchAngle, HudTile::LaunchDirection, HudTile::TotalSpin,
                    HudTile::BackSpin,  HudTile::SideSpin,    HudTile::SpinAxis};
  ShotInfo shot;
  // Seven tiles chosen in the settings split into rows of 4 and 3, in the settings' order.
  auto rows = panel_tile_rows(shot, settings);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 4u);
  EXPECT_EQ(rows[1].size(), 3u);
  EXPECT_EQ(rows[0][0].kind, HudTile::BallSpeed);
  EXPECT_EQ(ui::tile_caption(rows[0][0].kind), "vitesse balle");
  shot.putt = true;  // a putt has no launch angle nor spins
  rows = panel_tile_rows(shot, settings);
  // Launch angle and the four spin tiles drop out, so 7 - 5 = 2 tiles remain and the second row
  // disappears instead of staying empty.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size(), 2u);

  ShotState state;
  EXPECT_EQ(panel_shot(state), nullptr);
  state.last = shot;
  // Addresses are compared: the result points into the state itself, so it is usable only while
  // state.last keeps its shot.
  EXPECT_EQ(panel_shot(state), &*state.last);
}

// The content drawn with the GUI toolkit in each of its states.
TEST(VrPanelText, ContentDrawsInEveryState) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini left in the working folder
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Builds the font atlas by hand, because no renderer backend is there to do it before the first
  // NewFrame. The pixels themselves are not used.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  RoundRes round = round_of(157.16);
  Settings settings;
  ShotState shot;
  ShotInfo last;
  last.player = "Ana";
  last.label = "fairway, 152 m";
  // The views hold pointers, and the two copied from this one share its ShotState. Changing
  // shot.last in the loop therefore changes what they see without rebuilding them.
  PanelView empty{VrMode::Sim, nullptr, &settings, nullptr, nullptr, PanelMode::Shot, &shot, nullptr};
  PanelView card = empty;
  card.round = &round;
  card.panel = PanelMode::Card;
  PanelView tiles = card;
  tiles.panel = PanelMode::Shot;
  tiles.vr_mode = VrMode::Headset;
  for (const PanelView* view : {&empty, &card, &tiles}) {
    // The list holds the addresses of the views, so this comparison picks the third one: only the
    // tiles view is drawn with a last shot.
    shot.last = view == &tiles ? std::optional<ShotInfo>(last) : std::nullopt;
    // Without a platform backend, the display size and a positive frame time have to be given
    // before NewFrame.
    io.DisplaySize = ImVec2(700.0f, 430.0f);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("vr_panel");
    vr_panel_content(*view);
    ImGui::End();
    ImGui::Render();
    // The draw data is valid after Render and until the next NewFrame, so the count is read inside
    // the loop.
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 100);
  }
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace quorvane::vr
