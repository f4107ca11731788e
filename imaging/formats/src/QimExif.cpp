/*
 * Provides the plug-in's entry points for the engine and passes each import, information or export
 * call to the JPEG or the TIFF path. The choice rests on the extension of the picture's path
 * alone, not on the file's content. Each of these calls needs a view with a picture and a file;
 * failures leave as engine errors, and a normal return is 0.
 */
#include "QimExif.h"

#include "Helpers_p.h"
#include "JpegPath.h"
#include "TiffPath.h"

#include <cctype>
#include <cstring>

namespace qimexif {

bool PathIsJpeg(QimPicture* picture) {
    char path[260] = {};
    qimGetPictureProperty(picture, QPP_PATH, path, int32_t(sizeof path - 1));
    const size_t length = std::strlen(path);
    char ext[8] = {};
    // The dot must be among the last five characters, enough for ".jpeg". "photo.JPG" gives "jpg";
    // a longer extension leaves ext empty and counts as not JPEG.
    for (size_t back = 1; back <= 5 && back <= length; ++back) {
        const size_t at = length - back;
        if (path[at] == '.') {
            for (size_t i = 0; i < 4 && at + 1 + i < length; ++i)
                ext[i] = char(std::tolower(static_cast<unsigned char>(path[at + 1 + i])));
            break;
        }
    }
    return std::strcmp(ext, "jpeg") == 0 || std::strcmp(ext, "jpg") == 0;
}

namespace {

QimPicture* pictureOf(QimView* view) {
    QimPicture* picture = view ? qimGetViewPicture(view) : nullptr;
    if (!picture)
        qimThrow(QERR_NOOBJECT);
    return picture;
}

// The picture's export options: format, then one word per option.
struct ExportOptions {
    // The meaning depends on the target: a is the quality for JPEG but the compression choice for
    // TIFF.
    int32_t format, a, b, c, d;
};

bool readExportOptions(QimPicture* picture, ExportOptions& o) {
    return qimGetPictureProperty(picture, QPP_EXPORT, &o, int32_t(sizeof o)) == int32_t(sizeof o);
}

}  // namespace

}  // namespace qimexif

using namespace qimexif;

extern "C" {

QimPluginInfo* qimIOCompProc(QimPluginInfo* info) {
    if (!info)
        return nullptr;
    info->version = 1;
    info->extensions = "jpeg jpg";
    return info;
}

int32_t qimImportProc(QimView* view, HANDLE file) {
    QimPicture* picture = pictureOf(view);
    if (!file)
        qimThrow(QERR_NOOBJECT);
    if (PathIsJpeg(picture))
        JpegImport(view, file);
    else
        TiffImport(view, file);
    return 0;
}

int32_t qimInfoProc(QimView* view, HANDLE file) {
    QimPicture* picture = pictureOf(view);
    if (!file)
        qimThrow(QERR_NOOBJECT);
    if (PathIsJpeg(picture))
        JpegInfo(view, file);
    else
        TiffInfo(view, file);
    return 0;
}

int32_t qimExportProc(QimView* view, HANDLE file) {
    QimPicture* picture = pictureOf(view);
    if (!file)
        qimThrow(QERR_NOOBJECT);
    ExportOptions o{};
    const bool haveOptions = readExportOptions(picture, o);
    if (PathIsJpeg(picture)) {
        int quality = 70;
        bool progressive = false;
        // Options stored for another format are ignored, so its words are not taken for a quality;
        // 70 and non-progressive then apply.
        if (haveOptions && (o.format == 0 || o.format == 4)) {
            quality = o.a;
            progressive = o.b != 0;
        }
        if (!JpegExport(file, picture, quality, progressive, view))
            qimThrow(QERR_EXPORT);
    } else {
        const int compression = haveOptions && (o.format == 0 || o.format == 128) && o.a == 1 ? 1 : 0;
        TiffExport(file, picture, compression, view);
    }
    return 0;
}

}  // extern "C"
