// The file-backed registry. Each root key is one hive: a tree of keys kept in
// memory, read again whenever its store file changed on disk, and written whole
// (atomically) after every change.
//
// Store file, UTF-8 text, one line per item (see docs/platform-files.md):
//   LHREG1
//   [Software\Maker\Product]          a key: its path below the root
//   @=sz:"C:\Photos"                  the default value
//   "Count"=dword:0000001a            a value of type REG_DWORD
//   "Blob"=hex(3):01,ff               any type as its bytes
// Names escape '%', '"', '[', ']', '=', '\' and control characters as %XX; string
// data escapes '%', '"' and control characters. A line that does not parse is
// skipped whole, so a damaged file keeps everything else it holds.
#include "file_p.h"
#include "win32/registry.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Registry calls work on in-memory key trees, one per store file, and the exported calls guard
// them with registryMutex. A handle holds only a root and a path of names: resolveHandle turns it
// into a Target, hive() brings that root's tree up to date with the disk, and findKey walks the
// path anew. A call that changes something edits the tree and then calls save, which writes it out
// and marks it to be read again. For the local-machine root, hive() also merges in the desktop's
// mail programs, flagged computed so that serialising leaves them out. Key and Value pointers must
// not outlive the lock, since a later read replaces the whole tree.
extern char** environ;

