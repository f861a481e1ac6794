#pragma once

#include "platform/launcher.h"

#include <QStringList>

namespace morva {

// A launcher for tests: records what would be started and which files were looked up. The
// files it is told of exist; starting fails when told to.
class RecordingLauncher final : public Launcher {
public:
    QStringList existing;
    bool startFails = false;
    QStringList started;
    mutable QStringList lookedUp;

    bool StartProgram(const QString& path) override {
        if (startFails) {
            return false;
        }
        started << path;
        return true;
    }
    bool FileExists(const QString& path) const override {
        lookedUp << path;
        return existing.contains(path);
    }
};

} // namespace morva
