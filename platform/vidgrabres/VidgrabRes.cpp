// "vidgrabRes.dll": the capture library's resources (texts and dialog 3010)
// on their own, so that they can be replaced without the library.
extern "C" int vidgrabResVersion() { return 1; }
