# Graphics, window, GUI toolkit and audio output: the engine_gfx library.
# Kept apart from the headless core so that game logic and its tests build
# without SDL2 or Vulkan.
find_package(Vulkan)
find_package(SDL2 CONFIG)
find_package(PNG)
find_package(PkgConfig)
find_program(GLSLC glslc)
if(PkgConfig_FOUND)
  pkg_check_modules(IMGUI IMPORTED_TARGET imgui)
endif()

if(NOT Vulkan_FOUND OR NOT SDL2_FOUND OR NOT PNG_FOUND OR NOT GLSLC OR NOT IMGUI_FOUND)
  message(FATAL_ERROR "Vulkan, SDL2, libpng, glslc ou imgui introuvable : lancez scripts/install-deps")
endif()

# engine_embed_shaders(<target> <source dir> <shader files...>)
# Compiles each GLSL file to SPIR-V with glslc at build time into
# <binary dir>/shaders/<name>.<stage>.inc, a list of 32-bit words to embed with
#   static const std::uint32_t words[] = {
#   #include "shaders/<name>.<stage>.inc"
#   };
# Shaders may #include files of engine/shaders.
function(engine_embed_shaders target)
  set(_outs)
  foreach(src IN LISTS ARGN)
    get_filename_component(_name ${src} NAME)
    set(_out ${CMAKE_CURRENT_BINARY_DIR}/shaders/${_name}.inc)
    add_custom_command(
      OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/shaders
      COMMAND ${GLSLC} --target-env=vulkan1.3 -O -mfmt=num
              -I ${PROJECT_SOURCE_DIR}/engine/shaders -MD -MF ${_out}.d -o ${_out} ${src}
      DEPENDS ${src}
      DEPFILE ${_out}.d
      COMMENT "glslc ${_name}"
      VERBATIM)
    list(APPEND _outs ${_out})
  endforeach()
  target_sources(${target} PRIVATE ${_outs})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

file(GLOB _gfx_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gfx/*.cpp)
# Audio output is its own small library so that game code can play sounds
# without linking the renderer.
file(GLOB _audio_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gfx/audio*.cpp)
list(FILTER _gfx_sources EXCLUDE REGEX "/gfx/audio[^/]*\\.cpp$")
add_library(engine_audio STATIC ${_audio_sources})
target_include_directories(engine_audio PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(engine_audio PUBLIC engine SDL2::SDL2)
# The GUI toolkit's back ends come from its Debian package. The Vulkan one is
# built from the package's source with our small patch applied at build time
# (gfx/imgui/imgui_impl_vulkan_textures.patch): each draw command binds its own
# texture, so the GUI can show images besides its font atlas.
set(_imgui_backends /usr/share/doc/libimgui-dev/examples/backends)
find_program(PATCH_TOOL patch REQUIRED)
set(_imgui_vk ${CMAKE_CURRENT_BINARY_DIR}/imgui/imgui_impl_vulkan.cpp)
set(_imgui_vk_patch ${CMAKE_CURRENT_SOURCE_DIR}/gfx/imgui/imgui_impl_vulkan_textures.patch)
add_custom_command(
  OUTPUT ${_imgui_vk}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/imgui
  COMMAND ${CMAKE_COMMAND} -E copy ${_imgui_backends}/imgui_impl_vulkan.cpp ${_imgui_vk}
  COMMAND ${PATCH_TOOL} -s ${_imgui_vk} ${_imgui_vk_patch}
  DEPENDS ${_imgui_backends}/imgui_impl_vulkan.cpp ${_imgui_vk_patch}
  COMMENT "imgui_impl_vulkan.cpp (patched)"
  VERBATIM)
add_library(engine_gfx STATIC ${_gfx_sources} ${_imgui_vk}
  ${_imgui_backends}/imgui_impl_sdl.cpp)
set_source_files_properties(${_imgui_vk} ${_imgui_backends}/imgui_impl_sdl.cpp
  PROPERTIES COMPILE_OPTIONS "-w")
target_include_directories(engine_gfx PUBLIC ${PROJECT_SOURCE_DIR} /usr/include/imgui /usr/include/imgui/backends)
# Vulkan structures are written {sType} and filled field by field.
target_compile_options(engine_gfx PRIVATE -Wno-missing-field-initializers)
target_link_libraries(engine_gfx PUBLIC engine_audio engine common Vulkan::Vulkan SDL2::SDL2 PNG::PNG PkgConfig::IMGUI
  openxr_loader)  # headsets: the Khronos OpenXR loader
file(GLOB _gfx_shaders CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/shaders/*.vert ${CMAKE_CURRENT_SOURCE_DIR}/shaders/*.frag)
engine_embed_shaders(engine_gfx ${_gfx_shaders})

if(QUORVANE_TESTS)
  file(GLOB _gfx_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gfx/*_test.cpp)
  if(_gfx_tests)
    add_executable(engine_gfx_tests ${_gfx_tests})
    target_link_libraries(engine_gfx_tests PRIVATE engine_gfx GTest::gtest GTest::gmock GTest::gtest_main)
    file(GLOB _gfx_test_shaders CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/gfx/shaders/*.vert ${CMAKE_CURRENT_SOURCE_DIR}/tests/gfx/shaders/*.frag
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/gfx/shaders/*.geom)
    if(_gfx_test_shaders)
      engine_embed_shaders(engine_gfx_tests ${_gfx_test_shaders})
    endif()
    target_compile_definitions(engine_gfx_tests PRIVATE
      QUORVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/gfx/data"
      QUORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Headless by default: lavapipe when no GPU driver answers, no display,
    # no sound card.
    gtest_discover_tests(engine_gfx_tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300
                 ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
    # The same scene in a real window on a virtual X server, when there is one.
    # It counts frames, not time; the limit is generous for a loaded machine.
    find_program(XVFB_RUN xvfb-run)
    if(XVFB_RUN)
      quorvane_xvfb_command(_xvfb 1280x1024)
      add_test(NAME engine_gfx_window_xvfb
        COMMAND ${_xvfb} $<TARGET_FILE:engine_gfx_tests> --gtest_filter=WindowTest.*
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(engine_gfx_window_xvfb PROPERTIES TIMEOUT 900 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
    endif()
  endif()
endif()
