// The maker's separate creator programs: the greeting-card and collage
// programs named in "Project.set", and every other program registered under
// the maker's machine-wide key, found by their "AppName" values and started
// as processes of their own with the user's photos as arguments.
#pragma once

#include "win32.h"

#include <string>
#include <vector>

namespace project {

enum class Creator { GreetingCard, Collage };

// The machine-wide key the programs register under.
inline constexpr const char* kCreatorKey = "SOFTWARE\\Brelvix\\";
// Programs listed for the creator strip at most.
inline constexpr int kMaxCreatorPrograms = 100;
// Photos handed to one program at most; the rest are left out.
inline constexpr int kMaxCreatorPhotos = 64;
// The registry walk goes no deeper and visits no more keys than this.
inline constexpr int kMaxCreatorKeyDepth = 8;
inline constexpr int kMaxCreatorKeys = 2000;

// Looks the program up under its product name ([VTX] or [MTG] RegName of
// "Project.set", else "Cardsmith" or "Montagist"): 1 when found, its path kept.
int FindCreator(Creator which);
// The path the last successful FindCreator kept, or "".
const char* CreatorPath(Creator which);
// Starts the program found before: without photos when one of its windows
// ([VTX]/[MTG] "window"/"class" 1..19) is open already. 1 when started.
int StartCreator(Creator which);
// Every registered program outside the host program's folder, except the
// greeting-card program's own key, at most `limit`.
std::vector<std::string> ListCreatorPrograms(int limit = kMaxCreatorPrograms);
// Starts a listed program with the photos; 1 when started.
int StartListedProgram(const char* path);
// The photos a program receives: those handed to the project manager when
// its activation showed the wizard, else the current project module's.
std::vector<std::string> PhotosForCreator();
// Starts `path` with each photo as one argument, at most kMaxCreatorPhotos of
// them, through an argument vector (no shell). 1 when the process started.
int LaunchCreatorProgram(const char* path, const std::vector<std::string>& photos);

}  // namespace project