namespace lh::win32 {

namespace {

// Written as the first line by save. The parser skips any line equal to it but does not insist on
// finding it, so a store that lost its first line still loads.
constexpr const char* kMagic = "LHREG1";

// Folds ASCII letters only; bytes of UTF-8 sequences pass through unchanged, so the result does
// not depend on the locale.
std::string upperName(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// The data is kept as raw bytes whatever the type, including the final zero of a string when the
// writer passed one. The default value is the one with an empty name.
struct Value {
    std::string name;
    DWORD type;
    std::string data;
    bool computed = false;  // part of a view the layer computes: never stored
};

// Children are held by pointer, so a Key* stays good while siblings are added or removed. A Value*
// does not: adding to or erasing from the values vector can move its elements.
struct Key {
    std::string name;
    // Set on keys that exist only because the mail view needed them. The flag speaks for the key
    // alone: a computed key can still hold stored values or stored subkeys, which is why
    // holdsStored looks below it.
    bool computed = false;
    std::vector<Value> values;
    std::map<std::string, std::unique_ptr<Key>> children;  // by upper-case name: enumeration order

    // The map key must come from upperName on insertion as well as here, or a key becomes
    // impossible to find.
    Key* child(const std::string& n) const {
        auto it = children.find(upperName(n));
        return it == children.end() ? nullptr : it->second.get();
    }
    Value* value(const std::string& n) {
        for (auto& v : values)
            if (namesEqualIgnoringCase(v.name, n))
                return &v;
        return nullptr;
    }
};

// ---- text form ----

std::string escape(const std::string& s, const char* special) {
    // The loop variable is unsigned so that bytes of 0x80 and above are not taken for control
    // characters. A '%' is escaped whatever the special set, since unescape reads each one as the
    // start of a code: "50%" becomes "50%25".
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '%' || std::strchr(special, c)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reverses escape and accepts hex digits of either case. A '%' without two hex digits after it
// fails the whole text, so the caller drops the line instead of keeping a half-decoded name.
std::optional<std::string> unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must lie inside the string: in "%4" the index is 0 and 2 >= 2 refuses it,
        // while in "%41" 2 >= 3 is false and it decodes to "A".
        if (i + 2 >= s.size())
            return std::nullopt;
        int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

const char* const kNameSpecial = "\"[]=\\";
const char* const kDataSpecial = "\"";

// A quoted field at s[pos] ("..." with no raw quote inside); advances pos past it.
std::optional<std::string> quoted(const std::string& s, std::size_t& pos) {
    if (pos >= s.size() || s[pos] != '"')
        return std::nullopt;
    // The next raw quote is the true end, because escape writes quotes inside names and data as
    // %22.
    auto end = s.find('"', pos + 1);
    if (end == std::string::npos)
        return std::nullopt;
    auto text = unescape(s.substr(pos + 1, end - pos - 1));
    pos = end + 1;
    return text;
}

// Reads one line in the form valueLine writes. Each branch must use up the rest of the line, so
// trailing characters make the line invalid.
std::optional<Value> parseValueLine(const std::string& line) {
    Value v;
    std::size_t pos = 0;
    if (line.compare(0, 2, "@=") == 0) {
        // Leaves the position on the '=' of "@=", where the quoted form also ends up, so the check
        // below serves both. The name stays empty, which marks the default value.
        pos = 1;
    } else {
        auto name = quoted(line, pos);
        if (!name)
            return std::nullopt;
        v.name = *name;
    }
    if (pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    std::string data = line.substr(pos + 1);
    if (data.compare(0, 3, "sz:") == 0) {
        std::size_t p = 3;
        auto text = quoted(data, p);
        if (!text || p != data.size())
            return std::nullopt;
        v.type = REG_SZ;
        // The file leaves out the final zero of a string; it is put back here because callers get
        // the data with it and count it in the size.
        v.data = *text + '\0';
    } else if (data.compare(0, 6, "dword:") == 0) {
        std::string digits = data.substr(6);
        if (digits.size() != 8)
            return std::nullopt;
        // Exactly eight digits fill 32 bits without overflow: "0000001a" gives 1 * 16 + 10 = 26.
        // The four bytes are then stored in the machine's own order, as valueLine reads them back.
        uint32_t n = 0;
        for (char c : digits) {
            int d = hexDigit(c);
            if (d < 0)
                return std::nullopt;
            n = n * 16 + static_cast<uint32_t>(d);
        }
        v.type = REG_DWORD;
        v.data.assign(reinterpret_cast<const char*>(&n), 4);
    } else if (data.compare(0, 4, "hex(") == 0) {
        // The type is decimal, of one to ten digits: it starts at index 4, so a close at 4 means
        // none and one past 14 means more than ten. In "hex(3):01,ff" close is 5, the type 3 and
        // the bytes text "01,ff".
        auto close = data.find("):", 4);
        if (close == std::string::npos || close == 4 || close > 14)
            return std::nullopt;
        unsigned long type = 0;
        for (std::size_t i = 4; i < close; ++i) {
            if (data[i] < '0' || data[i] > '9')
                return std::nullopt;
            type = type * 10 + static_cast<unsigned long>(data[i] - '0');
        }
        if (type > 0xFFFFFFFFul)
            return std::nullopt;
        v.type = static_cast<DWORD>(type);
        std::string bytes = data.substr(close + 2);
        // Reads pairs of digits parted by single commas. A comma must have something after it, so
        // "01," is refused, while an empty list is valid and gives a value without data.
        for (std::size_t i = 0; i < bytes.size();) {
            if (i + 1 >= bytes.size())
                return std::nullopt;
            int hi = hexDigit(bytes[i]), lo = hexDigit(bytes[i + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            v.data += static_cast<char>(hi * 16 + lo);
            i += 2;
            if (i < bytes.size()) {
                if (bytes[i] != ',' || i + 1 == bytes.size())
                    return std::nullopt;
                ++i;
            }
        }
    } else {
        return std::nullopt;
    }
    return v;
}

// Picks the most readable form that still gives back the same bytes and type through
// parseValueLine; whatever does not fit the sz or dword form goes out as hex.
std::string valueLine(const Value& v) {
    std::string line;
    if (v.name.empty()) {
        line = "@=";
    } else {
        line += '"';
        line += escape(v.name, kNameSpecial);
        line += "\"=";
    }
    // The sz form stands for text with one zero, at its very end. A REG_SZ value set without its
    // zero, or with another zero inside, must go out as hex: the two bytes "ab" alone become
    // hex(1):61,62.
    bool cleanString = v.type == REG_SZ && !v.data.empty() && v.data.back() == '\0' &&
                       v.data.find('\0') == v.data.size() - 1;
    if (cleanString) {
        // A REG_DWORD whose data is not four bytes long fails the next test and is written as hex
        // too, so its odd length survives.
        line += "sz:\"" + escape(v.data.substr(0, v.data.size() - 1), kDataSpecial) + "\"";
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t n;
        std::memcpy(&n, v.data.data(), 4);
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08x", n);
        line += hex;
    } else {
        line += "hex(" + std::to_string(v.type) + "):";
        for (std::size_t i = 0; i < v.data.size(); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", static_cast<unsigned char>(v.data[i]));
            line += hex;
        }
    }
    return line;
}

// Empty parts are dropped, so doubled and trailing separators do not count: "A\\B\" gives A and B.
// An empty path gives no parts, which stands for the root itself.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        auto j = path.find('\\', i);
        if (j == std::string::npos)
            j = path.size();
        if (j > i)
            parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// The key at the path, made where missing; every key on the way becomes the
// store's own (also one that was only part of a computed view).
Key* ensurePath(Key& root, const std::vector<std::string>& path) {
    // Names already present keep their first spelling, since only a missing key takes its name
    // from the path.
    Key* k = &root;
    for (const auto& name : path) {
        Key* c = k->child(name);
        if (!c) {
            auto fresh = std::make_unique<Key>();
            fresh->name = name;
            c = fresh.get();
            k->children[upperName(name)] = std::move(fresh);
        }
        c->computed = false;
        k = c;
    }
    return k;
}

// Fills an empty tree from the store text. Each header selects the key for the value lines after
// it; values before the first header, or after "[]", belong to the root.
void parseStore(const std::string& text, Key& root) {
    Key* current = &root;
    std::size_t i = 0;
    while (i < text.size()) {
        // CR and LF each end a line, so a CRLF pair yields an extra empty line, which is skipped.
        auto j = text.find_first_of("\r\n", i);
        if (j == std::string::npos)
            j = text.size();
        std::string line = text.substr(i, j - i);
        i = j + 1;
        if (line.empty() || line == kMagic)
            continue;
        if (line[0] == '[') {
            // A damaged header leaves the values after it nowhere rather than in the wrong key.
            current = nullptr;
            if (line.back() != ']')
                continue;
            std::vector<std::string> path;
            bool ok = true;
            // The path is split before its parts are unescaped, so a backslash written as %5C
            // inside a name is not taken for a separator.
            for (const auto& part : splitPath(line.substr(1, line.size() - 2))) {
                auto name = unescape(part);
                if (!name || name->empty() || name->size() > LH_REG_MAX_KEY_NAME) {
                    ok = false;
                    break;
                }
                path.push_back(*name);
            }
            // A path that is too deep is treated like a damaged header: no key is made and the
            // values below it are skipped.
            if (ok && path.size() <= LH_REG_MAX_KEY_DEPTH)
                current = ensurePath(root, path);
            continue;
        }
        if (!current)
            continue;
        if (auto v = parseValueLine(line)) {
            // When a name occurs twice in a key, the later line wins but keeps the earlier one's
            // place in the order.
            if (Value* old = current->value(v->name))
                *old = std::move(*v);
            else
                current->values.push_back(std::move(*v));
        }
    }
}

// Whether a key holds anything of the store's own (not only a computed view).
bool holdsStored(const Key& k) {
    if (!k.computed)
        return true;
    for (const auto& v : k.values)
        if (!v.computed)
            return true;
    for (const auto& [upper, child] : k.children)
        if (holdsStored(*child))
            return true;
    return false;
}

// Writes a key and then its subtree, depth first. Computed keys and values are passed over, but
// stored items beneath them still go out under their full path.
void serialiseKey(const Key& k, const std::string& path, std::string& out) {
    if (!holdsStored(k))
        return;
    bool storedValues = std::any_of(k.values.begin(), k.values.end(), [](const Value& v) { return !v.computed; });
    // A stored key gets a header even without values, or an empty key would vanish at the next
    // read. The root gets one, "[]", only when it has stored values, and a computed key only when
    // someone has set a value in it.
    if ((!path.empty() && !k.computed) || storedValues) {
        out += "[" + path + "]\n";
        for (const auto& v : k.values)
            if (!v.computed)
                out += valueLine(v) + "\n";
    }
    for (const auto& [upper, child] : k.children) {
        // Names are escaped one at a time, before joining, so that the separators between them
        // stay raw and splitPath can find them again.
        std::string childPath = (path.empty() ? "" : path + "\\") + escape(child->name, kNameSpecial);
        serialiseKey(*child, childPath, out);
    }
}

// ---- hives ----

enum Root : int { ClassesRoot, CurrentUser, LocalMachine, RootCount };
// Indexed by Root, so the order here must follow the enum.
const char* const kRootFiles[RootCount] = {"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg"};

// One tree with the identity of the file it was read from. An ino of 0 records that no file
// existed at the last read.
struct Hive {
    Key root;
    bool loaded = false;
    // Empty after each reload. A real stamp is never empty, so the view is then merged afresh.
    std::string viewStamp;  // of the computed view merged into root
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {0, 0};
};

// Guards the hives and the cached mail view. It is not recursive, so a function that holds it must
// not call an exported function that takes it. It is never destroyed, which keeps it usable while
// the process exits.
std::mutex& registryMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Keyed by file path, not by root, so a changed registry folder leads to a tree of its own.
// References to map elements stay valid when others are added.
std::map<std::string, Hive>& hives() {
    static auto* h = new std::map<std::string, Hive>;
    return *h;
}

// The environment is read on every call. Values that are unset, empty or not absolute are ignored;
// with XDG_CONFIG_HOME unset the settings folder is .config in the home folder.
std::string registryFolder() {
    if (const char* dir = std::getenv("LH_REGISTRY_DIR"); dir && dir[0] == '/')
        return dir;
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        config = x;
    else
        config = homeFolder() + "/.config";
    return config + "/lumenharbor/registry";
}

std::string storeFile(int root) { return registryFolder() + "/" + kRootFiles[root]; }

// ---- the mail-program view ----
//
// HKEY_LOCAL_MACHINE\Software\Clients\mail shows one subkey per desktop mail
// program (a desktop entry handling x-scheme-handler/mailto), named by the
// entry's Name, with the desktop id ("DesktopEntry") and file ("DesktopFile"),
// and the desktop's default mail program (xdg-mime) as the key's default
// value. The view is computed, never stored; keys and values the store holds
// stand beside it and win over it.

struct MailProgram {
    std::string name, id, file;
};

struct MailView {
    std::string stamp;
    std::vector<MailProgram> programs;
    std::string defaultName;
};

// An empty variable counts as unset.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// The order is the precedence: the user's own folder first, then the system folders as listed.
// mailView lets the first folder that has an id decide. Empty and relative items of the list are
// skipped.
std::vector<std::string> applicationFolders() {
    std::vector<std::string> out{envOr("XDG_DATA_HOME", homeFolder() + "/.local/share") + "/applications"};
    std::string dirs = envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    std::size_t i = 0;
    while (i <= dirs.size()) {
        auto j = dirs.find(':', i);
        if (j == std::string::npos)
            j = dirs.size();
        if (j > i && dirs[i] == '/')
            out.push_back(dirs.substr(i, j - i) + "/applications");
        i = j + 1;
    }
    return out;
}

// The desktop entries of a folder, by name.
std::vector<std::string> desktopEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d)
        return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        // The name must be longer than the suffix, so a file called just ".desktop" does not
        // count.
        if (n.size() > 8 && n.compare(n.size() - 8, 8, ".desktop") == 0)
            names.push_back(n);
    }
    closedir(d);
    // readdir gives no fixed order. Without sorting, the stamp could change though no file did,
    // and the view would be rebuilt for nothing.
    std::sort(names.begin(), names.end());
    return names;
}

// What the view depends on: the desktop entries and the default lists, each
// by identity, size and time (a folder's own time can stay the same when a
// file is replaced within one clock tick).
std::string mailViewStamp() {
    std::string stamp;
    auto add = [&](const std::string& f) {
        struct stat st;
        // The path goes in even when the file is missing, so a file that appears later changes the
        // stamp. It also means the stamp is never empty, which the empty starting stamps of the
        // cache and the hives rely on.
        stamp += f;
        if (stat(f.c_str(), &st) == 0)
            stamp += ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                     std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size);
        stamp += ';';
    };
    std::string config = envOr("XDG_CONFIG_HOME", homeFolder() + "/.config");
    add(config + "/mimeapps.list");
    add("/etc/xdg/mimeapps.list");
    for (const auto& folder : applicationFolders()) {
        add(folder + "/mimeapps.list");
        add(folder + "/defaults.list");
        for (const auto& n : desktopEntryNames(folder))
            add(folder + "/" + n);
    }
    return stamp;
}

// Name and whether it handles mailto, from a desktop entry.
std::optional<std::string> mailEntryName(const std::string& file) {
    DWORD error;
    auto text = readWholeFile(file, error);
    if (!text)
        return std::nullopt;
    bool inEntry = false, mailto = false, hidden = false, application = false;
    std::string name;
    std::size_t i = 0;
    while (i < text->size()) {
        auto j = text->find('\n', i);
        if (j == std::string::npos)
            j = text->size();
        std::string line = text->substr(i, j - i);
        i = j + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Other groups, such as those for extra actions, have Name keys of their own that must
            // not replace the program's name.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        // Keys are compared whole, so a translated "Name[de]" is passed over and the name does not
        // depend on the language.
        if (key == "Name")
            name = value;
        else if (key == "Type")
            application = value == "Application";
        else if (key == "Hidden")
            hidden = value == "true";
        else if (key == "MimeType")
            mailto = (";" + value + ";").find(";x-scheme-handler/mailto;") != std::string::npos;
    }
    if (!mailto || hidden || !application || name.empty())
        return std::nullopt;
    // The name becomes a registry key name, and a backslash in it would be split as a path
    // separator by every later open.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

// The desktop's default mailto handler as xdg-mime answers it, or empty.
std::string defaultMailEntry() {
    int out[2];
    // Close-on-exec keeps the pipe from leaking into other programs started meanwhile, which could
    // hold the write end open. The copy made as the child's standard output does not inherit the
    // flag.
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    char arg0[] = "xdg-mime", arg1[] = "query", arg2[] = "default", arg3[] = "x-scheme-handler/mailto";
    char* argv[] = {arg0, arg1, arg2, arg3, nullptr};
    pid_t pid = 0;
    // The program is searched for in PATH. If it cannot be started, the answer stays empty and the
    // view has no default program.
    int rc = posix_spawnp(&pid, "xdg-mime", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string answer;
    if (rc == 0) {
        char buf[512];
        ssize_t n;
        // The end of the output is seen only because the parent has closed its own write end.
        // Reading goes on once enough text is kept, so that a talkative child does not block on a
        // full pipe.
        while ((n = ::read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0 && answer.size() < 4096)
                answer.append(buf, static_cast<std::size_t>(n));
        int status;
        // The child is waited for so that it does not stay behind as a zombie; its exit status is
        // not looked at.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(out[0]);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' '))
        answer.pop_back();
    // An id is a single line, so an answer with a line break inside counts as none.
    return answer.find('\n') == std::string::npos ? answer : std::string();
}

// Returns the cached list of mail programs, rebuilt only when the stamp differs. The rebuild reads
// every desktop entry and may start a program while the registry lock is held, so the stamp check
// matters for speed.
const MailView& mailView() {
    static auto* view = new MailView;
    // Taken before the entries are read: a file that changes during the read gives another stamp
    // at the next call, and the list is built again.
    std::string stamp = mailViewStamp();
    if (stamp == view->stamp)
        return *view;
    MailView fresh;
    fresh.stamp = stamp;
    std::vector<std::string> seenIds;
    for (const auto& folder : applicationFolders()) {
        for (const auto& id : desktopEntryNames(folder)) {
            // An entry of an earlier folder hides the same id further on.
            if (std::find(seenIds.begin(), seenIds.end(), id) != seenIds.end())
                continue;
            // Noted before it is known whether the entry is a mail program. A user's copy with
            // Hidden=true thus also hides the system's entry of the same id.
            seenIds.push_back(id);
            auto name = mailEntryName(folder + "/" + id);
            if (!name)
                continue;
            // Key names ignore case, so two programs of one name cannot both have a subkey; the
            // first found is kept.
            bool taken = std::any_of(fresh.programs.begin(), fresh.programs.end(),
                                     [&](const MailProgram& p) { return namesEqualIgnoringCase(p.name, *name); });
            if (!taken)
                fresh.programs.push_back({*name, id, folder + "/" + id});
        }
    }
    // Without any program there is nothing to be the default, and the cost of starting xdg-mime is
    // spared.
    if (!fresh.programs.empty()) {
        std::string id = defaultMailEntry();
        for (const auto& p : fresh.programs)
            if (p.id == id)
                fresh.defaultName = p.name;
    }
    *view = std::move(fresh);
    return *view;
}

// Takes the old view out before a new one is merged. Stored values and keys stay, as do computed
// keys that have something stored in or below them.
void dropComputed(Key& k) {
    k.values.erase(std::remove_if(k.values.begin(), k.values.end(), [](const Value& v) { return v.computed; }),
                   k.values.end());
    for (auto it = k.children.begin(); it != k.children.end();) {
        // The subtree is cleaned first, so the test after it sees only what is left.
        dropComputed(*it->second);
        if (it->second->computed && !holdsStored(*it->second))
            it = k.children.erase(it);
        else
            ++it;
    }
}

// Like ensurePath, but new keys are flagged computed and existing ones keep their flag, so showing
// the view does not turn its keys into stored ones.
Key* ensureComputedPath(Key& root, const std::vector<std::string>& path) {
    Key* k = &root;
    for (const auto& name : path) {
        Key* c = k->child(name);
        if (!c) {
            auto fresh = std::make_unique<Key>();
            fresh->name = name;
            fresh->computed = true;
            c = fresh.get();
            k->children[upperName(name)] = std::move(fresh);
        }
        k = c;
    }
    return k;
}

void addComputedValue(Key& k, const std::string& name, const std::string& text) {
    if (k.value(name))
        return;  // the store's own value wins
    k.values.push_back({name, REG_SZ, text + '\0', true});
}

// Puts the current view into the tree if it is not there yet. It must run after the store was
// parsed, since addComputedValue yields only to values already present.
void mergeMailView(Hive& h) {
    const MailView& view = mailView();
    if (h.viewStamp == view.stamp)
        return;
    dropComputed(h.root);
    // Recorded even when no program was found, so an empty view is not worked out again on each
    // call.
    h.viewStamp = view.stamp;
    if (view.programs.empty())
        return;
    Key* mail = ensureComputedPath(h.root, {"Software", "Clients", "mail"});
    if (!view.defaultName.empty())
        addComputedValue(*mail, "", view.defaultName);
    for (const auto& p : view.programs) {
        // The name is passed as one path part and is not split.
        Key* k = ensureComputedPath(*mail, {p.name});
        addComputedValue(*k, "", p.name);
        addComputedValue(*k, "DesktopEntry", p.id);
        addComputedValue(*k, "DesktopFile", p.file);
    }
}

// The hive of a root, read again when its file changed on disk.
Hive& hive(int root) {
    std::string file = storeFile(root);
    Hive& h = hives()[file];
    struct stat st;
    bool exists = stat(file.c_str(), &st) == 0;
    // A tree read while no file existed stays good as long as there is still none. A file that
    // appears or vanishes breaks the match and causes a new read.
    bool same = h.loaded && (exists ? (h.dev == st.st_dev && h.ino == st.st_ino && h.size == st.st_size &&
                                       h.mtime.tv_sec == st.st_mtim.tv_sec && h.mtime.tv_nsec == st.st_mtim.tv_nsec)
                                    : h.ino == 0);
    if (same) {
        // The desktop's entries can change while the store file does not, so the view is checked
        // even when the tree is kept.
        if (root == LocalMachine)
            mergeMailView(h);
        return h;
    }
    h.root = Key{};
    h.viewStamp.clear();
    h.loaded = true;
    h.dev = 0;
    h.ino = 0;
    if (exists) {
        DWORD error;
        if (auto text = readWholeFile(file, error))
            parseStore(*text, h.root);
        // The identity comes from the stat made before the read. If the file is replaced in
        // between, the older identity is on record and the next call reads again.
        h.dev = st.st_dev;
        h.ino = st.st_ino;
        h.size = st.st_size;
        h.mtime = st.st_mtim;
    }
    if (root == LocalMachine)
        mergeMailView(h);
    return h;
}

// Writes the tree as it stands in memory, so hive() must have brought it up to date under the same
// lock. Whatever the reason for a failed write, the caller sees ERROR_CANTWRITE.
LSTATUS save(int root) {
    std::string file = storeFile(root);
    Hive& h = hives()[file];
    std::string text = std::string(kMagic) + "\n";
    serialiseKey(h.root, "", text);
    // The folder may not exist before the first write; mode 0700 keeps it to the user.
    makeFolders(registryFolder(), 0700);
    DWORD e = writeFileAtomically(file, text);
    // Read back from disk next time: after a failure that drops the change, after
    // success it records the new file's identity.
    h.loaded = false;
    return e ? ERROR_CANTWRITE : ERROR_SUCCESS;
}

// ---- handles ----

class KeyObject : public HandleObject {
public:
    KeyObject(int root, std::vector<std::string> path, REGSAM access)
        : HandleObject(HandleKind::Key), root(root), path(std::move(path)), access(access) {}
    const int root;
    const std::vector<std::string> path;
    const REGSAM access;
    // Once set it stays set: a key made again under the same path does not bring an old handle
    // back to life.
    std::atomic<bool> deleted{false};
};

// Where a call is aimed: what a handle resolves to, extended by appendSubKey when a subkey is
// given. Being a copy, it stays valid if the handle is closed.
struct Target {
    int root;
    std::vector<std::string> path;
    REGSAM access;
};

constexpr REGSAM kFullAccess = KEY_ALL_ACCESS;

int predefinedRoot(HKEY h) {
    auto v = reinterpret_cast<uintptr_t>(h);
    if (v == reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT))
        return ClassesRoot;
    if (v == reinterpret_cast<uintptr_t>(HKEY_CURRENT_USER))
        return CurrentUser;
    if (v == reinterpret_cast<uintptr_t>(HKEY_LOCAL_MACHINE))
        return LocalMachine;
    return -1;
}

// Looks at the low 32 bits only, since these constants may be sign-extended on 64-bit systems. It
// covers 0x80000000 to 0x8000000F, which is wider than predefinedRoot: a value in that range need
// not have a hive here.
bool isPredefined(HKEY h) { return (reinterpret_cast<uintptr_t>(h) & 0xFFFFFFF0u) == 0x80000000u; }

// Predefined roots always carry full access; other handles carry what they were opened with.
// Success does not mean that the key still exists in the tree, only that this process has not
// deleted it.
LSTATUS resolveHandle(HKEY h, Target& out) {
    int root = predefinedRoot(h);
    if (root >= 0) {
        out = {root, {}, kFullAccess};
        return ERROR_SUCCESS;
    }
    auto k = handleObject<KeyObject>(h, HandleKind::Key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (k->deleted)
        return ERROR_KEY_DELETED;
    out = {k->root, k->path, k->access};
    return ERROR_SUCCESS;
}

// Generic rights are turned into the key rights that openedKey tests; the bits asked for directly
// are kept as they are.
REGSAM effectiveAccess(REGSAM sam) {
    if (sam & (MAXIMUM_ALLOWED | 0x10000000u))  // MAXIMUM_ALLOWED, GENERIC_ALL
        return kFullAccess;
    REGSAM a = sam;
    if (sam & 0x80000000u)  // GENERIC_READ
        a |= KEY_READ;
    if (sam & 0x40000000u)  // GENERIC_WRITE
        a |= KEY_WRITE;
    return a;
}

// Appends a subkey path to a target; a leading separator is refused.
LSTATUS appendSubKey(Target& t, const char* subKey) {
    // No subkey leaves the target on the handle's own key, which several calls use to act on that
    // key.
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    if (subKey[0] == '\\')
        return ERROR_BAD_PATHNAME;
    for (auto& part : splitPath(subKey)) {
        if (part.size() > LH_REG_MAX_KEY_NAME)
            return ERROR_INVALID_PARAMETER;
        t.path.push_back(part);
    }
    return ERROR_SUCCESS;
}

// Returns null at the first missing name; an empty path gives the root.
Key* findKey(Key& root, const std::vector<std::string>& path) {
    Key* k = &root;
    for (const auto& name : path) {
        k = k->child(name);
        if (!k)
            return nullptr;
    }
    return k;
}

bool samePath(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!namesEqualIgnoringCase(a[i], b[i]))
            return false;
    return true;
}

// The key of an open handle, or the error for a bad or deleted one.
LSTATUS openedKey(HKEY h, REGSAM needed, Target& t, Key*& key) {
    // On success the target and the key are both set, and the key pointer is good until the lock
    // is released. A key that vanished from the store through another process also answers
    // ERROR_KEY_DELETED.
    if (LSTATUS e = resolveHandle(h, t))
        return e;
    if ((t.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    key = findKey(hive(t.root).root, t.path);
    return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

LSTATUS newHandle(const Target& t, REGSAM sam, PHKEY out) {
    // Each open makes an object of its own, so two handles to one key can differ in access and are
    // closed separately.
    HANDLE h = handles().insert(std::make_shared<KeyObject>(t.root, t.path, effectiveAccess(sam)));
    if (!h)
        return ERROR_NOT_ENOUGH_MEMORY;
    *out = static_cast<HKEY>(h);
    return ERROR_SUCCESS;
}

// Copies data of `size` bytes into a caller's buffer with the registry's size rules.
LSTATUS copyData(const std::string& data, LPBYTE buf, LPDWORD cb) {
    // A null buffer with a count asks for the size and succeeds. A buffer that is too small gets
    // nothing: five bytes into a count of 4 give ERROR_MORE_DATA with the count set to 5.
    if (buf && !cb)
        return ERROR_INVALID_PARAMETER;
    if (!cb)
        return ERROR_SUCCESS;
    DWORD size = static_cast<DWORD>(data.size());
    if (buf && *cb < size) {
        *cb = size;
        return ERROR_MORE_DATA;
    }
    if (buf)
        std::memcpy(buf, data.data(), size);
    *cb = size;
    return ERROR_SUCCESS;
}

// Copies a name into a buffer of `*cch` characters (zero included); on success
// *cch becomes the length without the zero.
LSTATUS copyName(const std::string& name, LPSTR buf, LPDWORD cch) {
    if (!buf || !cch)
        return ERROR_INVALID_PARAMETER;
    // The count must leave room for the zero: "Count" needs 6, and 5 is refused. Unlike in
    // copyData, the count is left alone on failure and does not tell the size needed.
    if (*cch <= name.size())
        return ERROR_MORE_DATA;
    std::memcpy(buf, name.c_str(), name.size() + 1);
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The store keeps no time per key, so each key of a root answers the change time of the whole
// file, or zero when there is none.
FILETIME storeTime(int root) {
    struct stat st;
    if (stat(storeFile(root).c_str(), &st) == 0)
        return fileTimeFromTimespec(st.st_mtim);
    return FILETIME{0, 0};
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(registryMutex());
    Target t;
    if (LSTATUS e = resolveHandle(hKey, t))
        return e;
    // A root opened without a subkey gives back the same predefined handle, which RegCloseKey
    // accepts without effect. Any other handle yields a new one here.
    if ((!lpSubKey || !*lpSubKey) && isPredefined(hKey)) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    if (LSTATUS e = appendSubKey(t, lpSubKey))
        return e;
    if (!findKey(hive(t.root).root, t.path))
        return ERROR_FILE_NOT_FOUND;
    return newHandle(t, samDesired, phkResult);
}

LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
        // The lock lives only in this block. RegOpenKeyExA below takes the same mutex and would
        // deadlock if it were still held.
        std::lock_guard lock(registryMutex());
        Target t;
        if (LSTATUS e = resolveHandle(hKey, t))
            return e;
        *phkResult = hKey;  // the same handle, as Windows answers
        return ERROR_SUCCESS;
    }
    return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                               LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult || !lpSubKey)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(registryMutex());
    Target t;
    if (LSTATUS e = resolveHandle(hKey, t))
        return e;
    REGSAM baseAccess = t.access;
    if (LSTATUS e = appendSubKey(t, lpSubKey))
        return e;
    Key& root = hive(t.root).root;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    // Opening a key that exists needs no right to create and writes nothing. Otherwise all missing
    // keys on the way are made at once and saved with a single write.
    if (!findKey(root, t.path)) {
        if (!(baseAccess & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        if (t.path.size() > LH_REG_MAX_KEY_DEPTH)
            return ERROR_INVALID_PARAMETER;
        ensurePath(root, t.path);
        // When the write fails no handle is given out, and the key made in memory goes away at the
        // next read.
        if (LSTATUS e = save(t.root))
            return e;
        disposition = REG_CREATED_NEW_KEY;
    }
    if (lpdwDisposition)
        *lpdwDisposition = disposition;
    if (!*lpSubKey && isPredefined(hKey)) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return newHandle(t, samDesired, phkResult);
}

LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!lpSubKey || !*lpSubKey)
        return RegOpenKeyA(hKey, nullptr, phkResult);
    return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr, phkResult,
                           nullptr);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    // Predefined handles are not in the handle table, so closing one changes nothing; one without
    // a hive here is reported as invalid.
    if (isPredefined(hKey))
        return predefinedRoot(hKey) >= 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    return handles().remove(hKey, HandleKind::Key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
    std::lock_guard lock(registryMutex());
    Target t;
    return resolveHandle(hKey, t);  // every change is on disk already
}

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(registryMutex());
    Target t;
    if (LSTATUS e = resolveHandle(hKey, t))
        return e;
    if (LSTATUS e = appendSubKey(t, lpSubKey))
        return e;
    // An empty subkey on an opened handle means that key itself; on a root it leaves an empty
    // path.
    if (t.path.empty())
        return ERROR_ACCESS_DENIED;  // a root key cannot go
    Key& root = hive(t.root).root;
    std::vector<std::string> parentPath(t.path.begin(), t.path.end() - 1);
    Key* parent = findKey(root, parentPath);
    // The parent is needed because it owns the key: erasing its map entry is what frees it.
    Key* key = parent ? parent->child(t.path.back()) : nullptr;
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    // Only a key without subkeys can be deleted, so callers must remove a tree from the bottom up.
    // Computed subkeys count as well.
    if (!key->children.empty())
        return ERROR_ACCESS_DENIED;
    parent->children.erase(upperName(t.path.back()));
    // Handles are marked only after the write succeeded. If it fails, the key is still in the
    // store and its handles must go on working.
    if (LSTATUS e = save(t.root))
        return e;
    // Open handles of the key see it gone.
    handles().forEach(HandleKind::Key, [&](HANDLE, const std::shared_ptr<HandleObject>& o) {
        auto* k = static_cast<KeyObject*>(o.get());
        if (k->root == t.root && samePath(k->path, t.path))
            k->deleted = true;
    });
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    std::lock_guard lock(registryMutex());
    Target t;
    Key* key;
    if (LSTATUS e = openedKey(hKey, KEY_SET_VALUE, t, key))
        return e;
    // A null name and an empty one both mean the default value.
    std::string name = lpValueName ? lpValueName : "";
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const Value& v) { return namesEqualIgnoringCase(v.name, name); });
    if (it == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    key->values.erase(it);
    return save(t.root);
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    std::string name = lpValueName ? lpValueName : "";
    if (name.size() > LH_REG_MAX_VALUE_NAME)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(registryMutex());
    Target t;
    Key* key;
    if (LSTATUS e = openedKey(hKey, KEY_SET_VALUE, t, key))
        return e;
    // The bytes are taken exactly as given; no zero is added to strings, so a reader gets back
    // what was written.
    std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    if (Value* v = key->value(name)) {
        v->type = dwType;  // the value keeps the spelling of its name
        v->data = std::move(data);
        // Writing over a value of the mail view makes it the store's own; from then on it is saved
        // and wins over the computed one.
        v->computed = false;
    } else {
        key->values.push_back({name, dwType, std::move(data)});
    }
    return save(t.root);
}

LSTATUS WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
    // The length argument is ignored and the text is measured up to its zero.
    if (dwType != REG_SZ || !lpData)
        return ERROR_INVALID_PARAMETER;
    HKEY target = hKey;
    bool close = false;
    if (lpSubKey && *lpSubKey) {
        // Both calls take the lock themselves, so it is not held here and other calls may come
        // between them. A key made by the first stays even if setting the value then fails.
        if (LSTATUS e = RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &target, nullptr))
            return e;
        close = true;
    }
    LSTATUS e = RegSetValueExA(target, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpData),
                               static_cast<DWORD>(std::strlen(lpData) + 1));
    // Closed whether or not the value could be set, or a failure would leak the handle. The
    // caller's own handle is left open.
    if (close)
        RegCloseKey(target);
    return e;
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    std::lock_guard lock(registryMutex());
    Target t;
    Key* key;
    if (LSTATUS e = openedKey(hKey, KEY_QUERY_VALUE, t, key))
        return e;
    Value* v = key->value(lpValueName ? lpValueName : "");
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    // The type is given even when the buffer turns out too small, so a first call can learn both
    // type and size.
    if (lpType)
        *lpType = v->type;
    return copyData(v->data, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(registryMutex());
    Target t;
    if (LSTATUS e = resolveHandle(hKey, t))
        return e;
    if (LSTATUS e = appendSubKey(t, lpSubKey))
        return e;
    Key* key = findKey(hive(t.root).root, t.path);
    // With a subkey the name was simply not found; without one the handle's own key is gone.
    if (!key)
        return (lpSubKey && *lpSubKey) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    // A key without a default value answers an empty string.
    std::string text;
    if (Value* v = key->value("")) {
        if (v->type != REG_SZ && v->type != REG_EXPAND_SZ)
            return ERROR_INVALID_DATA;
        // The text ends at its first zero, or at the end of the data if it has none, and exactly
        // one zero is added afterwards.
        text = v->data.substr(0, v->data.find('\0'));
    }
    text += '\0';
    if (!lpcbData)
        return ERROR_SUCCESS;
    // The count is signed in this call. A negative one is taken as 0, so with a buffer it ends in
    // ERROR_MORE_DATA and the size needed.
    DWORD cb = static_cast<DWORD>(*lpcbData < 0 ? 0 : *lpcbData);
    LSTATUS e = copyData(text, reinterpret_cast<LPBYTE>(lpData), &cb);
    *lpcbData = static_cast<LONG>(cb);
    return e;
}

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                             LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(registryMutex());
    Target t;
    Key* key;
    if (LSTATUS e = openedKey(hKey, KEY_ENUMERATE_SUB_KEYS, t, key))
        return e;
    if (dwIndex >= key->children.size())
        return ERROR_NO_MORE_ITEMS;
    // Subkeys come in the order of their upper-case names, and the index is only a position in the
    // present set. With A, B and C, deleting A after index 0 makes index 1 answer C, so B is
    // missed.
    auto it = std::next(key->children.begin(), dwIndex);
    if (LSTATUS e = copyName(it->second->name, lpName, lpcchName))
        return e;
    // Keys have no class here, so an empty one is answered.
    if (lpClass && lpcchClass && *lpcchClass) {
        lpClass[0] = '\0';
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime)
        *lpftLastWriteTime = storeTime(t.root);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    // The length goes into a local copy, since this older form has no way to return it.
    DWORD cch = cchName;
    return RegEnumKeyExA(hKey, dwIndex, lpName, &cch, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(registryMutex());
    Target t;
    Key* key;
    if (LSTATUS e = openedKey(hKey, KEY_QUERY_VALUE, t, key))
        return e;
    // Values come in the order they are kept, not sorted; after a read the stored ones come first
    // and those of the mail view follow.
    if (dwIndex >= key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = key->values[dwIndex];
    if (LSTATUS e = copyName(v.name, lpValueName, lpcchValueName))
        return e;
    if (lpType)
        *lpType = v.type;
    // The name and type are already filled in when the data does not fit, so ERROR_MORE_DATA can
    // come with a valid name. If the name does not fit, nothing is filled in.
    return copyData(v.data, lpData, lpcbData);
}

}  // extern "C"
