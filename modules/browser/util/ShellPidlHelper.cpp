#include "ShellPidlHelper.h"

namespace browser {

ShellPidlHelper::ShellPidlHelper() : malloc_(nullptr) {}

ShellPidlHelper::~ShellPidlHelper() = default;

int ShellPidlHelper::GetDisplayName(IShellFolder*, const ITEMIDLIST*, DWORD, char* out, int size) {
    if (out && size > 0)
        out[0] = '\0';
    return 0;
}

ITEMIDLIST* ShellPidlHelper::Concat(const ITEMIDLIST*, const ITEMIDLIST*) { return nullptr; }

ITEMIDLIST* ShellPidlHelper::CopyItem(const ITEMIDLIST*) { return nullptr; }

void ShellPidlHelper::Free(ITEMIDLIST*) {}

unsigned ShellPidlHelper::ListSize(const ITEMIDLIST*) { return 0; }

}  // namespace browser
