// The outgoing copies of the share list: their size by the chosen picture
// size, the folder each set of copies goes to, and the size estimate.
#pragma once

#include "win32.h"

#include <string>
#include <vector>

namespace share {

// Picture sizes: the e-mail panel's "email_original", "email_middle" and "email_small".
enum PictureSize : int { kSizeFull = 0, kSizeMiddle = 1, kSizeSmall = 2 };

// The size of the copy of a w by h photo: full size unchanged; middle (500)
// and small (300) bring the longer side to the limit when a side exceeds it,
// the other side truncated.
SIZE TargetSize(int w, int h, int size);

// The per-user "Sendfile\" folder (with its backslash), created when missing.
std::string SendFileFolder();
// Deletes every file (read-only ones too) and subfolder inside `folder`,
// keeping the folder; what cannot be deleted stays. Done when the module
// loads: a mail program may still be reading the copies of a send until then.
void EmptySendFileFolder(const std::string& folder);
// Creates "<folder>mail<n>" for the first n from 1 that is not taken and
// answers it (no backslash at the end); empty with the error code in *error
// when it cannot be made.
std::string MakeMailFolder(const std::string& folder, DWORD* error);
// "<folder>\LH5Send<k>.Jpg".
std::string CopyPath(const std::string& folder, int k);

// The estimate in kilobytes of the copies of images (w, h, bits per pixel).
struct ImageFacts {
    int width, height, bits;
};
double EstimateKilobytes(const std::vector<ImageFacts>& images, int size);
// The third summary figure: minutes at 56 kbit/s.
int TransferMinutes(double kilobytes);

}  // namespace share
