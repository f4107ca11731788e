// Collections: the folders directly inside "My Pictures" that the import
// offers, the name proposed for a new one, and the import itself (the
// chosen photos copied into the collection under numbered names).
#pragma once

#include <string>
#include <vector>

namespace browser {

// The folders inside `myPictures`, in the order the folder lists them.
std::vector<std::string> ListCollections(const char* myPictures);
// `base`, else "base (1)", "base (2)", ...: the first that is no folder in `myPictures`.
std::string NewCollectionName(const char* myPictures, const char* base);
// The longest name a collection may have so its full path stays within 210 characters.
int CollectionNameLimit(const char* myPictures);
// 1 when `name` is one component a folder may carry (not empty, not "." or
// "..", no character a file name may not hold, no blank at either end) within the limit.
int IsCleanCollectionName(const char* myPictures, const char* name);

// Copies `photos` into "My Pictures\<name>\" (made when missing) under the
// numbered "Pic" names. 0 and nothing copied when the name is refused or the
// folder cannot be made; else 1 and the number copied in `copied`.
int ImportIntoCollection(const std::vector<std::string>& photos, const char* myPictures, const char* name, int* copied);

}  // namespace browser
