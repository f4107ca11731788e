// Filter graph interfaces: filters, pins, media types and samples, the graph
// and its control, the capture graph builder, stream formats, device controls,
// the video window and property pages (docs/platform-capture.md). Interfaces
// are abstract classes whose methods come in the documented order.
#pragma once

#include "dshow/dshow.h"
#include "win32/resources.h"
#include "win32/text.h"
#include "win32/user.h"

// Counts units of 100 nanoseconds, so one second is 10,000,000 and a frame at 30 per second lasts
// about 333,333. Sample times and AvgTimePerFrame share this scale, while the timeouts of the
// GetState methods are in milliseconds.
typedef int64_t REFERENCE_TIME;
// A window handle crosses the automation interfaces as a pointer-sized integer. IVideoWindow
// callers cast their HWND to it; a plain LONG could cut off the upper bits on a 64-bit build.
typedef LONG_PTR OAHWND;
typedef LONG OAFilterState;
typedef LONG OAEVENT;
typedef LONG DISPID;

#ifndef E_UNEXPECTED
// Defined only when an earlier header has not done so, which avoids a clash of two definitions.
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#endif
// The casts in this list matter where long has 64 bits: there 0x80040209L is a positive number,
// while a 32-bit HRESULT with the same bits is negative, so a comparison without the cast would
// not match.
#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209L)
#define VFW_E_ALREADY_CONNECTED ((HRESULT)0x80040204L)
#define VFW_E_NO_ACCEPTABLE_TYPES ((HRESULT)0x80040207L)
#define VFW_E_INVALID_DIRECTION ((HRESULT)0x80040208L)
// The capture pin's SetFormat answers this both for a media type it cannot read as video and for a
// format the device refuses.
#define VFW_E_TYPE_NOT_ACCEPTED ((HRESULT)0x8004022AL)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218L)
#define VFW_E_NOT_STOPPED ((HRESULT)0x80040224L)
#define VFW_E_NOT_IN_GRAPH ((HRESULT)0x8004025FL)
#define VFW_E_NO_INTERFACE ((HRESULT)0x80040255L)
#define VFW_E_WRONG_STATE ((HRESULT)0x80040227L)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216L)
// The capture filter answers this for a control number that the device does not list, so a caller
// can step through the VideoProcAmp numbers and skip the ones that fail.
#define E_PROP_ID_UNSUPPORTED ((HRESULT)0x80070490L)

// The formattype field tells how the cbFormat bytes at pbFormat are to be read, so check it and
// the length before casting the pointer. Plain assignment copies pbFormat and pUnk as pointers;
// freeing both copies would then free the same block twice.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    // Has a meaning only when bFixedSizeSamples is set. Frames of compressed video differ in
    // length, so no single size fits them.
    ULONG lSampleSize;
    GUID formattype;
    // Usually null. When set, it is a reference that belongs to the type and goes when the type is
    // freed.
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;  // CoTaskMemAlloc'd
};

// The block behind pbFormat when formattype is FORMAT_VideoInfo. Colour masks or a palette may
// follow bmiHeader, so cbFormat can be larger than this struct; copy the block by cbFormat, not by
// sizeof.
struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    // For uncompressed RGB a positive biHeight means bottom row first and a negative one top row
    // first, so take the absolute value before computing sizes.
    BITMAPINFOHEADER bmiHeader;
};

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
// A filter passes through State_Paused on its way between stopped and running.
// IMediaControl::GetState reports these same numbers as an OAFilterState.
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// Declarations are enough here because the structs and methods below hold only pointers to these
// types. IBaseFilter and IFilterGraph must be named before PIN_INFO and FILTER_INFO use them.
struct IBaseFilter;
struct IFilterGraph;
struct IReferenceClock;
struct IEnumMediaTypes;
struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;

// Counts the closing zero, so a name has at most 127 characters. It sets the layout of both info
// structs below, and callers built with another value would read pGraph at the wrong offset.
constexpr int kMaxFilterName = 128;

