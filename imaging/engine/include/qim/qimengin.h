// qimengin: blocks, layers and their properties, reduced copies, pictures and
// views. Flat exports; handles are the addresses of the records in records.h.
// Failures raise the QERR_ codes of qimpltfm.h; calls that hold something
// release it and raise the same code again.
#pragma once

#include "qim/qimpltfm.h"
#include "qim/records.h"

// Used with C linkage below, so the exported names carry no parameter types: a caller built
// against an older signature still links and then passes the wrong arguments. Rebuild the callers
// whenever a parameter changes.
#define QIMENGIN_API LH_EXPORT

extern "C" {

// Blocks. Block pointers address the data (QimBlockInfo); only
// qimCopyBlockData takes a block handle.
QIMENGIN_API QimBlockInfo* qimCreateBlock(int32_t size, int32_t reserved);
QIMENGIN_API void qimDeleteBlock(QimBlockInfo* block);
QIMENGIN_API void qimAttachBlock(QimBlockInfo* block, QimLayer* layer);
QIMENGIN_API void qimDetachBlock(QimBlockInfo* block);
// Pair each lock with qimUnlockBlock on the pointer returned here. Failures arrive as exceptions,
// not results, so a caller that holds a lock has to release it on that path as well.
QIMENGIN_API QimBlockInfo* qimLockBlockByPos(QimLayer* layer, int32_t x, int32_t y, int32_t reserved);
QIMENGIN_API QimBlockInfo* qimLockBlockByIndex(QimLayer* layer, int32_t n);
QIMENGIN_API void qimUnlockBlock(QimBlockInfo* block);
QIMENGIN_API int32_t qimGetBlockSize(QimBlockInfo* block);
// Hands back a block pointer; carry on with that one instead of the argument.
QIMENGIN_API QimBlockInfo* qimSetBlockSize(QimBlockInfo* block, int32_t size);
QIMENGIN_API HANDLE qimGetBlockHeap(void);
// The grid's dimensions come back through columns and rows, because the result is already taken by
// the map's handle.
QIMENGIN_API QHANDLE qimCreateRectBlkMap(QimLayer* layer, const RECT* rect, int32_t* columns, int32_t* rows);
QIMENGIN_API void qimCopyBlockData(uint8_t* buffer, const RECT* rect, QimBlockHeader* block, int32_t direction);
QIMENGIN_API int32_t qimCreateTiledBlocks(QimLayer* layer, uint32_t depth);

// Text blocks (block pointers of kind QBK_TEXT)
QIMENGIN_API QimBlockInfo* qimCreateTextBlock(const RECT* rect);
QIMENGIN_API QimBlockInfo* qimReferenceTextBlock(QimBlockInfo* block);
QIMENGIN_API QimBlockInfo* qimTextBlkDuplicate(QimBlockInfo* block);
// Text blocks have their own create and delete calls but share the pointer type of other blocks,
// so the compiler cannot tell which delete a given pointer needs.
QIMENGIN_API void qimDeleteTextBlock(QimBlockInfo* block);
// Answers the property's full size and copies at most size bytes of it.
QIMENGIN_API int32_t qimGetTextBlkProperty(QimBlockInfo* block, int32_t id, void* buf, int32_t size);
QIMENGIN_API int32_t qimSetTextBlkProperty(QimBlockInfo* block, int32_t id, const void* value, int32_t size);

// Layers
QIMENGIN_API QimLayer* qimCreateLayer(void);
QIMENGIN_API void qimDeleteLayer(QimLayer* layer);
QIMENGIN_API int32_t qimInsertLayer(QimPicture* picture, QimLayer* layer, int32_t index);
QIMENGIN_API QimLayer* qimExtractLayer(QimPicture* picture, int32_t index);
QIMENGIN_API void qimSetLayerProperty(QimLayer* layer, int32_t id, const void* data, int32_t size);
QIMENGIN_API int32_t qimGetLayerProperty(QimLayer* layer, int32_t id, void* data, int32_t size);
QIMENGIN_API int32_t qimGetLayerPropIDs(QimLayer* layer, int32_t* buffer, int32_t count);
QIMENGIN_API int32_t qimIncreaseLayerVersion(QimLayer* layer, int32_t reserved);
// Converts in place: points is both input and output, so keep a copy if the old coordinates are
// still needed. The count is in points, not bytes. The same holds for the other conversions
// between LP, PP and VP.
QIMENGIN_API void qimLPtoPP(QimLayer* layer, POINT* points, int32_t count);
QIMENGIN_API void qimPPtoLP(QimLayer* layer, POINT* points, int32_t count);
// Takes both objects because the step from LP to PP depends on the layer and the step from PP to
// VP on the view.
QIMENGIN_API void qimLPtoVP(QimLayer* layer, QimView* view, POINT* points, int32_t count);
QIMENGIN_API void qimSetUpdateRect(QimLayer* layer, int32_t left, int32_t top, int32_t right, int32_t bottom);
QIMENGIN_API void qimFlushOriginalLayer(QimLayer* layer, const RECT* rect);

// Pictures
QIMENGIN_API QimPicture* qimCreatePicture(void);
QIMENGIN_API void qimDeletePicture(QimPicture* picture);
QIMENGIN_API QimLayer* qimGetLayer(QimPicture* picture, int32_t index);
QIMENGIN_API void qimSetPictureProperty(QimPicture* picture, int32_t id, const void* data, int32_t size);
QIMENGIN_API int32_t qimGetPictureProperty(QimPicture* picture, int32_t id, void* data, int32_t size);
QIMENGIN_API int32_t qimGetPicturePropIDs(QimPicture* picture, int32_t* buffer, int32_t count);
QIMENGIN_API void qimPPtoVP(QimView* view, POINT* points, int32_t count);
QIMENGIN_API void qimSetPictureUpdateRect(QimPicture* picture, int32_t left, int32_t top, int32_t right, int32_t bottom);
QIMENGIN_API QimAction qimGetAction(QimPicture* picture, int32_t index);
// Both answers come back through the pointers, as there is no result.
QIMENGIN_API void qimGetActionInfo(QimPicture* picture, int32_t* count, int32_t* position);
QIMENGIN_API int32_t qimSetAction(QimPicture* picture, int32_t index, QimAction value);
QIMENGIN_API int32_t qimShiftAction(QimPicture* picture, int32_t kind);

// Views
QIMENGIN_API QimView* qimCreateView(HWND window, const RECT* rect);
QIMENGIN_API void qimDestroyView(QimView* view);
QIMENGIN_API void qimSetViewPicture(QimView* view, QimPicture* picture);
QIMENGIN_API QimPicture* qimGetViewPicture(QimView* view);
// The user value is an integer wide enough to hold a pointer, so a caller can hand its own state
// to proc without a global.
QIMENGIN_API void qimEnumBrthrViews(QimView* view, QimViewEnumProc proc, uintptr_t user, int includeSelf);
QIMENGIN_API void qimSetViewSize(QimView* view, int32_t width, int32_t height);
QIMENGIN_API void qimGetViewSize(QimView* view, int32_t* width, int32_t* height);
QIMENGIN_API void qimSetViewOrg(QimView* view, int32_t x, int32_t y);
QIMENGIN_API void qimGetViewOrg(QimView* view, int32_t* x, int32_t* y);
// The zoom is a ratio of two integers, which keeps factors such as 1/3 exact; 3 and 2 stand for
// 1.5.
QIMENGIN_API void qimSetZoomFact(QimView* view, int32_t num, int32_t den, const POINT* pivot);
QIMENGIN_API void qimGetZoomFact(QimView* view, int32_t* num, int32_t* den);
QIMENGIN_API void qimVPtoPP(QimView* view, POINT* points, int32_t count);
QIMENGIN_API void qimVPtoLP(QimView* view, QimLayer* layer, POINT* points, int32_t count);
QIMENGIN_API int32_t qimGetActiveLayer(QimView* view);
QIMENGIN_API int32_t qimSetActiveLayer(QimView* view, int32_t index);
QIMENGIN_API int32_t qimGetLayerVisibility(QimView* view, int32_t index);
QIMENGIN_API int32_t qimSetLayerVisibility(QimView* view, int32_t index, int32_t value);
QIMENGIN_API QimLayer* qimGetSelection(QimView* view);
QIMENGIN_API QimLayer* qimSetSelection(QimView* view, QimLayer* layer);
QIMENGIN_API void qimUseThreeOffscreen(QimView* view, int32_t flag);
QIMENGIN_API int32_t qimSetBackground(QimView* view, QimBlockInfo* block);
QIMENGIN_API int32_t qimSetPictGround(QimView* view, QimBlockInfo* block);
QIMENGIN_API void qimViewInval(QimView* view, const RECT* rect);
QIMENGIN_API QimViewProc qimGetViewProc(QimView* view, uintptr_t* user);
// Only a procedure comes back, not a user value. Code that means to restore the pair later has to
// read both through qimGetViewProc before this call.
QIMENGIN_API QimViewProc qimSetViewProc(QimView* view, QimViewProc proc, uintptr_t user);
QIMENGIN_API void qimDrawView(HDC dc, QimView* view, const RECT* rect);
// Pair with qimEndDraw on the same view; that call takes no device context, so the view is all
// that links the two.
QIMENGIN_API HDC qimBeginDraw(QimView* view);
// Draws the view's selection outline as marching ants; rebuild after the
// selection, zoom or origin changed. The selection is one block at (0, 0).
QIMENGIN_API void qimDrawSelection(QimView* view, HDC dc, int32_t rebuild);
QIMENGIN_API void qimEndDraw(QimView* view);

// Compositing (rectangles in picture coordinates) and the off-screen block
QIMENGIN_API void qimMergeLayers(QimBlockInfo* block, QimBlockInfo* trans, QimView* view, const RECT* rect);
QIMENGIN_API void qimMergeLayersEX(QimBlockInfo* block, QimBlockInfo* trans, QimView* view, const RECT* rect);
QIMENGIN_API void qimFlushOffScreen(QimView* view, const RECT* rect);
QIMENGIN_API int32_t qimLockOffScreen(QimView* view, int32_t reserved);

}  // extern "C"
