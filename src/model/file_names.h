#pragma once
// File names as users type them, mapped onto this system: "\" and "/" both
// separate directories, a leading drive letter and colon stands for the root,
// and each name is matched case-insensitively against what exists.
#include <filesystem>
#include <string>
#include <string_view>

namespace nodlux {

// The current directory as the prompt proposes it: "/" separators and a
// trailing "/".
std::string DirectoryText(const std::filesystem::path& directory);

// Checks and completes a typed name: the file-name part (after the last
// separator) is cut at its first "." and must hold only letters, digits and
// ! # - @ _ ~, and a non-empty text must end in a name. A non-empty result gets "." and the
// extension, also when it was refused. Returns whether the name is valid.
bool CompleteFileName(std::string& name, std::string_view extension);

// The path a typed text names; relative texts start in base.
std::filesystem::path ResolveUserPath(std::string_view text, const std::filesystem::path& base);

} // namespace nodlux
