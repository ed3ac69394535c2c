/*
 * Draws the settings page's tab rail and the body of the open tab, and moves the launch-monitor
 * server to a changed port. The open tab is `sub_page` in the menu state: the rail does not write
 * it but puts a page change in the request, which the menu frame applies after drawing, while the
 * tab bodies edit `Settings` in place. A port edit changes only the field until
 * `apply_port_change` runs. `remember_port` has to run before the first edit, because without a
 * recorded port `apply_port_change` does nothing.
 */
#include "quorvane/menu/settings_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/format.hpp"
#include "engine/gfx/gui.hpp"
#include "openconnect/socket.hpp"
#include "quorvane/menu/forms.hpp"
#include "quorvane/menu/slider.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/play/sources.hpp"

namespace quorvane::menu {

namespace {

constexpr theme::Color gold = theme::opaque(theme::gold);
constexpr theme::Color muted = theme::opaque(theme::muted);

// Rounds and clamps before the cast, because converting a float outside 0 to 255 to an 8-bit
// integer is undefined behaviour.
std::uint8_t ch(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

void coloured_text(std::string_view text, theme::Rgb c) {
  ImGui::PushStyleColor(ImGuiCol_Text, theme::pm_vec(theme::opaque(c)));
  // The text goes through "%s" so that a percent sign in it is not read as a format, and through a
  // string because a view need not end in a null character.
  ImGui::TextWrapped("%s", std::string(text).c_str());
  ImGui::PopStyleColor();
}

// A drop-down list over a field; the entries are `Choice`s.
template <class T, std::size_t N>
void choice_combo(const char* id, std::string_view shown, const std::array<forms::Choice<T>, N>& entries, T& field,
                  float width = 0.0f) {
  // Wide enough for its longest entry, whatever width it was given.
  std::vector<std::string> labels{std::string(shown)};
  for (const auto& entry : entries) labels.emplace_back(entry.label);
  const float needed = engine::gui_combo_width(0.0f, labels);
  // Sets a width only when the caller gave one or the default is too narrow: a given 200 with
  // entries needing 260 yields 260. It holds for the next item alone, so nothing may be drawn
  // between this and the combo.
  if (width > 0.0f || needed > ImGui::CalcItemWidth()) ImGui::SetNextItemWidth(std::max(width, needed));
  if (ImGui::BeginCombo(id, std::string(shown).c_str())) {
    for (const auto& entry : entries) {
      // `shown` was worked out before this click, so the closed box reads the new label from the
      // next frame on.
      if (ImGui::Selectable(std::string(entry.label).c_str(), field == entry.value)) field = entry.value;
    }
    ImGui::EndCombo();
  }
}

}  // namespace

SettingsTab settings_tab_of(std::uint8_t sub_page) {
  return sub_page < settings_tab_count ? static_cast<SettingsTab>(sub_page) : SettingsTab::Realisme;
}

const std::array<TabInfo, settings_tab_count>& settings_tabs() {
  // The rows must stay in the order of the `SettingsTab` values, because the rail uses one index
  // both to read this table and as the sub-page it asks for. Static storage keeps the returned
  // reference valid.
  static constexpr std::array<TabInfo, settings_tab_count> tabs = {{
      {"Réalisme", "Mode réaliste ou casual, courbure, putting", theme::Icon::Sliders},
      {"Affichage & aides", "Unités, traceur, aides de green, tuiles", theme::Icon::Eye},
      {"Se rendre à la balle", "Téléportation, à pied, voiturette", theme::Icon::Walker},
      {"Son", "Volumes, ambiance, commentateurs", theme::Icon::Speaker},
      {"Graphismes", "Qualité, ombres", theme::Icon::Sun},
      {"Écran & projecteur", "Largeur, décalage, mode 1:1", theme::Icon::Monitor},
      {"Launch monitor", "Open Connect, port, état du capteur", theme::Icon::Sensor},
  }};
  return tabs;
}

std::optional<MenuGoto> settings_tab_key(std::uint8_t tab, const MenuNav& nav) {
  // Up on tab 0 asks for tab 0 again, which `apply_goto` ignores as no change, so the entry
  // animation does not restart.
  if (nav.up) return MenuGoto{MenuScreen::Settings, static_cast<std::uint8_t>(tab == 0 ? 0 : tab - 1)};
  // Capping at 5 before adding keeps the answer at 6 or below without overflow: 2 gives 3, while 6
  // and 255 both give 6.
  if (nav.down) return MenuGoto{MenuScreen::Settings, static_cast<std::uint8_t>(std::min<std::uint8_t>(tab, 5) + 1)};
  return std::nullopt;
}

void settings_rail(MenuParams& p, const CardArea& a, MenuRequest& request) {
  const float L = a.left, T = a.top;
  const float Wt = settings_rail_width(a), Ht = settings_rail_height(a);
  ImDrawList* list = ImGui::GetWindowDrawList();
  panel_frame(list, {L, T, L + Wt, T + Ht}, 16);
  const std::uint8_t tab = p.state.sub_page;
  // The keys are read before the rows are drawn, so a click in the same frame overwrites their
  // request.
  if (auto moved = settings_tab_key(tab, p.nav)) request.go_to = *moved;
  for (std::uint8_t i = 0; i < settings_tab_count; ++i) {
    const TabInfo& info = settings_tabs()[i];
    // Rows are 68 high on a pitch of 72, which leaves a gap of 4; row 6 starts 12 + 432 = 444
    // below the rail's top.
    const float top = T + 12 + 72.0f * i;
    const ImVec2 min(L + 10, top), max(L + Wt - 10, top + 68);
    const float cy = top + 34;
    const theme::Response r = theme::interact(theme::id_of("stab", i), min, max);
    // The animation has an id of its own, apart from the row's interaction id, and runs for
    // unselected rows too so that a tab just left can fade out.
    const float av = theme::animate(theme::id_of("stab_a", i), i == tab, 0.14f);
    const float k = std::clamp(av, 0.0f, 1.0f);
    if (av > 0.0f || r.hovered) {
      // The channels blend from 13, 13, 13, 13 on a row that is merely hovered to 13, 77, 44, 153
      // on the selected one.
      list->AddRectFilled(min, max, theme::pm(13, ch(13 + 64 * k), ch(13 + 31 * k), ch(13 + 140 * k)), 12);
    }
    if (av > 0.01f) {
      // The bar grows downwards with the animation; at 1 it is 48 high, with 10 free above and
      // below it in the row.
      list->AddRectFilled(ImVec2(L + 10, top + 10), ImVec2(L + 13, top + 10 + (68 - 20) * av), theme::pm(gold), 2);
    }
    theme::icon(list, ImVec2(L + 40 - 13, cy - 13), ImVec2(L + 40 + 13, cy + 13), info.icon,
                {ch(150 + 92 * k), ch(168 + 25 * k), ch(160 - 82 * k), 255});
    const theme::Text title = theme::display_text(info.title, 24);
    title.paint(list, ImVec2(L + 70, cy + 1 - title.measure().y));
    theme::plain_text(info.subtitle, 13.5f, muted).paint(list, ImVec2(L + 70, cy + 3));
    if (r.clicked) request.go_to = MenuGoto{MenuScreen::Settings, i};
  }
}

// ---- tabs ----

std::string_view travel_label(TravelMode mode) {
  switch (mode) {
    case TravelMode::Walk: return "À pied";
    case TravelMode::Cart: return "En voiturette";
    default: return "Téléportation";
  }
}

std::string_view putting_label(std::uint64_t forgiveness) {
  if (forgiveness == 0) return "Facile";
  if (forgiveness == 1) return "Normal";
  return "Difficile";
}

void realisme_tab(Settings& s) {
  section_title("Mode de jeu");
  if (ImGui::RadioButton("Réaliste : toutes les données du capteur, pénalités de lie et de pente", s.realistic)) {
    s.realistic = true;
  }
  if (ImGui::RadioButton("Casual : bonus de puissance, pas de pénalité de lie", !s.realistic)) s.realistic = false;
  // Tested after both radio buttons, so the casual controls appear in the very frame Casual is
  // picked. Hiding them leaves their values in the settings.
  if (!s.realistic) {
    slider_f64("bonus de puissance", s.casual_boost, 1.0, 2.0);
    ImGui::Checkbox("bonus au driver seulement", &s.casual_driver_only);
  }
  section_title("Courbure de la balle");
  // The text is built from the curvature before the slider moves it, so during a drag the shown
  // value trails by one frame.
  slider_f64("##curvature", s.curvature, 0.0, 1.0, forms::percent_or_complete(s.curvature));
  section_title("Putting");
  choice_combo("##forgive", putting_label(s.putt_forgiveness), forms::putting_choices(), s.putt_forgiveness);
  ImGui::Checkbox("Assistance au putting (limite l'écart de ligne du capteur à 2°)", &s.putt_assist);
  section_title("Tirs clavier");
  slider_f64("dispersion du golfeur virtuel", s.skill, 0.0, 2.0);
}

void affichage_tab(Settings& s) {
  section_title("Unités");
  if (ImGui::RadioButton(std::string(forms::units_metric_label).c_str(), s.metric)) s.metric = true;
  ImGui::SameLine();
  if (ImGui::RadioButton(std::string(forms::units_imperial_label).c_str(), !s.metric)) s.metric = false;
  section_title("Traceur");
  // The 200 is a minimum: `choice_combo` widens the box when an entry needs more.
  choice_combo("##tracer", forms::tracer_name(s.tracer), forms::tracer_choices(), s.tracer, 200);
  ImGui::SameLine();
  ImGui::Checkbox(std::string(forms::tracer_thick_label).c_str(), &s.tracer_thick);
  section_title("Aides");
  ImGui::Checkbox("Cercle de balle donnée", &s.show_gimme_circle);
  ImGui::Checkbox("Flèches de pente sur le green", &s.green_grid);
  ImGui::Checkbox("Carte des pentes en couleur (heat map)", &s.green_heatmap);
  ImGui::Checkbox("Ligne de putt prévue (points de break)", &s.putt_preview);
  hint("Touche G : flèches → couleurs → les deux → rien.");
  ImGui::Checkbox("Survol du trou au départ", &s.auto_flyover);
  section_title("Tuiles de données (jusqu'à 12)");
  ImGui::PushID("tiles");
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(18, 6));
  // Three columns share what is left after two gaps of 18: a width of 636 gives columns of 200,
  // starting at 0, 218 and 436.
  const float column = (ImGui::GetContentRegionAvail().x - 2 * 18) / 3;
  for (std::size_t i = 0; i < forms::hud_tile_count; ++i) {
    const HudTile tile = forms::hud_tile_at(i);
    // The box works on a local copy read again from the settings each frame, so whatever
    // `set_tile` leaves in the list is what the next frame shows.
    bool ticked = forms::tile_shown(s.tiles, tile);
    // Tiles 0, 3, 6 and so on skip this call and therefore start a new row.
    if (i % 3 != 0) ImGui::SameLine(static_cast<float>(i % 3) * (column + 18));
    if (ImGui::Checkbox(std::string(forms::hud_tile_label(tile)).c_str(), &ticked)) forms::set_tile(s.tiles, tile, ticked);
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void deplacement_tab(Settings& s) {
  section_title("Se rendre à la balle");
  for (TravelMode mode : {TravelMode::Teleport, TravelMode::Walk, TravelMode::Cart}) {
    if (mode != TravelMode::Teleport) ImGui::SameLine();
    // The explicit size is needed because a selectable otherwise takes the remaining width,
    // leaving no room for the next mode on the line.
    if (ImGui::Selectable(std::string(travel_label(mode)).c_str(), s.travel == mode, 0,
                          ImGui::CalcTextSize(std::string(travel_label(mode)).c_str()))) {
      s.travel = mode;
    }
  }
  // The mode is read again after the loop, so a pick made above already decides which options this
  // frame shows.
  if (s.travel != TravelMode::Teleport) {
    ImGui::Checkbox("Trajet automatique dès le départ (sinon touche T)", &s.travel_autostart);
  }
  if (s.travel == TravelMode::Walk) ImGui::Checkbox("Balancement de la tête en marchant", &s.head_bob);
  if (s.travel != TravelMode::Teleport) {
    hint("ZQSD/WASD et flèches : se déplacer · souris (clic maintenu) : regarder · T : trajet auto · Entrée : je "
         "suis prêt · Espace : passer. Un tir du capteur interrompt le trajet.");
  }
}

void son_tab(Settings& s) {
  slider_f32("volume général", s.volume, 0.0, 1.0);
  slider_f32("effets", s.sound.sfx, 0.0, 1.0);
  slider_f32("ambiance", s.sound.ambience, 0.0, 1.0);
  ImGui::Checkbox("Commentateurs", &s.sound.commentary);
  ImGui::BeginDisabled(!s.sound.commentary);  // read after the box: a click counts in this frame
  slider_f32("voix", s.sound.voice, 0.0, 1.0);
  ImGui::EndDisabled();
  ImGui::Checkbox("Réactions du public (applaudissements, « ooh »)", &s.sound.reactions);
}

void graphismes_tab(Settings& s) {
  section_title("Qualité");
  bool first = true;
  for (const auto& choice : forms::graphics_choices()) {
    if (!first) ImGui::SameLine();
    // Only the first entry goes without `SameLine`; otherwise it would be placed beside the
    // section title drawn before it.
    first = false;
    const std::string label(choice.label);
    if (ImGui::Selectable(label.c_str(), s.graphics == choice.value, 0, ImGui::CalcTextSize(label.c_str()))) {
      s.graphics = choice.value;
    }
  }
  hint("Herbe, arbres, ombres, occlusion ambiante, anticrénelage et reflets. Les densités d'herbe et d'arbres "
       "s'appliquent au prochain chargement de parcours.");
  hint("Bas : le menu affiche l'aperçu du parcours au lieu du survol en 3D.");
  section_title("Ombres");
  ImGui::Checkbox("Ombres portées (à couper sur un petit GPU)", &s.shadows);
}

void projecteur_tab(Settings& s) {
  section_title("Écran (projecteur)");
  slider_f32("largeur de l'image (mm)", s.screen_width_mm, 500.0, 6000.0);
  slider_f32("décalage du joueur (mm, + à droite)", s.screen_offset_mm, -1500.0, 1500.0);
  ImGui::Checkbox("Mode étroit 1:1 (écran carré)", &s.narrow);
  hint("Le décalage déplace la ligne de jeu devant le joueur quand il n'est pas au centre de l'écran.");
}

StatusLine sensor_status(const Oc& oc) {
  // A running server takes precedence over a stored error, so the error text shows only when
  // nothing is listening. With neither, the sensor reads as disabled.
  if (oc.server) {
    const std::size_t clients = oc.server->client_count();
    return {"En écoute sur " + openconnect::to_string(oc.server->local_address()) + " — " + std::to_string(clients) +
                " capteur(s) connecté(s)",
            clients > 0 ? theme::green : theme::text_light};
  }
  if (!oc.last_error) return {"Désactivé", std::nullopt};
  return {"Indisponible : " + *oc.last_error, theme::error};
}

std::optional<std::string> device_line(const Oc& oc) {
  if (!oc.device) return std::nullopt;
  std::string line = "Dernier appareil : " + *oc.device;
  // `ready` has three states: when it is empty the line names the device and says nothing about
  // readiness.
  if (oc.ready) line += *oc.ready ? " — prêt" : " — pas prêt";
  return line;
}

std::string connect_hint(std::uint16_t port) {
  return common::format(
      "Configurez votre launch monitor ou son connecteur comme pour GSPro : Open Connect, 127.0.0.1, port {}.", port);
}

void capteur_tab(Settings& s, const Oc* oc) {
  section_title("Open Connect (compatible GSPro)");
  // A null `oc` reads the same as a server that was never started.
  const StatusLine status = oc ? sensor_status(*oc) : StatusLine{"Désactivé", std::nullopt};
  if (status.colour) coloured_text(status.text, *status.colour);
  else ImGui::TextWrapped("%s", status.text.c_str());
  if (oc) {
    if (auto device = device_line(*oc)) ImGui::TextWrapped("%s", device->c_str());
  }
  // This is the port being edited, not the one in force, so the hint can run ahead of the status
  // line above until the change is applied.
  ImGui::TextWrapped("%s", connect_hint(s.port).c_str());
  ImGui::TextWrapped("GSPro Connect et Quorvane ne peuvent pas écouter sur le même port en même temps.");
  // ImGui receives the bounds as untyped pointers, so they must have the same 16-bit type as the
  // port. Starting at 1 leaves out 0, which asks a system for any free port.
  const std::uint16_t lo = 1, hi = 65535;
  ImGui::SetNextItemWidth(220);
  ImGui::DragScalar("##port", ImGuiDataType_U16, &s.port, 1.0f, &lo, &hi, "port : %u", ImGuiSliderFlags_AlwaysClamp);
  // The hover test refers to the last item drawn, so it has to follow the drag field directly.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Pris en compte en quittant les réglages");
  hint("Sans capteur : Espace en jeu tire avec le golfeur virtuel.");
}

void settings_tab_content(Settings& s, std::uint8_t tab, const Oc* oc) {
  switch (settings_tab_of(tab)) {
    case SettingsTab::Realisme: realisme_tab(s); break;
    case SettingsTab::Affichage: affichage_tab(s); break;
    case SettingsTab::Deplacement: deplacement_tab(s); break;
    case SettingsTab::Son:
      // `son_tab` draws no title of its own, unlike the other tab bodies, so the title is added
      // here.
      section_title("Son");
      son_tab(s);
      break;
    case SettingsTab::Graphismes: graphismes_tab(s); break;
    case SettingsTab::Projecteur: projecteur_tab(s); break;
    case SettingsTab::Capteur: capteur_tab(s, oc); break;
  }
}

// The tab bodies need only the settings and the sensor state; page changes from this page's tabs
// come from the rail, so the request stays untouched.
void settings_card(MenuParams& p, MenuRequest& /*request*/) { settings_tab_content(p.settings, p.state.sub_page, p.oc); }

// ---- launch monitor ----

void remember_port(MenuState& state, const Settings& settings) {
  // Only the first call records a port. Later edits leave the record alone, which is what lets
  // `apply_port_change` notice a difference.
  if (!state.port_in_force) state.port_in_force = settings.port;
}

std::expected<void, std::string> apply_port_change(MenuState& state, const Settings& settings, Oc& oc) {
  // Returns success without touching the server when no port was recorded or the port is
  // unchanged, so an ordinary save does not disconnect clients.
  if (!state.port_in_force || *state.port_in_force == settings.port) return {};
  // This is the loopback address, which only programs on the same machine can reach.
  const std::string address = "127.0.0.1:" + std::to_string(settings.port);
  // The new server starts while the old one still runs, so a failure costs no connection.
  auto server = openconnect::Server::start(address);
  if (!server) {
    if (oc.server) {
      // The recorded port stays the old one while the settings keep the new one. With 5000 in
      // force and 5001 refused, the next call therefore tries 5001 again.
      return std::unexpected(common::format("Port {} indisponible ({}) : le capteur reste sur le port {}",
                                            settings.port, server.error(), *state.port_in_force));
    }
    // Nothing was listening: the status line tells about the new port.
    oc.last_error = address + " : " + server.error();
    // Recording the refused port means another call with the same setting returns success without
    // a new attempt; picking a different port tries again.
    state.port_in_force = settings.port;
    return std::unexpected(common::format("Port {} indisponible ({})", settings.port, server.error()));
  }
  // The old server stops (and lets its clients go) as the new one takes its place.
  oc.server.reset();
  oc.server.emplace(std::move(*server));
  // A stale error would otherwise come back in the status line if this server were later removed.
  oc.last_error.reset();
  state.port_in_force = settings.port;
  return {};
}

}  // namespace quorvane::menu
