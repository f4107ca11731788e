// Where the support library behaves differently in each module: the module
// chooses its settings when it attaches; without a choice the defaults hold.
#pragma once

struct SupportVariant {
    // 1: check and radio buttons take a disabled image as their own state
    // (after the pressed one); 0: every state other than 1 becomes 1.
    int fullButtonStates;
    // 1: the control-panel reader loads the items of "Content" elements at
    // once; 0: they load when the user opens them.
    int panelReadsContent;
    // Thumbnail cell border: min(width, height) / divisor + add.
    int thumbBorderDivisor;
    int thumbBorderAdd;
    // 1: a composite button without parts takes its state count from its
    // icon (or image 30); 0: it counts its parts only.
    int stateCountFromIcon;
    // The splitter bar: its outline follows the pointer only once it moved
    // this far (0: any move), and a drag shorter than that reports 0.
    int splitterDeadZone;
    // The hint bubble's text (a resource string) and the region part that
    // shapes it.
    int hintTextId;
    int hintRegionPart;
    // 1: a screen's maximise maximises the screen window itself and moves its
    // owner onto the desktop's icon view (the whole desktop when there is
    // none); restoring moves the owner back onto the restored screen. 0: the
    // owner is maximised and the screen laid over it.
    int maximizeOntoDesktop = 0;
};

// The create module's settings, which hold until a module chooses others.
inline constexpr SupportVariant kDefaultSupportVariant = {0, 0, 60, 2, 1, 0, 600, 17};

// Keeps a copy; null restores the defaults.
void SetSupportVariant(const SupportVariant* variant);
const SupportVariant& GetSupportVariant();
