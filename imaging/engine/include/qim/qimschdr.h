// qimschdr: the format plug-in registry with qimImport and qimExport, view
// adoption with tool plug-ins (".tll") and the per-picture action history.
#pragma once

#include "qim/qimplugin.h"

#define QIMSCHDR_API LH_EXPORT

// Tool events.
constexpr int32_t QTE_OPEN = 1;
constexpr int32_t QTE_CLOSE = 2;
constexpr int32_t QTE_ACTIVATE = 3;
constexpr int32_t QTE_DEACTIVATE = 4;
constexpr int32_t QTE_LBUTTONDOWN = 5;
constexpr int32_t QTE_MOUSEMOVE = 6;
constexpr int32_t QTE_LBUTTONUP = 10;
constexpr int32_t QTE_UNDO = 11;
constexpr int32_t QTE_REDO = 12;
constexpr int32_t QTE_DISCARD = 13;
constexpr int32_t QTE_REAPPLY = 14;
constexpr int32_t QTE_DESCRIBE = 100;

struct QimToolInstance;

// The record a tool receives. Pointers are pointer-sized here.
struct QimToolEvent {
    QimView* view;
    QimToolInstance* tool;
    int32_t code;
    int32_t reserved3;
    int32_t value;  // x of a mouse event; 1 for a forced deactivation
    int32_t y;
    int32_t reserved6;
    intptr_t data;  // action data, or the record QTE_DESCRIBE fills
};

typedef int32_t (*QimToolProc)(QimToolEvent* event);
// The one export of a tool plug-in.
typedef int32_t (*QimToolInfoProc)(int32_t index, QimToolProc* procOut, void* infoOut);

// The record QTE_DESCRIBE fills: the library path, the info answer, then
// what the tool describes itself with.
constexpr int32_t QIM_DESCRIBE_PATH = 0;
constexpr int32_t QIM_DESCRIBE_ANSWER = 260;
constexpr int32_t QIM_DESCRIBE_INFO = 264;

extern "C" {

// Format plug-ins
QIMSCHDR_API void qimImport(QimView* view);
QIMSCHDR_API void qimExport(QimView* view, const char* path);

// Views, callbacks and events
QIMSCHDR_API int32_t qimAdoptSchdr(QimView* view);
QIMSCHDR_API int32_t qimAddCallBack(QimView* view, QimViewProc proc, uintptr_t user);
QIMSCHDR_API int32_t qimRemoveCallBack(QimView* view, QimViewProc proc);
QIMSCHDR_API int32_t qimEventProc(QimView* view, uint32_t msg, WPARAM wParam, LPARAM lParam);
QIMSCHDR_API int32_t qimEventProcRawMsg(QimView* view, uint32_t code, WPARAM wParam, LPARAM lParam);
QIMSCHDR_API int32_t qimSendEvent(QimToolEvent* event);

// Tools
QIMSCHDR_API QimToolInstance* qimOpenTool(const qimStr* name);
QIMSCHDR_API int32_t qimActivateTool(QimToolInstance* tool, QimView* view);
QIMSCHDR_API void qimCloseTool(QimToolInstance* tool);
QIMSCHDR_API void qimLinkTool(QimToolInstance* tool, QimToolInstance* behind);
QIMSCHDR_API int32_t qimGetToolParam(QimToolInstance* tool, int32_t id, void* buf, int32_t size);
QIMSCHDR_API void qimSetToolParam(QimToolInstance* tool, int32_t id, const void* data, int32_t size);

// Action history
QIMSCHDR_API void qimSchRegisterAction(QimView* view, intptr_t data);
QIMSCHDR_API void qimSchDeletePicture(QimPicture* picture);

}  // extern "C"
