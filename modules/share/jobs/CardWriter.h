// The memory-card writer: the choice of the camera-style folder under a
// card's "DCIM" folder, and the worker that writes the share list there as
// "IMGA<nnnn>.jpg" Exif JPEGs on a 4:3 canvas.
#pragma once

#include "CardFolder.h"
#include "ShareJobs.h"
#include "editing/EditDocument.h"

#include <string>
#include <vector>

namespace share {

// The 4:3 canvas a picture of w x h is centred on: its width and height
// (the picture's own size when it is exactly 4:3 landscape).
SIZE DcfCanvasSize(int width, int height);

// Writes `dib` to `path` as the card's Exif JPEG: on a white 4:3 canvas
// unless it is 4:3 already, keeping the Exif data of the file at `path`
// when `keep` is 1, with a 160 x 120 Exif thumbnail. 1 when every write of
// the Exif library succeeded.
int WriteDcfImage(const char* path, HGLOBAL dib, int keep);

struct CardJob : ShareJobHead {
    std::string folder;
    int lastNumber = 0;
    std::vector<const EditDocument*> photos;
    // What the worker did, read by the panel after the screen ended.
    std::atomic<int> written{0};
    std::atomic<int> failed{0};
};

// Writes the job's photos as numbers lastNumber + 1 on, in list order, until
// the stop event is signalled; counts what it wrote and what failed.
void WriteCardPhotos(CardJob* job);
// The worker thread of a card job: WriteCardPhotos, then the job's end
// (kJobDone when every photo was written, else kJobFailed).
void CardWorker(void* job);

}  // namespace share