// Whoever calls QueryPinInfo must release pFilter when it is not null, even if only the name or
// direction was wanted; otherwise the filter is never destroyed.
struct PIN_INFO {
    IBaseFilter* pFilter;  // AddRef'd
    PIN_DIRECTION dir;
    WCHAR achName[kMaxFilterName];
};

// pGraph is null for a filter that is in no graph, so test it before calling Release.
struct FILTER_INFO {
    WCHAR achName[kMaxFilterName];
    IFilterGraph* pGraph;  // AddRef'd
};

// The caller frees pElems with CoTaskMemFree once it has read the cElems ids. The ids are plain
// values in that one block and need no freeing of their own.
struct CAUUID {
    ULONG cElems;
    GUID* pElems;  // CoTaskMemAlloc'd
};

// Connect is called on the output pin, which offers a type to the other pin through
// ReceiveConnection. Both pins then hold a reference to each other, so breaking a connection takes
// a Disconnect on each of them.
struct IPin : IUnknown {
    virtual HRESULT Connect(IPin* receive, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT ConnectedTo(IPin** pin) = 0;
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* dir) = 0;
    // The caller frees the string with CoTaskMemFree. It is the id that IBaseFilter::FindPin
    // takes, and it need not be the name in PIN_INFO.
    virtual HRESULT QueryId(LPWSTR* id) = 0;
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT EnumMediaTypes(IEnumMediaTypes** out) = 0;
    virtual HRESULT QueryInternalConnections(IPin** pins, ULONG* count) = 0;
    virtual HRESULT EndOfStream() = 0;
    // From this call until EndFlush the pin refuses samples, which lets a blocked streaming thread
    // return. The two calls belong in pairs, or the pin stays closed to data.
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;

protected:
    // Being protected, the destructor makes a delete through an interface pointer a compile error
    // outside the class family. Objects are let go with Release; the other interfaces here follow
    // the same rule.
    ~IPin() = default;
};

struct IEnumPins : IUnknown {
    // By COM convention fetched may be null only when count is 1. Each pin handed out carries a
    // reference that the caller releases.
    virtual HRESULT Next(ULONG count, IPin** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumPins** out) = 0;

protected:
    ~IEnumPins() = default;
};

struct IEnumMediaTypes : IUnknown {
    // Each type and its format block are CoTaskMemAlloc'd (DeleteMediaType frees them).
    virtual HRESULT Next(ULONG count, AM_MEDIA_TYPE** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMediaTypes** out) = 0;

protected:
    ~IEnumMediaTypes() = default;
};

struct IMediaFilter : IPersist {
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    // Here start is the clock time at which the stream's time zero falls. With start at
    // 50,000,000, a sample stamped 10,000,000 is due when the clock shows 60,000,000.
    virtual HRESULT Run(REFERENCE_TIME start) = 0;
    virtual HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) = 0;
    // A null clock is allowed and means that filters do not wait for sample times.
    virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
    virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;

protected:
    ~IMediaFilter() = default;
};

struct IBaseFilter : IMediaFilter {
    virtual HRESULT EnumPins(IEnumPins** out) = 0;
    virtual HRESULT FindPin(LPCWSTR id, IPin** out) = 0;
    virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
    // The graph calls this when it adds the filter, and again with null when it removes it. The
    // filter keeps the graph pointer without AddRef, because the graph already holds the filter
    // and two counted references would keep both alive for good.
    virtual HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
    virtual HRESULT QueryVendorInfo(LPWSTR* info) = 0;

protected:
    ~IBaseFilter() = default;
};

struct IEnumFilters : IUnknown {
    virtual HRESULT Next(ULONG count, IBaseFilter** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFilters** out) = 0;

protected:
    ~IEnumFilters() = default;
};

struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(BYTE** buffer) = 0;
    // This is the capacity of the buffer. GetActualDataLength gives the bytes that are valid, and
    // a reader must go by that: a compressed frame often fills only part of the buffer.
    virtual LONG GetSize() = 0;
    virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
    virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
    // Yes is S_OK and no is S_FALSE, and both pass SUCCEEDED. Compare with S_OK here, and likewise
    // for IsPreroll and IsDiscontinuity.
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL sync) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL preroll) = 0;
    virtual LONG GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(LONG length) = 0;
    // Answers S_FALSE with a null type while the format is the same as before. A type that does
    // come back marks a format change and is freed with DeleteMediaType.
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE** mt) = 0;
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;
    virtual HRESULT GetMediaTime(int64_t* start, int64_t* end) = 0;
    virtual HRESULT SetMediaTime(int64_t* start, int64_t* end) = 0;

protected:
    ~IMediaSample() = default;
};

struct IMemAllocator;
struct ALLOCATOR_PROPERTIES;

// Samples pushed into an input pin on the upstream filter's streaming thread.
struct IMemInputPin : IUnknown {
    virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
    virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) = 0;
    // The sample belongs to the sender once the call returns, so a receiver that keeps it longer
    // must AddRef it and release it later.
    virtual HRESULT Receive(IMediaSample* sample) = 0;
    // When the call fails partway, processed tells how many samples were taken.
    virtual HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
    virtual HRESULT ReceiveCanBlock() = 0;

protected:
    ~IMemInputPin() = default;
};

struct IFilterGraph : IUnknown {
    virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** out) = 0;
    virtual HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** out) = 0;
    // Joins exactly these two pins, with no filter put between them. A null mt leaves the choice
    // of type to the pins.
    virtual HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT Reconnect(IPin* pin) = 0;
    virtual HRESULT Disconnect(IPin* pin) = 0;
    virtual HRESULT SetDefaultSyncSource() = 0;

protected:
    ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
    virtual HRESULT Connect(IPin* out, IPin* in) = 0;
    // Connects the output pin through the filters already in the graph, then
    // to a video renderer the graph adds.
    virtual HRESULT Render(IPin* out) = 0;
    virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
    virtual HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** out) = 0;
    virtual HRESULT SetLogFile(DWORD_PTR file) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT ShouldOperationContinue() = 0;

protected:
    ~IGraphBuilder() = default;
};

// These four methods take the slots right after IUnknown, so they must stay ahead of the methods
// of IMediaControl and IVideoWindow, which derive from it.
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) = 0;

protected:
    ~IDispatch() = default;
};

struct IMediaControl : IDispatch {
    // May answer S_FALSE when filters are still changing state. GetState with a timeout then waits
    // for the change to finish.
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
    virtual HRESULT RenderFile(BSTR file) = 0;
    virtual HRESULT AddSourceFilter(BSTR file, IDispatch** out) = 0;
    virtual HRESULT get_FilterCollection(IDispatch** out) = 0;
    virtual HRESULT get_RegFilterCollection(IDispatch** out) = 0;
    virtual HRESULT StopWhenReady() = 0;

protected:
    ~IMediaControl() = default;
};

