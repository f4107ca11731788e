/*
 * Writes the input to a file and loads it as a print project. A block the reader returns is first
 * measured against its own header and item count, then applied to a fresh printer model and
 * canvas, whose photo count is compared with the items. The block is freed here, and the prompt
 * hook is cleared before returning.
 */
#include "ProjectFuzz.h"

#include "../FuzzInputFile.h"
#include "LayoutCanvas.h"
#include "PrintProjectFile.h"
#include "PrinterModel.h"

#include "win32/headless_input.h"

#include <cstdlib>
#include <string>

namespace print_fuzz {

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

int fuzzProject(const uint8_t* data, std::size_t size) {
    // A name of this process's own, so parallel runs do not share the file.
    const std::string path = lh_fuzz::WriteInputFile(
        lh_fuzz::TempFolder() + "print_project_fuzz_" + std::to_string(GetCurrentProcessId()) + ".ppd", data, size);
    if (path.empty())
        return 0;
    // A photo that cannot be loaded is reported in a message box: answered at once.
    lh::win32::headless::setAnswerHook([](const lh::win32::headless::PromptCall&) { return IDOK; });
    print::ProjectEnvironment env = print::ProjectEnvironment::Running();
    env.version = print::kProjectReaderVersion;
    env.genericBrand = "Printer Paper";
    print::PrintDocument document;
    HGLOBAL block = print::LoadPrintProject(&document, path.c_str(), env);
    if (block) {
        const SIZE_T blockSize = GlobalSize(block);
        const auto* layout = static_cast<const print::PrintLayoutHeader*>(GlobalLock(block));
        check(layout != nullptr && blockSize >= print::kLayoutHeaderSize);
        const int32_t items = layout->itemCount;
        // The sign is tested first because a negative count would turn into a huge unsigned
        // number. The product is taken in 64 bits so that a large count cannot wrap round and seem
        // to fit the block.
        check(items >= 0 && print::kLayoutHeaderSize + uint64_t(items) * print::kLayoutItemSize <= blockSize);
        GlobalUnlock(block);
        print::PrinterModel model(nullptr, "Printer Paper");
        print::LayoutCanvas canvas(&model, print::PrintOptions{});
        check(print::ApplyLayoutBlock(block, model, canvas, env.genericBrand.c_str()) == 1);
        check(canvas.CountPhotos() <= items || canvas.CountPhotos() == 0);
        GlobalFree(block);
    }
    lh::win32::headless::setAnswerHook({});
    DeleteFileA(path.c_str());
    return 0;
}

}  // namespace print_fuzz
