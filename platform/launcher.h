#pragma once

#include <QString>

namespace morva {

// Starting another program and looking up a file, behind one seam so that tests can watch.
class Launcher {
public:
    Launcher() = default;
    virtual ~Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Starts the program at path with no arguments and does not wait for it. The path is
    // the program's whole name: no shell reads it and it is never split at blanks.
    virtual bool StartProgram(const QString& path) = 0;
    // A plain file, not a folder and not hidden, exists at path.
    virtual bool FileExists(const QString& path) const = 0;
};

class SystemLauncher final : public Launcher {
public:
    bool StartProgram(const QString& path) override;
    bool FileExists(const QString& path) const override;
};

} // namespace morva
