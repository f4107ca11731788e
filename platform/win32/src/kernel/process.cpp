// CreateProcessA over posix_spawn, Windows' command-line rules both ways,
// process handles and the process's own command line.
#include "win32/process.h"

#include "paths_p.h"
#include "sync_p.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts host programs through the Win32 process calls and reports how they ended. CreateProcessA
// resolves the program, splits the command line into argv, spawns the child and hands its pid to a
// detached reaper thread, which records the exit code in a ProcessState shared with both returned
// handles. The exact command line also travels in an environment variable, from which
// GetCommandLineA in the child can restore it. splitCommandLine and quoteArgument are
// counterparts: an argument quoted by the one is read back unchanged by the other, so they must
// change together.
extern char** environ;

namespace lh::win32 {

namespace {

// The exact line travels to a child built on the layer in this variable; the
// child only believes it when it splits into the argv it really got.
constexpr const char* kCommandLineVariable = "LH_COMMAND_LINE";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// State of one child, shared by its process and thread handles and its reaper.
// Guarded by the wait lock.
struct ProcessState {
    // Set before the reaper starts and not changed afterwards, which is why it can be read without
    // the lock, unlike the two fields below.
    pid_t pid = 0;
    DWORD exitCode = STILL_ACTIVE;
    bool finished = false;
};

// Serves for the process handle and the thread handle alike, so both become signaled when the
// child ends.
class ProcessObject : public WaitableObject {
public:
    explicit ProcessObject(std::shared_ptr<ProcessState> state)
        : WaitableObject(HandleKind::Process), state(std::move(state)) {}
    bool signaled(DWORD) const override { return state->finished; }
    std::shared_ptr<ProcessState> state;
};

// Waits for the child on a thread of its own, so it never stays a zombie,
// whether or not anybody holds its handles.
void startReaper(std::shared_ptr<ProcessState> state) {
    // The lambda holds its own reference to the state, so the state outlives handles that are
    // closed while the child still runs.
    std::thread([state] {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(state->pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        DWORD code = 0;
        if (r == state->pid) {
            if (WIFEXITED(status))
                code = static_cast<DWORD>(WEXITSTATUS(status));
            else if (WIFSIGNALED(status))
                code = 0xC0000000u | static_cast<DWORD>(WTERMSIG(status));
        }
        {
            // Both fields change under one hold of the lock, so nobody sees finished with the old
            // exit code. This comes before wakeWaiters, so a woken waiter finds the new state.
            std::lock_guard lock(waitLock());
            state->exitCode = code;
            state->finished = true;
        }
        wakeWaiters();
    }).detach();
}

bool isExecutableFile(const std::string& host) {
    struct stat st;
    // The regular-file test matters because folders usually carry the execute bit as well and
    // would pass access alone.
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(host.c_str(), X_OK) == 0;
}

std::string hostProgramFolder() {
    std::string buf(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating zero, so its count sets the length.
    buf.resize(static_cast<std::size_t>(n));
    auto slash = buf.rfind('/');
    // For a program directly under the root, such as "/init", the slash is at 0 and the folder is
    // "/" rather than empty.
    return slash == std::string::npos ? std::string() : buf.substr(0, slash == 0 ? 1 : slash);
}

// The host path of an executable named by a Windows path or a bare name (searched
// in the host program's folder, the current directory and PATH), or empty.
std::string findExecutable(const std::string& name) {
    if (name.empty())
        return {};
    // The name is tried as given, then with ".exe" if its last component has no dot: "tool" gives
    // "tool" and "tool.exe", "tool.v2" only itself. For a bare name the first spelling is tried in
    // all folders before the second.
    std::vector<std::string> names{name};
    auto lastSep = name.find_last_of("\\/");
    std::string last = lastSep == std::string::npos ? name : name.substr(lastSep + 1);
    if (last.find('.') == std::string::npos)
        names.push_back(name + ".exe");
    // A drive prefix makes the name a path even without a separator, so "C:tool" is resolved by
    // toHostPath and not searched for.
    bool bare = lastSep == std::string::npos && !(name.size() >= 2 && name[1] == ':');
    for (auto& n : names) {
        if (!bare) {
            // toHostPath also answers for files that do not exist, so the result still has to be
            // checked.
            if (auto host = toHostPath(n.c_str()); host && isExecutableFile(*host))
                return *host;
            continue;
        }
        std::vector<std::string> folders{hostProgramFolder()};
        if (auto cwd = toHostPath("."))
            folders.push_back(*cwd);
        if (const char* path = std::getenv("PATH")) {
            std::string p = path;
            std::size_t i = 0;
            while (i <= p.size()) {
                auto j = p.find(':', i);
                if (j == std::string::npos)
                    j = p.size();
                // Empty and relative PATH entries are skipped. The answer is thus an absolute
                // path, which still names the same file after the child has changed its folder.
                if (j > i && p[i] == '/')
                    folders.push_back(p.substr(i, j - i));
                i = j + 1;
            }
        }
        for (auto& f : folders) {
            if (f.empty())
                continue;
            std::string candidate = (f == "/" ? "" : f) + "/" + n;
            if (isExecutableFile(candidate))
                return candidate;
        }
    }
    return {};
}

// The program of a command line without lpApplicationName: a quoted first token
// as it stands; an unquoted one with blanks prefix by prefix, as Windows does.
std::string programOfLine(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i < line.size() && line[i] == '"') {
        auto end = line.find('"', i + 1);
        // Without a closing quote, the rest of the line is the name.
        return findExecutable(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
    }
    std::size_t start = i;
    while (true) {
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        // For "C:\My App\run.exe -x" this tries "C:\My" and then "C:\My App\run.exe". The shortest
        // prefix that names an executable wins, and blanks inside a prefix are kept.
        if (auto host = findExecutable(line.substr(start, i - start)); !host.empty())
            return host;
        if (i >= line.size())
            return {};
        while (i < line.size() && isBlank(line[i]))
            ++i;
        // Only blanks were left, so another round would just repeat the last prefix with blanks at
        // its end.
        if (i >= line.size())
            return {};
    }
}

// Builds the child's environment from the caller's block, or from this process's own when the
// block is null. An inherited LH_COMMAND_LINE is dropped first, so the child finds exactly one,
// holding its own line.
std::vector<std::string> environmentFor(LPVOID block, const std::string& line) {
    std::vector<std::string> env;
    auto keep = [&](const std::string& entry) {
        std::string prefix = std::string(kCommandLineVariable) + "=";
        if (entry.compare(0, prefix.size(), prefix) != 0)
            env.push_back(entry);
    };
    if (block) {
        // The block is a run of zero-terminated strings closed by an empty one, which is where *p
        // is zero.
        for (const char* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1)
            keep(p);
    } else {
        for (char** e = environ; e && *e; ++e)
            keep(*e);
    }
    env.push_back(std::string(kCommandLineVariable) + "=" + line);
    return env;
}

// The kernel ends each argument with a zero, so empty arguments survive: "a\0\0b\0" gives "a", ""
// and "b", and the last zero adds nothing.
std::vector<std::string> ownArgv() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> argv;
    std::size_t i = 0;
    while (i < all.size()) {
        auto j = all.find('\0', i);
        if (j == std::string::npos)
            j = all.size();
        argv.push_back(all.substr(i, j - i));
        i = j + 1;
    }
    return argv;
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> argv;
    std::size_t i = 0, n = line.size();
    while (i < n && isBlank(line[i]))
        ++i;
    if (i >= n)
        return argv;
    // The program name: no escapes, quotes only group.
    std::string first;
    if (line[i] == '"') {
        auto end = line.find('"', i + 1);
        first = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        i = end == std::string::npos ? n : end + 1;
    }
    // Text that directly follows the closing quote still belongs to the name: "C:\a b"c is read as
    // C:\a bc. In an unquoted name, quotes are kept as ordinary characters.
    while (i < n && !isBlank(line[i]))
        first += line[i++];
    argv.push_back(first);

    while (true) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool inQuotes = false;
        while (i < n && (inQuotes || !isBlank(line[i]))) {
            char c = line[i];
            if (c == '\\') {
                std::size_t k = 0;
                while (i < n && line[i] == '\\') {
                    ++k;
                    ++i;
                }
                // Backslashes are special only before a quote. Three and a quote give one
                // backslash and a literal quote; two and a quote give one backslash and leave the
                // quote to the next round, where it opens or closes a quoted part. Elsewhere they
                // are copied as they are.
                if (i < n && line[i] == '"') {
                    arg.append(k / 2, '\\');
                    if (k % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(k, '\\');
                }
            } else if (c == '"') {
                // Inside quotes a doubled quote is one literal quote and the quoted part goes on,
                // so "a""b c" is the single argument a"b c.
                if (inQuotes && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        // Also reached for a lone "", which gives an empty argument.
        argv.push_back(arg);
    }
    return argv;
}

std::string quoteArgument(const std::string& a) {
    // Backslashes alone need no quoting, as they are literal unless a quote follows. An empty
    // argument does need it, or it would vanish between the blanks.
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos)
        return a;
    std::string out = "\"";
    std::size_t k = 0;
    for (char c : a) {
        if (c == '\\') {
            ++k;
            continue;
        }
        // The k backslashes held back are doubled before a quote, plus one to escape the quote:
        // a\"b becomes "a\\\"b". Before any other character they go out unchanged.
        out.append(c == '"' ? 2 * k + 1 : k, '\\');
        k = 0;
        out += c;
    }
    out.append(2 * k, '\\');
    out += '"';
    return out;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                           LPSTARTUPINFOA, LPPROCESS_INFORMATION lpProcessInformation) {
    if (!lpProcessInformation || (!lpApplicationName && !lpCommandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With no command line, the quoted application name serves as the line, so the child still
    // gets its name as argv[0].
    std::string line = lpCommandLine ? lpCommandLine : quoteArgument(lpApplicationName);
    std::string program = lpApplicationName ? findExecutable(lpApplicationName) : programOfLine(line);
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // argv depends on the line alone, not on which program was found, so the child's own split of
    // the same line gives the same list.
    std::vector<std::string> args = splitCommandLine(line);
    // A blank command line splits to nothing, but the child still needs an argv[0].
    if (args.empty())
        args.push_back(lpApplicationName ? lpApplicationName : "");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Handles are never inherited: only the standard descriptors reach the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (lpCurrentDirectory && *lpCurrentDirectory) {
        auto folder = toHostPath(lpCurrentDirectory);
        struct stat st;
        if (!folder || stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            posix_spawn_file_actions_destroy(&actions);
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        // The change happens in the child; this process keeps its own working folder.
        posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A blocked-signal mask and ignored signals would otherwise pass through exec to the child.
    // Both settings take effect only with the matching flags set below.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> env = environmentFor(lpEnvironment, line);
    // These hold pointers into the strings of args and env, which must stay unchanged until
    // posix_spawn returns. Both arrays end with a null pointer, as exec requires.
    std::vector<char*> argvp, envp;
    for (auto& a : args)
        argvp.push_back(a.data());
    argvp.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : rc == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    auto state = std::make_shared<ProcessState>();
    state->pid = pid;
    startReaper(state);
    // Two handles with separate objects but one shared state, so both report the same end and exit
    // code.
    lpProcessInformation->hProcess = handles().insert(std::make_shared<ProcessObject>(state));
    lpProcessInformation->hThread = handles().insert(std::make_shared<ProcessObject>(state));
    lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
    lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The handle for the calling process has no ProcessObject behind it, and a process that can
    // ask is still running.
    if (hProcess == GetCurrentProcess()) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto p = handleObject<ProcessObject>(hProcess, HandleKind::Process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The reaper writes the exit code under this lock; until then the value is STILL_ACTIVE.
    std::lock_guard lock(waitLock());
    *lpExitCode = p->state->exitCode;
    return TRUE;
}

DWORD WINAPI GetProcessId(HANDLE hProcess) {
    if (hProcess == GetCurrentProcess())
        return GetCurrentProcessId();
    auto p = handleObject<ProcessObject>(hProcess, HandleKind::Process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(p->state->pid);
}

LPSTR WINAPI GetCommandLineA(void) {
    // Built once, on the first call, and never freed, so each call answers the same pointer and it
    // stays valid until the process ends.
    static std::string* line = [] {
        auto argv = ownArgv();
        const char* given = std::getenv(kCommandLineVariable);
        // The variable may be a leftover: a program that ignores it, such as a shell, passes it on
        // to its own children, whose arguments differ. Then the line is rebuilt from the real
        // argv.
        if (given && splitCommandLine(given) == argv)
            return new std::string(given);
        std::string built;
        for (std::size_t i = 0; i < argv.size(); ++i) {
            if (i)
                built += ' ';
            // The program name cannot carry quotes; it is only grouped.
            built += i == 0 && argv[0].find_first_of(" \t") != std::string::npos ? "\"" + argv[0] + "\""
                     : i == 0                                                   ? argv[0]
                                                                                : quoteArgument(argv[i]);
        }
        return new std::string(built);
    }();
    return line->data();
}

}  // extern "C"
