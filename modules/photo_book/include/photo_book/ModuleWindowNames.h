// The module window's class name and title, both string 51 of the module's
// resource library.
#pragma once

// Both buffers hold MAX_PATH bytes; each gets "" when the string is missing.
void LoadModuleWindowNames(char* className, char* title);
