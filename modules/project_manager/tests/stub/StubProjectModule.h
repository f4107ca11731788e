// The recording project module of the stub libraries, which also hands out
// the photos a test gives it.
#pragma once

#include "FakeProjectModule.h"

#include <cstring>
#include <string>
#include <vector>

namespace project_stub {

class StubProjectModule : public project_engine_test::FakeProjectModule {
public:
    using FakeProjectModule::FakeProjectModule;
    std::vector<std::string> photos;
    int GetProjectPhotos(char** buffers) override {
        if (buffers)
            for (size_t i = 0; i < photos.size(); ++i) {
                std::strncpy(buffers[i], photos[i].c_str(), 259);
                buffers[i][259] = 0;
            }
        return int(photos.size());
    }
};

}  // namespace project_stub
