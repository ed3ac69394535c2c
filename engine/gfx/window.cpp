/*
 * Opens the SDL window and turns SDL events into the engine's own window and input state.
 * open_sdl_window fits the requested size to the screen and then records the size and scale it
 * really got. From then on handle_sdl_event writes each event into whichever resources the World
 * holds. SDL reports positions in points while Window keeps pixels, so the scale factor links the
 * two halves. GuiKeyFeed stands apart and delays some key releases by a frame.
 */
#include "engine/gfx/window.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <utility>

#include "engine/input.hpp"
#include "engine/world.hpp"

namespace engine {

// Shrinks a size to the usable area, keeps its proportions and never enlarges it. A 2560x1440
// request on 1280x1000 has ratios 0.5 and about 0.69; the smaller one wins and gives 1280x720. A
// usable size of zero means unknown and leaves the request as it is, apart from the minimum of 1.
std::pair<std::uint32_t, std::uint32_t> fit_to_display(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t usable_width, std::uint32_t usable_height) {
  width = std::max(1u, width);
  height = std::max(1u, height);
  if (usable_width == 0 || usable_height == 0) return {width, height};
  if (width <= usable_width && height <= usable_height) return {width, height};
  const double scale = std::min(double(usable_width) / width, double(usable_height) / height);
  // The cast rounds down, so a very flat window could lose a side: 4000x2 on 1000x500 scales to
  // 1000x0.5, and the clamp lifts that 0 back to 1.
  return {std::clamp(std::uint32_t(width * scale), 1u, usable_width),
          std::clamp(std::uint32_t(height * scale), 1u, usable_height)};
}

glm::vec2 window_point_to_pixels(glm::vec2 point, glm::vec2 scale_factor) { return point * scale_factor; }

// Pixels per point on each axis: 1280 points shown on 2560 pixels give 2.0. An axis without a
// usable size gives 1.0, which avoids a division by zero and leaves positions unscaled.
glm::vec2 scale_factor_of(glm::ivec2 points, glm::ivec2 pixels) {
  const auto axis = [](int p, int px) { return p > 0 && px > 0 ? float(px) / float(p) : 1.0f; };
  return {axis(points.x, pixels.x), axis(points.y, pixels.y)};
}

namespace {

// The window's size in pixels and its scale, read back from the platform.
void read_window_size(SDL_Window* w, Window& s) {
  glm::ivec2 points(0), pixels(0);
  SDL_GetWindowSize(w, &points.x, &points.y);
  SDL_Vulkan_GetDrawableSize(w, &pixels.x, &pixels.y);
  s.scale_factor = scale_factor_of(points, pixels);
  // Pixels are preferred and points are the fallback. If both are empty, width and height keep
  // what the caller stored, which is why both callers set them beforehand.
  if (pixels.x > 0 && pixels.y > 0) {
    s.width = std::uint32_t(pixels.x);
    s.height = std::uint32_t(pixels.y);
  } else if (points.x > 0 && points.y > 0) {
    s.width = std::uint32_t(points.x);
    s.height = std::uint32_t(points.y);
  }
}

}  // namespace

// Starts with a space so that it can be appended straight to a message, and is empty when SDL has
// nothing to say. Call it right after the failure, since a later SDL error replaces the text.
std::string sdl_words() {
  const char* words = SDL_GetError();
  if (words == nullptr || *words == '\0') return {};
  return std::string(" (SDL : ") + words + ")";
}

// On success the caller owns the returned window and has to destroy it. On failure `s` is left
// untouched.
std::expected<SDL_Window*, std::string> open_sdl_window(Window& s) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return std::unexpected("affichage indisponible : aucun écran n'est accessible à ce programme" + sdl_words());
  SDL_Rect usable{};
  // Without known bounds the zero rectangle makes fit_to_display keep the requested size.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
  // Negative sizes are raised to 0 before the cast, which would otherwise turn them into huge
  // unsigned ones.
  const auto [width, height] = fit_to_display(s.width, s.height, std::uint32_t(std::max(0, usable.w)),
                                              std::uint32_t(std::max(0, usable.h)));
  Uint32 flags = SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN | (s.resizable ? SDL_WINDOW_RESIZABLE : 0);
  SDL_Window* w = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width),
                                   int(height), flags);
  if (!w) {
    return std::unexpected(
        "fenêtre Vulkan impossible à ouvrir : aucun pilote Vulkan ne sait afficher dans une fenêtre, installez ou "
        "mettez à jour le pilote graphique" +
        sdl_words());
  }
  // Stored first as a fallback; read_window_size then overwrites them with the real pixels, which
  // differ on a scaled desktop.
  s.width = width;
  s.height = height;
  read_window_size(w, s);
  return w;
}

