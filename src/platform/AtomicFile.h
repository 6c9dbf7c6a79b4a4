// Whole files read and written: replacement never leaves a half-written file (the text goes to a
// temporary file beside the target, which is then renamed over it). Any thread; none throws.
#pragma once

#include <string>

namespace platform {

// Replaces the file at path with text. An existing file keeps its permission bits; a new one is
// readable by its owner only, as settings files may hold passwords. A symbolic link is followed, so
// the link stays and its target is replaced. Returns false on any error; the old file is then
// untouched and no temporary file is left behind.
bool ReplaceFileContents(const std::string& path, const std::string& text);

// Creates the file at path with text, readable by its owner only, unless a file of that name
// exists. Readers never see it half-written. Returns false when it exists or on any error.
bool CreateFileContents(const std::string& path, const std::string& text);

// Reads a whole regular file into text. Returns false (text empty) when it is missing, not a
// regular file (a folder, a pipe that could block) or cannot be read.
bool ReadFileContents(const std::string& path, std::string& text);

} // namespace platform
