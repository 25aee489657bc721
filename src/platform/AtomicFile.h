#pragma once
// Writing a file so that a crash or a power cut leaves the old file or the whole new one,
// never half of it: written beside, synced, renamed into place, and the folder synced.

#include <filesystem>
#include <string_view>

namespace luma {

// Throws std::runtime_error ("cannot write <file>: why") and leaves nothing beside when it
// cannot; the file keeps what it held then.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Makes a new directory entry survive a power cut, not only the file's contents.
void syncDirectory(const std::filesystem::path& dir);

// The device and inode that name this file or folder now (false when there is none): a
// file deleted or made anew under the same name has another.
bool fileIdentity(const std::filesystem::path& path, unsigned long long& device, unsigned long long& inode);

}  // namespace luma
