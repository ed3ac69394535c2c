/* Preloaded into the game by the bench scripts: stamps every picture the
 * Vulkan driver sends to the X server (one xcb_put_image per frame with the
 * software device) as a line of seconds in FRAME_STAMPS, and, when FRAME_GAME
 * names the program, the time the game's process started in FRAME_START (not
 * the X server's nor the wrappers'). Built by the scripts with
 * cc -shared -fPIC -O1 -o frame_stamps.so frame_stamps.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct {
  unsigned int sequence;
} cookie;
typedef cookie (*put_fn)(void*, uint8_t, uint32_t, uint32_t, uint16_t, uint16_t, int16_t, int16_t, uint8_t,
                         uint8_t, uint32_t, const uint8_t*);

static void stamp(FILE* out) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  fprintf(out, "%ld.%09ld\n", (long)ts.tv_sec, ts.tv_nsec);
  fflush(out);
}

cookie xcb_put_image(void* c, uint8_t format, uint32_t drawable, uint32_t gc, uint16_t w, uint16_t h, int16_t x,
                     int16_t y, uint8_t pad, uint8_t depth, uint32_t len, const uint8_t* data) {
  static put_fn real;
  static FILE* out;
  if (!real) real = (put_fn)dlsym(RTLD_NEXT, "xcb_put_image");
  if (!out && getenv("FRAME_STAMPS")) out = fopen(getenv("FRAME_STAMPS"), "w");
  if (out) stamp(out);
  return real(c, format, drawable, gc, w, h, x, y, pad, depth, len, data);
}

__attribute__((constructor)) static void started(void) {
  extern char* program_invocation_short_name;
  const char* game = getenv("FRAME_GAME");
  const char* path = getenv("FRAME_START");
  if (!game || !path || strcmp(program_invocation_short_name, game) != 0) return;
  FILE* out = fopen(path, "w");
  if (!out) return;
  stamp(out);
  fclose(out);
}
