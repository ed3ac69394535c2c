// Builds small GLB files by hand for the model reader's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quorvane::travel::testing {

// Writes the low byte first, the byte order GLB requires, whatever the host's own order: 2 becomes
// 02 00 00 00.
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Copies the bit pattern through memcpy, because a cast would convert the value and turn 0.5 into
// 0.
inline void put_f32(std::vector<std::uint8_t>& out, float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  put_u32(out, bits);
}

// Header, JSON chunk (padded with spaces to 4 bytes), BIN chunk.
inline std::vector<std::uint8_t> make_glb(std::string json, const std::vector<std::uint8_t>& bin) {
  while (json.size() % 4 != 0) json.push_back(' ');
  std::vector<std::uint8_t> out{'g', 'l', 'T', 'F'};
  put_u32(out, 2);
  // The total counts the 12-byte file header, two 8-byte chunk headers and both payloads, so the
  // JSON must already be padded. With 100 bytes of JSON and the 84 of triangle_bin it is 212.
  put_u32(out, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  put_u32(out, static_cast<std::uint32_t>(json.size()));
  put_u32(out, 0x4E4F534A);
  out.insert(out.end(), json.begin(), json.end());
  // The binary payload gets no padding here, so callers pass a multiple of 4 bytes to keep the
  // chunk aligned.
  put_u32(out, static_cast<std::uint32_t>(bin.size()));
  put_u32(out, 0x004E4942);
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

// One triangle: 3 positions (36 bytes at 0), 3 normals (36 at 36), 3 u32 indices (12 at 72).
inline std::vector<std::uint8_t> triangle_bin(std::uint32_t last_index = 2) {
  std::vector<std::uint8_t> bin;
  const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (float f : pos) put_f32(bin, f);
  // All three corners share the normal (0, 0, 1), which matches the counter-clockwise winding of
  // the positions in the XY plane.
  for (int i = 0; i < 3; ++i) {
    put_f32(bin, 0);
    put_f32(bin, 0);
    put_f32(bin, 1);
  }
  put_u32(bin, 0);
  put_u32(bin, 1);
  // With three positions, 2 is the highest valid index; passing 3 or more yields an out-of-range
  // mesh.
  put_u32(bin, last_index);
  return bin;
}

// Accessors 0 positions, 1 normals, 2 indices over views 0..2 of triangle_bin.
inline std::string triangle_accessors(const std::string& index_type = "5125") {
  // The index type is pasted in as a bare JSON number. Changing it alters only the declaration:
  // the data stays three 32-bit values.
  return R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":36},{"buffer":0,"byteOffset":72,"byteLength":12}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},{"bufferView":1,"componentType":5126,"count":3,"type":"VEC3"},{"bufferView":2,"componentType":)" +
         index_type + R"(,"count":3,"type":"SCALAR"}])";
}

inline std::string triangle_mesh(const std::string& name, int material = 0) {
  // The name is inserted without JSON escaping, so it must hold no quotes or backslashes.
  return R"({"name":")" + name + R"(","primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,"material":)" +
         std::to_string(material) + "}]}";
}

// A complete cart model: three meshes sharing the triangle, six nodes.
inline std::string cart_json(const std::string& wheel_fr_rotation = "[0,1,0,0]", bool with_eye = true) {
  std::string nodes = R"({"name":"wheel_fl","translation":[-0.5,0.23,-0.8]},{"name":"wheel_fr","translation":[0.5,0.23,-0.8],"rotation":)" +
                      wheel_fr_rotation +
                      R"(},{"name":"wheel_rl","translation":[-0.5,0.23,0.8]},{"name":"wheel_rr","translation":[0.5,0.23,0.8],"rotation":[0,1,0,0]},{"name":"steering","translation":[-0.3,1.0,-0.4],"rotation":[0.3,0,0,0.95]})";
  // The eye node comes last and brings its own comma, so leaving it out still gives valid JSON.
  if (with_eye) nodes += R"(,{"name":"eye","translation":[-0.3,1.5,0.2],"rotation":[0,1,0,0]})";
  return "{\"asset\":{\"version\":\"2.0\"}," + triangle_accessors() +
         R"(,"materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.5,0.25,1,0.2]}}],"meshes":[)" +
         triangle_mesh("body") + "," + triangle_mesh("wheel") + "," + triangle_mesh("steering") + "],\"nodes\":[" +
         nodes + "]}";
}

}  // namespace quorvane::travel::testing