struct IVideoWindow : IDispatch {
    virtual HRESULT put_Caption(BSTR caption) = 0;
    virtual HRESULT get_Caption(BSTR* caption) = 0;
    virtual HRESULT put_WindowStyle(LONG style) = 0;
    virtual HRESULT get_WindowStyle(LONG* style) = 0;
    virtual HRESULT put_WindowStyleEx(LONG style) = 0;
    virtual HRESULT get_WindowStyleEx(LONG* style) = 0;
    // Automation truth values travel in a LONG, with -1 for true and 0 for false. Test a returned
    // value against 0 rather than against 1.
    virtual HRESULT put_AutoShow(LONG autoShow) = 0;
    virtual HRESULT get_AutoShow(LONG* autoShow) = 0;
    virtual HRESULT put_WindowState(LONG state) = 0;
    virtual HRESULT get_WindowState(LONG* state) = 0;
    virtual HRESULT put_BackgroundPalette(LONG palette) = 0;
    virtual HRESULT get_BackgroundPalette(LONG* palette) = 0;
    virtual HRESULT put_Visible(LONG visible) = 0;
    virtual HRESULT get_Visible(LONG* visible) = 0;
    virtual HRESULT put_Left(LONG left) = 0;
    virtual HRESULT get_Left(LONG* left) = 0;
    virtual HRESULT put_Width(LONG width) = 0;
    virtual HRESULT get_Width(LONG* width) = 0;
    virtual HRESULT put_Top(LONG top) = 0;
    virtual HRESULT get_Top(LONG* top) = 0;
    virtual HRESULT put_Height(LONG height) = 0;
    virtual HRESULT get_Height(LONG* height) = 0;
    // Set the owner back to 0 before the graph is released; otherwise the video window may still
    // send messages to a parent that is already gone.
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT get_Owner(OAHWND* owner) = 0;
    // Names the window that receives the mouse and keyboard messages of the video window.
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    virtual HRESULT get_MessageDrain(OAHWND* drain) = 0;
    // This pair and the next list get before put, unlike the pairs above. The order fixes the
    // slots, so sorting them to match would make callers reach the wrong method.
    virtual HRESULT get_BorderColor(LONG* color) = 0;
    virtual HRESULT put_BorderColor(LONG color) = 0;
    virtual HRESULT get_FullScreenMode(LONG* mode) = 0;
    virtual HRESULT put_FullScreenMode(LONG mode) = 0;
    virtual HRESULT SetWindowForeground(LONG focus) = 0;
    virtual HRESULT NotifyOwnerMessage(OAHWND hwnd, LONG msg, LONG_PTR wParam, LONG_PTR lParam) = 0;
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
    virtual HRESULT GetMinIdealImageSize(LONG* width, LONG* height) = 0;
    virtual HRESULT GetMaxIdealImageSize(LONG* width, LONG* height) = 0;
    virtual HRESULT GetRestorePosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
    virtual HRESULT HideCursor(LONG hide) = 0;
    virtual HRESULT IsCursorHidden(LONG* hidden) = 0;

protected:
    ~IVideoWindow() = default;
};

struct IFileSinkFilter;
struct IAMCopyCaptureFileProgress;

struct ICaptureGraphBuilder : IUnknown {
    // Comes before the calls that find or render streams, since those work on the graph given
    // here.
    virtual HRESULT SetFiltergraph(IGraphBuilder* graph) = 0;
    virtual HRESULT GetFiltergraph(IGraphBuilder** graph) = 0;
    virtual HRESULT SetOutputFileName(const GUID* type, LPCOLESTR file, IBaseFilter** mux, IFileSinkFilter** sink) = 0;
    // The interface on the filter's pin of the category (PIN_CATEGORY_CAPTURE or
    // PIN_CATEGORY_PREVIEW; a capture pin serves both), else on the filter.
    virtual HRESULT FindInterface(const GUID* category, IBaseFilter* filter, REFIID riid, void** out) = 0;
    virtual HRESULT RenderStream(const GUID* category, IUnknown* source, IBaseFilter* compressor,
                                 IBaseFilter* renderer) = 0;
    virtual HRESULT ControlStream(const GUID* category, IBaseFilter* filter, REFERENCE_TIME* start,
                                  REFERENCE_TIME* stop, WORD startCookie, WORD stopCookie) = 0;
    virtual HRESULT AllocCapFile(LPCOLESTR file, uint64_t size) = 0;
    virtual HRESULT CopyCaptureFile(LPOLESTR old, LPOLESTR now, int allowEscAbort,
                                    IAMCopyCaptureFileProgress* callback) = 0;

protected:
    ~ICaptureGraphBuilder() = default;
};

struct VIDEO_STREAM_CONFIG_CAPS;

