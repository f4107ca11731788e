// MAPISendMail: the message file and the hand-over to the mail composer.
#include "mapi32.h"

#include "paths_p.h"
#include "win32/file.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/sync.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lh::mapi {

namespace {

using namespace lh::win32;

// Plain statics: the library may be unloaded, and its state goes with it.
std::mutex& stateMutex() {
    // Guards chosenClient and lastMessageFile. Those two hand out bare references and do not lock,
    // so a caller must hold this mutex for as long as it uses them.
    static std::mutex m;
    return m;
}
std::string& chosenClient() {
    static std::string s;
    return s;
}
std::string& lastMessageFile() {
    static std::string s;
    return s;
}

// A checked attachment. The extension of `name`, not of `host`, picks the media type written to
// the message file.
struct Attachment {
    std::string host;  // the file
    std::string name;  // as the receiver sees it
};

// `kind` holds the MAPI class as the caller gave it. An empty address is allowed; the code that
// builds headers and arguments skips such entries.
struct Recipient {
    ULONG kind;
    std::string name, address;
};

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The text after the last dot in lower case: "scan.old.PDF" gives "pdf". Without a dot it is empty
// and matches no row in mediaType, which then falls back to application/octet-stream.
std::string lowerExtension(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string e = name.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    for (char& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

const char* mediaType(const std::string& name) {
    static const struct {
        const char* ext;
        const char* type;
    } kTypes[] = {
        {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"jpe", "image/jpeg"},       {"png", "image/png"},
        {"gif", "image/gif"},   {"bmp", "image/bmp"},   {"tif", "image/tiff"},       {"tiff", "image/tiff"},
        {"pdf", "application/pdf"}, {"txt", "text/plain"}, {"htm", "text/html"},     {"html", "text/html"},
        {"zip", "application/zip"}, {"mp3", "audio/mpeg"}, {"wav", "audio/wav"},     {"avi", "video/x-msvideo"},
        {"mp4", "video/mp4"},   {"mov", "video/quicktime"},
    };
    std::string e = lowerExtension(name);
    for (auto& t : kTypes)
        if (e == t.ext)
            return t.type;
    return "application/octet-stream";
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every 3 bytes become 4 characters, and a short last group is padded with "=": "Ma" gives "TWE=",
// "M" gives "TQ==". Pieces encoded separately can be joined only if each one but the last has a
// length divisible by 3.
std::string base64(const unsigned char* p, std::size_t n) {
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    for (std::size_t i = 0; i < n; i += 3) {
        uint32_t v = static_cast<uint32_t>(p[i]) << 16;
        if (i + 1 < n)
            v |= static_cast<uint32_t>(p[i + 1]) << 8;
        if (i + 2 < n)
            v |= p[i + 2];
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < n ? kBase64[(v >> 6) & 63] : '=';
        out += i + 2 < n ? kBase64[v & 63] : '=';
    }
    return out;
}

bool isAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A header text: line breaks become blanks; non-ASCII text is an encoded word.
std::string headerText(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    if (isAscii(s))
        return s;
    // For example "é", the bytes C3 A9, becomes "=?UTF-8?B?w6k=?=".
    return "=?UTF-8?B?" + base64(reinterpret_cast<const unsigned char*>(s.data()), s.size()) + "?=";
}

// A display name and address as one mailbox.
std::string mailbox(const std::string& name, const std::string& address) {
    // Without a name of its own, the mailbox is the bare address. The address is written as it is,
    // so it relies on MAPISendMail having refused line breaks.
    if (name.empty() || name == address)
        return address;
    std::string n = headerText(name);
    // An encoded word must stay outside quotes, or mail readers would show it undecoded. Other
    // names are quoted, with quotes and backslashes escaped, so a comma in a name does not split
    // the recipient list.
    if (n.compare(0, 2, "=?") != 0) {
        std::string quoted;
        for (char c : n) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        n = "\"" + quoted + "\"";
    }
    return n + " <" + address + ">";
}

// %XX for every byte but letters, digits and the characters of `keep`.
std::string percentEncode(const std::string& s, const char* keep = "-._~/@:") {
    std::string out;
    for (unsigned char c : s) {
        // The test for zero is needed because strchr also finds the string's closing zero and
        // would let a zero byte through. With the default set "a b&c" becomes "a%20b%26c", so a
        // value cannot end its own query parameter.
        if (std::isalnum(c) || (c && std::strchr(keep, c))) {
            out += static_cast<char>(c);
        } else {
            // Room for exactly "%", two digits and the closing zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// filename parameters: quoted ASCII, or RFC 2231 percent-encoding for other text.
std::string fileNameParameter(const char* key, const std::string& name) {
    std::string safe;
    for (char c : name)
        safe += (c == '\r' || c == '\n') ? ' ' : c;
    if (isAscii(safe)) {
        std::string quoted;
        for (char c : safe) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return std::string(key) + "=\"" + quoted + "\"";
    }
    // The narrower set also encodes "/", "@" and ":", which the extended form does not allow bare.
    // "é.txt" gives key*=UTF-8''%C3%A9.txt.
    return std::string(key) + "*=UTF-8''" + percentEncode(safe, "-._~");
}

std::string rfc5322Date(std::time_t t) {
    // Fixed English names, as the mail format demands; strftime would follow the process's locale.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&t, &local);
    // The offset in minutes. The sign is printed apart from the digits, so that offsets under an
    // hour keep it: -12600 seconds is -210 minutes and prints "-0330", and -30 minutes prints
    // "-0030".
    long offset = local.tm_gmtoff / 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[local.tm_wday], local.tm_mday,
                  months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return buf;
}

// Two digits per byte, so randomHex(12) yields 24 characters.
std::string randomHex(std::size_t bytes) {
    std::random_device rd;
    std::string out;
    static const char* digits = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes; ++i) {
        unsigned v = rd() & 0xFF;
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

// Writes the message to a new private file in the temp folder; its host path or empty.
std::string writeMessage(const std::string& subject, const std::string& text, const Recipient* from,
                         const std::vector<Recipient>& recipients, const std::vector<Attachment>& files) {
    char temp[MAX_PATH] = {};
    if (!GetTempPathA(MAX_PATH, temp))
        return {};
    auto folder = toHostPath(temp);
    if (!folder)
        return {};
    std::string path = *folder + (folder->empty() || folder->back() != '/' ? "/" : "") + "LhMail-XXXXXX.eml";
    // Replaces the six X in place, so `path` holds the real name afterwards; 4 is the length of
    // ".eml". The file is created new and readable by its owner alone, and O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    int fd = mkostemps(path.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return {};
    FILE* out = fdopen(fd, "wb");
    // On failure fdopen has not taken over the descriptor, so it is closed here. After success
    // fclose closes it.
    if (!out) {
        ::close(fd);
        ::unlink(path.c_str());
        return {};
    }
    // Every part is written in base64, whose alphabet has neither "-" nor "_", so no content line
    // can be mistaken for a boundary.
    const std::string boundary = "=_lh_" + randomHex(12);
    std::string head = "Date: " + rfc5322Date(std::time(nullptr)) + "\r\n";
    // The zeroed array and the length one short of it keep the name terminated even when it is
    // cut. A blank or ">" would break the Message-ID, so such a host name gives way to
    // "localhost".
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0] || std::strchr(host, '>') || std::strchr(host, ' '))
        std::strcpy(host, "localhost");
    head += "Message-ID: <" + randomHex(16) + "@" + host + ">\r\n";
    if (from && !from->address.empty())
        head += "From: " + mailbox(from->name, from->address) + "\r\n";
    // Bcc recipients get no header here, so the file does not reveal them; the composer receives
    // them separately. Further addresses go on continuation lines, which must start with a blank.
    for (ULONG kind : {static_cast<ULONG>(MAPI_TO), static_cast<ULONG>(MAPI_CC)}) {
        std::string list;
        for (auto& r : recipients)
            if (r.kind == kind && !r.address.empty())
                list += (list.empty() ? "" : ",\r\n ") + mailbox(r.name, r.address);
        if (!list.empty())
            head += std::string(kind == MAPI_TO ? "To: " : "Cc: ") + list + "\r\n";
    }
    if (!subject.empty())
        head += "Subject: " + headerText(subject) + "\r\n";
    head += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    head += "This is a message in MIME format.\r\n";
    head += "--" + boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    std::string body = base64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // Lines of at most 76 characters, the MIME limit: a text of 100 bytes encodes to 136
    // characters, written as lines of 76 and 60.
    for (std::size_t i = 0; i < body.size(); i += 76)
        head += body.substr(i, 76) + "\r\n";
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    for (const auto& f : files) {
        if (!ok)
            break;
        std::string part = "--" + boundary + "\r\nContent-Type: " + mediaType(f.name) + "; " +
                           fileNameParameter("name", f.name) + "\r\nContent-Disposition: attachment; " +
                           fileNameParameter("filename", f.name) + "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        ok = std::fwrite(part.data(), 1, part.size(), out) == part.size();
        // The file goes through in pieces of whole base64 lines.
        std::ifstream in(f.host, std::ios::binary);
        // 57 bytes make exactly one line of 76 characters without padding. Reading 57 * 256 =
        // 14592 bytes at a time therefore lets padding occur only at the end of the file, and a
        // large attachment does not have to fit in memory.
        std::vector<unsigned char> piece(57 * 256);
        while (ok && in) {
            in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
            // The last read usually comes up short and sets the stream's fail state, yet its bytes
            // still count, so gcount decides. A file that ends exactly on a piece gives 0 here.
            std::size_t n = static_cast<std::size_t>(in.gcount());
            if (!n)
                break;
            std::string lines;
            for (std::size_t i = 0; i < n; i += 57)
                lines += base64(piece.data() + i, std::min<std::size_t>(57, n - i)) + "\r\n";
            ok = std::fwrite(lines.data(), 1, lines.size(), out) == lines.size();
        }
        if (in.bad())
            ok = false;
    }
    std::string end = "--" + boundary + "--\r\n";
    ok = ok && std::fwrite(end.data(), 1, end.size(), out) == end.size();
    // fclose stands first so that it runs after an earlier error too. It also flushes the buffer,
    // so a full disk may show up only here.
    ok = std::fclose(out) == 0 && ok;
    // A half-written message is removed, and the empty path tells the caller that writing failed.
    if (!ok) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

// The file of a mail program of the registry's view, or empty.
std::string desktopFileOf(const std::string& name) {
    HKEY key = nullptr;
    std::string sub = "Software\\Clients\\mail\\" + name;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, sub.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    char buf[4096] = {};
    // One byte is held back so that the value stays terminated even if it was stored without a
    // closing zero. A missing, longer or non-string value gives an empty result, and the send goes
    // through xdg-email.
    DWORD cb = sizeof buf - 1, type = 0;
    LSTATUS e = RegQueryValueExA(key, "DesktopFile", nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb);
    RegCloseKey(key);
    return e == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : std::string();
}

// The Exec line of a desktop entry, split by the entry format's quoting rules.
std::vector<std::string> execArguments(const std::string& file) {
    std::ifstream in(file);
    std::string line, exec;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Other groups of the entry, such as extra actions, can have Exec lines of their own; only
        // those under [Desktop Entry] count.
        if (!line.empty() && line[0] == '[')
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.compare(0, 5, "Exec=") == 0)
            exec = line.substr(5);
    }
    std::vector<std::string> args;
    std::string current;
    // `have` records that an argument has begun, which an empty `current` cannot tell: prog "" %u
    // yields three arguments, the second one empty.
    bool inQuotes = false, have = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (inQuotes) {
            // Inside quotes a backslash escapes just the quote, backquote, dollar sign and
            // backslash; before any other character it is kept as text.
            if (c == '\\' && i + 1 < exec.size() && std::strchr("\"`$\\", exec[i + 1]))
                current += exec[++i];
            else if (c == '"')
                inQuotes = false;
            else
                current += c;
        } else if (c == '"') {
            // Quotes may open in the middle of an argument: --title="a b"c becomes the single
            // argument --title=a bc.
            inQuotes = have = true;
        } else if (c == ' ' || c == '\t') {
            if (have)
                args.push_back(current);
            current.clear();
            have = false;
        } else {
            current += c;
            have = true;
        }
    }
    if (have)
        args.push_back(current);
    return args;
}

std::string mailtoAddress(const std::string& subject, const std::string& text, const std::vector<Recipient>& recipients,
                          const std::vector<Attachment>& files) {
    std::string to, query;
    auto add = [&](const std::string& key, const std::string& value) {
        // The first parameter is led by "?", later ones by "&". To addresses A and B, a Cc C and
        // the subject "Hi there" give mailto:A,B?cc=C&subject=Hi%20there.
        query += (query.empty() ? "?" : "&") + key + "=" + percentEncode(value);
    };
    for (auto& r : recipients) {
        if (r.address.empty())
            continue;
        // Each address is encoded by itself, so a comma inside one becomes %2C and the bare commas
        // separate recipients.
        if (r.kind == MAPI_TO)
            to += (to.empty() ? "" : ",") + percentEncode(r.address);
        else
            add(r.kind == MAPI_CC ? "cc" : "bcc", r.address);
    }
    if (!subject.empty())
        add("subject", subject);
    if (!text.empty())
        add("body", text);
    for (auto& f : files)
        add("attach", "file://" + f.host);
    return "mailto:" + to + query;
}

// Starts argv[0] with the arguments; with `wait`, answers its exit code (-1: not started).
int run(const std::vector<std::string>& argv, bool wait) {
    if (argv.empty())
        return -1;
    std::string line;
    // CreateProcessA takes one command line, so each argument is quoted to come out whole again
    // when the line is split.
    for (std::size_t i = 0; i < argv.size(); ++i)
        line += (i ? " " : "") + quoteArgument(argv[i]);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    // Stays 0 when not waiting, so 0 then means no more than that the program was started.
    DWORD code = 0;
    if (wait) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
    }
    // Closing the handles does not end the program; it runs on by itself.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

}  // namespace

}  // namespace lh::mapi

using namespace lh::mapi;

extern "C" {

void WINAPI LhMapiSetClient(LPCSTR name) {
    std::lock_guard lock(stateMutex());
    // Keeps its own copy, so the caller may free the name afterwards.
    chosenClient() = name ? name : "";
}

DWORD WINAPI LhMapiLastMessageFile(LPSTR buffer, DWORD size) {
    std::lock_guard lock(stateMutex());
    const std::string& f = lastMessageFile();
    // With no buffer or too small a one, nothing is copied and the answer is the size needed,
    // closing zero included; after a copy it is the length without the zero. For a path of 30
    // characters, size 30 answers 31 and size 31 answers 30.
    if (!buffer || size <= f.size())
        return static_cast<DWORD>(f.size() + 1);
    std::memcpy(buffer, f.c_str(), f.size() + 1);
    return static_cast<DWORD>(f.size());
}

ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage lpMessage, FLAGS, ULONG) {
    // A null list is accepted as long as its count is 0.
    if (!lpMessage || (lpMessage->nRecipCount && !lpMessage->lpRecips) || (lpMessage->nFileCount && !lpMessage->lpFiles))
        return MAPI_E_INVALID_MESSAGE;
    std::vector<Recipient> recipients;
    // Copies a recipient or the originator and checks its address. The prefix goes first, so that
    // the checks see what is really passed on: "SMTP:-x" is refused as "-x".
    auto take = [](const MapiRecipDesc& d, Recipient& r) -> ULONG {
        r.kind = d.ulRecipClass;
        r.name = d.lpszName ? d.lpszName : "";
        r.address = d.lpszAddress ? d.lpszAddress : "";
        if (r.address.size() >= 5 && namesEqualIgnoringCase(r.address.substr(0, 5), "SMTP:"))
            r.address.erase(0, 5);
        // An address can neither add a header line nor pass for an option.
        if (hasLineBreak(r.address) || (!r.address.empty() && r.address[0] == '-'))
            return MAPI_E_INVALID_RECIPS;
        return SUCCESS_SUCCESS;
    };
    for (ULONG i = 0; i < lpMessage->nRecipCount; ++i) {
        Recipient r;
        if (ULONG e = take(lpMessage->lpRecips[i], r))
            return e;
        // MAPI_ORIG is refused in the recipient list. The sender belongs in lpOriginator, whose
        // class is not checked.
        if (r.kind != MAPI_TO && r.kind != MAPI_CC && r.kind != MAPI_BCC)
            return MAPI_E_BAD_RECIPTYPE;
        recipients.push_back(std::move(r));
    }
    Recipient from;
    bool haveFrom = false;
    if (lpMessage->lpOriginator) {
        if (ULONG e = take(*lpMessage->lpOriginator, from))
            return e;
        haveFrom = true;
    }
    std::vector<Attachment> files;
    for (ULONG i = 0; i < lpMessage->nFileCount; ++i) {
        const MapiFileDesc& d = lpMessage->lpFiles[i];
        if (!d.lpszPathName || !*d.lpszPathName)
            return MAPI_E_ATTACHMENT_NOT_FOUND;
        auto host = toHostPath(d.lpszPathName);
        struct stat st;
        // A folder counts as not found, since only regular files can be attached. A file that
        // exists but cannot be read gets its own code just below.
        if (!host || stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return MAPI_E_ATTACHMENT_NOT_FOUND;
        if (access(host->c_str(), R_OK) != 0)
            return MAPI_E_ATTACHMENT_OPEN_FAILURE;
        Attachment a;
        a.host = *host;
        if (d.lpszFileName && *d.lpszFileName) {
            a.name = d.lpszFileName;
        } else {
            std::string p = d.lpszPathName;
            // Callers may use either separator: "C:\docs\a.txt" is shown as "a.txt".
            auto sep = p.find_last_of("\\/");
            a.name = sep == std::string::npos ? p : p.substr(sep + 1);
        }
        files.push_back(std::move(a));
    }
    std::string subject = lpMessage->lpszSubject ? lpMessage->lpszSubject : "";
    std::string text = lpMessage->lpszNoteText ? lpMessage->lpszNoteText : "";

    // Comes after all checks, so a refused message leaves no file behind and the previous one
    // stays in place. The composer does not get this file; its path is available through
    // LhMapiLastMessageFile.
    std::string message = writeMessage(subject, text, haveFrom ? &from : nullptr, recipients, files);
    if (message.empty())
        return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    std::string client;
    {
        // Held just for the swap of the shared state and released before a program is started, as
        // waiting for xdg-email under the lock would block the other exports.
        std::lock_guard lock(stateMutex());
        // One message file per process at a time: the previous one is done with.
        if (!lastMessageFile().empty())
            ::unlink(lastMessageFile().c_str());
        lastMessageFile() = message;
        client = chosenClient();
    }

    // A chosen program with a desktop entry is started by its own command.
    if (std::string entry = client.empty() ? std::string() : desktopFileOf(client); !entry.empty()) {
        std::vector<std::string> argv;
        std::string address = mailtoAddress(subject, text, recipients, files);
        // Tells whether the command had a place for the address. If it had none, the address is
        // added as the last argument; an entry without an Exec line leaves argv empty, and run
        // then reports failure.
        bool placed = false;
        for (auto& a : execArguments(entry)) {
            if (a == "%u" || a == "%U") {
                argv.push_back(address);
                placed = true;
            } else if (a.size() == 2 && a[0] == '%') {
                continue;  // other field codes have no value here
            } else {
                std::string plain;
                // Turns "%%" into a single "%"; the extra i++ steps over the second one, so
                // "100%%" becomes "100%".
                for (std::size_t i = 0; i < a.size(); ++i)
                    plain += (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%') ? a[i++] : a[i];
                argv.push_back(plain);
            }
        }
        if (!placed && !argv.empty())
            argv.push_back(address);
        // Does not wait, because a mail program may stay open long after the message is done.
        // Success here means that it started.
        return run(argv, false) < 0 ? MAPI_E_FAILURE : SUCCESS_SUCCESS;
    }

    // Each option is followed by its value as a separate argument, so subject and text need no
    // escaping here.
    std::vector<std::string> argv{"xdg-email", "--utf8"};
    if (!subject.empty())
        argv.insert(argv.end(), {"--subject", subject});
    if (!text.empty())
        argv.insert(argv.end(), {"--body", text});
    for (auto& r : recipients)
        if (!r.address.empty() && r.kind != MAPI_TO)
            argv.insert(argv.end(), {r.kind == MAPI_CC ? "--cc" : "--bcc", r.address});
    for (auto& f : files)
        argv.insert(argv.end(), {"--attach", f.host});
    // The To addresses go last, as plain arguments without an option. This is where an address
    // starting with "-" would be read as an option, had it not been refused above.
    for (auto& r : recipients)
        if (!r.address.empty() && r.kind == MAPI_TO)
            argv.push_back(r.address);
    // Unlike a program started from its desktop entry, xdg-email is waited for, since its exit
    // code tells whether the hand-over worked.
    return run(argv, true) == 0 ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

}  // extern "C"
