#pragma once

#include <functional>

namespace morva {

// Lets one command of a window run at a time: a queued second press never enters a command,
// or its modal dialog, from inside itself.
class CommandGate {
public:
    void Run(const std::function<void()>& command) {
        if (running_) {
            return;
        }
        running_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{running_};
        command();
    }
    bool Running() const { return running_; }

private:
    bool running_ = false;
};

} // namespace morva
