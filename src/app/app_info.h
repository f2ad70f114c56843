#pragma once

namespace corvanta::app {

// Application metadata.
inline constexpr const char* kAppId = "io.corvanta.reader";
inline constexpr const char* kAppName = "Corvanta.exe";
inline constexpr const char* kAppDisplayName = "Corvanta";
inline constexpr const char* kMetaVersion = "1.0.0";
inline constexpr int kMetaBuild = 27;
// What the user sees as the program's version.
inline constexpr const char* kVersion = "1.0.5";
inline constexpr const char* kBuild = "1";
// Folder below the per-user configuration folder that holds plugins, their data and settings.
inline constexpr const char* kConfigFolder = "corvanta";
inline constexpr const char* kWindowTitle = "Corvanta Tab Reader";

} // namespace corvanta::app
