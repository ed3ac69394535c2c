#pragma once
// The primary window (SDL2) and the platform's events fed into the engine's
// input resources.

#include <glm/glm.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/render.hpp"

struct SDL_Window;
union SDL_Event;

namespace engine {

class World;

// Resource: the primary window's settings and state. Headless: no window;
// the frame is drawn off-screen at this size.
struct Window {
  std::string title = "Quorvane";  // UTF-8
  std::uint32_t width = 1280, height = 720;  // the drawn image's pixels
  PresentMode present_mode = PresentMode::AutoVsync;
  bool headless = false;
  bool resizable = true;
  std::optional<glm::vec2> cursor;  // pixels from the top-left; none outside
  bool focused = true;
  bool close_requested = false;  // set by the platform; the app exits unless a system clears it
  // Pixels per point of the desktop: above 1 on a scaled (HiDPI) desktop,
  // where the platform gives the pointer and the window's size in points.
  glm::vec2 scale_factor{1.0f, 1.0f};
};

// The pixels of a point of the window (the platform's pointer position) on a
// desktop of `scale_factor`.
glm::vec2 window_point_to_pixels(glm::vec2 point, glm::vec2 scale_factor);
// Pixels per point from the window's size in points and its drawable size in
// pixels, as the platform gives them; 1 where either is unknown.
glm::vec2 scale_factor_of(glm::ivec2 points, glm::ivec2 pixels);

// The size to open a window of `width` × `height` at on a display whose
// usable area is `usable_width` × `usable_height`: unchanged when it fits,
// else scaled down (keeping its shape) to fit, since pixels beyond the screen
// are drawn for nobody. An unknown area (0) leaves the size alone.
std::pair<std::uint32_t, std::uint32_t> fit_to_display(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t usable_width, std::uint32_t usable_height);

// What SDL said of its last failure, after the French reason that comes
// first: " (SDL : <its words>)", or nothing when it said nothing.
std::string sdl_words();

// SDL's video system and a window with Vulkan support, sized to fit the
// display; the size it really got is written back into `settings`. Fails
// with a French text (no display, no Vulkan-capable video driver).
std::expected<SDL_Window*, std::string> open_sdl_window(Window& settings);

// Key events for the GUI toolkit, which reads key states once a frame: a key
// pressed and released between two frames (a quick tap on a slow frame, or a
// scripted key) would never be seen down. Its release is held back to the
// next frame. `now` gets what the toolkit reads this frame.
struct GuiKeyFeed {
  std::vector<SDL_Event> held;               // releases for the next frame
  std::vector<std::int32_t> down_this_frame;  // scancodes pressed since the last frame
  // Starts a frame's events: last frame's held releases come first.
  std::vector<SDL_Event> begin_frame();
  // Whether the toolkit gets `event` now (else it is held for the next frame).
  bool pass_now(const SDL_Event& event);
};

// Feeds one SDL event into the input resources and the Window resource.
void handle_sdl_event(World& world, const SDL_Event& event);

}  // namespace engine
