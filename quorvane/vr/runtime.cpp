/*
 * Finds which OpenXR runtime this machine declares, reads its manifest and words the help text for
 * when none is usable. The environment is captured once into a `RuntimeEnv`, from which the
 * candidate list and the declared path are derived without touching the process again. The
 * manifest is read in two stages, file to text and text to record, so that parsing needs only a
 * string and a folder. Manifest failures come back as French messages, not exceptions.
 */
#include "quorvane/vr/runtime.hpp"

#include <cstdlib>

#include "common/utf8.hpp"
#include "json/json.hpp"
#include "quorvane/files/plain_file.hpp"

namespace quorvane::vr {

// Inside this namespace a bare `VrMode` is the one from state.hpp, so the command line's enum has
// to be written in full.
std::optional<VrMode> vr_mode_of(quorvane::VrMode cli) {
  switch (cli) {
    case quorvane::VrMode::Headset: return VrMode::Headset;
    case quorvane::VrMode::BenchSimulation: return VrMode::Sim;
    case quorvane::VrMode::Off: break;
  }
  return std::nullopt;
}

namespace {

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  // Copied at once, because a later change to the environment may invalidate the pointer that
  // getenv returned.
  if (!value || !common::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

const char* const runtime_suffix = "openxr/1/active_runtime.json";

}  // namespace

RuntimeEnv runtime_env_from_process() {
  // Filled by position: the order must match the fields of `RuntimeEnv`. All four have the same
  // type, so a swap would still compile.
  return {env_text("XR_RUNTIME_JSON"), env_text("XDG_CONFIG_HOME"), env_text("HOME"), env_text("XDG_CONFIG_DIRS")};
}

std::vector<std::filesystem::path> active_runtime_candidates(const RuntimeEnv& env) {
  std::vector<std::filesystem::path> out;
  // An empty variable counts as unset here, so an empty XDG_CONFIG_HOME falls back to HOME; with
  // neither, no user folder is searched.
  if (env.xdg_config_home && !env.xdg_config_home->empty()) {
    out.push_back(std::filesystem::path(*env.xdg_config_home) / runtime_suffix);
  } else if (env.home && !env.home->empty()) {
    out.push_back(std::filesystem::path(*env.home) / ".config" / runtime_suffix);
  }
  std::string dirs = env.xdg_config_dirs && !env.xdg_config_dirs->empty() ? *env.xdg_config_dirs : "/etc/xdg";
  std::size_t start = 0;
  // For "/a::/b" the pieces start at 0, 3 and 4; the middle one has no length and is skipped,
  // leaving /a and /b. Stepping past the final end makes `start` exceed the size, which ends the
  // loop.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (end > start) out.push_back(std::filesystem::path(dirs.substr(start, end - start)) / runtime_suffix);
    start = end + 1;
  }
  out.push_back(std::filesystem::path("/etc") / runtime_suffix);
  return out;
}

std::optional<std::string> declared_runtime(const RuntimeEnv& env,
                                            const std::function<bool(const std::filesystem::path&)>& exists) {
  // The variable wins without a call to `exists`, so the path returned here may name no file.
  if (env.xr_runtime_json) return *env.xr_runtime_json;
  for (const auto& p : active_runtime_candidates(env))
    if (exists(p)) return p.string();
  return std::nullopt;
}

std::expected<RuntimeManifest, std::string> read_runtime_manifest(std::string_view text,
                                                                  const std::filesystem::path& manifest_dir) {
  auto value = json::parse(text);
  if (!value) return std::unexpected("manifeste OpenXR illisible : " + value.error().text());
  auto read_runtime = [](const json::Value& v) -> json::Result<RuntimeManifest> {
    json::RecordReader r(v, "runtime", 2);
    RuntimeManifest m;
    r.required("library_path", m.library_path);
    r.optional("name", m.name);
    return json::finish_record(r, std::move(m));
  };
  json::RecordReader r(*value, "manifest", 2);
  RuntimeManifest m;
  // Kept apart from `m` because `read_runtime` builds a fresh manifest that carries no version; it
  // is put in once the record is complete.
  std::string version;
  r.required("file_format_version", version);
  r.required("runtime", m, read_runtime);
  auto done = json::finish_record(r, std::move(m));
  if (!done) {
    json::Error e = done.error();
    json::locate(e, text);
    return std::unexpected("manifeste OpenXR invalide : " + e.text());
  }
  done->file_format_version = std::move(version);
  if (done->library_path.empty()) return std::unexpected(std::string("manifeste OpenXR invalide : library_path vide"));
  // With the manifest in /usr/share/openxr/1, "../../../lib/libx.so" becomes /usr/lib/libx.so. The
  // cleaning is purely textual and follows no symbolic links.
  std::filesystem::path lib(done->library_path);
  // A bare file name is looked up by the dynamic linker; a path with a
  // folder part is relative to the manifest.
  if (lib.is_relative() && done->library_path.find('/') != std::string::npos)
    done->library_path = (manifest_dir / lib).lexically_normal().string();
  return *done;
}

std::expected<RuntimeManifest, std::string> load_runtime_manifest(const std::filesystem::path& manifest) {
  auto text = files::read_file_whole(manifest);
  if (!text) return std::unexpected("manifeste OpenXR illisible : " + text.error());
  return read_runtime_manifest(*text, manifest.parent_path());
}

std::string no_runtime_text(const std::optional<std::string>& declared,
                            const std::vector<std::filesystem::path>& searched) {
  std::string detail;
  if (declared) {
    detail = " (runtime déclaré : " + *declared + ")";
  } else {
    // `searched` is used in this branch alone; when it is empty the sentence stops after "absent".
    detail = " (aucun runtime déclaré : XR_RUNTIME_JSON absent";
    for (std::size_t i = 0; i < searched.size(); ++i) detail += (i == 0 ? " et rien dans " : ", ") + searched[i].string();
    detail += ")";
  }
  std::string out = "\nQuorvane VR : aucun runtime OpenXR utilisable" + detail + ".\n";
  out += "\n";
  out += "Pour jouer avec un Meta Quest 3 sur ce PC :\n";
  out += "1. installer l'application « Meta Quest Link » (PC) et s'y connecter ;\n";
  out += "2. dans Meta Quest Link > Paramètres > Général : activer « Sources inconnues » et\n";
  out += "   cliquer « Définir Meta Quest Link comme runtime OpenXR actif » ;\n";
  out += "3. brancher le casque (câble USB-C, ou Air Link en Wi-Fi) et activer Link dans le casque ;\n";
  out += "4. relancer : quorvane --vr --course <dossier du parcours>   (ou --range)\n";
  out += "\n";
  out += "Autres runtimes possibles : SteamVR (avec Steam Link sur le casque), Virtual Desktop.\n";
  out += "Pour essayer sans casque : quorvane --vr-sim --range\n";
  out += "\n";
  return out;
}

}  // namespace quorvane::vr
