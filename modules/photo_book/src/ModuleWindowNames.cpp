/*
 * Gives the window class name and title the same string resource; either buffer may be null, else
 * MAX_PATH characters.
 */
#include "photo_book/ModuleWindowNames.h"

#include "support/ModuleShell.h"

void LoadModuleWindowNames(char* className, char* title) {
    constexpr int kModuleNameString = 51;
    if (className)
        ResLibrary::LoadString(kModuleNameString, className, MAX_PATH);
    if (title)
        ResLibrary::LoadString(kModuleNameString, title, MAX_PATH);
}
