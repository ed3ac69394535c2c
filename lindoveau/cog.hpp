// A readable and seekable view of one remote file, fetched in 2 MiB blocks
// with HTTP range requests (through the client's disk cache) and kept in
// memory for as long as the reader lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "lindoveau/error.hpp"
#include "lindoveau/http.hpp"

namespace lindoveau::cog {

inline constexpr std::uint64_t block_size = std::uint64_t{1} << 21;

struct CogReader {
  std::string url;
  const http::HttpClient& client;
  std::map<std::uint64_t, std::string> blocks;  // every block fetched so far
  std::uint64_t position = 0;
};

// Reads up to n bytes at the position, never across a block boundary;
// returns the count, 0 at the end of the file. A failed fetch is an error
// whose message is the fetch error's whole chain.
Result<std::size_t> read(CogReader& reader, char* out, std::size_t n);
// Only sets the position; nothing is fetched until a read.
void seek(CogReader& reader, std::uint64_t position);

}  // namespace lindoveau::cog
