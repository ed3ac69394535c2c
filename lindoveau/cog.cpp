/*
 * Serves reads of a remote file from whole blocks kept in a map, so repeated or nearby reads fetch
 * a block once; a seek moves only the position.
 */
#include "lindoveau/cog.hpp"

#include <algorithm>
#include <cstring>

namespace lindoveau::cog {

Result<std::size_t> read(CogReader& reader, char* out, std::size_t n) {
  const std::uint64_t k = reader.position / block_size;
  auto it = reader.blocks.find(k);
  if (it == reader.blocks.end()) {
    auto bytes = http::get_range(reader.client, reader.url, k * block_size, k * block_size + block_size - 1);
    if (!bytes) return fail(bytes.error().full_text());
    it = reader.blocks.emplace(k, std::move(*bytes)).first;
  }
  const std::string& block = it->second;
  const std::uint64_t offset = reader.position % block_size;
  if (offset >= block.size()) return std::size_t{0};
  // At position 3 MiB, k is 1 and offset is 1 MiB, so at most 1 MiB is copied and a longer read
  // needs further calls.
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(block.size() - offset, n));
  std::memcpy(out, block.data() + offset, count);
  reader.position += count;
  return count;
}

void seek(CogReader& reader, std::uint64_t position) { reader.position = position; }

}  // namespace lindoveau::cog
