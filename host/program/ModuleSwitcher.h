// The module-switch buttons of the command bar. The host owns them through a
// module of its own (id 7, never current): in every loaded module's row of
// the bar it registers one button for each loaded module of the order 1, 2,
// 10, 9, 6, 11, keyed {7, row module, position in the order} as the director
// presses them, so the current module's own button shows pressed. A click
// switches to the button's module. The pictures, caption included, are drawn
// at build time into "UI_Framework\switch\".
#pragma once

#include "director/Module.h"

namespace host {

inline constexpr long kSwitcherModuleId = 7;

class ModuleSwitcher : public Module {
public:
    long GetRegID() override { return kSwitcherModuleId; }
    void FinishLoad() override;
    long Interface(unsigned int message, unsigned int subCode, long w, long l) override;

protected:
    // The switcher is never the current module.
    int AllowActivate(Module*) override { return 0; }
};

// Makes and registers the switcher unless module 7 exists; before FinishLoad.
void RegisterModuleSwitcher();
// The picture file of a button: "<folder>\UI_Framework\switch\m<id>_<look>.bmp"
// (look 0 plain, 1 pointer over, 2 pressed; the mask adds "m").
void SwitchPicturePath(char* out, long module, int look, bool mask);

}  // namespace host
