#pragma once

#include "core/error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Reading a score file from disk without trusting its size or content: the first bytes are
// checked before the rest is read, and nothing past the size cap is read at all.
namespace corvanta::song {

// Bytes that decide whether data can be a score: the version text of a binary file.
inline constexpr std::size_t kScoreHeaderBytes = 31;

// Checks the first bytes of a file as the score reader would: a ZIP, BCFZ or BCFS container, or
// a GP3–GP5 version text. `head` holds up to kScoreHeaderBytes bytes; `wholeFile` says that it
// is the whole file (so fewer bytes mean the file is too small). Errors are the reader's own
// texts.
core::Status checkScoreHeader(std::span<const std::uint8_t> head, bool wholeFile);

// "score too large: the file holds more than N bytes".
core::Error fileTooLarge(std::uint64_t maxBytes);

// Reads a score file: refuses it when its header is not a score's (reader's error texts) or when
// it holds more than `maxBytes` ("score too large: ..."); a device that never ends stops at the
// cap. A failure of the system is its description ("No such file or directory").
core::Result<std::vector<std::uint8_t>> readScoreFile(const std::string& path,
                                                      std::uint64_t maxBytes);

// True when an error of readScoreFile is about the content (header or size), which callers
// report as the reader's error, rather than a failure of the system to read the file.
bool isContentError(const core::Error& e);

} // namespace corvanta::song
