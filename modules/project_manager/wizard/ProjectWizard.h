// The project wizard: the modal screen "proj_wizard" (full) or
// "proj_wizard_mini" (short) that offers the project types, the greeting-card
// and collage programs, the recent projects and, in the full form, the other
// creator programs. Its labels, tile strips and window outline are made when
// the dialog is created and go when its screen closes.
#pragma once

#include "project_engine/ProjectModule.h"
#include "win32.h"

#include <string>
#include <vector>

namespace project {

class TemplateGrid;

inline constexpr const char* kLabelClass = "TransparentWndeX";
inline constexpr COLORREF kNoShowTextColour = 0x434343;

// Runs the wizard modally over `owner`: the full one when `full` is nonzero.
int RunProjectWizard(HWND owner, int full);

// Event-table handlers of both wizard screens.
int OnWizardCreated(WPARAM dialog, LPARAM);
int OnWizardMiniCreated(WPARAM dialog, LPARAM);
int OnWizardClosed(WPARAM, LPARAM);
int OnWizardClose(WPARAM, LPARAM);
int OnWizardCalendar(WPARAM, LPARAM);
int OnWizardPhotoBook(WPARAM, LPARAM);
int OnWizardGreetingCard(WPARAM, LPARAM);
int OnWizardKrv(WPARAM, LPARAM);
int OnWizardCollage(WPARAM, LPARAM);
int OnWizardLeft(WPARAM, LPARAM);
int OnWizardRight(WPARAM, LPARAM);
int OnWizardBackward(WPARAM, LPARAM);
int OnWizardForward(WPARAM, LPARAM);
int OnWizardNoShow(WPARAM, LPARAM state);

// A recent project's tile was double-clicked: the wizard closes and the
// project opens in its module, unless the current project stays unsaved.
void WizardOpenProject(const char* path);

// The open wizard's dialog window, its strips and labels; null or empty while none is open.
HWND WizardDialog();
TemplateGrid* WizardRecentGrid();
TemplateGrid* WizardCreatorGrid();
std::vector<HWND> WizardLabels();
// The 52 corners of the wizard's window outline.
std::vector<POINT> WizardOutline(int full);

// The settings file of a project type ("<type>.ini" in its folder of the user
// data folder), by the type's name; "" for a type the wizard does not know.
std::string TypeSettingsFile(ProjectModule* module);

// A text of the resource library, with the wizard's own words for those it lacks.
void WizardText(int id, char* out, int size);

}  // namespace project
