/*
 * Keeps the wizard's photos as a list of owned items and releases their pictures, thumbnails and
 * albums as items leave. Every removal, including clearing and destruction, goes through RemoveAt,
 * the one place that decides whether an album can be closed. Items get the job's thumbnail size
 * when added, so that size must be set on the job first.
 */
#include "ImportJob.h"

#include "orlo/OrloDLL.h"

#include <cstring>

namespace {
void (*g_closeAlbum)(Album*) = nullptr;
// Items made from a bare path have no album, so null is ignored here. The replaceable closer lets
// tests watch the calls without a real album cache.
void closeAlbum(Album* album) {
    if (!album)
        return;
    if (g_closeAlbum)
        g_closeAlbum(album);
    else
        myCloseAlbum(album);
}
}  // namespace

namespace browser_testing {
void SetImportAlbumCloser(void (*closer)(Album*)) { g_closeAlbum = closer; }
}  // namespace browser_testing

namespace browser {

// Copies the picture handle, not the DIB behind it. The item frees that handle later, so the
// caller must not.
ImportItem::ImportItem(const ImportItemRecord& record) : ImportItemRecord(record) {}

// The album is left alone, since an item cannot tell whether its neighbours still use it.
ImportItem::~ImportItem() {
    if (picture)
        GlobalFree(picture);
    if (thumbnail)
        GlobalFree(thumbnail);
    picture = thumbnail = nullptr;
    contentResult = 0;
}

int ImportItem::LoadContent() {
    // The flag is set whatever the outcome, so a failed request, or 0 for an item without an
    // album, is kept and not tried again.
    if (!contentLoaded) {
        contentResult = album ? myGetAlbumContent(album, index) : 0;
        contentLoaded = 1;
    }
    return contentResult;
}

int ImportItem::MakeThumbnail() {
    if (!picture)
        return thumbnail ? 1 : 0;
    if (thumbnail)
        GlobalFree(thumbnail);
    thumbnail = nullptr;
    int w = 0, h = 0;
    OrloDibGetSize(picture, &w, &h);
    // A picture that already has the wanted size becomes the thumbnail itself; clearing `picture`
    // keeps the handle from being freed twice.
    if (w == thumbWidth && h == thumbHeight) {
        thumbnail = picture;
        picture = nullptr;
        return 1;
    }
    if (w <= 0 || h <= 0)
        return 0;
    int tw, th;
    // Fits the picture into the box with its proportions kept. For a box of 100 x 80, a 600 x 800
    // picture gives 48000 < 80000, so the height limits: 60 x 80. An 800 x 400 one gives 64000
    // against 40000, so the width limits: 100 x 50. The products are 64 bits wide so that large
    // sizes do not overflow.
    if (static_cast<long long>(thumbHeight) * w < static_cast<long long>(thumbWidth) * h) {
        th = thumbHeight;
        tw = static_cast<int>(static_cast<long long>(thumbHeight) * w / h);
    } else {
        tw = thumbWidth;
        th = static_cast<int>(static_cast<long long>(thumbWidth) * h / w);
    }
    // Very long pictures can round down to 0: 2000 x 1 in a box 100 wide gives height 0, raised to
    // 1.
    tw = tw < 1 ? 1 : tw;
    th = th < 1 ? 1 : th;
    thumbnail = OrloDibResampleHQ(picture, tw, th);
    // The picture is given up even when resampling failed, so a later call cannot try again.
    GlobalFree(picture);
    picture = nullptr;
    return thumbnail ? 1 : 0;
}

ImportJob::~ImportJob() { Clear(); }

int ImportJob::Add(ImportItem* item) {
    if (!item)
        return 0;
    item->thumbWidth = thumbWidth;
    item->thumbHeight = thumbHeight;
    items_.push_back(item);
    // The last checked item added ends up as the current one.
    if (item->checked)
        currentIndex = Count() - 1;
    return 1;
}

int ImportJob::Add(const char* path, int checked) {
    ImportItemRecord record;
    lstrcpynA(record.path, path ? path : "", MAX_PATH);
    record.checked = checked ? 1 : 0;
    return Add(new ImportItem(record));
}

ImportItem* ImportJob::GetAt(int n) const { return n >= 0 && n < Count() ? items_[static_cast<std::size_t>(n)] : nullptr; }

int ImportJob::RemoveAt(int n) {
    ImportItem* item = GetAt(n);
    if (!item)
        return 0;
    ImportItem* before = GetAt(n - 1);
    ImportItem* after = GetAt(n + 1);
    // Looks at the direct neighbours only, so items of one album must stand together. With albums
    // A, A, B, removing from the end closes B, then keeps A, then closes A with its last item.
    if (!(before && before->album == item->album) && !(after && after->album == item->album))
        closeAlbum(item->album);
    delete item;
    items_.erase(items_.begin() + n);
    return 1;
}

int ImportJob::Clear() {
    for (int i = Count() - 1; i >= 0; --i)
        RemoveAt(i);
    currentIndex = -1;
    return 1;
}

int ImportJob::RemoveUnchecked() {
    // Runs backwards because RemoveAt shifts the later items down; going forwards would skip the
    // one after each removal.
    for (int i = Count() - 1; i >= 0; --i)
        if (!items_[static_cast<std::size_t>(i)]->checked)
            RemoveAt(i);
    return 1;
}

int ImportJob::CountChecked() const {
    int n = 0;
    // Any non-zero flag counts as one, as SetAllChecked stores its argument unchanged.
    for (const ImportItem* item : items_)
        n += item->checked ? 1 : 0;
    return n;
}

void ImportJob::SetAllChecked(int flag) {
    for (ImportItem* item : items_)
        item->checked = flag;
}

}  // namespace browser
