// The selection tools' panel ("ed_select"): the five tools (rectangle,
// circle, polygon, magic wand, magnetic lasso), the soft-edge width (slider
// and number field, 0..100) and select all, inverse and deselect. The tools
// themselves run in the photo canvas; the panel chooses the tool and width.
#pragma once

#include "EnhanceOptionPanel.h"
#include "ScrollEdit.h"

namespace enhance {

class SelectionPanel : public EnhanceOptionPanel {
public:
    static constexpr int kMaxSoftEdge = 100;
    static constexpr int kFieldChars = 10;

    SelectionPanel();
    ~SelectionPanel() override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnControlNotify(UINT code, const char* name, int value) override;
    int OnEditChange(HWND edit) override;
    int Layout(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    void Reset(int, int) override;
    void Refresh() override;
    void EnableControl(const char* name, int flag) override { EnableNamed(name, flag); }

    int ToolIndex() const { return tool_; }
    HWND Field() const { return field_.Edit(); }
    int SoftEdge() const;

protected:
    void DecorateBackground(HGLOBAL dib) override;

private:
    void enableAll(int on);
    void followSelection();
    void showValue(int value);

    ScrollEdit field_;
    PanelPlace fieldPlace_;
    int tool_ = 0;
    int updating_ = 0;
};

}  // namespace enhance