struct IAMStreamConfig : IUnknown {
    // Only while the pin is not connected, or with the type it carries now.
    virtual HRESULT SetFormat(AM_MEDIA_TYPE* mt) = 0;
    // A VIDEOINFOHEADER format the caller frees with DeleteMediaType.
    virtual HRESULT GetFormat(AM_MEDIA_TYPE** mt) = 0;
    virtual HRESULT GetNumberOfCapabilities(int* count, int* size) = 0;
    // The caps buffer must hold the size reported by GetNumberOfCapabilities. The capture pin
    // reports 0 and leaves caps untouched, and past the last index it answers S_FALSE with a null
    // type, so a successful code alone does not prove there is a type.
    virtual HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) = 0;

protected:
    ~IAMStreamConfig() = default;
};

// These numbers are passed as the property argument of IAMVideoProcAmp and are compared directly
// with the device's control numbers, so they must not be renumbered.
enum VideoProcAmpProperty {
    VideoProcAmp_Brightness = 0,
    VideoProcAmp_Contrast = 1,
    VideoProcAmp_Hue = 2,
    VideoProcAmp_Saturation = 3,
    VideoProcAmp_Sharpness = 4,
    VideoProcAmp_Gamma = 5,
    VideoProcAmp_ColorEnable = 6,
    VideoProcAmp_WhiteBalance = 7,
    VideoProcAmp_BacklightCompensation = 8,
    VideoProcAmp_Gain = 9
};
enum { VideoProcAmp_Flags_Auto = 1, VideoProcAmp_Flags_Manual = 2 };

struct IAMVideoProcAmp : IUnknown {
    // Useful values are min plus whole steps up to max: a range of 0 to 255 with step 5 takes 0,
    // 5, 10 and so on.
    virtual HRESULT GetRange(LONG property, LONG* min, LONG* max, LONG* step, LONG* defaultValue, LONG* flags) = 0;
    virtual HRESULT Set(LONG property, LONG value, LONG flags) = 0;
    virtual HRESULT Get(LONG property, LONG* value, LONG* flags) = 0;

protected:
    ~IAMVideoProcAmp() = default;
};