// Starts a frame and hands over the releases held back during the previous one. They are older
// than anything polled now, so the caller should deliver them before the new events. It must run
// once per frame, or the presses of earlier frames would go on delaying releases.
std::vector<SDL_Event> GuiKeyFeed::begin_frame() {
  down_this_frame.clear();
  return std::exchange(held, {});
}

// Says whether to deliver the event now. A release that follows its press within one frame is
// stored and answered with false, so that a reader looking at keys once per frame still sees the
// key down. If A goes down and up in frame 1, the press passes at once and the release comes out
// of begin_frame in frame 2. Other events pass straight through.
bool GuiKeyFeed::pass_now(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN) {
    down_this_frame.push_back(e.key.keysym.scancode);
    return true;
  }
  if (e.type == SDL_KEYUP &&
      std::find(down_this_frame.begin(), down_this_frame.end(), e.key.keysym.scancode) != down_this_frame.end()) {
    held.push_back(e);
    return false;
  }
  return true;
}

namespace {

// Names the key by its place on the keyboard, whatever the layout. The ranges rely on both enums
// listing these keys in the same unbroken order: SDL_SCANCODE_C is 2 past A and so becomes KeyA +
// 2.
KeyCode key_code(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return KeyCode(int(KeyCode::KeyA) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return KeyCode(int(KeyCode::Digit1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return KeyCode(int(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return KeyCode(int(KeyCode::Numpad1) + (sc - SDL_SCANCODE_KP_1));
  switch (sc) {
    // SDL places 0 after 9, on the main row and on the keypad alike, so the ranges starting at 1
    // cannot cover it.
    case SDL_SCANCODE_0: return KeyCode::Digit0;
    case SDL_SCANCODE_KP_0: return KeyCode::Numpad0;
    case SDL_SCANCODE_KP_PLUS: return KeyCode::NumpadAdd;
    case SDL_SCANCODE_KP_MINUS: return KeyCode::NumpadSubtract;
    case SDL_SCANCODE_KP_MULTIPLY: return KeyCode::NumpadMultiply;
    case SDL_SCANCODE_KP_DIVIDE: return KeyCode::NumpadDivide;
    case SDL_SCANCODE_KP_PERIOD: return KeyCode::NumpadDecimal;
    case SDL_SCANCODE_KP_ENTER: return KeyCode::NumpadEnter;
    case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
    case SDL_SCANCODE_RETURN: return KeyCode::Enter;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_TAB: return KeyCode::Tab;
    case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
    case SDL_SCANCODE_DELETE: return KeyCode::Delete;
    case SDL_SCANCODE_INSERT: return KeyCode::Insert;
    case SDL_SCANCODE_HOME: return KeyCode::Home;
    case SDL_SCANCODE_END: return KeyCode::End;
    case SDL_SCANCODE_PAGEUP: return KeyCode::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return KeyCode::PageDown;
    case SDL_SCANCODE_UP: return KeyCode::ArrowUp;
    case SDL_SCANCODE_DOWN: return KeyCode::ArrowDown;
    case SDL_SCANCODE_LEFT: return KeyCode::ArrowLeft;
    case SDL_SCANCODE_RIGHT: return KeyCode::ArrowRight;
    case SDL_SCANCODE_LSHIFT: return KeyCode::ShiftLeft;
    case SDL_SCANCODE_RSHIFT: return KeyCode::ShiftRight;
    case SDL_SCANCODE_LCTRL: return KeyCode::ControlLeft;
    case SDL_SCANCODE_RCTRL: return KeyCode::ControlRight;
    case SDL_SCANCODE_LALT: return KeyCode::AltLeft;
    case SDL_SCANCODE_RALT: return KeyCode::AltRight;
    case SDL_SCANCODE_LGUI: return KeyCode::SuperLeft;
    case SDL_SCANCODE_RGUI: return KeyCode::SuperRight;
    case SDL_SCANCODE_MINUS: return KeyCode::Minus;
    case SDL_SCANCODE_EQUALS: return KeyCode::Equal;
    case SDL_SCANCODE_LEFTBRACKET: return KeyCode::BracketLeft;
    case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::BracketRight;
    case SDL_SCANCODE_BACKSLASH: return KeyCode::Backslash;
    case SDL_SCANCODE_SEMICOLON: return KeyCode::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return KeyCode::Quote;
    case SDL_SCANCODE_GRAVE: return KeyCode::Backquote;
    case SDL_SCANCODE_COMMA: return KeyCode::Comma;
    case SDL_SCANCODE_PERIOD: return KeyCode::Period;
    case SDL_SCANCODE_SLASH: return KeyCode::Slash;
    case SDL_SCANCODE_NONUSBACKSLASH: return KeyCode::IntlBackslash;
    case SDL_SCANCODE_CAPSLOCK: return KeyCode::CapsLock;
    case SDL_SCANCODE_PRINTSCREEN: return KeyCode::PrintScreen;
    case SDL_SCANCODE_PAUSE: return KeyCode::Pause;
    default: return KeyCode::Unknown;
  }
}

// Names the key by what the layout makes of it: the key that key_code calls KeyQ gives the
// character "a" on a French layout. Left and right modifiers merge into one named key here, while
// key_code keeps them apart.
std::optional<Key> logical_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: return Key::named_key(NamedKey::Escape);
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::named_key(NamedKey::Enter);
    case SDLK_SPACE: return Key::named_key(NamedKey::Space);
    case SDLK_TAB: return Key::named_key(NamedKey::Tab);
    case SDLK_BACKSPACE: return Key::named_key(NamedKey::Backspace);
    case SDLK_DELETE: return Key::named_key(NamedKey::Delete);
    case SDLK_UP: return Key::named_key(NamedKey::ArrowUp);
    case SDLK_DOWN: return Key::named_key(NamedKey::ArrowDown);
    case SDLK_LEFT: return Key::named_key(NamedKey::ArrowLeft);
    case SDLK_RIGHT: return Key::named_key(NamedKey::ArrowRight);
    case SDLK_LSHIFT: case SDLK_RSHIFT: return Key::named_key(NamedKey::Shift);
    case SDLK_LCTRL: case SDLK_RCTRL: return Key::named_key(NamedKey::Control);
    case SDLK_LALT: case SDLK_RALT: return Key::named_key(NamedKey::Alt);
    default: break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F12) return Key::named_key(NamedKey(int(NamedKey::F1) + (k - SDLK_F1)));
  // Accepts printable Unicode code points. Keys without a character have SDLK_SCANCODE_MASK set in
  // their keycode and fall through to nullopt.
  if (k >= 32 && k < 0x110000 && !(k & SDLK_SCANCODE_MASK)) {
    // The layout's character for the key (without modifiers).
    char buf[5] = {};
    std::uint32_t c = std::uint32_t(k);
    // Encodes the code point as UTF-8 in one to four bytes, and the zeroed fifth byte ends the
    // string. For é, 0xE9, the second form gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    if (c < 0x80) buf[0] = char(c);
    else if (c < 0x800) { buf[0] = char(0xC0 | (c >> 6)); buf[1] = char(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) { buf[0] = char(0xE0 | (c >> 12)); buf[1] = char(0x80 | ((c >> 6) & 0x3F)); buf[2] = char(0x80 | (c & 0x3F)); }
    else { buf[0] = char(0xF0 | (c >> 18)); buf[1] = char(0x80 | ((c >> 12) & 0x3F)); buf[2] = char(0x80 | ((c >> 6) & 0x3F)); buf[3] = char(0x80 | (c & 0x3F)); }
    return Key::character(buf);
  }
  return std::nullopt;
}

// The two side buttons become Back and Forward; any further button gives nullopt and is ignored by
// the caller.
std::optional<MouseButton> mouse_button(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_X1: return MouseButton::Back;
    case SDL_BUTTON_X2: return MouseButton::Forward;
    default: return std::nullopt;
  }
}

}  // namespace

// Applies one event to the world. Each resource is optional, and an event whose resource is absent
// has no effect. Call it in the order SDL delivers events, since presses and releases change the
// same sets.
void handle_sdl_event(World& world, const SDL_Event& e) {
  auto* win = world.try_resource_mut<Window>();
  switch (e.type) {
    case SDL_QUIT:
      // Only records the wish to close; acting on it is left to whoever reads the flag.
      if (win) win->close_requested = true;
      break;
    case SDL_WINDOWEVENT:
      if (!win) break;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) win->close_requested = true;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // The event gives points; the pixels (and the desktop's scale, which
        // changes when the window moves to another screen) are asked for.
        win->width = std::uint32_t(std::max(1, e.window.data1));
        win->height = std::uint32_t(std::max(1, e.window.data2));
        // Replaces the point size stored just above with pixels. If the window can no longer be
        // found, the points stay.
        if (SDL_Window* w = SDL_GetWindowFromID(e.window.windowID)) read_window_size(w, *win);
      }
      // An empty cursor means the pointer is outside; the next motion or click fills it again.
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) win->cursor.reset();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) win->focused = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        win->focused = false;
        // Releases that happen while another window has the focus do not arrive here, so held keys
        // would otherwise stay pressed after switching away.
        if (auto* k = world.try_resource_mut<ButtonInput<KeyCode>>()) k->release_all();
        if (auto* k = world.try_resource_mut<ButtonInput<Key>>()) k->release_all();
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool down = e.type == SDL_KEYDOWN;
      if (auto* k = world.try_resource_mut<ButtonInput<KeyCode>>()) {
        // Keys missing from the table are all recorded as KeyCode::Unknown, whereas the logical
        // set below skips keys it cannot name.
        KeyCode c = key_code(e.key.keysym.scancode);
        down ? k->press(c) : k->release(c);
      }
      if (auto* k = world.try_resource_mut<ButtonInput<Key>>())
        if (auto l = logical_key(e.key.keysym.sym)) down ? k->press(*l) : k->release(*l);
      break;
    }
    case SDL_MOUSEMOTION:
      if (win) win->cursor = window_point_to_pixels(glm::vec2(float(e.motion.x), float(e.motion.y)), win->scale_factor);
      // Added up because several motions can arrive between two reads. The delta stays in SDL's
      // units and is not scaled like the cursor.
      if (auto* m = world.try_resource_mut<AccumulatedMouseMotion>()) m->delta += glm::vec2(e.motion.xrel, e.motion.yrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // A click with no motion before it (the pointer already there when
      // the window opened) still says where it was.
      if (win) win->cursor = window_point_to_pixels(glm::vec2(float(e.button.x), float(e.button.y)), win->scale_factor);
      if (auto* m = world.try_resource_mut<ButtonInput<MouseButton>>())
        if (auto b = mouse_button(e.button.button)) e.type == SDL_MOUSEBUTTONDOWN ? m->press(*b) : m->release(*b);
      break;
    case SDL_MOUSEWHEEL:
      // The precise values keep fractions of a notch from touchpads and fine wheels, which whole
      // steps would lose.
      if (auto* s = world.try_resource_mut<AccumulatedMouseScroll>())
        s->delta += glm::vec2(e.wheel.preciseX, e.wheel.preciseY);
      break;
    default: break;
  }
}

}  // namespace engine
