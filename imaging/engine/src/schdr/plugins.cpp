// The format plug-in registry and qimImport / qimExport. Plug-ins are the
// ".fll" libraries in the scheduler's own folder; the one listed last is
// tried first. Libraries stay loaded for the life of the process.
#include "qim/qimschdr.h"
#include "../guard_p.h"
#include "win32/file.h"
#include "win32/module.h"
#include "win32/sync.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

struct QimPluginRecord {
    QimPluginRecord* next;  // the plug-in loaded before this one
    HMODULE module;
    QimImportProc importProc;
    QimExportProc exportProc;
    QimInfoProc infoProc;
    QimPluginInfo info;
};

QimPluginRecord* g_newest = nullptr;
std::mutex g_lock;

std::vector<uint16_t> qstr(const char* s) {
    std::vector<uint16_t> v{uint16_t(std::strlen(s))};
    for (const char* p = s; *p; ++p)
        v.push_back(uint8_t(*p));
    v.push_back(0);
    return v;
}

void* entry(HMODULE m, const char* name) { return qimCompProc(m, qstr(name).data()); }

// The scheduler's own folder, with a trailing backslash.
std::string ownFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&qimImport), &self);
    char path[MAX_PATH] = {};
    if (!self || !GetModuleFileNameA(self, path, MAX_PATH))
        qimThrow(QERR_FAIL);
    std::string p(path);
    return p.substr(0, p.rfind('\\') + 1);
}

struct Listing {
    std::string folder;
};

int registerPlugin(QimFileEntry* e, uintptr_t user) {
    const auto* l = reinterpret_cast<Listing*>(user);
    auto* r = static_cast<QimPluginRecord*>(qimHeapAlloc(nullptr, sizeof(QimPluginRecord)));
    std::memset(r, 0, sizeof *r);
    qim::guarded(
        [&] {
            r->module = qimCompOpen((l->folder + e->name).c_str());
            r->next = g_newest;
            r->importProc = reinterpret_cast<QimImportProc>(entry(r->module, "qimImportProc"));
            r->exportProc = reinterpret_cast<QimExportProc>(entry(r->module, "qimExportProc"));
            r->infoProc = reinterpret_cast<QimInfoProc>(entry(r->module, "qimInfoProc"));
            auto comp = reinterpret_cast<QimIOCompProc>(entry(r->module, "qimIOCompProc"));
            comp(&r->info);
        },
        [&] {
            if (r->module)
                qimCompClose(r->module);
            qimHeapFree(nullptr, r);
        });
    g_newest = r;
    return 1;
}

// Builds the registry unless a plug-in is registered already. A library that
// cannot be loaded, or lacks an entry, ends the listing with QERR_FAIL.
void LoadFormatPlugins() {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_newest)
        return;
    Listing l{ownFolder()};
    qimFileEnum((l.folder + "*.fll").c_str(), registerPlugin, reinterpret_cast<uintptr_t>(&l));
}

// The extension is what follows a "." among the path's last five characters
// (lower-cased, at most four); a word of the plug-in's list matches when its
// first n characters equal it.
int MatchPluginExtension(const QimPluginRecord* r, const char* path) {
    if (!r->info.extensions || !path)
        return 0;
    const size_t len = std::strlen(path);
    const size_t look = std::min<size_t>(5, len);
    char ext[5] = {};
    size_t n = look;
    for (size_t k = 1; k <= look; ++k)
        if (path[len - k] == '.') {
            n = k - 1;
            for (size_t i = 0; i < n; ++i) {
                const char c = path[len - k + 1 + i];
                ext[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            }
            break;
        }
    const char* list = r->info.extensions;
    for (const char* w = list; w; w = std::strchr(w, ' ')) {
        if (*w == ' ')
            ++w;
        if (std::strncmp(w, ext, n) == 0)
            return 1;
    }
    return 0;
}

std::string pathOf(QimPicture* pic) {
    char path[MAX_PATH + 1] = {};
    qimGetPictureProperty(pic, QPP_PATH, path, MAX_PATH);
    return path;
}

void setPath(QimPicture* pic, const std::string& p) {
    char field[MAX_PATH] = {};
    std::strncpy(field, p.c_str(), MAX_PATH - 1);
    qimSetPictureProperty(pic, QPP_PATH, field, MAX_PATH);
}

// A fresh file beside the target whose name keeps the target's extension,
// so the plug-in still picks its format from the name.
HANDLE createBeside(const std::string& target, std::string& tempPath) {
    const size_t slash = target.rfind('\\');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = target.substr(folder.size());
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    static uint32_t counter = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "~qim%04x%04x", unsigned(GetCurrentProcessId() & 0xFFFF),
                      unsigned(++counter & 0xFFFF));
        tempPath = folder + tag + ext;
        try {
            return qimFileCreate(tempPath.c_str(), 14);
        } catch (const lh::win32::StructuredException& e) {
            if (GetFileAttributesA(tempPath.c_str()) == INVALID_FILE_ATTRIBUTES)
                throw;  // not a name clash: the folder cannot take a new file
        }
    }
    qimThrow(QERR_CREATE);
}

}  // namespace

extern "C" {

void qimImport(QimView* view) {
    LoadFormatPlugins();
    QimPicture* pic = qimGetViewPicture(view);
    if (!pic)
        qimThrow(QERR_NOOBJECT);
    const std::string path = pathOf(pic);
    HANDLE file = qimFileOpen(path.c_str(), 5);
    bool called = false, failed = false;
    uint32_t code = 0;
    qim::guarded(
        [&] {
            for (QimPluginRecord* r = g_newest; r; r = r->next) {
                qimFileSetPos(file, 0, 0);
                if (!MatchPluginExtension(r, path.c_str()))
                    continue;
                called = true;
                try {
                    r->importProc(view, file);
                    failed = false;
                    break;
                } catch (const lh::win32::StructuredException& e) {
                    // An older plug-in for the same extension gets its chance.
                    failed = true;
                    code = e.code();
                }
            }
        },
        [&] { qimFileClose(file); });
    qimFileClose(file);
    if (!called)
        qimThrow(QERR_NOPLUGIN);
    if (failed)
        qimThrow(code);
}

void qimExport(QimView* view, const char* path) {
    LoadFormatPlugins();
    QimPluginRecord* r = g_newest;
    while (r && !MatchPluginExtension(r, path))
        r = r->next;
    if (!r)
        qimThrow(QERR_NOPLUGIN);
    QimPicture* pic = qimGetViewPicture(view);
    if (!pic)
        return;
    // The plug-in writes a file beside the target, which replaces the target
    // only once written: a failed export leaves the user's file as it was.
    std::string temp;
    HANDLE file = createBeside(path, temp);
    qim::guarded(
        [&] {
            setPath(pic, temp);
            r->exportProc(view, file);
        },
        [&] {
            qimFileClose(file);
            qimFileDelete(temp.c_str());
            setPath(pic, path);
        });
    qimFileClose(file);
    setPath(pic, path);
    if (!MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
        qimFileDelete(temp.c_str());
        qimThrow(QERR_WRITE);
    }
}

}  // extern "C"
