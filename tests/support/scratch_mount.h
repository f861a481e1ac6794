#pragma once

// Real file-system faults for the save tests: a tmpfs of our own, mounted for one test.
// Mounting needs root, so a test that cannot mount skips.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace morva {

// Runs a program to its end; true when it ended well within ten seconds.
inline bool RunProgram(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class ScratchMount {
public:
    // options as mount -o takes them, e.g. "size=256k".
    ScratchMount(const QString& where, const QString& options) : where_(where) {
        mounted_ = RunProgram(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               options, QStringLiteral("tmpfs"), where});
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount() {
        if (mounted_) {
            RunProgram(QStringLiteral("umount"), {where_});
        }
    }
    bool mounted() const { return mounted_; }

private:
    QString where_;
    bool mounted_ = false;
};

} // namespace morva
