/*
 * Keeps paths in heap nodes that the array points to and this object owns, and reaches them by
 * message. A sender first inserts an empty entry at an index and then sets its text with a second
 * message. Lookups by index hold the array's lock from the index check until the node is no longer
 * used.
 */
#include "FileList.h"

#include <cstring>
#include <new>

#include "commons/SharedObjectIds.h"

void CFileNode::SetPath(const char* text) {
    size_t length = std::strlen(text);
    if (length >= kMaxPath) {
        // Cut at the start of a character, never inside a UTF-8 sequence.
        length = kMaxPath - 1;
        // A byte of the form 10xxxxxx continues a character, so the cut steps back to that
        // character's first byte. With a three-byte character at 258 to 260, the cut moves from
        // 259 to 258.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(path, text, length);
    path[length] = '\0';
}

SOBJFileList::SOBJFileList() : list_(new (std::nothrow) IArray) {}

SOBJFileList::~SOBJFileList() {
    RemoveAll();
    delete list_;
}

long SOBJFileList::GetRegID() { return SOBJID_FILELIST; }

long SOBJSelectedFile::GetRegID() { return SOBJID_SELECTEDFILE; }

long SOBJFileList::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    switch (message) {
    case FLM_COUNT:
        return list_ ? list_->GetCount() : 0;
    case FLM_INSERT:
        return Insert(param1);
    case FLM_REMOVE:
        return Remove(param1);
    case FLM_REMOVEALL:
        return RemoveAll();
    case FLM_GETPATH:
        return GetPath(subCode, param1, reinterpret_cast<char*>(param2));
    case FLM_SETPATH:
        return SetPath(subCode, param1, reinterpret_cast<const char*>(param2));
    default:
        return IFR_NOTHANDLED;
    }
}

// The array's own locking covers the insertion.
long SOBJFileList::Insert(long index) {
    if (!list_)
        return 1;
    auto node = new (std::nothrow) CFileNode;
    if (!node)
        return 1;
    if (!list_->AddItemAt(index, node)) {
        delete node;
        return 1;
    }
    return 0;
}

long SOBJFileList::Remove(long index) {
    if (!list_)
        return 1;
    StLockIArray lock(list_);
    if (!list_->IsIndexValid(index))
        return 1;
    auto node = static_cast<CFileNode*>(list_->GetItemAt(index));
    // The node is deleted after the array has let go of it; a failed removal leaves the entry
    // usable.
    if (!list_->RemoveItemAt(index))
        return 1;
    delete node;
    return 0;
}

long SOBJFileList::RemoveAll() {
    if (!list_)
        return 0;
    StLockIArray lock(list_);
    // Going backwards keeps the indexes still to visit unchanged by a removal.
    for (long i = list_->GetCount() - 1; i >= 0; --i) {
        auto node = static_cast<CFileNode*>(list_->GetItemAt(i));
        if (list_->RemoveItemAt(i))
            delete node;
    }
    return 0;
}

// Returns the size with the terminator, 5 for a path of 4 bytes, so a null buffer asks for the
// size alone. The buffer must hold that many bytes, at most kMaxPath.
long SOBJFileList::GetPath(unsigned int subCode, long index, char* buffer) {
    if (subCode != 0 || !list_)
        return IFR_NOTHANDLED;
    StLockIArray lock(list_);
    if (!list_->IsIndexValid(index))
        return IFR_NOTHANDLED;
    auto node = static_cast<CFileNode*>(list_->GetItemAt(index));
    size_t length = std::strlen(node->path);
    if (buffer)
        std::memcpy(buffer, node->path, length + 1);
    return static_cast<long>(length) + 1;
}

long SOBJFileList::SetPath(unsigned int subCode, long index, const char* text) {
    if (subCode != 0 || !list_ || !text)
        return IFR_NOTHANDLED;
    StLockIArray lock(list_);
    if (!list_->IsIndexValid(index))
        return IFR_NOTHANDLED;
    static_cast<CFileNode*>(list_->GetItemAt(index))->SetPath(text);
    return 0;
}