struct ISpecifyPropertyPages : IUnknown {
    virtual HRESULT GetPages(CAUUID* pages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

// The caller sets cb to the size of the struct and afterwards frees the strings that are not null.
struct PROPPAGEINFO {
    ULONG cb;
    LPOLESTR pszTitle;  // CoTaskMemAlloc'd
    SIZE size;
    LPOLESTR pszDocString;
    LPOLESTR pszHelpFile;
    DWORD dwHelpContext;
};

struct IPropertyPageSite : IUnknown {
    virtual HRESULT OnStatusChange(DWORD flags) = 0;
    virtual HRESULT GetLocaleID(LCID* locale) = 0;
    virtual HRESULT GetPageContainer(IUnknown** out) = 0;
    virtual HRESULT TranslateAccelerator(MSG* msg) = 0;

protected:
    ~IPropertyPageSite() = default;
};

// A page gets its site and its objects before Activate creates its window. On the way out come
// Deactivate, then SetObjects with a count of 0 and SetPageSite with null, so that the page drops
// its references.
struct IPropertyPage : IUnknown {
    virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
    virtual HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal) = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
    virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
    virtual HRESULT Show(UINT cmdShow) = 0;
    virtual HRESULT Move(LPCRECT rect) = 0;
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT Apply() = 0;
    virtual HRESULT Help(LPCOLESTR helpDir) = 0;
    virtual HRESULT TranslateAccelerator(MSG* msg) = 0;

protected:
    ~IPropertyPage() = default;
};

// Single bits that combine: a page that is changed and wants checking reports 1 | 2 = 3 to
// OnStatusChange.
enum { PROPPAGESTATUS_DIRTY = 1, PROPPAGESTATUS_VALIDATE = 2, PROPPAGESTATUS_CLEAN = 4 };

// Devices with the driver's own dialogs; the V4L2 and synthetic capture
// filters have none and offer property pages instead.
struct IAMVfwCaptureDialogs : IUnknown {
    virtual HRESULT HasDialog(int which) = 0;
    virtual HRESULT ShowDialog(int which, HWND parent) = 0;
    virtual HRESULT SendDriverMessage(int which, int msg, LONG a, LONG b) = 0;

protected:
    ~IAMVfwCaptureDialogs() = default;
};
// Separate bits, so the third value is 4 and not 3.
enum { VfwCaptureDialog_Source = 1, VfwCaptureDialog_Format = 2, VfwCaptureDialog_Display = 4 };

extern "C" {
// C linkage gives these constants plain names that other modules can link to. Ids are compared by
// their contents, not by address.
LHDSHOW_API extern const CLSID CLSID_FilterGraph;
LHDSHOW_API extern const CLSID CLSID_CaptureGraphBuilder;
LHDSHOW_API extern const CLSID CLSID_AVIDec;
LHDSHOW_API extern const CLSID CLSID_Colour;
LHDSHOW_API extern const CLSID CLSID_VideoRenderer;
LHDSHOW_API extern const CLSID CLSID_VideoProcAmpPropertyPage;
LHDSHOW_API extern const CLSID CLSID_VideoStreamConfigPropertyPage;
LHDSHOW_API extern const IID IID_IMediaFilter;
LHDSHOW_API extern const IID IID_IPin;
LHDSHOW_API extern const IID IID_IEnumPins;
LHDSHOW_API extern const IID IID_IEnumMediaTypes;
LHDSHOW_API extern const IID IID_IEnumFilters;
LHDSHOW_API extern const IID IID_IMediaSample;
LHDSHOW_API extern const IID IID_IMemInputPin;
LHDSHOW_API extern const IID IID_IFilterGraph;
LHDSHOW_API extern const IID IID_IGraphBuilder;
LHDSHOW_API extern const IID IID_IDispatch;
LHDSHOW_API extern const IID IID_IMediaControl;
LHDSHOW_API extern const IID IID_IVideoWindow;
LHDSHOW_API extern const IID IID_ICaptureGraphBuilder;
LHDSHOW_API extern const IID IID_IAMStreamConfig;
LHDSHOW_API extern const IID IID_IAMVideoProcAmp;
LHDSHOW_API extern const IID IID_IAMVfwCaptureDialogs;
LHDSHOW_API extern const IID IID_ISpecifyPropertyPages;
LHDSHOW_API extern const IID IID_IPropertyPage;
LHDSHOW_API extern const IID IID_IPropertyPageSite;
LHDSHOW_API extern const GUID PIN_CATEGORY_CAPTURE;
LHDSHOW_API extern const GUID PIN_CATEGORY_PREVIEW;
LHDSHOW_API extern const GUID MEDIATYPE_Video;
LHDSHOW_API extern const GUID MEDIATYPE_Audio;
LHDSHOW_API extern const GUID MEDIASUBTYPE_RGB24;
LHDSHOW_API extern const GUID FORMAT_VideoInfo;

// Frees a media type's format block (and its pUnk), or the whole type.
LHDSHOW_API void WINAPI FreeMediaType(AM_MEDIA_TYPE* mt);
// Use this for types handed out by pointer, as by GetFormat. A struct the caller declared itself,
// as for ConnectionMediaType, takes FreeMediaType, because only its contents were allocated.
LHDSHOW_API void WINAPI DeleteMediaType(AM_MEDIA_TYPE* mt);

// A modal frame over the objects' property pages (one page object per class id,
// each given every object), at (x, y) of the owner's client area; answers when
// the frame closes. OK and Apply apply the pages; Cancel puts back what the
// pages changed live.
LHDSHOW_API HRESULT WINAPI OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption, ULONG objectCount,
                                                  IUnknown** objects, ULONG pageCount, const CLSID* pages,
                                                  LCID locale, DWORD reserved, void* reserved2);
}

// The media subtype of a driver's pixel format: its four-character code in the
// first field of the base GUID, as a capture pin offers it.
LHDSHOW_API GUID lhFourccSubtype(uint32_t fourcc);
