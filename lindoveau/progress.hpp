// Progress lines of the generator on the process's error stream. Writing
// them may fail (stream closed, pipe whose reader has gone): the line is
// then lost and the generation goes on.
#pragma once

#include <string_view>

namespace lindoveau::progress {

// Writes the line and a line feed to the error stream; false when it could
// not be written. Never raises a signal or an error.
bool write_line(std::string_view line);
// Same on any file descriptor.
bool write_line_to(int fd, std::string_view line);

}  // namespace lindoveau::progress
