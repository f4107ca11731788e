// C run-time calls with the behaviour of the Windows C library that the suite
// relies on. Multi-byte strings are UTF-8, the suite's ANSI code page.
//
// rand/srand: the C library of the host has its own rand with another
// sequence. lh_rand/lh_srand give the Windows sequence (per-thread state
// starting at 1, RAND_MAX 32767). A source file that needs that sequence
// under the usual names defines LH_MSVC_RAND before including this header;
// rand, srand and RAND_MAX then mean the Windows ones in that file only, and
// other files keep the host's.
#pragma once

#include <cstddef>
#include <cstdlib>

#define LHCRT_API __attribute__((visibility("default")))

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

#define LH_RAND_MAX 32767

extern "C" {

// The Windows generator: state = state * 214013 + 2531011, result bits 16..30.
LHCRT_API int lh_rand(void);
LHCRT_API void lh_srand(unsigned int seed);

// Splits a path into drive ("C:"), folder (with its trailing separator), file
// name and extension (from the last dot, with the dot). Any output may be
// null; each is cut to its _MAX_* size at a whole UTF-8 sequence.
LHCRT_API void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Joins the parts: "X:", the folder (a backslash added when it lacks a
// separator), the name and the extension (a dot added when missing). The
// result is cut to _MAX_PATH - 1 bytes.
LHCRT_API void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// Multi-byte comparisons in byte order; the case-insensitive ones fold A-Z.
LHCRT_API int _mbscmp(const unsigned char* a, const unsigned char* b);
LHCRT_API int _mbsicmp(const unsigned char* a, const unsigned char* b);
LHCRT_API int _mbsncmp(const unsigned char* a, const unsigned char* b, size_t characters);
LHCRT_API unsigned char* _mbschr(const unsigned char* s, unsigned int c);
LHCRT_API unsigned char* _mbsrchr(const unsigned char* s, unsigned int c);
LHCRT_API unsigned char* _mbsinc(const unsigned char* p);
LHCRT_API size_t _mbslen(const unsigned char* s);

LHCRT_API int _stricmp(const char* a, const char* b);
LHCRT_API int _strnicmp(const char* a, const char* b, size_t n);
LHCRT_API char* _strupr(char* s);
LHCRT_API char* _strlwr(char* s);

// Number to text in bases 2..36; negative values have a '-' only in base 10.
LHCRT_API char* _itoa(int value, char* out, int radix);
LHCRT_API char* _ltoa(long value, char* out, int radix);
LHCRT_API char* _ultoa(unsigned long value, char* out, int radix);
LHCRT_API char* _i64toa(long long value, char* out, int radix);
LHCRT_API char* _ui64toa(unsigned long long value, char* out, int radix);
}

#ifdef LH_MSVC_RAND
// Headers included later may name std::rand; let that spelling reach the same generator.
namespace std {
using ::lh_rand;
using ::lh_srand;
}  // namespace std
#undef RAND_MAX
#define RAND_MAX LH_RAND_MAX
#define rand lh_rand
#define srand lh_srand
#endif
