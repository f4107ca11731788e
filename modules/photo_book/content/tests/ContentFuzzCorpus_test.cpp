// The content fuzz targets' seeds: catalogs (with the create module's theme
// lists among them) and album files, each read without harm.
#include "FuzzEntries.h"
#include "corpus_replay.h"

#include <gtest/gtest.h>

namespace {

TEST(ContentFuzzCorpus, CatalogsAndAlbumsReadSafely) {
    lh::testing::replayCorpus(LH_PHOTO_BOOK_CORPUS, "catalogs", &PhotoBookFuzzCatalog);
    lh::testing::replayCorpus(LH_PHOTO_BOOK_CORPUS, "albums", &PhotoBookFuzzAlbum);
}

}  // namespace
