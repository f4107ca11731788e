// Host object 22: the host's data folder, where the browse-source plug-ins
// (".pll") lie. Message 1 sub 1 copies the folder, without a final backslash,
// into the sender's buffer (w = the buffer, l = its size) and answers 0.
#pragma once

#include "director/SharedObj.h"

#include <string>

class HostDataObj : public SharedObj {
public:
    explicit HostDataObj(std::string folder) : folder_(std::move(folder)) {}
    long GetRegID() override { return kId; }

    static constexpr long kId = 22;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    std::string folder_;
};
