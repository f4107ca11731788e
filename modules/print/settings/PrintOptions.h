// The print module's options and fixed folders.
//
// PrintOptions reads its seven options from the settings files: "NOPIM" from
// "Lumenharbor.set" beside the host, the rulers from the per-user
// "Lumenharbor.ini" ([User] RULER, where 2 or a missing key means unset) and
// else from "LH_Print.set" in the module's folder, the rest from
// "LH_Print.set". Only the rulers are ever written, to the per-user file.
//
// The path functions compute their path once per process and answer a
// pointer to it; folders end in a backslash.
#pragma once

#include <cstdint>

namespace print {

struct PrintOptions {
    int32_t noPim = 1;
    int32_t dpi = 180;
    int32_t borderlessPrinting = 0;
    int32_t ruler = 0;
    int32_t hidePrinter = 0;
    int32_t hidePaperBrand = 0;
    int32_t hidePaperName = 0;

    void Load();
    // The same from the given files: "Lumenharbor.set", "LH_Print.set" and
    // the per-user "Lumenharbor.ini".
    void LoadFrom(const char* setFile, const char* printSetFile, const char* iniFile);
    // Flips the rulers between shown (1) and hidden (0) and writes the new
    // value to [User] RULER of the per-user file.
    void ToggleRuler();
    void ToggleRulerIn(const char* iniFile);
};

const char* GetPrintSetFilePath();
const char* GetPrintSkinFolder();
const char* GetPrintSkinArchivePath();
const char* GetPrintSkinLayoutPath();
const char* GetPrintSkinImagePath();
const char* GetTemplateFolder();
const char* GetForPrintFolder();

// The print module library's "ProductVersion" packed one byte per part,
// a.b.c.d → a << 24 | b << 16 | c << 8 | d (each part's low 8 bits); 0 when
// the library has no version block or its text is not four numbers.
uint32_t GetPackedProductVersion();
// The same for the library file at `path` (a Windows path).
uint32_t PackProductVersionOf(const char* path);

}  // namespace print
