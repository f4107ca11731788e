// SOBJFileList (object 18) carries the hand-over of paths from the module
// being left to the next one; SOBJSelectedFile (object 21) keeps the current
// selection while other modules are current. Both are ordered lists of path
// texts answering the same six messages; texts are copied in and out.
#pragma once

#include "director/IArray.h"
#include "director/SharedObj.h"

// One entry: a path of up to kMaxPath - 1 bytes.
class CFileNode {
public:
    static constexpr int kMaxPath = 260;

    CFileNode() { path[0] = '\0'; }
    virtual ~CFileNode() = default;

    // Copies the text, cut to the field at a whole character.
    void SetPath(const char* text);

    char path[kMaxPath];
};

class SOBJFileList : public SharedObj {
public:
    SOBJFileList();
    ~SOBJFileList() override;
    long GetRegID() override;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    long Insert(long index);
    long Remove(long index);
    long RemoveAll();
    long GetPath(unsigned int subCode, long index, char* buffer);
    long SetPath(unsigned int subCode, long index, const char* text);

    IArray* list_;  // of CFileNode*; null when it could not be allocated
};

class SOBJSelectedFile : public SOBJFileList {
public:
    long GetRegID() override;
};
