// Paper ids (DMPAPER values) for CUPS media: the standard sizes by a size table,
// every other paper an id of the printer's own from 257 up, in list order.
#pragma once

#include "Printers.h"

namespace lhspooler {

// The DMPAPER id of a size in hundredths of a millimetre (either way round), or 0.
short standardPaperId(int width, int length);
// Sets the id of every paper of a list.
void assignPaperIds(std::vector<Media>& media);
// The paper with the id, or null.
const Media* paperById(const std::vector<Media>& media, short id);
const Media* paperByName(const std::vector<Media>& media, const std::string& pwgName);

}  // namespace lhspooler
